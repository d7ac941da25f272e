#include "common/SharedState.h"

#include "common/StarterMapGlobals.h"

namespace census {

void SetBaseNames(const QString& baseFileName)
{
    BaseFileName = baseFileName;
    BaseDbfName = baseFileName + QStringLiteral(".dbf");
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
