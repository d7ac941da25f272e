/*
 * Holds the rules for choosing all units of one level that lie in chosen larger units, such as the
 * municipalities of some states. A level number picks a row in two parallel tables, one describing
 * the level and one naming the layers it refuses. GroupEntryRefusal decides whether the level may
 * be entered from a layer, GroupKeyOf cuts a group's code to the key its members carry, and
 * MembersOfGroups gathers the members of the chosen keys. Nothing here keeps state between calls.
 */
#include "common/GroupSelection.h"

#include <QHash>

#include <array>

namespace census {

namespace {

// The three level names each group entry refuses.
struct GroupRefusal {
    // Repeats the row's own place, so that groupTablesInRowOrder can check it.
    GroupLevelRow level;
    std::array<const char*, 3> levelNames;
};

// clang-format off
constexpr std::array<GroupLevel, kGroupLevelCount> kLevels = {{
    {kMesoregionsOfStates, "dtb_Unidadefederacao", "Unidade(s) da Federação", "meso", "uf", 1, 0,
     "Todos Mesorregiões de determinadas Unidades da Federação"},
    {kMicroregionsOfStates, "dtb_Unidadefederacao", "Unidade(s) da Federação", "micro", "uf", 2, 0,
     "Todos Microrregiões de determinadas Unidades da Federação"},
    {kMunicipalitiesOfStates, "dtb_Unidadefederacao", "Unidade(s) da Federação", "mun", "uf", 3, 0,
     "Todos Municípios de determinadas Unidades da Federação"},
    {kMicroregionsOfMesoregions, "dtb_mesorregiao", "Mesorregião(ões)", "micro", "meso", 2, 1,
     "Todos Microrregiões de determinadas Mesorregiões"},
    {kMunicipalitiesOfMesoregions, "dtb_mesorregiao", "Mesorregião(ões)", "mun", "meso", 3, 1,
     "Todos Municípios de determinadas Mesorregiões"},
    {kMunicipalitiesOfMicroregions, "dtb_microrregiao", "Microrregião(ões)", "mun", "micro", 3, 2,
     "Todos Municípios de determinadas Microrregiões "},
    {kMunicipalitiesOfMetropolitanRegions, "dtb_Regioesmetropolitanas", "Região(ões) Metropolitana(s)",
     "rmaride", "rm", 1, 0, "Todos Municípios da Região Metropolitana"},
}};

// These names are compared whole. The refusals common to the levels stand in GroupEntryRefusal
// instead.
constexpr std::array<GroupRefusal, kGroupLevelCount> kRefusedLevels = {{
    {kMesoregionsOfStates, {"Unidadefederacao", "microrregiao", "Brasilmunicipio"}},
    {kMicroregionsOfStates, {"mesorregiao", "Unidadefederacao", "Brasilmunicipio"}},
    {kMunicipalitiesOfStates, {"mesorregiao", "Unidadefederacao", "microrregiao"}},
    {kMicroregionsOfMesoregions, {"Brasilmunicipio", "Unidadefederacao", "mesorregiao"}},
    {kMunicipalitiesOfMesoregions, {"mesorregiao", "Unidadefederacao", "microrregiao"}},
    {kMunicipalitiesOfMicroregions, {"mesorregiao", "Unidadefederacao", "microrregiao"}},
    {kMunicipalitiesOfMetropolitanRegions, {"mesorregiao", "Unidadefederacao", "microrregiao"}},
}};
// clang-format on

// Each row of both tables sits at the place its level's constant names.
constexpr bool groupTablesInRowOrder()
{
    for (int i = 0; i < kGroupLevelCount; ++i)
        if (kLevels[size_t(i)].level != i || kRefusedLevels[size_t(i)].level != i) return false;
    return true;
}
// GroupLevelAt and GroupEntryRefusal index the tables by level without searching. A row put in the
// wrong place would answer for another level, so it stops the build here.
static_assert(groupTablesInRowOrder(), "the group-level tables are out of row order");

// Matched as beginnings of a name, so "Para" also covers "Paraiba" and "Parana", and a name with
// something after the folder is caught too.
const char* const kStateFolders[] = {
    "Acre",         "Alagoas",         "Amapa",         "Amazonas",      "Bahia",
    "Ceara",        "DistritoFederal", "EspiritoSanto", "Goias",         "Maranhao",
    "MatoGrosso",   "MatoGrossoSul",   "MinasGerais",   "Para",          "Paraiba",
    "Parana",       "Pernambuco",      "Piaui",         "RioJaneiro",    "RioGrandeNorte",
    "RioGrandeSul", "Rondonia",        "Roraima",       "SantaCatarina", "SaoPaulo",
    "Sergipe",      "Tocantins",       "MercoSul",      "Mundo"};

} // namespace

// A level outside the table throws std::out_of_range; a negative one turns into a huge index and
// throws as well.
const GroupLevel& GroupLevelAt(int level) { return kLevels.at(size_t(level)); }

// The items come in table order, so an item's index is its level.
QStringList GroupLevelItems()
{
    QStringList items;
    for (const GroupLevel& l : kLevels) items << QString::fromUtf8(l.radioItem);
    return items;
}

// Returns the refusal text, the same for each reason, or nothing when the layer g is accepted. An
// empty g meets none of the tests and is accepted.
std::optional<QString> GroupEntryRefusal(int level, const QString& g)
{
    const QString refusal = QStringLiteral("Opção invalida para esta camada");
    for (const char* name : kRefusedLevels.at(size_t(level)).levelNames)
        if (g == QLatin1String(name)) return refusal;
    // "Regioesmetropolitanas" does not begin with "Regiao", so the prefix test below would miss
    // it.
    if (g == QLatin1String("Regioesmetropolitanas") || g == QLatin1String("RMseparadosride")) return refusal;
    // The mesoregions of states have no test of "Regiao".
    if (level != kMesoregionsOfStates && g.startsWith(QLatin1String("Regiao"))) return refusal;
    for (const char* folder : kStateFolders)
        if (g.startsWith(QLatin1String(folder))) return refusal;
    // A leading digit from 1 to 9 marks a sector layer; a leading 0 is not refused. The test for
    // empty must come first, as g[0] needs a character.
    if (!g.isEmpty() && g[0] >= QLatin1Char('1') && g[0] <= QLatin1Char('9')) return refusal;
    // Compared whole, not as a prefix: "Brasilmunicipio" must stay open to levels whose row does
    // not refuse it, such as kMunicipalitiesOfStates.
    if (g == QLatin1String("Brasil")) return refusal;
    return std::nullopt;
}

// For the state levels a code such as "3106" gives the key "31"; a code of two characters or fewer
// stays whole. The other levels use the full code.
QString GroupKeyOf(int level, const QString& groupCode)
{
    return IsStateGroupLevel(level) ? groupCode.left(2) : groupCode;
}

// The result follows the order of chosenKeys and, within a key, the order of members. A key
// without members adds nothing, and a key chosen twice adds its members twice. With keys B, A and
// members a1(A), b1(B), a2(A), the result is b1, a1, a2.
std::vector<GroupMember> MembersOfGroups(const QStringList& chosenKeys,
                                         const std::vector<GroupMember>& members)
{
    QHash<QString, std::vector<int>> byKey;
    // Indexing the members once spares a walk through all of them for each chosen key.
    for (int i = 0; i < int(members.size()); ++i) byKey[members[size_t(i)].groupKey].push_back(i);
    std::vector<GroupMember> out;
    for (const QString& key : chosenKeys) {
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd()) continue;
        for (int i : *it) out.push_back(members[size_t(i)]);
    }
    return out;
}

} // namespace census
