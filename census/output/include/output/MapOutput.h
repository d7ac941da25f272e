// The map's output commands of the toolbar window: the printed page
// (SpeedButton9Click), the save menu (SpeedButton10Click) with the
// JPEG page (ArquivoImagemJPEG1Click) and the SVG vector picture
// (ArquivoVetorialWMF1Click), the hidden BMP export (SpeedButton19Click) and
// the map comparison (SpeedButton18Click).
#pragma once
#include "output/MapPage.h"

#include <vcl/controls.h>
#include <vcl/dialogs.h>

#include <QImage>
#include <QString>

#include <vector>

namespace census {

// Builds the save menu, bound to the exports below, and the dialogs (once).
void BuildMapOutputCommands();

class TForm1;

// SpeedButton9 "Imprime Cartograma": the printed page; the main menu's
// "Imprime mapa" (Imprimemapa1Click) runs it; its hint line.
void SpeedButton9Click(TForm1& form, vcl::TObject* Sender);
void Imprimemapa1Click(TForm1& form, vcl::TObject* Sender);
void SpeedButton9MouseMove(TForm1& form, vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
// SpeedButton10 "Grava Cartograma": the save menu under the button.
void SpeedButton10Click(TForm1& form, vcl::TObject* Sender);
// The save menu's "Arquivo Imagem(JPEG)" and "Arquivo Vetorial(SVG)".
void ArquivoImagemJPEG1Click(TForm1& form, vcl::TObject* Sender);
void ArquivoVetorialWMF1Click(TForm1& form, vcl::TObject* Sender);
// The hidden SpeedButton19: the map with a small class legend as a BMP.
void SpeedButton19Click(TForm1& form, vcl::TObject* Sender);
// SpeedButton18 "Compara Cartograma": a JPEG page saved earlier beside the
// current map.
void SpeedButton18Click(TForm1& form, vcl::TObject* Sender);

// One sheet of a print: its title and image.
struct PrintJob {
    QString title;
    QImage image;
};

// Sends the jobs as the print dialog chose: to a file, one PDF with one
// page per job in order; to the printer, one job each. Images are scaled by
// the printer's resolution over the screen's.
void PrintJobs(const std::vector<PrintJob>& jobs, const vcl::TPrintDialog& dialog);

// The vector picture of the map: the map control's recorded drawing at
// `scale`, placed at `mapOffset`, then the header, title, legend rows or
// categories, notes and the selection and layer box by the anchor (x0, y0).
// The texts of the class legend are the view's, as on every page.
// The category list's entries: text (its label from the 7th character),
// colour and count.
struct CategoryEntry {
    QString text;
    vcl::TColor colour = vcl::clWhite;
    int count = 0;
};
struct VectorLegend {
    MapLegendView view;
    int x0 = -240, y0 = 200;
    // Categorical maps.
    std::vector<CategoryEntry> categories;
    bool fromCategoryWindow = false; // skip white entries, add "outras categorias"
    QString otherCount, noInformationCount;
};
QByteArray VectorPicture(const QPicture& map, QPoint mapOffset, const VectorLegend& legend);

} // namespace census
