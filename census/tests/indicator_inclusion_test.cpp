// "Inclui Indicador no Sistema" driven headless on a six-item level: the
// values written into fields 9-13 of the level's indicator table (read back
// by the database layer and by ogrinfo), the five-line dictionary, a second
// inclusion, every refusal leaving both files as they were, and the program
// switched to the indicator table afterwards.
#include "indicator_fixture.h"
#include "record_holder.h"
#include "window_fixture.h"

#include "indicators/IND_IMP.h"
#include "common/IndicatorInclusion.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "common/WorkingCopies.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"
#include "variables/procura.h"
#include "writer.h"

#include <bde/table.h>
#include <f1book/tf1book.h>
#include <vcl/grids.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace census::test {
namespace {

// The level's name is the stem of its files: "ind_" plus this gives the table, the dictionary and
// the source note that the fixture writes and the tests read back.
const QString kLevel = QStringLiteral("Brasilmunicipio");
// Field 14, after the slots, keeps these values.
const double kExtra[] = {11, 12, 13, 14, 15, 16};

// The sheet's first result column: two variables picked.
constexpr int kFirstResult = 5;

// A file that is missing or cannot be opened reads as empty, so comparing bytes before and after
// cannot tell a missing file from an empty one. The refusal tests therefore compare the folder
// listing as well.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds matching halves of one situation: six records on disk and six item rows in the sheet,
// with the same codes in the same order. Tests change one half through the helpers, click the
// inclusion button and read the files back. The helpers are public because the refusal cases call
// them from lambdas outside the class.
class IndicatorInclusion : public ProgramTest {
public:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The windows must exist before the sheet is fetched from one of them further down.
        ASSERT_TRUE(createWindows());
        AppDir = DataDir = app.root;
        IndicatorGeoName = GeoFileName = kLevel;
        IndTable = QStringLiteral("ind_") + kLevel;
        // The table gets the same codes that go into sheet column 1 below; the inclusion refuses
        // when record and row codes differ.
        writeIndicatorLevel(kIndicatorItemCodes);
        sheet = find->F1Book1;
        for (int i = 0; i < 6; ++i) {
            sheet->SetTextRC(kIndicatorFirstItemRow + i, 1, QString::fromLatin1(kIndicatorItemCodes[i]));
            sheet->SetTextRC(kIndicatorFirstItemRow + i, 2, QStringLiteral("Município %1").arg(i + 1));
        }
        // Two picked variables take columns 3 and 4, so results start at column 5.
        IndicatorColumn = 2;
        // The index of the last item, not the count: 5 means six item rows, sheet rows 4 to 9.
        IndicatorColumnBase = 5;
    }
    QString tablePath() const { return app.path(QStringLiteral("ind_") + kLevel + QStringLiteral(".dbf")); }
    QString dictionaryPath() const
    {
        return app.path(QStringLiteral("ind_") + kLevel + QStringLiteral(".txt"));
    }
    // ind_<level>: fields 0-8 text, 9-13 the slots (holding 7), 14 a number
    // left alone; its layer, notes and a dictionary of five named lines.
    void writeIndicatorLevel(const char* const (&codes)[6])
    {
        std::vector<demo::Field> fields;
        for (int f = 0; f < 9; ++f) fields.push_back({QStringLiteral("D%1").arg(f), 'C', 12});
        // Width 18 sets the limit that the too-wide case uses: 1e18 has 19 digits.
        for (int k = 1; k <= 5; ++k) fields.push_back({QStringLiteral("IND%1").arg(k), 'N', 18});
        fields.push_back({QStringLiteral("EXTRA"), 'N', 10, 1});
        std::vector<demo::Record> records;
        std::vector<demo::Polygon> squares;
        for (int i = 0; i < 6; ++i) {
            const double x = -60 + i, y = -10;
            // The ring runs clockwise and repeats its first point at the end, as the shapefile
            // format asks of an outer ring.
            squares.push_back({{{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}, {x, y}}});
            demo::Record r{{QString::fromLatin1(codes[i])}};
            // Accented text in fields the inclusion leaves alone, so damage to their encoding
            // would show when ogrinfo reads them.
            for (int f = 1; f < 9; ++f) r.push_back({QStringLiteral("é%1-%2").arg(f).arg(i)});
            // The old 7 makes a forgotten slot visible: an empty slot must end as 0, and an
            // untouched one would still read 7.
            for (int k = 0; k < 5; ++k) r.push_back({QString(), 7});
            r.push_back({QString(), kExtra[i]});
            records.push_back(r);
        }
        const QString base = app.path(QStringLiteral("ind_") + kLevel);
        demo::writeTable(base + QStringLiteral(".dbf"), fields, records);
        demo::writePolygons(base, squares);
        QStringList dictionary;
        // Each old line is 239 characters of name and blanks, then whole flag 1 and the
        // three-digit slot number, 243 in all.
        for (int k = 1; k <= 5; ++k)
            dictionary << demo::fixed(QStringLiteral("Antigo %1").arg(k), 239) +
                              QStringLiteral("100%1").arg(k);
        writeLines(base + QStringLiteral(".txt"), dictionary);
        writeLines(base + QStringLiteral(".fonte.txt"), {QStringLiteral("1Fonte: indicadores de teste")});
    }
    // Slot 1 is sheet column 5 and slot 5 is column 9. Entries go in from the first item row
    // downward, and rows past the end of the list keep what they had, so a single entry changes
    // just the first row.
    void column(int slot, const std::vector<QString>& entries)
    {
        // Text is entered as if typed: "0,5" becomes the number 0.5 with its decimal comma, and a
        // leading = makes a formula.
        for (size_t i = 0; i < entries.size(); ++i)
            sheet->SetEntryRC(kIndicatorFirstItemRow + int(i), kFirstResult + slot - 1, entries[i]);
    }
    // Fills the naming window's edits without opening it. Leaving out the unit clears it, so an
    // empty name wipes both.
    void name(int slot, const QString& n, const QString& unit = QString())
    {
        fleg->NameEdit(slot)->SetText(n);
        fleg->UnitEdit(slot)->SetText(unit);
    }
    // Fields 9-13 (and 14) of every record, in file order.
    std::vector<std::vector<double>> storedSlots() const
    {
        // In the returned rows, indexes 0 to 4 are the slots and index 5 is field 14, which the
        // inclusion must leave alone.
        std::vector<std::vector<double>> out;
        bde::TTable t;
        t.setDatabaseName(app.root);
        t.setTableName(QStringLiteral("ind_") + kLevel + QStringLiteral(".dbf"));
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            std::vector<double> r;
            for (int f = 9; f <= 14; ++f) r.push_back(t.Fields[f].AsFloat());
            out.push_back(r);
        }
        return out;
    }
    // The lines stay raw bytes, because the tests check Latin-1 letters and fixed columns.
    QList<QByteArray> dictionaryLines() const
    {
        QList<QByteArray> lines = fileBytes(dictionaryPath()).split('\n');
        // The final line break yields one empty piece, which is dropped. Just one goes, since the
        // empty lines before it belong to unnamed slots and must still be counted.
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        for (QByteArray& l : lines) l.chop(l.endsWith('\r') ? 1 : 0);
        return lines;
    }
    // The values of the fixture's first inclusion: slot 1 decimal, slot 2
    // whole, slot 3 with cells without a value, slot 4 empty, slot 5 whole.
    void fillFirstIndicators()
    {
        // The decimals make this slot ×100: 50, 200, 300, -25, 199, 29.
        column(1, {"0,5", "2", "3", "-0,257", "1,999", "0,29"});
        column(2, {"2", "3", "4", "5", "6", "7"});
        // An error, a text and an empty cell come first and take the no-value code; the three
        // whole numbers keep the slot's flag at 1.
        column(3, {"=1/0", "texto", "", "1", "2", "3"});
        column(5, {"=C4+1", "=C5+1", "=C6+1", "=C7+1", "=C8+1", "=C9+1"});
        // Column C is filled after the formulas of slot 5 that read it, so the expected 11 to 61
        // depend on the sheet recalculating.
        for (int i = 0; i < 6; ++i) sheet->SetNumberRC(kIndicatorFirstItemRow + i, 3, 10 * (i + 1));
        // Slots 2 and 4 stay unnamed: slot 2 has values and slot 4 has none, which separates the
        // rule for values from the rule for names.
        name(1, QStringLiteral("Razão de teste"), QStringLiteral("%"));
        name(3, QString(199, QLatin1Char('x')), QStringLiteral("pessoas"));
        name(5, QStringLiteral("Mais um"));
    }
    // Names of the files in the program's folder; comparing two listings shows a leftover copy or
    // a lost file.
    QStringList files() const { return QDir(app.root).entryList(QDir::Files); }
    // Belongs to the sheet window; the fixture just borrows the pointer, set in SetUp.
    f1book::TF1Book* sheet = nullptr;
};

TEST_F(IndicatorInclusion, ValuesGoIntoTheSlotsAndNamesIntoTheDictionary)
{
    fillFirstIndicators();
    const QStringList before = files();
    find->SpeedButton3->Click();
    ASSERT_EQ(messages(), QStringList{" Indicador carregado ao sistema  "});
    // No copy is left beside the files.
    EXPECT_EQ(files(), before);
    const double no = kNoValueCode;
    const std::vector<std::vector<double>> expected = {{50, 2, no, 0, 11, 11},  {200, 3, no, 0, 21, 12},
                                                       {300, 4, no, 0, 31, 13}, {-25, 5, 1, 0, 41, 14},
                                                       {199, 6, 2, 0, 51, 15},  {29, 7, 3, 0, 61, 16}};
    EXPECT_EQ(storedSlots(), expected);
    // Slot 1 alone is scaled. Empty slot 4 also counts as whole.
    EXPECT_EQ(IndicatorWholeFlags, (std::array<int, 5>{0, 1, 1, 1, 1}));
    // Three slots are named here, 1, 3 and 5; the next test removes one name and expects 2.
    EXPECT_EQ(VariableWindowMode, 3);
    const QList<QByteArray> lines = dictionaryLines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].size(), 243);
    EXPECT_TRUE(lines[0].startsWith("Raz\xe3o de teste "));
    EXPECT_EQ(lines[0].mid(199, 2), QByteArray("% "));
    EXPECT_EQ(lines[0].mid(239), QByteArray("0001"));
    // Slot 2 has values but no name, so its line is empty. The line itself must remain, because
    // the position in the file tells the slot.
    EXPECT_TRUE(lines[1].isEmpty());
    // A 199-character name: the unit starts at character 200.
    EXPECT_EQ(lines[2].mid(197, 10), QByteArray("xxpessoas "));
    // Flag 1 for a slot stored as whole numbers, then slot number 003.
    EXPECT_EQ(lines[2].mid(239), QByteArray("1003"));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(lines[4].mid(239), QByteArray("1005"));
}

TEST_F(IndicatorInclusion, OnlyOneAndThreeNamedCountTwoAndStillWriteEveryColumn)
{
    fillFirstIndicators();
    name(5, QString());
    find->SpeedButton3->Click();
    EXPECT_EQ(VariableWindowMode, 2);
    // The first record's slot 5, written although its name was cleared: a missing name affects the
    // dictionary, not the values.
    EXPECT_EQ(storedSlots()[0][4], 11);
    const QList<QByteArray> lines = dictionaryLines();
    ASSERT_EQ(lines.size(), 5);
    for (int k : {1, 3, 4}) EXPECT_TRUE(lines[k].isEmpty()) << k;
}

TEST_F(IndicatorInclusion, ASecondInclusionLeavesNoTraceOfTheFirst)
{
    fillFirstIndicators();
    find->SpeedButton3->Click();
    ASSERT_EQ(messages().size(), 1);
    // The sheet again, one indicator only.
    find->Show();
    // Both the cells and the names have to go: cells left behind would be stored again, and names
    // would fill dictionary lines.
    for (int slot = 2; slot <= 5; ++slot) {
        column(slot, {"", "", "", "", "", ""});
        name(slot, QString());
    }
    // Whole numbers now replace the decimals of the first run, so the slot must be stored unscaled
    // and its flag must turn from 0 to 1.
    column(1, {"1", "2", "3", "4", "5", "6"});
    find->SpeedButton3->Click();
    ASSERT_EQ(messages().last(), QStringLiteral(" Indicador carregado ao sistema  "));
    const std::vector<std::vector<double>> s = storedSlots();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s[size_t(i)], (std::vector<double>{double(i + 1), 0, 0, 0, 0, kExtra[i]})) << i;
    const QList<QByteArray> lines = dictionaryLines();
    EXPECT_EQ(lines[0].mid(239), QByteArray("1001"));
    for (int k = 1; k < 5; ++k) EXPECT_TRUE(lines[k].isEmpty()) << k;
}

TEST_F(IndicatorInclusion, RecordsPastTheSheetKeepZero)
{
    IndicatorColumnBase = 3; // four item rows for six records
    column(1, {"5", "6", "7", "8"});
    name(1, QStringLiteral("Quatro"));
    find->SpeedButton3->Click();
    const std::vector<std::vector<double>> s = storedSlots();
    // The fourth item row still reaches the fourth record; the two records after it get 0 in place
    // of the old 7, and their field 14 stays.
    EXPECT_EQ(s[3][0], 8);
    EXPECT_EQ(s[4], (std::vector<double>{0, 0, 0, 0, 0, 15}));
    EXPECT_EQ(s[5], (std::vector<double>{0, 0, 0, 0, 0, 16}));
}

// A refusal: how the case is set up, the message, and the window it opens.
struct RefusalCase {
    const char* name;
    // Runs after the sheet and names have been filled correctly, so it needs to spoil just the one
    // condition under test.
    std::function<void(IndicatorInclusion&)> setUp;
    // The full expected message in UTF-8, compared with the first message shown.
    const char* message;
};

// Makes GoogleTest print the case by name; without it the struct would be shown as bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Adds the case parameter to the fixture above; deriving from that fixture lets setUp functions
// take the test itself as an IndicatorInclusion reference.
class InclusionRefusals : public IndicatorInclusion, public ::testing::WithParamInterface<RefusalCase> {
public:
    // GoogleTest declares the body pure virtual, so this empty one makes the class concrete; the
    // class that TEST_P generates overrides it with the real test.
    void TestBody() override {}
    using IndicatorInclusion::app;
    using IndicatorInclusion::column;
    using IndicatorInclusion::fillFirstIndicators;
    using IndicatorInclusion::name;
    using IndicatorInclusion::sheet;
};

TEST_P(InclusionRefusals, WriteNothingAndChangeNothing)
{
    fillFirstIndicators();
    GetParam().setUp(*this);
    // Read after setUp, since some cases delete a file or edit the sheet themselves; what is
    // compared is the effect of the click alone.
    const QByteArray table = fileBytes(tablePath());
    const QByteArray dictionary = fileBytes(dictionaryPath());
    const QString base = BaseFileName, dataDir = DataDir, geo = GeoFileName, theme = ThemeName;
    const QStringList before = files();
    find->Show();
    find->SpeedButton3->Click();
    // value(0) gives an empty string when no message came, so the check fails with a readable
    // difference instead of an invalid access.
    EXPECT_EQ(messages().value(0), QString::fromUtf8(GetParam().message))
        << messages().join('\n').toStdString();
    EXPECT_EQ(fileBytes(tablePath()), table);
    EXPECT_EQ(fileBytes(dictionaryPath()), dictionary);
    EXPECT_EQ(BaseFileName, base);
    EXPECT_EQ(DataDir, dataDir);
    EXPECT_EQ(GeoFileName, geo);
    EXPECT_EQ(ThemeName, theme);
    EXPECT_TRUE(find->Visible());
    EXPECT_EQ(files(), before);
}

// The cases cover both kinds of sheet, calculated and imported, then the files, then the
// comparison of rows with records, then the field width. Row numbers in the messages are sheet
// rows: record 2 is compared with row 5 because items start at row 4.
INSTANTIATE_TEST_SUITE_P(
    , InclusionRefusals,
    ::testing::Values(
        RefusalCase{"NoFirstIndicator",
                    [](IndicatorInclusion& t) {
                        t.column(1, {"", "", "", "", "", ""});
                    },
                    "Calcule o indicador"},
        RefusalCase{"ImportedWithoutColumnC",
                    [](IndicatorInclusion& t) {
                        // An imported sheet has its first indicator in column C, so that column is
                        // cleared for rows 4 to 9; the results in column 5 do not count here.
                        IndicatorImported = 1;
                        t.sheet->ClearRange(4, 3, 9, 3, f1book::ClearAll);
                    },
                    "Arquivo sem coluna de indicador"},
        RefusalCase{"FirstNotNamed", [](IndicatorInclusion& t) { t.name(1, QString()); },
                    "Nomeie o indicador"},
        RefusalCase{"ImportedFirstNotNamed",
                    [](IndicatorInclusion& t) {
                        IndicatorImported = 1;
                        IndicatorColumn = 3;
                        t.name(1, QString());
                    },
                    "Selecione a coluna do primeiro indicador"},
        RefusalCase{"NoTable", [](IndicatorInclusion& t) { QFile::remove(t.tablePath()); },
                    "Não contêm tabela de indicadores"},
        RefusalCase{"NoDictionary", [](IndicatorInclusion& t) { QFile::remove(t.dictionaryPath()); },
                    "Não contêm arquivo para Indicadores"},
        RefusalCase{
            "RowsInAnotherOrder",
            [](IndicatorInclusion& t) { t.sheet->SetTextRC(5, 1, QStringLiteral("1100031")); },
            "O registro 2 da tabela de indicadores (código 1100023) não corresponde à linha 5 da planilha "
            "(código 1100031); o indicador não foi incluído"},
        RefusalCase{
            "MoreRowsThanRecords",
            [](IndicatorInclusion& t) {
                // 6 as last index means seven item rows, and row 10 gets a code to go with it,
                // against six records in the table.
                IndicatorColumnBase = 6;
                t.sheet->SetTextRC(10, 1, QStringLiteral("1100072"));
            },
            "A tabela de indicadores tem 6 registros e a planilha 7 ítens geográficos; o indicador não foi "
            "incluído"},
        RefusalCase{
            "ValueTooWideForTheField", [](IndicatorInclusion& t) { t.column(2, {"1e18"}); },
            "O valor do indicador 2 na linha 4 da planilha não cabe na tabela de indicadores; o indicador "
            "não foi incluído"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table that another part of the program holds open is not replaced
// under it.
TEST_F(IndicatorInclusion, ATableOpenElsewhereIsRefused)
{
    fillFirstIndicators();
    const QByteArray table = fileBytes(tablePath());
    const QByteArray dictionary = fileBytes(dictionaryPath());
    bde::TTable other;
    other.setDatabaseName(app.root);
    other.setTableName(QStringLiteral("ind_Brasilmunicipio.dbf"));
    // Stays open through the click and the checks, which is the condition under test.
    other.Open();
    find->Show();
    find->SpeedButton3->Click();
    ASSERT_EQ(messages().size(), 1);
    // Just this word is checked, not the whole message.
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("busy"))) << messages()[0].toStdString();
    EXPECT_EQ(fileBytes(tablePath()), table);
    EXPECT_EQ(fileBytes(dictionaryPath()), dictionary);
    EXPECT_TRUE(find->Visible());
}

// The table's copy cannot go on the record of temporary files because
// another run of the program keeps it past the wait: the inclusion says so,
// naming the record, and changes nothing.
TEST_F(IndicatorInclusion, ARecordKeptByAnotherRunIsSaidAndNothingChanges)
{
    fillFirstIndicators();
    const QByteArray table = fileBytes(tablePath());
    const QByteArray dictionary = fileBytes(dictionaryPath());
    const QStringList before = files();
    const std::chrono::milliseconds wait = RecordWait();
    // Shortens the wait so the test need not sit through the normal one. The setting is shared by
    // the program, so the old value is kept and put back.
    SetRecordWait(std::chrono::milliseconds(200));
    test::RecordHolder other(app.root, std::chrono::hours(1));
    // Without the lock actually held, the inclusion would simply succeed and the test would say
    // nothing about waiting.
    ASSERT_TRUE(other.locked());
    find->Show();
    find->SpeedButton3->Click();
    // Release and restore come before the checks below, because a failing ASSERT leaves the test
    // at once and would skip them.
    other.release();
    SetRecordWait(wait);
    ASSERT_EQ(messages().size(), 1) << messages().join('\n').toStdString();
    EXPECT_TRUE(
        messages()[0].startsWith(QStringLiteral("Não foi possível gravar ind_Brasilmunicipio.dbf\n\n")))
        << messages()[0].toStdString();
    EXPECT_TRUE(messages()[0].contains(QLatin1String(kCopyRecordName))) << messages()[0].toStdString();
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("outra execução do programa")))
        << messages()[0].toStdString();
    EXPECT_EQ(fileBytes(tablePath()), table);
    EXPECT_EQ(fileBytes(dictionaryPath()), dictionary);
    // The listing dates from before the holder started, so a half-made copy in the folder would
    // show.
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(find->Visible());
}

// Where the missing name sends the user depends on the sheet: a calculated one opens the legend
// window, an imported one the column choice.
TEST_F(IndicatorInclusion, ARefusedNameOpensTheNamingStep)
{
    fillFirstIndicators();
    name(1, QString());
    find->SpeedButton3->Click();
    EXPECT_TRUE(fleg->Visible());
    // Closed so the second click starts without the window that the first one opened.
    fleg->Close();
    IndicatorImported = 1;
    IndicatorColumn = 3;
    find->SpeedButton3->Click();
    EXPECT_TRUE(indimp->Visible());
}

TEST_F(IndicatorInclusion, TheProgramWorksOnTheIndicatorTableAfterwards)
{
    fillFirstIndicators();
    // Points somewhere else on purpose, so that the later check on DataDir proves the inclusion
    // moved it to the folder of the table.
    DataDir = app.bases; // the table is found in the application folder
    find->Show();
    toolbarButton(ToolbarButton::Statistics)->SetEnabled(true);
    ToolbarItem(QStringLiteral("Faixas1"))->SetEnabled(true);
    // These values, like the enabled buttons above and the class count of 7 below, differ from
    // what is expected afterwards, so a reset that did not happen would show.
    SelectionActive = SelectedItemCount = MapPainted = 1;
    ClassCount = 7;
    find->SpeedButton3->Click();
    ASSERT_EQ(messages().value(0), QStringLiteral(" Indicador carregado ao sistema  "));
    const QString indicatorBase = QStringLiteral("ind_Brasilmunicipio");
    EXPECT_EQ(ThemeName, QStringLiteral("Indicador "));
    EXPECT_EQ(GeoFileName, kLevel);
    EXPECT_EQ(BaseFileName, indicatorBase);
    EXPECT_EQ(LevelBaseName, indicatorBase);
    EXPECT_EQ(BaseDbfName, indicatorBase + QStringLiteral(".dbf"));
    EXPECT_EQ(MapDbfName, indicatorBase + QStringLiteral(".dbf"));
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\") + indicatorBase + QStringLiteral(".txt"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\") + indicatorBase + QStringLiteral(".fonte.txt"));
    // The saved names must follow the current ones, or going back to them would bring up the
    // previous table.
    EXPECT_EQ(SavedBaseFileName, indicatorBase);
    EXPECT_EQ(SavedDictionaryFile, DictionaryFile);
    EXPECT_EQ(SavedGeoFileName, kLevel);
    EXPECT_EQ(SavedIndTable, IndTable);
    EXPECT_EQ(DataDir, app.root);
    EXPECT_EQ(ClassCount, 5);
    EXPECT_EQ(MapPainted, 0);
    EXPECT_EQ(SelectionActive, 0);
    EXPECT_EQ(SelectedItemCount, 0);
    EXPECT_EQ(VariableTypeFlag, QStringLiteral(" "));
    // Windows: the sheet and the indicator window hidden, the variable
    // window listing the indicators, the map with the indicator layer only.
    EXPECT_FALSE(find->Visible());
    EXPECT_FALSE(ind->Visible());
    ASSERT_TRUE(rea->Visible());
    EXPECT_TRUE(Form7->Visible());
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    EXPECT_EQ(rea->StringGrid4->Cell(0, 0).trimmed(), QStringLiteral("Razão de teste"));
    // Row 2 is slot 3: grid rows keep the slot positions, and unnamed slot 2 does not pull the
    // later ones up. The name comes back with its full 199 characters and without the unit.
    EXPECT_EQ(rea->StringGrid4->Cell(0, 2), QString(199, QLatin1Char('x')));
    // Stops here when the count is wrong, because the next line reads layer 0.
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_TRUE(Form7->MapLT1->Layers.Item(0)->File().endsWith(indicatorBase + QStringLiteral(".dbf")));
    EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
              QStringList{app.root + QStringLiteral("\\") + indicatorBase + QStringLiteral(".shp")});
    EXPECT_FALSE(toolbarButton(ToolbarButton::Statistics)->Enabled());
    EXPECT_FALSE(ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->Enabled());
    EXPECT_FALSE(ToolbarItem(QStringLiteral("Faixas1"))->Enabled());
    EXPECT_FALSE(ToolbarItem(QStringLiteral("Legendadascamadas1"))->Enabled());
    EXPECT_EQ(IndicatorWholeFlags, (std::array<int, 5>{0, 1, 1, 1, 1}));
}

// ogrinfo, an independent reader, sees the written values and the fields
// the inclusion does not touch unchanged.
TEST_F(IndicatorInclusion, OgrinfoReadsTheTableBack)
{
    fillFirstIndicators();
    find->SpeedButton3->Click();
    QProcess p;
    p.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), tablePath()});
    // False when ogrinfo cannot be started or takes more than 20 seconds, so the test needs the
    // program on the search path.
    ASSERT_TRUE(p.waitForFinished(20000));
    // "IND1 (Integer64) = -25" read as "IND1 = -25".
    const QString out =
        QString::fromUtf8(p.readAllStandardOutput())
            .replace(QRegularExpression(QStringLiteral(" \\([A-Za-z0-9]+\\) = ")), QStringLiteral(" = "));
    ASSERT_TRUE(out.contains(QStringLiteral("Feature Count: 6"))) << out.toStdString();
    // These are plain substring searches over the whole output: they show that a value is present,
    // not which record holds it. The values come from different records, for example -25 from the
    // fourth and 61 from the sixth.
    for (const char* line : {"IND1 = -25", "IND1 = 199", "IND1 = 29", "IND3 = 99999999999998", "IND4 = 0",
                             "IND5 = 61", "EXTRA = 16", "D8 = é8-5", "D0 = 1100064"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << out.toStdString();
}

} // namespace
} // namespace census::test
