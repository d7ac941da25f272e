// Selection by group: the group levels (all mesoregions, microregions or
// municipalities of chosen states, ...), the layers each level's menu entry
// refuses, and the members of the chosen groups.
#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace census {

// One group level: the group table, its caption, the member table, the
// member table's named order and the member's code and group-key fields.
struct GroupLevel {
    int level; // its row: a GroupLevelRow
    const char* groupTable;
    const char* caption; // UTF-8
    const char* memberTable;
    const char* memberIndex;
    int memberCodeField;
    int groupKeyField;
    const char* radioItem; // UTF-8: the level's item of the level choice
};

// The rows of the group-level table, in the order of the level choice:
// which members are selected through which groups.
enum GroupLevelRow : int {
    kMesoregionsOfStates,
    kMicroregionsOfStates,
    kMunicipalitiesOfStates,
    kMicroregionsOfMesoregions,
    kMunicipalitiesOfMesoregions,
    kMunicipalitiesOfMicroregions,
    kMunicipalitiesOfMetropolitanRegions,
};
inline constexpr int kGroupLevelCount = kMunicipalitiesOfMetropolitanRegions + 1;
// The row `level` (a GroupLevelRow, or an item index of the level choice).
const GroupLevel& GroupLevelAt(int level);
// The menu handler names, captions of the level choice.
QStringList GroupLevelItems();

// The message of a group entry whose level does not fit the layer on the map
// (`geoFileName`), or none when the entry opens the group window.
std::optional<QString> GroupEntryRefusal(int level, const QString& geoFileName);

// The levels whose groups are states.
inline constexpr bool IsStateGroupLevel(int level)
{
    return level >= kMesoregionsOfStates && level <= kMunicipalitiesOfStates;
}
// The key of a group as the chosen list keeps it: the first two characters
// of the code for the state levels, else the whole code.
QString GroupKeyOf(int level, const QString& groupCode);

// One row of a member table: the member's code and the key of its group.
struct GroupMember {
    QString code;
    QString groupKey;
};

// The members of the chosen groups: for each chosen key in order, the
// members whose group key is that key, in the member list's order.
std::vector<GroupMember> MembersOfGroups(const QStringList& chosenKeys,
                                         const std::vector<GroupMember>& members);

} // namespace census
