/*
 * Tests moving a file over an existing target and tidying path text. The files live in a temporary
 * folder that is removed when the test ends.
 */
#include "nuvra/file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuvra;

namespace {

// A failed assertion leaves only this helper, not the calling test. The file is closed, and its
// bytes flushed, on return.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(FileTest, MoveReplacesTheTargetOnlyWhenTheSourceExists)
{
    QTemporaryDir dir;
    QString from = dir.filePath("a_temp"), to = dir.filePath("a.zub");
    write(to, "old");
    EXPECT_FALSE(file::move(dir.filePath("missing"), to));
    EXPECT_TRUE(file::exists(to)) << "a failed move must keep the target";
    write(from, "new");
    EXPECT_TRUE(file::move(from, to));
    EXPECT_FALSE(file::exists(from));
    QFile f(to);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new");
}

TEST(FileTest, CleanupPathname)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Backslashes become slashes before ".." cancels the folder ahead of it.
    const Case cases[] = {
        {"a\\b\\..\\c.dae", "a/c.dae"},
        {"/x//y/./z", "/x/y/z"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(file::cleanupPathname(c.in), c.out) << c.in;
}
