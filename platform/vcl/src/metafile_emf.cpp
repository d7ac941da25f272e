// The enhanced metafile: a header with the picture's bounds in device units
// (the reference device's pixels) and its frame in hundredths of a
// millimetre, then records of 32-bit words. Written without mapping
// records, so logical units are device units; read with the mapping modes,
// window and viewport and the world transform applied.
#include "metafile_formats.h"
#include "metafile_records.h"
#include "metafile_uemf.h"

#include "vcl/classes.h"

#include <win/language.h>
#include <win/text.h>

#include <uemf_safe.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace vcl::metafile_io {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int kHundredthsPerMillimetre = 100;
// The reference device the header names: a screen of this many pixels.
constexpr int kDeviceWidth = 1024, kDeviceHeight = 768;
// One less than U_LF_FACESIZE, so the zero-filled face array in selectFont() keeps a terminating
// zero after the longest name.
constexpr int kMaxFaceNameChars = 31;
// 1,048,576 UTF-16 units or bytes. The writer cuts longer text to this length, while the reader
// refuses a record that claims more.
constexpr std::uint32_t kMaxTextChars = 1u << 20;

// Inclusive bounds, as the records carry them.
U_RECTL emfBounds(const std::vector<QPoint>& points)
{
    // No points give a rectangle whose right lies left of its left edge, the same mark of
    // emptiness that ReadEnhancedMetafile tests for in the header's bounds.
    if (points.empty()) return U_RECTL{0, 0, -1, -1};
    // Seeded from the first point rather than from zero, so the origin is not drawn into the
    // bounds: (5,7) and (9,3) give 5, 3, 9, 7.
    U_RECTL r{points[0].x(), points[0].y(), points[0].x(), points[0].y()};
    for (const QPoint& p : points) {
        r.left = std::min(r.left, p.x());
        r.top = std::min(r.top, p.y());
        r.right = std::max(r.right, p.x());
        r.bottom = std::max(r.bottom, p.y());
    }
    return r;
}

// One coordinate outside the signed 16-bit range is enough to send the whole record to its 32-bit
// form.
bool emfFits16(const std::vector<QPoint>& points)
{
    return std::all_of(points.begin(), points.end(), [](const QPoint& p) {
        return p.x() >= -32768 && p.x() <= 32767 && p.y() >= -32768 && p.y() <= 32767;
    });
}

// The casts would wrap values outside 16 bits, so this may be called only after emfFits16() has
// accepted the same points.
std::vector<U_POINT16> emfPoints16(const std::vector<QPoint>& points)
{
    std::vector<U_POINT16> out;
    out.reserve(points.size());
    for (const QPoint& p : points) out.push_back(U_POINT16{std::int16_t(p.x()), std::int16_t(p.y())});
    return out;
}

std::vector<U_POINTL> emfPoints32(const std::vector<QPoint>& points)
{
    std::vector<U_POINTL> out;
    out.reserve(points.size());
    for (const QPoint& p : points) out.push_back(U_POINTL{p.x(), p.y()});
    return out;
}

// Turns the calls of WriteShapes() into records, appended to one growing byte array. The object
// table hands out the handles of pens, brushes and fonts. The header has to be the first record
// appended and the end record the last, since WriteEnhancedMetafile() afterwards writes the totals
// into the front of the array.
class EmfWriter final : public RecordSink {
public:
    // The scale is used only in text records. The table begins with 8 slots and grows by 8 when it
    // is full.
    explicit EmfWriter(double pixelsPerHundredth) : scale_(pixelsPerHundredth)
    {
        if (emf_htable_create(8, 8, &handles_) != 0) refuseRecord();
    }
    ~EmfWriter() override { emf_htable_free(&handles_); }
    EmfWriter(const EmfWriter&) = delete;
    EmfWriter& operator=(const EmfWriter&) = delete;

    QByteArray bytes;
    std::uint32_t records = 0;
    // The highest slot ever in use plus one, because slot 0 is not given to an object. It has to
    // be read after the last object is made, or the header would name too small a table.
    std::uint32_t objectSlots() const { return handles_->peak + 1; }

    // Callers pass the result of a libUEMF builder straight in: a null one, from a builder that
    // failed, is refused here. The length comes from the record's own nSize field, and the count
    // kept here becomes the header's nRecords.
    void append(char* raw)
    {
        const UemfRecord rec(raw);
        if (!rec) refuseRecord();
        U_EMR emr;
        std::memcpy(&emr, rec.get(), sizeof emr);
        bytes.append(rec.get(), qsizetype(emr.nSize));
        ++records;
    }

    void selectPen(const MetaPen& p) override
    {
        // A pen's width travels as a point of which only x counts. A negative width becomes 0.
        const U_LOGPEN pen = logpen_set(std::uint32_t(penStyleNumber(p.style)),
                                        point32_set(std::max(0, p.width), 0), uemfColour(p.color));
        replace(pen_, [&](std::uint32_t* ih) { return createpen_set(ih, handles_, pen); });
    }
    void selectBrush(const MetaBrush& b) override
    {
        const auto [style, hatch] = brushNumbers(b.style);
        const U_LOGBRUSH brush = logbrush_set(std::uint32_t(style), uemfColour(b.color), hatch);
        replace(brush_, [&](std::uint32_t* ih) { return createbrushindirect_set(ih, handles_, brush); });
    }
    void selectFont(const MetaFont& f) override
    {
        // Zero-filled first, so the units after a short name are zeros and end it.
        std::array<std::uint16_t, U_LF_FACESIZE> face{};
        const QString name = f.name.left(kMaxFaceNameChars);
        for (qsizetype i = 0; i < name.size(); ++i) face[std::size_t(i)] = name[i].unicode();
        const U_LOGFONT font =
            logfont_set(f.height, 0, 0, 0, std::clamp(f.weight, 0, 1000), f.italic, f.underline, f.strikeOut,
                        U_DEFAULT_CHARSET, 0, 0, 0, 0, face.data());
        replace(font_, [&](std::uint32_t* ih) {
            return extcreatefontindirectw_set(ih, handles_, reinterpret_cast<const char*>(&font), nullptr);
        });
    }
    void setTextColor(TColor c) override { append(U_EMRSETTEXTCOLOR_set(uemfColour(c))); }
    void setBackgroundMode(bool opaque) override
    {
        append(U_EMRSETBKMODE_set(opaque ? kOpaqueMode : kTransparentMode));
    }
    void setBackgroundColor(TColor c) override { append(U_EMRSETBKCOLOR_set(uemfColour(c))); }
    void setPolyFillMode(bool winding) override
    {
        append(U_EMRSETPOLYFILLMODE_set(winding ? kWindingFill : kAlternateFill));
    }
    void setTextAlign(std::uint16_t align) override { append(U_EMRSETTEXTALIGN_set(align)); }

    void polygon(const MetaShape& s) override
    {
        // A polygon without points leaves no record. With one ring, or none listed, the plain
        // polygon record serves and the ring sizes are not looked at.
        if (s.points.empty()) return;
        const U_RECTL bounds = emfBounds(s.points);
        const bool small = emfFits16(s.points);
        if (s.rings.size() <= 1) {
            const auto n = std::uint32_t(s.points.size());
            // The temporary vector behind data() lives until the whole statement ends, so its
            // points are still there while the builder reads them. Keeping the pointer for a later
            // statement would leave it dangling.
            append(small ? U_EMRPOLYGON16_set(bounds, n, emfPoints16(s.points).data())
                         : U_EMRPOLYGON_set(bounds, n, emfPoints32(s.points).data()));
            return;
        }
        // The record wants unsigned 32-bit counts, one for each ring, followed by all points in
        // one run: rings of 4 and 3 points give counts {4, 3} and n = 7.
        std::vector<std::uint32_t> counts(s.rings.begin(), s.rings.end());
        const auto rings = std::uint32_t(counts.size());
        const auto n = std::uint32_t(s.points.size());
        append(small ? U_EMRPOLYPOLYGON16_set(bounds, rings, counts.data(), n, emfPoints16(s.points).data())
                     : U_EMRPOLYPOLYGON_set(bounds, rings, counts.data(), n, emfPoints32(s.points).data()));
    }
    void polyline(const MetaShape& s) override
    {
        // A line needs two points; fewer leave no record.
        if (s.points.size() < 2) return;
        const U_RECTL bounds = emfBounds(s.points);
        const auto n = std::uint32_t(s.points.size());
        append(emfFits16(s.points) ? U_EMRPOLYLINE16_set(bounds, n, emfPoints16(s.points).data())
                                   : U_EMRPOLYLINE_set(bounds, n, emfPoints32(s.points).data()));
    }
    void rectangle(const MetaShape& s) override { append(U_EMRRECTANGLE_set(box(s))); }
    void ellipse(const MetaShape& s) override { append(U_EMRELLIPSE_set(box(s))); }
    // The shape must have its text set, as it is dereferenced unchecked. WriteShapes() passes over
    // text shapes without one.
    void text(const MetaShape& s) override
    {
        const MetaText& t = *s.text;
        const QString shown = t.text.left(qsizetype(kMaxTextChars));
        if (shown.isEmpty()) return;
        const QSize cell = MetaTextExtent(t.font, shown);
        const QPoint at = s.points.at(0);
        // The bounds are inclusive, hence the -1: a cell 50 wide at x = 10 ends at 59.
        const U_RECTL bounds{at.x(), at.y(), at.x() + cell.width() - 1, at.y() + cell.height() - 1};
        std::vector<std::uint16_t> utf16(shown.utf16(), shown.utf16() + shown.size());
        const auto n = std::uint32_t(utf16.size());
        // One advance for each UTF-16 unit, worked out from the font's height and weight alone;
        // the glyphs are not measured.
        const std::unique_ptr<std::uint32_t, FreeUemf> dx(
            dx_set(t.font.height, std::uint32_t(t.font.weight), n));
        if (!dx) refuseRecord();
        // The text block is built on its own and then taken into the record below. The 2 is the
        // number of bytes in a character, matching the UTF-16 units.
        const UemfRecord text(
            emrtext_set(point32_set(at.x(), at.y()), n, 2, utf16.data(), U_ETO_NONE, bounds, dx.get()));
        if (!text) refuseRecord();
        // The scale is in hundredths of a millimetre per unit and the same on both axes, about
        // 26.46 at 96 units per inch.
        append(U_EMREXTTEXTOUTW_set(bounds, U_GM_COMPATIBLE, U_FLOAT(scale_), U_FLOAT(scale_),
                                    reinterpret_cast<PU_EMRTEXT>(text.get())));
    }

private:
    // Takes the two corners as they stand, without sorting them. A shape with fewer than two
    // points makes at() throw.
    static U_RECTL box(const MetaShape& s)
    {
        const QPoint a = s.points.at(0), b = s.points.at(1);
        return U_RECTL{a.x(), a.y(), b.x(), b.y()};
    }
    // Makes a new object the current one of its kind. The order matters: the new object is
    // created, then selected, and only then is the old one deleted, because an object still
    // selected must not be deleted. The create call fills in ih, which the select record needs.
    // For a moment both objects hold a slot, and the table's peak counts both.
    template <typename Create> void replace(std::uint32_t& slot, Create create)
    {
        std::uint32_t ih = 0;
        append(create(&ih));
        append(selectobject_set(ih, handles_));
        // Slot 0 means nothing of this kind was selected yet, so the first pen, brush or font has
        // no predecessor to delete. Deleting gives the old handle back to the table for reuse.
        if (slot != 0) append(deleteobject_set(&slot, handles_));
        slot = ih;
    }

    double scale_;
    EMFHANDLES* handles_ = nullptr;
    // Handles of the objects now selected, 0 for none yet.
    std::uint32_t pen_ = 0, brush_ = 0, font_ = 0;
};

// ---- Reading -------------------------------------------------------------------------------

class EmfReader {
public:
    // The slot count is the one the header claims; Playback clamps it before it makes its table.
    explicit EmfReader(int objectSlots) : play(objectSlots) {}
    // Holds the drawing state and the picture being built. It is public because
    // ReadEnhancedMetafile() sets the picture's frame and resolution from the header and takes the
    // picture out at the end.
    Playback play;

    // The record at `rec` of `size` bytes (inside the file, checked by
    // libUEMF); false at the end of the picture.
    bool take(const char* rec, std::uint32_t type, std::uint32_t size, int number);

private:
    // The number is the record's place in the file, counting the header as 1.
    [[noreturn]] void damaged(int number) const
    {
        throw MetafileDamage(win::translated("record %1 is not valid").arg(number));
    }
    // The record as `T`, at least `minimum` bytes of it present.
    template <typename T> T as(const char* rec, std::uint32_t size, std::size_t minimum, int number) const
    {
        // A record may be shorter than T as long as it holds `minimum` bytes: only the bytes
        // present are copied and the rest of v stays zero. A font record with nothing but its
        // LOGFONT is read this way.
        if (size < minimum) damaged(number);
        T v{};
        std::memcpy(&v, rec, std::min<std::size_t>(sizeof v, size));
        return v;
    }
    // `count` items of `itemBytes` at `offset` lie inside the record.
    void within(std::uint32_t size, std::size_t offset, std::size_t count, std::size_t itemBytes,
                int number) const
    {
        // The offset is tested first so that the subtraction cannot wrap, and dividing instead of
        // multiplying keeps a huge count from overflowing. In a record of 100 bytes with 8-byte
        // points from offset 28, (100 - 28) / 8 allows 9 points and refuses 10.
        if (offset > size || count > (size - offset) / itemBytes) damaged(number);
    }
    // Does no checks of its own: the caller must have passed the same offset and count through
    // within(). Both point types come out as QPointF, so the playback needs one form only.
    template <typename Point> static std::vector<QPointF> pointsAt(const char* data, std::size_t count)
    {
        std::vector<QPointF> points;
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            Point p;
            std::memcpy(&p, data + i * sizeof p, sizeof p);
            points.emplace_back(p.x, p.y);
        }
        return points;
    }
    template <typename Point> void poly(const char* rec, std::uint32_t size, bool polygon, int number);
    template <typename Point> void polyPoly(const char* rec, std::uint32_t size, bool polygon, int number);
    void text(const char* rec, std::uint32_t size, bool wide, int number);
    void font(const char* rec, std::uint32_t size, int number);
    // The least size of a record this reader reads (its fixed part), 0 for
    // the records it passes over.
    static std::size_t readSize(std::uint32_t type);
};

// This is also the list of records that are read at all. take() leaves a type that yields 0 before
// it reaches its own switch, so a new case there has no effect until its size is added here.
std::size_t EmfReader::readSize(std::uint32_t type)
{
    switch (type) {
    case U_EMR_EOF: return U_SIZE_EMREOF;
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE: return U_SIZE_EMRPOLYGON;
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16: return U_SIZE_EMRPOLYGON16;
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYLINE: return U_SIZE_EMRPOLYPOLYGON;
    case U_EMR_POLYPOLYGON16:
    case U_EMR_POLYPOLYLINE16: return U_SIZE_EMRPOLYPOLYGON16;
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX: return U_SIZE_EMRSETWINDOWEXTEX;
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX: return U_SIZE_EMRSETWINDOWORGEX;
    // These four carry a single 32-bit word after the record's head, so one size fits them and
    // take() reads them with one helper.
    case U_EMR_SETMAPMODE:
    case U_EMR_SETBKMODE:
    case U_EMR_SETPOLYFILLMODE:
    case U_EMR_SETTEXTALIGN: return U_SIZE_EMRSETMAPMODE;
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETBKCOLOR: return U_SIZE_EMRSETTEXTCOLOR;
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO: return U_SIZE_EMRMOVETOEX;
    case U_EMR_SETPIXELV: return U_SIZE_EMRSETPIXELV;
    case U_EMR_SAVEDC: return U_SIZE_EMRSAVEDC;
    case U_EMR_RESTOREDC: return U_SIZE_EMRRESTOREDC;
    case U_EMR_SETWORLDTRANSFORM: return U_SIZE_EMRSETWORLDTRANSFORM;
    case U_EMR_MODIFYWORLDTRANSFORM: return U_SIZE_EMRMODIFYWORLDTRANSFORM;
    case U_EMR_SELECTOBJECT:
    case U_EMR_DELETEOBJECT: return U_SIZE_EMRSELECTOBJECT;
    case U_EMR_CREATEPEN: return U_SIZE_EMRCREATEPEN;
    case U_EMR_EXTCREATEPEN: return U_SIZE_EMREXTCREATEPEN;
    case U_EMR_CREATEBRUSHINDIRECT: return U_SIZE_EMRCREATEBRUSHINDIRECT;
    // The shortest form, a handle and a plain LOGFONT; the fields that may follow are not needed.
    case U_EMR_EXTCREATEFONTINDIRECTW: return U_SIZE_EMREXTCREATEFONTINDIRECTW_LOGFONT;
    case U_EMR_CREATEPALETTE: return U_SIZE_EMRCREATEPALETTE;
    case U_EMR_CREATEMONOBRUSH: return U_SIZE_EMRCREATEMONOBRUSH;
    case U_EMR_CREATEDIBPATTERNBRUSHPT: return U_SIZE_EMRCREATEDIBPATTERNBRUSHPT;
    case U_EMR_CREATECOLORSPACE: return U_SIZE_EMRCREATECOLORSPACE;
    case U_EMR_CREATECOLORSPACEW: return U_SIZE_EMRCREATECOLORSPACEW;
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE: return U_SIZE_EMRRECTANGLE;
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW: return U_SIZE_EMREXTTEXTOUTW;
    default: return 0;
    }
}

template <typename Point> void EmfReader::poly(const char* rec, std::uint32_t size, bool polygon, int number)
{
    // The bounds, then the count and the points.
    constexpr std::size_t kCount = sizeof(U_EMR) + sizeof(U_RECTL);
    // The count itself must be present before it is read; only then can it be used to check the
    // points.
    if (size < kCount + 4) damaged(number);
    std::uint32_t n = 0;
    std::memcpy(&n, rec + kCount, 4);
    within(size, kCount + 4, n, sizeof(Point), number);
    std::vector<QPointF> points = pointsAt<Point>(rec + kCount + 4, n);
    // A plain polygon is played as one ring of all its points. The cast is lossless: within() has
    // held n to the record's size divided by at least 4, which is below 2^30.
    if (polygon)
        play.polygon(points, {int(n)});
    else
        play.polyline(points);
}

template <typename Point>
void EmfReader::polyPoly(const char* rec, std::uint32_t size, bool polygon, int number)
{
    // The bounds, the number of rings, the number of points, the counts.
    constexpr std::size_t kRings = sizeof(U_EMR) + sizeof(U_RECTL);
    // Covers the two counts read next. The head takes 8 bytes and the bounds 16, so they lie at 24
    // and 28 and the ring sizes start at 32.
    if (size < kRings + 8) damaged(number);
    std::uint32_t rings = 0, total = 0;
    std::memcpy(&rings, rec + kRings, 4);
    std::memcpy(&total, rec + kRings + 4, 4);
    const std::size_t countsAt = kRings + 8;
    // The ring sizes are checked before the place of the points is derived from their number: two
    // rings put the points at 32 + 2 * 4 = 40.
    within(size, countsAt, rings, 4, number);
    const std::size_t pointsAt_ = countsAt + std::size_t(rings) * 4;
    within(size, pointsAt_, total, sizeof(Point), number);
    std::vector<int> ringSizes;
    ringSizes.reserve(rings);
    // Summed in 64 bits, since in 32 bits the counts 0xFFFFFFFF and 2 would wrap to 1 and pass for
    // a total of 1.
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < rings; ++i) {
        std::uint32_t c = 0;
        std::memcpy(&c, rec + countsAt + 4 * i, 4);
        sum += c;
        // Refusing at the first excess also keeps every accepted count at or below the total, so
        // it fits an int.
        if (sum > total) damaged(number);
        ringSizes.push_back(int(c));
    }
    // Too few points in the rings are refused as well: the sizes must use up the points exactly.
    if (sum != total) damaged(number);
    const std::vector<QPointF> points = pointsAt<Point>(rec + pointsAt_, total);
    if (polygon) {
        play.polygon(points, ringSizes);
        return;
    }
    // Each ring becomes a line of its own, cut from the shared run of points: sizes 3 and 2 give
    // points 0 to 2 and then 3 to 4. The checked sum keeps the last cut inside the vector.
    std::size_t first = 0;
    for (int n : ringSizes) {
        play.polyline(std::vector<QPointF>(points.begin() + qsizetype(first),
                                           points.begin() + qsizetype(first + std::size_t(n))));
        first += std::size_t(n);
    }
}

// Serves both text records, which share their fixed part and differ only in the width of a
// character.
void EmfReader::text(const char* rec, std::uint32_t size, bool wide, int number)
{
    const auto r = as<U_EMREXTTEXTOUTW>(rec, size, sizeof(U_EMREXTTEXTOUTW), number);
    const U_EMRTEXT& t = r.emrtext;
    if (t.nChars > kMaxTextChars) damaged(number);
    const std::size_t unit = wide ? 2 : 1;
    // The offset counts from the start of the record, and the characters must lie wholly inside
    // it.
    within(size, t.offString, t.nChars, unit, number);
    QString text;
    if (wide) {
        // Copied out first, because the offset comes from the file and need not be even, as 16-bit
        // units require.
        std::vector<char16_t> chars(t.nChars);
        std::memcpy(chars.data(), rec + t.offString, t.nChars * 2);
        text = QString::fromUtf16(chars.data(), qsizetype(chars.size()));
    } else {
        // Single-byte text is always taken as code page 1252; the charset of the selected font is
        // not consulted.
        text = win::fromCp1252(QByteArrayView(rec + t.offString, qsizetype(t.nChars)));
    }
    play.text(QPointF(t.ptlReference.x, t.ptlReference.y), text);
}

void EmfReader::font(const char* rec, std::uint32_t size, int number)
{
    const auto r =
        as<U_EMREXTCREATEFONTINDIRECTW>(rec, size, U_SIZE_EMREXTCREATEFONTINDIRECTW_LOGFONT, number);
    const U_LOGFONT& lf = r.elfw.elfLogFont;
    MetaFont f;
    // The limits are symmetric, so the sign of the height survives; a negative one gives the
    // character height rather than the cell height.
    f.height = std::clamp(lf.lfHeight, -1000000, 1000000);
    f.weight = std::clamp(lf.lfWeight, 0, 1000);
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    // The scan stops at the array's end too, since a name in a file may fill every unit and have
    // no terminating zero.
    std::size_t length = 0;
    while (length < U_LF_FACESIZE && lf.lfFaceName[length] != 0) ++length;
    f.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(lf.lfFaceName), qsizetype(length));
    // The record names the slot itself. A slot outside the table is refused by setObject().
    play.setObject(r.ihFont, f);
}

bool EmfReader::take(const char* rec, std::uint32_t type, std::uint32_t size, int number)
{
    // A record read holds its fixed part and is checked by libUEMF against
    // its own size before anything is taken from it; the others are passed
    // over unread.
    const std::size_t least = readSize(type);
    // Comes before the library's check, so a record of a kind not read here cannot make the file
    // fail.
    if (least == 0) return true;
    if (size < least || !U_emf_record_safe(rec)) damaged(number);
    // The helpers read through structures of other records with the same layout: one word, one
    // point or one colour after the record's head. Each is called only in cases whose record has
    // that layout.
    auto value = [&] { return as<U_EMRSETMAPMODE>(rec, size, U_SIZE_EMRSETMAPMODE, number).iMode; };
    auto point = [&] {
        const U_POINTL p = as<U_EMRMOVETOEX>(rec, size, U_SIZE_EMRMOVETOEX, number).ptl;
        return QPointF(p.x, p.y);
    };
    auto colour = [&] {
        return colourOfUemf(as<U_EMRSETTEXTCOLOR>(rec, size, U_SIZE_EMRSETTEXTCOLOR, number).crColor);
    };
    // Both sides list the matrix in the same order and multiply row vectors, so the elements pass
    // over without transposing.
    auto transform = [&](const U_XFORM& x) {
        return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
    };
    switch (type) {
    // Ends the loop in ReadEnhancedMetafile(); bytes after the end record are never looked at.
    case U_EMR_EOF: return false;
    case U_EMR_POLYGON: poly<U_POINTL>(rec, size, true, number); break;
    case U_EMR_POLYLINE: poly<U_POINTL>(rec, size, false, number); break;
    case U_EMR_POLYGON16: poly<U_POINT16>(rec, size, true, number); break;
    case U_EMR_POLYLINE16: poly<U_POINT16>(rec, size, false, number); break;
    case U_EMR_POLYPOLYGON: polyPoly<U_POINTL>(rec, size, true, number); break;
    case U_EMR_POLYPOLYLINE: polyPoly<U_POINTL>(rec, size, false, number); break;
    case U_EMR_POLYPOLYGON16: polyPoly<U_POINT16>(rec, size, true, number); break;
    case U_EMR_POLYPOLYLINE16: polyPoly<U_POINT16>(rec, size, false, number); break;
    case U_EMR_SETWINDOWEXTEX: {
        const U_SIZEL s = as<U_EMRSETWINDOWEXTEX>(rec, size, U_SIZE_EMRSETWINDOWEXTEX, number).szlExtent;
        play.setWindowExt(QSize(s.cx, s.cy));
        break;
    }
    case U_EMR_SETVIEWPORTEXTEX: {
        const U_SIZEL s = as<U_EMRSETVIEWPORTEXTEX>(rec, size, U_SIZE_EMRSETVIEWPORTEXTEX, number).szlExtent;
        play.setViewportExt(QSize(s.cx, s.cy));
        break;
    }
    case U_EMR_SETWINDOWORGEX: play.setWindowOrg(point().toPoint()); break;
    case U_EMR_SETVIEWPORTORGEX: play.setViewportOrg(point().toPoint()); break;
    case U_EMR_SETMAPMODE: play.setMapMode(int(value())); break;
    // Any value other than the opaque one counts as transparent; likewise below, any fill mode but
    // winding counts as alternate.
    case U_EMR_SETBKMODE: play.opaque = value() == kOpaqueMode; break;
    case U_EMR_SETPOLYFILLMODE: play.winding = value() == kWindingFill; break;
    case U_EMR_SETTEXTALIGN: play.align = std::uint16_t(value()); break;
    case U_EMR_SETTEXTCOLOR: play.textColor = colour(); break;
    case U_EMR_SETBKCOLOR: play.background = colour(); break;
    case U_EMR_MOVETOEX: play.moveTo(point()); break;
    case U_EMR_LINETO: play.lineTo(point()); break;
    case U_EMR_SETPIXELV: {
        const auto r = as<U_EMRSETPIXELV>(rec, size, U_SIZE_EMRSETPIXELV, number);
        play.pixel(QPointF(r.ptlPixel.x, r.ptlPixel.y), colourOfUemf(r.crColor));
        break;
    }
    case U_EMR_SAVEDC: play.save(); break;
    case U_EMR_RESTOREDC:
        // The sign is left for restore() to read: negative counts back from the latest saved
        // state, positive names a state by number.
        play.restore(as<U_EMRRESTOREDC>(rec, size, sizeof(U_EMRRESTOREDC), number).iRelative);
        break;
    case U_EMR_SETWORLDTRANSFORM:
        play.setWorldTransform(
            transform(as<U_EMRSETWORLDTRANSFORM>(rec, size, U_SIZE_EMRSETWORLDTRANSFORM, number).xform));
        break;
    case U_EMR_MODIFYWORLDTRANSFORM: {
        const auto r = as<U_EMRMODIFYWORLDTRANSFORM>(rec, size, U_SIZE_EMRMODIFYWORLDTRANSFORM, number);
        play.modifyWorldTransform(transform(r.xform), int(r.iMode));
        break;
    }
    case U_EMR_SELECTOBJECT:
        play.selectObject(as<U_EMRSELECTOBJECT>(rec, size, U_SIZE_EMRSELECTOBJECT, number).ihObject);
        break;
    case U_EMR_DELETEOBJECT:
        play.deleteObject(as<U_EMRDELETEOBJECT>(rec, size, U_SIZE_EMRDELETEOBJECT, number).ihObject);
        break;
    case U_EMR_CREATEPEN: {
        const auto r = as<U_EMRCREATEPEN>(rec, size, U_SIZE_EMRCREATEPEN, number);
        // Only x of the width point is used. The width stays in the units of the record until a
        // shape is drawn with the pen.
        play.setObject(r.ihPen,
                       MetaPen{colourOfUemf(r.lopn.lopnColor), std::clamp(r.lopn.lopnWidth.x, 0, 32767),
                               penStyleOf(int(r.lopn.lopnStyle))});
        break;
    }
    case U_EMR_EXTCREATEPEN: {
        const auto r = as<U_EMREXTCREATEPEN>(rec, size, U_SIZE_EMREXTCREATEPEN, number);
        // This width is unsigned, so it is cut to 32767 before the cast: 0xFFFFFFFF gives 32767
        // and not -1. The style word holds further flags above its low four bits, which
        // penStyleOf() masks off.
        play.setObject(r.ihPen, MetaPen{colourOfUemf(r.elp.elpColor),
                                        int(std::min<std::uint32_t>(r.elp.elpWidth, 32767)),
                                        penStyleOf(int(r.elp.elpPenStyle))});
        break;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
        const auto r = as<U_EMRCREATEBRUSHINDIRECT>(rec, size, U_SIZE_EMRCREATEBRUSHINDIRECT, number);
        play.setObject(r.ihBrush, MetaBrush{colourOfUemf(r.lb.lbColor),
                                            brushStyleOf(int(r.lb.lbStyle), int(r.lb.lbHatch))});
        break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: font(rec, size, number); break;
    case U_EMR_CREATEPALETTE:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_CREATECOLORSPACE:
    case U_EMR_CREATECOLORSPACEW: {
        // Objects the pictures do not use hold their slot all the same.
        const auto r = as<U_EMRSELECTOBJECT>(rec, size, U_SIZE_EMRSELECTOBJECT, number);
        // In each of these records the handle is the first word after the head, so the layout of
        // the select record reads it. Selecting such a slot later changes neither pen, brush nor
        // font.
        play.setObject(r.ihObject, Playback::OtherObject{});
        break;
    }
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE: {
        const U_RECTL b = as<U_EMRRECTANGLE>(rec, size, U_SIZE_EMRRECTANGLE, number).rclBox;
        if (type == U_EMR_RECTANGLE)
            play.rectangle(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
        else
            play.ellipse(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
        break;
    }
    case U_EMR_EXTTEXTOUTA: text(rec, size, false, number); break;
    case U_EMR_EXTTEXTOUTW: text(rec, size, true, number); break;
    default: break; // paths, clipping, bitmaps and the rest are not part of the picture
    }
    return true;
}

} // namespace

bool IsEnhancedMetafile(QByteArrayView bytes)
{
    // The length is tested before the copy, which takes just the shortest header. Only the record
    // type and the signature are judged here; the header's size is left to ReadEnhancedMetafile().
    if (bytes.size() < qsizetype(U_SIZE_EMRHEADER_MIN)) return false;
    U_EMRHEADER h{};
    std::memcpy(&h, bytes.data(), U_SIZE_EMRHEADER_MIN);
    return h.emr.iType == U_EMR_HEADER && h.dSignature == U_ENHMETA_SIGNATURE;
}

// Appends header, shapes and end record in that order, then goes back to fill in the totals, which
// are known only when everything is written. Throws EInvalidGraphic when a record cannot be made.
QByteArray WriteEnhancedMetafile(const MetafilePicture& picture)
{
    QRect area = picture.area();
    // A picture with nothing in it still gets a header with real bounds, of one unit.
    if (!area.isValid()) area = QRect(0, 0, 1, 1);
    // Keeps a missing or negative resolution from becoming a zero divisor.
    const double upi = std::max(1, picture.unitsPerInch);
    const double hundredthsPerUnit = kMillimetresPerInch * kHundredthsPerMillimetre / upi;
    auto hundredths = [&](int v) { return std::int32_t(std::lround(v * hundredthsPerUnit)); };
    const U_RECTL bounds{area.left(), area.top(), area.right(), area.bottom()};
    // The bounds name the last pixel, the frame its far edge, hence the + 1: pixels 0 to 95 at 96
    // units per inch span 0 to 2540, one inch.
    const U_RECTL frame{hundredths(area.left()), hundredths(area.top()), hundredths(area.right() + 1),
                        hundredths(area.bottom() + 1)};
    const U_SIZEL device{kDeviceWidth, kDeviceHeight};
    // The device's size in millimetres is what carries the resolution. At 96 units per inch, 1024
    // pixels make 270.93, rounded to 271; the reader gets 1024 * 25.4 / 271 = 95.98 and rounds it
    // back to 96.
    const U_SIZEL millimetres{std::int32_t(std::lround(kDeviceWidth * kMillimetresPerInch / upi)),
                              std::int32_t(std::lround(kDeviceHeight * kMillimetresPerInch / upi))};
    EmfWriter w(hundredthsPerUnit);
    w.append(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, device, millimetres, 0));
    // A device context starts out opaque, and WriteShapes() sets the mode only for text and for
    // hatched or dashed shapes, so the picture's starting mode is fixed here.
    w.setBackgroundMode(false);
    WriteShapes(picture, w);
    // The track is empty and not read afterwards; the totals come from the writer's own counts.
    EMFTRACK track{};
    w.append(U_EMREOF_set(0, nullptr, &track));

    // The header's totals: the file's bytes and records and the object slots.
    U_EMRHEADER h;
    // Copied out, changed and copied back over the same bytes, so the length of the file does not
    // change.
    std::memcpy(&h, w.bytes.constData(), sizeof h);
    h.nBytes = std::uint32_t(w.bytes.size());
    h.nRecords = w.records;
    // The field has 16 bits, so a larger table is capped at 65535 instead of wrapping.
    h.nHandles = std::uint16_t(std::min<std::uint32_t>(w.objectSlots(), 0xFFFF));
    std::memcpy(w.bytes.data(), &h, sizeof h);
    return w.bytes;
}

// Checks the header, then walks the records in file order and hands each to the reader until the
// end record. Damage anywhere throws MetafileDamage, so a partly read picture is never returned.
MetafilePicture ReadEnhancedMetafile(QByteArrayView bytes)
{
    if (!IsEnhancedMetafile(bytes)) throw MetafileDamage(win::translated("it is not an enhanced metafile"));
    // Records are read in place, starting on 4-byte bounds (a copy when the
    // bytes do not).
    QByteArray copy;
    // The copy is declared outside this block because `bytes` points into it for the rest of the
    // function.
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % 4 != 0) {
        copy = bytes.toByteArray();
        bytes = copy;
    }
    const char* contents = bytes.data();
    const std::size_t total = std::size_t(bytes.size());
    U_EMRHEADER h{};
    U_EMR first{};
    std::memcpy(&first, contents, sizeof first);
    // The signature check has already ensured enough bytes for the shortest header. The size the
    // record claims must lie within the file, as it bounds the copy below and sets where the
    // second record starts.
    if (first.nSize < U_SIZE_EMRHEADER_MIN || first.nSize > total || first.nSize % 4 != 0 ||
        !U_emf_record_safe(contents))
        throw MetafileDamage(win::translated("its header is damaged"));
    // Headers come in several lengths; fields beyond a short one stay zero.
    std::memcpy(&h, contents, std::min<std::size_t>(sizeof h, first.nSize));
    EmfReader reader(h.nHandles);
    MetafilePicture& picture = reader.play.picture;
    const U_RECTL b = h.rclBounds;
    // Bounds with right below left or bottom below top mean an empty picture, and the frame then
    // keeps its initial value.
    if (b.right >= b.left && b.bottom >= b.top)
        picture.frame = QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom));
    // Taken from the horizontal size alone. Without positive sizes the picture keeps its initial
    // resolution, and the test also prevents a division by zero.
    if (h.szlDevice.cx > 0 && h.szlMillimeters.cx > 0)
        picture.unitsPerInch = std::clamp(
            int(std::lround(h.szlDevice.cx * kMillimetresPerInch / h.szlMillimeters.cx)), 1, 32767);
    std::size_t offset = first.nSize;
    // Numbered from 2, as the header was record 1. The only regular way out is the end record;
    // running out of bytes first is damage.
    for (int number = 2;; ++number) {
        if (offset + sizeof(U_EMR) > total)
            throw MetafileDamage(win::translated("it ends before its last record"));
        const char* rec = contents + offset;
        U_EMR emr;
        std::memcpy(&emr, rec, sizeof emr);
        // A size below 8 could leave the loop standing still, and one that is no multiple of 4
        // would put the next record off its 4-byte bound.
        if (emr.nSize < sizeof(U_EMR) || emr.nSize % 4 != 0)
            throw MetafileDamage(win::translated("record %1 is not valid").arg(number));
        // Compared with what is left rather than added to the offset, so a huge size cannot
        // overflow. The offset never passes the total.
        if (emr.nSize > total - offset)
            throw MetafileDamage(win::translated("record %1 runs past the end of the file").arg(number));
        if (!reader.take(rec, emr.iType, emr.nSize, number)) break;
        offset += emr.nSize;
    }
    // `picture` is a reference into the reader, so without the move the whole picture would be
    // copied.
    return std::move(picture);
}

} // namespace vcl::metafile_io
