// The database layer's tests run as the program does: mapped table files
// guarded from the start.
#include <shpio/mapped_file.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    shpio::GuardMappedFiles();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
