/*
 * Resets the shared variables and derives the file and table names that depend on the chosen base
 * and geographic level.
 */
#include "shell/SharedState.h"

#include "catalogue/Unit11Globals.h"
#include "catalogue/Unit12Globals.h"
#include "catalogue/Unit36Globals.h"
#include "catalogue/selmunvarGlobals.h"
#include "indicators/variavelGlobals.h"
#include "shell/StarterMapGlobals.h"
#include "shell/Unit23Globals.h"
#include "shell/Unit32Globals.h"
#include "shell/Unit7Globals.h"
#include "shell/inicioGlobals.h"
#include "shell/tela1Globals.h"
#include "thematic/Unit18Globals.h"
#include "thematic/Unit30Globals.h"
#include "thematic/faixasGlobals.h"
#include "thematic/procuraGlobals.h"

namespace census {

// Calls the reset function of each globals header included above; a new group of globals needs its
// own call here.
void ResetSharedState()
{
    ResetStarterMapGlobals();
    Resettela1Globals();
    ResetinicioGlobals();
    ResetUnit23Globals();
    ResetUnit7Globals();
    ResetUnit32Globals();
    ResetprocuraGlobals();
    ResetfaixasGlobals();
    ResetUnit30Globals();
    ResetUnit18Globals();
    ResetUnit11Globals();
    ResetUnit12Globals();
    ResetUnit36Globals();
    ResetselmunvarGlobals();
    ResetvariavelGlobals();
}

// For "ini_municipio" this gives "ini_municipio.dbf", "\ini_municipio.txt" and
// "\ini_municipio.fonte.txt". The last two begin with a backslash, so they follow a folder name
// directly, without InFolder.
void SetBaseNames(const QString& baseFileName)
{
    BaseFileName = baseFileName;
    BaseDbfName = baseFileName + QStringLiteral(".dbf");
    DictionaryFile = QStringLiteral("\\") + baseFileName + QStringLiteral(".txt");
    SourceNoteFile = QStringLiteral("\\") + baseFileName + QStringLiteral(".fonte.txt");
}

// The level is the suffix of all four tables: "municipio" gives "dtb_municipio", "xls_municipio"
// and so on.
void SetLevelNames(const QString& level)
{
    GeoFileName = level;
    DtbTable = QStringLiteral("dtb_") + level;
    XlsTable = QStringLiteral("xls_") + level;
    IndTable = QStringLiteral("ind_") + level;
    VarTable = QStringLiteral("var_") + level;
}

// Sets the names for the municipal level and its base. VarTable is left alone, and LevelBaseName
// changes only when withLevelBase is true.
void SetMunicipalDefaults(bool withLevelBase)
{
    DtbTable = QStringLiteral("dtb_municipio");
    XlsTable = QStringLiteral("xls_municipio");
    IndTable = QStringLiteral("ind_municipio");
    GeoFileName = QStringLiteral("municipio");
    SetBaseNames(QStringLiteral("ini_municipio"));
    if (withLevelBase) LevelBaseName = QStringLiteral("ini_municipio");
}

QString InFolder(const QString& folder, const QString& name) { return folder + QStringLiteral("\\") + name; }

} // namespace census
