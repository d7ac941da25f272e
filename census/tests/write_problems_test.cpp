// Why a file cannot be written, told with what to do: the words for each
// problem, in the data folder and elsewhere, and what the system says of a
// folder that takes files, of a folder and a file that refuse them.
#include "common/WorkingCopyRecord.h"
#include "common/WriteProblems.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <ostream>

#include <unistd.h>

namespace census {
namespace {

struct WordsCase {
    const char* label;
    WriteProblem problem;
    bool dataFolder;
    const char* says;   // what the words must hold
    const char* advice; // what the user is told to do
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.label; }

const WordsCase kWordsCases[] = {
    {"ReadOnlyDataFolder", WriteProblem::ReadOnlyDisk, true, "somente para leitura",
     "Copie a pasta de dados"},
    {"ReadOnlyOtherFolder", WriteProblem::ReadOnlyDisk, false, "somente para leitura", "Escolha outra pasta"},
    {"DataFolderOfAnotherUser", WriteProblem::NoPermission, true, "permissão", "Copie a pasta de dados"},
    {"OtherFolderOfAnotherUser", WriteProblem::NoPermission, false, "permissão", "Escolha outra pasta"},
    {"ReadOnlyFile", WriteProblem::ReadOnlyFile, true, "/dados/trivok.dbf", "Retire a proteção"},
    {"FullDisk", WriteProblem::DiskFull, true, "cheio", "Libere espaço"},
    {"FolderInTheFilesPlace", WriteProblem::IsFolder, true, "/dados/trivok.dbf é uma pasta",
     "Mova, renomeie ou apague essa pasta"},
};

class WriteProblemWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(WriteProblemWords, SayWhyAndWhatToDo)
{
    const WordsCase& c = GetParam();
    const WriteCheck check{c.problem, QStringLiteral("/dados"), QStringLiteral("/dados/trivok.dbf"),
                           c.dataFolder};
    const QString words = WriteProblemText(check);
    EXPECT_TRUE(words.contains(QString::fromUtf8(c.says))) << words.toStdString();
    EXPECT_TRUE(words.contains(QString::fromUtf8(c.advice))) << words.toStdString();
    if (c.problem != WriteProblem::ReadOnlyFile && c.problem != WriteProblem::IsFolder) {
        EXPECT_TRUE(words.contains(QStringLiteral("/dados")));
    }
}

INSTANTIATE_TEST_SUITE_P(Problems, WriteProblemWords, ::testing::ValuesIn(kWordsCases),
                         [](const ::testing::TestParamInfo<WordsCase>& i) {
                             return std::string(i.param.label);
                         });

TEST(NoWriteProblem, NoWordsAndTheMessageAlone)
{
    EXPECT_TRUE(WriteProblemText({}).isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(WithWriteProblem(QStringLiteral("Cancelado"), dir.filePath(QStringLiteral("x.shp"))),
              QStringLiteral("Cancelado"));
    EXPECT_TRUE(DataFolderWarning(dir.path()).isEmpty());
}

// A write that met a full disk names it even once the space came back (the
// failed file went and freed it); a file error that tells no cause says so.
TEST(NoWriteProblem, AWriteThatMetAFullDiskSaysSoAfterTheSpaceCameBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("mapaA.kml"));
    const QString full = WithWriteError(QStringLiteral("Cancelado"), file, QFileDevice::ResourceError);
    EXPECT_TRUE(full.startsWith(QStringLiteral("Cancelado\n\n"))) << full.toStdString();
    EXPECT_TRUE(full.contains(QStringLiteral("cheio"))) << full.toStdString();
    EXPECT_TRUE(full.contains(QStringLiteral("Libere espaço"))) << full.toStdString();
    EXPECT_TRUE(full.contains(QDir::toNativeSeparators(dir.path()))) << full.toStdString();
    for (QFileDevice::FileError other :
         {QFileDevice::NoError, QFileDevice::WriteError, QFileDevice::OpenError}) {
        const QString said = WithWriteError(QStringLiteral("Cancelado"), file, other);
        EXPECT_FALSE(said.contains(QStringLiteral("cheio"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("não disse por que"))) << said.toStdString();
    }
}

// A write that met a folder where its file goes says so, with the file's
// path in one kind of separators; an error the program has no words for is
// said in the system's own words.
TEST(NoWriteProblem, AWriteThatMetAFolderInItsPlaceSaysItIsAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("CARTO1.JPG"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString said =
        WithWriteError(QStringLiteral("Cancelado"), dir.path() + QStringLiteral("\\CARTO1.JPG"), EISDIR);
    EXPECT_TRUE(said.contains(folder + QStringLiteral(" é uma pasta"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1Char('\\'))) << said.toStdString();
    EXPECT_EQ(WriteErrorText(folder, EISDIR, dir.path()),
              WriteProblemText({WriteProblem::IsFolder, folder, folder, true}));
    EXPECT_TRUE(WriteErrorText(dir.filePath(QStringLiteral("x")), EPROTO, dir.path())
                    .contains(QString::fromLocal8Bit(std::strerror(EPROTO))));
}

// Every failed write says why, whatever failed: a problem of the folder the
// error stands for, an error of the system the program has its own words
// for, one it has none for (the system's words), none told, and what the
// program found itself (a file written not whole, a source that did not
// read whole, the record of temporary files kept by another run).
struct FailureCase {
    const char* label;
    int error;
    const char* says; // nullptr: the system's own words for the error
    bool namesTheFile;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

const FailureCase kFailureCases[] = {
    {"FullDisk", ENOSPC, "está cheio", false},
    {"QuotaExceeded", EDQUOT, "está cheio", false},
    {"ReadOnlyDisk", EROFS, "somente para leitura", false},
    {"NoPermission", EACCES, "permissão", false},
    {"DiskFailed", EIO, "falhou ao gravar", true},
    {"FileTooLarge", EFBIG, "grande demais", true},
    {"NameTooLong", ENAMETOOLONG, "longo demais", true},
    {"FolderGone", ENOENT, "não existe mais", true},
    {"TooManyOpenFiles", EMFILE, "arquivos abertos demais", true},
    {"FileInUse", ETXTBSY, "em uso por outro programa", true},
    {"OtherSystemError", EAGAIN, nullptr, true},
    {"NoCauseTold", 0, "não disse por que", true},
    {"WrittenNotWhole", kWrittenNotWhole, "incompleto", true},
    {"SourceNotReadWhole", kCopySourceUnread, "não pôde ser lido por inteiro", true},
    {"RecordKeptByAnotherRun", kRecordBusy, "ficou em uso por outra execução do programa", true},
};

class WriteFailureWords : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailureWords, EveryFailedWriteSaysWhyAfterItsMessage)
{
    const FailureCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("ind_Brasilmunicipio.dbf"));
    const QString message = QStringLiteral("Não foi possível gravar ind_Brasilmunicipio.dbf");
    const QString said = WithWriteError(message, file, c.error);
    ASSERT_TRUE(said.startsWith(message + QStringLiteral("\n\n"))) << said.toStdString();
    const QString why = said.mid(message.size() + 2);
    const QString expected =
        c.says ? QString::fromUtf8(c.says) : QString::fromLocal8Bit(std::strerror(c.error));
    EXPECT_TRUE(why.contains(expected)) << why.toStdString();
    EXPECT_TRUE(why.contains(c.namesTheFile ? file : dir.path())) << why.toStdString();
    if (c.error == kRecordBusy) {
        EXPECT_TRUE(why.contains(QLatin1String(kCopyRecordName))) << why.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteFailureWords, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& i) {
                             return std::string(i.param.label);
                         });

TEST(CheckWritable, AFolderThatTakesFilesAndWhereTheFileGoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("dados"));
    ASSERT_TRUE(QDir().mkpath(data));
    // A file of folders still to be made goes into the nearest that exists.
    WriteCheck c = CheckWritable(data + QStringLiteral("/Base/nova/x.dbf"), data);
    EXPECT_EQ(c.problem, WriteProblem::None);
    EXPECT_EQ(c.folder, QDir(data).absolutePath());
    EXPECT_TRUE(c.dataFolder);
    c = CheckWritable(dir.filePath(QStringLiteral("mapa.wmf")), data);
    EXPECT_FALSE(c.dataFolder);
    // A folder whose name only starts like the data folder's lies outside it.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("2")));
    EXPECT_FALSE(CheckWritable(data + QStringLiteral("2/x.dbf"), data).dataFolder);
}

TEST(CheckWritable, AFolderAndAFileThatRefuse)
{
    // The system lets its administrator write anywhere.
    if (::geteuid() == 0) GTEST_SKIP() << "run as root: no folder refuses a file";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString locked = dir.filePath(QStringLiteral("trancada"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString file = dir.filePath(QStringLiteral("trivok.dbf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    EXPECT_EQ(CheckWritable(locked + QStringLiteral("/x.shp"), dir.path()).problem,
              WriteProblem::NoPermission);
    const WriteCheck c = CheckWritable(file, dir.path());
    EXPECT_EQ(c.problem, WriteProblem::ReadOnlyFile);
    EXPECT_EQ(c.file, QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(DataFolderWarning(locked).contains(QStringLiteral("Copie a pasta de dados")));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace census
