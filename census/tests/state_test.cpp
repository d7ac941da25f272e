// The shared state's start values and the rules of the file-name family.
#include "app/Program.h"
#include "common/SharedState.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "common/ThematicState.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace census {
namespace {

// Read while this file's statics are made, before main: the groups that
// hold the globals are made before any file that names them.
const int classCountAtStart = ClassCount;
// These are copies, so they keep the early values whatever later tests assign to the globals.
const QString baseFileNameAtStart = BaseFileName;
const int hintsAtStart = HintsEnabled;

// The copies are checked and not the globals, which other tests may already have changed. Had the
// groups been built after this file's statics, the copies would not hold these values.
TEST(SharedState, GlobalsHoldTheirStartValuesWhileStaticsAreMade)
{
    EXPECT_EQ(classCountAtStart, 5);
    EXPECT_EQ(baseFileNameAtStart, QStringLiteral("ini_municipio"));
    EXPECT_EQ(hintsAtStart, 1);
}

// Where a global name leads: its address and its group's bytes.
struct Name {
    const char* name;
    // Addresses are kept as integers because an ordered comparison of pointers into unrelated
    // objects has no specified result.
    std::uintptr_t address;
    std::uintptr_t group;
    size_t groupSize;
};

// Both arguments are taken by reference, so the addresses are those of the globals themselves; a
// parameter taken by value would give the address of a temporary copy.
template <class Group, class T> Name global(const char* name, const Group& group, const T& member)
{
    return {name, reinterpret_cast<std::uintptr_t>(&member), reinterpret_cast<std::uintptr_t>(&group),
            sizeof(group)};
}

// Every global name is a member of its group, and no two names share one.
TEST(SharedState, EachNameHoldsItsOwnMemberOfItsGroup)
{
// Each list macro calls the macro it is given once per global. Only the global's name is used and
// the member is ignored, so the test follows where the name really leads. The trailing comma makes
// each call one element of the array below.
#define FOLDER(name, member) global(#name, folderState, name),
#define FILE_NAME(name, member) global(#name, fileNameState, name),
#define THEMATIC(name, member) global(#name, thematicState, name),
#define MAP_VIEW(name, member) global(#name, mapViewState, name),
#define SELECTION(name, member) global(#name, selectionState, name),
#define INDICATOR(name, member) global(#name, indicatorState, name),
#define SESSION(name, member) global(#name, sessionState, name),
    // clang-format off
    const Name names[] = {
        CENSUS_FOLDER_STATE_NAMES(FOLDER)
        CENSUS_FILE_NAME_STATE_NAMES(FILE_NAME)
        CENSUS_THEMATIC_STATE_NAMES(THEMATIC)
        CENSUS_MAP_VIEW_STATE_NAMES(MAP_VIEW)
        CENSUS_SELECTION_STATE_NAMES(SELECTION)
        CENSUS_INDICATOR_STATE_NAMES(INDICATOR)
        CENSUS_SESSION_STATE_NAMES(SESSION)
    };
    // clang-format on
#undef FOLDER
#undef FILE_NAME
#undef THEMATIC
#undef MAP_VIEW
#undef SELECTION
#undef INDICATOR
#undef SESSION
    // Maps each address to the first name found there. emplace leaves an existing entry alone and
    // returns it, so a clash can report both names.
    std::map<std::uintptr_t, const char*> owner;
    for (const Name& n : names) {
        // The range is half open: a group of 64 bytes at address 1000 accepts 1000 to 1063. A name
        // bound to some object outside the group fails here.
        EXPECT_TRUE(n.address >= n.group && n.address < n.group + n.groupSize) << n.name;
        const auto [it, fresh] = owner.emplace(n.address, n.name);
        EXPECT_TRUE(fresh) << n.name << " shares its member with " << it->second;
    }
}

TEST(SharedState, ResetRestoresEveryStartValue)
{
    // Disturb a sample of every kind of global, then reset.
    BaseFileName = QStringLiteral("x");
    ClassCount = 1;
    HintsEnabled = 0;
    RampStartColor = 7;
    ExitInProgress = 1.0;
    PaintedRowCount = 12;
    // The containers are given contents because a reset that only rewrote the plain values would
    // leave them filled.
    FoundFeatures.resize(5000);
    InsertedLayerColors.assign(20, 1);
    AppDir = QStringLiteral("/x");
    ShownKmlFile = QStringLiteral("1");
    LevelCaption = QStringLiteral("y");
    ResetSharedState();

    struct Case {
        const char* name;
        // Run in the loop at the end, after the reset. The lambdas capture nothing and read the
        // globals at that moment.
        std::function<bool()> holds;
    };
    // PaintedRowCount must go back to holding no value at all, which is checked apart from the
    // numbers that return to 0. Several names listed here were not disturbed above; for those the
    // check is only that the reset leaves the start value in place.
    const Case cases[] = {
        {"BaseFileName", [] { return BaseFileName == QLatin1String("ini_municipio"); }},
        {"BaseDbfName", [] { return BaseDbfName == QLatin1String("ini_municipio.dbf"); }},
        {"LevelBaseName", [] { return LevelBaseName == QLatin1String("ini_municipio"); }},
        {"DictionaryFile", [] { return DictionaryFile == QLatin1String("\\ini_municipio.txt"); }},
        {"SourceNoteFile", [] { return SourceNoteFile == QLatin1String("\\ini_municipio.fonte.txt"); }},
        {"GeoFileName", [] { return GeoFileName == QLatin1String("municipio"); }},
        {"DtbTable", [] { return DtbTable == QLatin1String("dtb_municipio"); }},
        {"XlsTable", [] { return XlsTable == QLatin1String("xls_municipio"); }},
        {"IndTable", [] { return IndTable == QLatin1String("ind_municipio"); }},
        {"VarTable", [] { return VarTable.isEmpty(); }},
        {"CurrentVariable", [] { return CurrentVariable == QLatin1String("v01"); }},
        {"ClassCount", [] { return ClassCount == 5; }},
        {"RampStartColor", [] { return RampStartColor == 0xFFFF00u; }},
        {"RampEndColor", [] { return RampEndColor == 0x800000u; }},
        {"HintsEnabled", [] { return HintsEnabled == 1; }},
        {"IdentifyLayerHasData", [] { return IdentifyLayerHasData == 1; }},
        {"ExitInProgress", [] { return ExitInProgress == 0.0; }},
        {"PaintedRowCount unassigned", [] { return !PaintedRowCount.isValid(); }},
        {"FoundFeatures empty", [] { return FoundFeatures.empty(); }},
        {"InsertedLayerColors empty", [] { return InsertedLayerColors.empty(); }},
        {"MapDrawState", [] { return MapDrawState == 0; }},
        {"AppDir", [] { return AppDir.isEmpty(); }},
        {"ShownKmlFile", [] { return ShownKmlFile.isEmpty(); }},
        {"LevelCaption", [] { return LevelCaption.isEmpty(); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.name;
}

// Dropping the painted map clears its flags and the selection's together;
// the selection counts, the classes and the category map's mode stay for the
// caller.
TEST(SharedState, PaintAndSelectionResetClearsItsFlagsOnly)
{
    struct Flag {
        const char* name;
        // A reference, so the loops below write and read the global itself through the table.
        int& value;
        int after;
    };
    // It differs from 0 and from the start value 5 of ClassCount, so a value that was cleared, put
    // back to its start or left alone can be told apart.
    constexpr int kSet = 7;
    const Flag flags[] = {
        {"MapPainted", MapPainted, 0},
        {"SelectionActive", SelectionActive, 0},
        {"ChosenCategoryCount", ChosenCategoryCount, 0},
        {"VariableSource", VariableSource, 0},
        {"IndicatorColumn", IndicatorColumn, 0},
        {"VariableWindowMode", VariableWindowMode, 0},
        {"SelectedUnitCount", SelectedUnitCount, kSet},
        {"SelectedItemCount", SelectedItemCount, kSet},
        {"SelectionPainted", SelectionPainted, kSet},
        {"CategoryMapPainted", CategoryMapPainted, kSet},
        {"ClassCount", ClassCount, kSet},
    };
    ResetSharedState();
    // All flags are set before the single call, so clearing one that should stay cannot be hidden
    // by a later assignment.
    for (const Flag& f : flags) f.value = kSet;
    ResetPaintAndSelection();
    for (const Flag& f : flags) EXPECT_EQ(f.value, f.after) << f.name;
    // The sevens would otherwise remain in the globals for the tests that follow.
    ResetSharedState();
}

TEST(FileNameFamily, BaseAndLevelNamesAreSetTogether)
{
    ResetSharedState();
    // One base name yields the table, dictionary and note names. The last two carry a leading
    // backslash and the table name does not.
    SetBaseNames(QStringLiteral("perfil_RioGrandeSul"));
    EXPECT_EQ(BaseDbfName, QStringLiteral("perfil_RioGrandeSul.dbf"));
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\perfil_RioGrandeSul.txt"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\perfil_RioGrandeSul.fonte.txt"));
    // The level name is used bare for GeoFileName and with a prefix for each of the four tables,
    // VarTable among them.
    SetLevelNames(QStringLiteral("RioGrandeSul"));
    EXPECT_EQ(GeoFileName, QStringLiteral("RioGrandeSul"));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_RioGrandeSul"));
    EXPECT_EQ(XlsTable, QStringLiteral("xls_RioGrandeSul"));
    EXPECT_EQ(IndTable, QStringLiteral("ind_RioGrandeSul"));
    EXPECT_EQ(VarTable, QStringLiteral("var_RioGrandeSul"));
}

TEST(FileNameFamily, MunicipalDefaultsKeepLevelBaseUnlessTheStartSetsIt)
{
    ResetSharedState();
    // The names are moved away from the defaults first, so that each default seen below must have
    // been written by the call.
    SetBaseNames(QStringLiteral("perfil_Acre"));
    SetLevelNames(QStringLiteral("Acre"));
    LevelBaseName = QStringLiteral("perfil_Acre");
    SetMunicipalDefaults(false);
    EXPECT_EQ(BaseFileName, QStringLiteral("ini_municipio"));
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\ini_municipio.txt"));
    EXPECT_EQ(GeoFileName, QStringLiteral("municipio"));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_municipio"));
    EXPECT_EQ(VarTable, QStringLiteral("var_Acre")); // not part of the defaults
    // The argument decides only about LevelBaseName: with false it keeps the level chosen before,
    // with true it returns to the municipal base along with the rest.
    EXPECT_EQ(LevelBaseName, QStringLiteral("perfil_Acre"));
    SetMunicipalDefaults(true);
    EXPECT_EQ(LevelBaseName, QStringLiteral("ini_municipio"));
}

struct NameListCase {
    const char* what;
    const char* dtbTable;
    const char* baseFileName;
    // Names without their ending; the loop below adds .dbf to each.
    std::vector<const char*> tables; // in the application folder
    const char* expected;
};

// The name lists read the level's own table, or the table of the level
// without its year code, or of the level an imported data set was made on.
TEST(FileNameFamily, NameListTableIsTheLevelTableThatExists)
{
    // In the first case both tables exist and the level's own wins. With only dtb_Acre present,
    // dtb_Acre06 loses its 06. For the imported set, Acre06_teste gives the level Acre06, which is
    // shortened in the same way to dtb_Acre. The name ending in 10 is not shortened, although the
    // shorter table exists.
    const NameListCase cases[] = {
        {"the level's own table", "dtb_Acre06", "SINOPSE_Acre06", {"dtb_Acre06", "dtb_Acre"}, "dtb_Acre06"},
        {"the level without its year code", "dtb_Acre06", "SINOPSE_Acre06", {"dtb_Acre"}, "dtb_Acre"},
        {"an imported data set's level", "dtb_teste", "Acre06_teste", {"dtb_Acre"}, "dtb_Acre"},
        {"a trailing 0 or 1 is no year code",
         "dtb_Brasilmunicipio10",
         "SINOPSE_Brasilmunicipio10",
         {"dtb_Brasilmunicipio"},
         "dtb_Brasilmunicipio10"},
        {"no table: the level's own name", "dtb_Acre06", "SINOPSE_Acre06", {}, "dtb_Acre06"},
    };
    for (const NameListCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for every case; a dtb_Acre left from an earlier one would spoil the last
        // case, which needs a folder without tables.
        QTemporaryDir app;
        ASSERT_TRUE(app.isValid());
        for (const char* t : c.tables) {
            QFile f(app.filePath(QString::fromLatin1(t) + QStringLiteral(".dbf")));
            // The files stay empty, so the choice can rest on nothing but their existence.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The reset comes before the assignments because it empties AppDir and puts the table
        // names back to their defaults.
        ResetSharedState();
        AppDir = app.path();
        DtbTable = QString::fromLatin1(c.dtbTable);
        BaseFileName = QString::fromLatin1(c.baseFileName);
        EXPECT_EQ(NameListTable(), QString::fromLatin1(c.expected));
    }
    // AppDir still names the last temporary folder, which is already deleted when the loop ends.
    ResetSharedState();
}

} // namespace
} // namespace census
