// Test main of the map layers' unit tests: table files are mapped, guarded
// from the start as the program's main guards them.
#include <shpio/mapped_file.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    shpio::GuardMappedFiles();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
