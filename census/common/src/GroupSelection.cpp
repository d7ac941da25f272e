#include "common/GroupSelection.h"

#include <QHash>

#include <array>

namespace census {

namespace {

// clang-format off
const std::array<GroupLevel, kGroupLevelCount> kLevels = {{
    {0, "dtb_Unidadefederacao", "Unidade(s) da Federação", "meso", "uf", 1, 0,
     "Todos Mesorregiões de determinadas Unidades da Federação"},
    {1, "dtb_Unidadefederacao", "Unidade(s) da Federação", "micro", "uf", 2, 0,
     "Todos Microrregiões de determinadas Unidades da Federação"},
    {2, "dtb_Unidadefederacao", "Unidade(s) da Federação", "mun", "uf", 3, 0,
     "Todos Municípios de determinadas Unidades da Federação"},
    {3, "dtb_mesorregiao", "Mesorregião(ões)", "micro", "meso", 2, 1,
     "Todos Microrregiões de determinadas Mesorregiões"},
    {4, "dtb_mesorregiao", "Mesorregião(ões)", "mun", "meso", 3, 1,
     "Todos Municípios de determinadas Mesorregiões"},
    {5, "dtb_microrregiao", "Microrregião(ões)", "mun", "micro", 3, 2,
     "Todos Municípios de determinadas Microrregiões "},
    {6, "dtb_Regioesmetropolitanas", "Região(ões) Metropolitana(s)", "rmaride", "rm", 1, 0,
     "Todos Municípios da Região Metropolitana"},
}};

// The three level names each entry refuses.
const std::array<std::array<const char*, 3>, kGroupLevelCount> kRefusedLevels = {{
    {"Unidadefederacao", "microrregiao", "Brasilmunicipio"},
    {"mesorregiao", "Unidadefederacao", "Brasilmunicipio"},
    {"mesorregiao", "Unidadefederacao", "microrregiao"},
    {"Brasilmunicipio", "Unidadefederacao", "mesorregiao"},
    {"mesorregiao", "Unidadefederacao", "microrregiao"},
    {"mesorregiao", "Unidadefederacao", "microrregiao"},
    {"mesorregiao", "Unidadefederacao", "microrregiao"},
}};
// clang-format on

const char* const kStateFolders[] = {
    "Acre",         "Alagoas",         "Amapa",         "Amazonas",      "Bahia",
    "Ceara",        "DistritoFederal", "EspiritoSanto", "Goias",         "Maranhao",
    "MatoGrosso",   "MatoGrossoSul",   "MinasGerais",   "Para",          "Paraiba",
    "Parana",       "Pernambuco",      "Piaui",         "RioJaneiro",    "RioGrandeNorte",
    "RioGrandeSul", "Rondonia",        "Roraima",       "SantaCatarina", "SaoPaulo",
    "Sergipe",      "Tocantins",       "MercoSul",      "Mundo"};

} // namespace

const GroupLevel& GroupLevelAt(int level) { return kLevels.at(size_t(level)); }

QStringList GroupLevelItems()
{
    QStringList items;
    for (const GroupLevel& l : kLevels) items << QString::fromUtf8(l.radioItem);
    return items;
}

std::optional<QString> GroupEntryRefusal(int level, const QString& g)
{
    const QString refusal = QStringLiteral("Opção invalida para esta camada");
    for (const char* name : kRefusedLevels.at(size_t(level)))
        if (g == QLatin1String(name)) return refusal;
    if (g == QLatin1String("Regioesmetropolitanas") || g == QLatin1String("RMseparadosride")) return refusal;
    // Level 0 has no test of "Regiao".
    if (level != 0 && g.startsWith(QLatin1String("Regiao"))) return refusal;
    for (const char* folder : kStateFolders)
        if (g.startsWith(QLatin1String(folder))) return refusal;
    if (!g.isEmpty() && g[0] >= QLatin1Char('1') && g[0] <= QLatin1Char('9')) return refusal;
    if (g == QLatin1String("Brasil")) return refusal;
    return std::nullopt;
}

QString GroupKeyOf(int level, const QString& groupCode) { return level <= 2 ? groupCode.left(2) : groupCode; }

std::vector<GroupMember> MembersOfGroups(const QStringList& chosenKeys,
                                         const std::vector<GroupMember>& members)
{
    QHash<QString, std::vector<int>> byKey;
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
