// Tables: named orders, key search, editing, emptying, exclusive access and
// the errors the program's handlers show.
#include "dbf_fixture.h"

#include <bde/bde.h>

#include <gtest/gtest.h>

#include <QDir>

#include <win/path.h>

using namespace bde;
using namespace bde_test;

namespace {

class TableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        // A territorial table: code, name, second text.
        writeFile(dir.filePath("dtb_municipio.dbf"),
                  dbfBytes({{"ID_", 'C', 7}, {"NAME1_", 'C', 30}, {"UF", 'C', 2}},
                           {{"3550308", "Sao Paulo", "SP"},
                            {"1100015", cp1252("Alta Floresta D'Oeste"), "RO"},
                            {"2927408", "Salvador", "BA"},
                            {"3304557", cp1252("Águas Claras"), "RJ"},
                            {"1200013", "acrelandia", "AC"}}));
        // A member table: state, mesoregion, microregion, municipality codes.
        writeFile(dir.filePath("mun.dbf"),
                  dbfBytes({{"C0", 'C', 2}, {"C1", 'C', 4}, {"C2", 'C', 5}, {"C3", 'C', 7}},
                           {{"35", "3515", "35061", "3550308"},
                            {"11", "1102", "11006", "1100015"},
                            {"29", "2905", "29021", "2927408"},
                            {"33", "3306", "33018", "3304557"}}));
    }

    // All three names are set before Open(). An empty index name leaves the records in file order.
    void open(TTable& t, const QString& name, const QString& index = {})
    {
        t.setDatabaseName(dir.path());
        t.setTableName(name);
        t.setIndexName(index);
        t.Open();
    }

    // Starts from the first record whatever the cursor's place and leaves the table at its end, so
    // a test that needs a position must move there again.
    static QStringList walk(TTable& t, int field)
    {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next()) out << t.Fields[field].AsString();
        return out;
    }
};

TEST_F(TableTest, NamedOrdersWalkInTheirOrder)
{
    struct Case {
        const char* table;
        const char* index;
        int field; // field whose texts are compared
        QStringList expected;
    };
    // The code orders differ from the file order in both tables, so an ignored index would show.
    // By name, "acrelandia" comes before "Águas Claras" and "Alta Floresta"; a plain byte order
    // would put the lower-case name after the capitals. The "cont" order of the first table equals
    // its file order, and index names match in any case.
    const Case cases[] = {
        {"dtb_municipio.dbf", "", 0, {"3550308", "1100015", "2927408", "3304557", "1200013"}},
        {"dtb_municipio.dbf", "cod", 0, {"1100015", "1200013", "2927408", "3304557", "3550308"}},
        // Names without regard to case or accents.
        {"dtb_municipio.dbf", "codNOME", 0, {"1200013", "3304557", "1100015", "2927408", "3550308"}},
        {"dtb_municipio.dbf", "codnome", 0, {"1200013", "3304557", "1100015", "2927408", "3550308"}},
        {"dtb_municipio.dbf", "cont", 0, {"3550308", "1100015", "2927408", "3304557", "1200013"}},
        {"mun.dbf", "uf", 3, {"1100015", "2927408", "3304557", "3550308"}},
        {"mun.dbf", "meso", 3, {"1100015", "2927408", "3304557", "3550308"}},
        {"mun.dbf", "MICRO", 3, {"1100015", "2927408", "3304557", "3550308"}},
        {"mun.dbf", "rm", 0, {"11", "29", "33", "35"}},
    };
    for (const Case& c : cases) {
        TTable t;
        open(t, c.table, c.index);
        EXPECT_EQ(walk(t, c.field), c.expected) << c.table << " " << c.index;
    }
}

TEST_F(TableTest, CodeOrderUsesTheIdFieldAndNumbersCompareAsNumbers)
{
    // ID_ is the second field here, so an order by the first field would be noticed. Its numbers
    // must sort 3, 20, 100, where texts would give 100, 20, 3.
    writeFile(dir.filePath("ind.dbf"), dbfBytes({{"NOME", 'C', 10}, {"ID_", 'N', 6}, {"CONT", 'N', 4}},
                                                {{"c", "100", "3"}, {"a", "20", "1"}, {"b", "3", "2"}}));
    TTable t;
    open(t, "ind.dbf", "cod");
    EXPECT_EQ(walk(t, 1), (QStringList{"3", "20", "100"}));
    // The index is changed while the table is open, and the next walk already follows it.
    t.setIndexName("cont");
    EXPECT_EQ(walk(t, 0), (QStringList{"a", "b", "c"}));
    t.setIndexName("codNOME"); // NOME is the name field
    EXPECT_EQ(walk(t, 0), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(t.FindKey("B")); // names match without regard to case
    EXPECT_EQ(t.Fields[1].AsInteger(), 3);
    t.setIndexName("cod");
    EXPECT_TRUE(t.FindKey("20"));
    EXPECT_EQ(t.Fields[0].AsString(), "a");
    // The key is compared by its numeric value, with a comma for the decimals, so "100,0" finds
    // 100. A key that is no number is a miss and not an error.
    EXPECT_TRUE(t.FindKey("100,0"));
    EXPECT_FALSE(t.FindKey("x"));
}

TEST_F(TableTest, FindKeyFindsExactKeysAndLeavesTheCursorOnAMiss)
{
    TTable t;
    open(t, "dtb_municipio.dbf", "cod");
    ASSERT_TRUE(t.FindKey("2927408"));
    EXPECT_EQ(t.Fields[1].AsString(), "Salvador");
    EXPECT_FALSE(t.Eof());
    // A key too short, one too long, an empty one, one with a letter added, and a text that stands
    // in another field than the indexed one.
    const QStringList misses = {"292740", "29274080", "", "2927408x", "Salvador"};
    for (const QString& key : misses) {
        EXPECT_FALSE(t.FindKey(key)) << key.toStdString();
        // A miss must not move the cursor: the record found before is still the current one.
        EXPECT_EQ(t.Fields[1].AsString(), "Salvador") << key.toStdString();
    }
    t.Next(); // the walk goes on in index order from the found record
    EXPECT_EQ(t.Fields[0].AsString(), "3304557");

    TTable plain;
    open(plain, "dtb_municipio.dbf");
    // Without an index there is nothing to search, which is an error of the caller and not a miss,
    // so it throws instead of returning false.
    EXPECT_THROW(plain.FindKey("2927408"), EDatabaseError);
}

TEST_F(TableTest, EditAndAppendAreWrittenAndSeenByOtherTables)
{
    TTable t;
    open(t, "dtb_municipio.dbf", "cod");
    // Both objects are open on one file, this one without an index, so the changes made through
    // the first can be checked in file order.
    TTable other;
    open(other, "dtb_municipio.dbf");
    ASSERT_TRUE(t.FindKey("3550308"));
    t.Edit();
    t.Fields[1].setAsString(QString::fromUtf8("São Paulo"));
    t.Post();
    t.Append();
    t.Fields[0].setAsString("1500107");
    t.Fields[1].setAsString(QString::fromUtf8("Abaetetuba"));
    t.Post();
    // In code order the new record is the third of six; the cursor follows the record there
    // instead of staying at the end.
    EXPECT_EQ(t.Fields[0].AsString(), "1500107"); // the cursor is on the new record
    EXPECT_EQ(t.RecordCount(), 6);
    EXPECT_EQ(walk(t, 0), (QStringList{"1100015", "1200013", "1500107", "2927408", "3304557", "3550308"}));

    // The other table was opened before the writes and sees the new count and the new name without
    // being reopened.
    EXPECT_EQ(other.RecordCount(), 6);
    other.First();
    EXPECT_EQ(other.Fields[1].AsString(), QString::fromUtf8("São Paulo"));
    other.Close();
    t.Close();

    TTable again;
    open(again, "dtb_municipio.dbf", "codNOME");
    // Abaetetuba goes before acrelandia, so the record appended last in the file comes first by
    // name.
    EXPECT_EQ(walk(again, 0),
              (QStringList{"1500107", "1200013", "3304557", "1100015", "2927408", "3550308"}));
}

// Records written between BeginWrites and EndWrites: the file's record count
// follows at EndWrites (or when the table closes while another keeps the
// file), and the file reads back whole.
TEST_F(TableTest, WritesInOneGoUpdateTheFileAtTheirEnd)
{
    const QString path = dir.filePath("dtb_municipio.dbf");
    auto recordsOnDisk = [&] {
        const QByteArray b = readFile(path);
        // The header keeps the record count in bytes 4 to 7, lowest first: 305 is stored as 49 and
        // 1, since 49 + 256 = 305. The casts to quint8 matter because a char may be signed and
        // would turn bytes from 128 up into negative numbers.
        return int(quint8(b[4]) | quint8(b[5]) << 8 | quint8(b[6]) << 16 | quint8(b[7]) << 24);
    };
    auto appendCodes = [](TTable& t, int from, int n) {
        for (int i = from; i < from + n; ++i) {
            t.Append();
            t.Fields[0].setAsString(QString::number(9000000 + i));
            t.Post();
        }
    };
    TTable t;
    open(t, "dtb_municipio.dbf", "cod");
    EXPECT_THROW(TTable().BeginWrites(), EDatabaseError); // closed
    t.BeginWrites();
    appendCodes(t, 0, 300);
    // The table object counts its new records at once, while the header on disk still says 5 until
    // EndWrites().
    EXPECT_EQ(t.RecordCount(), 305);
    EXPECT_EQ(recordsOnDisk(), 5);
    t.EndWrites();
    EXPECT_EQ(recordsOnDisk(), 305);

    TTable other;
    open(other, "dtb_municipio.dbf");
    t.BeginWrites();
    appendCodes(t, 300, 2);
    // Closed without EndWrites(): the count must reach the disk even though the file itself stays
    // open through the other object. It is now 5 + 300 + 2 = 307.
    t.Close(); // the other table keeps the file open
    EXPECT_EQ(recordsOnDisk(), 307);
    other.Close();

    TQuery q;
    q.setDatabaseName(dir.path());
    q.SQL.Add("select count(ID_), max(ID_) from dtb_municipio.dbf");
    q.Open();
    EXPECT_EQ(q.Fields[0].AsInteger(), 307);
    // The last code appended is 9000000 + 301, and it is the largest as a text too, since all
    // codes have seven digits.
    EXPECT_EQ(q.Fields[1].AsString(), "9000301");
    // A header of 129 bytes, 307 records of 40 and the end mark make 12410 bytes, so nothing was
    // left over or written twice.
    EXPECT_EQ(readFile(path).size(), 32 + 3 * 32 + 1 + 307 * (1 + 7 + 30 + 2) + 1);
}

TEST_F(TableTest, PendingEditIsPostedOnMoveAndDiscardedOnClose)
{
    {
        TTable t;
        open(t, "dtb_municipio.dbf");
        t.Edit();
        t.Fields[2].setAsString("XX");
        // Moving on writes the pending change to the first record before the cursor leaves it.
        t.Next(); // posts
        t.Edit();
        t.Fields[2].setAsString("YY");
        t.Close(); // discards
    }
    TTable t;
    open(t, "dtb_municipio.dbf");
    // The first record has the posted XX; the second still has RO, because its edit was open when
    // the table closed.
    EXPECT_EQ(walk(t, 2), (QStringList{"XX", "RO", "BA", "RJ", "AC"}));
}

TEST_F(TableTest, EmptyTableRemovesEveryRecord)
{
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName("dtb_municipio.dbf");
    // Needs just the folder and table name; the table is not open at this point.
    t.EmptyTable(); // closed table
    t.setIndexName("cod");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
    // With no current record a field reads as blank instead of failing.
    EXPECT_EQ(t.Fields[0].AsString(), "");
    EXPECT_FALSE(t.FindKey("3550308"));
    t.Append();
    t.Fields[0].setAsString("1");
    t.Post();
    t.EmptyTable(); // open by this object alone
    EXPECT_EQ(t.RecordCount(), 0);
    t.Close();
    // What is left is the header of 129 bytes and the end mark; the field descriptors are kept.
    EXPECT_EQ(readFile(dir.filePath("dtb_municipio.dbf")).size(), 32 + 3 * 32 + 1 + 1);
}

TEST_F(TableTest, ExclusiveAccessIsRefusedWhileOthersHaveTheTable)
{
    TTable a;
    open(a, "mun.dbf");
    TTable b;
    b.setDatabaseName(dir.path());
    // The spelling differs on purpose of the check: access is counted by file, so a difference in
    // case must not get round it.
    b.setTableName("MUN.DBF"); // the same file, another spelling
    b.setExclusive(true);
    EXPECT_THROW(b.Open(), EDatabaseError);
    // Emptying needs the table for itself, as an exclusive open does.
    EXPECT_THROW(b.EmptyTable(), EDatabaseError);
    a.Close();
    b.Open();
    TTable c;
    c.setDatabaseName(dir.path());
    c.setTableName("mun.dbf");
    // The rule holds the other way as well: an ordinary open fails while another object has
    // exclusive access.
    EXPECT_THROW(c.Open(), EDatabaseError);
    b.Close();
    // The same object opens after its refusal, so a failed Open() leaves nothing behind that
    // blocks the next one.
    c.Open();
    EXPECT_EQ(c.RecordCount(), 4);
}

TEST_F(TableTest, UniqueIndexRefusesDuplicateKeys)
{
    TTable t;
    open(t, "mun.dbf");
    t.IndexDefs.Clear();
    // A refused definition must not be kept; the count of one at the end of the test relies on
    // that.
    EXPECT_THROW(t.IndexDefs.AddIndex("uf2", "C9", ixUnique), EDatabaseError); // no such field
    t.IndexDefs.AddIndex("cod", "C3", ixUnique);
    t.setIndexName("cod");
    EXPECT_EQ(walk(t, 3), (QStringList{"1100015", "2927408", "3304557", "3550308"}));
    t.Append();
    t.Fields[3].setAsString("2927408");
    // The code already belongs to the third record. The refused record stays pending until
    // Cancel() drops it, after which the count is back at four.
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 4);

    t.Append();
    t.Fields[0].setAsString("35");
    t.Fields[3].setAsString("3500105");
    t.Post();
    // State 35 now stands in two records, the first one and the one just appended, so a unique
    // index on C0 cannot be built over the existing data.
    EXPECT_THROW(t.IndexDefs.AddIndex("state", "C0", ixUnique), EDatabaseError);
    EXPECT_EQ(t.IndexDefs.Count(), 1);
}

TEST_F(TableTest, ErrorsHaveOneSentenceMessages)
{
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* message;
    };
    // Stays open through all cases, which use it by reference, so it must be declared before them.
    TTable open1;
    open(open1, "dtb_municipio.dbf");
    const Case cases[] = {
        {"missing table",
         [&] {
             TTable t;
             open(t, "nada.dbf");
         },
         "Table does not exist: nada.dbf."},
        {"missing folder",
         [&] {
             TTable t;
             t.setDatabaseName(dir.filePath("nao_existe"));
             t.setTableName("mun.dbf");
             t.Open();
         },
         "Table does not exist: mun.dbf."},
        {"missing index",
         [&] {
             TTable t;
             open(t, "dtb_municipio.dbf", "nomes");
         },
         "dtb_municipio.dbf: index 'nomes' not found."},
        {"index beyond the fields",
         [&] {
             // With two fields there is none for "micro" to use, so the name is reported as a
             // missing index.
             writeFile(dir.filePath("two.dbf"), dbfBytes({{"A", 'C', 2}, {"B", 'C', 2}}, {}));
             TTable t;
             open(t, "two.dbf", "micro");
         },
         "two.dbf: index 'micro' not found."},
        {"writing while browsing", [&] { open1.Fields[0].setAsString("x"); },
         "dtb_municipio.dbf: dataset not in edit or insert mode."},
        {"missing field", [&] { open1.FieldByName("v99"); }, "dtb_municipio.dbf: field 'v99' not found."},
        {"closed table",
         [&] {
             // Never opened, yet the message names the table that was set.
             TTable t;
             t.setTableName("mun.dbf");
             t.Next();
         },
         "mun.dbf: cannot perform this operation on a closed dataset."},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.what;
        }
    }
    // The failed calls left the table usable and on its first record, and field names match in any
    // case.
    EXPECT_EQ(open1.FieldByName("name1_").AsString(), "Sao Paulo");
}

TEST_F(TableTest, WindowsStylePathsFindTheTable)
{
    QDir(dir.path()).mkpath("Base de Dados");
    writeFile(dir.filePath("Base de Dados/Numcd.DBF"),
              dbfBytes({{"MUN", 'C', 7}, {"DISCO", 'N', 2}}, {{"3550308", "4"}}));
    TTable t;
    // The folder is written with backslashes and in lower case, while on disk it is "Base de
    // Dados" with a file named "Numcd.DBF".
    t.setDatabaseName(QDir::toNativeSeparators(dir.path()).replace('/', '\\') + "\\base de dados");
    t.setTableName("numcd.dbf");
    t.Open();
    EXPECT_EQ(t.Fields[1].AsInteger(), 4);

    // Maps drive C to the test's folder, so a full Windows path leads to the same table. No object
    // holds the mapping, so it has to be cleared by hand at the end.
    win::setDriveRoot('C', dir.path());
    TQuery q;
    q.setDatabaseName("C:\\BASE DE DADOS");
    q.SQL.Add("select DISCO from NUMCD.dbf where MUN = '3550308'");
    q.Open();
    EXPECT_EQ(q.Fields[0].AsInteger(), 4);
    win::clearDriveRoots();
}

TEST_F(TableTest, ClearIndexFlagClearsHeaderByte28OfASoundTableNotOpenElsewhere)
{
    const QString path = dir.filePath("mun.dbf");
    QByteArray bytes = readFile(path);
    bytes[kIndexFlagOffset] = '\x01';
    writeFile(path, bytes);
    ClearIndexFlag(path);
    const QByteArray after = readFile(path);
    EXPECT_EQ(after.at(kIndexFlagOffset), '\0');
    // The flag is also cleared in the copy in memory, so comparing the two arrays shows whether
    // any other byte of the file moved.
    bytes[kIndexFlagOffset] = '\0';
    EXPECT_EQ(after, bytes); // nothing else changed

    TTable open;
    open.setDatabaseName(dir.path());
    open.setTableName("mun.dbf");
    open.Open();
    // A table open in another object is refused, even though that object neither edits nor asks
    // for exclusive access.
    EXPECT_THROW(ClearIndexFlag(path), EDatabaseError);
    open.Close();
    // Three bytes are fewer than the 32 of a dBASE header, so the file cannot be a sound table.
    writeFile(dir.filePath("broken.dbf"), QByteArray("\x03\x01\x02", 3));
    EXPECT_THROW(ClearIndexFlag(dir.filePath("broken.dbf")), EDatabaseError);
    EXPECT_THROW(ClearIndexFlag(dir.filePath("missing.dbf")), EDatabaseError);
}

TEST_F(TableTest, SessionCloseClosesItsDataSets)
{
    TSession session("woxs");
    session.setPrivateDir(dir.path());
    TTable a;
    // The session name has to be set before the table opens; b gets none, so closing the session
    // leaves it open.
    a.setSessionName("woxs");
    open(a, "mun.dbf");
    TTable b;
    open(b, "dtb_municipio.dbf");
    session.Close();
    EXPECT_FALSE(a.Active());
    EXPECT_TRUE(b.Active());
}

} // namespace
