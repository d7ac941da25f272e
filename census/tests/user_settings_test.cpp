// The globe viewer named in the user's configuration file.
#include "common/UserSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace census {
namespace {

struct SettingsCase {
    const char* name;
    const char* text; // the file's text; nullptr: no file
    const char* expected;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

const SettingsCase kCases[] = {
    {"NoFile", nullptr, ""},
    {"NoKey", "[Outro]\nCaminho=/opt/x\n", ""},
    {"EmptyPath", "[TrivokNuvra]\nCaminho=\n", ""},
    {"RelativePath", "[TrivokNuvra]\nCaminho=client/trivoknuvra\n", ""},
    {"AbsolutePath", "[TrivokNuvra]\nCaminho=/opt/trivok/trivoknuvra\n", "/opt/trivok/trivoknuvra"},
    // Blanks, a ";" and a "$(...)" are characters of the one file name.
    {"ShellCharactersStayInTheName", "[TrivokNuvra]\nCaminho=\"/opt/Trivok Nuvra/a;b $(touch x)\"\n",
     "/opt/Trivok Nuvra/a;b $(touch x)"},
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

TEST(UserSettings, TheFileLiesInTheProgramsFolderOfTheUsersConfiguration)
{
    EXPECT_TRUE(UserSettingsFile().endsWith(QStringLiteral("/virdantex/virdantex.ini")));
}

} // namespace
} // namespace census
