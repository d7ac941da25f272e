/*
 * Keeps the shared file and table names in step by deriving each group from one base or level
 * name. It also finds the name table that is really on disk and clears the paint and selection
 * state. The setters overwrite globals, so later readers see the new names at once.
 */
#include "common/SharedState.h"

#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/VariableCatalogue.h"

#include <win/path.h>

namespace census {

void SetBaseNames(const QString& baseFileName)
{
    BaseFileName = baseFileName;
    BaseDbfName = baseFileName + QStringLiteral(".dbf");
    // The dictionary and source note names begin with a backslash, unlike the two names above.
    DictionaryFile = QStringLiteral("\\") + baseFileName + QStringLiteral(".txt");
    SourceNoteFile = QStringLiteral("\\") + baseFileName + QStringLiteral(".fonte.txt");
}

void SetLevelNames(const QString& level)
{
    GeoFileName = level;
    DtbTable = QStringLiteral("dtb_") + level;
    XlsTable = QStringLiteral("xls_") + level;
    IndTable = QStringLiteral("ind_") + level;
    VarTable = QStringLiteral("var_") + level;
}

QString NameListTable()
{
    const QString prefix = QStringLiteral("dtb_");
    // Dropping the prefix by length relies on DtbTable beginning with dtb_, as both setters here
    // make it.
    QStringList levels{DtbTable.mid(prefix.size())};
    const int underscore = BaseFileName.lastIndexOf(QLatin1Char('_'));
    // The part before the last underscore is the second choice: a base name of municipio_2010 adds
    // municipio.
    if (underscore > 0) levels << BaseFileName.left(underscore);
    for (const QString& level : levels)
        for (const QString& candidate : {level, LevelStemOf(level)}) {
            const QString table = prefix + candidate;
            // The first table found wins, each level being tried before its stem; the result
            // carries no extension.
            if (!candidate.isEmpty() && win::FileExists(InFolder(AppDir, table + QStringLiteral(".dbf"))))
                return table;
        }
    return DtbTable;
}

void SetMunicipalDefaults(bool withLevelBase)
{
    DtbTable = QStringLiteral("dtb_municipio");
    XlsTable = QStringLiteral("xls_municipio");
    IndTable = QStringLiteral("ind_municipio");
    GeoFileName = QStringLiteral("municipio");
    SetBaseNames(QStringLiteral("ini_municipio"));
    if (withLevelBase) LevelBaseName = QStringLiteral("ini_municipio");
}

void ResetPaintAndSelection()
{
    MapPainted = 0;
    SelectionActive = 0;
    ChosenCategoryCount = 0;
    VariableSource = 0;
    IndicatorColumn = 0;
    VariableWindowMode = 0;
}

} // namespace census
