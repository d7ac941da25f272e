// One dBASE cell, one value: the database layer (the sheets' values, the
// class limits' statistics) and the map layer (the renderer's numbers, the
// identify texts) read every cell of a numeric column alike, through the
// one reader of the tables, and shapelib reads it alike through the file
// hooks the libraries open tables with.
#include "fixtures.h"
#include "layerdata.h"

#include "maplt/layer.h"

#include <bde/bde.h>
#include <shpio/hooks.h>

#include <shapefil.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CellCase {
    const char* name;
    QByteArray cell; // the bytes of an N 14 cell, padded with blanks on the left
    bool number;
    double value = 0;
    const char* text = ""; // as the sheets and the identify list show it
};

const CellCase kCells[] = {
    {"plain", "1234", true, 1234, "1234"},
    {"blanks_around", " 12.5 ", true, 12.5, "12,5"},
    {"nul_padding", QByteArray("7\0\0", 3), true, 7, "7"},
    {"blank_inside", "1 234", false},
    {"negative", "-3.25", true, -3.25, "-3,25"},
    {"plus", "+8", true, 8, "8"},
    {"sign_apart", "- 8", false},
    {"comma_separator", "2,5", true, 2.5, "2,5"},
    {"exponent", "1.5E+03", true, 1500, "1500"},
    {"infinity", "inf", false},
    {"not_a_number", "nan", false},
    {"overflow_mark", "*****", false},
    {"empty", "", false},
    {"letters", "12a", false},
};

class TableCells : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // A point set with one feature per case: ID_ its index, V its cell.
    void writeSet()
    {
        using namespace maplt::testing;
        std::vector<ShapeFixture> shapes;
        for (std::size_t i = 0; i < std::size(kCells); ++i)
            shapes.push_back({{Ring{{double(i), 0}}}, {QString::number(i), QStringLiteral("x")}});
        writeShapefile(dir.filePath("celulas"), SHPT_POINT, {{"ID_", 'C', 4, 0}, {"V", 'C', 14, 0}}, shapes);
        // The value cells as stored bytes, in a numeric field.
        QFile f(dir.filePath("celulas.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const int header = 32 + 2 * 32 + 1, record = 1 + 4 + 14;
        bytes[32 + 32 + 11] = 'N';
        for (std::size_t i = 0; i < std::size(kCells); ++i) {
            const QByteArray& c = kCells[i].cell;
            bytes.replace(header + int(i) * record + 5, 14, QByteArray(14 - c.size(), ' ') + c);
        }
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

TEST_F(TableCells, TheSheetAndTheMapReadEveryCellAlike)
{
    writeSet();
    // The map: the renderer's numbers and the identify texts.
    maplt::MapLayer layer(dir.filePath("celulas.shp"));
    ASSERT_TRUE(layer.Valid()) << layer.ErrorText().toStdString();
    const int item = layer.FieldIndex("V");
    const std::span<const double> mapNumbers = layer.data()->numbers(item - 2);
    // The sheets: the painters' ordered rows, and a table walked.
    bde::TColumnOrder ordered;
    ordered.setDatabaseName(dir.path());
    ordered.setTableName("celulas.dbf");
    ordered.setColumns({"ID_", "V"});
    ordered.setOrderField("V");
    ordered.Open();
    int rows = 0;
    for (ordered.First(); !ordered.Eof(); ordered.Next(), ++rows) {
        const int i = ordered.Fields[0].AsString().toInt();
        const CellCase& c = kCells[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!ordered.Fields[1].IsNull(), c.number);
        EXPECT_EQ(!std::isnan(mapNumbers[std::size_t(i)]), c.number);
        if (c.number) {
            EXPECT_EQ(ordered.Fields[1].AsFloat(), c.value);
            EXPECT_EQ(mapNumbers[std::size_t(i)], c.value);
        }
        EXPECT_EQ(ordered.Fields[1].AsString(), QString::fromLatin1(c.text));
        EXPECT_EQ(layer.Value(i, item), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(rows, int(std::size(kCells)));
    bde::TTable table;
    table.setDatabaseName(dir.path());
    table.setTableName("celulas.dbf");
    table.Open();
    for (int i = 0; !table.Eof(); table.Next(), ++i) {
        SCOPED_TRACE(kCells[i].name);
        EXPECT_EQ(table.Fields[1].AsString(), QString::fromLatin1(kCells[i].text));
    }
    // The statistics count the cells that hold a number, as the map colours
    // them.
    const bde::TColumnStatistics s = bde::ColumnStatistics(dir.path(), "celulas", "V");
    EXPECT_EQ(s.Count, int(std::count_if(mapNumbers.begin(), mapNumbers.end(),
                                         [](double v) { return !std::isnan(v); })));
    EXPECT_EQ(s.Maximum, 1500);
    // shapelib through the hooks: a cell without a number reads as 0.
    DBFHandle dbf =
        DBFOpenLL(QFile::encodeName(dir.filePath("celulas.dbf")).constData(), "rb", shpio::hooks());
    ASSERT_TRUE(dbf);
    for (int i = 0; i < int(std::size(kCells)); ++i) {
        SCOPED_TRACE(kCells[i].name);
        EXPECT_EQ(DBFReadDoubleAttribute(dbf, i, 1), kCells[i].number ? kCells[i].value : 0.0);
    }
    DBFClose(dbf);
}

} // namespace
