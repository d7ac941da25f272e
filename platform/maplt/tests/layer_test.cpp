// Layers over small shapefile sets: loading, fields, identify and find.
#include "fixtures.h"

#include "maplt/layer.h"

#include <win/path.h>

#include <shapefil.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace maplt;
using maplt::testing::FieldLayout;
using maplt::testing::ShapeFixture;
using maplt::testing::square;
using maplt::testing::writeShapefile;

namespace {

// A census-like table: code, name, seven descriptive fields, then variables,
// so the first variable is table field 9.
std::vector<FieldLayout> censusFields()
{
    // A list index is two higher in a layer than in the table, because the layer puts FeatureID
    // and Shape first. D5 is table field 5 and layer field 7; V01 is 9 and 11.
    std::vector<FieldLayout> f{{"ID_", 'C', 7, 0}, {"NAME1_", 'C', 40, 0}};
    for (int i = 2; i <= 8; ++i) f.push_back({QStringLiteral("D%1").arg(i), 'C', 12, 0});
    f.push_back({"V01", 'N', 12, 0});
    f.push_back({"V02", 'N', 12, 2});
    return f;
}

QStringList row(const QString& code, const QString& name, const QString& v1, const QString& v2 = "0")
{
    // One text per field, in the order of censusFields. "KEY" + code is the sixth text, so it
    // lands in D5, which the tests read as layer item 7 and search by name.
    return QStringList{code, name, "", "", "", "KEY" + code, "", "", ""} << v1 << v2;
}

// Gives each test its own temporary folder with a polygon, a point and a line set. The folder and
// its files go when the fixture object is destroyed.
class LayerTest : public ::testing::Test {
protected:
    // Also called by the damaged-set tests in the middle of a test, to write the same three sets
    // over the damaged ones in the same folder.
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on files
        // that could not be written.
        ASSERT_TRUE(dir.isValid());
        // 1, 2: squares side by side; 3: a square with a square hole; 4: two
        // parts; 5: an island inside the hole of 3.
        ShapeFixture withHole{{square(0, 10, 20, 30), square(5, 15, 15, 25)}, row("1100031", "Buraco", "25")};
        // The order of the shapes fixes their FeatureIDs, which count from 1: the ring with the
        // hole is 3 and the island 5.
        writeShapefile(path("Municipios"), SHPT_POLYGON, censusFields(),
                       {{{square(0, 0, 10, 10)}, row("1100015", "Alta Floresta D'Oeste", "5", "1.5")},
                        {{square(10, 0, 20, 10)}, row("3550308", "São Paulo", "15")},
                        withHole,
                        {{square(30, 0, 35, 5), square(30, 20, 35, 25)}, row("1100049", "Duas Partes", "35")},
                        {{square(7, 17, 13, 23)}, row("1100056", "Ilha", "45")}});
        writeShapefile(path("pontos"), SHPT_POINT, {{"NAME", 'C', 20, 0}},
                       {{{{{50, 50}}}, {"Norte"}}, {{{{60, 60}}}, {"Sul"}}});
        writeShapefile(path("rio"), SHPT_ARC, {{"NAME", 'C', 20, 0}},
                       {{{{{0, 40, 40, 40}}}, {"Rio Grande"}}});
    }
    // Builds the path without looking for the file, so tests can also name sets that do not exist.
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(LayerTest, FileMayNameAnyMemberOfTheSetAndTheNameIsItsBaseName)
{
    // The spellings differ in extension, in case and in the separator, and have to reach the same
    // set even where the file system tells cases apart.
    for (const QString& file : {path("Municipios.dbf"), path("Municipios.shp"), path("Municipios"),
                                path("MUNICIPIOS.DBF"), dir.path() + "\\municipios.Shx"}) {
        SCOPED_TRACE(file.toStdString());
        MapLayer layer(file);
        ASSERT_TRUE(layer.Valid()) << layer.ErrorText().toStdString();
        EXPECT_EQ(layer.FeatureCount(), 5);
        EXPECT_EQ(layer.ShapeType(), PolygonShapes);
        EXPECT_EQ(layer.Symbol.SymbolType, FillSymbol);
    }
    EXPECT_EQ(MapLayer(path("Municipios.dbf")).Name(), "Municipios");
    // A Windows path on a drive letter mapped to the folder, in another case.
    win::setDriveRoot(QLatin1Char('K'), dir.path());
    // The set is loaded while the layer is made, so the drive mapping can be cleared before the
    // checks below.
    MapLayer onDrive("K:\\MUNICIPIOS.DBF");
    win::clearDriveRoots();
    EXPECT_TRUE(onDrive.Valid()) << onDrive.ErrorText().toStdString();
    // The name keeps the spelling that was asked for, not the one on disk.
    EXPECT_EQ(onDrive.Name(), "MUNICIPIOS");
    EXPECT_EQ(MapLayer(path("pontos.shp")).ShapeType(), PointShapes);
    EXPECT_EQ(MapLayer(path("rio")).ShapeType(), LineShapes);
}

TEST_F(LayerTest, FieldsStartWithFeatureIdAndShapeThenTheTable)
{
    MapLayer layer(path("Municipios.dbf"));
    const Strings f = layer.Fields();
    ASSERT_EQ(f.Count(), 2 + 11);
    EXPECT_EQ(f.Item(0), "FeatureID");
    EXPECT_EQ(f.Item(1), "Shape");
    EXPECT_EQ(f.Item(2), "ID_");
    EXPECT_EQ(f.Item(3), "NAME1_");
    EXPECT_EQ(f.Item(11), "V01");
    // Names are matched in any case and the index counts FeatureID and Shape. An unknown name
    // gives -1 and does not throw.
    EXPECT_EQ(layer.FieldIndex("name1_"), 3);
    EXPECT_EQ(layer.FieldIndex("featureid"), 0);
    EXPECT_EQ(layer.FieldIndex("nosuch"), -1);
}

TEST_F(LayerTest, IdentifyGivesTheFieldTextsOfThePolygonUnderThePoint)
{
    MapLayer layer(path("Municipios.dbf"));
    struct Case {
        Point at;
        QString id, code, name, key, v1;
    };
    // The point (10, 20) lies within the outer ring of 3 as well, but also in its hole, so 5 is
    // the answer. The point (32, 22) is outside the first part of 4 and inside the second.
    const Case cases[] = {
        {{5, 5}, "1", "1100015", "Alta Floresta D'Oeste", "KEY1100015", "5"},
        {{15, 5}, "2", "3550308", "São Paulo", "KEY3550308", "15"},
        {{2, 12}, "3", "1100031", "Buraco", "KEY1100031", "25"},       // in the ring around the hole
        {{10, 20}, "5", "1100056", "Ilha", "KEY1100056", "45"},        // the island inside the hole
        {{32, 22}, "4", "1100049", "Duas Partes", "KEY1100049", "35"}, // second part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // These points are at least 2 units from the borders of their polygon, so with a tolerance
        // of 0.1 they are found by lying inside it, not by being near an edge.
        const Strings v = layer.Identify(c.at, 0.1);
        ASSERT_EQ(v.Count(), 13);
        EXPECT_EQ(v.Item(0), c.id);
        EXPECT_EQ(v.Item(1), "Polygon");
        EXPECT_EQ(v.Item(2), c.code);
        EXPECT_EQ(v.Item(3), c.name);
        EXPECT_EQ(v.Item(7), c.key);
        EXPECT_EQ(v.Item(11), c.v1);
    }
    // Numbers with decimals come with the comma.
    EXPECT_EQ(layer.Identify({5, 5}, 0).Item(12), "1,5");
}

TEST_F(LayerTest, IdentifyInTheHoleWithoutAnIslandAndOutsideFindsNothing)
{
    MapLayer layer(path("Municipios.dbf"));
    // The hole begins at (5, 15) and the island at (7, 17), so the point is 1 unit from the hole's
    // edge and about 1.41 from the island, both beyond 0.1.
    EXPECT_EQ(layer.Identify({6, 16}, 0.1).Count(), 0);  // in the hole, off the island
    // The point is inside the box around feature 4, whose parts cover y 0..5 and 20..25. A hit on
    // the box alone must not count.
    EXPECT_EQ(layer.Identify({32, 10}, 0.1).Count(), 0); // between the two parts
    EXPECT_EQ(layer.Identify({100, 100}, 5).Count(), 0);
    // Just outside a polygon but within the tolerance of its border.
    EXPECT_EQ(layer.Identify({36, 2}, 1.5).Item(0), "4");
    // The right edge is at x = 35, one unit away: 1.5 reaches it and 0.5 does not.
    EXPECT_EQ(layer.Identify({36, 2}, 0.5).Count(), 0);
}

TEST_F(LayerTest, IdentifyOnPointsAndLinesTakesTheNearestWithinTolerance)
{
    MapLayer points(path("pontos"));
    EXPECT_EQ(points.Identify({51, 50}, 2).Item(2), "Norte");
    // The distance to (60, 60) is the root of 8, about 2.83, just within 3. From (55, 55) below,
    // both points are about 7.07 away.
    EXPECT_EQ(points.Identify({58, 58}, 3).Item(2), "Sul");
    EXPECT_EQ(points.Identify({55, 55}, 2).Count(), 0);
    // The distance is about 1.41e300, more than the tolerance. Squares of such numbers overflow a
    // double, and the answer must still be an empty list.
    EXPECT_EQ(points.Identify({1e300, -1e300}, 1e300).Count(), 0);
    // Comparisons with NAN are false, so a test written the wrong way round could let this point
    // through as a hit.
    EXPECT_EQ(points.Identify({NAN, 0}, 1).Count(), 0);
    MapLayer line(path("rio"));
    EXPECT_EQ(line.Identify({20, 41}, 1.5).Item(2), "Rio Grande");
    // The line runs along y = 40, so this point is 3 units off; the one before it was 1 unit off.
    EXPECT_EQ(line.Identify({20, 43}, 1.5).Count(), 0);
    EXPECT_EQ(line.Identify({41, 40}, 1.5).Item(0), "1"); // past the end, near the last point
}

TEST_F(LayerTest, FindByEachExpressionForm)
{
    MapLayer layer(path("Municipios.dbf"));
    struct Case {
        QString expression;
        std::vector<int> ids;
    };
    // Field names match in any case, values only in their exact case. A doubled quote stands for
    // one quote, and numbers need none. A FeatureID beyond the last gives an empty result, not an
    // error.
    const Case cases[] = {
        {"FeatureID = 3", {3}},        {"featureid=5", {5}},
        {"FeatureID = 9", {}},         {"ID_ = '3550308'", {2}},
        {"id_ = '1100015'", {1}},      {"name1_ = 'Alta Floresta D''Oeste'", {1}},
        {"NAME1_ = 'São Paulo'", {2}}, {"NAME1_ = 'são paulo'", {}},
        {"NAME1_ = 'Nowhere'", {}},    {"V01 = 15", {2}},
        {"D5 = 'KEY1100049'", {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        const Recordset found = layer.Find(c.expression);
        std::vector<int> ids;
        for (const Feature& f : found.features()) ids.push_back(f.FeatureID());
        EXPECT_EQ(ids, c.ids);
    }
    // The extent joins both parts, y 0..5 and 20..25, into one box. Rectangle takes left, top,
    // right, bottom.
    const Rectangle e = layer.Find("ID_ = '1100049'").Extent();
    EXPECT_EQ(e, (Rectangle{30, 25, 35, 0}));
}

TEST_F(LayerTest, MalformedOrForeignExpressionsAreRefused)
{
    MapLayer layer(path("Municipios.dbf"));
    // Among these are an open quote, a missing operator, a missing field, text after a complete
    // condition, an unknown field and an unquoted word. They must throw, so that a bad expression
    // is not taken for a search without a match.
    for (const char* bad : {"ID_ = '1100015", "ID_ 1100015", "= 3", "ID_ = '1' OR NAME1_ = 'x'",
                            "ID_ = 1100015; DROP", "nosuch = 1", "Shape = 1", "", "ID_ = abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(layer.Find(QString::fromUtf8(bad)), EMapError);
    }
    // A quote inside a parameterised search is just a character.
    EXPECT_EQ(layer.FindValue("NAME1_", "Alta Floresta D'Oeste").Count(), 1);
}

TEST_F(LayerTest, FoundFeaturesOutliveTheirLayer)
{
    // Declared outside the block so that it is still there after the layer is destroyed; its shape
    // must not depend on the MapLayer object.
    Feature f;
    {
        MapLayer layer(path("Municipios.dbf"));
        f = layer.Find("FeatureID = 2").Item(0);
    }
    ASSERT_TRUE(f.IsValid());
    EXPECT_EQ(f.Extent(), (Rectangle{10, 10, 20, 0}));
}

TEST_F(LayerTest, ASetIsReadOnceWhileUnchanged)
{
    // Kept to the end of the test, so that the old set is still in memory to compare with after
    // the files change.
    auto first = std::make_shared<MapLayer>(path("Municipios.dbf"));
    MapLayer again(path("municipios.shp"));
    // Compares addresses: both layers share one loaded set, although the second names another
    // member in another case.
    EXPECT_EQ(again.data(), first->data());
    // Written anew (another size): read again.
    writeShapefile(path("Municipios"), SHPT_POLYGON, censusFields(),
                   {{{square(0, 0, 1, 1)}, row("1", "Um", "1")}});
    MapLayer changed(path("Municipios.dbf"));
    EXPECT_NE(changed.data(), first->data());
    EXPECT_EQ(changed.FeatureCount(), 1);
    // Reading the new files must not alter the set that an existing layer already holds.
    EXPECT_EQ(first->FeatureCount(), 5);
}

// A repaint removes the layers and adds them anew: the set stays loaded.
TEST_F(LayerTest, ASetStaysLoadedAfterItsLayerIsGone)
{
    // A weak pointer does not keep the set alive itself, so if it has not expired after the block,
    // something other than the layer holds the set.
    std::weak_ptr<const LayerData> loaded;
    {
        MapLayer layer(path("Municipios.dbf"));
        loaded = layer.data();
    }
    ASSERT_FALSE(loaded.expired());
    EXPECT_EQ(MapLayer(path("Municipios.dbf")).data(), loaded.lock());
}

// The table's records give their own values wherever they lie in the file;
// a file cut short by another program since says so when the layer's values
// are read, and never crashes.
TEST_F(LayerTest, TableCellsComeFromTheFileAndAFileCutShortSaysSo)
{
    constexpr int kUnits = 8000; // about 1.3 MB of records: more than one block
    std::vector<ShapeFixture> shapes;
    // Lays the squares out 100 to a row in 80 rows. The codes run from 1000000 to 1007999 and just
    // fill the seven characters of ID_.
    for (int i = 0; i < kUnits; ++i)
        shapes.push_back(
            {{square(i % 100, i / 100, i % 100 + 1, i / 100 + 1)},
             row(QString::number(1000000 + i), QStringLiteral("Setor %1").arg(i), QString::number(3 * i))});
    writeShapefile(path("grande"), SHPT_POLYGON, censusFields(), shapes);
    MapLayer layer(path("grande.dbf"));
    ASSERT_TRUE(layer.Valid()) << layer.ErrorText().toStdString();
    const int code = layer.FieldIndex("ID_"), name = layer.FieldIndex("NAME1_"), v1 = layer.FieldIndex("V01");
    // The last index goes back to the start after 7999, so the reads do not only move forward
    // through the file.
    for (int i : {0, 1, 3400, 3401, 6721, 7999, 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layer.Value(i, code), QString::number(1000000 + i));
        EXPECT_EQ(layer.Value(i, name), QStringLiteral("Setor %1").arg(i));
        EXPECT_EQ(layer.Value(i, v1), QString::number(3 * i));
    }
    const Recordset found = layer.Find("ID_ = '1007654'");
    ASSERT_EQ(found.Count(), 1);
    // index() counts from 0 while FeatureID counts from 1, so code 1007654 is index 7654.
    EXPECT_EQ(found.Item(0).index(), 7654);

    QFile dbf(path("grande.dbf"));
    // The layer stays open while its table is halved: record 0 is still within the bytes, record
    // 7999 is beyond them.
    ASSERT_TRUE(dbf.resize(dbf.size() / 2));
    EXPECT_EQ(layer.Value(0, code), "1000000"); // still in the file
    // Returns the message of the EMapError, or a marker text if nothing was thrown, so that a
    // silent read shows up as a plain text difference. Exceptions of other types pass through and
    // fail the test.
    const auto said = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const EMapError& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("read without a word");
    };
    const QString changed = "Table grande.dbf was changed by another program; open it again.";
    EXPECT_EQ(said([&] { layer.Value(7999, code); }), changed);
    // Record 0 itself is still in the file, but its full list of values is refused, now that a
    // read has failed.
    EXPECT_EQ(said([&] { layer.Values(layer.FeatureAt(0)); }), changed);
    EXPECT_EQ(said([&] { layer.Find("ID_ = '1007654'"); }), changed);
    // A layer made now reads the file as it is: damaged.
    EXPECT_FALSE(MapLayer(path("grande.dbf")).Valid());
}

TEST_F(LayerTest, StringsListAndItsBounds)
{
    Strings s;
    s.Add("a");
    s.Add("b");
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Item(1), "b");
    // With two items the valid indexes are 0 and 1; one past either end throws.
    EXPECT_THROW(s.Item(2), EMapError);
    EXPECT_THROW(s.Item(-1), EMapError);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
}

// ---- Damaged sets ----------------------------------------------------------------

class DamagedSetTest : public LayerTest {
protected:
    QByteArray read(const QString& name)
    {
        QFile f(path(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when f goes out of scope, so the bytes are written out before a test
        // makes a layer from them.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(DamagedSetTest, MissingOrBrokenFilesMakeTheLayerInvalidWithItsError)
{
    // Copied while the set is whole, since the damage below starts from these bytes and not from
    // what an earlier case left on disk.
    const QByteArray shp = read("Municipios.shp");
    const QByteArray shx = read("Municipios.shx");
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"no such set", [] {}},
        {"truncated shp", [&] { write("Municipios.shp", shp.left(shp.size() / 2)); }},
        {"empty shp", [&] { write("Municipios.shp", {}); }},
        {"shx offsets past the end",
         [&] {
             QByteArray b = shx;
             // After the 100-byte header each record takes 8 bytes, a big-endian offset and a
             // length. Setting the top byte of each offset to 0x7F makes it over two billion
             // words, far past the end of the .shp.
             for (int i = 100; i + 4 <= b.size(); i += 8) b[i] = char(0x7F);
             write("Municipios.shx", b);
         }},
        {"missing dbf", [&] { QFile::remove(path("Municipios.dbf")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the whole set first, so that each case shows its own damage alone.
        SetUp();
        c.damage();
        MapLayer layer(std::string(c.what) == "no such set" ? path("Nada.shp") : path("Municipios.shp"));
        EXPECT_FALSE(layer.Valid());
        EXPECT_FALSE(layer.ErrorText().isEmpty());
        // An invalid layer must still answer calls, with no hits and no features.
        EXPECT_EQ(layer.Identify({5, 5}, 1).Count(), 0);
        EXPECT_EQ(layer.FeatureCount(), 0);
    }
}

// The file length a .shp or .shx header claims is checked against the bytes
// on disk before shapelib sizes its arrays from it.
TEST_F(DamagedSetTest, HeaderLengthsBeyondTheBytesAreRefusedBeforeShapelibOpensTheSet)
{
    // The big-endian count of 16-bit words at byte 24 of both headers.
    auto claiming = [](QByteArray b, quint32 words) {
        // Writes the highest byte first: 604045312 is 0x24010000, so bytes 24 to 27 become 24 01
        // 00 00. The array comes in by value and the caller's copy stays whole.
        for (int i = 0; i < 4; ++i) b[24 + i] = char(words >> (24 - 8 * i));
        return b;
    };
    const QByteArray shp = read("Municipios.shp");
    const QByteArray shx = read("Municipios.shx");
    struct Case {
        const char* what;
        const char* file;
        QByteArray bytes;
        const char* reason; // empty: the set loads
    };
    // Records are (2 * words - 100) / 8, rounded down: 604045312 words give 151011315. The true
    // .shx has 140 bytes for 5 records; 4 words more make 148 bytes, or 6 records. A claim of 49
    // words is 98 bytes, less than the header itself.
    const Case cases[] = {
        {"shx claiming 1.2 GB", "Municipios.shx", claiming(shx, 604045312u),
         "Municipios.shx is damaged: the file is shorter than its 151011315 records"},
        {"shx claiming one record more", "Municipios.shx", claiming(shx, quint32(shx.size() / 2 + 4)),
         "Municipios.shx is damaged: the file is shorter than its 6 records"},
        {"shx claiming less than its header", "Municipios.shx", claiming(shx, 49),
         "Municipios.shx is damaged: the file length in the header is invalid"},
        {"shp claiming 2 bytes more", "Municipios.shp", claiming(shp, quint32(shp.size() / 2 + 1)),
         "Municipios.shp is damaged: the file is shorter than its header says"},
        {"shp with bytes after its claimed length", "Municipios.shp", shp + QByteArray(16, '\0'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set must be restored before the one changed file is written, or SetUp would
        // overwrite it.
        SetUp();
        write(c.file, c.bytes);
        MapLayer layer(path("Municipios.shp"));
        if (*c.reason == '\0') {
            EXPECT_TRUE(layer.Valid()) << layer.ErrorText().toStdString();
            EXPECT_EQ(layer.FeatureCount(), 5);
        } else {
            EXPECT_FALSE(layer.Valid());
            EXPECT_TRUE(layer.ErrorText().contains(c.reason)) << layer.ErrorText().toStdString();
        }
    }
}

TEST_F(DamagedSetTest, RandomlyCorruptedFilesNeverCrash)
{
    const QByteArray shp = read("Municipios.shp");
    const QByteArray shx = read("Municipios.shx");
    const QByteArray dbf = read("Municipios.dbf");
    // A fixed seed with wrapping unsigned arithmetic gives the same damage in each run, so a
    // failing round can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        QByteArray a = shp, b = shx, c = dbf;
        // The rounds take the .shp, .shx and .dbf in turn, 100 rounds each, with 1 to 8 bytes
        // overwritten.
        QByteArray* target = round % 3 == 0 ? &a : round % 3 == 1 ? &b : &c;
        const int flips = 1 + int(next() % 8);
        for (int k = 0; k < flips; ++k)
            (*target)[int(next() % std::uint32_t(target->size()))] = char(next() >> 8);
        // All three files are written each round, which also removes the damage of the round
        // before.
        write("Municipios.shp", a);
        write("Municipios.shx", b);
        write("Municipios.dbf", c);
        MapLayer layer(path("Municipios.shp"));
        // Damage may miss what the loader checks, so both outcomes are allowed. A set that loads
        // must survive being read, and one that does not must say why.
        if (layer.Valid()) {
            // Whatever loaded must be usable.
            layer.Identify({5, 5}, 1);
            layer.Values(layer.FeatureAt(0));
        } else {
            EXPECT_FALSE(layer.ErrorText().isEmpty());
        }
    }
}

} // namespace

// Hostile sets: a table claiming 2^31 records is refused as the dBASE tables
// refuse it; points at +-1e300 load and are found without overflow.
TEST(HostileSets, ATableTheDatabaseRefusesMakesTheLayerInvalid)
{
    // MAPLT_TEST_DATA has to be a string literal, as it is joined to the file name at compile
    // time.
    MapLayer layer(QStringLiteral(MAPLT_TEST_DATA "/shp_dbf2g.shp"));
    EXPECT_FALSE(layer.Valid());
    EXPECT_TRUE(layer.ErrorText().contains("is damaged: the record count is invalid"))
        << layer.ErrorText().toStdString();
    EXPECT_EQ(layer.FeatureCount(), 0);
}

TEST(HostileSets, FarPointsAreIndexedWithinTheGrid)
{
    MapLayer layer(QStringLiteral(MAPLT_TEST_DATA "/far_points.shp"));
    ASSERT_TRUE(layer.Valid()) << layer.ErrorText().toStdString();
    EXPECT_GT(layer.FeatureCount(), 0);
    // Nine points over the corners, edges and middle of the range. The results are not compared:
    // the calls must return, though spans here reach 2e300 and their squares overflow a double.
    for (double x : {-1e300, 0.0, 1e300})
        for (double y : {-1e300, 0.0, 1e300}) layer.Identify({x, y}, 1);
}
