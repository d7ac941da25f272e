// The painted KML writer on the generated national demo data, beside its
// anchor: the outside converter (`ogr2ogr -f KML`) converting the same layer
// in the same run. The writer colours the value sheet, refills the colour
// table and rewrites the layer's KML; the viewer's waits are not part of it.
// Levels: the 5,570 municipalities and the census sectors of the country.
#include "chooser/Unit11.h"
#include "census_fixture.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/MapViewState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "output/PaintedKml.h"
#include "shell/StarterMap.h"
#include "thematic/NumericPainter.h"
#include "thematic/PaintSupport.h"
#include "shell/Unit7.h"
#include "variables/procura.h"

#include <vcl/dialogs.h>
#include <win/launcher.h>
#include <win/path.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

vcl::TScriptedPrompts* prompts = nullptr;

// The first variable painted in five classes and its value sheet filled, as
// the select-variable command leaves them; the layer's KML as the data
// loader converts it.
bool paintFirstVariable(benchmark::State& state)
{
    census::bench::ChooseFirstVariable();
    census::Form7->MapLT1->Layers.Clear();
    census::RenderBtnClick(*census::Form1, census::Form1);
    census::FillValueSheet(census::PaintedRowCount.toInt());
    if (census::MapPainted != 1 || !prompts->Texts().isEmpty()) {
        state.SkipWithError("the paint failed");
        return false;
    }
    const QString plain = win::resolvePath(census::PlainKmlFile());
    if (!QFile::exists(plain) &&
        QProcess::execute(QStringLiteral("ogr2ogr"),
                          {QStringLiteral("-f"), QStringLiteral("KML"), plain,
                           win::resolvePath(census::InFolder(
                               census::DataDir, census::BaseFileName + QStringLiteral(".shp")))}) != 0) {
        state.SkipWithError("ogr2ogr could not convert the layer");
        return false;
    }
    census::KmlAlpha = QStringLiteral("bf");
    return true;
}

void start(bool sectors)
{
    prompts = census::bench::StartProgram(census::bench::DemoFolder(sectors));
    if (sectors) census::bench::OpenNationalSectors();
}

void painter(benchmark::State& state, bool sectors)
{
    start(sectors);
    if (!paintFirstVariable(state)) return;
    for (auto _ : state) {
        if (!census::SpeedButton46Click(*census::Form1, census::Form1)) {
            // What the program said, so a cancel names its reason.
            const QString said = prompts->Texts().join(QLatin1Char('\n'));
            state.SkipWithError(("the writer cancelled: " + said.toStdString()).c_str());
            return;
        }
    }
    state.counters["placemarks"] = census::PaintedRowCount.toInt();
    state.counters["MB"] = double(QFileInfo(win::resolvePath(census::PaintedKmlFile())).size()) / 1e6;
}

// The anchor: the converter's own KML of the same layer.
void converter(benchmark::State& state, bool sectors)
{
    if (win::findProgram(QStringLiteral("ogr2ogr")).isEmpty()) {
        state.SkipWithError("ogr2ogr is not installed");
        return;
    }
    start(sectors);
    const QString shp =
        win::resolvePath(census::InFolder(census::DataDir, census::BaseFileName + QStringLiteral(".shp")));
    QTemporaryDir out;
    const QString kml = out.filePath(QStringLiteral("anchor.kml"));
    for (auto _ : state) {
        QFile::remove(kml);
        if (QProcess::execute(QStringLiteral("ogr2ogr"),
                              {QStringLiteral("-f"), QStringLiteral("KML"), kml, shp}) != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
    }
}

void BM_PaintedKmlMunicipal(benchmark::State& state) { painter(state, false); }
BENCHMARK(BM_PaintedKmlMunicipal)->Unit(benchmark::kMillisecond);

void BM_AnchorOgr2ogrKmlMunicipal(benchmark::State& state) { converter(state, false); }
BENCHMARK(BM_AnchorOgr2ogrKmlMunicipal)->Unit(benchmark::kMillisecond);

void BM_PaintedKmlNationalSectors(benchmark::State& state) { painter(state, true); }
BENCHMARK(BM_PaintedKmlNationalSectors)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AnchorOgr2ogrKmlNationalSectors(benchmark::State& state) { converter(state, true); }
BENCHMARK(BM_AnchorOgr2ogrKmlNationalSectors)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
