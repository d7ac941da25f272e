/*
 * Puts colours, fonts, drawing and pictures onto Qt images. A canvas owns no pixels: it draws on
 * the image that a function passed at construction supplies, with a painter opened for that one
 * call, and then reports the change. A bitmap lends its own image to its canvas, so drawing there
 * marks the bitmap as changed, and a picture passes the changes of the graphic it owns on to its
 * own listener. Text needs a QGuiApplication; without one it is measured by estimate and not
 * drawn.
 */
#include "vcl/graphics.h"

#include <win/path.h>
#include <win/text.h>
#include <win/language.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace vcl {

int screenPixelsPerInch(); // forms.cpp

namespace {

struct NamedColor {
    TColor value;
    const char* name;
};
// Serves both directions, number to name and name to number, and is searched from the top.
constexpr NamedColor kNamedColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clBtnHighlight, "clBtnHighlight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// The classic Windows scheme for the system colours.
TColor systemColor(int index)
{
    // The index is the low byte of a negative colour. An index without an entry gives black.
    switch (index) {
    case 0: return RGB(0xC0, 0xC0, 0xC0);
    case 1: return RGB(0x00, 0x80, 0x80);
    case 2: return RGB(0x00, 0x00, 0x80);
    case 4:
    case 15: return RGB(0xC0, 0xC0, 0xC0);
    case 5: return RGB(0xFF, 0xFF, 0xFF);
    case 13: return RGB(0x00, 0x00, 0x80);
    case 9:
    case 14:
    case 20: return RGB(0xFF, 0xFF, 0xFF);
    case 16:
    case 17: return RGB(0x80, 0x80, 0x80);
    case 24: return RGB(0xFF, 0xFF, 0xE1);
    default: return RGB(0, 0, 0);
    }
}

} // namespace

TColor ColorToRGB(TColor c)
{
    // Negative values stand for system colours: $80000005 has the index 5 and becomes white. Other
    // values are cut to their low 24 bits.
    if (c < 0) return systemColor(c & 0xFF);
    if (c == clNone || c == clDefault) return clWhite;
    return c & 0xFFFFFF;
}

QColor toQColor(TColor c)
{
    const TColor v = ColorToRGB(c);
    // Red is in the lowest byte, so $FF8000 gives red 0, green 128 and blue 255.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

TColor fromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

QString ColorToString(TColor c)
{
    for (const auto& n : kNamedColors)
        if (n.value == c) return QString::fromLatin1(n.name);
    // The unsigned cast keeps a negative value at eight digits; $123456 is written as "$00123456",
    // which StringToColor reads back.
    return QStringLiteral("$%1").arg(quint32(c), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString& s)
{
    const QString t = s.trimmed();
    for (const auto& n : kNamedColors)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.value;
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // The limit of 11 characters still admits the longest 32 bit decimal, "-2147483648".
    if (!ok || t.size() > 11)
        throw win::EConvertError(win::translated("'%1' is not a valid integer value").arg(s));
    // Parsing in 64 bits and narrowing afterwards lets system colours through: "$80000005" is read
    // as 2147483653 and becomes -2147483643.
    return TColor(quint32(v));
}

// ---- Fonts -----------------------------------------------------------------------------

namespace {

// Liberation's families have the metrics of the Windows fonts; DejaVu is the
// fallback that is always installed.
QString installed(const char* preferred, const char* fallback)
{
    const QString p = QString::fromLatin1(preferred);
    // The font database can be asked only when a QGuiApplication exists; without one the fallback
    // name is returned.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QFontDatabase::hasFamily(p)) return p;
    return QString::fromLatin1(fallback);
}

} // namespace

QString substituteFamily(const QString& windowsName)
{
    const QString n = windowsName.toLower();
    if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono")) ||
        n == QLatin1String("fixedsys") || n == QLatin1String("terminal"))
        return installed("Liberation Mono", "DejaVu Sans Mono");
    // "MS Sans Serif" contains "serif" but is a sans face, so names with "sans" are kept out here
    // and reach the last line.
    if (n.contains(QLatin1String("times")) ||
        (n.contains(QLatin1String("serif")) && !n.contains(QLatin1String("sans"))))
        return installed("Liberation Serif", "DejaVu Serif");
    return installed("Liberation Sans", "DejaVu Sans");
}

void TFont::changed()
{
    if (OnChange) OnChange();
}

void TFont::SetName(const QString& v)
{
    // The setters are silent on an equal value, so a handler that writes the same value back does
    // not start another round.
    if (name_ == v) return;
    name_ = v;
    changed();
}

void TFont::SetSize(int v)
{
    if (size_ == v) return;
    size_ = v;
    changed();
}

// The height is negative, in pixels: 8 points at 96 per inch are 10.67, giving -11. SetHeight
// ignores the sign and rounds to whole points, so -11 gives 8.25 and then 8.
int TFont::Height() const { return -int(std::lround(size_ * screenPixelsPerInch() / 72.0)); }

void TFont::SetHeight(int v) { SetSize(int(std::lround(std::abs(v) * 72.0 / screenPixelsPerInch()))); }

void TFont::SetColor(TColor v)
{
    if (color_ == v) return;
    color_ = v;
    changed();
}

void TFont::SetStyle(TFontStyles v)
{
    if (style_ == v) return;
    style_ = v;
    changed();
}

void TFont::Assign(const TFont& o)
{
    // All the values are copied before one single event. The listener itself is not copied.
    if (*this == o) return;
    name_ = o.name_;
    size_ = o.size_;
    color_ = o.color_;
    style_ = o.style_;
    changed();
}

QFont TFont::toQFont(int ppi) const
{
    QFont f(substituteFamily(name_));
    // Sizes are points at the screen's pixels per inch; Qt's offscreen and X
    // screens differ, so the font is set in pixels.
    const int pixels = ppi > 0 ? int(std::lround(size_ * ppi / 72.0)) : -Height();
    // Qt accepts only pixel sizes above zero, so a size of 0 is drawn with 1.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(style_ & fsBold);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    return f;
}

// ---- Canvas ------------------------------------------------------------------------------

namespace {

bool haveFonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Opens the painter only on an image that exists; the drawing methods test ok() and otherwise draw
// nothing. They call end() before changed(), because a handler may paint on the same image and an
// image takes one painter at a time.
struct Painter {
    explicit Painter(QImage* img) : img(img)
    {
        if (img && !img->isNull()) p.begin(img);
    }
    bool ok() const { return p.isActive(); }
    QImage* img;
    QPainter p;
};

QPen qpen(const TPen& pen)
{
    if (pen.Style == psClear) return QPen(Qt::NoPen);
    QPen p(toQColor(pen.Color));
    // A width of 0 or less is drawn as one pixel.
    p.setWidth(std::max(1, pen.Width));
    switch (pen.Style) {
    case psDash: p.setStyle(Qt::DashLine); break;
    case psDot: p.setStyle(Qt::DotLine); break;
    case psDashDot: p.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: p.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    return p;
}

QBrush qbrush(const TBrush& b)
{
    switch (b.Style) {
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(toQColor(b.Color), Qt::HorPattern);
    case bsVertical: return QBrush(toQColor(b.Color), Qt::VerPattern);
    case bsFDiagonal: return QBrush(toQColor(b.Color), Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(toQColor(b.Color), Qt::BDiagPattern);
    case bsCross: return QBrush(toQColor(b.Color), Qt::CrossPattern);
    case bsDiagCross: return QBrush(toQColor(b.Color), Qt::DiagCrossPattern);
    default: return QBrush(toQColor(b.Color));
    }
}

} // namespace

TCanvas::TCanvas(std::function<QImage*()> target) : target_(std::move(target)) { Font.SetColor(clBlack); }

int TCanvas::pixelHeight() const
{
    // A positive pixel size at the canvas's own resolution if it has one, otherwise at the
    // screen's.
    return PixelsPerInch > 0 ? int(std::lround(Font.Size() * PixelsPerInch / 72.0)) : -Font.Height();
}

void TCanvas::changed()
{
    if (OnChange) OnChange();
}

void TCanvas::FillRect(const TRect& r)
{
    Painter d(image());
    if (!d.ok()) return;
    d.p.fillRect(r.toQRect(), qbrush(Brush));
    d.p.end();
    changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Painter d(image());
    if (!d.ok()) return;
    // Right and bottom are exclusive: (0, 0, 10, 10) fills the pixels 0 to 9 each way, and the
    // outline below is drawn one less in size to end on pixel 9.
    const QRect r(x1, y1, x2 - x1, y2 - y1);
    d.p.fillRect(r, qbrush(Brush));
    if (Pen.Style != psClear && r.width() > 0 && r.height() > 0) {
        QPen p = qpen(Pen);
        // Qt's default join would bevel the corners of a wide outline; the miter join keeps them
        // square.
        p.setJoinStyle(Qt::MiterJoin);
        d.p.setPen(p);
        d.p.setBrush(Qt::NoBrush);
        // The outline lies inside the exclusive right/bottom edge.
        d.p.drawRect(QRect(x1, y1, r.width() - 1, r.height() - 1));
    }
    d.p.end();
    changed();
}

void TCanvas::FrameRect(const TRect& r)
{
    Painter d(image());
    if (!d.ok()) return;
    // The frame takes the brush's colour and a one pixel line; the pen's settings play no part.
    d.p.setPen(toQColor(Brush.Color));
    d.p.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    d.p.end();
    changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Painter d(image());
    if (!d.ok()) return;
    d.p.setPen(qpen(Pen));
    d.p.setBrush(qbrush(Brush));
    d.p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    d.p.end();
    changed();
}

void TCanvas::MoveTo(int x, int y) { PenPos = {x, y}; }

void TCanvas::LineTo(int x, int y)
{
    Painter d(image());
    if (d.ok()) {
        d.p.setPen(qpen(Pen));
        d.p.drawLine(PenPos.x, PenPos.y, x, y);
        d.p.end();
    }
    // The position moves even if there was no image to draw on, so a chain of lines stays in step.
    PenPos = {x, y};
    changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    Painter d(image());
    if (!d.ok()) return;
    QPolygon poly;
    for (const TPoint& pt : points) poly << QPoint(pt.x, pt.y);
    d.p.setPen(qpen(Pen));
    d.p.setBrush(qbrush(Brush));
    d.p.drawPolygon(poly);
    d.p.end();
    changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    Painter d(image());
    if (!d.ok()) return;
    QPolygon poly;
    for (const TPoint& pt : points) poly << QPoint(pt.x, pt.y);
    d.p.setPen(qpen(Pen));
    d.p.drawPolyline(poly);
    d.p.end();
    // An empty list leaves the pen position where it was.
    if (!points.empty()) PenPos = points.back();
    changed();
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    // The rectangle is measured from the text, so the background is filled just behind it. The pen
    // position then moves to the end of the text.
    TextRect(TRect{x, y, x + TextWidth(text), y + TextHeight(text)}, x, y, text);
    PenPos = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const QString& text)
{
    if (!haveFonts()) return;
    Painter d(image());
    if (!d.ok()) return;
    // Both the background and the text are cut off at the rectangle, while x and y may lie
    // anywhere.
    d.p.setClipRect(r.toQRect());
    if (Brush.Style != bsClear) d.p.fillRect(r.toQRect(), qbrush(Brush));
    const QFont font = Font.toQFont(PixelsPerInch);
    d.p.setFont(font);
    d.p.setPen(toQColor(Font.Color()));
    const QFontMetrics fm(font);
    // Qt places text by its baseline, but y is the top of the line, so the ascent is added.
    d.p.drawText(x, y + fm.ascent(), text);
    d.p.end();
    changed();
}

int TCanvas::TextWidth(const QString& text) const
{
    // The estimate takes 0.55 of the pixel height per character: 8 characters at 11 pixels give
    // 48. TextHeight uses 1.2 times the height, here 13.
    if (!haveFonts()) return int(std::lround(text.size() * pixelHeight() * 0.55));
    return QFontMetrics(Font.toQFont(PixelsPerInch)).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString& text) const
{
    Q_UNUSED(text);
    if (!haveFonts()) return int(std::lround(pixelHeight() * 1.2));
    return QFontMetrics(Font.toQFont(PixelsPerInch)).height();
}

void TCanvas::Draw(int x, int y, const TGraphic& g)
{
    Painter d(image());
    if (!d.ok() || g.Empty()) return;
    d.p.drawImage(QPoint(x, y), g.image());
    d.p.end();
    changed();
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& g)
{
    Painter d(image());
    if (!d.ok() || g.Empty()) return;
    d.p.drawImage(r.toQRect(), g.image());
    d.p.end();
    changed();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& src, const TRect& source)
{
    QImage* from = src.image();
    if (!from || from->isNull()) return;
    // A source wider than the picture takes only what exists, scaled as if the
    // missing part were there.
    const QImage part = from->copy(source.toQRect());
    // The part is copied out before the painter opens, so a canvas can copy from its own image.
    Painter d(image());
    if (!d.ok()) return;
    d.p.drawImage(dest.toQRect(), part);
    d.p.end();
    changed();
}

TColor TCanvas::Pixel(int x, int y) const
{
    QImage* img = image();
    // A point outside the image, or no image at all, gives clNone; SetPixel ignores such a point.
    if (!img || !img->valid(x, y)) return clNone;
    return fromQColor(img->pixelColor(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
    QImage* img = image();
    if (!img || !img->valid(x, y)) return;
    img->setPixelColor(x, y, toQColor(c));
    changed();
}

TRect TCanvas::ClipRect() const
{
    QImage* img = image();
    return img ? TRect{0, 0, img->width(), img->height()} : TRect{};
}

// ---- Pictures -------------------------------------------------------------------------------

void TGraphic::setImage(const QImage& img)
{
    // Images set here are held as RGB32, so a transparency channel is not kept.
    image_ = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    changed();
}

void TGraphic::LoadFromFile(const QString& fileName)
{
    QImageReader reader(win::resolvePath(fileName));
    // The format is found from the content, so a wrong extension does not stop the reading.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull()) {
        // Looked up only after reading has failed, to tell a file that is not there from one that
        // cannot be decoded.
        if (!win::FileExists(fileName))
            throw EFOpenError(win::translated("Cannot open file %1").arg(fileName));
        throw EInvalidGraphic(win::translated("Bitmap image is not valid"));
    }
    setImage(img);
}

// The canvas keeps this object's address, so it draws on this bitmap and no other.
TBitmap::TBitmap() : canvas_([this] { return &image_; })
{
    canvas_.OnChange = [this] { changed(); };
}

void TBitmap::SetSize(int w, int h)
{
    w = std::max(0, w);
    h = std::max(0, h);
    // An equal size returns without an event. Otherwise the old picture is kept from the top left
    // corner and new area is white.
    if (w == image_.width() && h == image_.height()) return;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!image_.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, image_);
    }
    // If either side is 0 the bitmap becomes empty, with a null image.
    image_ = (w == 0 || h == 0) ? QImage() : img;
    changed();
}

void TBitmap::SetWidth(int w) { SetSize(w, image_.height()); }
void TBitmap::SetHeight(int h) { SetSize(image_.width(), h); }

void TBitmap::SaveToFile(const QString& fileName) const
{
    QImageWriter w(win::resolvePath(fileName), "bmp");
    // An empty image is reported with the same error as a file that cannot be written.
    if (image_.isNull() || !w.write(image_))
        throw EFCreateError(win::translated("Cannot create file %1").arg(fileName));
}

void TJPEGImage::SaveToFile(const QString& fileName) const
{
    QImageWriter w(win::resolvePath(fileName), "jpeg");
    // The quality is held between 1 and 100 before it reaches the writer.
    w.setQuality(std::clamp(CompressionQuality, 1, 100));
    if (image_.isNull() || !w.write(image_))
        throw EFCreateError(win::translated("Cannot create file %1").arg(fileName));
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::adopt(std::unique_ptr<TGraphic> g)
{
    // Takes ownership and destroys the previous graphic, so pointers to that one, such as a result
    // of Bitmap, end here. Null leaves the picture empty; the event fires in both cases.
    graphic_ = std::move(g);
    if (graphic_)
        graphic_->OnChange = [this] {
            if (OnChange) OnChange();
        };
    if (OnChange) OnChange();
}

void TPicture::SetGraphic(const TGraphic* g)
{
    if (!g) {
        Clear();
        return;
    }
    // The picture keeps a copy and the caller keeps g. A JPEG stays a JPEG; anything else is
    // copied into a bitmap.
    std::unique_ptr<TGraphic> copy;
    if (dynamic_cast<const TJPEGImage*>(g))
        copy = std::make_unique<TJPEGImage>();
    else
        copy = std::make_unique<TBitmap>();
    copy->Assign(*g);
    adopt(std::move(copy));
}

TBitmap* TPicture::Bitmap()
{
    // Asking for the bitmap converts: another graphic is replaced by a bitmap with its content,
    // and an empty picture gets an empty one. That change fires OnChange, and the picture still
    // owns the result.
    if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return b;
    auto b = std::make_unique<TBitmap>();
    if (graphic_) b->Assign(*graphic_);
    TBitmap* raw = b.get();
    adopt(std::move(b));
    return raw;
}

void TPicture::LoadFromFile(const QString& fileName)
{
    const QString ext = win::ExtractFileExt(fileName).toLower();
    std::unique_ptr<TGraphic> g;
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        g = std::make_unique<TJPEGImage>();
    else if (ext == QLatin1String(".bmp"))
        g = std::make_unique<TBitmap>();
    else
        throw EInvalidGraphic(win::translated("Unknown picture file extension (%1)").arg(ext));
    // Loading comes before adopting, so a failure leaves the old picture in place.
    g->LoadFromFile(fileName);
    adopt(std::move(g));
}

void TPicture::SaveToFile(const QString& fileName) const
{
    if (!graphic_) throw EInvalidGraphic(win::translated("Picture is empty"));
    // The kind of graphic decides the format written, not the extension of the name.
    graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const TPicture& other)
{
    if (this == &other) return;
    SetGraphic(other.graphic_.get());
}

void TPicture::Clear() { adopt(nullptr); }

} // namespace vcl
