// Why a file the program needs cannot be read, told with what to do: a file
// shipped with the program that is missing, a folder in its place, and one
// that reads.
#include "common/ReadProblems.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace census {
namespace {

TEST(ShippedFileProblem, AMissingFileOrAFolderInItsPlaceIsNamedWithWhatToDo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("padrao1.kml"));
    for (bool folder : {false, true}) {
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(file));
        }
        const QString why = ShippedFileProblem(file);
        EXPECT_TRUE(why.contains(QStringLiteral("padrao1.kml"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QDir::toNativeSeparators(dir.path()))) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("acompanha o programa"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("Copie-o de novo"))) << why.toStdString();
    }
}

TEST(ShippedFileProblem, AFileThatReadsHasNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("padrao2.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<kml>\r\n");
    f.close();
    EXPECT_TRUE(ShippedFileProblem(f.fileName()).isEmpty());
    EXPECT_EQ(WithReason(QStringLiteral("Cancelado"), QString()), QStringLiteral("Cancelado"));
    EXPECT_EQ(WithReason(QStringLiteral("Cancelado"), QStringLiteral("porque")),
              QStringLiteral("Cancelado\n\nporque"));
}

} // namespace
} // namespace census
