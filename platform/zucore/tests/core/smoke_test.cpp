/*
 * Checks that the library links and can register zuObjectList.
 */
#include <zucore/zuCore.h>
#include <gtest/gtest.h>
TEST(Smoke, Builds) { EXPECT_NE(Qel::Core::zuObjectList::getClassMetaSafe(), nullptr); }
