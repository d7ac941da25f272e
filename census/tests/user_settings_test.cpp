// The globe viewer named in the user's configuration file.
#include "common/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace census {
namespace {

struct SettingsCase {
    const char* name;
    const char* text; // the file's text (UTF-8); nullptr: no file
    const char* expected;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

const SettingsCase kCases[] = {
    {"NoFile", nullptr, ""},
    {"NoKey", "[Outro]\nCaminho=/opt/x\n", ""},
    {"EmptyPath", "[TrivokNuvra]\nCaminho=\n", ""},
    {"RelativePath", "[TrivokNuvra]\nCaminho=client/trivoknuvra\n", ""},
    {"AbsolutePath", "[TrivokNuvra]\nCaminho=/opt/trivok/trivoknuvra\n", "/opt/trivok/trivoknuvra"},
    // Written plainly, the rest of the line is the name, whatever it holds.
    {"SemicolonWrittenPlainly", "[TrivokNuvra]\nCaminho=/opt/Trivok;Nuvra/trivoknuvra\n",
     "/opt/Trivok;Nuvra/trivoknuvra"},
    {"CommaWrittenPlainly", "[TrivokNuvra]\nCaminho=/opt/Trivok,Nuvra/a,b\n", "/opt/Trivok,Nuvra/a,b"},
    {"BlanksInsideStayAroundGo", "[TrivokNuvra]\nCaminho= \t/opt/Trivok Nuvra/trivok  nuvra \t\n",
     "/opt/Trivok Nuvra/trivok  nuvra"},
    {"QuotesInsideWrittenPlainly", "[TrivokNuvra]\nCaminho=/opt/o \"melhor\"/vis'o\n",
     "/opt/o \"melhor\"/vis'o"},
    {"NonAsciiLetters", "[TrivokNuvra]\nCaminho=/opt/Visualização/Trivók Ñuvra\n",
     "/opt/Visualização/Trivók Ñuvra"},
    {"WindowsLineEndsAndUtf8Mark", "\xEF\xBB\xBF[TrivokNuvra]\r\nCaminho=/opt/a;b,c\r\n", "/opt/a;b,c"},
    // Blanks, a ";" and a "$(...)" are characters of the one file name.
    {"ShellCharactersStayInTheName", "[TrivokNuvra]\nCaminho=\"/opt/Trivok Nuvra/a;b $(touch x)\"\n",
     "/opt/Trivok Nuvra/a;b $(touch x)"},
    // Between quotes, \" is a quote and \\ a backslash; other backslashes stay.
    {"QuotedWithEscapes", "[TrivokNuvra]\nCaminho=\"/opt/a \\\"b\\\"\\\\c\\d;e,f \"\n",
     "/opt/a \"b\"\\c\\d;e,f "},
    {"QuotedThenAComment", "[TrivokNuvra]\nCaminho=\"/opt/x y\" ; o visualizador\n", "/opt/x y"},
    {"QuoteNeverClosed", "[TrivokNuvra]\nCaminho=\"/opt/x y\n", ""},
    {"QuotedThenMore", "[TrivokNuvra]\nCaminho=\"/opt/x\",\"/opt/y\"\n", ""},
    {"CommentsAndOtherSections",
     "; comentário\n# outro\n[Outro]\nCaminho=/opt/errado\n[TrivokNuvra]\n;Caminho=/opt/comentado\n"
     "Caminho=/opt/certo\n[Depois]\nCaminho=/opt/depois\n",
     "/opt/certo"},
    {"TheLastOfTwo", "[TrivokNuvra]\nCaminho=/opt/primeiro\nCaminho=/opt/segundo\n", "/opt/segundo"},
    {"SectionAndKeyAsWritten", "[trivoknuvra]\ncaminho=/opt/x\n", ""},
};

class ViewerSetting : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ViewerSetting, TheConfiguredViewerIsAnAbsolutePathTakenWhole)
{
    const SettingsCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("virdantex.ini"));
    if (c.text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
    }
    EXPECT_EQ(ConfiguredViewerPath(file), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerSetting, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& i) {
                             return std::string(i.param.name);
                         });

// Qt's settings writer puts a name with ";", "," or blanks at its ends
// between quotes; written so, it reads back whole.
TEST(UserSettings, APathWrittenByQtsSettingsWriterReadsBackWhole)
{
    const QString paths[] = {
        QStringLiteral("/opt/Trivok;Nuvra/trivoknuvra"),
        QStringLiteral("/opt/Trivok,Nuvra/a,b"),
        QStringLiteral("/opt/Trivok Nuvra/trivok nuvra "),
        // Quotes and backslashes in a name Qt puts between quotes.
        QStringLiteral("/opt/o \"melhor\";1/vis'o"),
        QStringLiteral("/opt/a\\b;c"),
        QStringLiteral("/opt/Visualização/Trivók Ñuvra;1,2"),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("virdantex.ini"));
    for (const QString& path : paths) {
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("TrivokNuvra/Caminho"), path);
        }
        EXPECT_EQ(ConfiguredViewerPath(file), path);
    }
}

TEST(UserSettings, AFileLargerThanASettingsFileIsNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("virdantex.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[TrivokNuvra]\nCaminho=/opt/trivok/trivoknuvra\n");
    f.write(QByteArray(kUserSettingsMaxBytes, '\n'));
    f.close();
    EXPECT_EQ(ConfiguredViewerPath(file), QString());
}

// A failed start of the viewer is the setting's only when the viewer came
// from it (or none was found): then the setting and its file are named.
TEST(UserSettings, AViewerStartThatFailedIsSaidWithTheSettingItCameFrom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("virdantex.ini"));
    const QString folder = dir.path();
    const QString error = QStringLiteral("o erro do sistema");
    EXPECT_EQ(ViewerStartFailure(QStringLiteral("/opt/v"), error, QString(), ini), error);
    // A setting passed over for a viewer found elsewhere: that viewer's error.
    EXPECT_EQ(ViewerStartFailure(QStringLiteral("/opt/v"), error, folder, ini), error);
    const QString none = ViewerStartFailure(QString(), error, folder, ini);
    EXPECT_TRUE(none.contains(QStringLiteral("é uma pasta"))) << none.toStdString();
    EXPECT_TRUE(none.contains(QDir::toNativeSeparators(ini))) << none.toStdString();
    const QString program = dir.filePath(QStringLiteral("visualizador"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(ViewerSettingProblem(program, ini).isEmpty());
    const QString failed = ViewerStartFailure(program, error, program, ini);
    for (const QString& words : {QDir::toNativeSeparators(ini), program, error})
        EXPECT_TRUE(failed.contains(words)) << failed.toStdString();
}

TEST(UserSettings, TheFileLiesInTheProgramsFolderOfTheUsersConfiguration)
{
    EXPECT_TRUE(UserSettingsFile().endsWith(QStringLiteral("/virdantex/virdantex.ini")));
}

} // namespace
} // namespace census
