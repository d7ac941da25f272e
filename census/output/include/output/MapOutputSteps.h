// The steps the map's print, image, vector and comparison commands share:
// the legend read from the windows, the map picture taken at a background
// colour, the private folder of intermediate files, the files written in
// place only when complete, and the guard that turns any failure into one
// error box.
#pragma once
#include "output/MapPage.h"

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/graphics.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace census {

// The map window's legend, the legend window's observations, the inserted
// layers and the painted map's state, as the page shows them.
MapLegendView ReadMapLegend();

// The screen class of the toolbar window now.
ScreenClass CurrentScreenClass();

// A private folder for the intermediate bitmaps of one command, removed
// with everything in it when the command ends, however it ends.
class OutputScratch {
public:
    OutputScratch();
    QString file(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// The map view exported as a bitmap (the map control's export, type 1) with
// the background `colour`; the previous background is restored before this
// returns, on every path.
QImage TakeMapPicture(const OutputScratch& scratch, vcl::TColor colour);
// The same without changing the background.
QImage TakeMapPicture(const OutputScratch& scratch);

// Writes `bytes`, or `image` as a baseline JPEG at quality 100 or as a BMP,
// to `target`; the target is replaced only once the whole file is written.
// Failures raise vcl::EFCreateError.
void WriteWholeFile(const QByteArray& bytes, const QString& target);
void SaveJpeg(const QImage& image, const QString& target);
void SaveBmp(const QImage& image, const QString& target);

// Runs the toolbar window's save dialog with `pattern` and `filter` from the
// data folder (which is current again afterwards); nothing when cancelled.
// A typed extension other than `extension` shows `message`; the file is
// still written under the right one. The hourglass is set once chosen.
std::optional<OutputName> ChooseOutputFile(const QString& pattern, const QString& filter,
                                           const QString& extension, const QString& message);

// Puts `image` into an image control as its bitmap.
void ShowOnImage(vcl::TImage* control, const QImage& image);

// The layer legend composed on its window (`Form35`, grown to hold every
// layer) and the separate class legend on its window (`Form37`, grown to
// hold its rows at offset `y`); each returns the image.
QImage ComposeLayerLegendWindow(const MapLegendView& view, LayerLegendStyle style);
QImage ComposeSeparateLegendWindow(const MapLegendView& view, ScreenClass screen, int y);

// The category legend window (`Form29`; null when there is none), its title
// lines and its categories caption.
vcl::TForm* CategoryLegendWindow();
QStringList CategoryLegendTitle();
QString CategoryLegendCaption();

// Runs one output command: the hourglass and the working folder come back
// and any failure shows one error box.
void RunOutputCommand(const std::function<void()>& command);

} // namespace census
