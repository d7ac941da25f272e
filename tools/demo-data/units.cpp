/*
 * Makes up the counts of the municipalities at random, sums them into larger groups and turns the
 * sums into the numbers stored in the tables. makeUnits() first draws the municipalities, adding
 * each base to its groups' sums, then gathers the lattice cells of every group and joins sums and
 * cells into units with outlines. Ratios are worked out only in values(), from the sums, so a
 * state's density is its people over its area and not a mean of densities. The municipality units
 * keep the order of geo.munis, and unitsOfState() and sectorUnits() rely on that to use one index
 * for both.
 */
#include "units.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace demo {

// The position of an entry is its meaning: values() lists its results in this same order and sets
// gaps by fixed positions such as 25 and 29. An entry inserted or moved here needs the same change
// there. Entries with decimals '0' must be multiplied by a further 100 in values().
const std::vector<Variable> kVariables = {
    {"População residente total", "pessoas", '1', ' '},
    {"População residente urbana", "pessoas", '1', ' '},
    {"População residente rural", "pessoas", '1', ' '},
    {"População residente - homens", "pessoas", '1', ' '},
    {"População residente - mulheres", "pessoas", '1', ' '},
    {"Domicílios particulares permanentes", "domicílios", '1', ' '},
    {"Área territorial", "km²", '0', ' '},
    {"Densidade demográfica", "hab/km²", '0', ' '},
    {"Taxa de urbanização", "%", '0', ' '},
    {"Razão de sexo (homens por 100 mulheres)", "razão", '0', ' '},
    {"Média de moradores por domicílio", "pessoas", '0', ' '},
    {"Porte populacional", "classe", '1', 'c'},
    {"Pessoas de 0 a 14 anos de idade", "pessoas", '1', ' '},
    {"Pessoas de 15 a 64 anos de idade", "pessoas", '1', ' '},
    {"Pessoas de 65 anos ou mais de idade", "pessoas", '1', ' '},
    {"Taxa de alfabetização das pessoas de 15 anos ou mais", "%", '0', ' '},
    {"Rendimento médio mensal dos domicílios", "R$", '0', ' '},
    {"Domicílios com abastecimento de água pela rede geral", "domicílios", '1', ' '},
    {"Domicílios com esgotamento sanitário pela rede geral", "domicílios", '1', ' '},
    {"Domicílios com lixo coletado", "domicílios", '1', ' '},
    {"Proporção de domicílios com energia elétrica", "%", '0', ' '},
    {"Índice de envelhecimento", "índice", '0', ' '},
    {"Taxa média geométrica de crescimento anual 2000-2010", "%", '0', ' '},
    {"Latitude da sede", "graus", '0', 's'},
    {"Longitude da sede", "graus", '0', 's'},
    {"Altitude média da sede", "m", '1', ' '},
    {"Estabelecimentos de saúde", "estabelecimentos", '1', ' '},
    {"Escolas de ensino fundamental", "escolas", '1', ' '},
    {"Matrículas no ensino médio", "matrículas", '1', ' '},
    {"Produto interno bruto per capita", "R$", '0', ' '},
};

// Stays below kVariables, because objects of one source file are initialised in order and this one
// reads the table's size.
const int kVariableCount = int(kVariables.size());

namespace {

constexpr size_t kRegionCount = std::size(kRegionNames);

// The special values of numeric fields.
constexpr double kNotAvailable = 99999999999999.0;  // "Não disponível"
// The special values are whole numbers below 2^53, so a double holds them exactly.
constexpr double kNotInformed = 99999999999998.0;   // "Não informado"
constexpr double kNoInformation = 99999999999992.0; // categorized: no information

// Scrambles two numbers into one, the same for the same input. Unsigned arithmetic makes the
// overflow wrap in a defined way. It gives repeatable choices without drawing from the shared
// generator.
std::uint32_t mix(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t x = a * 0x9E3779B1U ^ (b + 0x7F4A7C15U + (a << 6) + (a >> 2));
    x ^= x >> 15;
    x *= 0x2C1B3C6DU;
    x ^= x >> 12;
    return x;
}

// Upper bounds belong to the lower class: 5000 gives 1, 5001 gives 2, and anything over 500000
// gives 5.
int sizeClass(double pop)
{
    return pop <= 5000 ? 1 : pop <= 20000 ? 2 : pop <= 100000 ? 3 : pop <= 500000 ? 4 : 5;
}

} // namespace

std::vector<double> values(const Base& b, int count, std::uint32_t unitKey)
{
    // A zero divisor gives 0 instead of infinity or NaN; small sectors can round down to no
    // households at all.
    auto ratio = [](double a, double c) { return c > 0 ? a / c : 0.0; };
    double women = b.pop - b.men;
    double adults = b.pop - b.young - b.old;
    // The yearly rate is the tenth root of the ten-year change: from 1000 to 1105 people it is
    // about 1.00 percent, stored as 100.
    double growth = b.pop2000 > 0 ? (std::pow(b.pop / b.pop2000, 0.1) - 1) * 100 : 0;
    // Percentages take 100 for the percent and 100 for the two decimals: 750 urban of 1000 people
    // is stored as 7500, meaning 75.00. Positions and altitude are sums over members, so they are
    // divided by the number of units. The size class of a group rates its mean municipality:
    // 300000 people in 10 units count as 30000, class 3.
    std::vector<double> v = {
        b.pop,
        b.urban,
        b.pop - b.urban,
        b.men,
        women,
        b.households,
        b.area * 100,
        ratio(b.pop, b.area) * 100,
        ratio(b.urban, b.pop) * 10000,
        ratio(b.men, women) * 10000,
        ratio(b.pop, b.households) * 100,
        double(b.units > 1 ? sizeClass(b.pop / b.units) : sizeClass(b.pop)),
        b.young,
        adults,
        b.old,
        ratio(b.literate, b.adults15) * 10000,
        ratio(b.incomeSum, b.households) * 100,
        b.water,
        b.sewer,
        b.garbage,
        ratio(b.electric, b.households) * 10000,
        ratio(b.old, b.young) * 10000,
        growth * 100,
        ratio(b.latSum, b.units) * 100,
        ratio(b.lonSum, b.units) * 100,
        std::round(ratio(b.altitudeSum, b.units)),
        b.health,
        b.schools,
        b.enrolment,
        ratio(b.pib, b.pop) * 100,
    };
    for (double& x : v) x = std::round(x);
    // A few units lack some data, as in the real tables.
    if (b.units <= 1) {
        std::uint32_t h = mix(unitKey, 17);
        if (h % 97 == 0) v[25] = kNotAvailable;
        if (h % 89 == 1) v[26] = kNotAvailable;
        if (h % 83 == 2) v[29] = kNotAvailable;
        if (h % 211 == 3) v[16] = kNotInformed;
        if (h % 151 == 4) v[11] = kNoInformation;
    }
    v.resize(count);
    return v;
}

namespace {

// Every figure is drawn from the shared generator in a fixed order, so adding, removing or moving
// a draw changes all later figures and municipalities.
Base makeMunicipality(const Municipality& m, std::mt19937& rng)
{
    std::lognormal_distribution<double> popDist(m.capital ? 13.5 : 9.3, m.capital ? 0.6 : 1.0);
    std::uniform_real_distribution<double> u(0, 1);
    Base b;
    b.units = 1;
    // The logarithmic means put the median near 11000 people, or 730000 for a capital. The floors
    // of 800 and 250000 cut off the low tail.
    b.pop = std::max(800.0, std::round(popDist(rng)));
    if (m.capital) b.pop = std::max(b.pop, 250000.0);
    // For 10000 people and a draw of 0.5 this is 0.35 + 0.25 + 0.08 = 0.68. The cap keeps the
    // urban part below the whole.
    double urbanRate = std::min(0.99, 0.35 + 0.5 * u(rng) + (m.capital ? 0.3 : 0) + std::log10(b.pop) * 0.02);
    b.urban = std::round(b.pop * urbanRate);
    b.men = std::round(b.pop * (0.47 + 0.05 * u(rng)));
    b.households = std::round(b.pop / (2.9 + 0.8 * u(rng)));
    b.area = std::round(m.areaKm2 * 100) / 100;
    b.young = std::round(b.pop * (0.18 + 0.14 * u(rng)));
    b.old = std::round(b.pop * (0.05 + 0.08 * u(rng)));
    // Includes the old, unlike the 15 to 64 group in values(), as literacy is measured over
    // everyone from 15 up.
    b.adults15 = b.pop - b.young;
    b.literate = std::round(b.adults15 * (0.7 + 0.28 * u(rng)));
    b.incomeSum = std::round(b.households * (900 + 2600 * u(rng) * urbanRate));
    b.water = std::round(b.households * (0.4 + 0.58 * u(rng)) * urbanRate);
    // Taken as a share of the households with water, so it cannot exceed them.
    b.sewer = std::round(b.water * (0.2 + 0.7 * u(rng)));
    b.garbage = std::round(b.households * (0.5 + 0.49 * u(rng)));
    b.electric = std::round(b.households * (0.9 + 0.099 * u(rng)));
    // The divisor runs from 0.85 to 1.20, so the population may have shrunk as well as grown, by
    // about -1.6 to 1.8 percent a year.
    b.pop2000 = std::round(b.pop / (0.85 + 0.35 * u(rng)));
    b.altitudeSum = std::round(20 + 1100 * u(rng));
    b.health = std::round(1 + b.pop / (2500 + 3000 * u(rng)));
    b.schools = std::round(1 + b.young / (300 + 400 * u(rng)));
    b.enrolment = std::round(b.pop * (0.03 + 0.03 * u(rng)));
    // The product of two draws favours low values: the mean is 13500 per person, though 36000 is
    // the limit.
    b.pib = std::round(b.pop * (6000 + 30000 * u(rng) * u(rng)));
    b.lonSum = m.centre.x;
    b.latSum = m.centre.y;
    return b;
}

// The sums of the municipalities' bases for each group of a level.
struct GroupBases {
    std::vector<Base> meso, micro, state, region, country;
};

// One group level over the lattice: the group of each cell (-1 off land)
// and the cells of each group.
struct GroupCells {
    std::vector<int> label;
    std::vector<std::vector<int>> cells;
    GroupCells(int cellCount, size_t groupCount) : label(size_t(cellCount), -1), cells(groupCount) {}
    // Keeps the label and the list in step, as outline() is given both. Add a cell only once, or
    // it would be listed twice.
    void add(int cell, int group)
    {
        label[size_t(cell)] = group;
        cells[size_t(group)].push_back(cell);
    }
};

std::vector<Unit> municipalUnits(const Geography& geo, std::mt19937& rng, GroupBases& sums)
{
    const int nMuni = int(geo.munis.size());
    std::vector<Unit> munis(nMuni);
    // Every group gets a slot, even one without members, so that the sums can be indexed by group
    // number.
    sums = {std::vector<Base>(geo.mesos.size()), std::vector<Base>(geo.micros.size()),
            std::vector<Base>(kStates.size()), std::vector<Base>(kRegionCount), std::vector<Base>(1)};
    for (int m = 0; m < nMuni; ++m) {
        const Municipality& mu = geo.munis[m];
        const StateInfo& st = kStates[mu.state];
        Unit& u = munis[m];
        u.code = q(mu.code7);
        u.name = q(mu.name);
        u.uf = QString::fromLatin1(st.uf);
        u.codUf = QString::number(st.code);
        u.meso = q(geo.mesos[mu.meso].code);
        u.micro = q(geo.micros[mu.micro].code);
        u.base = makeMunicipality(mu, rng);
        u.shape = geo.outline(mu.cells, geo.cellMuni);
        sums.meso[mu.meso].add(u.base);
        sums.micro[mu.micro].add(u.base);
        sums.state[mu.state].add(u.base);
        sums.region[st.region].add(u.base);
        sums.country[0].add(u.base);
    }
    return munis;
}

// The units of one group level: each group that holds land, described by
// `info`, with its members' summed base and the outline of its cells.
std::vector<Unit> groupUnits(const Geography& geo, const std::function<Unit(int)>& info,
                             const std::vector<Base>& bases, const GroupCells& groups)
{
    std::vector<Unit> out;
    for (size_t g = 0; g < bases.size(); ++g) {
        // Groups without cells are skipped, so a position in the result need not equal the group
        // number; identify units by their code.
        if (groups.cells[g].empty()) continue;
        Unit u = info(int(g));
        u.base = bases[g];
        u.shape = geo.outline(groups.cells[g], groups.label);
        out.push_back(std::move(u));
    }
    return out;
}

Unit mesoUnit(const Geography& geo, int g)
{
    const Region& r = geo.mesos[g];
    const StateInfo& st = kStates[r.state];
    return Unit{q(r.code), q(r.name), QString::fromLatin1(st.uf), QString::number(st.code), q(r.code), {},
                {},        {}};
}

Unit microUnit(const Geography& geo, int g)
{
    const Region& r = geo.micros[g];
    const StateInfo& st = kStates[r.state];
    // The parent mesoregion is taken from the first municipality found in the microregion, which
    // assumes that all its members share it. With no member the code stays empty.
    std::string meso;
    for (const Municipality& mu : geo.munis)
        if (mu.micro == g) {
            meso = geo.mesos[mu.meso].code;
            break;
        }
    return Unit{
        q(r.code), q(r.name), QString::fromLatin1(st.uf), QString::number(st.code), q(meso), q(r.code),
        {},        {}};
}

Unit stateUnit(int g)
{
    const StateInfo& st = kStates[g];
    return Unit{QString::number(st.code),
                q(st.name),
                QString::fromLatin1(st.uf),
                QString::number(st.code),
                {},
                {},
                {},
                {}};
}

} // namespace

Units makeUnits(const Geography& geo, std::mt19937& rng)
{
    Units units;
    GroupBases sums;
    // Must come first: it fills the sums that the group units below are made from.
    units.munis = municipalUnits(geo, rng, sums);
    const int cells = geo.cols * geo.rows;
    GroupCells meso(cells, geo.mesos.size()), micro(cells, geo.micros.size()), state(cells, kStates.size()),
        region(cells, kRegionCount), country(cells, 1);
    for (int c = 0; c < cells; ++c) {
        const int m = geo.cellMuni[c];
        // Cells off land keep the label -1 and enter no group.
        if (m < 0) continue;
        const Municipality& mu = geo.munis[m];
        meso.add(c, mu.meso);
        micro.add(c, mu.micro);
        state.add(c, mu.state);
        region.add(c, kStates[mu.state].region);
        country.add(c, 0);
    }
    units.mesos = groupUnits(
        geo, [&](int g) { return mesoUnit(geo, g); }, sums.meso, meso);
    units.micros = groupUnits(
        geo, [&](int g) { return microUnit(geo, g); }, sums.micro, micro);
    units.states = groupUnits(geo, stateUnit, sums.state, state);
    units.regions = groupUnits(
        geo, [](int g) { return Unit{QString::number(g), q(kRegionNames[g]), {}, {}, {}, {}, {}, {}}; },
        sums.region, region);
    units.country = groupUnits(
        geo, [](int) { return Unit{QStringLiteral("1"), QStringLiteral("Brasil"), {}, {}, {}, {}, {}, {}}; },
        sums.country, country);
    // Copied once the municipalities are complete; only the code differs, losing its last digit:
    // 4300034 becomes 430003.
    units.start = units.munis;
    for (Unit& u : units.start) u.code = u.code.left(kStartCodeWidth);
    return units;
}

std::vector<Unit> unitsOfState(const Geography& geo, const Units& units, int s)
{
    std::vector<Unit> out;
    for (size_t m = 0; m < geo.munis.size(); ++m)
        if (geo.munis[m].state == s) out.push_back(units.munis[m]);
    return out;
}

std::vector<Unit> sectorUnits(const Geography& geo, const Units& units, std::uint32_t seed,
                              const std::vector<int>& muniIndices)
{
    std::vector<Unit> out;
    for (int m : muniIndices) {
        const Municipality& mu = geo.munis[m];
        const int n = int(mu.cells.size()) * 2;
        int seq = 0;
        // Each municipality has its own generator, seeded from its index, so its sectors come out
        // the same whichever others are asked for and in whatever order.
        std::mt19937 srng(mix(seed, m));
        std::uniform_real_distribution<double> share(0.3, 1.7);
        for (int c : mu.cells)
            for (int half = 0; half < 2; ++half) {
                Unit u = units.munis[m];
                // Seven digits of municipality, four fixed and four of sequence make 15: 4300034,
                // 0500, 0001. The sequence restarts in each municipality.
                u.code = u.code + QStringLiteral("0500") +
                         QStringLiteral("%1").arg(++seq, 4, 10, QLatin1Char('0'));
                u.name = units.munis[m].name;
                // The shares average 1, so the sectors add up to roughly, not exactly, the
                // municipality's counts. scaled() leaves the altitude alone, and with units set to
                // 1 each sector shows its municipality's altitude.
                u.base = units.munis[m].base.scaled(share(srng) / n);
                u.base.units = 1;
                // Replaces the scaled area with the true one, half of the cell. Both halves take
                // the centre of the whole cell as their position.
                u.base.area = geo.cellAreaKm2(c) / 2;
                Point ce = geo.cellCentre(c);
                u.base.lonSum = ce.x;
                u.base.latSum = ce.y;
                u.shape = geo.halfCell(c, half);
                out.push_back(std::move(u));
            }
    }
    return out;
}

} // namespace demo
