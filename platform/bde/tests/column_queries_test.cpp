// The painters' two column questions asked by name: the same values, rows,
// texts and blanks as the query texts they stand for give through the
// query engine, and a result whose table another program changed says so
// when it is read.
#include "dbf_fixture.h"

#include <bde/bde.h>
#include <win/language.h>

#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <cstring>

using namespace bde;
using namespace bde_test;

namespace {

class ColumnQueriesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override { ClearQueryCache(); }

    // Marks the fifth record of a table written by writeMunicipalTable as
    // deleted.
    void deleteFifthRecord(const QString& name)
    {
        QByteArray bytes = readFile(dir.filePath(name));
        const int header = 32 + 3 * 32 + 1, record = 1 + 7 + 40 + 14;
        bytes[header + 4 * record] = '*';
        writeFile(dir.filePath(name), bytes);
    }

    // The rows of a data set, one text per row: each field's text or
    // <null>, after the fields' names and types.
    static QStringList rowsOf(TDataSet& d)
    {
        QString fields;
        for (int f = 0; f < d.FieldCount(); ++f)
            fields += QStringLiteral("%1:%2 ").arg(d.Fields[f].FieldName()).arg(int(d.Fields[f].DataType()));
        QStringList out{fields};
        for (d.First(); !d.Eof(); d.Next()) {
            QString row;
            for (int f = 0; f < d.FieldCount(); ++f)
                row += (d.Fields[f].IsNull() ? QStringLiteral("<null>") : d.Fields[f].AsString()) + u'|';
            out << row;
        }
        return out;
    }

    QStringList queried(const QString& sql)
    {
        TQuery q;
        q.setDatabaseName(dir.path());
        q.SQL.setText(sql);
        q.Open();
        return rowsOf(q);
    }

    QStringList ordered(const QString& table, const QStringList& columns, const QString& orderBy,
                        const QList<double>& excluded = {})
    {
        TColumnOrder o;
        open(o, table, columns, orderBy, excluded);
        return rowsOf(o);
    }

    void open(TColumnOrder& o, const QString& table, const QStringList& columns, const QString& orderBy,
              const QList<double>& excluded = {})
    {
        o.setDatabaseName(dir.path());
        o.setTableName(table);
        o.setColumns(columns);
        o.setOrderField(orderBy);
        o.setExcluded(excluded);
        o.Open();
    }
};

// The painters' ordered values: every live record, blanks first, equal
// values in file order, texts and numbers as the query engine gives them;
// with values excluded, as "where f <> x" leaves records out.
TEST_F(ColumnQueriesTest, TheOrderIsTheOrderedQuerys)
{
    writeMunicipalTable(dir.filePath("ini_c.dbf"), {{"a", cp1252("Niterói"), "5"},
                                                    {"b", "", ""},
                                                    {"c", "Vila", "-1,5"},
                                                    {"d", cp1252("São João"), "5"},
                                                    {"e", "Apagado", "7"},
                                                    {"f", "Fim", "99999999999999"},
                                                    {"g", "Zero", "-0"},
                                                    {"h", "Outro zero", "0"}});
    deleteFifthRecord("ini_c.dbf"); // "e"
    const QStringList columns{"ID_", "NAME1_", "v01"};
    const QStringList got = ordered("ini_c.dbf", columns, "V01");
    EXPECT_EQ(got, queried("select ID_, NAME1_, v01 from ini_c.dbf order by v01"));
    EXPECT_EQ(got.mid(1, 3), (QStringList{"b|<null>|<null>|", "c|Vila|-1,5|", "g|Zero|0|"}));
    EXPECT_EQ(ordered("ini_c", {"v01", "id_"}, "v01"), queried("select v01, id_ from ini_c order by v01"));
    EXPECT_EQ(ordered("ini_c.dbf", columns, "v01", {99999999999999.0, 5}),
              queried("select ID_, NAME1_, v01 from ini_c.dbf where v01 <> 99999999999999 and v01 <> 5 "
                      "order by v01"));
    EXPECT_EQ(ordered("ini_c.dbf", columns, "v01", {99999999999999.0}).size(), 1 + 5);
}

// Many rows across many text blocks, names with and without accents, and
// rows of one value sharing its text: every row reads its own texts, forward
// and backward, and the texts stay whole after the data set closes.
TEST_F(ColumnQueriesTest, EveryRowReadsItsOwnTextsInEveryOrder)
{
    std::vector<Row> rows;
    constexpr int kRows = 3000;
    for (int i = 0; i < kRows; ++i)
        rows.push_back({QByteArray::number(1000000 + i),
                        cp1252(i % 3 ? "Sao Joao do Norte" : "São João do Sul"),
                        i % 7 == 0 ? QByteArray() : QByteArray::number((i * 37) % 11) + ",5"});
    writeMunicipalTable(dir.filePath("ini_m.dbf"), rows);
    const QStringList expected = queried("select ID_, NAME1_, v01 from ini_m order by v01");
    TColumnOrder o;
    open(o, "ini_m", {"ID_", "NAME1_", "v01"}, "v01");
    QStringList forward, backward;
    auto row = [&] {
        return o.Fields[0].AsString() + u'|' + o.Fields[1].AsString() + u'|' +
               (o.Fields[2].IsNull() ? QStringLiteral("<null>") : o.Fields[2].AsString()) + u'|';
    };
    for (o.First(); !o.Eof(); o.Next()) forward << row();
    for (o.Last();; o.Prior()) {
        backward.prepend(row());
        if (o.Bof() || o.RecNo() == 1) break;
    }
    o.Close();
    EXPECT_EQ(forward, expected.mid(1));
    EXPECT_EQ(backward, forward);
    EXPECT_EQ(forward[1], expected[2]);
}

// The statistics as the engine's aggregates give them, the double's bits
// alike: the values add up differently in any other order, extremes come
// more than once, and there are blanks, a deleted record and code values.
TEST_F(ColumnQueriesTest, TheStatisticsAreTheEnginesAggregates)
{
    std::vector<Row> rows;
    std::uint32_t x = 2024;
    for (int i = 0; i < 300; ++i) {
        x = x * 1664525u + 1013904223u;
        QByteArray v;
        switch (i % 6) {
        case 0: v = QByteArray::number(double(x % 100000) / 7, 'f', 6).left(13); break;
        case 1: v = "0." + QByteArray::number(x % 1000); break;
        case 2: v = QByteArray::number(qint64(x % 90000000)) + "." + QByteArray::number(x % 97); break;
        case 3: v = i % 12 == 3 ? QByteArray("") : "-" + QByteArray::number(x % 5000) + ",25"; break;
        case 4: v = i % 24 == 4 ? QByteArray("99999999999990") : QByteArray("88888888"); break;
        default: v = i % 30 == 5 ? QByteArray("-4999,75") : QByteArray::number(x % 3); break;
        }
        rows.push_back({QByteArray::number(i), "Unidade", v});
    }
    writeMunicipalTable(dir.filePath("ini_s.dbf"), rows);
    deleteFifthRecord("ini_s.dbf");
    writeMunicipalTable(dir.filePath("ini_nada.dbf"), {{"1", "a", "99999999999999"}, {"2", "b", ""}});

    const auto bits = [](double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    const struct {
        const char* table;
        QList<double> excluded;
        const char* where;
    } cases[] = {
        {"ini_s.dbf",
         {99999999999999.0, 99999999999990.0},
         "where v01 <> 99999999999999 and v01 <> 99999999999990"},
        {"ini_s.dbf", {}, ""},
        {"ini_s.dbf", {88888888}, "where v01 <> 88888888"},
        {"ini_nada.dbf", {99999999999999.0}, "where v01 <> 99999999999999"},
        {"ini_nada.dbf", {}, ""},
    };
    for (const auto& c : cases) {
        const TColumnStatistics s = ColumnStatistics(dir.path(), c.table, "V01", c.excluded);
        TQuery q;
        q.setDatabaseName(dir.path());
        q.SQL.setText(QStringLiteral("select min(v01), max(v01), count(v01), sum(v01), avg(v01) from %1 %2")
                          .arg(c.table, c.where));
        q.Open();
        const std::string what = std::string(c.table) + " " + c.where;
        EXPECT_EQ(s.Count, q.Fields[2].AsInteger()) << what;
        EXPECT_EQ(bits(s.Minimum), bits(q.Fields[0].AsFloat())) << what;
        EXPECT_EQ(bits(s.Maximum), bits(q.Fields[1].AsFloat())) << what;
        EXPECT_EQ(bits(s.Sum), bits(q.Fields[3].AsFloat())) << what;
        EXPECT_EQ(bits(s.Mean), bits(q.Fields[4].AsFloat())) << what;
    }
}

TEST_F(ColumnQueriesTest, MissingTablesAndFieldsAreTheLayersErrors)
{
    writeMunicipalTable(dir.filePath("ini_e.dbf"), {{"1", "a", "1"}});
    const auto message = [](const std::function<void()>& ask) {
        try {
            ask();
        } catch (const EDatabaseError& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message([&] { ColumnStatistics(dir.path(), "nada.dbf", "v01"); }),
              "Table does not exist: nada.dbf.");
    EXPECT_EQ(message([&] { ColumnStatistics(dir.path(), "ini_e", "v99"); }), "Field 'v99' not found.");
    EXPECT_EQ(message([&] { ordered("ini_e", {"ID_", "nada"}, "v01"); }), "Field 'nada' not found.");
    EXPECT_EQ(message([&] { ordered("ini_e", {"ID_"}, "nada"); }), "Field 'nada' not found.");
    // A name with a comma names one file, never a join.
    writeMunicipalTable(dir.filePath("y.dbf"), {{"2", "b", "2"}});
    EXPECT_EQ(message([&] { ColumnStatistics(dir.path(), "ini_e.dbf, y.dbf", "v01"); }),
              "Table does not exist: ini_e.dbf, y.dbf.");
}

// The rows of an open result whose table file another program cut short or
// wrote over say so when they are next read, with the table's message; a
// new result reads the file as it is, and a damaged file says it is.
TEST_F(ColumnQueriesTest, AResultWhoseFileAnotherProgramChangedSaysSoWhenRead)
{
    const QString file = dir.filePath("ini_k.dbf");
    std::vector<Row> rows;
    for (int i = 0; i < 500; ++i) rows.push_back({QByteArray::number(i), "Nome", QByteArray::number(i % 17)});
    const auto readAll = [](TColumnOrder& o) {
        QStringList out;
        for (o.First(); !o.Eof(); o.Next()) out << o.Fields[0].AsString() + o.Fields[1].AsString();
        return out;
    };
    const auto changedMessage = [&](TColumnOrder& o) {
        try {
            readAll(o);
        } catch (const EDatabaseError& e) {
            return e.message();
        }
        return QStringLiteral("read without a word");
    };
    const QString said = "Table ini_k.dbf was changed by another program; open it again.";

    writeMunicipalTable(file, rows);
    TColumnOrder cut;
    open(cut, "ini_k.dbf", {"ID_", "NAME1_"}, "v01");
    ASSERT_EQ(readAll(cut).size(), 500);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(32 + 3 * 32 + 1 + 2 * (1 + 7 + 40 + 14)));
    f.close();
    EXPECT_EQ(changedMessage(cut), said);
    // In the program's language, as its error box shows them.
    win::setLanguage(win::Language::BrazilianPortuguese);
    EXPECT_EQ(changedMessage(cut), "A tabela ini_k.dbf foi alterada por outro programa; abra-a de novo.");
    QString damaged;
    try {
        ColumnStatistics(dir.path(), "ini_k.dbf", "v01");
    } catch (const EDatabaseError& e) {
        damaged = e.message();
    }
    // The look at the table alone says the same.
    QString checked;
    try {
        CheckTable(dir.path(), "ini_k.dbf");
    } catch (const EDatabaseError& e) {
        checked = e.message();
    }
    win::setLanguage(win::Language::English);
    EXPECT_EQ(damaged, "A tabela ini_k.dbf está danificada: o arquivo é menor que os seus 500 registros.");
    EXPECT_EQ(checked, damaged);

    writeMunicipalTable(file, rows);
    TColumnOrder written;
    open(written, "ini_k.dbf", {"ID_", "v01"}, "v01");
    rows[3][1] = "Outro";
    writeMunicipalTable(file, rows);
    EXPECT_EQ(changedMessage(written), said);
    TColumnOrder again;
    open(again, "ini_k.dbf", {"ID_", "NAME1_"}, "v01");
    EXPECT_TRUE(readAll(again).contains("3Outro"));
    EXPECT_NO_THROW(CheckTable(dir.path(), "ini_k"));
    EXPECT_THROW(CheckTable(dir.path(), "nada.dbf"), EDatabaseError);
}

} // namespace
