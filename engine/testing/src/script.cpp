/*
 * Loads a registry from text and returns it even when the text was refused.
 */
#include "zutest/script.h"

#include <gtest/gtest.h>

namespace zutest {

std::unique_ptr<Qel::Core::zuRegistry> script(const std::string& text)
{
    auto registry = std::make_unique<Qel::Core::zuRegistry>();
    EXPECT_TRUE(registry->loadFromText(text.c_str()));
    return registry;
}

} // namespace zutest
