// The map's output commands of the toolbar window: the printed page
// (SpeedButton9Click), the save menu (SpeedButton10Click) with the
// JPEG page (ArquivoImagemJPEG1Click) and the Windows metafile
// (ArquivoVetorialWMF1Click, output/MapMetafile.h), the hidden BMP export (SpeedButton19Click) and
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
// The save menu's "Arquivo Imagem(JPEG)" and "Arquivo Vetorial(WMF)".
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

} // namespace census
