// The shared state's start values and the rules of the file-name family.
#include "app/Program.h"
#include "common/Unit11Globals.h"
#include "common/SharedState.h"
#include "common/StarterMapGlobals.h"
#include "common/Unit7Globals.h"
#include "common/tela1Globals.h"

#include <gtest/gtest.h>

#include <functional>

namespace census {
namespace {

TEST(SharedState, ResetRestoresEveryStartValue)
{
    // Disturb a sample of every kind of global, then reset.
    BaseFileName = QStringLiteral("x");
    ClassCount = 1;
    HintsEnabled = 0;
    RampStartColor = 7;
    ExitInProgress = 1.0;
    PaintedRowCount = 12;
    FoundFeatures.resize(5000);
    InsertedLayerColors.assign(20, 1);
    AppDir = QStringLiteral("/x");
    ShownKmlFile = QStringLiteral("1");
    LevelCaption = QStringLiteral("y");
    ResetSharedState();

    struct Case {
        const char* name;
        std::function<bool()> holds;
    };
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

TEST(FileNameFamily, BaseAndLevelNamesAreSetTogether)
{
    ResetSharedState();
    SetBaseNames(QStringLiteral("perfil_RioGrandeSul"));
    EXPECT_EQ(BaseDbfName, QStringLiteral("perfil_RioGrandeSul.dbf"));
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\perfil_RioGrandeSul.txt"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\perfil_RioGrandeSul.fonte.txt"));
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
    SetBaseNames(QStringLiteral("perfil_Acre"));
    SetLevelNames(QStringLiteral("Acre"));
    LevelBaseName = QStringLiteral("perfil_Acre");
    SetMunicipalDefaults(false);
    EXPECT_EQ(BaseFileName, QStringLiteral("ini_municipio"));
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\ini_municipio.txt"));
    EXPECT_EQ(GeoFileName, QStringLiteral("municipio"));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_municipio"));
    EXPECT_EQ(VarTable, QStringLiteral("var_Acre")); // not part of the defaults
    EXPECT_EQ(LevelBaseName, QStringLiteral("perfil_Acre"));
    SetMunicipalDefaults(true);
    EXPECT_EQ(LevelBaseName, QStringLiteral("ini_municipio"));
}

} // namespace
} // namespace census
