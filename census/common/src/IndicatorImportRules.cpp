/*
 * Builds the question asked before an import, naming the active map's level in readable form where
 * its file name is recognised.
 */
#include "common/IndicatorImportRules.h"

namespace census {

QString ImportedLevelCaption(const QString& geoFileName)
{
    struct Level {
        const char* prefix;
        const char* name;
    };
    // Prefixes must be upper case, as they are compared with the upper-cased name. "MUNICIPIO"
    // does not cover "BRASILMUNICIPIO", since the match is at the start, so both need an entry.
    static const Level kLevels[] = {{"BRASILMUNICIPIO", "Brasil por município"},
                                    {"UNIDADEFEDERACAO", "Unidade da Federação"},
                                    {"REGIOESMETROPOLITANAS", "Região Metropolitana"},
                                    {"MUNICIPIO", "Brasil por município"}};
    const QString upper = geoFileName.toUpper();
    for (const Level& l : kLevels)
        if (upper.startsWith(QLatin1String(l.prefix))) return QString::fromUtf8(l.name);
    return geoFileName;
}

QString ImportQuestion(const QString& geoFileName)
{
    return QStringLiteral("Você está com malha digital - ") + ImportedLevelCaption(geoFileName) +
           QStringLiteral(" - ativada, deseja importar indicador deste ítem geográfico?");
}

} // namespace census
