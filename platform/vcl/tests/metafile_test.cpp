// Metafile pictures: the two formats written and read back (by our reader
// and by libwmf's wmf2svg and wmf2gd), the recording canvas, the choice of
// format by the file's name, and damaged or hostile files refused with
// their reason and the picture kept.
#include "vcl/metafile.h"

#include <win/text.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

using namespace vcl;

namespace {

// Sought in a file's first four bytes. An enhanced file begins with a record type there instead,
// so this one number tells the two formats apart.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// Sought at byte 40, inside the header record that opens an enhanced file.
constexpr std::uint32_t kEmfSignature = 0x464D4520u;

// The second corner lies just past the filled area: a box from (-50, -20) to (50, 20) is 100 units
// wide and 40 high.
MetaShape box(QPoint a, QPoint b, TColor fill, TColor outline = clBlack)
{
    MetaShape s;
    s.kind = MetaShapeKind::Rectangle;
    s.pen = {outline, 1, psSolid};
    s.brush = {fill, bsSolid};
    s.points = {a, b};
    return s;
}

// The single point places the text; `ground` shows only when `opaque` is true.
MetaShape words(QPoint at, const QString& text, TColor ground, bool opaque = true)
{
    auto t = std::make_shared<MetaText>();
    t->text = text;
    // A negative height counts the characters' own height in units, without the leading: 7 points
    // at 96 units per inch are 7 * 96 / 72 = 9.33, so -9.
    t->font = {QStringLiteral("Arial"), -9, 400, false, false, false};
    t->color = clBlack;
    t->opaque = opaque;
    t->background = ground;
    MetaShape s;
    s.kind = MetaShapeKind::Text;
    s.points = {at};
    // Copies of the shape share this one MetaText, so it is filled in before it is handed over.
    s.text = t;
    return s;
}

// A picture with every kind of shape, pens and brushes of each sort and
// negative coordinates.
MetafilePicture samplePicture()
{
    MetafilePicture p;
    MetaShape ring;
    ring.kind = MetaShapeKind::Polygon;
    ring.pen = {RGB(10, 20, 30), 2, psSolid};
    ring.brush = {RGB(200, 100, 50), bsSolid};
    // All rings lie one after another in a single list: the first four points are the outer
    // square, the last three the triangle inside it.
    ring.points = {{-200, -50}, {-100, -50}, {-100, 40}, {-200, 40}, {-180, -30}, {-120, -30}, {-150, 20}};
    // The counts must add up to the number of points, here 4 + 3 = 7. Two rings also make the
    // writers use the poly-polygon record, which the damaged-file cases below look up.
    ring.rings = {4, 3};
    p.shapes.push_back(ring);
    MetaShape hatched = ring;
    hatched.points = {{0, 0}, {50, 0}, {25, 40}};
    // A single ring is written as a plain polygon record in a placeable file, which the cases that
    // damage such a record depend on.
    hatched.rings = {3};
    hatched.winding = true;
    hatched.pen = {clBlack, 1, psClear};
    hatched.brush = {RGB(0, 128, 0), bsBDiagonal};
    p.shapes.push_back(hatched);
    MetaShape line;
    line.kind = MetaShapeKind::Polyline;
    line.pen = {RGB(0, 0, 255), 1, psDash};
    line.brush = {clWhite, bsClear};
    line.points = {{-240, 100}, {230, 100}, {230, 130}};
    p.shapes.push_back(line);
    p.shapes.push_back(box({-240, 150}, {-230, 160}, RGB(255, 0, 0)));
    MetaShape dot;
    dot.kind = MetaShapeKind::Ellipse;
    dot.pen = {clBlack, 1, psSolid};
    dot.brush = {clYellow, bsSolid};
    // An ellipse is kept as two corners of its bounding box, here 7 units each way.
    dot.points = {{60, 60}, {67, 67}};
    p.shapes.push_back(dot);
    // The letter outside ASCII makes the placeable format go through its 8-bit code page, while
    // the enhanced one stores UTF-16.
    p.shapes.push_back(words({-195, 150}, QStringLiteral("Não informado"), RGB(255, 0, 0)));
    p.shapes.push_back(words({-20, 150}, QStringLiteral("(12)"), clWhite, false));
    return p;
}

// Copying the bytes avoids an unaligned read, as `at` may be any offset. Nothing checks the range:
// the caller must know that four bytes follow `at`. They are taken in the host's byte order, which
// agrees with the files on a little-endian machine.
std::uint32_t word32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// Gives an empty string when the program is not on the PATH, which the libwmf test takes as its
// cue to skip.
QString tool(const QString& name) { return QStandardPaths::findExecutable(name); }

// ---- Both formats ------------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    TMetafileFormat format;
};
// googletest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class MetafileFormats : public ::testing::TestWithParam<FormatCase> {};

// Writes the sample in the format under test and reads it into a second metafile, so nothing can
// survive merely by staying in the first object. The reader isn't told the format and has to find
// it in the bytes.
TEST_P(MetafileFormats, ThePictureComesBackShapeForShape)
{
    TMetafile written;
    written.SetPicture(samplePicture());
    const QByteArray bytes = written.SaveToBytes(GetParam().format);
    TMetafile read;
    read.LoadFromBytes(bytes, QStringLiteral("mapa"));
    const MetafilePicture& back = read.Picture();
    // This must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(back.shapes.size(), written.Picture().shapes.size());
    // The shapes read back hold MetaText objects of their own, so equality has to compare what the
    // texts say and not their pointers.
    for (std::size_t i = 0; i < back.shapes.size(); ++i)
        EXPECT_TRUE(back.shapes[i] == written.Picture().shapes[i]) << "shape " << i;
    // The rectangle the picture covers, its negative corner too.
    EXPECT_EQ(back.area(), written.Picture().bounds());
    // The wide outline reaches a unit above the polygon.
    EXPECT_EQ(back.area().topLeft(), QPoint(-240, -51));
    EXPECT_EQ(back.unitsPerInch, 96);
}

// The table of names gives the same result under either parameter; only the last part, where a
// format is passed explicitly, depends on it.
TEST_P(MetafileFormats, ANameEndingInWmfGivesThePlaceableFormatAnyOtherTheEnhanced)
{
    QTemporaryDir dir;
    TMetafile m;
    m.SetPicture(samplePicture());
    // Case is ignored and only the last suffix counts: "e.wmf.emf" contains ".wmf" but does not
    // end in it, so it becomes an enhanced file.
    const struct {
        const char* file;
        bool placeable;
    } names[] = {{"a.wmf", true}, {"b.WMF", true}, {"c.emf", false}, {"d.pic", false}, {"e.wmf.emf", false}};
    for (const auto& n : names) {
        const QString path = dir.filePath(QString::fromLatin1(n.file));
        m.SaveToFile(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << n.file;
        const QByteArray b = f.readAll();
        // Covers both reads below, the later of which ends at byte 44.
        ASSERT_GE(b.size(), 48) << n.file;
        if (n.placeable)
            EXPECT_EQ(word32(b, 0), kPlaceableKey) << n.file;
        else
            EXPECT_EQ(word32(b, 40), kEmfSignature) << n.file;
        // Loading has to work for "d.pic" too, whose suffix names neither format.
        TMetafile back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.Picture().shapes.size(), m.Picture().shapes.size()) << n.file;
    }
    // The explicit format wins over the name.
    const QString forced = dir.filePath(QStringLiteral("f.wmf"));
    m.SaveToFile(forced, GetParam().format);
    QFile f(forced);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // Comparing two truth values covers both parameters: the key must be there for Placeable and
    // must be absent for Enhanced, although the file is called "f.wmf".
    EXPECT_EQ(word32(b, 0) == kPlaceableKey, GetParam().format == TMetafileFormat::Placeable);
}

// The lambda's result ends each test's full name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, MetafileFormats,
                         ::testing::Values(FormatCase{"Placeable", TMetafileFormat::Placeable},
                                           FormatCase{"Enhanced", TMetafileFormat::Enhanced}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Metafile, AFileThatCannotBeMadeIsNamedWithWhyAndNothingIsLeft)
{
    QTemporaryDir dir;
    TMetafile m;
    m.SetPicture(samplePicture());
    // Neither "nao" nor "existe" is there, so the file cannot be created whatever the user's
    // rights are.
    const QString path = dir.filePath(QStringLiteral("nao/existe/mapa.wmf"));
    try {
        m.SaveToFile(path);
        FAIL() << "saved into a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        // The parenthesis stands for the reason that follows the path; its wording is left open
        // because it differs between systems.
        EXPECT_TRUE(e.Message().contains(QLatin1Char('('))) << "no reason: " << e.Message().toStdString();
    }
    // The listing takes in folders as well, so saving must not have made "nao" on its way to
    // failing.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Metafile, APictureBeyondSixteenBitCoordinatesIsRefusedAsWmfAndKeptAsEmf)
{
    TMetafile m;
    MetafilePicture p;
    // 40000 is above 32767, the largest signed 16-bit coordinate, while the enhanced format can
    // hold 32-bit ones.
    p.shapes.push_back(box({40000, 10}, {40010, 20}, clRed));
    m.SetPicture(p);
    EXPECT_THROW(m.SaveToBytes(TMetafileFormat::Placeable), EInvalidGraphic);
    TMetafile back;
    back.LoadFromBytes(m.SaveToBytes(TMetafileFormat::Enhanced), QStringLiteral("grande"));
    ASSERT_EQ(back.Picture().shapes.size(), 1u);
    EXPECT_EQ(back.Picture().shapes[0].points[0], QPoint(40000, 10));
}

// ---- The recording canvas -----------------------------------------------------------------

TEST(MetafileCanvas, TextsStandOnTheBrushOfTheLastBoxInBlackArialSeven)
{
    // The canvas lives in an inner block because the metafile receives the drawing when the canvas
    // is destroyed; the shapes are read only after that.
    TMetafile m;
    {
        TMetafileCanvas c(m, 0);
        // Drawn before the brush is touched, so it shows the defaults: an opaque white ground.
        c.TextOut(-240, 200, QStringLiteral("Velquara"));
        c.Brush.Color = RGB(0, 0, 128);
        c.Rectangle(-240, 280, -230, 290);
        c.TextOut(-195, 280, QStringLiteral("12,5"));
        // Clearing the brush changes only the texts that come after it: "(3)" becomes transparent
        // while "12,5" keeps the blue ground it was recorded with.
        c.Brush.Style = bsClear;
        c.TextOut(-20, 280, QStringLiteral("(3)"));
        // Until the canvas closes, the metafile keeps its picture.
        EXPECT_TRUE(m.Empty());
    }
    const std::vector<MetaShape>& s = m.Picture().shapes;
    ASSERT_EQ(s.size(), 4u);
    const MetaText& first = *s[0].text;
    EXPECT_EQ(first.font.name, QStringLiteral("Arial"));
    // The same 7 points as above: 9.33 units, cut to 9.
    EXPECT_EQ(first.font.height, -9);
    EXPECT_EQ(first.color, clBlack);
    EXPECT_TRUE(first.opaque);
    EXPECT_EQ(first.background, clWhite);
    EXPECT_EQ(s[1].brush.color, RGB(0, 0, 128));
    EXPECT_EQ(s[1].pen.color, clBlack);
    EXPECT_EQ(s[2].text->background, RGB(0, 0, 128));
    EXPECT_TRUE(s[2].text->opaque);
    EXPECT_FALSE(s[3].text->opaque);
    EXPECT_EQ(s[2].points[0], QPoint(-195, 280));
}

TEST(MetafileCanvas, DrawPutsTheTopLeftOfAPictureAtThePointAndLinesFollowThePen)
{
    TMetafile map;
    MetafilePicture p;
    // The frame's corner, not the origin of the coordinates, is what Draw puts at the given point.
    p.frame = QRect(-50, -20, 100, 40);
    p.shapes.push_back(box({-50, -20}, {50, 20}, clGreen));
    map.SetPicture(p);
    TMetafile page;
    {
        TMetafileCanvas c(page, 0);
        c.Draw(-261, -100, map);
        c.Pen.Color = clBlack;
        // Moving records nothing. Each LineTo then records a polyline of two points and leaves the
        // pen at its end, so the second line starts at (230, 380).
        c.MoveTo(20, 380);
        c.LineTo(230, 380);
        c.LineTo(230, 410);
        // A refused graphic adds no shape and leaves the canvas usable, as the count of three
        // below shows.
        EXPECT_THROW(c.Draw(0, 0, TBitmap()), EInvalidGraphic);
    }
    const std::vector<MetaShape>& s = page.Picture().shapes;
    ASSERT_EQ(s.size(), 3u);
    // The shift is (-261, -100) - (-50, -20) = (-211, -80), which takes the far corner (50, 20) to
    // (-161, -60).
    EXPECT_EQ(s[0].points, (std::vector<QPoint>{{-261, -100}, {-161, -60}}));
    EXPECT_EQ(s[1].points, (std::vector<QPoint>{{20, 380}, {230, 380}}));
    EXPECT_EQ(s[2].points, (std::vector<QPoint>{{230, 380}, {230, 410}}));
    // The picture's rectangle follows what is drawn.
    EXPECT_FALSE(page.Picture().frame.isValid());
    // With no frame set, the area comes from the shapes; the box's outline of width 1 does not
    // widen it at the top left.
    EXPECT_EQ(page.Picture().area().topLeft(), QPoint(-261, -100));
}

// A canvas drawing onto its own metafile draws the picture the metafile
// had, and closing replaces it.
TEST(MetafileCanvas, ClosingReplacesThePictureItWasDrawnFrom)
{
    TMetafile m;
    MetafilePicture p;
    p.shapes.push_back(box({0, 0}, {10, 10}, clRed));
    m.SetPicture(p);
    {
        TMetafileCanvas c(m, 0);
        // The metafile still holds the red box here, as the canvas gathers its shapes apart until
        // it closes. The picture has no frame, so its own corner (0, 0) lands on (100, 100).
        c.Draw(100, 100, m);
        c.TextOut(0, 0, QStringLiteral("legenda"));
    }
    ASSERT_EQ(m.Picture().shapes.size(), 2u);
    EXPECT_EQ(m.Picture().shapes[0].points[0], QPoint(100, 100));
    EXPECT_EQ(m.Picture().shapes[1].kind, MetaShapeKind::Text);
}

// ---- Damaged and hostile files ------------------------------------------------------------

// Offsets of the records of a written file, by their type.
struct RecordAt {
    // In bytes from the start of the file, so that a case can add a field's position to it.
    qsizetype offset;
    // Also in bytes, whichever unit the format itself uses.
    qsizetype size;
    int type;
};

std::vector<RecordAt> wmfRecords(const QByteArray& b)
{
    std::vector<RecordAt> out;
    // Skips the 22 bytes of the placeable header and the 18 of the standard one, so the first
    // record starts at byte 40.
    qsizetype at = 22 + 18;
    while (at + 6 <= b.size()) {
        // A placeable file counts a record's size in 16-bit words, its own six-byte head included.
        const qsizetype size = qsizetype(word32(b, at)) * 2;
        // Only the low byte of the function number is kept, which is enough to tell the records
        // sought here apart: 0x0538 becomes 0x38.
        const int type = static_cast<unsigned char>(b[at + 4]);
        out.push_back({at, size, type});
        // A size smaller than the record's head could hold the walk in place for ever, and type 0
        // marks the last record.
        if (size < 6 || type == 0) break;
        at += size;
    }
    return out;
}

std::vector<RecordAt> emfRecords(const QByteArray& b)
{
    std::vector<RecordAt> out;
    // The header of an enhanced file is itself a record, so the walk begins at byte 0.
    qsizetype at = 0;
    while (at + 8 <= b.size()) {
        // The order is the reverse of the placeable format: the type comes first, then the size,
        // already in bytes.
        const int type = int(word32(b, at));
        const qsizetype size = word32(b, at + 4);
        out.push_back({at, size, type});
        if (size < 8 || type == 14) break;
        at += size;
    }
    return out;
}

// Returns the first match, so a case damages the earliest record of its type.
RecordAt findRecord(const std::vector<RecordAt>& records, int type)
{
    for (const RecordAt& r : records)
        if (r.type == type) return r;
    // A function that returns a value cannot use FAIL, so the failure is noted and the caller
    // carries on with offset 0.
    ADD_FAILURE() << "no record of type " << type;
    return {0, 0, -1};
}

// Both helpers overwrite bytes in place and never lengthen the array, so the field must lie inside
// it already.
void put16(QByteArray& b, qsizetype at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void put32(QByteArray& b, qsizetype at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Low bytes only, to match what wmfRecords stores.
constexpr int kWmfPolygon = 0x24, kWmfPolyPolygon = 0x38, kWmfTextOut = 0x21, kWmfEof = 0x00;
// Full record types, as emfRecords stores them.
constexpr int kEmfPolyPolygon16 = 91, kEmfExtTextOutW = 84, kEmfSelectObject = 37, kEmfCreatePen = 38,
              kEmfEof = 14;

// Builds the file afresh on each call, so a case can damage its bytes without touching another's.
QByteArray sampleWmf()
{
    TMetafile m;
    m.SetPicture(samplePicture());
    return m.SaveToBytes(TMetafileFormat::Placeable);
}

QByteArray sampleEmf()
{
    TMetafile m;
    m.SetPicture(samplePicture());
    return m.SaveToBytes(TMetafileFormat::Enhanced);
}

struct HostileCase {
    const char* name;
    // A function instead of ready bytes: the cases are set up before main has made the Qt
    // application that measuring text needs, and the file is built only when its test runs.
    std::function<QByteArray()> bytes;
    const char* reason; // a part of the message
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileMetafiles : public ::testing::TestWithParam<HostileCase> {};

// The metafile holds a picture before the bad load, since an empty one could not show that a
// failed read leaves the old picture alone.
TEST_P(HostileMetafiles, AreRefusedWithTheirReasonAndThePictureIsKept)
{
    TMetafile m;
    m.SetPicture(samplePicture());
    const std::size_t before = m.Picture().shapes.size();
    try {
        // The name serves only the message: the bytes come from memory and no such file is opened.
        m.LoadFromBytes(GetParam().bytes(), QStringLiteral("C:\\mapas\\hostil.wmf"));
        FAIL() << "accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("C:\\mapas\\hostil.wmf")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(GetParam().reason))) << e.Message().toStdString();
    }
    EXPECT_EQ(m.Picture().shapes.size(), before);
}

// Apart from the first two, the cases start from a correct file and cut it or change one field, so
// the reader gets as far as the check that is meant.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileMetafiles,
    ::testing::Values(
        HostileCase{"Empty", [] { return QByteArray(); }, "neither"},
        HostileCase{"Text", [] { return QByteArray("not a picture at all, just text"); }, "neither"},
        HostileCase{"WmfCutInARecord", [] { return sampleWmf().left(sampleWmf().size() / 2 + 1); }, "record"},
        HostileCase{"WmfWithoutEnd",
                    [] {
                        const QByteArray b = sampleWmf();
                        // Cuts exactly at the closing record: all those before it are whole, so
                        // only the missing end can be the reason.
                        return b.left(findRecord(wmfRecords(b), kWmfEof).offset);
                    },
                    "last record"},
        HostileCase{"WmfPolygonClaimsMorePointsThanItHolds",
                    [] {
                        QByteArray b = sampleWmf();
                        // The count follows the six-byte head. At four bytes a point, 30000 points
                        // would need 120000 bytes, while the record holds a triangle.
                        put16(b, findRecord(wmfRecords(b), kWmfPolygon).offset + 6, 30000);
                        return b;
                    },
                    "record"},
        HostileCase{"WmfRingsSumBeyondTheRecord",
                    [] {
                        QByteArray b = sampleWmf();
                        // The ring count is at 6 and the first ring's size at 8. Raising 4 to 4000
                        // makes the rings add up to 4003 points where seven are stored.
                        put16(b, findRecord(wmfRecords(b), kWmfPolyPolygon).offset + 8, 4000);
                        return b;
                    },
                    "record"},
        HostileCase{"WmfTextLongerThanItsRecord",
                    [] {
                        QByteArray b = sampleWmf();
                        // The text's length comes right after the head, and 20000 characters reach
                        // far beyond the record.
                        put16(b, findRecord(wmfRecords(b), kWmfTextOut).offset + 6, 20000);
                        return b;
                    },
                    "record"},
        HostileCase{"WmfRecordOfSizeZero",
                    [] {
                        QByteArray b = sampleWmf();
                        // A reader that moved on by this size would stay on the same record for
                        // ever.
                        put32(b, findRecord(wmfRecords(b), kWmfPolygon).offset, 0);
                        return b;
                    },
                    "record"},
        HostileCase{"WmfMoreObjectsThanItsTable",
                    [] {
                        QByteArray b = sampleWmf();
                        // The field lies 10 bytes into the standard header. The sample's pens,
                        // brushes and fonts need more than one place.
                        put16(b, 22 + 10, 1); // the header's object count
                        return b;
                    },
                    "object table"},
        HostileCase{"EmfRecordPastTheEnd",
                    [] {
                        QByteArray b = sampleEmf();
                        // Divisible by four, so the size is wrong only in reaching past the end of
                        // the file.
                        put32(b, findRecord(emfRecords(b), kEmfCreatePen).offset + 4, 0x7FFFFFF0u);
                        return b;
                    },
                    "record"},
        HostileCase{"EmfRecordSizeNotInWords",
                    [] {
                        QByteArray b = sampleEmf();
                        // Enhanced records come in multiples of four bytes; 13 is one more than
                        // this record's proper 12.
                        put32(b, findRecord(emfRecords(b), kEmfSelectObject).offset + 4, 13);
                        return b;
                    },
                    "record"},
        HostileCase{"EmfRingsDisagreeWithTheirTotal",
                    [] {
                        QByteArray b = sampleEmf();
                        // Byte 28 holds the total number of points. The rings still say 4 + 3 = 7,
                        // so a total of 6 contradicts them.
                        put32(b, findRecord(emfRecords(b), kEmfPolyPolygon16).offset + 28, 6);
                        return b;
                    },
                    "record"},
        HostileCase{"EmfTextOutsideItsRecord",
                    [] {
                        QByteArray b = sampleEmf();
                        // The text's offset, after the record's bounds, mode, scales and reference.
                        put32(b, findRecord(emfRecords(b), kEmfExtTextOutW).offset + 48, 0x10000);
                        return b;
                    },
                    "record"},
        HostileCase{"EmfObjectOutsideItsTable",
                    [] {
                        QByteArray b = sampleEmf();
                        // The object's index follows the type and the size, and 5000 is past the
                        // table the header announces.
                        put32(b, findRecord(emfRecords(b), kEmfCreatePen).offset + 8, 5000);
                        return b;
                    },
                    "object table"},
        HostileCase{"EmfWithoutEnd",
                    [] {
                        const QByteArray b = sampleEmf();
                        return b.left(findRecord(emfRecords(b), kEmfEof).offset);
                    },
                    "last record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Metafile, AMissingFileAndAFileBeyondTheBoundAreNamedWithWhy)
{
    QTemporaryDir dir;
    TMetafile m;
    const QString missing = dir.filePath(QStringLiteral("falta.wmf"));
    try {
        m.LoadFromFile(missing);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(missing));
    }
    // A sparse file larger than the readers' bound is refused before it is read.
    const QString huge = dir.filePath(QStringLiteral("enorme.emf"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over 256 MiB. The block closes the file before it is loaded.
        ASSERT_TRUE(f.resize((qint64(256) << 20) + 1));
    }
    try {
        m.LoadFromFile(huge);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_TRUE(e.Message().contains(huge));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("MiB"))) << e.Message().toStdString();
    }
    // Neither failed load may leave anything behind in a metafile that was empty to begin with.
    EXPECT_TRUE(m.Empty());
}

// ---- libwmf reads what we write ------------------------------------------------------------

// The texts and rectangles of wmf2svg's drawing of a file: texts decoded
// from Windows-1252 (wmf2svg copies the file's bytes) with their baseline's
// start; rectangles with their fill.
struct SvgText {
    QString text;
    QPointF at;
};
struct SvgRect {
    QRectF rect;
    // As the drawing spells it, which may be a colour name or a hex number.
    QString fill;
};
struct SvgRead {
    std::vector<SvgText> texts;
    std::vector<SvgRect> rects;
    int polygons = 0;
    // Matches the whole text exactly. The pointer leads into `texts` and holds only while that
    // list is unchanged; null means the text was not found.
    const SvgText* text(const QString& t) const
    {
        for (const SvgText& s : texts)
            if (s.text == t) return &s;
        return nullptr;
    }
};

SvgRead readWithWmf2svg(const QString& wmf)
{
    SvgRead r;
    QProcess p;
    p.start(tool(QStringLiteral("wmf2svg")), {QStringLiteral("-o"), wmf + QStringLiteral(".svg"), wmf});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(wmf + QStringLiteral(".svg"));
    // An empty result is enough here: the caller's first check for a text then fails and ends the
    // test.
    if (!f.open(QIODevice::ReadOnly)) return r;
    const QString svg = win::fromCp1252(f.readAll());
    // The last two numbers of the matrix are its translation, which is where the text starts; the
    // first four, scale and rotation, are passed over.
    static const QRegularExpression text(
        QStringLiteral(R"re(<text[^>]*matrix\(\S+ \S+ \S+ \S+ (\S+) (\S+)\)"\s*>([^<]*)</text>)re"));
    for (auto it = text.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        r.texts.push_back({m.captured(3), QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())});
    }
    static const QRegularExpression rect(QStringLiteral(
        R"re(<rect x="(\S+)" y="(\S+)" width="(\S+)" height="(\S+)"\s*style="[^"]*fill:([^;"]+))re"));
    for (auto it = rect.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        r.rects.push_back({QRectF(m.captured(1).toDouble(), m.captured(2).toDouble(),
                                  m.captured(3).toDouble(), m.captured(4).toDouble()),
                           m.captured(5).trimmed()});
    }
    r.polygons = int(svg.count(QStringLiteral("<polygon")));
    return r;
}

TEST(Metafile, Wmf2svgAndWmf2gdReadThePlaceableFileAsDrawn)
{
    if (tool(QStringLiteral("wmf2svg")).isEmpty() || tool(QStringLiteral("wmf2gd")).isEmpty())
        GTEST_SKIP() << "libwmf-bin is not installed (scripts/install-deps)";
    QTemporaryDir dir;
    TMetafile m;
    {
        TMetafileCanvas c(m, 0);
        c.TextOut(-240, 320, QStringLiteral("Variável : "));
        c.Brush.Color = RGB(255, 0, 0);
        c.Rectangle(-240, 400, -230, 410);
        c.TextOut(-195, 400, QStringLiteral("não existe informação"));
        c.Brush.Color = RGB(0, 0, 255);
        c.Rectangle(200, 600, 260, 640);
    }
    const QString file = dir.filePath(QStringLiteral("legenda.wmf"));
    m.SaveToFile(file);
    const SvgRead svg = readWithWmf2svg(file);
    ASSERT_NE(svg.text(QStringLiteral("Variável : ")), nullptr);
    ASSERT_NE(svg.text(QStringLiteral("não existe informação")), nullptr);
    // Only the two boxes count, so the opaque grounds of the texts must not turn up as rectangles.
    ASSERT_EQ(svg.rects.size(), 2u);
    // One scale and offset map the file's units to the drawing's, the
    // same for both boxes and the texts.
    const SvgRect& red = svg.rects[0];
    const SvgRect& blue = svg.rects[1];
    EXPECT_TRUE(red.fill == QLatin1String("red") || red.fill == QLatin1String("#ff0000"))
        << red.fill.toStdString();
    // The left edges are 200 - -240 = 440 units apart in the file, so dividing their distance in
    // the drawing by 440 gives its scale.
    const double s = (blue.rect.left() - red.rect.left()) / (200 - -240);
    // The tops are 600 - 400 = 200 units apart. The tolerance of 1.5 units leaves room for
    // rounding and outlines.
    EXPECT_NEAR((blue.rect.top() - red.rect.top()) / s, 200, 1.5);
    EXPECT_NEAR(blue.rect.width() / s, 60, 1.5);
    // Where the file's point (0, 0) falls in the drawing; taking it away and dividing by the scale
    // turns any position back into file units.
    const QPointF origin = red.rect.topLeft() - QPointF(-240, 400) * s;
    const SvgText* limit = svg.text(QStringLiteral("não existe informação"));
    EXPECT_NEAR((limit->at.x() - origin.x()) / s, -195, 1.5);
    // Its baseline is below its top by less than its height.
    const double top = (limit->at.y() - origin.y()) / s;
    EXPECT_GT(top, 400);
    EXPECT_LT(top, 412);

    // wmf2gd draws the boxes in their colours and the text on the red.
    const QString png = dir.filePath(QStringLiteral("legenda.png"));
    QProcess p;
    p.start(tool(QStringLiteral("wmf2gd")),
            {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), png, file});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The image spans the picture's whole area, so one ratio of widths serves both directions.
    const double gs = double(image.width()) / double(m.Picture().area().width());
    auto at = [&](int x, int y) {
        const QPoint px = ((QPointF(x, y) - QPointF(m.Picture().area().topLeft())) * gs).toPoint();
        return image.pixelColor(px);
    };
    // The middle of the blue box, 30 units from its sides and 20 from its top, well clear of the
    // outline.
    EXPECT_EQ(at(230, 620), QColor(0, 0, 255));
    EXPECT_EQ(at(-235, 405), QColor(255, 0, 0));
}

} // namespace
