// Reading and writing dBASE files: field values, code pages, damaged files,
// and files written here read back by an independent reader.
#include "dbf_file.h"
#include "dbf_fixture.h"

#include <bde/bde.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

using namespace bde;
using namespace bde_test;

namespace {

// Each test gets its own instance of this class and so its own empty directory, which is deleted
// with the instance. File names can therefore repeat from test to test without one test reading
// what another wrote.
class DbfFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // The directory serves as the database name and the file name as the table name, as in the
    // queries' from clauses. An error from Open passes through to the caller, and the damage tests
    // below rely on catching it.
    void openTable(TTable& t, const QString& name)
    {
        t.setDatabaseName(dir.path());
        t.setTableName(name);
        t.Open();
    }
};

TEST_F(DbfFileTest, ValuesOfEachFieldType)
{
    // The second record holds the blanks: dbfBytes pads the empty values with spaces to the field
    // width, so number, float and date fields reach the reader as spaces alone. The logical field
    // stores "?" instead, which has to read as null too.
    writeFile(path("v.dbf"),
              dbfBytes({{"NOME", 'C', 20},
                        {"BIG", 'N', 14},
                        {"DEC", 'N', 10, 2},
                        {"NEG", 'F', 8, 3},
                        {"OK", 'L', 1},
                        {"QUANDO", 'D', 8}},
                       {{cp1252("São Paulo  "), "99999999999999", "12.50", "-0.125", "T", "20101231"},
                        {"  lead", "", "", "", "?", ""}}));
    TTable t;
    openTable(t, "v.dbf");
    ASSERT_EQ(t.RecordCount(), 2);
    ASSERT_EQ(t.FieldCount(), 6);
    EXPECT_EQ(t.Fields[0].FieldName(), "NOME");
    EXPECT_EQ(t.Fields[0].AsString(), QString::fromUtf8("São Paulo")); // trailing blanks dropped
    EXPECT_EQ(t.Fields[1].AsString(), "99999999999999");
    EXPECT_EQ(t.Fields[1].AsFloat(), 99999999999999.0);
    EXPECT_EQ(t.Fields[2].AsString(), "12,5");
    // The stored 12.50 gives 12 as an integer, so the half is not rounded up.
    EXPECT_EQ(t.Fields[2].AsInteger(), 12);
    EXPECT_EQ(t.Fields[3].AsString(), "-0,125");
    EXPECT_EQ(t.Fields[4].AsString(), "True");
    EXPECT_EQ(t.Fields[5].AsString(), "31/12/2010");
    t.Next();
    EXPECT_EQ(t.Fields[0].AsString(), "  lead"); // leading blanks kept
    // A blank answers 0 as a number and raises no error, so callers have to ask IsNull to tell it
    // from a stored zero. Text that is no number does raise one, as the check on field 0 after
    // this loop shows.
    for (int i = 1; i < 6; ++i) {
        EXPECT_TRUE(t.Fields[i].IsNull()) << i;
        EXPECT_EQ(t.Fields[i].AsString(), "") << i;
        EXPECT_EQ(t.Fields[i].AsFloat(), 0) << i;
    }
    EXPECT_THROW(t.Fields[0].AsFloat(), EDatabaseError); // "  lead" is no number
    EXPECT_THROW(t.Fields[6], EDatabaseError);
}

TEST_F(DbfFileTest, CodePageFromCpgFileOrLanguageByte)
{
    struct Case {
        const char* what;
        QByteArray stored;
        unsigned char ldid;
        const char* cpg; // nullptr: no .cpg file
    };
    const QString expected = QString::fromUtf8("Açaí");
    // One word is stored under several encodings and has to read the same each time. A .cpg file
    // wins over the language byte, and with language byte 0 an unknown page name reads as
    // Windows-1252. In the OEM 850 case ç is 0x87 and í is 0xA1; its literal is split because the
    // "a" after \x87 would otherwise be taken as another hex digit.
    const Case cases[] = {
        {"default", cp1252("Açaí"), 0x00, nullptr},
        {"ANSI language byte", cp1252("Açaí"), 0x57, nullptr},
        {"cpg 1252", cp1252("Açaí"), 0x00, "1252"},
        {"cpg UTF-8 over the language byte", QByteArray("Açaí"), 0x57, "UTF-8"},
        {"OEM 850 language byte",
         QByteArray("A\x87"
                    "a\xA1"),
         0x02, nullptr},
        {"unknown code page", cp1252("Açaí"), 0x00, "NO-SUCH-PAGE"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own base name, cp1 to cp6, so a .cpg file written for one case cannot
        // lie beside the table of a later one.
        QString name = QStringLiteral("cp%1").arg(++n);
        writeFile(path(name + ".dbf"), dbfBytes({{"NOME", 'C', 10}}, {{c.stored}}, c.ldid));
        if (c.cpg) writeFile(path(name + ".cpg"), c.cpg);
        TTable t;
        openTable(t, name + ".dbf");
        EXPECT_EQ(t.Fields[0].AsString(), expected) << c.what;
    }
}

TEST_F(DbfFileTest, DamagedFilesRaiseTheLayerError)
{
    // The sizes behind the cases: the header takes 32 + 2 * 32 + 1 = 97 bytes, each record 1 + 6 +
    // 5 = 12, and the end mark 1, which makes 122. Cutting 6 bytes leaves 116, so the second
    // record, which ends at 121, is short by 5.
    const QByteArray good = dbfBytes({{"ID_", 'C', 6}, {"V", 'N', 5}}, {{"1", "1"}, {"2", "2"}});
    // Overwrites bytes in place and keeps the file's length, so a case damages just the value it
    // names.
    auto with = [&](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Offset 4 holds the record count, 8 the header length, 10 the record length, all low byte
    // first. 32 + 16 is the width of the first field and 32 + 17 the byte after it, which would
    // make a text width of 6 + 64 * 256 = 16390. 32 + 64 is the terminator after two descriptors.
    // The lengths passed to QByteArray are needed because some of the bytes are zero.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"header cut short", good.left(20)},
        {"descriptors cut short", good.left(50)},
        {"records cut short", good.left(good.size() - 6)},
        {"record count beyond the file", with(4, QByteArray("\xFF\xFF\x00\x00", 4))},
        {"huge record count", with(4, QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"header length beyond the file", with(8, QByteArray("\xFF\x7F", 2))},
        {"header length below the minimum", with(8, QByteArray("\x10\x00", 2))},
        {"fields wider than the record", with(32 + 16, QByteArray("\xF0", 1))},
        {"zero record length", with(10, QByteArray("\x00\x00", 2))},
        {"zero field width", with(32 + 16, QByteArray("\x00", 1))},
        {"text field width in two bytes", with(32 + 17, QByteArray("\x40", 1))},
        {"no descriptor terminator", with(32 + 64, QByteArray("X", 1))},
    };
    for (const Case& c : cases) {
        writeFile(path("bad.dbf"), c.bytes);
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName("bad.dbf");
        EXPECT_THROW(t.Open(), EDatabaseError) << c.what;
        EXPECT_FALSE(t.Active()) << c.what;
        // The query reads the same file by its own route, so it has to refuse it as well and not
        // return the records that are still whole.
        TQuery q;
        q.setDatabaseName(dir.path());
        q.SQL.Add("select * from bad.dbf");
        EXPECT_THROW(q.Open(), EDatabaseError) << c.what;
    }
    try {
        writeFile(path("bad.dbf"), good.left(good.size() - 6));
        TTable t;
        openTable(t, "bad.dbf");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("Table bad.dbf is damaged")) << e.message().toStdString();
    }
}

// The values of every record in `fields`, as the data set shows them.
std::vector<QStringList> recordTexts(TDataSet& d, const std::vector<int>& fields)
{
    // Walks the data set from its first record and leaves it at the end. A null comes out as an
    // empty text, so comparing two results does not tell nulls from empty values.
    std::vector<QStringList> rows;
    for (d.First(); !d.Eof(); d.Next()) {
        QStringList row;
        for (int i : fields) row << d.Fields[i].AsString();
        rows.push_back(row);
    }
    return rows;
}

// Every field of a table, by its index.
std::vector<int> allFields(const TTable& t)
{
    std::vector<int> out(std::size_t(t.FieldCount()));
    std::iota(out.begin(), out.end(), 0);
    return out;
}

// A table opened from a damaged file holds only what lies inside the file:
// its field descriptions fit the header, its records the rest, and a text
// value is no longer than its field.
void expectLayoutInsideTheFile(TTable& t, qsizetype fileSize)
{
    // The sum is the least the layout can take: it leaves out the header's terminator and any
    // record bytes that no field covers. The record count is widened before the multiplication,
    // since a damaged count times the record length could overflow an int.
    constexpr qsizetype kFixedHeader = 32, kDescriptor = 32, kDeletedFlag = 1;
    qsizetype recordBytes = kDeletedFlag;
    for (int i = 0; i < t.FieldCount(); ++i) recordBytes += t.Fields[i].Size();
    EXPECT_LE(kFixedHeader + kDescriptor * t.FieldCount() + qsizetype(t.RecordCount()) * recordBytes,
              fileSize)
        << t.FieldCount() << " fields, " << t.RecordCount() << " records of " << recordBytes << " bytes";
    for (t.First(); !t.Eof(); t.Next())
        for (int i = 0; i < t.FieldCount(); ++i)
            if (t.Fields[i].DataType() == TFieldType::ftString) {
                EXPECT_LE(t.Fields[i].AsString().size(), t.Fields[i].Size()) << "field " << i;
            }
}

// Bytes changed at random in the header and field descriptions (and files
// cut short): the table and the query over it either both refuse the file
// with the error that names it, or both read the same records, which lie
// inside the file.
TEST_F(DbfFileTest, RandomlyDamagedHeadersNeverCrash)
{
    const QByteArray good =
        dbfBytes({{"ID_", 'C', 6}, {"V", 'N', 5, 1}, {"OK", 'L', 1}}, {{"1", "1.5", "T"}, {"2", "-2", "F"}});
    const QString refusal = QStringLiteral("Table fuzz.dbf is damaged: ");
    // The seed is fixed and std::mt19937 gives the same sequence on every platform, so a failing
    // round comes back with the same bytes on the next run.
    std::mt19937 rng(2024);
    int opened = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray b = good;
        int changes = 1 + int(rng() % 4);
        // The header with three descriptors and its terminator takes 32 + 3 * 32 + 1 = 129 bytes,
        // so offsets 0 to 129 also reach the deleted flag of the first record. The changes come
        // before the cut because a shortened array might not have the byte to be changed.
        for (int k = 0; k < changes; ++k) b[int(rng() % 130)] = char(rng() & 0xFF); // header and descriptors
        if (rng() % 4 == 0) b.truncate(int(rng() % b.size()));
        writeFile(path("fuzz.dbf"), b);
        SCOPED_TRACE(testing::Message() << "round " << round << ", bytes " << b.toHex().toStdString());
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName("fuzz.dbf");
        TQuery q;
        q.setDatabaseName(dir.path());
        q.SQL.Add("select * from fuzz.dbf");
        try {
            t.Open();
        } catch (const EDatabaseError& e) {
            ++refused;
            EXPECT_TRUE(e.message().startsWith(refusal)) << e.message().toStdString();
            EXPECT_FALSE(t.Active());
            // Once the table has refused the file, the query must refuse it with the very same
            // message, so both report one reason for the damage.
            try {
                q.Open();
                ADD_FAILURE() << "the query opened a file the table refused";
            } catch (const EDatabaseError& qe) {
                EXPECT_EQ(qe.message(), e.message());
            }
            continue;
        }
        ++opened;
        expectLayoutInsideTheFile(t, b.size());
        q.Open();
        // Stops the test here if the counts differ: the indexes compared below come from the
        // table, and one past the query's last field would raise an error instead of showing the
        // difference.
        ASSERT_EQ(q.FieldCount(), t.FieldCount());
        EXPECT_EQ(q.RecordCount(), t.RecordCount());
        const std::vector<int> compared = allFields(t);
        EXPECT_EQ(recordTexts(q, compared), recordTexts(t, compared));
    }
    // The damage reaches both outcomes.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(DbfFileTest, WrittenTableReadsBackTheSame)
{
    CreateTable(path("novo.dbf"), {{"ID_", 'C', 7},
                                   {"NAME1_", 'C', 30},
                                   {"V01", 'N', 14},
                                   {"TAXA", 'N', 10, 2},
                                   {"ATIVO", 'L', 1},
                                   {"DIA", 'D', 8}});
    struct RowIn {
        const char* id;
        const char* name;
        double v;
        const char* taxa;
        bool ativo;
        const char* dia;
    };
    // The numbers as text use both decimal signs, "12,34" and "-0.5"; both are accepted and read
    // back with a comma. 99999999999998 fills the 14 places of V01 exactly. The empty date has to
    // come back as null.
    const RowIn rows[] = {
        {"3550308", "São Paulo", 11253503, "12,34", true, "01/08/2010"},
        {"3304557", "Niterói – Icaraí", 99999999999998, "-0.5", false, ""},
    };
    {
        // This data set ends with its block, so the checks below go through a second one opened on
        // the finished file.
        TTable t;
        openTable(t, "novo.dbf");
        EXPECT_EQ(t.RecordCount(), 0);
        EXPECT_TRUE(t.Eof());
        for (const RowIn& r : rows) {
            t.Append();
            t.Fields[0].setAsString(r.id);
            t.Fields[1].setAsString(QString::fromUtf8(r.name));
            t.Fields[2].setAsFloat(r.v);
            t.Fields[3].setAsString(r.taxa);
            t.Fields[4].setAsString(r.ativo ? "True" : "False");
            t.Fields[5].setAsString(r.dia);
            t.Post();
        }
    }
    TTable t;
    openTable(t, "novo.dbf");
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.Fields[1].AsString(), QString::fromUtf8("São Paulo"));
    EXPECT_EQ(t.Fields[2].AsString(), "11253503");
    EXPECT_EQ(t.Fields[3].AsString(), "12,34");
    EXPECT_EQ(t.Fields[4].AsString(), "True");
    EXPECT_EQ(t.Fields[5].AsString(), "01/08/2010");
    t.Next();
    // "–" is Windows-1252 0x96, outside Latin-1.
    EXPECT_EQ(t.Fields[1].AsString(), QString::fromUtf8("Niterói – Icaraí"));
    EXPECT_EQ(t.Fields[2].AsString(), "99999999999998");
    EXPECT_EQ(t.Fields[3].AsString(), "-0,5");
    EXPECT_TRUE(t.Fields[5].IsNull());
    const QByteArray bytes = readFile(path("novo.dbf"));
    EXPECT_TRUE(bytes.contains(cp1252("Niterói – Icaraí"))) << "stored as Windows-1252";

    // The outside reader is optional. The checks above have already run by now, so without the
    // tool the test is reported as skipped but has still covered the layer's own reading.
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    if (ogrinfo.isEmpty()) GTEST_SKIP() << "ogrinfo is not installed";
    QProcess p;
    p.start(ogrinfo, {"-ro", "-al", "-q", path("novo.dbf")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QString::fromUtf8("NAME1_ (String) = São Paulo"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8("NAME1_ (String) = Niterói – Icaraí"))) << out.toStdString();
    // Which type the tool gives a number field of width 14 without decimals can differ, so the
    // value is accepted under any of three.
    EXPECT_TRUE(out.contains("V01 (Real) = 11253503") || out.contains("V01 (Integer64) = 11253503") ||
                out.contains("V01 (Integer) = 11253503"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("TAXA (Real) = 12.34")) << out.toStdString();
}

TEST_F(DbfFileTest, ValuesThatDoNotFitAreRefused)
{
    CreateTable(path("n.dbf"), {{"N", 'N', 5, 1}, {"C", 'C', 3}});
    TTable t;
    openTable(t, "n.dbf");
    t.Append();
    // With width 5 and one decimal, 12345.0 would need seven characters. A number is refused, not
    // cut, because losing digits would change its value, while a text just loses its end. The
    // refused calls leave the appended record usable, and Post then stores the values that did
    // fit.
    EXPECT_THROW(t.Fields[0].setAsFloat(12345.0), EDatabaseError);
    EXPECT_THROW(t.Fields[0].setAsString("abc"), EDatabaseError);
    t.Fields[0].setAsString("-9,5");
    t.Fields[1].setAsString("abcdef"); // text is cut to the width
    t.Post();
    EXPECT_EQ(t.Fields[0].AsString(), "-9,5");
    EXPECT_EQ(t.Fields[1].AsString(), "abc");
}

TEST_F(DbfFileTest, CreateTableRefusesBadLayouts)
{
    // In order: no fields, a space in a name, a name of eleven characters, two names that differ
    // just in case, a width of zero, four decimals in five places (0.1234 needs six), and a type
    // that cannot be created.
    const QList<QList<TFieldDef>> bad = {
        {},
        {{"A B", 'C', 5}},
        {{"ABCDEFGHIJK", 'C', 5}},
        {{"A", 'C', 5}, {"a", 'N', 5}},
        {{"A", 'C', 0}},
        {{"A", 'N', 5, 4}},
        {{"A", 'M', 10}},
    };
    for (const auto& fields : bad) EXPECT_THROW(CreateTable(path("x.dbf"), fields), EDatabaseError);
    // A refused layout must leave no file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(path("x.dbf")));
}

} // namespace

// The table of a shapefile set claiming 2^31 records: refused with the
// reason the map layers give for it too (one shared check).
// The records in the order of a numeric column, as the ordered queries walk
// them: blanks first, then by value, equal values (0 and -0 among them) in
// file order; deleted records left out. Compared with a stable sort of the
// values written, over many records drawn from a few values.
TEST_F(DbfFileTest, NumericOrderIsBlanksFirstThenValuesWithTiesInFileOrder)
{
    const std::map<QByteArray, double> values = {{"-2.5", -2.5},
                                                 {"-0", 0.0},
                                                 {"0", 0.0},
                                                 {"0.25", 0.25},
                                                 {"3", 3.0},
                                                 {"7", 7.0},
                                                 {"99999999999999", 99999999999999.0}};
    // Eight texts over 3000 records give long runs of equal values, so an order that mixed up ties
    // would show. "-0" and "0" are different texts with the same value and must stay in file order
    // among each other.
    std::vector<QByteArray> texts{""}; // a blank
    for (const auto& [text, value] : values) texts.push_back(text);
    std::mt19937 random(63);
    std::vector<Row> rows;
    std::vector<bool> deleted;
    for (int i = 0; i < 3000; ++i) {
        rows.push_back({QByteArray::number(i), texts[random() % texts.size()]});
        deleted.push_back(random() % 10 == 0);
    }
    QByteArray bytes = dbfBytes({{"ID", 'C', 6}, {"V", 'N', 16, 2}}, rows);
    // A record takes 1 + 6 + 16 = 23 bytes after a header of 97, so the flag of record i is at 97
    // + 23 * i, for example 143 for record 2. An asterisk there marks the record as deleted.
    const int header = 32 + 2 * 32 + 1, record = 1 + 6 + 16;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (deleted[i]) bytes[header + int(i) * record] = '*';
    writeFile(path("o.dbf"), bytes);

    // Holds zero-based positions in the file. Deleted records are left out but still count, so the
    // later ones keep their numbers.
    std::vector<int> expected;
    for (int i = 0; i < int(rows.size()); ++i)
        if (!deleted[std::size_t(i)]) expected.push_back(i);
    const auto blank = [&](int i) { return rows[std::size_t(i)][1].isEmpty(); };
    const auto value = [&](int i) { return values.at(rows[std::size_t(i)][1]); };
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        // Two blanks compare as equal, and the stable sort then keeps them in file order. Blanks
        // have to be settled here, since they have no entry in the map and value() would throw for
        // them.
        if (blank(a) || blank(b)) return blank(a) && !blank(b);
        return value(a) < value(b);
    });
    // Loads the table without a data set, to see the order itself. Column 1 is V. The span does
    // not own its numbers, so it is copied while the table is still held.
    const auto table = detail::TableData::load(path("o.dbf"), QStringLiteral("o.dbf"));
    const std::span<const int> order = table->ascending(1);
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), expected);
}

TEST_F(DbfFileTest, ATableClaimingTwoBillionRecordsIsDamaged)
{
    // The sample is copied so that it opens from the test's own directory like the other tables,
    // and the stored one stays untouched.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BDE_TEST_DATA "/shp_dbf2g.dbf"), path("shp_dbf2g.dbf")));
    try {
        TTable t;
        openTable(t, "shp_dbf2g.dbf");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Table shp_dbf2g.dbf is damaged: the record count is invalid.");
    }
}
