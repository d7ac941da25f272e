// The map's image and vector exports on the generated national demo data:
// the JPEG page of the painted municipal map (the whole command, and the
// page's encoding alone) beside its anchor, `cjpeg -quality 100` encoding
// the same page bitmap in the same run; the Windows metafile of the municipal
// map (5,570 polygons) and of the national census sectors, with their sizes.
// An export that says anything or writes nothing ends in an error.
#include "census_fixture.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/ThematicState.h"
#include "output/MapOutput.h"
#include "output/JpegFile.h"
#include "output/Unit15.h"
#include "shell/StarterMap.h"
#include "thematic/NumericPainter.h"
#include "shell/Unit7.h"
#include "chooser/Unit11.h"

#include <maplt/map.h>
#include <vcl/dialogs.h>
#include <win/launcher.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

vcl::TScriptedPrompts* prompts = nullptr;

bool paint(benchmark::State& state, bool sectors)
{
    prompts = census::bench::StartProgram(census::bench::DemoFolder(sectors));
    if (sectors) census::bench::OpenNationalSectors();
    census::bench::ChooseFirstVariable();
    census::Form7->MapLT1->Layers.Clear();
    census::RenderBtnClick(*census::Form1, census::Form1);
    if (census::MapPainted != 1 || !prompts->Texts().isEmpty()) {
        state.SkipWithError("the paint failed");
        return false;
    }
    return true;
}

// What the program said besides the save dialogs: empty when a command ran
// without a word.
std::string saidBesidesSaveDialogs()
{
    std::string said;
    for (const vcl::TScriptedPrompts::Shown& shown : prompts->shown)
        if (shown.kind != QLatin1String("SaveDialog"))
            said += (QStringLiteral(" ") + shown.kind + QStringLiteral(": ") + shown.text).toStdString();
    return said;
}

// The export `command` timed, saving under `name` in a fresh folder; each
// save is a first save: the files of the one before are removed outside the
// timing, so that no replace question is asked. The size of the chosen file;
// an error when the command said anything or wrote nothing.
qint64 timeSaves(benchmark::State& state, const QString& name,
                 void (*command)(census::TForm1&, vcl::TObject*))
{
    QTemporaryDir out;
    const QString file = out.filePath(name);
    prompts->ClearShown();
    qint64 bytes = 0;
    for (auto _ : state) {
        prompts->AnswerFile(file);
        command(*census::Form1, census::Form1);
        state.PauseTiming();
        bytes = QFileInfo(file).size();
        for (const QFileInfo& made : QDir(out.path()).entryInfoList(QDir::Files))
            QFile::remove(made.filePath());
        state.ResumeTiming();
    }
    static std::string why;
    why = saidBesidesSaveDialogs();
    if (bytes == 0 || !why.empty()) {
        why = "no " + QFileInfo(name).suffix().toStdString() + " file written:" + why;
        state.SkipWithError(why.c_str());
    }
    return bytes;
}

void BM_JpegExportMunicipal(benchmark::State& state)
{
    if (!paint(state, false)) return;
    const qint64 bytes = timeSaves(state, QStringLiteral("mapa.jpg"), census::ArquivoImagemJPEG1Click);
    state.counters["KB"] = double(bytes) / 1e3;
}
BENCHMARK(BM_JpegExportMunicipal)->Unit(benchmark::kMillisecond);

// The composed page of the last export, as a bitmap file for the anchor.
QImage exportedPage(benchmark::State& state, const QTemporaryDir& out)
{
    if (!paint(state, false)) return {};
    prompts->AnswerFile(out.filePath(QStringLiteral("mapa.jpg")));
    census::ArquivoImagemJPEG1Click(*census::Form1, census::Form1);
    const vcl::TGraphic* page = census::Form15->Image1->Picture()->Graphic();
    return page ? page->image() : QImage();
}

void BM_JpegEncodeMunicipalPage(benchmark::State& state)
{
    QTemporaryDir out;
    const QImage page = exportedPage(state, out);
    if (page.isNull()) return;
    for (auto _ : state) benchmark::DoNotOptimize(census::EncodeJpeg(page, 100));
    state.counters["pixels"] = double(page.width()) * page.height();
}
BENCHMARK(BM_JpegEncodeMunicipalPage)->Unit(benchmark::kMillisecond);

// The anchor: cjpeg at quality 100 on the same page, read from a PPM file.
void BM_AnchorCjpegMunicipalPage(benchmark::State& state)
{
    if (win::findProgram(QStringLiteral("cjpeg")).isEmpty()) {
        state.SkipWithError("cjpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    QTemporaryDir out;
    const QImage page = exportedPage(state, out);
    if (page.isNull()) return;
    const QString ppm = out.filePath(QStringLiteral("page.ppm"));
    page.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
    const QString jpg = out.filePath(QStringLiteral("anchor.jpg"));
    for (auto _ : state)
        if (QProcess::execute(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("100"),
                                                        QStringLiteral("-outfile"), jpg, ppm}) != 0) {
            state.SkipWithError("cjpeg failed");
            return;
        }
    state.counters["KB"] = double(QFileInfo(jpg).size()) / 1e3;
}
BENCHMARK(BM_AnchorCjpegMunicipalPage)->Unit(benchmark::kMillisecond);

// The whole command: the map exported as an enhanced metafile, converted,
// read back, the legend drawn, the placeable Windows metafile written.
void metafileExport(benchmark::State& state, bool sectors)
{
    if (!paint(state, sectors)) return;
    const qint64 bytes = timeSaves(state, QStringLiteral("mapa.wmf"), census::ArquivoVetorialWMF1Click);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["units"] = census::PaintedRowCount.toInt();
}

void BM_WmfExportMunicipal(benchmark::State& state) { metafileExport(state, false); }
BENCHMARK(BM_WmfExportMunicipal)->Unit(benchmark::kMillisecond);

void BM_WmfExportNationalSectors(benchmark::State& state) { metafileExport(state, true); }
BENCHMARK(BM_WmfExportNationalSectors)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
