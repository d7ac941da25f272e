// The indicator inclusion on the generated national demo data: five result
// columns over the 5,570 municipalities written into ind_Brasilmunicipio
// (a copy of the table written in one pass, then put in place with the
// dictionary), and the whole command with the program switched to the
// indicator table and its layer. Aim: under 300 ms.
#include "census_fixture.h"
#include "common/FolderState.h"
#include "common/IndicatorInclusion.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SharedState.h"
#include "common/VariableCatalogue.h"
#include "indicators/IndicatorTable.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>

#include <benchmark/benchmark.h>

namespace {

using census::bench::DemoFolder;

const QString kLevel = QStringLiteral("Brasilmunicipio");

// The municipal template with two variables and five result columns filled
// down the item rows, the five results named.
vcl::TScriptedPrompts* prepareSheet()
{
    vcl::TScriptedPrompts* prompts = census::bench::StartProgram(DemoFolder());
    census::AppDir = census::DataDir = DemoFolder();
    census::XlsTable = QStringLiteral("xls_") + kLevel;
    census::IndTable = QStringLiteral("ind_") + kLevel;
    census::IndicatorGeoName = census::GeoFileName = kLevel;
    census::ind->LoadSheetTemplate();
    f1book::TF1Book* sheet = census::find->F1Book1;
    census::IndicatorColumnBase = 0;
    for (int r = census::kIndicatorFirstItemRow; !sheet->TextRC(r, 1).isEmpty(); ++r) {
        sheet->SetNumberRC(r, 3, 1000 + r);
        sheet->SetNumberRC(r, 4, 10 + r % 97);
        census::IndicatorColumnBase = r - census::kIndicatorFirstItemRow;
    }
    census::IndicatorColumn = 2;
    const QStringList formulas = {QStringLiteral("=C4/D4"), QStringLiteral("=C4-D4"),
                                  QStringLiteral("=C4*100/D4"), QStringLiteral("=C4+D4"),
                                  QStringLiteral("=(C4-D4)/C4")};
    for (int j = 0; j < 5; ++j) {
        sheet->SetActiveCell(census::kIndicatorFirstItemRow,
                             census::ResultColumn(census::IndicatorColumn, j + 1));
        sheet->SetEntry(formulas[j]);
        census::find->SpeedButton5Click(census::find);
        census::fleg->NameEdit(j + 1)->SetText(QStringLiteral("Indicador de teste %1").arg(j + 1));
        census::fleg->UnitEdit(j + 1)->SetText(QStringLiteral("%"));
    }
    return prompts;
}

// The whole command: checks, values, the two files, the program switched.
void BM_IndicatorInclusion(benchmark::State& state)
{
    vcl::TScriptedPrompts* prompts = prepareSheet();
    for (auto _ : state) {
        state.PauseTiming();
        census::find->Show();
        prompts->ClearShown();
        state.ResumeTiming();
        census::find->SpeedButton3Click(census::find);
        if (prompts->Texts() != QStringList{QStringLiteral(" Indicador carregado ao sistema  ")})
            state.SkipWithError(prompts->Texts().join(QLatin1Char('\n')).toUtf8().constData());
    }
}
BENCHMARK(BM_IndicatorInclusion)->Unit(benchmark::kMillisecond)->Iterations(5);

// The table and the dictionary alone: 5,570 records × 5 slots written
// through the copy.
void BM_IndicatorTableWrite(benchmark::State& state)
{
    const int items = 5570;
    census::InclusionValues values;
    values.wholeFlags = {0, 0, 0, 0, 0};
    for (int i = 0; i < items; ++i) values.rows.push_back({i * 1.0, i * 2.0, i * 3.0, i * 4.0, i * 5.0});
    QList<QByteArray> lines;
    for (int k = 1; k <= 5; ++k)
        lines << census::IndicatorDictionaryLine(QStringLiteral("Indicador %1").arg(k), QStringLiteral("%"),
                                                 0, k);
    const QString dictionary = DemoFolder() + QStringLiteral("\\ind_") + kLevel + QStringLiteral(".txt");
    for (auto _ : state)
        if (census::WriteIndicatorFiles(DemoFolder(),
                                        QStringLiteral("ind_") + kLevel + QStringLiteral(".dbf"), dictionary,
                                        values, lines))
            state.SkipWithError("write failed");
}
BENCHMARK(BM_IndicatorTableWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
