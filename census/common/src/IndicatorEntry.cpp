/*
 * Decides whether an indicator can be computed for the map's first layer and, if so, gathers the
 * starting values for entering one. The conditions are tested in turn, and the first that fails
 * returns a plan with its refusal text and nothing else filled in. After them the level key
 * selects the entry in the level list, while the base name leads to the main tables and the
 * preselected year.
 */
#include "common/IndicatorEntry.h"

#include "common/SharedState.h"

#include <win/path.h>

namespace census {

namespace {

constexpr int kLevelPrefix = 15;
const QString kMunicipalLevel = QStringLiteral("Brasilmunicipio");

} // namespace

IndicatorEntryPlan PlanIndicatorEntry(const IndicatorEntryInputs& in, const NameLookup& lookup)
{
    IndicatorEntryPlan p;
    if (!in.firstLayer) {
        p.refusal = QStringLiteral("Cálculo de Indicador não disponível sem camada no mapa");
        return p;
    }
    const QString level = LevelKeyOf(*in.firstLayer);
    // The prefix length equals that of "Brasilmunicipio", so that key and longer ones starting
    // with it pass, while plain "Brasil" is refused.
    if (level.startsWith(QLatin1String("Brasil")) && level.left(kLevelPrefix) != kMunicipalLevel) {
        p.refusal = QStringLiteral("Cálculo de Indicador não disponível para o nível Brasil");
        return p;
    }
    if (in.unitCount == 1) {
        p.refusal = QStringLiteral(
            "Cálculo de Indicador não disponível para arquivos com uma única unidade geográfica");
        return p;
    }
    if (level.left(kLevelPrefix) == QLatin1String("DistritoFederal")) {
        p.refusal = QStringLiteral("Cálculo de Indicador não disponível para Distrito Federal");
        return p;
    }
    if (!win::FileExists(InFolder(in.appDir, QStringLiteral("ind_") + level + QStringLiteral(".txt")))) {
        p.refusal = QStringLiteral("Opção não disponível para este nível geográfico");
        return p;
    }
    if (!in.years) {
        p.refusal = QStringLiteral("Não contêm arquivo de códigos de ano");
        return p;
    }
    p.levels = FillLevelList(in.catalogueFiles, CaptionVariant::IndicatorEntry, lookup);
    p.geoFileName = MunicipalAsBrasil(level);
    p.levelIndex = MatchingLevelIndex(p.levels.keys, p.geoFileName);
    p.years = *in.years;
    p.levelBaseName = in.levelBaseName;
    // The program's start data set stands for the municipal level.
    if (in.baseFileName == QLatin1String("ini_municipio")) {
        // This comes after the levelIndex lookup, so the list selection still follows the layer's
        // key; the table names and the year below use the municipal names.
        p.geoFileName = kMunicipalLevel;
        p.levelBaseName = QStringLiteral("Universo_") + kMunicipalLevel;
    }
    p.main = MainTableNames(p.levelBaseName);
    p.yearIndex = PreselectedYear(p.years, p.levelBaseName, p.geoFileName);
    return p;
}

} // namespace census
