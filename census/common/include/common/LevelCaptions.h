// The level vocabulary of the data tables: the level key of a file name, the
// known levels, the display captions of levels and census-sector data sets,
// the unit nouns and the year codes.
#pragma once
#include <QString>

#include <functional>
#include <optional>

namespace vcl {
class TStrings;
}

namespace census {

enum class CaptionVariant { Chooser, IndicatorEntry, VariableEntry, ImportEntry, IndicatorInclusion };

// The text between the last "_" of the name and the first "." after it;
// empty when the name has no "_".
QString LevelKeyOf(const QString& fileName);
bool IsKnownLevel(const QString& levelKey);
// A census-sector data set named by its code: first character "1".."9".
bool IsCodeNamed(const QString& levelKey);

// Looks a key up in a territorial table ("dtb_municipio", "dtb_distrito",
// "Dtb_Unidadefederacao") and gives the name of the matching record; no
// value when the table or the key is missing.
using NameLookup = std::function<std::optional<QString>(const QString& table, const QString& key)>;
// The territorial tables of AppDir through the database layer (index "cod",
// the record's second field).
NameLookup TerritorialNames();

// A level key described: its caption, and for a code-named key the
// territorial table its rule names; none of either when no rule holds.
struct LevelDescription {
    std::optional<QString> caption;
    std::optional<QString> table;
};
// The description of a level key. Code-named keys take the sector rules; a
// key missing from the table gives the caption without a name.
LevelDescription DescribeLevelKey(const QString& levelKey, CaptionVariant variant, const NameLookup& lookup);

// The caption of a level key, or none when no rule holds; a code-named key
// sets DtbTable to the table its rule names (DescribeSectorFile).
std::optional<QString> DescribeLevel(const QString& levelKey, CaptionVariant variant,
                                     const NameLookup& lookup);
// The caption of a code-named key; sets DtbTable to the table the rule names.
// A key missing from the table gives the caption without a name.
std::optional<QString> DescribeSectorFile(const QString& levelKey, CaptionVariant variant,
                                          const NameLookup& lookup);
// The noun that heads a column of units of the level, or none.
std::optional<QString> LevelUnitNoun(const QString& levelKey);

// Fills `list` with the year codes of codigo_ano.txt (DataDir, then AppDir);
// false after the message when there is no such file.
bool ReadYearCodes(vcl::TStrings& list);

// ---- Opening a data set ---------------------------------------------------------

// The census-sector tags of a key: "M", "X" or "Y" at character 8 or 10,
// "U2010", "R2010", "E2010" at character 8 or 10, "A2010" at character 8.
bool HasSectorYearTag(const QString& levelKey);
// Census-sector keys whose layer is converted to KML when opened.
bool IsConvertibleSectorKey(const QString& levelKey);

// What the toolbar's tools become for a level when its data set opens.
enum class ToolState { Unchanged, Enabled, Disabled };
struct LevelTools {
    ToolState indicator = ToolState::Enabled;
    ToolState sectorMenus = ToolState::Enabled;
    ToolState sectorButtons = ToolState::Enabled;
    bool operator==(const LevelTools&) const = default;
};
LevelTools ToolsForLevel(const QString& levelKey);

} // namespace census
