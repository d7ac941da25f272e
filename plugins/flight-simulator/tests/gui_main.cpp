// The start dialog needs a widget application (offscreen in tests).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Also when run without a display (test discovery lists the tests).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
