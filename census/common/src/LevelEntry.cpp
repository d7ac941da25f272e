/*
 * Works out how a level choice starts: the levels and years on offer, the preselected rows and the
 * identify entries, or a refusal text. PlanLevelEntry runs the steps in a fixed order, returns at
 * the first refusal and shows nothing itself. Captions come from DescribeLevelKey, and captions
 * and keys are kept parallel, so an index into one serves the other.
 */
#include "common/LevelEntry.h"

#include "common/SharedState.h"

#include <win/path.h>
#include <win/text.h>

namespace census {

namespace {

// Counts from 0, so this is the fourth year line.
constexpr int kSectorYearEntry = 3;

bool startsWithDigit1To9(const QString& s)
{
    return !s.isEmpty() && s[0] >= QLatin1Char('1') && s[0] <= QLatin1Char('9');
}

} // namespace

// Only neighbouring repeats are dropped: captions A, A, B, A list A twice. The caption for all
// municipalities is the exception and is added once.
LevelList FillLevelList(const QStringList& catalogueFiles, CaptionVariant variant, const NameLookup& lookup)
{
    LevelList list;
    QString previous = QStringLiteral(" ");
    bool allMunicipalitiesAdded = false;
    for (const QString& file : catalogueFiles) {
        const QString key = LevelKeyOf(file);
        // A file without a caption leaves lastCaption as the file before it set it, which then
        // reads as a repeat and adds no row.
        if (!key.isEmpty())
            if (std::optional<QString> caption = DescribeLevelKey(key, variant, lookup).caption)
                list.lastCaption = *caption;
        const bool all = list.lastCaption == kAllMunicipalitiesCaption;
        if (list.lastCaption != previous && !(all && allMunicipalitiesAdded)) {
            // Sorted by caption, as the list box sorts: after equal captions.
            qsizetype at = 0;
            while (at < list.captions.size() &&
                   QString::compare(list.captions[at], list.lastCaption, Qt::CaseInsensitive) <= 0)
                ++at;
            list.captions.insert(at, list.lastCaption);
            list.keys.insert(at, key);
        }
        if (all) allMunicipalitiesAdded = true;
        previous = list.lastCaption;
    }
    return list;
}

QString MunicipalAsBrasil(const QString& level)
{
    // Only the whole word is replaced; "Municipio03" stays as it is.
    return level.toUpper() == QLatin1String("MUNICIPIO") ? QStringLiteral("Brasilmunicipio") : level;
}

// A word level also matches without its last two characters, so "Bahia10" finds the key "Bahia"; a
// code must match in full. The last match wins, and -1 means none.
int MatchingLevelIndex(const QStringList& keys, const QString& level)
{
    int found = -1;
    for (int j = 0; j < keys.size(); ++j) {
        const bool match = startsWithDigit1To9(level)
                               ? keys[j] == level
                               : keys[j] == level.left(level.size() - 2) || keys[j] == level;
        if (match) found = j;
    }
    return found;
}

// For "ini_Bahia10" the last year line with "10" as its characters 29 and 30 is chosen, or entry 0
// if none has it. A level that is a code ignores this result and takes entry 0, or entry 3 if it
// has a sector year tag and the list is long enough.
int PreselectedYear(const QStringList& years, const QString& levelBase, const QString& level)
{
    if (years.isEmpty()) return -1;
    const QString code = levelBase.right(2);
    int index = -1;
    for (int i = 0; i < years.size(); ++i)
        if (years[i].mid(28, 2) == code) index = i;
    if (index < 0) index = 0;
    if (startsWithDigit1To9(level)) {
        index = 0;
        if (HasSectorYearTag(level) && years.size() > kSectorYearEntry) index = kSectorYearEntry;
    }
    return index;
}

// Fields filled before a refusal stay set, so the level list is there even then, but yearIndex is
// worked out only when nothing was refused.
LevelEntryPlan PlanLevelEntry(const LevelEntryInputs& in, CaptionVariant variant, const NameLookup& lookup)
{
    LevelEntryPlan p;
    const QString notForLevel = QStringLiteral("Opção não disponível para este nível geográfico");
    // Level list and level preselection.
    p.levels = FillLevelList(in.catalogueFiles, variant, lookup);
    p.shownLevel = MunicipalAsBrasil(in.geoFileName);
    p.levelIndex = MatchingLevelIndex(p.levels.keys, p.shownLevel);
    // Year list.
    if (!in.years) {
        p.refusal = QStringLiteral("Não contêm arquivo de códigos de ano");
        return p;
    }
    p.years = *in.years;
    // Layers in use.
    if (in.identifyLayerCount > 1) {
        p.refusal = QStringLiteral("Opção não disponível no uso de camadas");
        return p;
    }
    // The level's main table.
    p.levelBaseName = in.appDir == in.dataDir ? QStringLiteral("ini_municipio") : in.levelBaseName;
    p.main = MainTableNames(p.levelBaseName);
    if (!win::FileExists(InFolder(in.dataDir, p.main.BaseDbfName))) {
        p.refusal = notForLevel;
        return p;
    }
    // The identify entry of the main layer.
    const QString shp = InFolder(in.appDir, in.baseFileName + QStringLiteral(".shp"));
    const QString prefix = in.baseFileName.left(9);
    // With these two bases only a level ending in 03 or 04 gets an identify entry; for other
    // endings the list stays empty.
    if (prefix == QLatin1String("censo2007") || prefix == QLatin1String("censo2010")) {
        if (p.shownLevel.endsWith(QLatin1String("03")))
            p.identifyEntries << shp + QStringLiteral("  - Municípios");
        else if (p.shownLevel.endsWith(QLatin1String("04")))
            p.identifyEntries << shp + QStringLiteral("  - Subarea");
    } else {
        p.identifyEntries << shp;
    }
    // The level's catalogue, in the data folder or the application folder.
    p.geoFileName = MunicipalAsBrasil(LevelKeyOf(p.main.BaseDbfName));
    p.varTable = QStringLiteral("var_") + p.geoFileName;
    const QString catalogue = p.varTable + QStringLiteral(".txt");
    if (!win::FileExists(InFolder(in.dataDir, catalogue)) &&
        !win::FileExists(InFolder(in.appDir, catalogue))) {
        p.refusal = notForLevel;
        return p;
    }
    p.yearIndex = PreselectedYear(p.years, p.levelBaseName, p.geoFileName);
    return p;
}

// An empty result stands for a missing file as well as one that could not be read; PlanLevelEntry
// refuses when its years are empty in this way.
std::optional<QStringList> ReadYearCodeLines()
{
    const QString file = DataThenAppFile(QStringLiteral("codigo_ano.txt"));
    if (file.isEmpty()) return std::nullopt;
    const std::optional<QList<QByteArray>> lines = ReadTextLines(file);
    if (!lines) return std::nullopt;
    QStringList years;
    for (const QByteArray& l : *lines) years << win::column(l, 1, 30);
    return years;
}

} // namespace census
