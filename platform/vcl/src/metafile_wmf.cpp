// The placeable Windows metafile: a 22-byte placeable header (the picture's
// rectangle in logical units and the units per inch), the metafile header,
// then records of 16-bit words. Logical units are kept as the picture's
// units, so the mapping records are written for other programs and not
// applied when read.
#include "metafile_formats.h"
#include "metafile_records.h"
#include "metafile_uemf.h"

#include "vcl/classes.h"

#include <win/language.h>
#include <win/text.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace vcl::metafile_io {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// The range of a signed 16-bit number. wmfPoint refuses coordinates outside it, while
// kMaxCoordinate also serves as the cap to which pen widths and units per inch are clamped.
constexpr int kMinCoordinate = -32768, kMaxCoordinate = 32767;
// Counts of a record are signed 16-bit numbers for many readers.
constexpr int kMaxRecordCount = 32767;
// One byte short of the 32 that the reader scans for a face name, which leaves room for the ending
// zero.
constexpr int kMaxFaceNameBytes = 31;
constexpr int kConventionalUnitsPerInch = 1440;
constexpr std::size_t kRecordHeaderBytes = 6;
// Offsets in the placeable and metafile headers.
constexpr std::size_t kPlaceableFrame = 6, kPlaceableInch = 14, kPlaceableChecksum = 20;
// These count from the start of the metafile header, so each use adds U_SIZE_WMRPLACEABLE; the
// placeable offsets above count from the first byte of the file.
constexpr std::size_t kHeaderFileWords = 6, kHeaderObjects = 10, kHeaderLargest = 12;

// Overwrites bytes that are already there and never grows the array, so the caller has to have
// appended the header before patching it.
void put16(QByteArray& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, sizeof v); }
void put32(QByteArray& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, sizeof v); }

// Copies the value out because records put 16-bit and 32-bit fields at addresses that need not
// suit their type, where a cast pointer would be undefined. T must be trivially copyable, and
// nothing is checked here: the caller makes sure that sizeof(T) bytes lie at p.
template <typename T> T readAt(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[noreturn]] void refuseCoordinates()
{
    throw EInvalidGraphic(
        win::translated("The picture does not fit the coordinates of a Windows metafile (-32768 to 32767)"));
}

// Throws rather than letting the cast wrap: an x of 40000 would otherwise be stored as -25536 and
// the shape would land on the other side of the picture.
U_POINT16 wmfPoint(QPoint p)
{
    if (p.x() < kMinCoordinate || p.x() > kMaxCoordinate || p.y() < kMinCoordinate || p.y() > kMaxCoordinate)
        refuseCoordinates();
    return U_POINT16{std::int16_t(p.x()), std::int16_t(p.y())};
}

// The count is tested before any conversion, so callers can cast the size of the result to 16 bits
// without loss. A single point out of range refuses the whole shape.
std::vector<U_POINT16> wmfPoints(const std::vector<QPoint>& points)
{
    if (points.size() > std::size_t(kMaxRecordCount))
        throw EInvalidGraphic(
            win::translated("A shape has more points than a Windows metafile record holds"));
    std::vector<U_POINT16> out;
    out.reserve(points.size());
    for (const QPoint& p : points) out.push_back(wmfPoint(p));
    return out;
}

// Takes the first two points as the corners in the order given, without sorting them; at() throws
// if the shape has fewer than two.
U_RECT16 wmfRect(const MetaShape& s)
{
    const U_POINT16 a = wmfPoint(s.points.at(0)), b = wmfPoint(s.points.at(1));
    return U_RECT16{a.x, a.y, b.x, b.y};
}

// Turns each RecordSink call into libUEMF records appended to `bytes`. The handle table numbers
// the pens, brushes and fonts, so every object has to be created, selected and deleted through it.
// The file's header must be in `bytes` before the first record is appended.
class WmfWriter final : public RecordSink {
public:
    WmfWriter()
    {
        if (wmf_htable_create(8, 8, &handles_) != 0) refuseRecord();
    }
    ~WmfWriter() override { wmf_htable_free(&handles_); }
    // The writer owns the handle table; a copy would free it a second time.
    WmfWriter(const WmfWriter&) = delete;
    WmfWriter& operator=(const WmfWriter&) = delete;

    QByteArray bytes;
    // Only records passed through append count here, so the two headers, which are put into
    // `bytes` directly, leave it alone.
    std::uint32_t largestWords = 0;
    std::uint32_t objectSlots() const { return handles_->peak; }

    // Takes ownership of `raw` and frees it on every path, also when it throws. A null record,
    // libUEMF's answer to arguments it refuses, ends the writing here, which is why callers pass
    // results on unchecked. The size is in bytes but the header wants words: a record of 8 bytes
    // counts as 4.
    void append(char* raw)
    {
        const UemfRecord rec(raw);
        if (!rec) refuseRecord();
        const std::uint32_t size = U_wmr_size(reinterpret_cast<const U_METARECORD*>(rec.get()));
        bytes.append(rec.get(), qsizetype(size));
        largestWords = std::max(largestWords, size / 2);
    }

    void selectPen(const MetaPen& p) override
    {
        // An overly wide pen is narrowed to the limit instead of refusing the picture, unlike a
        // coordinate out of range; a negative width becomes 0.
        const U_PEN pen =
            U_PEN_set(std::uint16_t(penStyleNumber(p.style)),
                      std::uint16_t(std::clamp(p.width, 0, kMaxCoordinate)), uemfColour(p.color));
        replace(pen_, [&](std::uint32_t* ih) { return wcreatepenindirect_set(ih, handles_, pen); });
    }
    void selectBrush(const MetaBrush& b) override
    {
        const auto [style, hatch] = brushNumbers(b.style);
        const U_WLOGBRUSH brush =
            U_WLOGBRUSH_set(std::uint16_t(style), uemfColour(b.color), std::uint16_t(hatch));
        replace(brush_, [&](std::uint32_t* ih) { return wcreatebrushindirect_set(ih, handles_, brush); });
    }
    void selectFont(const MetaFont& f) override
    {
        // The cut is made after the conversion, since the limit is in bytes of the code page.
        QByteArray face = win::toCp1252(f.name).left(kMaxFaceNameBytes);
        // The name is handed on as a zero-terminated string, so a zero inside it would end it
        // early.
        face.replace('\0', ' ');
        // libUEMF allocates the font block with malloc, hence std::free. It has to live until
        // replace has built the create record from it.
        const std::unique_ptr<U_FONT, void (*)(void*)> font(
            U_FONT_set(std::int16_t(std::clamp(f.height, kMinCoordinate, kMaxCoordinate)), 0, 0, 0,
                       std::int16_t(std::clamp(f.weight, 0, 1000)), f.italic, f.underline, f.strikeOut,
                       U_ANSI_CHARSET, 0, 0, 0, 0, face.data()),
            std::free);
        if (!font) refuseRecord();
        replace(font_, [&](std::uint32_t* ih) { return wcreatefontindirect_set(ih, handles_, font.get()); });
    }
    void setTextColor(TColor c) override { append(U_WMRSETTEXTCOLOR_set(uemfColour(c))); }
    void setBackgroundMode(bool opaque) override
    {
        append(U_WMRSETBKMODE_set(opaque ? kOpaqueMode : kTransparentMode));
    }
    void setBackgroundColor(TColor c) override { append(U_WMRSETBKCOLOR_set(uemfColour(c))); }
    void setPolyFillMode(bool winding) override
    {
        append(U_WMRSETPOLYFILLMODE_set(winding ? kWindingFill : kAlternateFill));
    }
    void setTextAlign(std::uint16_t align) override { append(U_WMRSETTEXTALIGN_set(align)); }

    // The points of all rings stand in one list, ring after ring: with rings {4, 3}, the first
    // four points form the first ring and the next three the second. The polypolygon call gets no
    // total, so the ring sizes have to add up to the number of points. No ring sizes at all means
    // one ring of all points.
    void polygon(const MetaShape& s) override
    {
        if (s.points.empty()) return;
        const std::vector<U_POINT16> pts = wmfPoints(s.points);
        if (s.rings.size() <= 1) {
            append(U_WMRPOLYGON_set(std::uint16_t(pts.size()), pts.data()));
            return;
        }
        if (s.rings.size() > std::size_t(kMaxRecordCount))
            throw EInvalidGraphic(
                win::translated("A shape has more points than a Windows metafile record holds"));
        std::vector<std::uint16_t> counts;
        for (int n : s.rings) counts.push_back(std::uint16_t(n));
        append(U_WMRPOLYPOLYGON_set(std::uint16_t(counts.size()), counts.data(), pts.data()));
    }
    void polyline(const MetaShape& s) override
    {
        // A single point makes no line, so no record is written for it.
        if (s.points.size() < 2) return;
        const std::vector<U_POINT16> pts = wmfPoints(s.points);
        append(U_WMRPOLYLINE_set(std::uint16_t(pts.size()), pts.data()));
    }
    void rectangle(const MetaShape& s) override { append(U_WMRRECTANGLE_set(wmfRect(s))); }
    void ellipse(const MetaShape& s) override { append(U_WMRELLIPSE_set(wmfRect(s))); }
    void text(const MetaShape& s) override
    {
        // The record's count is a 16-bit number: a longer text is cut
        // where it would run far beyond any picture.
        QByteArray bytes = win::toCp1252(s.text->text).left(kMaxRecordCount);
        // The text goes to libUEMF as a zero-terminated string without a length; a zero inside it
        // would drop the rest.
        bytes.replace('\0', ' ');
        if (bytes.isEmpty()) return;
        append(U_WMRTEXTOUT_set(wmfPoint(s.points.at(0)), bytes.data()));
    }

private:
    // Creates the new object, selects it and deletes the one it replaces.
    template <typename Create> void replace(std::uint32_t& slot, Create create)
    {
        // For the first pen the slot is 0, meaning none yet, so nothing is deleted. Later calls
        // hold old and new together for a moment: with one pen, one brush and one font in force,
        // at most four objects exist at once.
        std::uint32_t ih = 0;
        append(create(&ih));
        // Selecting the new object first takes the old one out of use, so the delete record never
        // names an object that is still selected.
        append(wselectobject_set(ih, handles_));
        if (slot != 0) append(wdeleteobject_set(&slot, handles_));
        // Assigned last, because the delete call above needs the old number and receives it
        // through a pointer to `slot`.
        slot = ih;
    }

    WMFHANDLES* handles_ = nullptr;
    // Table handles of the objects now selected; 0 stands for none made yet.
    std::uint32_t pen_ = 0, brush_ = 0, font_ = 0;
};

// ---- Reading -------------------------------------------------------------------------------

class WmfReader {
public:
    explicit WmfReader(int objectSlots) : play(objectSlots) {}
    Playback play;

    // The record at `rec` of `size` bytes; false at the end of the file.
    bool take(const char* rec, std::size_t size, int number);

private:
    [[noreturn]] void damaged(int number) const
    {
        throw MetafileDamage(win::translated("record %1 is not valid").arg(number));
    }
    // The record's `count` items of `itemBytes` from `data` lie inside it.
    void within(const char* rec, std::size_t size, const char* data, std::size_t count, std::size_t itemBytes,
                int number) const
    {
        // The offset is tested before it is subtracted, so the remainder cannot wrap, and the
        // remainder is divided rather than the count multiplied, so a huge count cannot overflow.
        // With 20 bytes, data at offset 8 and items of 4 bytes, three items fit and a count of 4
        // is refused.
        if (data < rec || std::size_t(data - rec) > size ||
            count > (size - std::size_t(data - rec)) / itemBytes)
            damaged(number);
    }
    // Reads 4 bytes for each point without a check of its own; call within for the same data and
    // count first.
    static std::vector<QPointF> pointsAt(const char* data, std::size_t count)
    {
        std::vector<QPointF> points;
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto p = readAt<U_POINT16>(data + 4 * i);
            points.emplace_back(p.x, p.y);
        }
        return points;
    }
    static QPointF pointOf(U_POINT16 p) { return QPointF(p.x, p.y); }
};

// The bytes a record of `type` must hold for what this reader takes from it:
// its fixed part, and for polygons and texts what their counts give (libUEMF
// takes a text's place from behind the text by its count); 0 for the
// records passed over unread.
std::size_t wmfNeededSize(int type, const char* rec, std::size_t size)
{
    // Larger than any record, so returning it for a negative text length makes take refuse the
    // record.
    constexpr std::size_t kTooMuch = std::numeric_limits<std::size_t>::max();
    constexpr std::size_t kCountAt = kRecordHeaderBytes, kFirstItem = kRecordHeaderBytes + 2;
    // Reads without a bounds check, so each use must follow a test that the record reaches past
    // that count.
    auto count = [&](std::size_t at) { return std::size_t(readAt<std::uint16_t>(rec + at)); };
    switch (type) {
    case U_WMR_EOF: return kRecordHeaderBytes;
    case U_WMR_SETBKMODE:
    case U_WMR_SETPOLYFILLMODE:
    case U_WMR_SETTEXTALIGN:
    case U_WMR_SELECTOBJECT:
    case U_WMR_DELETEOBJECT:
    case U_WMR_RESTOREDC: return kRecordHeaderBytes + 2;
    case U_WMR_SETBKCOLOR:
    case U_WMR_SETTEXTCOLOR:
    case U_WMR_MOVETO:
    case U_WMR_LINETO: return kRecordHeaderBytes + 4;
    case U_WMR_RECTANGLE:
    case U_WMR_ELLIPSE:
    case U_WMR_SETPIXEL:
    // Each adds up to 8 bytes: four 16-bit edges, a 4-byte colour and a point, or a brush's style,
    // colour and hatch.
    case U_WMR_CREATEBRUSHINDIRECT: return kRecordHeaderBytes + 8;
    case U_WMR_CREATEPENINDIRECT: return kRecordHeaderBytes + 10;
    case U_WMR_CREATEFONTINDIRECT: return kRecordHeaderBytes + 18;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE:
        // A record too short to hold its own count gets the size that would hold it, which exceeds
        // `size` and so fails in take.
        if (size < kFirstItem) return kFirstItem;
        // A triangle needs 8 + 4 * 3 = 20 bytes.
        return kFirstItem + 4 * count(kCountAt);
    case U_WMR_POLYPOLYGON: {
        if (size < kFirstItem) return kFirstItem;
        const std::size_t rings = count(kCountAt);
        // The ring sizes are read only once the record is known to contain them all. Two rings of
        // 3 and 4 points then need 8 + 2 * 2 + 4 * 7 = 40 bytes.
        if (size < kFirstItem + 2 * rings) return kFirstItem + 2 * rings;
        std::size_t points = 0;
        for (std::size_t i = 0; i < rings; ++i) points += count(kFirstItem + 2 * i);
        return kFirstItem + 2 * rings + 4 * points;
    }
    case U_WMR_TEXTOUT: {
        if (size < kFirstItem) return kFirstItem;
        const auto length = readAt<std::int16_t>(rec + kCountAt);
        if (length < 0) return kTooMuch;
        // The text padded to whole words, then its place.
        return kFirstItem + (std::size_t(length) + 1) / 2 * 2 + 4;
    }
    case U_WMR_EXTTEXTOUT: {
        // Its place, the text's length and options, the rectangle the
        // options name, then the text.
        constexpr std::size_t kOptionsAt = kRecordHeaderBytes + 6, kFixed = kRecordHeaderBytes + 8;
        constexpr std::uint16_t kOpaqueOrClipped = 0x0006;
        constexpr std::size_t kRectangleBytes = 8;
        if (size < kFixed) return kFixed;
        const auto length = readAt<std::int16_t>(rec + kRecordHeaderBytes + 4);
        if (length < 0) return kTooMuch;
        // Either option bit means that a rectangle stands between the fixed part and the text. A
        // clipped text of 5 bytes needs 14 + 8 + 5 = 27 bytes; the padding and the character
        // distances behind it are not asked for, as they are not used.
        const bool rectangle = readAt<std::uint16_t>(rec + kOptionsAt) & kOpaqueOrClipped;
        return kFixed + (rectangle ? kRectangleBytes : 0) + std::size_t(length);
    }
    default: return 0;
    }
}

bool WmfReader::take(const char* rec, std::size_t size, int number)
{
    const int type = U_WMRTYPE(rec);
    // This has to come before the libUEMF getters, which receive the record without the bytes
    // actually available. It relies on the caller for the six bytes of the record header.
    if (wmfNeededSize(type, rec, size) > size) damaged(number);
    // A getter's result of zero or less counts as failure and refuses the file.
    auto check = [&](int got) {
        if (got <= 0) damaged(number);
    };
    switch (type) {
    case U_WMR_EOF: return false;
    case U_WMR_SETBKCOLOR: {
        U_COLORREF c;
        check(U_WMRSETBKCOLOR_get(rec, &c));
        play.background = colourOfUemf(c);
        break;
    }
    case U_WMR_SETBKMODE: {
        std::uint16_t mode = 0;
        check(U_WMRSETBKMODE_get(rec, &mode));
        // Every value other than kOpaqueMode reads as transparent; in the same way the fill mode
        // below is winding only for kWindingFill.
        play.opaque = mode == kOpaqueMode;
        break;
    }
    case U_WMR_SETPOLYFILLMODE: {
        std::uint16_t mode = 0;
        check(U_WMRSETPOLYFILLMODE_get(rec, &mode));
        play.winding = mode == kWindingFill;
        break;
    }
    case U_WMR_SETTEXTCOLOR: {
        U_COLORREF c;
        check(U_WMRSETTEXTCOLOR_get(rec, &c));
        play.textColor = colourOfUemf(c);
        break;
    }
    case U_WMR_SETTEXTALIGN: {
        std::uint16_t align = 0;
        check(U_WMRSETTEXTALIGN_get(rec, &align));
        play.align = align;
        break;
    }
    case U_WMR_MOVETO: {
        U_POINT16 p;
        check(U_WMRMOVETO_get(rec, &p));
        play.moveTo(pointOf(p));
        break;
    }
    case U_WMR_LINETO: {
        U_POINT16 p;
        check(U_WMRLINETO_get(rec, &p));
        play.lineTo(pointOf(p));
        break;
    }
    case U_WMR_RECTANGLE:
    case U_WMR_ELLIPSE: {
        U_RECT16 r;
        check(type == U_WMR_RECTANGLE ? U_WMRRECTANGLE_get(rec, &r) : U_WMRELLIPSE_get(rec, &r));
        const QPointF a(r.left, r.top), b(r.right, r.bottom);
        if (type == U_WMR_RECTANGLE)
            play.rectangle(a, b);
        else
            play.ellipse(a, b);
        break;
    }
    case U_WMR_SETPIXEL: {
        U_COLORREF c;
        U_POINT16 p;
        check(U_WMRSETPIXEL_get(rec, &c, &p));
        play.pixel(pointOf(p), colourOfUemf(c));
        break;
    }
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE: {
        std::uint16_t n = 0;
        const char* data = nullptr;
        check(type == U_WMR_POLYGON ? U_WMRPOLYGON_get(rec, &n, &data) : U_WMRPOLYLINE_get(rec, &n, &data));
        // wmfNeededSize has vouched for the count; this tests the pointer the getter returned,
        // before pointsAt reads through it.
        within(rec, size, data, n, sizeof(U_POINT16), number);
        if (type == U_WMR_POLYGON)
            play.polygon(pointsAt(data, n), {int(n)});
        else
            play.polyline(pointsAt(data, n));
        break;
    }
    case U_WMR_POLYPOLYGON: {
        std::uint16_t rings = 0;
        const std::uint16_t* counts = nullptr;
        const char* data = nullptr;
        check(U_WMRPOLYPOLYGON_get(rec, &rings, &counts, &data));
        within(rec, size, reinterpret_cast<const char*>(counts), rings, sizeof(std::uint16_t), number);
        std::vector<int> ringSizes;
        std::size_t total = 0;
        for (std::uint16_t i = 0; i < rings; ++i) {
            const auto c = readAt<std::uint16_t>(reinterpret_cast<const char*>(counts) + 2 * i);
            ringSizes.push_back(c);
            // Summed in std::size_t, since ring sizes can exceed 16 bits together: two rings of
            // 40000 points make 80000.
            total += c;
        }
        within(rec, size, data, total, sizeof(U_POINT16), number);
        play.polygon(pointsAt(data, total), ringSizes);
        break;
    }
    case U_WMR_TEXTOUT: {
        U_POINT16 at;
        std::int16_t length = 0;
        const char* text = nullptr;
        check(U_WMRTEXTOUT_get(rec, &at, &length, &text));
        // Must precede the cast to std::size_t below, which would turn a negative length into an
        // enormous one.
        if (length < 0) damaged(number);
        within(rec, size, text, std::size_t(length), 1, number);
        play.text(pointOf(at), win::fromCp1252(QByteArrayView(text, length)));
        break;
    }
    case U_WMR_EXTTEXTOUT: {
        U_POINT16 at;
        std::int16_t length = 0;
        std::uint16_t options = 0;
        const char* text = nullptr;
        const std::int16_t* dx = nullptr;
        U_RECT16 clip;
        // The getter fills in the options, distances and rectangle as well, but only the place and
        // the text reach the picture.
        check(U_WMREXTTEXTOUT_get(rec, &at, &length, &options, &text, &dx, &clip));
        if (length < 0) damaged(number);
        within(rec, size, text, std::size_t(length), 1, number);
        play.text(pointOf(at), win::fromCp1252(QByteArrayView(text, length)));
        break;
    }
    case U_WMR_CREATEPENINDIRECT: {
        U_PEN pen;
        check(U_WMRCREATEPENINDIRECT_get(rec, &pen));
        // The width is the first of the two 16-bit numbers in the pen's width field.
        play.addObject(MetaPen{colourOfUemf(pen.Color), pen.Widthw[0], penStyleOf(pen.Style)});
        break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
        const char* data = nullptr;
        check(U_WMRCREATEBRUSHINDIRECT_get(rec, &data));
        within(rec, size, data, 1, 8, number);
        const auto style = readAt<std::uint16_t>(data);
        // The colour starts at byte 2, between two 16-bit numbers, so it is not aligned to 4 bytes
        // and needs readAt.
        const auto colour = readAt<U_COLORREF>(data + 2);
        const auto hatch = readAt<std::uint16_t>(data + 6);
        play.addObject(MetaBrush{colourOfUemf(colour), brushStyleOf(style, hatch)});
        break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
        const char* data = nullptr;
        check(U_WMRCREATEFONTINDIRECT_get(rec, &data));
        constexpr std::size_t kFontFixedBytes = 18;
        // Covers the fixed fields read below, up to byte 17; the face name behind them may be of
        // any length, even missing.
        within(rec, size, data, 1, kFontFixedBytes, number);
        MetaFont f;
        f.height = readAt<std::int16_t>(data);
        f.weight = readAt<std::int16_t>(data + 8);
        f.italic = data[10] != 0;
        f.underline = data[11] != 0;
        f.strikeOut = data[12] != 0;
        // The face name ends at its zero byte or at the record's end.
        const char* face = data + kFontFixedBytes;
        // Cannot wrap, because within has shown that the fixed part ends inside the record. The
        // name is scanned for at most 32 bytes, or fewer if the record ends sooner.
        const std::size_t room = size - std::size_t(face - rec);
        f.name =
            win::fromCp1252(QByteArrayView(face, qsizetype(strnlen(face, std::min<std::size_t>(room, 32)))));
        play.addObject(f);
        break;
    }
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_DIBCREATEPATTERNBRUSH:
    // These still take a slot, since later records name objects by number. If a palette in slot 0
    // were skipped, a pen meant for slot 1 would land in slot 0 and selecting 1 would miss it.
    case U_WMR_CREATEREGION: play.addObject(Playback::OtherObject{}); break;
    case U_WMR_SELECTOBJECT: {
        std::uint16_t object = 0;
        check(U_WMRSELECTOBJECT_get(rec, &object));
        play.selectObject(object);
        break;
    }
    case U_WMR_DELETEOBJECT: {
        std::uint16_t object = 0;
        check(U_WMRDELETEOBJECT_get(rec, &object));
        play.deleteObject(object);
        break;
    }
    case U_WMR_SAVEDC: play.save(); break;
    case U_WMR_RESTOREDC: {
        std::int16_t relative = 0;
        check(U_WMRRESTOREDC_get(rec, &relative));
        play.restore(relative);
        break;
    }
    default: break; // mapping, clipping, bitmaps and the rest are not part of the picture
    }
    return true;
}

} // namespace

bool IsPlaceableWmf(QByteArrayView bytes)
{
    // The length is tested first so that the key is read only from bytes that exist.
    return bytes.size() >= qsizetype(U_SIZE_WMRPLACEABLE) &&
           readAt<std::uint32_t>(bytes.data()) == kPlaceableKey;
}

QByteArray WritePlaceableWmf(const MetafilePicture& picture)
{
    QRect area = picture.area();
    // A picture without an area still gets a rectangle of one unit, so the file's frame is not
    // empty.
    if (!area.isValid()) area = QRect(0, 0, 1, 1);
    const U_POINT16 topLeft = wmfPoint(area.topLeft());
    // QRect's right and bottom lie inside the rectangle, while the file stores the edge just past
    // it: an area from 0 to 99 is written as 0 to 100. Converting both corners here also refuses
    // an area that does not fit before anything is written.
    const U_POINT16 bottomRight = wmfPoint(QPoint(area.right() + 1, area.bottom() + 1));
    const int upi = std::clamp(picture.unitsPerInch, 1, kMaxCoordinate);

    WmfWriter w;
    {
        // A placeable header of one inch square, its rectangle set below.
        const std::unique_ptr<U_PAIRF, void (*)(void*)> size(U_PAIRF_set(1.0f, 1.0f), std::free);
        if (!size) refuseRecord();
        const UemfRecord header(U_WMRHEADER_set(size.get(), unsigned(upi)));
        if (!header) refuseRecord();
        // The block holds both headers, one behind the other. It bypasses append, which would take
        // its size from a record header it does not begin with.
        w.bytes.append(header.get(), U_SIZE_WMRPLACEABLE + U_SIZE_WMRHEADER);
    }
    w.append(U_WMRSETWINDOWORG_set(topLeft));
    w.append(U_WMRSETWINDOWEXT_set(U_POINT16{std::int16_t(area.width()), std::int16_t(area.height())}));
    // Playback starts out opaque, so without this record a text written before any change of mode
    // would be read back with a filled background.
    w.setBackgroundMode(false);
    // Calls back into `w` for each shape and state change; a shape that does not fit the format
    // throws from here, and no bytes are returned.
    WriteShapes(picture, w);
    w.append(U_WMREOF_set());

    // The placeable header: the picture's rectangle, its units and the
    // checksum of the words before it; the metafile header: the file's
    // size and largest record in words and the objects it makes.
    QByteArray& b = w.bytes;
    put16(b, kPlaceableFrame, std::uint16_t(topLeft.x));
    put16(b, kPlaceableFrame + 2, std::uint16_t(topLeft.y));
    put16(b, kPlaceableFrame + 4, std::uint16_t(bottomRight.x));
    put16(b, kPlaceableFrame + 6, std::uint16_t(bottomRight.y));
    put16(b, kPlaceableInch, std::uint16_t(upi));
    std::uint16_t sum = 0;
    // XORs the ten 16-bit words in bytes 0 to 19. It must run after the rectangle and units are
    // set, since those words are part of the sum.
    for (std::size_t i = 0; i < kPlaceableChecksum; i += 2) sum ^= readAt<std::uint16_t>(b.constData() + i);
    put16(b, kPlaceableChecksum, sum);
    // Counted without the placeable header and only after the end record is in place: 122 bytes in
    // all give (122 - 22) / 2 = 50 words. The 32-bit number is then stored as its low word
    // followed by its high word.
    const std::uint32_t words = std::uint32_t((b.size() - U_SIZE_WMRPLACEABLE) / 2);
    put16(b, U_SIZE_WMRPLACEABLE + kHeaderFileWords, std::uint16_t(words & 0xFFFF));
    put16(b, U_SIZE_WMRPLACEABLE + kHeaderFileWords + 2, std::uint16_t(words >> 16));
    put16(b, U_SIZE_WMRPLACEABLE + kHeaderObjects, std::uint16_t(w.objectSlots()));
    put32(b, U_SIZE_WMRPLACEABLE + kHeaderLargest, w.largestWords);
    return b;
}

MetafilePicture ReadPlaceableWmf(QByteArrayView bytes)
{
    if (!IsPlaceableWmf(bytes))
        throw MetafileDamage(win::translated("it is not a placeable Windows metafile"));
    const char* contents = bytes.data();
    const char* end = contents + bytes.size();
    U_WMRPLACEABLE placeable{};
    U_WMRHEADER header{};
    const int headerBytes = wmfheader_get(contents, end, &placeable, &header);
    if (headerBytes <= 0 || headerBytes > bytes.size())
        throw MetafileDamage(win::translated("its header is damaged"));
    // The header's object count sets the number of slots in the playback's table.
    WmfReader reader(header.nObjects);
    MetafilePicture& picture = reader.play.picture;
    const U_RECT16 frame = placeable.Dst;
    // The corners may be stored in either order, and the far edge lies outside the picture: a left
    // of 100 and a right of 0 become columns 0 to 99.
    picture.frame =
        QRect(QPoint(std::min(frame.left, frame.right), std::min(frame.top, frame.bottom)),
              QPoint(std::max(frame.left, frame.right) - 1, std::max(frame.top, frame.bottom) - 1));
    // Guards later users of the resolution against a zero in the header.
    picture.unitsPerInch = placeable.Inch > 0 ? placeable.Inch : kConventionalUnitsPerInch;
    std::size_t offset = std::size_t(headerBytes);
    // Leaves only at the end record or by throwing, so a file without an end record is refused.
    // Numbers start at 1 for the messages.
    for (int number = 1;; ++number) {
        // Ensures that the record's header, with its size and type, is there before libUEMF looks
        // at it.
        if (offset + kRecordHeaderBytes > std::size_t(bytes.size()))
            throw MetafileDamage(win::translated("it ends before its last record"));
        const char* rec = contents + offset;
        // The result is the record's size in bytes if it fits before `end`. Demanding at least a
        // header's worth also keeps `offset` moving forward, so a size of zero cannot loop
        // forever.
        const std::size_t size = U_WMRRECSAFE_get(rec, end);
        if (size < kRecordHeaderBytes)
            throw MetafileDamage(win::translated("record %1 runs past the end of the file").arg(number));
        if (!reader.take(rec, size, number)) break;
        offset += size;
    }
    // `picture` is a reference into the reader, so a plain return would copy it; the reader ends
    // here and its contents can be moved out.
    return std::move(picture);
}

} // namespace vcl::metafile_io
