// The comparison table's build: 100 municipalities against 20 variables,
// the variables spread over 5 tables of 5,570 municipalities with 4 value
// fields each (half of them stored as they are, half times 100), read
// through each table's "cod" index and written into the comparison sheet.
#include "output/ComparisonBuild.h"

#include "writer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMunicipalities = 5570;
constexpr int kChosen = 100;
constexpr int kTables = 5;
constexpr int kFieldsPerTable = 4;

// The constructor fills everything once. `units` and `variables` name rows and tables inside
// `dir`, whose destructor removes the folder, so the three must live together.
struct ComparisonData {
    QTemporaryDir dir;
    QList<census::ComparisonUnit> units;
    QList<census::ComparisonVariable> variables;

    ComparisonData()
    {
        // The codes run from 110000 to 160121 (m = 5569), so they fit the six characters of ID_.
        std::vector<demo::Field> fields = {{QStringLiteral("ID_"), 'C', 6},
                                           {QStringLiteral("NOME"), 'C', 40}};
        for (int f = 0; f < kFieldsPerTable; ++f)
            fields.push_back({QStringLiteral("V%1").arg(f + 1), 'N', 12});
        for (int t = 0; t < kTables; ++t) {
            std::vector<demo::Record> records;
            for (int m = 0; m < kMunicipalities; ++m) {
                demo::Record r = {{QStringLiteral("%1").arg(110000 + m * 9)},
                                  {QStringLiteral("Município %1").arg(m)}};
                // The modulo keeps values to five digits: m = 5569, f = 0, t = 0 gives 206053,
                // stored as 6053.
                for (int f = 0; f < kFieldsPerTable; ++f)
                    r.push_back({{}, double((m * 37 + f * 11 + t) % 100000)});
                records.push_back(r);
            }
            const QString base = QStringLiteral("tabela%1").arg(t);
            demo::writeTable(dir.path() + QLatin1Char('/') + base + QStringLiteral(".dbf"), fields, records);
            demo::writeText(dir.path() + QLatin1Char('/') + base + QStringLiteral(".fonte.txt"),
                            {QStringLiteral("2Censo Demográfico 2000")});
            // `f + 2` steps past ID_ and NOME, counting fields from zero: V1 becomes "002" and V4
            // "005". A field added before V1 would shift these numbers.
            for (int f = 0; f < kFieldsPerTable; ++f)
                variables.push_back({QStringLiteral("Variável %1 da tabela %2").arg(f).arg(t),
                                     base + QStringLiteral(".txt"),
                                     QStringLiteral("%1").arg(f + 2, 3, 10, QLatin1Char('0')),
                                     f % 2 ? QStringLiteral("1") : QStringLiteral("0")});
        }
        // Picks rows about 55.7 apart, rounded down (0, 55, 111 ... 5514), so the look-ups are
        // spread over the table and no row repeats.
        for (int i = 0; i < kChosen; ++i) {
            const int m = int((long long)i * kMunicipalities / kChosen);
            // The unit's code is one digit longer than ID_: m = 55 gives "1104950" against
            // "110495" in the table.
            units.push_back({QStringLiteral("Município %1-UF").arg(m),
                             QStringLiteral("%1").arg(110000 + m * 9) + QLatin1Char('0')});
        }
    }
};

void BM_ComparisonBuild100x20(benchmark::State& state)
{
    // Static, so the tables are written once, outside the timed loop, and serve again when the
    // library calls this function with more iterations.
    static ComparisonData data;
    f1book::Book sheet;
    for (auto _ : state) {
        auto columns = census::ReadComparisonColumns(data.dir.path(), data.units, data.variables);
        // The result is a variant; `std::get` below would throw if it did not hold the columns.
        if (!std::holds_alternative<std::vector<census::ComparisonColumn>>(columns)) {
            state.SkipWithError("the comparison files could not be read");
            return;
        }
        census::WriteComparisonSheet(sheet, data.units,
                                     std::get<std::vector<census::ComparisonColumn>>(columns));
        benchmark::DoNotOptimize(sheet.NumberRC(4, 3));
    }
}
BENCHMARK(BM_ComparisonBuild100x20)->Unit(benchmark::kMillisecond);

} // namespace
