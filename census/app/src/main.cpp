// virdantex: the census program. It runs from its application folder and
// takes no arguments; the user's configuration may name the globe viewer.
#include "app/Program.h"
#include "common/UserSettings.h"

#include <win/drives.h>
#include <win/ending_signals.h>
#include <win/viewer.h>

#include <QApplication>

int main(int argc, char** argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        // Log-out, shutdown or Ctrl+C: the program's own files and the
        // viewers it started go as at its exit.
        win::catchEndingSignals([](int) { census::EndProgramFromOutside(); });
        win::setupSystemDrives();
        win::viewerProcess().setExecutable(census::ConfiguredViewerPath(census::UserSettingsFile()));
        code = census::RunProgram();
    }
    // Whoever started the program sees the signal that ended it.
    if (const int signal = win::caughtEndingSignal()) win::endBySignal(signal);
    return code;
}
