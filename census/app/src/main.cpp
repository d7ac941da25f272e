// virdantex: the census program. It runs from its application folder and
// takes no arguments; the user's configuration may name the globe viewer.
#include "app/Program.h"
#include "common/UserSettings.h"

#include <win/drives.h>
#include <win/viewer.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    win::setupSystemDrives();
    win::viewerProcess().setExecutable(census::ConfiguredViewerPath(census::UserSettingsFile()));
    return census::RunProgram();
}
