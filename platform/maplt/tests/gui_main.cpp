// Test main for tests that draw text or make widgets: they need a Qt
// application object (QT_QPA_PLATFORM=offscreen in the test environment).
// Table files are mapped, guarded from the start as the program's main
// guards them.
#include <shpio/mapped_file.h>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Listing the tests runs this too, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    shpio::GuardMappedFiles();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
