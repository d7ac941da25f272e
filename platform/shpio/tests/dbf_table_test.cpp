// The one reader of dBASE tables: shared tables of unchanged files, numbers
// and orders parsed once, and a file cut short or written over by another
// program noticed when the table is read again.
#include "shpio/dbf_table.h"
#include "shpio/mapped_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using shpio::DbfError;
using shpio::DbfTable;

namespace {

template <typename T> std::vector<T> asVector(std::span<const T> s)
{
    return std::vector<T>(s.begin(), s.end());
}

constexpr int kCodeWidth = 6;
constexpr int kValueWidth = 12;
constexpr int kRecordLength = 1 + kCodeWidth + kValueWidth;
constexpr int kHeaderLength = 32 + 2 * 32 + 1;

// A table of a code (C 6) and a value (N 12) cell per record, the value
// cells written as given (right-aligned); '*' as a record's first byte
// marks it deleted.
std::string tableBytes(const std::vector<std::string>& values, const std::string& deleted = {})
{
    std::string out(32, '\0');
    out[0] = 0x03;
    const std::uint32_t n = std::uint32_t(values.size());
    for (int b = 0; b < 4; ++b) out[std::size_t(4 + b)] = char((n >> (8 * b)) & 0xFF);
    out[8] = char(kHeaderLength & 0xFF);
    out[9] = char(kHeaderLength >> 8);
    out[10] = char(kRecordLength);
    auto field = [&](const char* name, char type, int width) {
        std::string d(32, '\0');
        std::copy(name, name + std::strlen(name), d.begin());
        d[11] = type;
        d[16] = char(width);
        out += d;
    };
    field("ID_", 'C', kCodeWidth);
    field("V", 'N', kValueWidth);
    out += '\r';
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += i < deleted.size() && deleted[i] == '*' ? '*' : ' ';
        std::string code = std::to_string(i);
        out += code + std::string(std::size_t(kCodeWidth) - code.size(), ' ');
        const std::string& v = values[i];
        out += std::string(std::size_t(kValueWidth) - std::min<std::size_t>(v.size(), kValueWidth), ' ') +
               v.substr(0, kValueWidth);
    }
    out += '\x1A';
    return out;
}

class DbfTableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path;

    void SetUp() override
    {
        shpio::GuardMappedFiles(); // as the programs' mains do
        path = QFile::encodeName(dir.filePath("t.dbf")).toStdString();
    }
    void write(const std::string& bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
    void cutTo(std::size_t bytes) { ASSERT_EQ(::truncate(path.c_str(), off_t(bytes)), 0); }
    static DbfError::Kind errorOf(const std::function<void()>& read)
    {
        try {
            read();
        } catch (const DbfError& e) {
            return e.kind();
        }
        ADD_FAILURE() << "no error";
        return DbfError::Kind::Missing;
    }
};

TEST_F(DbfTableTest, AnUnchangedFileIsOneSharedTableAndAChangedOneIsReadAnew)
{
    write(tableBytes({"1", "2"}));
    const auto first = DbfTable::shared(path);
    EXPECT_TRUE(first->mapped());
    EXPECT_EQ(DbfTable::shared(path), first);
    // However its path is written.
    const std::string link = QFile::encodeName(dir.filePath("link.dbf")).toStdString();
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(DbfTable::shared(link), first);
    EXPECT_EQ(DbfTable::shared(QFile::encodeName(dir.path()).toStdString() + "/./t.dbf"), first);
    EXPECT_EQ(asVector(first->numbers(1)), (std::vector<double>{1, 2}));

    // Another program writes the file anew: the next reader gets a new table.
    write(tableBytes({"5", "6", "7"}));
    const auto second = DbfTable::shared(path);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->recordCount(), 3);
    // The program's own change: the table is read anew although the file's
    // size and time may look the same.
    DbfTable::forgetShared(path);
    EXPECT_NE(DbfTable::shared(path), second);

    EXPECT_EQ(errorOf([&] { DbfTable::shared(path + ".none"); }), DbfError::Kind::Missing);
    write("not a table at all, but long enough to hold a header of thirty-two bytes");
    EXPECT_EQ(errorOf([&] { DbfTable::shared(path); }), DbfError::Kind::Damaged);
}

// Numbers by the one cell rule; the order puts the records without a number
// first and equal values in file order, deleted records left out; read or
// mapped alike.
TEST_F(DbfTableTest, NumbersAndTheirOrder)
{
    write(tableBytes({"3", "", "-1,5", "3", "x", "-0", "0", "2.25", "3"}, "   *"));
    for (const DbfTable::Storage storage : {DbfTable::Storage::Read, DbfTable::Storage::Mapped}) {
        const auto t = DbfTable::open(path, storage);
        EXPECT_EQ(t->mapped(), storage == DbfTable::Storage::Mapped);
        const std::span<const double> n = t->numbers(1);
        ASSERT_EQ(n.size(), 9u);
        EXPECT_EQ(n[0], 3);
        EXPECT_TRUE(std::isnan(n[1]));
        EXPECT_EQ(n[2], -1.5);
        EXPECT_TRUE(std::isnan(n[4]));
        EXPECT_EQ(asVector(t->ascending(1)), (std::vector<int>{1, 4, 2, 5, 6, 7, 0, 8}));
    }
}

// The order of many values of every kind (signs, magnitudes, ties, values
// that differ in the last bit) is the stable sort of the values.
TEST_F(DbfTableTest, TheOrderOfManyValuesIsTheirStableSort)
{
    std::mt19937 rng(5);
    std::vector<std::string> cells;
    for (int i = 0; i < 20000; ++i) {
        switch (rng() % 5) {
        case 0: cells.push_back(std::to_string(int(rng() % 50) - 25)); break;
        case 1: cells.push_back(std::to_string(double(rng()) / 1e5).substr(0, 11)); break;
        case 2:
            cells.push_back("-" + std::to_string(rng() % 100000) + "e" + std::to_string(rng() % 40));
            break;
        case 3: cells.push_back(rng() % 2 ? "" : "0.1"); break;
        default: cells.push_back("0.30000000000000004"); break;
        }
    }
    write(tableBytes(cells));
    const auto t = DbfTable::open(path, DbfTable::Storage::Read);
    const std::span<const double> n = t->numbers(1);
    std::vector<int> expected(n.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const bool na = std::isnan(n[std::size_t(a)]), nb = std::isnan(n[std::size_t(b)]);
        if (na || nb) return na && !nb;
        return n[std::size_t(a)] < n[std::size_t(b)];
    });
    EXPECT_EQ(asVector(t->ascending(1)), expected);
}

// A shared table read again after another program cut its file short or
// wrote over it says so; a file replaced by another under its name leaves
// the table on the one it read.
TEST_F(DbfTableTest, AFileChangedByAnotherProgramIsNoticedWhenTheTableIsReadAgain)
{
    std::vector<std::string> values(600, "7");
    write(tableBytes(values));
    auto t = DbfTable::shared(path);
    EXPECT_NO_THROW(t->checkFile());
    EXPECT_EQ(t->checkedRecord(599)[0], ' ');
    cutTo(std::size_t(kHeaderLength) + 2 * kRecordLength);
    EXPECT_EQ(errorOf([&] { t->checkedRecord(599); }), DbfError::Kind::Changed);
    EXPECT_EQ(errorOf([&] { t->checkFile(); }), DbfError::Kind::Changed);
    EXPECT_EQ(errorOf([&] { t->numbers(1); }), DbfError::Kind::Changed);

    write(tableBytes(values));
    t = DbfTable::shared(path);
    t->numbers(1);
    write(tableBytes(std::vector<std::string>(600, "8")));
    EXPECT_EQ(errorOf([&] { t->checkFile(); }), DbfError::Kind::Changed);

    write(tableBytes(values));
    t = DbfTable::shared(path);
    const std::string other = path + ".new";
    {
        QFile f(QString::fromStdString(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(tableBytes({"1"})));
    }
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_NO_THROW(t->checkFile());
    EXPECT_EQ(t->numbers(1)[599], 7);
    EXPECT_EQ(DbfTable::shared(path)->recordCount(), 1);

    // The program's own write is no other program's.
    write(tableBytes(values));
    t = DbfTable::shared(path);
    DbfTable::forgetShared(path);
    write(tableBytes(std::vector<std::string>(600, "9")));
    EXPECT_NO_THROW(t->checkFile());
}

TEST_F(DbfTableTest, WritesOnAReadTableDropItsParsedColumns)
{
    write(tableBytes({"2", "1"}));
    const auto t = DbfTable::open(path, DbfTable::Storage::Mapped);
    EXPECT_EQ(asVector(t->ascending(1)), (std::vector<int>{1, 0}));
    std::string added = " 9        -5";
    added.insert(added.size() - 2, std::size_t(kRecordLength) - added.size(), ' ');
    ASSERT_EQ(added.size(), std::size_t(kRecordLength));
    t->appendRecord(added.data());
    EXPECT_FALSE(t->mapped());
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(asVector(t->ascending(1)), (std::vector<int>{2, 1, 0}));
    t->writableRecord(0)[0] = '*';
    EXPECT_EQ(asVector(t->ascending(1)), (std::vector<int>{2, 1}));
    t->clearRecords();
    EXPECT_TRUE(t->ascending(1).empty());
}

} // namespace

namespace {

// A table filled record by record as the database appends them, far past a
// few huge pages (the colour table of a level of 300,000 units is ~11 MB).
TEST_F(DbfTableTest, AppendsRecordsPastSeveralHugePages)
{
    write(tableBytes({"1"}));
    const auto t = DbfTable::open(path, DbfTable::Storage::Mapped);
    constexpr int kAppended = 400000;
    std::string added(std::size_t(kRecordLength), ' ');
    for (int i = 0; i < kAppended; ++i) {
        const std::string value = std::to_string(i);
        added.replace(added.size() - value.size(), value.size(), value);
        ASSERT_NO_THROW(t->appendRecord(added.data())) << "record " << i;
    }
    ASSERT_EQ(t->recordCount(), 1 + kAppended);
    const auto numbers = t->numbers(1);
    EXPECT_EQ(numbers[1], 0);
    EXPECT_EQ(numbers[std::size_t(kAppended / 2) + 1], kAppended / 2);
    EXPECT_EQ(numbers[std::size_t(kAppended)], kAppended - 1);
}

} // namespace
