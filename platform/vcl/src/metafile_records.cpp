/*
 * Holds what the metafile formats share: the numbers for pen and brush styles, the walk that turns
 * a picture into records, and the playback that turns records back into a picture. WriteShapes()
 * goes through the shapes in order and sends a RecordSink only the state that changed since the
 * last shape. Playback works the other way: a reader feeds it state changes and objects, and each
 * drawing call freezes the state then in force into a finished shape. Coordinates are mapped at
 * that moment, so state has to be set before the drawing that depends on it.
 */
#include "metafile_records.h"
#include "metafile_uemf.h"

#include "vcl/classes.h"

#include <win/language.h>

#include <cmath>

namespace vcl::metafile_io {

namespace {

// Stock objects of the enhanced format.
constexpr std::uint32_t kStockObject = 0x80000000u;
// What remains of a stock handle when its top bit is removed: 0x80000007 is the black pen.
enum StockObject : std::uint32_t {
    WhiteBrush = 0,
    LightGrayBrush = 1,
    GrayBrush = 2,
    DarkGrayBrush = 3,
    BlackBrush = 4,
    NullBrush = 5,
    WhitePen = 6,
    BlackPen = 7,
    NullPen = 8,
};
constexpr int kTextMapMode = 1, kIsotropicMapMode = 7, kAnisotropicMapMode = 8;
constexpr int kWorldIdentity = 1, kWorldLeftMultiply = 2, kWorldRightMultiply = 3, kWorldSet = 4;

// Hatches and broken lines have gaps, which an opaque background mode would fill with the
// background colour. An inside-frame pen draws an unbroken line and so counts as solid.
bool needsTransparentGround(const MetaShape& s)
{
    const bool hatched = s.brush.style != bsSolid && s.brush.style != bsClear;
    const bool styled = s.pen.style != psSolid && s.pen.style != psClear && s.pen.style != psInsideFrame;
    return hatched || styled;
}

} // namespace

MetafileDamage::MetafileDamage(const QString& reason) : std::runtime_error(reason.toStdString()) {}

// Always throws. The writers call it when a builder returns null, so the code after such a check
// can rely on the pointer.
void refuseRecord() { throw EInvalidGraphic(win::translated("A record of the metafile could not be made")); }

// The inverse of penStyleOf(); the two must change together. A style not listed is written as
// solid.
int penStyleNumber(TPenStyle style)
{
    switch (style) {
    case psDash: return 1;
    case psDot: return 2;
    case psDashDot: return 3;
    case psDashDotDot: return 4;
    case psClear: return 5;
    case psInsideFrame: return 6;
    default: return 0;
    }
}

// Only the low four bits name the line style; extended pens keep other flags above them, so
// 0x10001 is read as 1, a dash.
TPenStyle penStyleOf(int number)
{
    switch (number & 0xF) {
    case 1: return psDash;
    case 2: return psDot;
    case 3: return psDashDot;
    case 4: return psDashDotDot;
    case 5: return psClear;
    case 6: return psInsideFrame;
    default: return psSolid;
    }
}

// The first number is the kind of brush (0 solid, 1 hollow, 2 hatched), the second the hatch,
// which means something only for kind 2.
std::pair<int, int> brushNumbers(TBrushStyle style)
{
    switch (style) {
    case bsClear: return {1, 0};
    case bsHorizontal: return {2, 0};
    case bsVertical: return {2, 1};
    case bsFDiagonal: return {2, 2};
    case bsBDiagonal: return {2, 3};
    case bsCross: return {2, 4};
    case bsDiagCross: return {2, 5};
    default: return {0, 0};
    }
}

// Kinds without a counterpart, such as pattern brushes, and hatch numbers out of range become
// solid.
TBrushStyle brushStyleOf(int style, int hatch)
{
    if (style == 1) return bsClear;
    if (style != 2) return bsSolid;
    // Indexed by the hatch number, so the order must match the numbers in brushNumbers().
    static const TBrushStyle hatches[] = {bsHorizontal, bsVertical, bsFDiagonal,
                                          bsBDiagonal,  bsCross,    bsDiagCross};
    return hatch >= 0 && hatch < 6 ? hatches[hatch] : bsSolid;
}

void WriteShapes(const MetafilePicture& picture, RecordSink& sink)
{
    // The state last sent to the sink. An empty optional differs from every value, so the first
    // use of each always sends its record.
    std::optional<MetaPen> pen;
    std::optional<MetaBrush> brush;
    std::optional<MetaFont> font;
    std::optional<TColor> textColour, groundColour;
    std::optional<bool> opaque, winding;
    std::optional<std::uint16_t> align;
    auto setOpaque = [&](bool o) {
        if (opaque != o) sink.setBackgroundMode(o);
        opaque = o;
    };
    for (const MetaShape& s : picture.shapes) {
        if (s.kind == MetaShapeKind::Text) {
            if (!s.text) continue;
            const MetaText& t = *s.text;
            if (font != t.font) sink.selectFont(t.font);
            font = t.font;
            if (textColour != t.color) sink.setTextColor(t.color);
            textColour = t.color;
            setOpaque(t.opaque);
            // The colour is remembered only when it was sent. A transparent text leaves both the
            // file's colour and this memory alone, so the next opaque text compares against what
            // the file really holds.
            if (t.opaque && groundColour != t.background) {
                sink.setBackgroundColor(t.background);
                groundColour = t.background;
            }
            if (align != t.align) sink.setTextAlign(t.align);
            align = t.align;
            sink.text(s);
            continue;
        }
        if (pen != s.pen) sink.selectPen(s.pen);
        pen = s.pen;
        // A line has no fill, so its brush is neither sent nor remembered, which saves a needless
        // change between two filled shapes.
        if (s.kind != MetaShapeKind::Polyline) {
            if (brush != s.brush) sink.selectBrush(s.brush);
            brush = s.brush;
        }
        // Only shapes with gaps force the mode; others leave it as the last text set it.
        if (needsTransparentGround(s)) setOpaque(false);
        switch (s.kind) {
        case MetaShapeKind::Polygon:
            if (winding != s.winding) sink.setPolyFillMode(s.winding);
            winding = s.winding;
            sink.polygon(s);
            break;
        case MetaShapeKind::Polyline: sink.polyline(s); break;
        case MetaShapeKind::Rectangle: sink.rectangle(s); break;
        case MetaShapeKind::Ellipse: sink.ellipse(s); break;
        case MetaShapeKind::Text: break;
        }
    }
}

// ---- Playback ------------------------------------------------------------------------------

Playback::Playback(int objectSlots) : objects_(std::size_t(std::clamp(objectSlots, 0, kMaxObjects))) {}

// For records that name their slot. Whatever the slot held is replaced.
void Playback::setObject(std::uint32_t slot, Object object)
{
    if (slot >= objects_.size())
        throw MetafileDamage(win::translated("an object lies outside the file's object table"));
    objects_[slot] = std::move(object);
}

// For records that carry no slot number: the object takes the lowest free slot, so slots emptied
// by deleteObject() are used again in order. Later records rely on that numbering.
void Playback::addObject(Object object)
{
    for (Object& o : objects_)
        if (std::holds_alternative<std::monostate>(o)) {
            o = std::move(object);
            return;
        }
    throw MetafileDamage(win::translated("the file makes more objects than its object table holds"));
}

void Playback::selectObject(std::uint32_t slot)
{
    if (slot & kStockObject) {
        selectStock(slot & ~kStockObject);
        return;
    }
    // A slot that holds nothing leaves the selection as it is, as the
    // system's playback does.
    if (slot >= objects_.size()) return;
    // The object is copied into the selection, so deleting or replacing the slot afterwards does
    // not change what is drawn with. Objects that are no pen, brush or font match none of the
    // tests.
    const Object& o = objects_[slot];
    if (const auto* p = std::get_if<MetaPen>(&o)) pen_ = *p;
    if (const auto* b = std::get_if<MetaBrush>(&o)) brush_ = *b;
    if (const auto* f = std::get_if<MetaFont>(&o)) font_ = *f;
}

void Playback::selectStock(std::uint32_t stock)
{
    switch (stock) {
    case WhiteBrush: brush_ = {clWhite, bsSolid}; break;
    case LightGrayBrush: brush_ = {RGB(0xC0, 0xC0, 0xC0), bsSolid}; break;
    case GrayBrush: brush_ = {RGB(0x80, 0x80, 0x80), bsSolid}; break;
    case DarkGrayBrush: brush_ = {RGB(0x40, 0x40, 0x40), bsSolid}; break;
    case BlackBrush: brush_ = {clBlack, bsSolid}; break;
    case NullBrush: brush_ = {clWhite, bsClear}; break;
    case WhitePen: pen_ = {clWhite, 1, psSolid}; break;
    case BlackPen: pen_ = {clBlack, 1, psSolid}; break;
    case NullPen: pen_ = {clBlack, 1, psClear}; break;
    default: break; // fonts and palettes of the system: the font in force stays
    }
}

void Playback::deleteObject(std::uint32_t slot)
{
    if (slot < objects_.size()) objects_[slot] = std::monostate();
}

void Playback::setMapMode(int mode) { mapMode_ = mode; }
void Playback::setWindowOrg(QPoint p) { windowOrg_ = p; }
void Playback::setViewportOrg(QPoint p) { viewportOrg_ = p; }

void Playback::setWindowExt(QSize s)
{
    // A zero extent is ignored and the earlier one kept, since map() and mapLength() divide by the
    // window's extent.
    if (s.width() != 0 && s.height() != 0) windowExt_ = s;
}

void Playback::setViewportExt(QSize s)
{
    if (s.width() != 0 && s.height() != 0) viewportExt_ = s;
}

void Playback::setWorldTransform(const QTransform& t)
{
    // A matrix that would flatten the picture to a line or point is ignored, and the one in force
    // stays.
    if (t.isInvertible()) world_ = t;
}

void Playback::modifyWorldTransform(const QTransform& t, int mode)
{
    switch (mode) {
    case kWorldIdentity: world_ = QTransform(); break;
    // The left factor acts first. With a world that moves by 10 and a t that doubles, x = 3
    // becomes 3 * 2 + 10 = 16 here, and (3 + 10) * 2 = 26 in the right-hand case.
    case kWorldLeftMultiply: setWorldTransform(t * world_); break;
    case kWorldRightMultiply: setWorldTransform(world_ * t); break;
    case kWorldSet: setWorldTransform(t); break;
    default: break;
    }
}

Playback::State Playback::current() const
{
    // Filled by position, so the order must follow the members of State. A new piece of state
    // belongs here and in apply(), or save and restore would lose it.
    return {pen_,     brush_,   font_,      textColor,    opaque,     background,   winding, align,
            position, mapMode_, windowOrg_, viewportOrg_, windowExt_, viewportExt_, world_};
}

void Playback::apply(const State& s)
{
    pen_ = s.pen;
    brush_ = s.brush;
    font_ = s.font;
    textColor = s.textColor;
    opaque = s.opaque;
    background = s.background;
    winding = s.winding;
    align = s.align;
    position = s.position;
    mapMode_ = s.mapMode;
    windowOrg_ = s.windowOrg;
    viewportOrg_ = s.viewportOrg;
    windowExt_ = s.windowExt;
    viewportExt_ = s.viewportExt;
    world_ = s.world;
}

void Playback::save()
{
    // Bounds the memory a file can claim by saving over and over.
    if (int(saved_.size()) >= kMaxSavedStates)
        throw MetafileDamage(
            win::translated("the file saves more than %1 drawing states").arg(kMaxSavedStates));
    saved_.push_back(current());
}

void Playback::restore(int relative)
{
    // Negative: that many states back; positive: the state of that number.
    const int n = int(saved_.size());
    // With three states saved, -1 gives index 2, the latest, and 2 gives index 1. Zero and numbers
    // out of range give an index outside the list and are ignored.
    const int index = relative < 0 ? n + relative : relative - 1;
    if (index < 0 || index >= n) return;
    apply(saved_[std::size_t(index)]);
    // Drops the restored state together with those saved after it, so each can be restored once.
    saved_.resize(std::size_t(index));
}

// World transform first, then window to viewport. With window origin 100 and extent 200, viewport
// origin 10 and extent 400, x = 150 gives 50, then 100, then 110. Outside the two scaling modes
// only the origins count.
QPoint Playback::map(QPointF p) const
{
    p = world_.map(p);
    double x = p.x() - windowOrg_.x(), y = p.y() - windowOrg_.y();
    if (mapMode_ == kIsotropicMapMode || mapMode_ == kAnisotropicMapMode) {
        x = x * viewportExt_.width() / windowExt_.width();
        y = y * viewportExt_.height() / windowExt_.height();
    }
    x += viewportOrg_.x();
    y += viewportOrg_.y();
    // Coordinates stay within what the formats hold.
    constexpr double kLimit = 2147483647.0;
    // Clamped before rounding, as converting a double beyond the range of int is undefined.
    return QPoint(int(std::lround(std::clamp(x, -kLimit, kLimit))),
                  int(std::lround(std::clamp(y, -kLimit, kLimit))));
}

int Playback::mapLength(int length) const
{
    // A length has no direction, so it takes the mean scale, the root of the area factor: a world
    // scaling by 2 and 8 gives 4. The absolute values keep the sign of `length`, which a font's
    // height needs.
    double scale = std::sqrt(std::abs(world_.determinant()));
    if (mapMode_ == kIsotropicMapMode || mapMode_ == kAnisotropicMapMode)
        scale *= std::abs(double(viewportExt_.height()) / windowExt_.height());
    return int(std::lround(std::clamp(length * scale, -1e6, 1e6)));
}

MetaShape Playback::shape(MetaShapeKind kind) const
{
    MetaShape s;
    s.kind = kind;
    s.pen = pen_;
    // A width of 0 means the thinnest line, and a scaled-down one may round to 0; both become 1.
    s.pen.width = std::max(1, mapLength(pen_.width));
    s.brush = brush_;
    s.winding = kind == MetaShapeKind::Polygon && winding;
    return s;
}

void Playback::polygon(const std::vector<QPointF>& points, const std::vector<int>& rings)
{
    MetaShape s = shape(MetaShapeKind::Polygon);
    s.points.reserve(points.size());
    for (const QPointF& p : points) s.points.push_back(map(p));
    s.rings = rings;
    picture.shapes.push_back(std::move(s));
}

void Playback::polyline(const std::vector<QPointF>& points)
{
    MetaShape s = shape(MetaShapeKind::Polyline);
    s.brush = {clWhite, bsClear}; // a line has no fill
    s.points.reserve(points.size());
    for (const QPointF& p : points) s.points.push_back(map(p));
    picture.shapes.push_back(std::move(s));
}

// Kept unmapped, so a line drawn after a change of mapping has both ends mapped by the new one.
void Playback::moveTo(QPointF p) { position = p.toPoint(); }

void Playback::lineTo(QPointF p)
{
    polyline({QPointF(position), p});
    position = p.toPoint();
}

void Playback::rectangle(QPointF a, QPointF b)
{
    MetaShape s = shape(MetaShapeKind::Rectangle);
    s.points = {map(a), map(b)};
    picture.shapes.push_back(std::move(s));
}

void Playback::ellipse(QPointF a, QPointF b)
{
    MetaShape s = shape(MetaShapeKind::Ellipse);
    s.points = {map(a), map(b)};
    picture.shapes.push_back(std::move(s));
}

void Playback::text(QPointF at, const QString& text)
{
    MetaShape s;
    s.kind = MetaShapeKind::Text;
    auto t = std::make_shared<MetaText>();
    t->text = text;
    t->font = font_;
    t->font.height = mapLength(font_.height);
    t->color = textColor;
    t->opaque = opaque;
    if (opaque) t->background = background; // a clear cell has no colour
    // With this flag a player would place the text at its current position and ignore the point
    // stored with the shape.
    t->align = std::uint16_t(align & ~mtaUpdateCP);
    s.text = std::move(t);
    s.points = {map(at)};
    picture.shapes.push_back(std::move(s));
}

void Playback::pixel(QPointF at, TColor colour)
{
    // One pixel: a rectangle outlined in its colour.
    MetaShape s;
    // Built without shape(), so the selected pen and brush play no part and stay selected.
    s.kind = MetaShapeKind::Rectangle;
    s.pen = {colour, 1, psSolid};
    s.brush = {colour, bsSolid};
    const QPoint p = map(at);
    s.points = {p, p + QPoint(1, 1)};
    picture.shapes.push_back(std::move(s));
}

} // namespace vcl::metafile_io
