// The composed map page and its legend sheets, drawn from what the map
// window's legend already shows (MapLegendView, a value): the printed page,
// the JPEG page, the separate class legend, the layer legend and the text
// block of the category legend. Each composer returns the image; the
// handlers put it into their drawing windows.
#pragma once
#include "output/MapOutputRules.h"

#include <vcl/graphics.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QPainter;

namespace census {

// One class row: lower bound, separator, upper bound, colour, observation.
struct PageRow {
    QString lower, separator, upper, observation;
    vcl::TColor colour = vcl::clWhite;
};

// An inserted layer as its legend shows it.
struct LayerEntry {
    QString name;
    vcl::TColor colour = vcl::clWhite;
};

// Everything the pages read from the windows and the painted map's state:
// the one source of the legend's texts for every page that draws a legend
// (the printed page, the JPEG page and its companions, the BMP, the metafile),
// so that they show the same texts; no page reads one from a window itself.
struct MapLegendView {
    QString institute, program; // the map window's two caption lines
    QString title;              // "Variável :"
    QStringList variableTitle;  // up to six lines
    QString unit;               // the unit line (" em pessoas")
    QString observationHeading; // "Obs."
    std::array<PageRow, 5> rows;
    PageRow noInformation; // lower: its label; colour; observation
    QStringList notes;     // the source notes
    QString selectionCaption;
    vcl::TColor selectionColour = vcl::clWhite;
    std::vector<LayerEntry> layers;
    QString geoFileName;
    int mapPainted = 0, selectionPainted = 0, classCount = 1, categoryLegend = 0;
    bool categorical = false;
};

// The no-information row's label as the page shows it: "Não informado",
// except on the world level where the legend's own caption stays.
QString NoInformationLabel(const MapLegendView& view);

// The variable title's three lines at the page's three positions: the
// first three lines in the large class, lines 1+2, 3+4, 5+6 in the medium.
QStringList TitleLines(const QStringList& title, ScreenClass screen);

// Where the page is laid out.
struct PageLayout {
    ScreenClass screen = ScreenClass::Large;
    bool recognised = true;
    PageOffsets offsets;
};

// Draws boxes (filled, black one-pixel outline, right and bottom exclusive)
// and texts (top left at the point, opaque background in the current brush
// colour, white unless set) with the program's fonts.
class PageDrawer {
public:
    explicit PageDrawer(QPainter& painter) : p_(painter) {}
    vcl::TColor brush = vcl::clGray;
    vcl::TColor textColour = vcl::clWhite;
    void setFont(const QString& name, int size);
    // The box leaves the brush in its colour.
    void box(int x1, int y1, int x2, int y2, vcl::TColor colour);
    void text(int x, int y, const QString& s);
    void line(int x1, int y1, int x2, int y2);

private:
    QPainter& p_;
    QFont font_;
};

// The printed page: grey, the header, the selection legend and, on a
// painted map, the notes and (recognised levels, numeric maps) the legend
// block; `map` is laid over it in `mapBounds` with its background colour
// (its bottom left pixel) transparent.
QImage ComposePrintPage(const MapLegendView& view, const PageLayout& layout, QSize size, const QImage& map,
                        const QRect& mapBounds);

// The JPEG page's map copy: from `source` of the map picture (larger than
// the picture) into `dest` of the page. Large class: the picture's bounds
// grown by 250 x 150 into the bounds of `image2`, moved east to the page's
// west edge when they start west of it; medium: 510 x 700 into
// (page width - image2 width, header + 8) to (page width + 20, page height
// + 40), for the world levels to (page width + 22, page height + 11).
struct MapCopy {
    QRect source, dest;
};
MapCopy JpegMapCopy(ScreenClass screen, bool world, QSize page, const QRect& image2, int headerHeight);

// The JPEG page: grey; the map copied as `copy` says, pixels outside the
// picture grey; the grey band from image2's height + header + 13 down; the
// header, selection legend, notes and legend block.
QImage ComposeJpegPage(const MapLegendView& view, const PageLayout& layout, QSize size, const QImage& map,
                       const MapCopy& copy, const QRect& image2, int headerHeight);

// Where the JPEG page places its blocks below the map, empty when the page
// has none: the selection legend (box and caption line), the source notes
// (six lines) and the legend block (title down to the frame's bottom).
struct JpegPageBlocks {
    QRect selection, notes, legend;
};
JpegPageBlocks JpegPagePlaces(const MapLegendView& view, const PageLayout& layout);

// The JPEG page's size: the image window's `window` grown downwards, never
// shrunk, so that every block of JpegPagePlaces lies on the page with a
// margin below it.
QSize JpegPageSize(const MapLegendView& view, const PageLayout& layout, QSize window);

// The separate class legend (numeric maps), at vertical offset `y`.
QImage ComposeSeparateLegend(const MapLegendView& view, ScreenClass screen, int y, QSize size);
// The height that holds the separate legend's rows at offset `y`, and the
// layer legend's for `layerCount` layers.
int SeparateLegendHeight(int y);
int LayerLegendHeight(int layerCount);

// The layer legend: the printed form (title in Arial 8 at 5, 5; names at
// x 60) or the JPEG form (Arial 7 at 10, 10; names at x 45; "outros" reads
// "Não informado" on the world level). Bars (16, 41 + 15i)-(30, 45 + 15i).
enum class LayerLegendStyle { Print, Jpeg };
QImage ComposeLayerLegend(const std::vector<LayerEntry>& layers, const QString& title,
                          const QString& geoFileName, LayerLegendStyle style, QSize size);

// The category legend's title lines drawn onto its picture: the first line
// at (8, 24) and, by which of lines 2 and 3 are empty, the lines and the
// categories caption at y 29, 34/39 or 34/44/49; "(obs)" at (230, 49) when
// `observation`.
void DrawCategoryTitle(QImage& image, const QStringList& title, const QString& categoriesCaption,
                       bool observation);

// The category legend's first three title lines at (5, 15), (5, 25) and
// (5, 35), before it is printed.
void DrawCategoryHeading(QImage& image, const QStringList& title);

// The picture with its background (the colour of its bottom left pixel)
// transparent, as a transparent image control shows a bitmap.
QImage WithTransparentBackground(const QImage& picture);

} // namespace census
