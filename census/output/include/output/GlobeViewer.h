// The globe viewer's road: finding its executable, the viewer menu of the
// toolbar (SpeedButton45Click and the starters) and the rule that
// refuses census-2000 data sets.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

#include <vcl/controls.h>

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

// Builds the viewer menu, bound to the starters below (once).
void BuildGlobeViewerMenu();

class TForm1;

// SpeedButton45 "visualiza mapa no Trivok Nuvra": the viewer menu under the
// button, refused for the census-2000 data sets; its hint line.
void SpeedButton45Click(TForm1& form, vcl::TObject* Sender);
void SpeedButton45MouseMove(TForm1& form, vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
// "Trivok Transparente": the viewer started with the plain KML.
void TrivokTransparente1Click(TForm1& form, vcl::TObject* Sender);
// "Trivok Pintado" at 25, 50, 75 and 100 % opacity: the painted KML and the
// legend image written, then the viewer started with them.
void N251Click(TForm1& form, vcl::TObject* Sender);
void N501Click(TForm1& form, vcl::TObject* Sender);
void N751Click(TForm1& form, vcl::TObject* Sender);
void N1001Click(TForm1& form, vcl::TObject* Sender);
// The hidden SpeedButton51: the viewer this program started hosted in
// `Form70` (output/src/ViewerHostCommand.cpp).
void SpeedButton51Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
