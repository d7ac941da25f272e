/*
 * Loads, saves and records metafile pictures. TMetafile holds one picture, recognises the format
 * of loaded data by its content and leaves the reading and writing of the formats to metafile_io.
 * TMetafileCanvas collects drawing calls as shapes in a picture of its own and hands it to the
 * metafile only when the canvas is destroyed. So the metafile must outlive its canvas, and it
 * should be saved or drawn only after the canvas is gone.
 */
#include "vcl/metafile.h"

#include "metafile_formats.h"
#include "metafile_records.h"

#include <win/files.h>
#include <win/language.h>
#include <win/path.h>

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace vcl {

int screenPixelsPerInch(); // forms.cpp

namespace {

// Puts the cause in brackets after the message, as in "Cannot open file a.wmf (File not found)";
// without a reason the message stays as it is.
QString withReason(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + QStringLiteral(" (") + reason + QLatin1Char(')');
}

constexpr TColor kCanvasBrush = clWhite, kCanvasInk = clBlack;
constexpr int kCanvasFontSize = 7;
constexpr int kBoldWeight = 700, kNormalWeight = 400;

} // namespace

// ---- TMetafile ------------------------------------------------------------------------------

void TMetafile::SetPicture(MetafilePicture picture)
{
    picture_ = std::move(picture);
    changed();
}

void TMetafile::Assign(const TGraphic& other)
{
    if (const auto* m = dynamic_cast<const TMetafile*>(&other)) {
        // Assigning a metafile to itself does nothing, not even a change notification.
        if (m != this) SetPicture(m->picture_);
        return;
    }
    TGraphic::Assign(other);
}

// The name serves only for messages. The picture is read completely before SetPicture replaces the
// old one, so damaged or unknown data leaves the previous picture in place.
void TMetafile::LoadFromBytes(QByteArrayView bytes, const QString& name)
{
    const QString opening = win::translated("Cannot open file %1").arg(name);
    try {
        if (metafile_io::IsPlaceableWmf(bytes)) {
            SetPicture(metafile_io::ReadPlaceableWmf(bytes));
            return;
        }
        if (metafile_io::IsEnhancedMetafile(bytes)) {
            SetPicture(metafile_io::ReadEnhancedMetafile(bytes));
            return;
        }
    } catch (const metafile_io::MetafileDamage& damage) {
        throw EInvalidGraphic(
            withReason(opening, win::translated("the metafile is damaged: %1").arg(damage.reason())));
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic(withReason(opening, win::translated("not enough memory for its picture")));
    }
    throw EInvalidGraphic(
        withReason(opening, win::translated("it is neither an enhanced nor a placeable Windows metafile")));
}

void TMetafile::LoadFromFile(const QString& fileName)
{
    const QString opening = win::translated("Cannot open file %1").arg(fileName);
    QFile f(win::resolvePath(fileName));
    // The checks use the resolved path, while the messages show the name the caller gave.
    const QFileInfo info(f.fileName());
    if (!info.exists()) throw EFOpenError(withReason(opening, win::translated("File not found")));
    if (!info.isFile()) throw EFOpenError(withReason(opening, win::translated("it is not a file")));
    // Tested before opening, so an oversized file is refused without reading it. The shift by 20
    // turns bytes into MiB: 3145728 becomes 3.
    if (info.size() > metafile_io::kMaxMetafileBytes)
        throw EInvalidGraphic(withReason(
            opening, win::translated("it is larger than %1 MiB").arg(metafile_io::kMaxMetafileBytes >> 20)));
    if (!f.open(QIODevice::ReadOnly)) throw EFOpenError(withReason(opening, f.errorString()));
    // Read up to one byte past the bound: a file that grew meanwhile is
    // refused as well.
    const QByteArray bytes = f.read(metafile_io::kMaxMetafileBytes + 1);
    // A failed read can return short or empty data with no other sign. Without this test it would
    // be reported as a damaged or unknown metafile.
    if (f.error() != QFileDevice::NoError) throw EFOpenError(withReason(opening, f.errorString()));
    if (bytes.size() > metafile_io::kMaxMetafileBytes)
        throw EInvalidGraphic(withReason(
            opening, win::translated("it is larger than %1 MiB").arg(metafile_io::kMaxMetafileBytes >> 20)));
    LoadFromBytes(bytes, fileName);
}

QByteArray TMetafile::SaveToBytes(TMetafileFormat format) const
{
    return format == TMetafileFormat::Placeable ? metafile_io::WritePlaceableWmf(picture_)
                                                : metafile_io::WriteEnhancedMetafile(picture_);
}

void TMetafile::SaveToFile(const QString& fileName, TMetafileFormat format) const
{
    const QString creating = win::translated("Cannot create file %1").arg(fileName);
    QByteArray bytes;
    try {
        // The whole content is built before the file is touched, so a picture that cannot be
        // converted leaves an existing file alone. The failure still reaches the caller as
        // EFCreateError, with the cause in the message.
        bytes = SaveToBytes(format);
    } catch (const Exception& e) {
        throw EFCreateError(withReason(creating, e.Message()));
    }
    QString why;
    if (!win::writeWholeFile(fileName, bytes, &why)) throw EFCreateError(withReason(creating, why));
}

void TMetafile::SaveToFile(const QString& fileName) const
{
    // Only the ending decides, in any case of letters: "PLAN.WMF" is written as placeable, while
    // any other name, even one without an ending, gets the enhanced format.
    const bool wmf = fileName.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive);
    SaveToFile(fileName, wmf ? TMetafileFormat::Placeable : TMetafileFormat::Enhanced);
}

// ---- TMetafileCanvas ------------------------------------------------------------------------

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, int) : metafile_(metafile)
{
    Font.SetName(QStringLiteral("Arial"));
    Font.SetSize(kCanvasFontSize);
    Font.SetColor(kCanvasInk);
    Pen.Color = kCanvasInk;
    Brush.Color = kCanvasBrush;
    // Coordinates are recorded in screen pixels, so the picture carries the screen's resolution
    // for its scale.
    recorded_.unitsPerInch = screenPixelsPerInch();
}

// The recording replaces the metafile's picture as a whole; a canvas on which nothing was drawn
// leaves it without shapes.
TMetafileCanvas::~TMetafileCanvas() { metafile_.SetPicture(std::move(recorded_)); }

// Takes a snapshot of pen and brush, so later changes to them do not affect shapes already
// recorded. Colours are resolved to RGB at this point, and a pen width of 0 is recorded as 1.
MetaShape TMetafileCanvas::withPenAndBrush(MetaShapeKind kind) const
{
    MetaShape s;
    s.kind = kind;
    s.pen = {ColorToRGB(Pen.Color), std::max(1, Pen.Width), Pen.Style};
    s.brush = {ColorToRGB(Brush.Color), Brush.Style};
    return s;
}

void TMetafileCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    MetaShape s = withPenAndBrush(MetaShapeKind::Rectangle);
    s.points = {QPoint(x1, y1), QPoint(x2, y2)};
    recorded_.shapes.push_back(std::move(s));
}

void TMetafileCanvas::TextOut(int x, int y, const QString& text)
{
    auto t = std::make_shared<MetaText>();
    t->text = text;
    t->font.name = Font.Name();
    t->font.height = Font.Height();
    t->font.weight = Font.Style() & fsBold ? kBoldWeight : kNormalWeight;
    t->font.italic = Font.Style() & fsItalic;
    t->font.underline = Font.Style() & fsUnderline;
    t->font.strikeOut = Font.Style() & fsStrikeOut;
    t->color = ColorToRGB(Font.Color());
    // With a clear brush the text is recorded without a filled background; the background colour
    // is stored either way.
    t->opaque = Brush.Style != bsClear;
    t->background = ColorToRGB(Brush.Color);
    MetaShape s;
    s.kind = MetaShapeKind::Text;
    s.points = {QPoint(x, y)};
    s.text = t;
    recorded_.shapes.push_back(std::move(s));
    // The pen moves to the end of the text on the same y: text 42 wide drawn at x = 10 leaves it
    // at 52, where a following LineTo starts.
    PenPos = {x + MetaTextExtent(t->font, text).width(), y};
}

void TMetafileCanvas::MoveTo(int x, int y) { PenPos = {x, y}; }

// Each call records a line of its own from the pen position and then moves the pen to its end.
// MoveTo(0, 0), LineTo(10, 0), LineTo(10, 5) gives two shapes, the second starting at (10, 0).
void TMetafileCanvas::LineTo(int x, int y)
{
    MetaShape s = withPenAndBrush(MetaShapeKind::Polyline);
    s.brush = {clWhite, bsClear}; // a line has no fill
    s.points = {QPoint(PenPos.x, PenPos.y), QPoint(x, y)};
    recorded_.shapes.push_back(std::move(s));
    PenPos = {x, y};
}

void TMetafileCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    const auto* m = dynamic_cast<const TMetafile*>(&graphic);
    if (!m) throw EInvalidGraphic(win::translated("Only a metafile can be drawn on a metafile canvas"));
    const QRect area = m->Picture().area();
    // The offset brings the top left corner of the picture's area to (x, y): an area starting at
    // (5, 8) drawn at (20, 30) is shifted by (15, 22). A picture without a valid area is shifted
    // by (x, y) itself.
    recorded_.append(m->Picture(), QPoint(x, y) - (area.isValid() ? area.topLeft() : QPoint()));
}

} // namespace vcl
