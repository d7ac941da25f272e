// The level entry of the variable windows as a value: the level list made
// from the catalogue files, the level and year preselected, the level's main
// table and catalogue, and the refusal, when there is one, found before
// anything changes. The toolbar's "Seleciona Variável" and the outside-file
// import run it over their own window's lists.
#pragma once
#include "common/LevelCaptions.h"
#include "common/VariableCatalogue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace census {

// The caption that stands for every municipality of the country; the level
// list holds it once.
inline const QString kAllMunicipalitiesCaption = QStringLiteral("Brasil - Todo os municípios Brasil");

// The level list: captions in caption order, each with the level key of the
// file that gave it, and the caption the fill ended with.
struct LevelList {
    QStringList captions;
    QStringList keys;
    QString lastCaption = QStringLiteral(" ");
};
// Captions of the catalogue files in list order; a caption equal to the one
// before is left out (files without a caption do not interrupt the run), and
// the all-municipalities caption is added once.
LevelList FillLevelList(const QStringList& catalogueFiles, CaptionVariant variant, const NameLookup& lookup);

// "municipio" in any case stands for "Brasilmunicipio".
QString MunicipalAsBrasil(const QString& level);
// The entry of `keys` that shows `level`: a code-named level by its own key,
// another by the key without its last two characters, or its own key; the
// last such entry wins; -1 when none.
int MatchingLevelIndex(const QStringList& keys, const QString& level);

// The year entry for the level's main table: the last entry whose code
// (characters 29-30) equals the last two characters of `levelBase`, else
// entry 0; a code-named level takes entry 0, or entry 3 with a census-sector
// tag when the list has a fourth entry; -1 for an empty list.
int PreselectedYear(const QStringList& years, const QString& levelBase, const QString& level);

// What the entry reads.
struct LevelEntryInputs {
    QStringList catalogueFiles; // the file list's entries, in its order
    QString geoFileName, baseFileName, levelBaseName, appDir, dataDir;
    std::optional<QStringList> years; // none: codigo_ano.txt missing or unreadable
    int identifyLayerCount = 0;
};

// What the entry makes of them.
struct LevelEntryPlan {
    QString refusal; // empty when the entry goes on
    LevelList levels;
    int levelIndex = -1;
    QString shownLevel; // GeoFileName after the level preselection
    QStringList years;
    int yearIndex = -1;
    QString levelBaseName;
    TableNames main;
    QStringList identifyEntries; // the identify list's new entries
    QString geoFileName;         // the level of the main table
    QString varTable;
};

// The whole plan; the refusals ("Não contêm arquivo de códigos de ano",
// "Opção não disponível no uso de camadas", "Opção não disponível para este
// nível geográfico" for the main table and for the catalogue) are found
// before anything is changed. File tests look at the disk.
LevelEntryPlan PlanLevelEntry(const LevelEntryInputs& in, CaptionVariant variant, const NameLookup& lookup);

// The year codes of codigo_ano.txt (DataDir, else AppDir): the first 30
// characters of every line; none when the file is missing or unreadable.
std::optional<QStringList> ReadYearCodeLines();

} // namespace census
