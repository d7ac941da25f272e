// virdantex: the census program. It runs from its application folder and
// takes no arguments; the user's configuration may name the globe viewer.
#include "app/Program.h"
#include "common/DataFolderHold.h"
#include "common/RunFolders.h"
#include "common/UserSettings.h"

#include <win/drives.h>
#include <win/ending_signals.h>
#include <win/viewer.h>

#include <QApplication>

int main(int argc, char** argv)
{
    census::SetUpProcess();
    int code = 0;
    {
        QApplication app(argc, argv);
        // Log-out, shutdown or Ctrl+C: the program's own files and the
        // viewers it started go as at its exit.
        win::catchEndingSignals([](int) { census::EndProgramFromOutside(); });
        win::setupSystemDrives();
        // The user's setting is read each time the viewer is looked for.
        win::viewerProcess().setExecutableSetting(
            [] { return census::ConfiguredViewerPath(census::UserSettingsFile()); });
        // Each viewer started is recorded, in the run's folder and in its
        // hold of the data folder, so that a start after this run died can
        // close it, whatever temporary folder that start has.
        win::viewerProcess().setStartedHook([](std::int64_t pid) {
            census::RecordStartedViewer(pid);
            census::RecordViewerInHold(pid);
        });
        code = census::RunProgram();
    }
    // Whoever started the program sees the signal that ended it.
    if (const int signal = win::caughtEndingSignal()) win::endBySignal(signal);
    return code;
}
