// The synthetic geography tiles the country: every level is a union of the
// same cells, so areas add up exactly, and codes are well formed.
#include "geography.h"
#include "writer.h"

#include <win/text.h>

#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace demo {
namespace {

// The lattice is built on the first call and then shared by the tests that ask for it, so it is
// handed out const.
const Geography& coarse()
{
    static const Geography g(0.25, 7);
    return g;
}

TEST(Geography, LevelsTileTheCountry)
{
    const Geography& g = coarse();
    double muniArea = 0;
    for (const Municipality& m : g.munis) muniArea += polygonArea(g.outline(m.cells, g.cellMuni));
    // Land cells get the one label 0 and the rest keep -1, so outline() no longer tells
    // municipalities apart and traces the country as a single group.
    std::vector<int> country(g.cellMuni.size(), -1), inside;
    for (size_t c = 0; c < g.cellMuni.size(); ++c)
        if (g.cellMuni[c] >= 0) {
            country[c] = 0;
            inside.push_back(int(c));
        }
    const double countryArea = polygonArea(g.outline(inside, country));
    double stateArea = 0;
    for (size_t s = 0; s < kStates.size(); ++s) {
        std::vector<int> cells;
        // A cell must also belong to a municipality, so that the state sum covers the same cells
        // as the other two.
        for (size_t c = 0; c < g.cellState.size(); ++c)
            if (g.cellState[c] == int(s) && g.cellMuni[c] >= 0) cells.push_back(int(c));
        ASSERT_FALSE(cells.empty()) << kStates[s].uf;
        std::vector<int> label(g.cellState.begin(), g.cellState.end());
        stateArea += polygonArea(g.outline(cells, label));
    }
    EXPECT_GT(countryArea, 500.0); // square degrees: a country-sized shape
    // The tolerance is relative, a millionth of the country's area: for 500 square degrees,
    // 0.0005. It allows for rounding in differently ordered sums and no more.
    EXPECT_NEAR(muniArea, countryArea, 1e-6 * countryArea);
    EXPECT_NEAR(stateArea, countryArea, 1e-6 * countryArea);
}

TEST(Geography, CodesAndNamesAreWellFormed)
{
    const Geography& g = coarse();
    std::set<std::string> codes;
    // Names are kept per state: two states may share a municipality name, but one state may not
    // repeat it.
    std::map<int, std::set<std::string>> names;
    std::map<int, int> capitals;
    for (const Municipality& m : g.munis) {
        ASSERT_EQ(m.code7.size(), 7u);
        EXPECT_EQ(std::stoi(m.code7.substr(0, 2)), kStates[m.state].code);
        EXPECT_TRUE(codes.insert(m.code7).second) << m.code7;
        EXPECT_TRUE(names[m.state].insert(m.name).second) << m.name;
        EXPECT_EQ(g.micros[m.micro].state, m.state);
        EXPECT_EQ(g.mesos[m.meso].state, m.state);
        EXPECT_EQ(g.micros[m.micro].code.substr(0, 2), m.code7.substr(0, 2));
        // The index creates an entry even when 0 is added, so a state without a capital still
        // shows up and fails the count of 1 below.
        capitals[m.state] += m.capital;
    }
    EXPECT_EQ(capitals.size(), kStates.size());
    for (auto [state, count] : capitals) EXPECT_EQ(count, 1) << kStates[state].uf;
    // This total comes from the kStates table, not from the municipalities of the coarse lattice.
    int total = 0;
    for (const StateInfo& s : kStates) total += s.municipalities;
    EXPECT_EQ(total, 5570);
}

TEST(Writer, TablesKeepWindows1252TextAndFixedColumns)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/t.dbf");
    // The 14-digit number must come back digit for digit, with no exponent or decimals; it fits
    // the 18-character field.
    writeTable(path, {{"ID_", 'C', 7}, {"NAME1_", 'C', 60}, {"V01", 'N', 18}},
               {{{QStringLiteral("4300034")},
                 {QStringLiteral("Pau D'Arco do Araguaia")},
                 {QString(), 99999999999999.0}},
                {{QStringLiteral("4314902")}, {QStringLiteral("São José")}, {QString(), 12}}});
    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DBFGetRecordCount(h), 2);
    // The returned text lives in a buffer the library reuses, so it is converted at once.
    EXPECT_EQ(win::fromCp1252(DBFReadStringAttribute(h, 1, 1)), QStringLiteral("São José"));
    EXPECT_EQ(QString::fromLatin1(DBFReadStringAttribute(h, 0, 2)).trimmed(),
              QStringLiteral("99999999999999"));
    DBFClose(h);

    writeText(dir.path() + QStringLiteral("/d.txt"),
              {fixed(QStringLiteral("Área"), 5) + QStringLiteral("x")});
    QFile f(dir.path() + QStringLiteral("/d.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "Área" is padded to five characters before the x, and Á takes the single byte C1. The escape
    // ends there because r is not a hexadecimal digit.
    EXPECT_EQ(f.readAll(), QByteArray("\xC1rea x\r\n"));
}

} // namespace
} // namespace demo
