// demo-data: writes a complete, synthetic application folder of the census
// program with its data folders.
//
//   demo-data <folder> [--setores] [--seed N] [--cell DEGREES]
//
// --setores adds the census-sector level at national scale (about 300,000
// sectors) for benchmarks. The folder must not exist yet or be empty.
#include "geography.h"
#include "profile.h"
#include "video.h"
#include "writer.h"

#include <f1book/files.h>
#include <f1book/sheet.h>

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

using namespace demo;

namespace {

// ---- Values ------------------------------------------------------------------

// Counts and sums of one unit; a group's base is the sum of its members'.
struct Base {
    double units = 0;
    double pop = 0, urban = 0, men = 0, households = 0, area = 0;
    double young = 0, old = 0, literate = 0, adults15 = 0, incomeSum = 0;
    double water = 0, sewer = 0, garbage = 0, electric = 0, pop2000 = 0;
    double altitudeSum = 0, health = 0, schools = 0, enrolment = 0, pib = 0;
    double lonSum = 0, latSum = 0;
    void add(const Base& b)
    {
        units += b.units;
        pop += b.pop;
        urban += b.urban;
        men += b.men;
        households += b.households;
        area += b.area;
        young += b.young;
        old += b.old;
        literate += b.literate;
        adults15 += b.adults15;
        incomeSum += b.incomeSum;
        water += b.water;
        sewer += b.sewer;
        garbage += b.garbage;
        electric += b.electric;
        pop2000 += b.pop2000;
        altitudeSum += b.altitudeSum;
        health += b.health;
        schools += b.schools;
        enrolment += b.enrolment;
        pib += b.pib;
        lonSum += b.lonSum;
        latSum += b.latSum;
    }
    Base scaled(double f) const
    {
        Base b = *this;
        for (double* v : {&b.pop, &b.urban, &b.men, &b.households, &b.area, &b.young, &b.old, &b.literate,
                          &b.adults15, &b.incomeSum, &b.water, &b.sewer, &b.garbage, &b.electric, &b.pop2000,
                          &b.health, &b.schools, &b.enrolment, &b.pib})
            *v = std::round(*v * f);
        return b;
    }
};

struct Variable {
    const char* description;
    const char* unit;
    char decimals; // '0': stored in hundredths; '1': whole numbers
    char type;     // ' ' numeric, 'c' categorized, 's' not mappable
};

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

// The special values of numeric fields.
constexpr double kNotAvailable = 99999999999999.0;  // "Não disponível"
constexpr double kNotInformed = 99999999999998.0;   // "Não informado"
constexpr double kNoInformation = 99999999999992.0; // categorized: no information

std::uint32_t mix(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t x = a * 0x9E3779B1U ^ (b + 0x7F4A7C15U + (a << 6) + (a >> 2));
    x ^= x >> 15;
    x *= 0x2C1B3C6DU;
    x ^= x >> 12;
    return x;
}

int sizeClass(double pop)
{
    return pop <= 5000 ? 1 : pop <= 20000 ? 2 : pop <= 100000 ? 3 : pop <= 500000 ? 4 : 5;
}

// The stored numbers of the first `count` variables of a unit.
std::vector<double> values(const Base& b, int count, std::uint32_t unitKey)
{
    auto ratio = [](double a, double c) { return c > 0 ? a / c : 0.0; };
    double women = b.pop - b.men;
    double adults = b.pop - b.young - b.old;
    double growth = b.pop2000 > 0 ? (std::pow(b.pop / b.pop2000, 0.1) - 1) * 100 : 0;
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

Base makeMunicipality(const Municipality& m, std::mt19937& rng)
{
    std::lognormal_distribution<double> popDist(m.capital ? 13.5 : 9.3, m.capital ? 0.6 : 1.0);
    std::uniform_real_distribution<double> u(0, 1);
    Base b;
    b.units = 1;
    b.pop = std::max(800.0, std::round(popDist(rng)));
    if (m.capital) b.pop = std::max(b.pop, 250000.0);
    double urbanRate = std::min(0.99, 0.35 + 0.5 * u(rng) + (m.capital ? 0.3 : 0) + std::log10(b.pop) * 0.02);
    b.urban = std::round(b.pop * urbanRate);
    b.men = std::round(b.pop * (0.47 + 0.05 * u(rng)));
    b.households = std::round(b.pop / (2.9 + 0.8 * u(rng)));
    b.area = std::round(m.areaKm2 * 100) / 100;
    b.young = std::round(b.pop * (0.18 + 0.14 * u(rng)));
    b.old = std::round(b.pop * (0.05 + 0.08 * u(rng)));
    b.adults15 = b.pop - b.young;
    b.literate = std::round(b.adults15 * (0.7 + 0.28 * u(rng)));
    b.incomeSum = std::round(b.households * (900 + 2600 * u(rng) * urbanRate));
    b.water = std::round(b.households * (0.4 + 0.58 * u(rng)) * urbanRate);
    b.sewer = std::round(b.water * (0.2 + 0.7 * u(rng)));
    b.garbage = std::round(b.households * (0.5 + 0.49 * u(rng)));
    b.electric = std::round(b.households * (0.9 + 0.099 * u(rng)));
    b.pop2000 = std::round(b.pop / (0.85 + 0.35 * u(rng)));
    b.altitudeSum = std::round(20 + 1100 * u(rng));
    b.health = std::round(1 + b.pop / (2500 + 3000 * u(rng)));
    b.schools = std::round(1 + b.young / (300 + 400 * u(rng)));
    b.enrolment = std::round(b.pop * (0.03 + 0.03 * u(rng)));
    b.pib = std::round(b.pop * (6000 + 30000 * u(rng) * u(rng)));
    b.lonSum = m.centre.x;
    b.latSum = m.centre.y;
    return b;
}

// ---- Data sets -------------------------------------------------------------------

struct Unit {
    QString code, name, uf, codUf, meso, micro;
    Base base;
    Polygon shape;
};

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<Field> dataFields(int codeWidth, int variableCount)
{
    std::vector<Field> f = {
        {"ID_", 'C', codeWidth},  {"NAME1_", 'C', 60},  {"SIGLA_UF", 'C', 2},
        {"COD_UF", 'C', 2},       {"COD_MESO", 'C', 4}, {"COD_MICRO", 'C', 5},
        {"AREA_KM2", 'N', 14, 2}, {"LONG", 'N', 11, 5}, {"LAT", 'N', 11, 5},
    };
    for (int i = 1; i <= variableCount; ++i)
        f.push_back({QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')), 'N', 18});
    return f;
}

// The table's dictionary: description, unit, decimals flag, field number and
// type flag in their fixed columns.
QStringList dictionaryLines(int variableCount, bool categorized = true)
{
    QStringList lines;
    for (int i = 0; i < variableCount; ++i) {
        Variable v = kVariables[i];
        if (!categorized && v.type == 'c') v.type = ' ';
        lines << fixed(q(v.description), 199) + fixed(q(v.unit), 35) + QString(5, QLatin1Char(' ')) +
                     QLatin1Char(v.decimals) + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) +
                     (v.type == ' ' ? QString() : QString(QLatin1Char(v.type)));
    }
    return lines;
}

struct Catalogue {
    // level key -> catalogue lines
    std::map<QString, QStringList> lines;
    void add(const QString& level, const QString& base, int variableCount, const QString& theme)
    {
        for (int i = 0; i < variableCount; ++i) {
            const Variable& v = kVariables[i];
            lines[level] << fixed(q(v.description) + QStringLiteral(" - ") + theme, 199) +
                                fixed(base + QStringLiteral(".txt"), 35) + QString(5, QLatin1Char(' ')) +
                                QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) +
                                QLatin1Char(v.decimals) +
                                (v.type == ' ' ? QString() : QString(QLatin1Char(v.type)));
        }
    }
};

// The state whose municipalities get an indicator level of their own.
constexpr int kIndicatorState = 1;
// Digits of a municipality's code in the start data set and its name table.
constexpr int kStartCodeWidth = 6;
constexpr int kIntroFramesPerSecond = 10;

// The sheet template of an indicator level: headings in rows 1 to 3, the
// items' codes and names from row 4 in the order of `units`.
void writeIndicatorTemplate(const QString& path, const std::vector<Unit>& units)
{
    f1book::Sheet sheet;
    sheet.setText(1, 1, QStringLiteral("Cálculo de indicadores"));
    sheet.setText(2, 1, QStringLiteral("Cada indicador é calculado para todos os ítens geográficos"));
    sheet.setText(3, 1, QStringLiteral("Código"));
    sheet.setText(3, 2, QStringLiteral("Nome"));
    int row = 4;
    for (const Unit& u : units) {
        sheet.setText(row, 1, u.code);
        sheet.setText(row, 2, u.name);
        ++row;
    }
    f1book::writeXls(sheet, path);
}

// The indicator table's dictionary: one line per result, decimals flag "0".
QStringList indicatorDictionary()
{
    QStringList lines;
    for (int i = 1; i <= 5; ++i)
        lines << fixed(QStringLiteral("Indicador %1").arg(i), 199) + fixed(QString(), 35) +
                     QString(5, QLatin1Char(' ')) + QLatin1Char('0') +
                     QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

// Fields 0-8 of a level table's record for `u`.
Record descriptiveRecord(const Unit& u)
{
    return {{u.code},
            {u.name},
            {u.uf},
            {u.codUf},
            {u.meso},
            {u.micro},
            {QString(), u.base.area},
            {QString(), u.base.units ? u.base.lonSum / u.base.units : 0},
            {QString(), u.base.units ? u.base.latSum / u.base.units : 0}};
}

// The level's indicator table (`base`.dbf, .shp, .shx, .fonte.txt): the
// descriptive fields of every level table and `slotCount` indicator slots, all 0
// until the program includes its indicators (or an import fills them).
void writeIndicatorTable(
    const QString& base, const std::vector<Unit>& units, int slotCount = 5,
    const QStringList& note = {
        QStringLiteral("1Fonte: indicadores calculados pelo usuário (dados de demonstração)"),
        QStringLiteral("2Nota: indicadores incluídos pela planilha de indicadores.")})
{
    std::vector<Record> records;
    std::vector<Polygon> shapes;
    records.reserve(units.size());
    shapes.reserve(units.size());
    for (const Unit& u : units) {
        Record r = descriptiveRecord(u);
        for (int k = 0; k < slotCount; ++k) r.push_back({QString(), 0});
        records.push_back(std::move(r));
        shapes.push_back(u.shape);
    }
    writeTable(base + QStringLiteral(".dbf"), dataFields(7, slotCount), records);
    writePolygons(base, shapes);
    writeText(base + QStringLiteral(".fonte.txt"), note);
}

// `categorized`: the size class (variable 12) is a categorized variable with
// its category file; bases whose files move between folders as groups of
// six files keep it numeric.
void writeDataSet(const QString& folder, const QString& base, const std::vector<Unit>& units,
                  int variableCount, const QStringList& notes, int codeWidth, bool categorized = true)
{
    std::vector<Record> records;
    std::vector<Polygon> shapes;
    records.reserve(units.size());
    shapes.reserve(units.size());
    for (const Unit& u : units) {
        Record r = descriptiveRecord(u);
        std::uint32_t key = 0;
        for (QChar c : u.code) key = key * 31 + c.unicode();
        for (double v : values(u.base, variableCount, key)) r.push_back({QString(), v});
        records.push_back(std::move(r));
        shapes.push_back(u.shape);
    }
    const QString path = folder + QLatin1Char('/') + base;
    writeTable(path + QStringLiteral(".dbf"), dataFields(codeWidth, variableCount), records);
    writePolygons(path, shapes);
    writeText(path + QStringLiteral(".txt"), dictionaryLines(variableCount, categorized));
    writeText(path + QStringLiteral(".fonte.txt"), notes);
    if (categorized && variableCount >= 12)
        writeText(path + QStringLiteral("_12.txt"), {QStringLiteral("001 - Até 5.000 habitantes"),
                                                     QStringLiteral("002 - De 5.001 a 20.000 habitantes"),
                                                     QStringLiteral("003 - De 20.001 a 100.000 habitantes"),
                                                     QStringLiteral("004 - De 100.001 a 500.000 habitantes"),
                                                     QStringLiteral("005 - Mais de 500.000 habitantes")});
}

void writeNameTable(const QString& path, const std::vector<Unit>& units, int codeWidth)
{
    std::vector<Record> records;
    for (const Unit& u : units) records.push_back({{u.code}, {u.name}, {u.uf}});
    writeTable(path, {{"ID_", 'C', codeWidth}, {"NOME", 'C', 60}, {"SIGLA_UF", 'C', 2}}, records);
}

bool makePath(const QString& p)
{
    if (!QDir().mkpath(p)) {
        std::fprintf(stderr, "demo-data: cannot create %s\n", qPrintable(p));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The pictures and the PDF map are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool sectors = false;
    std::uint32_t seed = 2010;
    double cell = 0.068;
    QString root;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--setores")) {
            sectors = true;
        } else if (a == QLatin1String("--seed") && i + 1 < args.size()) {
            seed = args[++i].toUInt();
        } else if (a == QLatin1String("--cell") && i + 1 < args.size()) {
            cell = args[++i].toDouble();
        } else if (!a.startsWith(QLatin1String("--")) && root.isEmpty()) {
            root = a;
        } else {
            root.clear();
            break;
        }
    }
    if (root.isEmpty() || cell < 0.01 || cell > 2) {
        std::fprintf(stderr, "usage: demo-data <folder> [--setores] [--seed N] [--cell DEGREES]\n");
        return 2;
    }
    QDir rootDir(root);
    if (rootDir.exists() && !rootDir.isEmpty()) {
        std::fprintf(stderr, "demo-data: %s exists and is not empty\n", qPrintable(root));
        return 1;
    }
    if (!makePath(root)) return 1;
    root = QDir(root).absolutePath();

    try {
        QElapsedTimer timer;
        timer.start();
        Geography geo(cell, seed);
        std::mt19937 rng(seed + 1);
        const int nMuni = int(geo.munis.size());
        std::printf(
            "demo-data: %d cells of %.3f degrees, %d municipalities\n",
            int(std::count_if(geo.cellMuni.begin(), geo.cellMuni.end(), [](int m) { return m >= 0; })), cell,
            nMuni);

        // Municipal units and their groups.
        std::vector<Unit> munis(nMuni);
        std::vector<Base> mesoBase(geo.mesos.size()), microBase(geo.micros.size()), stateBase(kStates.size()),
            regionBase(6), countryBase(1);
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
            mesoBase[mu.meso].add(u.base);
            microBase[mu.micro].add(u.base);
            stateBase[mu.state].add(u.base);
            regionBase[st.region].add(u.base);
            countryBase[0].add(u.base);
        }
        // Cell labels for the outlines of the groups.
        const int cells = geo.cols * geo.rows;
        std::vector<int> mesoOf(cells, -1), microOf(cells, -1), stateOf(cells, -1), regionOf(cells, -1),
            countryOf(cells, -1);
        std::vector<std::vector<int>> mesoCells(geo.mesos.size()), microCells(geo.micros.size()),
            stateCells(kStates.size()), regionCells(6), countryCells(1);
        for (int c = 0; c < cells; ++c) {
            int m = geo.cellMuni[c];
            if (m < 0) continue;
            const Municipality& mu = geo.munis[m];
            mesoOf[c] = mu.meso;
            microOf[c] = mu.micro;
            stateOf[c] = mu.state;
            regionOf[c] = kStates[mu.state].region;
            countryOf[c] = 0;
            mesoCells[mu.meso].push_back(c);
            microCells[mu.micro].push_back(c);
            stateCells[mu.state].push_back(c);
            regionCells[regionOf[c]].push_back(c);
            countryCells[0].push_back(c);
        }
        auto groupUnits = [&](auto&& info, const std::vector<Base>& bases,
                              const std::vector<std::vector<int>>& groupCells,
                              const std::vector<int>& labels) {
            std::vector<Unit> out;
            for (size_t g = 0; g < bases.size(); ++g) {
                if (groupCells[g].empty()) continue;
                Unit u = info(int(g));
                u.base = bases[g];
                u.shape = geo.outline(groupCells[g], labels);
                out.push_back(std::move(u));
            }
            return out;
        };
        std::vector<Unit> mesoUnits = groupUnits(
            [&](int g) {
                const Region& r = geo.mesos[g];
                const StateInfo& st = kStates[r.state];
                return Unit{
                    q(r.code), q(r.name), QString::fromLatin1(st.uf), QString::number(st.code), q(r.code), {},
                    {},        {}};
            },
            mesoBase, mesoCells, mesoOf);
        std::vector<Unit> microUnits = groupUnits(
            [&](int g) {
                const Region& r = geo.micros[g];
                const StateInfo& st = kStates[r.state];
                std::string meso;
                for (const Municipality& mu : geo.munis)
                    if (mu.micro == g) {
                        meso = geo.mesos[mu.meso].code;
                        break;
                    }
                return Unit{q(r.code),
                            q(r.name),
                            QString::fromLatin1(st.uf),
                            QString::number(st.code),
                            q(meso),
                            q(r.code),
                            {},
                            {}};
            },
            microBase, microCells, microOf);
        std::vector<Unit> stateUnits = groupUnits(
            [&](int g) {
                const StateInfo& st = kStates[g];
                return Unit{QString::number(st.code),
                            q(st.name),
                            QString::fromLatin1(st.uf),
                            QString::number(st.code),
                            {},
                            {},
                            {},
                            {}};
            },
            stateBase, stateCells, stateOf);
        std::vector<Unit> regionUnits = groupUnits(
            [&](int g) { return Unit{QString::number(g), q(kRegionNames[g]), {}, {}, {}, {}, {}, {}}; },
            regionBase, regionCells, regionOf);
        std::vector<Unit> countryUnits = groupUnits(
            [&](int) { return Unit{QStringLiteral("1"), QStringLiteral("Brasil"), {}, {}, {}, {}, {}, {}}; },
            countryBase, countryCells, countryOf);
        std::printf("demo-data: outlines done in %.1f s\n", timer.elapsed() / 1000.0);

        auto unitsOfState = [&](int s) {
            std::vector<Unit> out;
            for (int m = 0; m < nMuni; ++m)
                if (geo.munis[m].state == s) out.push_back(munis[m]);
            return out;
        };
        // The census sectors of a set of municipalities: each lattice cell gives two.
        auto sectorUnits = [&](const std::vector<int>& muniIndices) {
            std::vector<Unit> out;
            for (int m : muniIndices) {
                const Municipality& mu = geo.munis[m];
                const int n = int(mu.cells.size()) * 2;
                int seq = 0;
                std::mt19937 srng(mix(seed, m));
                std::uniform_real_distribution<double> share(0.3, 1.7);
                for (int c : mu.cells)
                    for (int half = 0; half < 2; ++half) {
                        Unit u = munis[m];
                        u.code = u.code + QStringLiteral("0500") +
                                 QStringLiteral("%1").arg(++seq, 4, 10, QLatin1Char('0'));
                        u.name = munis[m].name;
                        u.base = munis[m].base.scaled(share(srng) / n);
                        u.base.units = 1;
                        u.base.area = geo.cellAreaKm2(c) / 2;
                        Point ce = geo.cellCentre(c);
                        u.base.lonSum = ce.x;
                        u.base.latSum = ce.y;
                        u.shape = geo.halfCell(c, half);
                        out.push_back(std::move(u));
                    }
            }
            return out;
        };

        const QString app = root;
        const QString bases = app + QStringLiteral("/Base de Informaçoes");
        Catalogue catalogue;
        const int nVars = int(kVariables.size());

        // ---- The application folder ------------------------------------------------
        // The start data set and its name table (dtb_municipio) name the
        // municipalities by the six digits before the check digit, the key the
        // name look-ups of the sector captions take; a name chosen on the
        // start map is found there by that code.
        std::vector<Unit> startUnits = munis;
        for (Unit& u : startUnits) u.code = u.code.left(kStartCodeWidth);
        makePath(app + QStringLiteral("/Reader"));
        // The splash plays the intro video of the application folder.
        if (!writeAvi(app + QStringLiteral("/velqjce.avi"), introFrames(), kIntroFramesPerSecond))
            throw std::runtime_error("intro video");
        writeDataSet(
            app, QStringLiteral("ini_municipio"), startUnits, nVars,
            {QStringLiteral("1Fonte: VELQ, Malha municipal digital do Brasil (dados de demonstração)"),
             QStringLiteral("2Nota: valores sintéticos para demonstração do sistema.")},
            kStartCodeWidth);
        // Variable names of the municipal base, read when the toolbar window is created.
        {
            QStringList lines;
            for (int i = 0; i < nVars; ++i)
                lines << fixed(q(kVariables[i].description), 199) +
                             fixed(QStringLiteral("ini_municipio.txt"), 35) + QString(5, QLatin1Char(' ')) +
                             QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) +
                             QLatin1Char(kVariables[i].decimals) +
                             (kVariables[i].type == ' ' ? QString()
                                                        : QString(QLatin1Char(kVariables[i].type)));
            writeText(app + QStringLiteral("/var_Brasilmunicipio.txt"), lines);
        }
        writeText(app + QStringLiteral("/padrao.txt"), dictionaryLines(nVars));
        {
            // Special values: the stored code and its text as the sheets show it.
            const char* const labels[] = {"NÃO DISPONÍVEL", "NÃO INFORMADO", "IGNORADO",
                                          "NÃO EXISTENTE",  "ÁREA URBANA",   "SIGILO ESTATÍSTICO",
                                          "NÃO SE APLICA",  "SEM DECLARAÇÃO"};
            QStringList lines;
            for (int i = 0; i < 8; ++i) {
                QString code = QStringLiteral("999999999999%1")
                                   .arg(99 - (i == 6   ? 7
                                              : i == 7 ? 6
                                                       : i),
                                        2, 10, QLatin1Char('0'));
                lines << fixed(code, 16) + QString::fromUtf8(labels[i]);
                lines << fixed(code.left(12) + QLatin1Char(',') + code.right(2), 16) +
                             QString::fromUtf8(labels[i]);
            }
            writeText(app + QStringLiteral("/codigos.txt"), lines);
        }
        // Group files: a group's member tables are named <prefix>_<level stem><year code>.txt.
        writeText(app + QStringLiteral("/base.txt"),
                  {QStringLiteral("001   Ajuda geral do sistema"),
                   QStringLiteral("002   Censo Demográfico 2010 - Sinopse"),
                   QStringLiteral("003   Contagem da População 2007 - Subáreas"),
                   QStringLiteral("004   Perfil dos Municípios Brasileiros")});
        writeText(app + QStringLiteral("/var_geral.txt"),
                  {QStringLiteral("00206 SINOPSE"), QStringLiteral("00304 censo2007"),
                   QStringLiteral("00400 perfil")});
        writeText(app + QStringLiteral("/tema.txt"),
                  {QStringLiteral("001 Todas as variáveis"), QStringLiteral("002 População"),
                   QStringLiteral("003 Domicílios, saneamento básico e serviços urbanos"),
                   QStringLiteral("004 Economia e serviços")});
        writeText(app + QStringLiteral("/var_geral_tema.txt"),
                  {QStringLiteral("00206 SINOPSE"), QStringLiteral("00304 censo2007"),
                   QStringLiteral("00300 perfil"), QStringLiteral("00400 perfil")});
        // Year codes: the mesh years in characters 1-10, the code that ends a
        // level's base name in characters 29-30.
        auto yearLine = [](const char* years, const char* code, const char* text) {
            return fixed(QString::fromUtf8(years), 28) + QString::fromLatin1(code) + QLatin1Char(' ') +
                   QString::fromUtf8(text);
        };
        writeText(app + QStringLiteral("/codigo_ano.txt"),
                  {yearLine("1997-2000", "00", "Sem ano de referência"),
                   yearLine("2001-2004", "04", "Contagem da População 2007"),
                   yearLine("2005-2006", "06", "Censo Demográfico 2010 - Sinopse"),
                   yearLine("2007-2010", "10", "Censo Demográfico 2010")});

        // Territorial name tables.
        writeNameTable(app + QStringLiteral("/dtb_municipio.dbf"), startUnits, kStartCodeWidth);
        writeNameTable(app + QStringLiteral("/dtb_Brasilmunicipio.dbf"), munis, 7);
        {
            std::vector<Unit> districts = munis;
            for (Unit& u : districts) u.code += QStringLiteral("05");
            writeNameTable(app + QStringLiteral("/dtb_distrito.dbf"), districts, 9);
        }
        writeNameTable(app + QStringLiteral("/dtb_Unidadefederacao.dbf"), stateUnits, 2);
        writeNameTable(app + QStringLiteral("/dtb_mesorregiao.dbf"), mesoUnits, 4);
        writeNameTable(app + QStringLiteral("/dtb_microrregiao.dbf"), microUnits, 5);
        writeNameTable(app + QStringLiteral("/dtb_Regiao.dbf"), regionUnits, 1);
        writeNameTable(app + QStringLiteral("/dtb_Brasil.dbf"), countryUnits, 1);
        for (size_t s = 0; s < kStates.size(); ++s)
            writeNameTable(app + QStringLiteral("/dtb_") + QString::fromLatin1(kStates[s].word) +
                               QStringLiteral(".dbf"),
                           unitsOfState(int(s)), 7);

        // Group tables of the selection by group: the members of each state,
        // mesoregion, microregion and metropolitan region (read through the
        // orders "uf" field 0, "meso" field 1, "micro" field 2, "rm" field 0).
        {
            std::vector<Record> meso, micro, mun, rmMembers, rms;
            for (const Unit& u : mesoUnits) meso.push_back({{u.codUf}, {u.code}});
            for (const Unit& u : microUnits) micro.push_back({{u.codUf}, {u.meso}, {u.code}});
            for (const Unit& u : munis) mun.push_back({{u.codUf}, {u.meso}, {u.micro}, {u.code}});
            // One metropolitan region around each capital: the capital and the
            // other municipalities of its microregion.
            int rm = 0;
            for (const Municipality& capital : geo.munis) {
                if (!capital.capital) continue;
                const QString code = QStringLiteral("%1").arg(++rm, 2, 10, QLatin1Char('0'));
                const StateInfo& st = kStates[size_t(capital.state)];
                rms.push_back(
                    {{code}, {QStringLiteral("RM ") + q(capital.name)}, {QString::fromLatin1(st.uf)}});
                for (const Municipality& mu : geo.munis)
                    if (mu.micro == capital.micro) rmMembers.push_back({{code}, {q(mu.code7)}});
            }
            writeTable(app + QStringLiteral("/meso.dbf"), {{"UF", 'C', 2}, {"MESO", 'C', 4}}, meso);
            writeTable(app + QStringLiteral("/micro.dbf"),
                       {{"UF", 'C', 2}, {"MESO", 'C', 4}, {"MICRO", 'C', 5}}, micro);
            writeTable(app + QStringLiteral("/mun.dbf"),
                       {{"UF", 'C', 2}, {"MESO", 'C', 4}, {"MICRO", 'C', 5}, {"MUN", 'C', 7}}, mun);
            writeTable(app + QStringLiteral("/rmaride.dbf"), {{"RM", 'C', 2}, {"MUN", 'C', 7}}, rmMembers);
            writeTable(app + QStringLiteral("/dtb_Regioesmetropolitanas.dbf"),
                       {{"ID_", 'C', 2}, {"NOME", 'C', 60}, {"SIGLA_UF", 'C', 2}}, rms);
        }

        // KML templates and the colour table of the globe-viewer export.
        writeText(app + QStringLiteral("/padrao1.kml"),
                  {QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
                   QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"),
                   QStringLiteral("<Document>"), QStringLiteral("<name>VIRDANTEX</name>"),
                   QStringLiteral("</Document>"), QStringLiteral("</kml>")});
        writeText(app + QStringLiteral("/padrao2.txt"),
                  {QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
                   QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"),
                   QStringLiteral("<Document>"), QStringLiteral("<name>Área do ítem selecionado</name>"),
                   QStringLiteral(
                       "<Style id=\"area\"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle>"
                       "<PolyStyle><color>4f0000ff</color></PolyStyle></Style>"),
                   QStringLiteral("<Placemark>"), QStringLiteral("<styleUrl>#area</styleUrl>"),
                   QStringLiteral("<Polygon>"), QStringLiteral("<outerBoundaryIs>"),
                   QStringLiteral("<LinearRing>"), QStringLiteral("<coordinates>"),
                   QStringLiteral("</coordinates>"), QStringLiteral("</LinearRing>"),
                   QStringLiteral("</outerBoundaryIs>"), QStringLiteral("</Polygon>"),
                   QStringLiteral("</Placemark>"), QStringLiteral("</Document>"), QStringLiteral("</kml>")});
        writeText(
            app + QStringLiteral("/imagem.kml"),
            {QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
             QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"), QStringLiteral("<Document>"),
             QStringLiteral("<ScreenOverlay>"), QStringLiteral("<name>Legenda</name>"),
             QStringLiteral("<Icon><href>CARTO1.JPG</href></Icon>"),
             QStringLiteral("<overlayXY x=\"0\" y=\"0\" xunits=\"fraction\" yunits=\"fraction\"/>"),
             QStringLiteral("<screenXY x=\"0.01\" y=\"0.05\" xunits=\"fraction\" yunits=\"fraction\"/>"),
             QStringLiteral("</ScreenOverlay>"), QStringLiteral("</Document>"), QStringLiteral("</kml>")});
        writeTable(app + QStringLiteral("/trivok.dbf"), {{"COD", 'C', 15}, {"COR", 'C', 20}}, {});
        {
            std::vector<Record> discs;
            int disc = 0;
            for (const Municipality& mu : geo.munis)
                if (mu.capital)
                    discs.push_back({{q(mu.code7)},
                                     {q(mu.code7) + QStringLiteral("05000001")},
                                     {q(mu.code7) + QStringLiteral("05009999")},
                                     {QString::number(++disc / 4 + 1)}});
            writeTable(app + QStringLiteral("/numcd.dbf"),
                       {{"MUNIC", 'C', 7}, {"INICIO", 'C', 15}, {"FIM", 'C', 15}, {"DISCO", 'C', 2}}, discs);
        }

        // ---- Information bases --------------------------------------------------------
        auto levelSets = [&](const QString& folder, const QString& prefix, const QString& suffix,
                             const QString& theme, const QStringList& notes, bool perState, bool categorized,
                             const QStringList& skipped) {
            if (!makePath(folder)) throw std::runtime_error("folder");
            struct L {
                QString key;
                const std::vector<Unit>* units;
                int width;
            };
            std::vector<L> levels = {{QStringLiteral("Brasil"), &countryUnits, 1},
                                     {QStringLiteral("Regiao"), &regionUnits, 1},
                                     {QStringLiteral("Unidadefederacao"), &stateUnits, 2},
                                     {QStringLiteral("mesorregiao"), &mesoUnits, 4},
                                     {QStringLiteral("microrregiao"), &microUnits, 5},
                                     {QStringLiteral("Brasilmunicipio"), &munis, 7}};
            for (const L& l : levels) {
                if (skipped.contains(l.key)) continue;
                writeDataSet(folder, prefix + l.key + suffix, *l.units, nVars, notes, l.width, categorized);
                catalogue.add(l.key + suffix, prefix + l.key + suffix, nVars, theme);
            }
            if (perState)
                for (size_t s = 0; s < kStates.size(); ++s) {
                    QString key = QString::fromLatin1(kStates[s].word) + suffix;
                    writeDataSet(folder, prefix + key, unitsOfState(int(s)), nVars, notes, 7, categorized);
                    catalogue.add(key, prefix + key, nVars, theme);
                }
        };
        const QString synopsisRoot =
            bases + QStringLiteral("/Populaçao e Condiçao de Vida/Caracteristicas das pessoas e dos "
                                   "domicilios/Censo Demografico 2010");
        levelSets(synopsisRoot + QStringLiteral("/Sinopse - Resultados Preliminares Universo"),
                  QStringLiteral("SINOPSE_"), QStringLiteral("06"), QStringLiteral("Sinopse 2010"),
                  {QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Sinopse (dados de demonstração)"),
                   QStringLiteral("2Nota: resultados preliminares do universo.")},
                  true, false,
                  {QStringLiteral("Regiao"), QStringLiteral("mesorregiao"), QStringLiteral("microrregiao")});
        levelSets(bases + QStringLiteral("/Base  Censo 2007 - URA/suabarea/Censo 2007"),
                  QStringLiteral("censo2007_"), QStringLiteral("04"), QStringLiteral("Contagem 2007"),
                  {QStringLiteral("1Fonte: VELQ, Contagem da População 2007 (dados de demonstração)"),
                   QStringLiteral("2Nota: subáreas da contagem.")},
                  true, false,
                  {QStringLiteral("Brasil"), QStringLiteral("Regiao"), QStringLiteral("Unidadefederacao"),
                   QStringLiteral("mesorregiao"), QStringLiteral("microrregiao")});

        levelSets(bases + QStringLiteral("/Perfil dos Municipios/Perfil 2009"), QStringLiteral("perfil_"),
                  QString(), QStringLiteral("Perfil 2009"),
                  {QStringLiteral(
                       "1Fonte: VELQ, Pesquisa de Informações Básicas Municipais (dados de demonstração)"),
                   QStringLiteral("2Nota: perfil dos municípios brasileiros.")},
                  true, true, {});

        // The indicator levels: the municipal level and one state. The level's
        // main table is named by its level key (Universo_<key>) and listed in
        // the level's catalogue; the sheet template lists the items in the
        // table's record order; the indicator dictionary holds the five
        // results. The start data set's layer (key "municipio") stands for the
        // municipal level.
        {
            const QString folder =
                bases + QStringLiteral("/Populaçao e Condiçao de Vida/Censo Demografico 2010 - Universo");
            const QStringList notes = {
                QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Universo (dados de demonstração)"),
                QStringLiteral("2Nota: resultados do universo.")};
            if (!makePath(folder)) throw std::runtime_error("folder");
            const QString state = QString::fromLatin1(kStates[kIndicatorState].word);
            const std::vector<std::pair<QString, std::vector<Unit>>> levels = {
                {QStringLiteral("Brasilmunicipio"), munis}, {state, unitsOfState(kIndicatorState)}};
            for (const auto& [key, units] : levels) {
                const QString base = QStringLiteral("Universo_") + key;
                writeDataSet(folder, base, units, nVars, notes, 7);
                catalogue.add(key, base, nVars, QStringLiteral("Universo 2010"));
                writeIndicatorTemplate(app + QStringLiteral("/xls_") + key + QStringLiteral(".xls"), units);
            }
            const std::vector<Unit> stateUnitsOfIndicator = unitsOfState(kIndicatorState);
            const std::vector<std::pair<QString, const std::vector<Unit>*>> indicatorLevels = {
                {QStringLiteral("Brasilmunicipio"), &munis},
                {QStringLiteral("municipio"), &startUnits},
                {state, &stateUnitsOfIndicator}};
            for (const auto& [key, units] : indicatorLevels) {
                const QString base = app + QStringLiteral("/ind_") + key;
                writeText(base + QStringLiteral(".txt"), indicatorDictionary());
                writeIndicatorTable(base, *units);
            }
            // Every municipal data set of the chooser is an indicator level
            // too: its level key carries the year code of its table ("06" the
            // Sinopse, "04" the Contagem, none the Perfil), and the indicator
            // command looks for that level's sheet template and indicator
            // table. The municipal mesh of each year (below) is the national
            // level's indicator table.
            for (const char* suffix : {"06", "04", ""}) {
                const QString year = QString::fromLatin1(suffix);
                if (!year.isEmpty())
                    writeIndicatorTemplate(
                        app + QStringLiteral("/xls_Brasilmunicipio") + year + QStringLiteral(".xls"), munis);
                for (size_t st = 0; st < kStates.size(); ++st) {
                    const QString key = QString::fromLatin1(kStates[st].word) + year;
                    if (int(st) == kIndicatorState && year.isEmpty()) continue;     // written above
                    if (key.startsWith(QLatin1String("DistritoFederal"))) continue; // no indicator there
                    const std::vector<Unit> units = unitsOfState(int(st));
                    writeIndicatorTemplate(app + QStringLiteral("/xls_") + key + QStringLiteral(".xls"),
                                           units);
                    const QString base = app + QStringLiteral("/ind_") + key;
                    writeText(base + QStringLiteral(".txt"), indicatorDictionary());
                    writeIndicatorTable(base, units);
                }
            }
        }

        // The outside-table import: the municipal mesh of each mesh year of
        // codigo_ano.txt (ind_Brasilmunicipio<code>: the descriptive fields
        // and 20 variable fields at 0, with its layer, dictionary and source
        // note) and the import's empty staging table (code, 20 variables).
        {
            QStringList dictionary;
            for (int i = 1; i <= 20; ++i)
                dictionary << fixed(QStringLiteral("Variável %1").arg(i), 199) + fixed(QString(), 40) +
                                  QLatin1Char('1') + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            const QStringList note = {
                QStringLiteral("1Fonte: VELQ, Malha Digital do Brasil (dados de demonstração)"),
                QStringLiteral("2Fonte: VELQ, Malha Digital do Brasil")};
            const QString first = app + QStringLiteral("/ind_Brasilmunicipio00");
            writeIndicatorTable(first, munis, 20, note);
            writeText(first + QStringLiteral(".txt"), dictionary);
            for (const char* code : {"04", "06", "10"})
                for (const char* ext : {".dbf", ".shp", ".shx", ".txt", ".fonte.txt"})
                    if (!QFile::copy(first + QLatin1String(ext),
                                     app + QStringLiteral("/ind_Brasilmunicipio") + QLatin1String(code) +
                                         QLatin1String(ext)))
                        throw std::runtime_error("mesh copy");
            std::vector<Field> staging = {{QStringLiteral("COD"), 'C', 15}};
            for (int i = 1; i <= 20; ++i)
                staging.push_back({QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')), 'N', 18});
            writeTable(app + QStringLiteral("/importa_dados.DBF"), staging, {});
        }

        // Census sectors of each state capital, named by the municipality's code.
        // The first capitals also get sector descriptions and municipality profiles.
        constexpr int kDescribedCapitals = 3;
        {
            const QString folder = bases + QStringLiteral("/Setores Censitarios/Setores 2010");
            makePath(folder);
            int described = 0;
            for (int m = 0; m < nMuni; ++m) {
                if (!geo.munis[m].capital) continue;
                QString key = q(geo.munis[m].code7) + QLatin1Char('X');
                const std::vector<Unit> sectorsOfCapital = sectorUnits({m});
                if (described < kDescribedCapitals) {
                    ++described;
                    std::vector<SectorItem> items;
                    for (const Unit& u : sectorsOfCapital) items.push_back({u.code, u.name});
                    writeSectorNameTable(app, key, items);
                    writeSectorDescriptions(app, q(geo.munis[m].code7).left(2), items);
                    writeProfileMedia(app, q(geo.munis[m].code7).left(6), q(geo.munis[m].name));
                }
                writeDataSet(
                    folder, QStringLiteral("setores_") + key, sectorsOfCapital, 12,
                    {QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Setores (dados de demonstração)"),
                     QStringLiteral("2Nota: setores censitários da capital.")},
                    15);
                catalogue.add(key, QStringLiteral("setores_") + key, 12, QStringLiteral("Setores 2010"));
            }
        }
        if (sectors) {
            const QString folder = bases + QStringLiteral("/Setores Censitarios/Setores Brasil");
            makePath(folder);
            std::vector<int> all(nMuni);
            for (int m = 0; m < nMuni; ++m) all[m] = m;
            std::vector<Unit> allSectors = sectorUnits(all);
            writeDataSet(
                folder, QStringLiteral("setores_Setor"), allSectors, 10,
                {QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Setores (dados de demonstração)"),
                 QStringLiteral("2Nota: todos os setores censitários do país.")},
                15);
            std::printf("demo-data: %d census sectors\n", int(allSectors.size()));
        }
        for (const auto& [level, lines] : catalogue.lines)
            writeText(app + QStringLiteral("/var_") + level + QStringLiteral(".txt"), lines);

        std::printf("demo-data: wrote %s in %.1f s\n", qPrintable(root), timer.elapsed() / 1000.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
