// Drawing and identify on generated national-scale layers: 5,570
// municipalities and 300,000 census sectors over Brazil's extent.
#include "maplt/map.h"

#include <shpio/mapped_file.h>
#include <win/text.h>

#include <shapefil.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

using namespace maplt;

namespace {

constexpr double kWest = -74, kEast = -34, kSouth = -34, kNorth = 6;

// A grid of wobbly polygons (`vertices` each) inside the country's box, with
// a census-like table: code, name, seven descriptive fields, one variable.
void writeGrid(const QString& base, int count, int vertices)
{
    const double aspect = (kEast - kWest) / (kNorth - kSouth);
    // For 5570 shapes and a square box, the square root is about 74.6, so nx is 75 and ny is 75.
    // Rounding up leaves the last row partly filled, here with 20 of its 75 cells.
    const int nx = int(std::ceil(std::sqrt(count * aspect)));
    const int ny = int(std::ceil(double(count) / nx));
    const double cw = (kEast - kWest) / nx, ch = (kNorth - kSouth) / ny;
    SHPHandle shp = SHPCreate(base.toUtf8().constData(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(base.toUtf8().constData());
    DBFAddField(dbf, "ID_", FTString, 10, 0);
    DBFAddField(dbf, "NAME1_", FTString, 40, 0);
    for (int i = 2; i <= 8; ++i)
        DBFAddField(dbf, QStringLiteral("D%1").arg(i).toLatin1().constData(), FTString, 4, 0);
    // Values are written by field position, so the order of these calls matters: ID_ is 0, NAME1_
    // is 1, D2 to D8 are 2 to 8 and V01 is 9. The D fields get no values.
    DBFAddField(dbf, "V01", FTDouble, 12, 0);
    // The fixed seed gives the same shapes in each run, which keeps timings comparable.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> wobble(0.8, 1.0);
    std::vector<double> xs(std::size_t(vertices) + 1), ys(std::size_t(vertices) + 1);
    for (int k = 0; k < count; ++k) {
        const int gx = k % nx, gy = k / nx;
        const double cx = kWest + (gx + 0.5) * cw, cy = kSouth + (gy + 0.5) * ch;
        for (int v = 0; v < vertices; ++v) {
            const double a = -2 * M_PI * v / vertices; // clockwise outer ring
            // The radius is 0.4 to 0.5 of a cell, so a polygon never leaves its cell or overlaps a
            // neighbour, and gaps remain between them.
            const double r = wobble(rng) / 2;
            xs[std::size_t(v)] = cx + r * cw * std::cos(a);
            ys[std::size_t(v)] = cy + r * ch * std::sin(a);
        }
        // A shapefile ring must be closed, so the extra last point repeats the first.
        xs.back() = xs.front();
        ys.back() = ys.front();
        SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, vertices + 1, xs.data(), ys.data(), nullptr);
        // -1 appends a new shape, which keeps shape k paired with table record k.
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        DBFWriteStringAttribute(dbf, k, 0, QByteArray::number(1000000 + k).constData());
        DBFWriteStringAttribute(dbf, k, 1, win::toCp1252(QStringLiteral("Município %1").arg(k)).constData());
        DBFWriteDoubleAttribute(dbf, k, 9, double((k * 7919) % 100000));
    }
    // Both handles must be closed before a layer opens the files, since closing completes what is
    // on disk.
    SHPClose(shp);
    DBFClose(dbf);
}

// Members are destroyed in reverse order, so the layer and the map go before dir deletes the files
// they were read from.
struct Level {
    QTemporaryDir dir;
    std::unique_ptr<TMapLT> map;
    std::shared_ptr<MapLayer> layer;
};

// Levels are generated once per run.
Level& level(int count, int vertices)
{
    static std::map<int, std::unique_ptr<Level>> levels;
    // The key is the count alone: vertices matters only on the first call for a count. That holds
    // while each count is paired with one vertex number, as 5570 with 40 and 300000 with 12 are
    // here.
    auto& slot = levels[count];
    if (!slot) {
        slot = std::make_unique<Level>();
        const QString base = slot->dir.filePath(QStringLiteral("nivel%1").arg(count));
        writeGrid(base, count, vertices);
        slot->layer = std::make_shared<MapLayer>(base + ".dbf");
        if (!slot->layer->Valid()) qFatal("layer: %s", qPrintable(slot->layer->ErrorText()));
        auto r = std::make_shared<ClassBreaksRenderer>();
        r->Field = QStringLiteral("V01");
        r->setBreakCount(4);
        // The breaks are 20000, 40000, 60000 and 80000; V01 stays below 100000, so the four of
        // them give five classes.
        for (int i = 0; i < 4; ++i) r->Break(i, 20000.0 * (i + 1));
        r->RampColors(RGB(255, 255, 0), RGB(128, 0, 0));
        slot->layer->Renderer = r;
        slot->map = std::make_unique<TMapLT>();
        slot->map->SetBounds(0, 0, 1000, 800);
        slot->map->Layers.Add(slot->layer);
    }
    return *slot;
}

constexpr int kMunicipalities = 5570;
constexpr int kSectors = 300000;

void BM_DrawFull(benchmark::State& state)
{
    Level& l = level(int(state.range(0)), int(state.range(1)));
    // The map is shared by the benchmarks, so each one that depends on the extent sets it first
    // instead of relying on what the last one left.
    l.map->SetExtent(l.map->FullExtent());
    QImage img(1000, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter is made and ended inside the loop, so each timed frame covers a complete
        // painting session on the same image.
        QPainter p(&img);
        l.map->Draw(p, img.size());
    }
    state.SetLabel("full extent, 1000x800, 5 classes");
}
BENCHMARK(BM_DrawFull)->Args({kMunicipalities, 40})->Args({kSectors, 12})->Unit(benchmark::kMillisecond);

void BM_DrawZoomedWithLabels(benchmark::State& state)
{
    Level& l = level(int(state.range(0)), int(state.range(1)));
    l.layer->labelfield = QStringLiteral("NAME1_");
    // The corners run west, north, east, south. The window covers a hundredth of the 40 by 40
    // degree box, so roughly 55 municipalities or 3000 sectors fall in it.
    l.map->SetExtent({-48, -14, -44, -18}); // a state-sized window
    QImage img(1000, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        l.map->Draw(p, img.size());
    }
    // The layer outlives this benchmark, and a label field left set would add label drawing to
    // later runs of BM_DrawFull.
    l.layer->labelfield.clear();
    state.SetLabel("4x4 degrees with labels");
}
BENCHMARK(BM_DrawZoomedWithLabels)
    ->Args({kMunicipalities, 40})
    ->Args({kSectors, 12})
    ->Unit(benchmark::kMillisecond);

void BM_DrawFullWithLabels(benchmark::State& state)
{
    Level& l = level(int(state.range(0)), int(state.range(1)));
    l.layer->labelfield = QStringLiteral("NAME1_");
    l.map->SetExtent(l.map->FullExtent());
    QImage img(1000, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        l.map->Draw(p, img.size());
    }
    l.layer->labelfield.clear();
    state.SetLabel("full extent with labels");
}
BENCHMARK(BM_DrawFullWithLabels)
    ->Args({kMunicipalities, 40})
    ->Args({kSectors, 12})
    ->Unit(benchmark::kMillisecond);

void BM_Identify(benchmark::State& state)
{
    Level& l = level(int(state.range(0)), int(state.range(1)));
    l.map->SetExtent(l.map->FullExtent());
    // Converted after SetExtent, so that the tolerance fits the scale of the full extent.
    const double tolerance = l.map->ToMapDistance(10);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(kWest, kEast), y(kSouth, kNorth);
    int hits = 0;
    for (auto _ : state) {
        const Strings v = l.layer->Identify({x(rng), y(rng)}, tolerance);
        hits += v.Count() > 0;
        benchmark::DoNotOptimize(v);
    }
    // kAvgIterations divides the hits by the iterations, giving a fraction from 0 to 1. Points can
    // miss, as they may land in a gap between polygons or in an unfilled cell of the last row.
    state.counters["hit rate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Identify)->Args({kMunicipalities, 40})->Args({kSectors, 12})->Unit(benchmark::kMicrosecond);

void BM_FindByCode(benchmark::State& state)
{
    Level& l = level(int(state.range(0)), int(state.range(1)));
    int k = 0;
    for (auto _ : state) {
        // The search steps through codes 1000000, 1000007, 1000014 and so on, wrapping at the
        // count. Since 7 shares no factor with 5570 or 300000, each existing code is visited once
        // before one repeats.
        const QString expr = QStringLiteral("ID_ = '%1'").arg(1000000 + (k++ * 7) % int(state.range(0)));
        benchmark::DoNotOptimize(l.layer->Find(expr));
    }
}
BENCHMARK(BM_FindByCode)->Args({kMunicipalities, 40})->Args({kSectors, 12})->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    Level& l = level(int(state.range(0)), int(state.range(1)));
    // A copy of the set, so the layer on the map does not lend its data.
    const QString copy = l.dir.filePath(QStringLiteral("copia%1").arg(state.range(0)));
    // QFile::copy does not overwrite, so when the library calls this function again to settle the
    // iteration count, the first copy stays in use.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        QFile::copy(l.dir.filePath(QStringLiteral("nivel%1").arg(state.range(0))) + ext, copy + ext);
    for (auto _ : state) benchmark::DoNotOptimize(MapLayer(copy + ".dbf"));
}
BENCHMARK(BM_Load)->Args({kMunicipalities, 40})->Args({kSectors, 12})->Unit(benchmark::kMillisecond);

// The after-draw handler makes a layer object on the shown layer's files at
// every redraw.
void BM_ReopenShownLayer(benchmark::State& state)
{
    Level& l = level(int(state.range(0)), int(state.range(1)));
    // The level keeps the shown layer alive throughout the loop, so this times opening files that
    // are already in use, the case BM_Load avoids with its copy.
    const QString file = l.layer->File();
    for (auto _ : state) benchmark::DoNotOptimize(MapLayer(file));
}
BENCHMARK(BM_ReopenShownLayer)
    ->Args({kMunicipalities, 40})
    ->Args({kSectors, 12})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plug-in when the application object is constructed, so this must come
    // first; offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    shpio::GuardMappedFiles(); // as the census program's main does
    // Fonts need a QGuiApplication, so it has to exist before a benchmark draws labels. It also
    // takes Qt's own options out of argv before the benchmark library reads the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
