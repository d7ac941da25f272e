// The indicator rules as values: what a stored value becomes in a variable
// column, the sum of an aggregated variable, the check of a table's records
// against the sheet's rows, the checks and slot of a pick, and the
// headings, where a slot's list window opens, and the entry's year choice.
#include "common/IndicatorEntry.h"
#include "common/IndicatorPicks.h"
#include "common/IndicatorSheetRules.h"
#include "common/SlotListRules.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace census::test {
namespace {

// The sentinel lines these tests pass to StoredValueCell, each a code followed by its label. Both
// code widths are padded so that the label starts at index 16: 14 digits and two blanks, or 15
// characters and one blank. The last two lines share a code on purpose, so that the order of lines
// matters.
QStringList codigos()
{
    return {QStringLiteral("99999999999999  NÃO DISPONÍVEL"),
            QStringLiteral("999999999999,99 NÃO DISPONÍVEL"), QStringLiteral("99999999999998  NÃO INFORMADO"),
            QStringLiteral("99999999999998  OUTRO RÓTULO")};
}

// A number cell carries no text and a label cell carries the value 0, so two cells built by these
// helpers compare equal only when kind and content both agree.
IndicatorCell number(double v) { return {IndicatorCell::Number, QString(), v}; }
// The labels hold accented letters, so the bytes are read as UTF-8; Latin-1 would split each
// accented letter into two characters.
IndicatorCell label(const char* s) { return {IndicatorCell::Label, QString::fromUtf8(s), 0}; }

// One stored value with its column's storage flag and the cell it must become. The name ends up in
// the test's name, so it must be unique in the suite and made of letters, digits or underscores.
struct StoredCase {
    const char* name;
    double raw;
    bool storedAsIs;
    IndicatorCell cell;
};

// GoogleTest finds this overload through the type's namespace and prints the case name on failure
// instead of the struct's raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredValues : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredValues, BecomeTheirCell)
{
    const StoredCase& c = GetParam();
    EXPECT_EQ(StoredValueCell(c.raw, c.storedAsIs, codigos()), c.cell);
}

INSTANTIATE_TEST_SUITE_P(
    IndicatorSheet, StoredValues,
    ::testing::Values(StoredCase{"whole", 1234, true, number(1234)},
                      StoredCase{"decimal", 1234, false, number(12.34)},
                      StoredCase{"sentinel", 99999999999999, true, label("NÃO DISPONÍVEL")},
                      // The raw value is compared, before the division by 100.
                      StoredCase{"sentinelOfADecimal", 99999999999999, false, label("NÃO DISPONÍVEL")},
                      StoredCase{"decimalSentinel", 999999999999.99, true, label("NÃO DISPONÍVEL")},
                      // Of two lines with one code the top-most wins.
                      StoredCase{"topMostLine", 99999999999998, true, label("NÃO INFORMADO")},
                      StoredCase{"negative", -5, false, number(-0.05)},
                      StoredCase{"zero", 0, true, number(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndicatorSheet, RawValueTextIsTheGeneralForm)
{
    // All 14 digits must survive, because the text is what a sentinel code looks like; a general
    // format with its default six digits would give an exponent form instead.
    EXPECT_EQ(RawValueText(99999999999997), QStringLiteral("99999999999997"));
    EXPECT_EQ(RawValueText(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(RawValueText(-3), QStringLiteral("-3"));
}

struct SumCase {
    const char* name;
    IndicatorCell current;
    IndicatorCell added;
    IndicatorCell result;
};

void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

class AggregatedCells : public ::testing::TestWithParam<SumCase> {};

TEST_P(AggregatedCells, KeepTheFirstLabelAndAddNumbers)
{
    const SumCase& c = GetParam();
    EXPECT_EQ(AggregatedCell(c.current, c.added), c.result);
}

// A label on either side displaces the number, and once the sum is a label neither a number nor
// another label changes it. A default cell adds nothing: empty plus 3 is 3, while 10 plus 5 is 15.
INSTANTIATE_TEST_SUITE_P(
    IndicatorSheet, AggregatedCells,
    ::testing::Values(SumCase{"numbersAdd", number(10), number(5), number(15)},
                      SumCase{"labelFirst", label("IGNORADO"), number(5), label("IGNORADO")},
                      SumCase{"labelSecond", number(10), label("IGNORADO"), label("IGNORADO")},
                      SumCase{"twoLabels", label("NÃO INFORMADO"), label("IGNORADO"), label("NÃO INFORMADO")},
                      SumCase{"emptyTakesTheValue", IndicatorCell{}, number(3), number(3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndicatorSheet, RecordsMustBeTheSheetsRowsInOrder)
{
    const QStringList rows = {QStringLiteral("1100015"), QStringLiteral("1100023"),
                              QStringLiteral("1100031")};
    EXPECT_FALSE(RecordRowsRefusal(rows, rows));
    EXPECT_FALSE(RecordRowsRefusal(rows.mid(0, 2), rows)) << "fewer records fill the rows they have";
    // The items start at sheet row 4, so the first record that differs, at index 1, is reported as
    // "linha 5".
    const std::optional<QString> swapped = RecordRowsRefusal({rows[0], rows[2], rows[1]}, rows);
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(swapped->contains(QStringLiteral("linha 5"))) << swapped->toStdString();
    // A fourth record has no row among the three of the sheet, so matching the first three is not
    // enough.
    EXPECT_TRUE(RecordRowsRefusal(rows + QStringList{QStringLiteral("1100049")}, rows));
}

TEST(IndicatorSheet, HeadingsAndColumns)
{
    EXPECT_EQ(VariableHeading(1), QStringLiteral("  Variável 1"));
    EXPECT_EQ(ResultHeading(5), QStringLiteral("    Result5  "));
    EXPECT_EQ(VariableColumn(1), 3);
    // One pick: results in columns 4-8; five picks: 8-12.
    EXPECT_EQ(ResultColumn(1, 1), 4);
    // Each expected column is the sum of both arguments plus 2: 1 + 5 + 2 = 8 and 5 + 5 + 2 = 12.
    // With two picks the first result therefore lands in column 5.
    EXPECT_EQ(ResultColumn(1, 5), 8);
    EXPECT_EQ(ResultColumn(5, 1), 8);
    EXPECT_EQ(ResultColumn(5, 5), 12);
    // The flag is the character at index 239, so the line must be longer than that; a shorter line
    // counts as not stored as is.
    QString line(250, QLatin1Char(' '));
    line[239] = QLatin1Char('1');
    EXPECT_TRUE(StoredAsIs(line));
    line[239] = QLatin1Char('0');
    EXPECT_FALSE(StoredAsIs(line));
    EXPECT_FALSE(StoredAsIs(QStringLiteral("short")));
}

struct PickCase {
    const char* name;
    PickCandidate candidate;
    const char* refusal; // nullptr: accepted (or a silent stop)
    bool stop;
    bool asks;
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

// The second field stays at the municipal key in every case, so a first argument that differs from
// it is what brings the refusal for another base.
PickCandidate candidate(const char* key, const char* table, const char* data, const char* type)
{
    return {QString::fromLatin1(key), QStringLiteral("Brasilmunicipio"), QString::fromLatin1(table),
            QString::fromLatin1(data), QString::fromLatin1(type)};
}

class Picks : public ::testing::TestWithParam<PickCase> {};

TEST_P(Picks, AreCheckedInOrder)
{
    const PickCase& c = GetParam();
    const PickCheck check = CheckPick(c.candidate);
    // A missing refusal and a null expectation both become an empty string. An accepted pick and a
    // silent stop look alike here, and the stop flag checked next tells them apart.
    EXPECT_EQ(check.refusal.value_or(QString()), QString::fromUtf8(c.refusal ? c.refusal : ""));
    EXPECT_EQ(check.stop, c.stop);
    EXPECT_EQ(PickQuestion(c.candidate).has_value(), c.asks);
}

// This text begins with the whole of the shorter refusal below, so the test compares complete
// strings; a prefix check would confuse the two.
const char* const kOtherBase =
    "Variável não pode ser utilizada para cálculo de indicador, pois tem base de municípios diferentes";
const char* const kUnusable = "Variável não pode ser utilizada para cálculo de indicador";

// A table name of blanks counts as no table and stops without a message. Among these cases only
// data flag 2 raises a question, and it does so without refusing the pick.
INSTANTIATE_TEST_SUITE_P(
    IndicatorPicks, Picks,
    ::testing::Values(
        PickCase{"accepted", candidate("Brasilmunicipio", "Universo_Brasilmunicipio.txt", "1", " "), nullptr,
                 false, false},
        PickCase{"otherLevelKey", candidate("Brasilmunicipio04", "x.txt", "1", " "), kOtherBase, false,
                 false},
        PickCase{"categorized", candidate("Brasilmunicipio", "x.txt", "1", "c"),
                 "Variável categorizada não pode ser utilizada para cálculo de indicador", false, false},
        PickCase{"typeS", candidate("Brasilmunicipio", "x.txt", "1", "s"), kUnusable, false, false},
        PickCase{"noTable", candidate("Brasilmunicipio", "   ", "1", " "), nullptr, true, false},
        PickCase{"flag3", candidate("Brasilmunicipio", "x.txt", "3", " "), kUnusable, false, false},
        PickCase{"flag2AsksSecrecy", candidate("Brasilmunicipio", "x.txt", "2", " "), nullptr, false, true},
        PickCase{"flag0DecimalAsksNothing", candidate("Brasilmunicipio", "x.txt", "0", " "), nullptr, false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndicatorPicks, SlotsAndTheirTexts)
{
    // The first argument counts the slots already filled: a new variable takes the next one, an
    // aggregated one joins the last, so 5 gives 6 or 5.
    EXPECT_EQ(PickSlot(0, false), 1);
    EXPECT_EQ(PickSlot(4, false), 5);
    EXPECT_EQ(PickSlot(5, false), 6) << "a sixth slot, refused by the window";
    EXPECT_EQ(PickSlot(5, true), 5) << "aggregated into the fifth";
    // An aggregated slot shows its fixed text and ignores the row passed in.
    EXPECT_EQ(SlotEditText(2, true, QStringLiteral("x")), QStringLiteral("Variável 2 - agregada"));
    // A row of 120 characters is cut to 90 and gets three dots, 93 in all.
    const QString longRow(120, QLatin1Char('a'));
    EXPECT_EQ(SlotEditText(1, false, longRow), longRow.left(90) + QStringLiteral("..."));
}

// The list of slot k opens 20 pixels under its V button, indented by 3;
// slots 4 and 5 under their slot edits; the sheet's V buttons win.
TEST(SlotLists, OpenUnderTheirButtons)
{
    // The offsets count from the top left corner, not the bottom edge: 500 + 3 = 503 and 300 + 20
    // = 320, although the button ends at 318.
    const QRect button(500, 300, 26, 18), edit(24, 300, 470, 18), sheetButton(10, 60, 22, 16);
    for (int slot : {1, 3})
        EXPECT_EQ(SlotListPlace(slot, {button, edit, std::nullopt}), QPoint(503, 320)) << slot;
    for (int slot : {4, 5})
        EXPECT_EQ(SlotListPlace(slot, {button, edit, std::nullopt}), QPoint(27, 320)) << slot;
    EXPECT_EQ(SlotListPlace(4, {button, edit, sheetButton}), QPoint(13, 80));
    EXPECT_EQ(SlotListPlace(2, {std::nullopt, std::nullopt, sheetButton}), QPoint(13, 80));
    // With no rectangle to open under there is no place at all, rather than a default point.
    EXPECT_FALSE(SlotListPlace(1, {}));
    // The aggregated caption needs the edit's text to name the same slot; text naming slot 1
    // leaves slot 2 with its plain caption.
    EXPECT_EQ(SlotListCaption(2, QStringLiteral("Variável 2 - agregada")),
              QStringLiteral("Lista das variáveis agregadas 2"));
    EXPECT_EQ(SlotListCaption(2, QStringLiteral("Variável 1 - agregada")), QStringLiteral("Variável 2"));
}

// The year entry of "Calcula Indicador": the main table's year code; a
// census-sector level the first entry, or the fourth with a census-2010 tag
// when the list has one.
TEST(IndicatorEntryPlan, ChoosesTheYear)
{
    QTemporaryDir app;
    // The padding puts the two-digit year code at index 28 of each list entry.
    const QString year = QStringLiteral("%1").arg(QString(), 28);
    const QStringList three = {year + QStringLiteral("00"), year + QStringLiteral("04"),
                               year + QStringLiteral("10")};
    struct Case {
        const char* layer;
        const char* levelBase;
        QStringList years;
        int expected;
    };
    // Suffix 04 selects the entry ending in 04, index 1, and a name without a suffix the one
    // ending in 00. The sector level reaches index 3 only with both the X tag and a fourth entry;
    // lacking either, it falls back to 0.
    const Case cases[] = {
        {"x_Acre04.shp", "Universo_Acre04", three, 1},
        {"x_Acre.shp", "Universo_Acre", three, 0},
        {"x_4314902X.shp", "setores_4314902X", three + QStringList{year + QStringLiteral("10")}, 3},
        {"x_4314902X.shp", "setores_4314902X", three, 0},
        {"x_4314902.shp", "setores_4314902", three + QStringList{year + QStringLiteral("10")}, 0},
    };
    for (const Case& c : cases) {
        IndicatorEntryInputs in;
        in.firstLayer = QString::fromLatin1(c.layer);
        in.unitCount = 6;
        in.levelBaseName = QString::fromLatin1(c.levelBase);
        in.appDir = app.path();
        in.years = c.years;
        // The file name derives from the layer, so firstLayer must be set before this line. An
        // empty file is enough for a plan without refusal, and cases sharing a layer simply
        // truncate the same file again.
        QFile f(app.path() + QStringLiteral("/ind_") + LevelKeyOf(*in.firstLayer) + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const IndicatorEntryPlan plan = PlanIndicatorEntry(in, {});
        EXPECT_TRUE(plan.refusal.isEmpty()) << c.layer;
        EXPECT_EQ(plan.yearIndex, c.expected) << c.layer << " " << c.years.size();
        EXPECT_EQ(plan.main.BaseDbfName, in.levelBaseName + QStringLiteral(".dbf"));
    }
}

} // namespace
} // namespace census::test
