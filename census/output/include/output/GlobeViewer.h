// The globe viewer's road: finding its executable, the viewer menu of the
// toolbar (TForm1::SpeedButton45Click and the starters) and the rule that
// refuses census-2000 data sets.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

namespace census {

// Where the viewer is looked for.
struct ViewerSearch {
    QString setting;        // the executable the user set; empty: search
    QStringList driveItems; // the drive list's items, each "x:..."
    QChar removable;        // the first removable drive, QChar() when none
    QString appDir;         // the application folder (the fallback's root)
};

// What the search found: the executable (empty when none) and the
// viewer's folder under a program folder, when there is one.
struct ViewerFound {
    QString executable;
    QString clientFolder;
};

// The viewer's executable: the setting when it is an executable file; else
// the viewer's folder under "Arquivos de programas" or "Program Files" of the
// drives of the list (the last drive with one wins; on one drive the first
// name), and its executable; else the copy under the application folder.
// Only fixed drives are searched and only executable files are taken.
ViewerFound LocateViewer(const ViewerSearch& search);

// A code-named sector file of the census-2000 data sets (7 characters, or 8
// ending in "A" or "R").
bool IsCensus2000SectorFile(const QString& geoFileName);

// Builds the viewer menu and binds the viewer button (once).
void BuildGlobeViewerMenu();

} // namespace census
