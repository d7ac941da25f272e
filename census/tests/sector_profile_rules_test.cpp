// The rules of the census-sector tools (refusals, description table, memo
// text), the save names, the printed page layout, the profile media and
// the working copies the reset and the exit delete.
#include "fixture.h"

#include "common/ProfileMedia.h"
#include "common/SaveNames.h"
#include "common/SectorRules.h"
#include "common/WorkingCopies.h"
#include "common/TextOutput.h"

#include <win/path.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace census::test {
namespace {

// Feeds literal names, texts and sizes to free functions and compares what they return, in tables
// where one rule has many forms. The refusal cases run as separately named parameterized tests;
// the other tables are loops inside one test that print the failing input. The LayerCopies tests
// are the ones that write files and depend on state kept between calls, the remembered working
// copies. Their fixture empties that memory before and after each test, so a path remembered by
// one cannot count as the program's own in the next.
struct LevelCase {
    const char* geoFileName;
    bool mapRefused;
    bool descriptionRefused;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LevelCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.geoFileName; }

class SectorToolRefusal : public ::testing::TestWithParam<LevelCase> {};

// The two tools are asked about the same name independently. "3550308Y" is refused for the map but
// not for the description, "3550308B" for both; no row has the description refused and the map
// allowed.
TEST_P(SectorToolRefusal, FollowsTheLevelAndTheCharactersOfTheFileName)
{
    const LevelCase& c = GetParam();
    EXPECT_EQ(SectorMapRefused(QString::fromLatin1(c.geoFileName)), c.mapRefused);
    EXPECT_EQ(SectorDescriptionRefused(QString::fromLatin1(c.geoFileName)), c.descriptionRefused);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Levels, SectorToolRefusal, ::testing::Values(
    LevelCase{"municipio", false, false},
    LevelCase{"UnidadeFederacao", true, true},
    LevelCase{"Brasil", true, true},
    LevelCase{"distrito", true, true},
    LevelCase{"3550308", false, false},
    LevelCase{"3550308U", false, false},
    LevelCase{"3550308Y", true, false},   // "Y" at 8: map only
    LevelCase{"3550308Y2", true, false},  // "Y2" at 8 falls under the "Y" rule
    LevelCase{"3550308R", true, false},   // "R" at 8: map only
    LevelCase{"3550308X", true, false},
    LevelCase{"3550308B", true, true},
    LevelCase{"3550308S", true, true},
    LevelCase{"3550308A", true, true},
    LevelCase{"3550308U2010", true, false},
    LevelCase{"3550308A2010", true, true},
    LevelCase{"355030805U2010", true, false}, // "U2010" at 10
    LevelCase{"355030805M", true, false},     // "M" at 10
    LevelCase{"355030805Y3", true, false}),   // "Y3" at 10
    [](const auto& info) {
        // The file name becomes the last part of the test's name. googletest accepts letters,
        // digits and underscores there and needs each name once, so a new row must keep to that
        // and not repeat a file name.
        QString name = QString::fromLatin1(info.param.geoFileName);
        return name.toStdString();
    });
// clang-format on

TEST(SectorDescriptionTable, ByCensusYearAndTheSectorsOwnState)
{
    // yToo is passed as the third argument and decides where a name ending in "Y" belongs:
    // "3550308Y" gives "descr35.dbf" without it and "desc352010.dbf" with it.
    struct Case {
        const char* geo;
        bool yToo;
        const char* table;
    };
    // "U2010", "E2010" and "X" lead to the 2010 table, a bare code or a lone "U" to the other. The
    // 35 in the expected names is the first two digits of the sector code passed below, the same
    // for each row.
    const Case cases[] = {
        {"3550308U2010", false, "desc352010.dbf"}, {"3550308X", false, "desc352010.dbf"},
        {"3550308E2010", false, "desc352010.dbf"}, {"3550308", false, "descr35.dbf"},
        {"3550308U", false, "descr35.dbf"},        {"3550308Y", false, "descr35.dbf"},
        {"3550308Y", true, "desc352010.dbf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionTableName(QString::fromLatin1(c.geo), QStringLiteral("355030805000012"), c.yToo),
                  QString::fromLatin1(c.table))
            << c.geo << " " << c.yToo;
    // The state comes from the code, whatever the level's own state.
    EXPECT_EQ(DescriptionTableName(QStringLiteral("3550308X"), QStringLiteral("431490205000001"), false),
              QStringLiteral("desc432010.dbf"));
}

TEST(SectorDescriptionText, NadaAndFourBlanksEndTheDescription)
{
    struct Case {
        const char* text;
        bool empty;
    };
    // For "NADA" the position decides, counted from 1: it ends the description at 1, 2, 4 or 5
    // ("Rua NADA" has it at 5) but not at 3 or 6 ("  NADA", "Ruas NADA"). Text after it changes
    // nothing. Four leading blanks end it whatever follows, three do not.
    const Case cases[] = {{"NADA", true},         {" NADA", true},       {"   NADA", true},
                          {"    NADA", true},     {"  NADA", false},     {"Rua NADA", true},
                          {"Ruas NADA", false},   {"    Rua", true},     {"", true},
                          {"Rua Central", false}, {"NADA CONSTA", true}, {"   Rua", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsEmptyDescriptionField(QString::fromLatin1(c.text)), c.empty) << '"' << c.text << '"';

    const QString code = QStringLiteral("355030805000012");
    const QStringList full =
        SectorDescriptionLines(code, {QStringLiteral("Esquina"), QStringLiteral("Perímetro"),
                                      QStringLiteral("Interno"), QStringLiteral("Aglomerado")});
    // Four fields of four lines each: the texts stand at 3, 7, 11 and 15. Stopping at the second
    // field therefore leaves 4 lines and stopping at the third leaves 8, as checked further down.
    // A fatal check, since the indexes below would run past a shorter list.
    ASSERT_EQ(full.size(), 16);
    EXPECT_EQ(full[0], QStringLiteral("SETOR = 355030805000012"));
    EXPECT_EQ(full[1], QStringLiteral("Ponto Inicial e Final do setor "));
    // The dash counts are fixed values and cannot be computed from the titles: 34 stand under a
    // title of 31 characters, 30 under one of 23 and 81 under one of 68. Titles and rules both end
    // in a blank, which belongs to the expected text.
    EXPECT_EQ(full[2], QString(34, QLatin1Char('-')) + QLatin1Char(' '));
    EXPECT_EQ(full[3], QStringLiteral("Esquina"));
    EXPECT_EQ(full[5], QStringLiteral("Descrição do Perímetro "));
    EXPECT_EQ(full[6], QString(30, QLatin1Char('-')) + QLatin1Char(' '));
    EXPECT_EQ(full[9],
              QStringLiteral("Setores a serem excluidos da área setorial do setor (setor interno) "));
    EXPECT_EQ(full[10], QString(81, QLatin1Char('-')) + QLatin1Char(' '));
    EXPECT_EQ(full[13], QStringLiteral("Aglomerados rurais somente os identificados incluídos no setor "));
    EXPECT_EQ(full[14], QString(72, QLatin1Char('-')) + QLatin1Char(' '));
    EXPECT_EQ(full[15], QStringLiteral("Aglomerado"));

    // A perimeter of four blanks: only the start and end point.
    EXPECT_EQ(SectorDescriptionLines(code, {QStringLiteral("Esquina"), QStringLiteral("    "),
                                            QStringLiteral("Interno"), QStringLiteral("Aglomerado")})
                  .size(),
              4);
    // Inner sectors "NADA": the perimeter and nothing after it.
    EXPECT_EQ(SectorDescriptionLines(code, {QStringLiteral("Esquina"), QStringLiteral("Perímetro"),
                                            QStringLiteral("NADA"), QStringLiteral("Aglomerado")})
                  .size(),
              8);
}

TEST(SaveName, OnlyTheFileNamesExtensionIsReplaced)
{
    // message is the expected answer of HasOtherExtension: true when the chosen name carries an
    // extension other than the wanted one, false when it has none.
    struct Case {
        const char* chosen;
        const char* saved;
        bool message;
    };
    // The extension begins at the first dot after the last separator: "setor.b.doc" becomes
    // "setor.TXT", while the dot of the folder "dados.v2" is left alone. A backslash separates
    // folders too, as the last row shows.
    const Case cases[] = {
        {"dados", "dados.TXT", false},
        {"a.doc", "a.TXT", true},
        {"a.txt", "a.TXT", false},
        {"/home/u/dados.v2/setor", "/home/u/dados.v2/setor.TXT", false},
        {"/home/u/dados.v2/setor.b.doc", "/home/u/dados.v2/setor.TXT", true},
        {"C:\\a.b\\hist.Txt", "C:\\a.b\\hist.TXT", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameWithExtension(QString::fromLatin1(c.chosen), QStringLiteral("TXT")),
                  QString::fromLatin1(c.saved))
            << c.chosen;
        // The comparison ignores case, so "a.txt" gives no message although its extension is
        // rewritten as "TXT".
        EXPECT_EQ(HasOtherExtension(QString::fromLatin1(c.chosen), QStringLiteral("TXT")), c.message)
            << c.chosen;
    }
}

TEST(PrintedPages, LinesFollowTheHeaderAndNeverCrossTheBottom)
{
    // Line height 10 on a page of 100: the header takes two lines, so the
    // first page holds lines at 20 .. 90 and the second from 0.
    const std::vector<PrintedLine> layout = TextPageLayout(20, 10, 100);
    ASSERT_EQ(layout.size(), 20u);
    EXPECT_EQ(layout[0].page, 0);
    EXPECT_EQ(layout[0].y, 20);
    EXPECT_EQ(layout[7].y, 90);
    EXPECT_EQ(layout[8].page, 1);
    EXPECT_EQ(layout[8].y, 0);
    EXPECT_EQ(layout[19].page, 2);
    EXPECT_TRUE(TextPageLayout(0, 10, 100).empty());
    // A line taller than the page still goes out, one per page.
    const std::vector<PrintedLine> tall = TextPageLayout(2, 150, 100);
    // The two header lines take 2 x 150 = 300, already past the page of 100, so no text line goes
    // on page 0 and the first one starts page 1.
    EXPECT_EQ(tall[0].page, 1);
    EXPECT_EQ(tall[1].page, 2);
}

TEST(ProfileMediaRules, FoldersAreNeverCutAndKeysStayInTheirFolder)
{
    // The parts are joined with backslashes on any platform, as root, "Perfil", the folder of the
    // media kind and the key. The long root shows that nothing is shortened to a fixed length.
    const QString longRoot = QStringLiteral("C:\\Arquivos de programas\\Velquara\\Virdantex 2010");
    EXPECT_EQ(ProfileFolderUnder(longRoot, ProfileMedia::Photos, QStringLiteral("431490")),
              longRoot + QStringLiteral("\\Perfil\\Fotos\\431490"));
    EXPECT_EQ(ProfileFolderUnder(QStringLiteral("E:"), ProfileMedia::History, QStringLiteral("431490")),
              QStringLiteral("E:\\Perfil\\Historico\\431490"));
    EXPECT_EQ(ProfileFolderUnder(QStringLiteral("R"), ProfileMedia::Map, QStringLiteral("k")),
              QStringLiteral("R\\Perfil\\Mme\\k"));
    EXPECT_EQ(ProfileFolderUnder(QStringLiteral("R"), ProfileMedia::Videos, QStringLiteral("k")),
              QStringLiteral("R\\Perfil\\Video\\k"));
    // The key becomes the last folder of the path. These would name no folder of their own, the
    // folder itself, its parent, something deeper or elsewhere, or a drive.
    for (const char* bad : {"", " ", ".", "..", "../x", "a\\b", "C:"})
        EXPECT_FALSE(IsSafeProfileKey(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(IsSafeProfileKey(QStringLiteral("431490")));
}

TEST(ProfileMediaRules, HistoryLinesAreCutAt250Characters)
{
    // The byte F3 is "ó" in a one-byte Western encoding and is not valid UTF-8 here, so the third
    // line comes out right only when the bytes are not read as UTF-8.
    const QByteArray bytes = "Primeira linha\r\n" + QByteArray(300, 'x') + "\r\nHist\xF3ria\r\n";
    const QStringList lines = HistoryLines(bytes);
    // Three lines: the 50 characters beyond 250 are dropped and not wrapped onto a line of their
    // own, and the final line break adds no empty fourth line.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Primeira linha"));
    EXPECT_EQ(lines[1], QString(250, QLatin1Char('x')));
    EXPECT_EQ(lines[2], QStringLiteral("História"));
    // A last line without a line break still counts.
    EXPECT_EQ(HistoryLines("sem fim").size(), 1);
}

class LayerCopies : public ::testing::Test {
protected:
    void SetUp() override { ForgetWorkingCopies(); }
    void TearDown() override { ForgetWorkingCopies(); }
    // Creates an empty file and, when ours is set, remembers its path as a working copy. A file
    // made with false stands for one shipped with the program. The file is closed when f goes out
    // of scope, before the caller deletes anything.
    QString make(const QString& name, bool ours)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (ours) RememberWorkingCopy(path);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(LayerCopies, OnlyTheProgramsOwnCopiesGoAndOnlyWhenItsKmlIsThere)
{
    const QStringList kept = {make(QStringLiteral("ini_municipio.shp"), true),
                              make(QStringLiteral("ini_municipio.dbf"), false)};
    // Without the ".KML" nothing is deleted, not even the program's own copy.
    EXPECT_TRUE(DeleteLayerCopies(dir.path(), QStringLiteral("ini_municipio"), true).isEmpty());
    for (const QString& f : kept) EXPECT_TRUE(QFile::exists(f)) << f.toStdString();

    const QString kml = make(QStringLiteral("ini_municipio.kml"), true);
    const QString area = make(QStringLiteral("ini_municipioA.kml"), true);
    const QString shx = make(QStringLiteral("ini_municipio.shx"), true);
    // The reset leaves the area KML; the shipped table stays whatever happens.
    EXPECT_EQ(DeleteLayerCopies(dir.path(), QStringLiteral("ini_municipio"), false).size(), 3);
    EXPECT_FALSE(QFile::exists(kml));
    EXPECT_FALSE(QFile::exists(shx));
    EXPECT_FALSE(QFile::exists(kept[0]));
    EXPECT_TRUE(QFile::exists(area));
    EXPECT_TRUE(QFile::exists(kept[1]));

    // The earlier call deleted the ".kml", so a new one is needed before anything can be deleted
    // again. Its upper-case extension shows that this spelling is recognised too.
    make(QStringLiteral("ini_municipio.KML"), true);
    // With true the area file goes as well: the new ".KML" and "ini_municipioA.kml" make two.
    EXPECT_EQ(DeleteLayerCopies(dir.path(), QStringLiteral("ini_municipio"), true).size(), 2);
    EXPECT_FALSE(QFile::exists(area));
    EXPECT_TRUE(QFile::exists(kept[1]));
}

} // namespace
} // namespace census::test
