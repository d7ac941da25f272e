// virdantex: the census program. It runs from its application folder and
// takes no arguments.
#include "app/Program.h"

#include <win/drives.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    win::setupSystemDrives();
    return census::RunProgram();
}
