/*
 * Draws the printed page, the JPEG page and the legend sheets as images in fixed pixel coordinates
 * shifted by the page offsets. PageDrawer carries the current font, brush and text colour from
 * call to call: text() fills its ground with the brush, and box() changes the brush. Drawing code
 * must therefore set the brush back after a coloured box, or the next text stands on that colour.
 * Later drawing covers earlier drawing, so the order of calls is part of the layout. JpegPageSize
 * works from the places given by JpegPagePlaces, which must agree with what ComposeJpegPage draws.
 */
#include "output/MapPage.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace census {

namespace {

const QString kSmallFonts = QStringLiteral("Small Fonts");
const QString kArial = QStringLiteral("Arial");
constexpr int kSmallSize = 6;
// Pixels per inch of the drawings: the screen's.
constexpr int kScreenPpi = 96;
// The JPEG page's text lines: their spacing, the notes' count, the room a
// note line is given across, and the margin kept below the lowest block.
constexpr int kLineHeight = 10;
constexpr int kNoteLines = 6;
constexpr int kNoteWidth = 250;
constexpr int kPageMargin = 8;

// A line past the end reads as empty, and text() draws nothing for an empty string, so callers can
// ask for a fixed number of lines whatever the list holds.
QString lineOf(const QStringList& lines, int i) { return i < lines.size() ? lines[i] : QString(); }

// The header lines and the selection legend, common to both pages.
void drawHeaderAndSelection(PageDrawer& d, const MapLegendView& v, const PageOffsets& o)
{
    d.setFont(kSmallFonts, kSmallSize);
    d.text(o.x + 380, 1, v.institute);
    d.text(o.x + 450, 11, v.program);
    if (v.selectionPainted != 1) return;
    d.text(o.x + 350, o.y + o.y2 + 372, v.selectionCaption);
    d.box(o.x + 320, o.y + o.y2 + 372, o.x + 340, o.y + o.y2 + 378, v.selectionColour);
    // The box left the brush in the selection's colour; the texts that follow need a grey ground.
    d.brush = vcl::clGray;
}

// Where a legend's class rows go: the rows' tops, the upper bound's and the
// observation's columns and the no-information row's top. Lower bounds stand
// at x 30, separators at 80, boxes (5, y + 1)-(20, y + 11).
struct RowPlaces {
    std::array<int, 5> rowY;
    int upperX, observationX, noInformationY;
};

void drawClassRows(PageDrawer& d, const MapLegendView& v, const RowPlaces& at)
{
    for (size_t k = 0; k < 5; ++k) {
        // The array counts from 0 and ClassRowDrawn from 1. A count of 3 draws indexes 0 to 2,
        // while the rows drawn keep their fixed places.
        if (!ClassRowDrawn(int(k) + 1, v.classCount)) continue;
        const PageRow& r = v.rows[k];
        const int y = at.rowY[k];
        d.text(30, y, r.lower);
        d.text(80, y, r.separator);
        d.text(at.upperX, y, r.upper);
        d.text(at.observationX, y, r.observation);
        d.box(5, y + 1, 20, y + 11, r.colour);
        // Needed in each round, because the next row's texts are drawn before its box and would
        // otherwise stand on this row's colour.
        d.brush = vcl::clGray;
    }
    if (v.categoryLegend != 1) return;
    d.text(30, at.noInformationY, NoInformationLabel(v));
    d.box(5, at.noInformationY, 20, at.noInformationY + 10, v.noInformation.colour);
    d.brush = vcl::clGray;
    d.text(at.observationX, at.noInformationY, v.noInformation.observation);
}

// The class rows on the page, in Small Fonts.
void drawPageRows(PageDrawer& d, const MapLegendView& v, int y)
{
    d.setFont(kSmallFonts, kSmallSize);
    // With y = 100 the rows start at 421, 436, 451, 466 and 481 and the no-information row at 512.
    // The two middle numbers are the columns of the upper bound and the observation.
    drawClassRows(d, v, {{y + 321, y + 336, y + 351, y + 366, y + 381}, 100, 150, y + 412});
}

void drawTitleLines(PageDrawer& d, const QStringList& lines, int x, int y)
{
    for (int i = 0; i < lines.size(); ++i) d.text(x, y + 10 * i, lines[i]);
}

QImage greyImage(QSize size)
{
    // A size of zero or less would give a null image, on which no painter can begin, so each side
    // is at least one pixel.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(vcl::toQColor(vcl::clGray));
    return image;
}

} // namespace

void PageDrawer::setFont(const QString& name, int size)
{
    vcl::TFont f;
    f.SetName(name);
    f.SetSize(size);
    // The font is built for the fixed screen resolution and only stored here; text() hands it to
    // the painter.
    font_ = f.toQFont(kScreenPpi);
}

void PageDrawer::box(int x1, int y1, int x2, int y2, vcl::TColor colour)
{
    // Set before the size check, so even an empty box changes the ground of the texts after it.
    brush = colour;
    if (x2 <= x1 || y2 <= y1) return;
    p_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), vcl::toQColor(colour));
    p_.setPen(QPen(Qt::black, 1));
    p_.setBrush(Qt::NoBrush);
    // The right and bottom edges are exclusive. A box from 5 to 20 fills 15 pixels, 5 to 19; a
    // one-pixel outline covers one pixel more than the rectangle's width, so the width drawn is 14
    // to end on the same pixel.
    p_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void PageDrawer::text(int x, int y, const QString& s)
{
    if (s.isEmpty()) return;
    const QFontMetrics fm(font_);
    // The ground is as wide as the text's advance and as high as the font, so it also hides
    // whatever was drawn there before, including part of a neighbouring line that stands too
    // close.
    p_.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), vcl::toQColor(brush));
    p_.setFont(font_);
    p_.setPen(vcl::toQColor(textColour));
    // Callers give the top of the text, but drawText wants the baseline, hence the added ascent.
    p_.drawText(x, y + fm.ascent(), s);
}

void PageDrawer::line(int x1, int y1, int x2, int y2)
{
    p_.setPen(QPen(Qt::black, 1));
    p_.drawLine(x1, y1, x2, y2);
}

QString NoInformationLabel(const MapLegendView& v)
{
    return v.geoFileName == QLatin1String("Mundo") ? v.noInformation.lower : QStringLiteral("Não informado");
}

// The result has three lines in both classes, so callers may index 0 to 2. Large takes the first
// three title lines as they are. Medium joins them in pairs, 0 with 1, 2 with 3 and 4 with 5,
// without adding a blank between the halves.
QStringList TitleLines(const QStringList& title, ScreenClass screen)
{
    QStringList out;
    for (int i = 0; i < 3; ++i)
        out << (screen == ScreenClass::Large ? lineOf(title, i)
                                             : lineOf(title, 2 * i) + lineOf(title, 2 * i + 1));
    return out;
}

QImage WithTransparentBackground(const QImage& picture)
{
    if (picture.isNull()) return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // The bottom left pixel sets the background colour. Forcing the alpha bits on both sides of
    // the comparison makes it one of colour alone. Pixels of the same colour inside the map turn
    // transparent as well.
    const QRgb key = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        // The conversion to ARGB32 above is what allows a row to be read as one QRgb per pixel.
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] | 0xFF000000u) == key) row[x] = 0;
    }
    return out;
}

QImage ComposePrintPage(const MapLegendView& v, const PageLayout& layout, QSize size, const QImage& map,
                        const QRect& mapBounds)
{
    QImage page = greyImage(size);
    {
        QPainter p(&page);
        PageDrawer d(p);
        const PageOffsets& o = layout.offsets;
        d.box(0, 0, page.width(), page.height(), vcl::clGray);
        drawHeaderAndSelection(d, v, o);
        if (v.mapPainted == 1) {
            // A categorical map, or a level that is not recognised, has no class legend on this
            // page; its notes are still drawn.
            const bool legendOnPage = !v.categorical && layout.recognised;
            if (legendOnPage) {
                d.box(2, o.y + 295, 180, o.y + 430, vcl::clGray);
                d.setFont(kArial, 8);
                d.text(2, o.y + 248, v.title);
                d.setFont(kSmallFonts, kSmallSize);
                drawTitleLines(d, TitleLines(v.variableTitle, layout.screen), 2, o.y + 260);
            }
            // The source notes, every level.
            d.setFont(kSmallFonts, kSmallSize);
            d.text(o.x + 320, o.y + o.y2 + 315, lineOf(v.notes, 0));
            for (int i = 1; i < 4; ++i) d.text(o.x + 320, o.y + o.y2 + 315 + 10 * i, lineOf(v.notes, i));
            if (legendOnPage) {
                d.text(5, o.y + 310, v.unit);
                d.text(150, o.y + 310, v.observationHeading);
                drawPageRows(d, v, o.y);
            }
        }
        // The map comes last, with its background made transparent, so that the legend and texts
        // beneath stay visible around its shapes. A null map leaves the page with texts only.
        if (!map.isNull()) p.drawImage(mapBounds, WithTransparentBackground(map));
    }
    return page;
}

MapCopy JpegMapCopy(ScreenClass screen, bool world, QSize page, const QRect& image2, int headerHeight)
{
    if (screen == ScreenClass::Large) {
        // A map place wider than the page starts at the page's west edge;
        // its east part holds the grey beyond the picture.
        const QRect dest = image2.translated(std::max(0, -image2.left()), 0);
        // The source is 250 wider and 150 higher than the place it is drawn into, so the map is
        // shrunk: a place of 400 x 300 takes a source of 650 x 450.
        return {QRect(0, 0, image2.width() + 250, image2.height() + 150), dest};
    }
    const QPoint from(page.width() - image2.width(), headerHeight + 8);
    const QPoint to =
        world ? QPoint(page.width() + 22, page.height() + 11) : QPoint(page.width() + 20, page.height() + 40);
    // QRect counts its second corner as inside, so one is taken off. With a page 600 wide and a
    // place 550 wide, a level other than world runs from x 50 to 619, and the part beyond the
    // page's right edge is cut by the painter.
    return {QRect(0, 0, 510, 700), QRect(from, to - QPoint(1, 1))};
}

QImage ComposeJpegPage(const MapLegendView& v, const PageLayout& layout, QSize size, const QImage& map,
                       const MapCopy& copy, const QRect& image2, int headerHeight)
{
    QImage page = greyImage(size);
    QPainter p(&page);
    PageDrawer d(p);
    const PageOffsets& o = layout.offsets;
    d.box(0, 0, page.width(), page.height(), vcl::clGray);
    if (!map.isNull()) {
        // The source rectangle is larger than the picture: what lies outside
        // it is grey.
        QImage source(copy.source.size(), QImage::Format_RGB32);
        source.fill(vcl::toQColor(vcl::clGray));
        {
            QPainter s(&source);
            // The negative offset brings the source rectangle's top left corner to the origin of
            // the new image.
            s.drawImage(QPoint(-copy.source.left(), -copy.source.top()), map);
        }
        // Drawing into a rectangle scales the source to it, so the proportions change when the two
        // differ in shape.
        p.drawImage(copy.dest, source);
    }
    // The grey band below the map, outline grey too.
    const QRect band(0, image2.height() + headerHeight + 13, page.width(),
                     page.height() - (image2.height() + headerHeight + 13));
    // Covers whatever part of the map reaches below its place, and so has to come before the
    // header, notes and legend. With a map height of 410 and a header of 30 the band starts at
    // 453. A page that ends above the band skips it.
    if (band.height() > 0) p.fillRect(band, vcl::toQColor(vcl::clGray));
    drawHeaderAndSelection(d, v, o);
    if (v.mapPainted != 1) return page;
    auto drawNotes = [&] {
        d.setFont(kSmallFonts, kSmallSize);
        d.text(o.x + 320, o.y + o.y2 + 332, lineOf(v.notes, 0));
        for (int i = 1; i < kNoteLines; ++i)
            d.text(o.x + 320, o.y + o.y2 + 332 + kLineHeight * i, lineOf(v.notes, i));
    };
    // A categorical map gets its notes here and no class rows, whether or not its level is
    // recognised.
    if (v.categorical) {
        drawNotes();
        return page;
    }
    // Unlike the printed page, the JPEG of a level that is not recognised shows neither notes nor
    // legend.
    if (!layout.recognised) return page;
    d.box(2, o.y + 295, 180, o.y + 430, vcl::clGray);
    d.setFont(kArial, 7);
    d.text(5, o.y + 240, v.title);
    drawNotes();
    drawTitleLines(d, TitleLines(v.variableTitle, layout.screen), 5, o.y + 260);
    d.text(5, o.y + 310, v.unit);
    d.text(150, o.y + 310, v.observationHeading);
    drawPageRows(d, v, o.y);
    return page;
}

// Repeats the conditions and coordinates of ComposeJpegPage without drawing. A block moved there
// must be moved here too, or the page may be sized too short for it. Blocks that are not drawn
// stay empty.
JpegPageBlocks JpegPagePlaces(const MapLegendView& v, const PageLayout& layout)
{
    const PageOffsets& o = layout.offsets;
    JpegPageBlocks blocks;
    if (v.selectionPainted == 1)
        blocks.selection = QRect(QPoint(o.x + 320, o.y + o.y2 + 372),
                                 QPoint(o.x + 350 + kNoteWidth - 1, o.y + o.y2 + 372 + kLineHeight - 1));
    if (v.mapPainted != 1) return blocks;
    const bool legend = !v.categorical && layout.recognised;
    if (v.categorical || legend)
        blocks.notes = QRect(o.x + 320, o.y + o.y2 + 332, kNoteWidth, kNoteLines * kLineHeight);
    // These corners are inclusive, so 179 and 429 match the box that ends at 180 and 430.
    if (legend) blocks.legend = QRect(QPoint(2, o.y + 240), QPoint(179, o.y + 429));
    return blocks;
}

QSize JpegPageSize(const MapLegendView& v, const PageLayout& layout, QSize window)
{
    const JpegPageBlocks blocks = JpegPagePlaces(v, layout);
    int bottom = 0;
    for (const QRect& r : {blocks.selection, blocks.notes, blocks.legend})
        if (!r.isEmpty()) bottom = std::max(bottom, r.bottom() + 1 + kPageMargin);
    // Only the height grows. With a vertical offset of 35 the legend ends at 464, so the page
    // needs 464 + 1 + 8 = 473, and a window 400 high gives a page of 473.
    return QSize(window.width(), std::max(window.height(), bottom));
}

QImage ComposeSeparateLegend(const MapLegendView& v, ScreenClass screen, int y, QSize size)
{
    QImage image = greyImage(size);
    QPainter p(&image);
    PageDrawer d(p);
    d.box(0, 0, image.width(), image.height(), vcl::clGray);
    d.setFont(kSmallFonts, kSmallSize);
    drawTitleLines(d, TitleLines(v.variableTitle, screen), 5, y + 20);
    d.text(5, y + 55, v.unit);
    d.text(180, y + 55, v.observationHeading);
    d.setFont(kArial, 7);
    drawClassRows(d, v, {{y + 70, y + 86, y + 100, y + 115, y + 130}, 120, 180, y + 145});
    return image;
}

// The lowest row's box ends at y + 155 in ComposeSeparateLegend, which leaves ten pixels below it.
int SeparateLegendHeight(int y) { return y + 165; }

// Follows the 15-pixel step of ComposeLayerLegend: three layers give 100, with the last name
// starting at 65.
int LayerLegendHeight(int layerCount) { return 55 + 15 * layerCount; }

QImage ComposeLayerLegend(const std::vector<LayerEntry>& layers, const QString& title,
                          const QString& geoFileName, LayerLegendStyle style, QSize size)
{
    QImage image = greyImage(size);
    QPainter p(&image);
    PageDrawer d(p);
    d.box(0, 0, image.width(), image.height(), vcl::clGray);
    const bool print = style == LayerLegendStyle::Print;
    d.setFont(kArial, print ? 8 : 7);
    d.text(print ? 5 : 10, print ? 5 : 10, title);
    for (size_t i = 0; i < layers.size(); ++i) {
        const int step = 15 * int(i);
        d.box(16, 41 + step, 30, 45 + step, layers[i].colour);
        d.brush = vcl::clGray;
        QString name = layers[i].name;
        // The replaced name affects only the drawing on the non-print legend of this level; the
        // layer list itself is unchanged.
        if (!print && geoFileName == QLatin1String("Mundo") && name == QLatin1String("outros"))
            name = QStringLiteral("Não informado");
        d.text(print ? 60 : 45, 35 + step, name);
    }
    return image;
}

void DrawCategoryTitle(QImage& image, const QStringList& title, const QString& categoriesCaption,
                       bool observation)
{
    QPainter p(&image);
    PageDrawer d(p);
    d.setFont(kSmallFonts, kSmallSize);
    const QString second = lineOf(title, 1), third = lineOf(title, 2);
    d.text(8, 24, lineOf(title, 0));
    // The caption's top depends on how many title lines are filled: 29 after the first alone, 39
    // when the second is the last, 49 when all three are used.
    if (second.isEmpty() && third.isEmpty()) {
        d.text(8, 29, categoriesCaption);
    } else if (third.isEmpty()) {
        d.text(8, 34, second);
        d.text(8, 39, categoriesCaption);
    } else if (!second.isEmpty()) {
        d.text(8, 34, second);
        d.text(8, 44, third);
        d.text(8, 49, categoriesCaption);
    }
    if (observation) d.text(230, 49, QStringLiteral("(obs)"));
}

void DrawCategoryHeading(QImage& image, const QStringList& title)
{
    QPainter p(&image);
    PageDrawer d(p);
    d.setFont(kSmallFonts, kSmallSize);
    d.text(5, 15, lineOf(title, 0));
    d.text(5, 25, lineOf(title, 1));
    d.text(5, 35, lineOf(title, 2));
}

} // namespace census
