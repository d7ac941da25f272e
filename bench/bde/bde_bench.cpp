// Reading and querying dBASE tables of 20 fields (code, name and 18 numeric
// variables) as the numeric painter queries them: a large one of 300,000
// rows and a municipal one of 5,570 rows, where the queries' fixed cost
// shows; and the census sectors' table of the demo folder (312,710 rows)
// beside the raw floor of its reading.
#include <bde/bde.h>
#include <shpio/mapped_file.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRows = 300000;
constexpr int kMunicipalRows = 5570;
constexpr int kVariables = 18;

// Writes the table's bytes directly (`rows` records in "ini_setor.dbf" of a
// folder of its own): the benchmark measures reading.
QString writeTable(QTemporaryDir& dir, int rows)
{
    const QString path = dir.filePath("ini_setor.dbf");
    const int recordLength = 1 + 15 + 40 + kVariables * 14;
    const int fields = 2 + kVariables;
    const int headerLength = 32 + 32 * fields + 1;
    std::string out(32, '\0');
    out[0] = 0x03;
    out[29] = 0x57;
    for (int b = 0; b < 4; ++b) out[4 + b] = char((rows >> (8 * b)) & 0xFF);
    out[8] = char(headerLength & 0xFF);
    out[9] = char(headerLength >> 8);
    out[10] = char(recordLength & 0xFF);
    out[11] = char(recordLength >> 8);
    auto field = [&](const std::string& name, char type, int width) {
        std::string d(32, '\0');
        d.replace(0, name.size(), name);
        d[11] = type;
        d[16] = char(width);
        out += d;
    };
    field("ID_", 'C', 15);
    field("NAME1_", 'C', 40);
    for (int v = 1; v <= kVariables; ++v)
        field(v < 10 ? "v0" + std::to_string(v) : "v" + std::to_string(v), 'N', 14);
    out += '\r';
    out.reserve(out.size() + std::size_t(rows) * recordLength + 1);
    auto left = [&](const std::string& s, std::size_t w) { out += s + std::string(w - s.size(), ' '); };
    auto right = [&](const std::string& s, std::size_t w) { out += std::string(w - s.size(), ' ') + s; };
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> value(0, 2000000);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int r = 0; r < rows; ++r) {
        out += ' ';
        left(std::to_string(355030800000000LL + r), 15);
        left("Setor " + std::to_string(r * 7919LL % rows), 40);
        for (int v = 0; v < kVariables; ++v) {
            long long x = percent(rng) < 2 ? 99999999999999LL - percent(rng) % 15 : value(rng);
            right(std::to_string(x), 14);
        }
    }
    out += '\x1A';
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out.data(), qint64(out.size())) != qint64(out.size()))
        std::abort();
    return dir.path();
}

QString bigTable()
{
    static QTemporaryDir dir;
    static const QString folder = writeTable(dir, kRows);
    return folder;
}

QString municipalTable()
{
    static QTemporaryDir dir;
    static const QString folder = writeTable(dir, kMunicipalRows);
    return folder;
}

void addConditions(bde::TQuery& q, const QString& f)
{
    q.SQL.Add("where");
    q.SQL.Add(f + "<> 99999999999999");
    for (qint64 code = 99999999999998; code >= 99999999999985; --code)
        q.SQL.Add("and " + f + "<> " + QString::number(code));
}

// The sentinel codes the painters leave out of the statistics.
QList<double> sentinelCodes()
{
    QList<double> codes;
    for (qint64 code = 99999999999999; code >= 99999999999985; --code) codes << double(code);
    return codes;
}

// What the numeric painter asks of the database, as it asks it: the
// statistics of the variable and its ordered rows, with the walk over the
// rows that reads each value text.
void paintQuestions(const QString& folder, const QString& table, const QString& f, benchmark::State& state,
                    int rows)
{
    const bde::TColumnStatistics s = bde::ColumnStatistics(folder, table, f, sentinelCodes());
    double mean = s.Mean;
    bde::TColumnOrder o;
    o.setDatabaseName(folder);
    o.setTableName(table);
    o.setColumns({"ID_", "NAME1_", f});
    o.setOrderField(f);
    o.Open();
    qsizetype chars = 0;
    const bde::TField& value = o.Fields[2];
    for (o.First(); !o.Eof(); o.Next()) chars += value.AsString().size();
    if (o.RecordCount() != rows) state.SkipWithError("wrong row count");
    o.Close();
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(chars);
}

// The statistics queries and the ordered query of the numeric painter as
// query texts, with the same walk. The query object lives as long as the
// program's window does.
void paintQueries(bde::TQuery& q, const QString& folder, benchmark::State& state, int rows = kRows)
{
    const QString f = "v07";
    const QString table = "ini_setor.dbf";
    q.Close();
    q.SQL.Clear();
    q.setDatabaseName(folder);
    q.SQL.Add("Select min(" + f + "), max(" + f + "), count(" + f + ")  from " + table);
    addConditions(q, f);
    q.Open();
    double mean = q.Fields[1].AsFloat();
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("Select min(" + f + "), max(" + f + "), count(" + f + "), sum(" + f + "), avg(" + f + "), ((" +
              f + ") - avg(" + f + ")) * ((" + f + ") - avg(" + f + ")) as varian  from " + table);
    addConditions(q, f);
    q.Open();
    mean = q.Fields[4].AsFloat();
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT ID_,NAME1_," + f + " from " + table);
    q.SQL.Add("order by " + f);
    q.Open();
    qsizetype chars = 0;
    for (q.First(); !q.Eof(); q.Next()) chars += q.Fields[2].AsString().size();
    if (q.RecordCount() != rows) state.SkipWithError("wrong row count");
    q.Close();
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(chars);
}

// First paint of a table: the file is read for the queries.
void BM_PaintQueriesFirstTime(benchmark::State& state)
{
    QString folder = bigTable();
    bde::TQuery q;
    for (auto _ : state) {
        bde::ClearQueryCache();
        paintQueries(q, folder, state);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PaintQueriesFirstTime)->Unit(benchmark::kMillisecond)->UseRealTime();

// Later paints of the same, unchanged table.
void BM_PaintQueriesTableKept(benchmark::State& state)
{
    QString folder = bigTable();
    bde::TQuery q;
    paintQueries(q, folder, state);
    for (auto _ : state) paintQueries(q, folder, state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PaintQueriesTableKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same three queries on the municipal table, kept between paints: what
// is left is the queries' fixed cost.
void BM_PaintQueriesSmallTable(benchmark::State& state)
{
    QString folder = municipalTable();
    bde::TQuery q;
    paintQueries(q, folder, state, kMunicipalRows);
    for (auto _ : state) paintQueries(q, folder, state, kMunicipalRows);
    state.SetItemsProcessed(state.iterations() * kMunicipalRows);
}
BENCHMARK(BM_PaintQueriesSmallTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three queries' first paint of the municipal table in a process of
// its own: the file is read, the engine starts and the queries run once.
// Beside the outside reference below, a fresh process each, in pairs:
//   bench/fresh-pairs.sh BUILD/bin/bde_bench 9 BM_PaintQueriesSmallTableFirstPaint BM_SmallTableShapelibScan
void BM_PaintQueriesSmallTableFirstPaint(benchmark::State& state)
{
    QString folder = municipalTable();
    for (auto _ : state) {
        bde::TQuery q;
        paintQueries(q, folder, state, kMunicipalRows);
    }
    state.SetItemsProcessed(state.iterations() * kMunicipalRows);
}
BENCHMARK(BM_PaintQueriesSmallTableFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The outside reference of the first paint: shapelib reads the municipal
// table's code, name and variable in every record, keeps the values'
// minimum, maximum, count and sum and puts the records in the variable's
// order.
void BM_SmallTableShapelibScan(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(municipalTable() + "/ini_setor.dbf");
    for (auto _ : state) {
        DBFHandle h = DBFOpen(path.constData(), "rb");
        if (!h) {
            state.SkipWithError("shapelib cannot open the table");
            return;
        }
        const int rows = DBFGetRecordCount(h), field = DBFGetFieldIndex(h, "v07");
        std::vector<std::pair<double, int>> order;
        order.reserve(std::size_t(rows));
        std::size_t chars = 0;
        double low = 0, high = 0, sum = 0;
        for (int r = 0; r < rows; ++r) {
            chars +=
                std::strlen(DBFReadStringAttribute(h, r, 0)) + std::strlen(DBFReadStringAttribute(h, r, 1));
            const double v = DBFReadDoubleAttribute(h, r, field);
            low = r ? std::min(low, v) : v;
            high = r ? std::max(high, v) : v;
            sum += v;
            order.emplace_back(v, r);
        }
        std::sort(order.begin(), order.end());
        DBFClose(h);
        if (rows != kMunicipalRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(chars + std::size_t(low + high + sum));
    }
}
BENCHMARK(BM_SmallTableShapelibScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- The census sectors' table of the demo folder ----------------------------------

// The sectors' table of the demo folder named by VIRDANTEX_DEMO_FOLDER
// (written by `demo-data FOLDER --setores`), else the large table above.
struct SectorTable {
    QString folder, table, field;
    int rows = 0;
};

SectorTable sectorTable()
{
    const QByteArray demo = qgetenv("VIRDANTEX_DEMO_FOLDER");
    if (demo.isEmpty()) return {bigTable(), "ini_setor.dbf", "v07", kRows};
    const QString folder = QString::fromUtf8(demo) +
                           QString::fromUtf8("/Base de Informaçoes/Setores Censitarios/Setores Brasil");
    DBFHandle h = DBFOpen(QFile::encodeName(folder + "/setores_Setor.dbf").constData(), "rb");
    const int rows = h ? DBFGetRecordCount(h) : 0;
    if (h) DBFClose(h);
    return {folder, "setores_Setor.dbf", "V01", rows};
}

// The raw floor of a paint's questions: the table mapped, the variable's
// cell of every record read with strtod, the values' minimum, maximum, count
// and sum, and the records sorted by value.
void BM_SectorRawFloor(benchmark::State& state)
{
    const SectorTable s = sectorTable();
    const QByteArray path = QFile::encodeName(s.folder + "/" + s.table);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            state.SkipWithError("cannot open the table");
            return;
        }
        const std::size_t size = std::size_t(st.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        const auto* bytes = static_cast<const unsigned char*>(mapped);
        const int records = int(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
        const int headerLength = bytes[8] | bytes[9] << 8, recordLength = bytes[10] | bytes[11] << 8;
        int offset = 1, width = 0;
        for (int d = 32; d + 32 <= headerLength && bytes[d] != '\r'; d += 32) {
            if (QByteArray(reinterpret_cast<const char*>(bytes + d))
                    .compare(s.field.toLatin1(), Qt::CaseInsensitive) == 0) {
                width = bytes[d + 16];
                break;
            }
            offset += bytes[d + 16];
        }
        std::vector<std::pair<double, int>> order;
        order.reserve(std::size_t(records));
        double low = 0, high = 0, sum = 0;
        char cell[64];
        for (int r = 0; r < records; ++r) {
            const unsigned char* rec = bytes + headerLength + std::size_t(r) * std::size_t(recordLength);
            std::memcpy(cell, rec + offset, std::size_t(width));
            cell[width] = '\0';
            const double v = std::strtod(cell, nullptr);
            low = r ? std::min(low, v) : v;
            high = r ? std::max(high, v) : v;
            sum += v;
            order.emplace_back(v, r);
        }
        std::sort(order.begin(), order.end());
        ::munmap(mapped, size);
        if (records != s.rows || width == 0) state.SkipWithError("wrong table");
        benchmark::DoNotOptimize(low + high + sum);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * s.rows);
}
BENCHMARK(BM_SectorRawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a paint asks of the database on the sectors' table read anew: the
// statistics and the ordered rows, as the numeric painter asks them.
void BM_SectorPaintQueries(benchmark::State& state)
{
    const SectorTable s = sectorTable();
    for (auto _ : state) {
        bde::ClearQueryCache();
        paintQuestions(s.folder, s.table, s.field, state, s.rows);
    }
    state.SetItemsProcessed(state.iterations() * s.rows);
}
BENCHMARK(BM_SectorPaintQueries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on the table kept from the paint before (a repaint).
void BM_SectorPaintQueriesTableKept(benchmark::State& state)
{
    const SectorTable s = sectorTable();
    paintQuestions(s.folder, s.table, s.field, state, s.rows);
    for (auto _ : state) paintQuestions(s.folder, s.table, s.field, state, s.rows);
    state.SetItemsProcessed(state.iterations() * s.rows);
}
BENCHMARK(BM_SectorPaintQueriesTableKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// A statistics query alone on the municipal table.
void BM_StatisticsQuerySmallTable(benchmark::State& state)
{
    QString folder = municipalTable();
    bde::TQuery q;
    q.setDatabaseName(folder);
    for (auto _ : state) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("Select min(v07), max(v07), count(v07)  from ini_setor.dbf");
        addConditions(q, "v07");
        q.Open();
        benchmark::DoNotOptimize(q.Fields[2].AsInteger());
    }
}
BENCHMARK(BM_StatisticsQuerySmallTable)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Opening the table and walking it reading two fields per record.
void BM_TableOpenAndWalk(benchmark::State& state)
{
    QString folder = bigTable();
    const char* index = state.range(0) == 0 ? "" : state.range(0) == 1 ? "cod" : "codNOME";
    for (auto _ : state) {
        bde::TTable t;
        t.setDatabaseName(folder);
        t.setTableName("ini_setor.dbf");
        t.setIndexName(index);
        t.Open();
        double sum = 0;
        for (t.First(); !t.Eof(); t.Next()) sum += t.Fields[0].AsString().size() + t.Fields[5].AsFloat();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel(index[0] ? index : "file order");
}
BENCHMARK(BM_TableOpenAndWalk)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key search per municipality of a selection.
void BM_FindKey(benchmark::State& state)
{
    QString folder = bigTable();
    bde::TTable t;
    t.setDatabaseName(folder);
    t.setTableName("ini_setor.dbf");
    t.setIndexName("cod");
    t.Open();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> row(0, kRows - 1);
    for (auto _ : state) {
        bool found = t.FindKey(QString::number(355030800000000LL + row(rng)));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindKey);

// The import's staging table: 5,570 municipalities, code and 20 values,
// appended and posted one by one in "cod" order.
void BM_AppendStaging(benchmark::State& state)
{
    QTemporaryDir dir;
    QList<bde::TFieldDef> fields{{"ID_", 'C', 7, 0}};
    for (int v = 1; v <= 20; ++v) fields.append({QString("V%1").arg(v, 2, 10, QChar('0')), 'N', 14, 0});
    for (auto _ : state) {
        bde::CreateTable(dir.filePath("importa_dados.DBF"), fields);
        bde::TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName("importa_dados.DBF");
        t.setIndexName("cod");
        t.Open();
        for (int r = 0; r < 5570; ++r) {
            t.Append();
            t.Fields[0].setAsString(QString::number(1100015 + (r * 7919) % 5570));
            for (int v = 1; v <= 20; ++v) t.Fields[v].setAsString(QString::number(r * v));
            t.Post();
        }
    }
    state.SetItemsProcessed(state.iterations() * 5570);
}
BENCHMARK(BM_AppendStaging)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The benchmarks run as the program does: its mapped table files guarded
// from the start.
int main(int argc, char** argv)
{
    shpio::GuardMappedFiles();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
