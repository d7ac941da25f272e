// Query texts as the thematic painters write them, run over dBASE tables.
#include "dbf_fixture.h"

#include <bde/bde.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

using namespace bde;
using namespace bde_test;

namespace {

// The statistics texts of the numeric painter, line by line.
void addSentinelConditions(TQuery& q, const QString& f)
{
    q.SQL.Add("where");
    q.SQL.Add(f + "<> 99999999999999");
    // The codes need 64 bits. The loop adds fourteen lines, 99999999999998 down to 99999999999985;
    // with "where" and the first condition the text grows by sixteen lines.
    for (qint64 code = 99999999999998; code >= 99999999999985; --code)
        q.SQL.Add("and " + f + "<> " + QString::number(code));
}

// Replaces the whole text, so a query that has already run can be passed again; the database name
// is left to prepare().
void statisticsQuery(TQuery& q, const QString& f, const QString& table)
{
    q.SQL.Clear();
    // The blank after the last bracket and the one before "from" both stay, so the line has two
    // blanks there, and the statistics test compares it literally.
    q.SQL.Add("Select min(" + f + "), " + "max(" + f + "), " + "count(" + f + ") " + " from " + table);
    addSentinelConditions(q, f);
}

void statisticsQueryWithMean(TQuery& q, const QString& f, const QString& table)
{
    q.SQL.Clear();
    // Puts the sum in field 3, the mean in field 4 and varian in field 5. The last expression
    // mixes a row's own value with the mean of all rows, so it is no plain aggregate.
    q.SQL.Add("Select min(" + f + "), " + "max(" + f + "), " + "count(" + f + "), " + "sum(" + f + "), " +
              "avg(" + f + "), " + "((" + f + ") - avg(" + f + ")) * " + "((" + f + ") - avg(" + f + "))" +
              " as varian " + " from " + table);
    addSentinelConditions(q, f);
}

// GoogleTest builds a new fixture for each test, so each has its own folder and table. The table
// has 21 records: six named units, of which Alta Floresta holds the code 99999999999999, and
// fifteen code rows. That leaves five real values, and 99999999999999 stands in two records; the
// counts expected below rest on this.
class QueryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString table = "ini_municipio.dbf";

    void SetUp() override
    {
        std::vector<Row> rows = {
            {"3550308", "Sao Paulo", "1125"}, {"3304557", cp1252("Niterói"), "480"},
            {"2927408", "Salvador", "-35"},   {"1100015", "Alta Floresta", "99999999999999"},
            {"3500000", "Estado SP", "700"}, // a "0000" code counts in the aggregates
            {"4106902", "Curitiba", "2"},
        };
        // Every sentinel code once.
        for (qint64 code = 99999999999999; code >= 99999999999985; --code)
            rows.push_back({QByteArray::number(code % 10000000), "Sem dado", QByteArray::number(code)});
        // The code rows take the last seven digits of their code as ID_, 9999999 down to 9999985,
        // so they differ from the six ids above and sort after them.
        writeMunicipalTable(dir.filePath(table), rows);
        // The query cache outlives a single test, so it is emptied before the test's first query.
        ClearQueryCache();
    }

    // Marks the fifth record of a table written by writeMunicipalTable as
    // deleted.
    void deleteFifthRecord(const QString& name)
    {
        QByteArray bytes = readFile(dir.filePath(name));
        // The header takes 32 + 3 * 32 + 1 = 129 bytes and a record 62: the deletion mark, then
        // fields of 7, 40 and 14. These widths must follow the layout that writeMunicipalTable
        // writes.
        const int header = 32 + 3 * 32 + 1, record = 1 + 7 + 40 + 14;
        // Records count from 0 here, so the fifth one's mark is at byte 129 + 4 * 62 = 377. An
        // asterisk there marks a dBASE record as deleted while its bytes stay in the file.
        bytes[header + 4 * record] = '*';
        writeFile(dir.filePath(name), bytes);
    }

    // Closes the query but keeps its SQL text, so a test can call this and Open() to run the same
    // text again, as ChangedFileIsReadAgain does. A test that wants another text must clear or
    // replace it.
    void prepare(TQuery& q)
    {
        q.setDatabaseName(dir.path());
        q.Close();
    }

    // The result of `sql`: the names and types of its fields, then its rows.
    QStringList resultRows(const QString& sql)
    {
        TQuery q;
        prepare(q);
        q.SQL.setText(sql);
        q.Open();
        QString fields;
        for (int f = 0; f < q.FieldCount(); ++f)
            fields += QStringLiteral("%1:%2 ").arg(q.Fields[f].FieldName()).arg(int(q.Fields[f].DataType()));
        QStringList out{fields};
        for (; !q.Eof(); q.Next()) {
            QString row;
            for (int f = 0; f < q.FieldCount(); ++f)
                row += (q.Fields[f].IsNull() ? QStringLiteral("<null>") : q.Fields[f].AsString()) + u'|';
            out << row;
        }
        return out;
    }

    // The program writes the value of the unit `code` through a table.
    void writeValue(const char* code, double value)
    {
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(table);
        // FindKey searches the current index, and "cod" orders this table by ID_, so the key is
        // the unit's code.
        t.setIndexName("cod");
        t.Open();
        // A missing code ends this helper before anything is edited, but the calling test goes on,
        // since ASSERT leaves just the function it stands in.
        ASSERT_TRUE(t.FindKey(code));
        t.Edit();
        t.Fields[2].setAsFloat(value);
        t.Post();
        t.Close();
    }
};

TEST_F(QueryTest, StatisticsQueriesExcludeTheFifteenCodes)
{
    TSession session("woxs");
    session.setPrivateDir(dir.path());
    TQuery q;
    // The name ties the query to the session above, which is what lets session.Close() close it at
    // the end.
    q.setSessionName("woxs");
    prepare(q);
    statisticsQuery(q, "v01", table);
    ASSERT_EQ(q.SQL[0], "Select min(v01), max(v01), count(v01)  from ini_municipio.dbf");
    // One select line, one "where" and fifteen conditions.
    ASSERT_EQ(q.SQL.Count(), 17);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields[0].AsFloat(), -35);
    EXPECT_EQ(q.Fields[1].AsFloat(), 1125);
    // Of the 21 records, sixteen hold a code: the fifteen generated rows and Alta Floresta. The
    // values 1125, 480, -35, 700 and 2 remain.
    EXPECT_EQ(q.Fields[2].AsInteger(), 5);

    prepare(q);
    statisticsQueryWithMean(q, "v01", table);
    q.Open();
    EXPECT_EQ(q.Fields[0].AsFloat(), -35);
    EXPECT_EQ(q.Fields[1].AsFloat(), 1125);
    EXPECT_EQ(q.Fields[2].AsInteger(), 5);
    EXPECT_EQ(q.Fields[3].AsFloat(), 2272);
    // The sum is 1125 + 480 - 35 + 700 + 2 = 2272, and 2272 / 5 = 454.4. Read as text, the same
    // field has a decimal comma.
    EXPECT_DOUBLE_EQ(q.Fields[4].AsFloat(), 454.4);
    EXPECT_EQ(q.Fields[4].AsString(), "454,4");
    EXPECT_EQ(q.FieldCount(), 6);
    session.Close();
    // The query was never closed by name; closing the session it belongs to did it.
    EXPECT_FALSE(q.Active());
}

TEST_F(QueryTest, OrderedValueQueryReturnsEveryRowInValueOrder)
{
    TQuery q;
    prepare(q);
    q.SQL.Add("SELECT ID_,NAME1_,v01 from " + table);
    q.SQL.Add("order by v01");
    q.Open();
    // There is no condition here, so the sixteen code records are in the result too.
    ASSERT_EQ(q.RecordCount(), 21);
    QStringList ids, values;
    for (q.First(); !q.Eof(); q.Next()) {
        ids << q.Fields[0].AsString();
        values << q.Fields[2].AsString();
    }
    // The five real values come first in numeric order; as texts, "1125" would stand before "2".
    EXPECT_EQ(ids.mid(0, 5), (QStringList{"2927408", "4106902", "3304557", "3500000", "3550308"}));
    EXPECT_EQ(values.mid(0, 5), (QStringList{"-35", "2", "480", "700", "1125"}));
    // The codes follow, as their texts, the largest last.
    EXPECT_EQ(values[5], "99999999999985");
    // Two records hold this code, so the check is on the value and not on which of the two comes
    // last.
    EXPECT_EQ(values.last(), "99999999999999");
    q.First();
    q.Next();
    q.Next();
    // The third row is the one with 480. Its name is stored in Windows-1252 and must come back as
    // Unicode, accent included.
    EXPECT_EQ(q.Fields[1].AsString(), QString::fromUtf8("Niterói"));
}

// Texts read row by row are the caller's own: changing one leaves the others
// and the query's rows as they were, and they outlive the query's close and
// its next result.
TEST_F(QueryTest, TextsReadRowByRowStayWholeAfterChangesAndTheClose)
{
    TQuery q;
    prepare(q);
    q.SQL.Add("SELECT ID_,NAME1_ from " + table);
    q.SQL.Add("order by ID_");
    q.Open();
    QStringList ids, names;
    for (q.First(); !q.Eof(); q.Next()) {
        ids << q.Fields[0].AsString();
        names << q.Fields[1].AsString();
    }
    ASSERT_EQ(ids.size(), 21);
    // The copy shares its characters with ids until ids is changed, so the edits below also test
    // that a write detaches the text first.
    const QStringList idsRead = ids;
    // Three kinds of change: growing a text, writing a character in place and dropping the
    // content.
    ids[0].append(QStringLiteral("-changed"));
    ids[1][0] = u'x';
    ids[2].clear();
    q.First();
    EXPECT_EQ(q.Fields[0].AsString(), idsRead[0]);
    q.Next();
    EXPECT_EQ(q.Fields[0].AsString(), idsRead[1]);
    EXPECT_EQ(ids[0], idsRead[0] + QStringLiteral("-changed"));
    EXPECT_EQ(ids[1].mid(1), idsRead[1].mid(1));
    // The first three texts were changed above, so the comparison with the texts as read starts at
    // 3.
    for (int i = 3; i < ids.size(); ++i) EXPECT_EQ(ids[i], idsRead[i]) << i;

    // The second result is read to its end and closed while the first one's texts are still held,
    // so storage reused by the query would show up in the comparison below.
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT NAME1_ from " + table);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) q.Fields[0].AsString();
    q.Close();
    for (int i = 3; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], idsRead[i]) << i;
        // Each text ends with its terminating zero, as a text's characters do.
        EXPECT_EQ(ids[i].utf16()[ids[i].size()], 0) << i;
    }
    // This list was never edited, so it also shows that names survive both closes.
    EXPECT_TRUE(names.contains(QString::fromUtf8("Niterói")));
}

// A query's rows are its own copy, taken when it opened: the file written
// anew and read by another query, the engine's tables dropped, and the file
// cut short by another program leave them as they were; the next query
// tells that the file is damaged.
TEST_F(QueryTest, AResultsRowsAreACopyTakenWhenItOpens)
{
    const QString file = dir.filePath("ini_k.dbf");
    writeMunicipalTable(file, {{"a", "Antes", "2"}, {"b", cp1252("Três"), "1"}, {"c", "", "3"}});
    // Sorting by v01 makes the result's order differ from the file's order in the first version: b
    // has 1 and a has 2, though a is written first.
    auto open = [&](TQuery& q) {
        prepare(q);
        q.SQL.setText("select ID_, NAME1_ from ini_k.dbf order by v01");
        q.Open();
    };
    auto rows = [](TQuery& q) {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields[0].AsString() + u'|' +
                       (q.Fields[1].IsNull() ? QStringLiteral("<null>") : q.Fields[1].AsString());
        return out;
    };
    TQuery before;
    open(before);
    // The file is replaced while the first query is still open on its result; the new version has
    // one record more and no id in common with the old one.
    writeMunicipalTable(file,
                        {{"x", "Novo", "1"}, {"y", "Outro", "2"}, {"z", "Mais", "3"}, {"w", "Fim", "4"}});
    TQuery after;
    open(after);
    // Both queries are open at this point, so rows fetched from the engine on demand would be lost
    // here.
    ClearQueryCache();
    // Três has the value 1, Antes 2 and the blank name 3. A blank text field reads as null, hence
    // the mark for c.
    EXPECT_EQ(rows(before), (QStringList{QString::fromUtf8("b|Três"), "a|Antes", "c|<null>"}));
    EXPECT_EQ(rows(after), (QStringList{"x|Novo", "y|Outro", "z|Mais", "w|Fim"}));
    EXPECT_EQ(before.Fields[1].DataType(), TFieldType::ftString);

    QFile cut(file);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Keeps 129 header bytes and one record of 62, 191 bytes in all, while the header still counts
    // four records.
    ASSERT_TRUE(cut.resize(32 + 3 * 32 + 1 + (1 + 7 + 40 + 14)));
    cut.close();
    // The rows are walked again from the first one, after the file no longer holds them.
    EXPECT_EQ(rows(before), (QStringList{QString::fromUtf8("b|Três"), "a|Antes", "c|<null>"}));
    EXPECT_EQ(rows(after), (QStringList{"x|Novo", "y|Outro", "z|Mais", "w|Fim"}));
    TQuery damaged;
    try {
        open(damaged);
        FAIL() << "a damaged table was read";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("is damaged")) << e.message().toStdString();
    }
}

// A result whose texts fill many blocks: every text whole, names with and
// without accents, number texts and codes, across the blocks' ends.
TEST_F(QueryTest, TextsAcrossManyBlocksStayWhole)
{
    std::vector<Row> rows;
    QStringList expected;
    constexpr int kRows = 3000;
    for (int i = 0; i < kRows; ++i) {
        // Starting at 1000000 keeps the ids at seven digits, the width of ID_ in this table.
        const QByteArray id = QByteArray::number(1000000 + i);
        // Each third row, beginning with row 0, has the accented name, so texts that need
        // conversion alternate with plain ones.
        const char* name = i % 3 ? "Sao Joao do Norte" : "São João do Sul";
        // The values fall as the ids rise: row 0 has 3000 and row 2999 has 1. Ordering by v01
        // therefore reverses the file, which is why the expected list is built from the last row
        // back.
        rows.push_back({id, cp1252(name), QByteArray::number(kRows - i)});
    }
    for (int i = kRows - 1; i >= 0; --i)
        expected << QStringLiteral("%1|%2|%3")
                        .arg(1000000 + i)
                        .arg(QString::fromUtf8(i % 3 ? "Sao Joao do Norte" : "São João do Sul"))
                        .arg(kRows - i);
    writeMunicipalTable(dir.filePath("ini_m.dbf"), rows);
    TQuery q;
    prepare(q);
    q.SQL.setText("select ID_, NAME1_, v01 from ini_m.dbf order by v01");
    q.Open();
    QStringList got;
    for (; !q.Eof(); q.Next())
        got << q.Fields[0].AsString() + u'|' + q.Fields[1].AsString() + u'|' + q.Fields[2].AsString();
    EXPECT_EQ(got, expected);
}

// Rows of one value share its text: every row still reads its own text,
// forward and backward, with blanks and other values between.
TEST_F(QueryTest, RepeatedValuesReadTheirOwnTextsInEveryOrder)
{
    // The value 3 stands three times and -2,5 twice, not next to each other in the file, with a
    // blank and a zero among them.
    writeMunicipalTable(dir.filePath("ini_r.dbf"), {{"a", "A", "3"},
                                                    {"b", "B", "3"},
                                                    {"c", "C", ""},
                                                    {"d", "D", "-2,5"},
                                                    {"e", "E", "3"},
                                                    {"f", "F", "-2,5"},
                                                    {"g", "G", "0"}});
    TQuery q;
    prepare(q);
    // Selecting v01 twice checks that two fields of one row can read the same stored text.
    q.SQL.setText("select v01, v01, ID_ from ini_r.dbf order by v01");
    q.Open();
    auto row = [&] {
        // The null check is made on the first column alone; the second copy of a blank value reads
        // as an empty text, so row c becomes "<null>||c".
        return (q.Fields[0].IsNull() ? QStringLiteral("<null>") : q.Fields[0].AsString()) + u'|' +
               q.Fields[1].AsString() + u'|' + q.Fields[2].AsString();
    };
    QStringList forward, backward;
    for (q.First(); !q.Eof(); q.Next()) forward << row();
    // The loop has no condition because the first row must be taken before the walk stops.
    // Prepending puts the rows back in forward order, so one expected list serves both directions.
    for (q.Last();; q.Prior()) {
        backward.prepend(row());
        if (q.Bof() || q.RecNo() == 1) break;
    }
    // The blank comes first, then -2,5, 0 and 3; rows of equal value keep their file order, as d
    // before f and a before b before e.
    const QStringList expected{"<null>||c", "-2,5|-2,5|d", "-2,5|-2,5|f", "0|0|g", "3|3|a", "3|3|b", "3|3|e"};
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
}

TEST_F(QueryTest, CategoryQueryExcludesOnlyTheFirstCode)
{
    TQuery q;
    prepare(q);
    q.SQL.Add("SELECT ID_,NAME1_,v01 from " + table);
    q.SQL.Add("where");
    q.SQL.Add("v01<> 99999999999999");
    q.SQL.Add("order by v01");
    q.Open();
    // The condition drops two of the 21 records, Alta Floresta and the generated row, as both hold
    // 99999999999999. The other fourteen codes stay in, so the last row has the next one down.
    EXPECT_EQ(q.RecordCount(), 19);
    q.Last();
    EXPECT_EQ(q.Fields[2].AsString(), "99999999999998");
}

TEST_F(QueryTest, NamesMatchWithoutRegardToCase)
{
    TQuery q;
    prepare(q);
    // The folder is given with a backslash at its end, which must not keep the table from being
    // found.
    q.setDatabaseName(QDir::toNativeSeparators(dir.path()) + "\\");
    // Table, field and function names all differ in case from the file's; the quoted value is a
    // plain code, so case plays no part in the match.
    q.SQL.Add("select count(V01), MAX(name1_) from INI_MUNICIPIO.DBF where Id_ = '3550308'");
    q.Open();
    EXPECT_EQ(q.Fields[0].AsInteger(), 1);
    EXPECT_EQ(q.Fields[1].AsString(), "Sao Paulo");
}

TEST_F(QueryTest, TableNamesMayBeginWithDigits)
{
    // Such a name starts like a number, so the text must be read as a table name whole. It is
    // asked for with and without its extension, and the second file in another case than on disk.
    writeMunicipalTable(dir.filePath("3550308.dbf"), {{"1", "a", "4"}, {"2", "b", "6"}});
    writeMunicipalTable(dir.filePath("3550308U2010.DBF"), {{"1", "a", "8"}});
    // The mean of 4 and 6 is 5 with either spelling of the first table; 8 can come from the second
    // table alone.
    const std::pair<const char*, double> cases[] = {
        {"select avg(v01) from 3550308.dbf", 5},
        {"select avg(v01) from 3550308", 5},
        {"select max(v01) from 3550308u2010.dbf", 8},
    };
    for (auto [sql, expected] : cases) {
        TQuery q;
        prepare(q);
        q.SQL.Add(sql);
        q.Open();
        EXPECT_EQ(q.Fields[0].AsFloat(), expected) << sql;
    }
}

TEST_F(QueryTest, NothingLeftGivesCountZeroAndEmptyAggregates)
{
    writeMunicipalTable(dir.filePath("ini_vazio.dbf"),
                        {{"1", "a", "99999999999990"}, {"2", "b", "99999999999999"}});
    TQuery q;
    prepare(q);
    // Both records hold codes, so the conditions leave no row at all; the aggregates still give
    // one row.
    statisticsQuery(q, "v01", "ini_vazio.dbf");
    q.Open();
    EXPECT_EQ(q.Fields[2].AsInteger(), 0);
    // Minimum and maximum of nothing are null, not zero. A null field reads as an empty text and
    // as the number 0, so callers need IsNull() to tell it from a real 0.
    EXPECT_TRUE(q.Fields[0].IsNull());
    EXPECT_EQ(q.Fields[0].AsString(), "");
    EXPECT_EQ(q.Fields[0].AsFloat(), 0);
}

// A table written since a query read it is read anew by the next one; a
// write of the program is seen also when the file's size and time stay as
// they were (a clock too coarse to tell).
TEST_F(QueryTest, ChangedFileIsReadAgain)
{
    TQuery q;
    prepare(q);
    statisticsQuery(q, "v01", table);
    q.Open();
    EXPECT_EQ(q.Fields[1].AsFloat(), 1125);

    writeValue("3550308", 5000);

    // The SQL text is kept from the first run, so the same text must now give the new value.
    prepare(q);
    q.Open();
    EXPECT_EQ(q.Fields[1].AsFloat(), 5000);

    const QByteArray file = QFile::encodeName(dir.filePath(table));
    // Taken after the write of 5000 and before the next one, so it describes the file as the last
    // query read it.
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);
    writeValue("3550308", 1500);
    // Puts back the access and modification times taken before the write. The field has a fixed
    // width, so 1500 in place of 5000 leaves the size alone as well, and neither can reveal the
    // change.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file.constData(), &after), 0);
    // Checks the premise: had the size changed, a size comparison would be enough and the case
    // would prove nothing.
    ASSERT_EQ(after.st_size, before.st_size);
    prepare(q);
    q.Open();
    EXPECT_EQ(q.Fields[1].AsFloat(), 1500);
}

TEST_F(QueryTest, UnsafeOrBrokenTextsAreRefused)
{
    QDir(dir.path()).mkpath("sub");
    // This table does exist, so the refusals of "sub.outra" and "sub/outra.dbf" below are not for
    // want of a file.
    writeMunicipalTable(dir.filePath("sub/outra.dbf"), {{"1", "a", "1"}});
    writeFile(dir.filePath("notas.txt"), "texto");
    struct Case {
        const char* sql;
        const char* message; // nullptr: any message
    };
    // Texts with an exact message pin what the user reads; for the others it is enough that an
    // EDatabaseError comes out. Any other exception type would end the test.
    const Case cases[] = {
        {"select min(v99) from ini_municipio.dbf", "Field 'v99' not found."},
        {"select v01 from nada.dbf", "Table does not exist: nada.dbf."},
        {"select v01 from notas.txt", nullptr}, // not a table
        {"select v01 from sub.outra", "Table does not exist: sub.outra."},
        {"select v01 from \"sub/outra.dbf\"", nullptr},
        {"select v01 from \"../ini_municipio.dbf\"", nullptr},
        {"select v01 from ini_municipio.dbf; drop table x", nullptr},
        {"select v01 from ini_municipio.dbf -- comment", nullptr},
        {"select load_extension('x') from ini_municipio.dbf", "Function 'load_extension' is not supported."},
        {"attach database 'x' as y", "Invalid SQL statement: only SELECT statements can be run."},
        {"delete from ini_municipio.dbf", "Invalid SQL statement: only SELECT statements can be run."},
        {"select v01 from ini_municipio.dbf where name1_ = 'a", nullptr},
        {"select \"v01\" from ini_municipio.dbf where \"nope\" = 1", "Field 'nope' not found."},
        {"select v01 from ini_municipio.dbf union select v01 from temp.sqlite_master", nullptr},
        {"select from", nullptr},
        {"", "No SQL statement available."},
    };
    for (const Case& c : cases) {
        TQuery q;
        prepare(q);
        q.SQL.Add(QString::fromUtf8(c.sql));
        try {
            q.Open();
            ADD_FAILURE() << c.sql << ": no error";
        } catch (const EDatabaseError& e) {
            if (c.message) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.sql;
            }
        }
        // A failed Open() must leave the query closed.
        EXPECT_FALSE(q.Active()) << c.sql;
    }
    // Quoted values are only values.
    TQuery q;
    prepare(q);
    // Doubled quotes stand for one quote inside the value, so the condition looks for a unit named
    // x' or '1'='1 and finds none. If the value ended at the first doubled quote, the "or" would
    // hold for all rows and the count would be 21.
    q.SQL.Add("select count(*) from ini_municipio.dbf where NAME1_ = 'x'' or ''1''=''1'");
    q.Open();
    EXPECT_EQ(q.Fields[0].AsInteger(), 0);
}

TEST_F(QueryTest, OrderAndConditionsKeepTheirSqlMeaning)
{
    // Blank values, a deleted record, equal values.
    writeMunicipalTable(
        dir.filePath("ini_b.dbf"),
        {{"a", "", "5"}, {"b", "", ""}, {"c", "", "-1"}, {"d", "", "5"}, {"e", "", "7"}, {"f", "", ""}});
    deleteFifthRecord("ini_b.dbf"); // "e"

    auto column = [&](const QString& sql) {
        TQuery q;
        prepare(q);
        q.SQL.Add(sql);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) out << q.Fields[0].AsString();
        return out;
    };
    // Blanks sort first, and equal values keep their file order: b and f, then c with -1, then a
    // and d with 5. The deleted e is absent.
    EXPECT_EQ(column("select ID_ from ini_b.dbf order by v01"), (QStringList{"b", "f", "c", "a", "d"}));
    // Largest first, blanks last; equal values in either order.
    const QStringList desc = column("select ID_ from ini_b.dbf order by v01 desc");
    // The ranges below index up to the fifth row, so a shorter result must stop the test.
    ASSERT_EQ(desc.size(), 5);
    EXPECT_EQ(QSet<QString>(desc.begin(), desc.begin() + 2), (QSet<QString>{"a", "d"}));
    EXPECT_EQ(desc[2], "c");
    EXPECT_EQ(QSet<QString>(desc.begin() + 3, desc.end()), (QSet<QString>{"b", "f"}));
    // A comparison with a blank value is not true in SQL, so b and f drop out along with a and d,
    // and c alone is left.
    EXPECT_EQ(column("select ID_ from ini_b.dbf where v01 <> 5 order by ID_"), (QStringList{"c"}));
    EXPECT_EQ(column("select ID_ from ini_b.dbf where v01 <> 5 and v01 <> -1"), QStringList{});
    // The second condition brings b back although its comparison with 5 is not true: one true side
    // is enough for "or".
    EXPECT_EQ(column("select ID_ from ini_b.dbf where v01 <> 5 or ID_ = 'b' order by ID_"),
              (QStringList{"b", "c"}));
    // The quoted number is compared as a number, since v01 is a numeric field; compared as a text,
    // a number would differ from it and a and d would stay in.
    EXPECT_EQ(column("select ID_ from ini_b.dbf where v01 <> '5'"), (QStringList{"c"}));
    EXPECT_EQ(column("select count(*) from ini_b.dbf"), QStringList{"5"});

    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName("ini_b.dbf");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 5); // the deleted record is not shown
}

// The name with the cedilla is refused as well, so letters outside ASCII do not count as plain.
TEST(QueryIdentifiers, OnlyPlainNamesAreIdentifiers)
{
    const std::pair<const char*, bool> cases[] = {
        {"v01", true},  {"ID_", true},   {"ini_municipio", true}, {"", false},     {"a b", false},
        {"a;b", false}, {"a\"b", false}, {"ção", false},          {"../x", false},
    };
    for (auto [name, ok] : cases) EXPECT_EQ(IsValidIdentifier(QString::fromUtf8(name)), ok) << name;
}

} // namespace

// ---- Hostile query texts and table names ------------------------------------------------

namespace {

// A file that cannot be opened gives an empty text rather than an error, so the tests check the
// SQL line they got before they run it.
QString dataText(const char* name)
{
    QFile f(QStringLiteral(BDE_TEST_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The limit is set through a static function and so holds beyond one query. The destructor puts
// the default back also when an assertion returns early or an exception passes; it does not
// restore an earlier custom limit, so scopes must not be nested.
struct ResultLimitScope {
    explicit ResultLimitScope(std::size_t bytes) { TQuery::SetResultMemoryLimit(bytes); }
    ~ResultLimitScope() { TQuery::SetResultMemoryLimit(TQuery::kDefaultResultMemoryLimit); }
};

} // namespace

TEST_F(QueryTest, AnEmptyTextIsAnEmptyValue)
{
    TQuery q;
    prepare(q);
    // Trimming removes the line end of the data file, which would otherwise be part of the
    // statement.
    q.SQL.setText(dataText("sql_empty_text.sql").trimmed());
    ASSERT_EQ(q.SQL[0], "select ''");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields[0].AsString(), "");
}

// Texts of a UTF-8 table read as UTF-8 decoding gives them, whatever their
// bytes: a byte order mark dropped, bad and cut sequences replaced, accents
// kept; in the value order and in the engine's walk alike.
TEST_F(QueryTest, TextsOfAnyBytesReadAsUtf8DecodingGivesThem)
{
    // The first text is split in two literals because a hexadecimal escape takes in all hex digits
    // after it: written as one, the "abc" would be read as part of the last escape.
    const std::vector<QByteArray> names = {"\xEF\xBB\xBF"
                                           "abc",
                                           "a\xC3",
                                           "S\xC3\xA3o Jo\xC3\xA3o",
                                           "\xF0\x9F\x98\x80x",
                                           "\xED\xA0\x80",
                                           "\xC0\x80z",
                                           "\xFF"};
    std::vector<Row> rows;
    QStringList expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        rows.push_back({QByteArray::number(qulonglong(i)), names[i], QByteArray::number(qulonglong(i))});
        // The expected text comes from Qt's own decoder on the same bytes, so the test asks for
        // agreement with it and not for particular replacement characters.
        expected << QString::fromUtf8(names[i]);
    }
    writeMunicipalTable(dir.filePath("ini_u.dbf"), rows);
    // The .cpg file beside the table names its code page; it must have the same base name.
    writeFile(dir.filePath("ini_u.cpg"), "UTF-8");
    // The condition in the second text holds for all rows but gives the query a where clause,
    // which orderedColumns refuses. Both ways of reading thus meet the same bytes and must give
    // the same texts.
    for (const char* sql : {"select NAME1_ from ini_u.dbf order by v01",
                            "select NAME1_ from ini_u.dbf where ID_ <> 'zz' order by v01"}) {
        TQuery q;
        prepare(q);
        q.SQL.setText(QString::fromLatin1(sql));
        q.Open();
        QStringList got;
        for (; !q.Eof(); q.Next()) got << q.Fields[0].AsString();
        EXPECT_EQ(got, expected) << sql;
    }
}

TEST_F(QueryTest, ATableFileNamedWithACommaIsOneTableNeverAJoin)
{
    writeMunicipalTable(dir.filePath("y.dbf"), {{"1", "Um", "1"}, {"2", "Dois", "2"}});
    // The name has a comma and a blank in it. Its values 10 to 30 and its three records differ
    // from those of the two tables it seems to list, so the results tell which was read.
    writeMunicipalTable(dir.filePath("ini_municipio.dbf, y.dbf"),
                        {{"1", "Um", "10"}, {"2", "Dois", "20"}, {"3", "Tres", "30"}});
    TQuery q;
    prepare(q);
    q.SQL.setText(dataText("sql_table_comma_join.sql").trimmed());
    ASSERT_TRUE(q.SQL[0].endsWith("from ini_municipio.dbf, y.dbf")) << q.SQL[0].toStdString();
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields[0].AsFloat(), 10);
    EXPECT_EQ(q.Fields[1].AsFloat(), 30);
    EXPECT_EQ(q.Fields[2].AsInteger(), 3);

    // Without such a file the two names are still two tables.
    QFile::remove(dir.filePath("ini_municipio.dbf, y.dbf"));
    // With the comma file gone the same words mean a join without a condition: 21 records times
    // the 2 of y.dbf gives 42.
    prepare(q);
    q.SQL.setText("select count(*) from ini_municipio.dbf, y.dbf");
    q.Open();
    EXPECT_EQ(q.Fields[0].AsInteger(), 21 * 2);
}

TEST_F(QueryTest, AResultOverTheMemoryLimitStopsWithAClearError)
{
    // The default, 2^30 bytes, is checked before the scope below lowers it.
    EXPECT_EQ(TQuery::ResultMemoryLimit(), std::size_t(1) << 30);
    writeMunicipalTable(dir.filePath("y.dbf"), {{"1", "Um", "1"}, {"2", "Dois", "2"}});
    ResultLimitScope limit(4096);
    TQuery q;
    prepare(q);
    // Three copies of the table without a condition give 21 * 21 * 21 = 9261 rows. Even at one
    // byte for each of the two values that is 18522 bytes, well over 4096.
    q.SQL.setText("select a.v01, b.v01 from ini_municipio.dbf a, ini_municipio.dbf b, ini_municipio.dbf c");
    try {
        q.Open();
        FAIL() << "a result over the limit was kept";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("larger than the memory limit of 4096 bytes"))
            << e.message().toStdString();
    }
    EXPECT_FALSE(q.Active());
    // A small result stays within the limit.
    prepare(q);
    // Run under the same low limit and on the same query object, so the failed result must not
    // count against the next one.
    q.SQL.setText("select count(*) from y.dbf");
    q.Open();
    EXPECT_EQ(q.Fields[0].AsInteger(), 2);
}

// A logical field reads through a query as the table reads it: "True" or
// "False" (1 or 0 as a number), blank for an unset one, and it still
// compares as a number in the conditions.
TEST_F(QueryTest, LogicalFieldsReadAsTheTableReadsThem)
{
    writeFile(dir.filePath("flags.dbf"),
              dbfBytes({{"ID_", 'C', 3}, {"OK", 'L', 1}},
                       {{"a", "T"}, {"b", "F"}, {"c", "?"}, {"d", "y"}, {"e", "n"}}));
    // The table is read first and its texts are checked by themselves; they then serve as the
    // measure for the query.
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName("flags.dbf");
    t.Open();
    QStringList fromTable;
    for (; !t.Eof(); t.Next()) fromTable << t.Fields[1].AsString();
    t.Close();
    EXPECT_EQ(fromTable, QStringList({"True", "False", "", "True", "False"}));

    TQuery q;
    prepare(q);
    q.SQL.Add("select ID_, OK from flags");
    q.Open();
    EXPECT_EQ(q.Fields[1].DataType(), TFieldType::ftBoolean);
    QStringList fromQuery;
    std::vector<double> numbers;
    for (; !q.Eof(); q.Next()) {
        fromQuery << q.Fields[1].AsString();
        numbers.push_back(q.Fields[1].AsFloat());
    }
    EXPECT_EQ(fromQuery, fromTable);
    // As a number an unset field gives 0, the same as false; the blank text is what sets c apart
    // from b.
    EXPECT_EQ(numbers, (std::vector<double>{1, 0, 0, 1, 0}));

    prepare(q);
    q.SQL.Clear();
    // The rows a and d hold true. Counting or adding the field gives an ordinary number, so the
    // results read "2" and not "True".
    q.SQL.Add("select count(OK), sum(OK) from flags where OK = 1");
    q.Open();
    EXPECT_EQ(q.Fields[0].AsString(), "2");
    EXPECT_EQ(q.Fields[1].AsString(), "2");
}
