/*
 * Runs shapelib on the I/O hooks that shpio::hooks() returns, and checks that tables and shapes
 * written through them read back the same, whether from disk or from an image in memory. HookFiles
 * writes a fresh three-row table for each of its tests, while the shape tests make their own
 * folders. Handles live in unique_ptrs that close them, so the end of a block is what finishes a
 * written file before it is opened again.
 */
#include "shpio/hooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// A unique_ptr does not call its deleter on null, so a failed open never reaches DBFClose.
struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
using Dbf = std::unique_ptr<DBFInfo, DbfCloser>;
using Shp = std::unique_ptr<SHPInfo, ShpCloser>;

// A folder with a table of one text field and three rows, written through
// the hooks.
class HookFiles : public ::testing::Test {
protected:
    // Clears the thread's kept error so that one from an earlier test cannot linger. The table is
    // closed when this method returns, before the test body opens it. DBFAddField returns the
    // index of the new field, so 0 is success here and -1 would be failure.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        shpio::clearError();
        Dbf dbf(DBFCreateLL(path("Table.dbf").c_str(), "LDID/87", shpio::hooks()));
        ASSERT_TRUE(dbf);
        ASSERT_EQ(DBFAddField(dbf.get(), "NAME", FTString, 8, 0), 0);
        for (int r = 0; r < 3; ++r)
            ASSERT_TRUE(DBFWriteStringAttribute(dbf.get(), r, 0, ("row" + std::to_string(r)).c_str()));
    }

    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    // Copies the text at once, because shapelib returns a pointer into a buffer that a later read
    // on the handle may overwrite.
    static std::string nameOf(DBFInfo* dbf, int row) { return DBFReadStringAttribute(dbf, row, 0); }

    QTemporaryDir dir;
};

TEST_F(HookFiles, ReadsTheImageOnlyWhileItsScopeLivesAndOnlyForReading)
{
    QFile f(QString::fromStdString(path("Table.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray image = f.readAll();
    const int at = int(image.indexOf("row1"));
    ASSERT_GT(at, 0);
    // The replacement is as long as the original, so every record keeps its offset. Only the image
    // has "imgX", so the text read for row 1 shows whether it came from memory or from disk.
    image.replace(at, 4, "imgX");
    {
        // The view does not own its bytes, so image is declared outside this block and outlives
        // the scope.
        shpio::ReadImageScope scope(path("Table.dbf"), std::string_view(image.constData(), image.size()));
        Dbf fromImage(DBFOpenLL(path("Table.dbf").c_str(), "rb", shpio::hooks()));
        ASSERT_TRUE(fromImage);
        EXPECT_EQ(nameOf(fromImage.get(), 0), "row0");
        EXPECT_EQ(nameOf(fromImage.get(), 1), "imgX");
        EXPECT_EQ(nameOf(fromImage.get(), 2), "row2");
        // Opened for writing, the name is the real file.
        Dbf forWriting(DBFOpenLL(path("Table.dbf").c_str(), "rb+", shpio::hooks()));
        ASSERT_TRUE(forWriting);
        EXPECT_EQ(nameOf(forWriting.get(), 1), "row1");
    }
    Dbf fromFile(DBFOpenLL(path("Table.dbf").c_str(), "rb", shpio::hooks()));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(nameOf(fromFile.get(), 1), "row1");
}

TEST_F(HookFiles, AnImageCutInsideItsHeaderIsNotOpened)
{
    QFile f(QString::fromStdString(path("Table.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 40 bytes hold the 32-byte fixed part and only 8 bytes of the field descriptor, so the open
    // has to fail although the file on disk is whole.
    const QByteArray image = f.readAll().left(40);
    shpio::ReadImageScope scope(path("Table.dbf"), std::string_view(image.constData(), image.size()));
    Dbf dbf(DBFOpenLL(path("Table.dbf").c_str(), "rb", shpio::hooks()));
    EXPECT_FALSE(dbf);
}

TEST_F(HookFiles, FindsNamesWithoutRegardToCaseOnlyWhenAsked)
{
    const std::string other = path("table.DBF");
    // The file on disk is Table.dbf, so the name as given must find nothing; the same name then
    // opens once case is ignored.
    EXPECT_FALSE(Dbf(DBFOpenLL(other.c_str(), "rb", shpio::hooks(shpio::Names::AsGiven))));
    Dbf dbf(DBFOpenLL(other.c_str(), "rb", shpio::hooks(shpio::Names::CaseInsensitive)));
    ASSERT_TRUE(dbf);
    EXPECT_EQ(nameOf(dbf.get(), 2), "row2");
}

TEST_F(HookFiles, WritesAndReadsBackInPlace)
{
    {
        Dbf dbf(DBFOpenLL(path("Table.dbf").c_str(), "rb+", shpio::hooks()));
        ASSERT_TRUE(dbf);
        // Read, write the next row, read the one after: the C library needs
        // a real seek between each change of direction.
        EXPECT_EQ(nameOf(dbf.get(), 0), "row0");
        ASSERT_TRUE(DBFWriteStringAttribute(dbf.get(), 1, 0, "new1"));
        EXPECT_EQ(nameOf(dbf.get(), 2), "row2");
        // Row 3 is one past the last of the three rows, so this write appends a record.
        ASSERT_TRUE(DBFWriteStringAttribute(dbf.get(), 3, 0, "added"));
    }
    // Opened anew after the writing handle has closed, so the rows come from the file and not from
    // that handle's record buffer.
    Dbf dbf(DBFOpenLL(path("Table.dbf").c_str(), "rb", shpio::hooks()));
    ASSERT_TRUE(dbf);
    ASSERT_EQ(DBFGetRecordCount(dbf.get()), 4);
    EXPECT_EQ(nameOf(dbf.get(), 0), "row0");
    EXPECT_EQ(nameOf(dbf.get(), 1), "new1");
    EXPECT_EQ(nameOf(dbf.get(), 2), "row2");
    EXPECT_EQ(nameOf(dbf.get(), 3), "added");
}

TEST_F(HookFiles, ReadsNumbersWithTheDotSeparator)
{
    Dbf dbf(DBFCreateLL(path("Numbers.dbf").c_str(), "LDID/87", shpio::hooks()));
    ASSERT_TRUE(dbf);
    // Ten characters with three decimals hold both values, and -12.25 and 0.5 are exact in binary,
    // so a difference can only come from the writing or reading of the text.
    ASSERT_EQ(DBFAddField(dbf.get(), "VALUE", FTDouble, 10, 3), 0);
    ASSERT_TRUE(DBFWriteDoubleAttribute(dbf.get(), 0, 0, -12.25));
    ASSERT_TRUE(DBFWriteDoubleAttribute(dbf.get(), 1, 0, 0.5));
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(dbf.get(), 0, 0), -12.25);
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(dbf.get(), 1, 0), 0.5);
}

// Shapes read back in and out of order: the position kept for files that
// are only read must match the file's.
TEST(ShapeHooks, ReadsShapesInAnyOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = QDir(dir.path()).filePath("points").toStdString();
    constexpr int kShapes = 50;
    {
        Shp shp(SHPCreateLL(base.c_str(), SHPT_MULTIPOINT, shpio::hooks()));
        ASSERT_TRUE(shp);
        for (int i = 0; i < kShapes; ++i) {
            // Shapes of different sizes, so records lie at uneven offsets.
            std::vector<double> xs(std::size_t(i % 5 + 1), double(i)), ys(xs.size(), double(-i));
            // Shape i has i % 5 + 1 points, all at (i, -i): shape 7 has three points at (7, -7).
            // The checks below work out the same numbers again from i alone.
            SHPObject* o =
                SHPCreateSimpleObject(SHPT_MULTIPOINT, int(xs.size()), xs.data(), ys.data(), nullptr);
            // A shape number of -1 appends; the result is the new shape's index, or negative on
            // failure.
            ASSERT_GE(SHPWriteObject(shp.get(), -1, o), 0);
            SHPDestroyObject(o);
        }
    }
    Shp shp(SHPOpenLL(base.c_str(), "rb", shpio::hooks()));
    ASSERT_TRUE(shp);
    std::vector<int> order;
    for (int i = 0; i < kShapes; ++i) order.push_back(i);
    // After the pass from 0 to 49 this goes back through 49, 46 and so on down to 1, so each read
    // starts somewhere other than where the last one ended.
    for (int i = kShapes - 1; i >= 0; i -= 3) order.push_back(i);
    for (int i : order) {
        SHPObject* o = SHPReadObject(shp.get(), i);
        ASSERT_NE(o, nullptr) << "shape " << i;
        EXPECT_EQ(o->nVertices, i % 5 + 1) << "shape " << i;
        EXPECT_EQ(o->padfX[0], double(i)) << "shape " << i;
        EXPECT_EQ(o->padfY[o->nVertices - 1], double(-i)) << "shape " << i;
        // SHPReadObject hands over a newly made object, which the caller must destroy.
        SHPDestroyObject(o);
    }
}

TEST(ShapeHooks, KeepsShapelibsErrorForTheThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = QDir(dir.path()).filePath("lonely").toStdString();
    QFile shp(QString::fromStdString(base + ".shp"));
    ASSERT_TRUE(shp.open(QIODevice::WriteOnly));
    // Only the .shp file exists, so the open fails for want of its index, and the kept message has
    // to name .shx.
    shp.write(QByteArray(100, '\0'));
    shp.close();
    // Cleared first, so that the message checked below can only come from this open.
    shpio::clearError();
    EXPECT_EQ(SHPOpenLL(base.c_str(), "rb", shpio::hooks()), nullptr);
    EXPECT_NE(shpio::lastError().find(".shx"), std::string::npos) << shpio::lastError();
    shpio::clearError();
    EXPECT_TRUE(shpio::lastError().empty());
}

} // namespace
