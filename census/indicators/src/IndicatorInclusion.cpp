// "Inclui Indicador no Sistema" (`Tfind.SpeedButton3Click`): the sheet's
// five indicator columns into the level's indicator table and dictionary,
// then the program switched to that table and its layer.
#include "common/Commands.h"
#include "common/IndicatorInclusion.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/LevelCaptions.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "indicators/IndicatorTable.h"
#include "indicators/IndicatorWindowSteps.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit28.h"
#include "selection/Unit12.h"
#include "variables/VariableWindow.h"
#include "shell/Unit7.h"
#include "panels/Unit57.h"
#include "chooser/Unit11.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

#include <variant>

namespace census {

namespace {

// The first of the data folder and the application folder holding `name`.
std::optional<QString> folderWith(const QString& name)
{
    // The data folder is tried first, so its copy wins when both folders hold the file. An unset
    // folder is skipped.
    for (const QString& folder : {DataDir, AppDir})
        if (!folder.isEmpty() && win::FileExists(InFolder(folder, name))) return folder;
    return std::nullopt;
}

// Reduces the sheet's cell types to the kinds the inclusion rules know. A typed number and a
// numeric formula count alike and carry their value; the other kinds carry 0, so the kind must be
// read before the number.
InclusionCell inclusionCell(const f1book::TF1Book* sheet, int r, int c)
{
    switch (sheet->TypeRC(r, c)) {
    case f1book::CellType::Empty: return {};
    case f1book::CellType::Number:
    case f1book::CellType::FormulaNumber: return {InclusionCell::Number, sheet->NumberRC(r, c)};
    case f1book::CellType::FormulaText: return {InclusionCell::FormulaText, 0};
    case f1book::CellType::Error:
    case f1book::CellType::FormulaError: return {InclusionCell::FormulaError, 0};
    default: return {InclusionCell::Text, 0};
    }
}

// The legend's five names and units.
struct IndicatorNames {
    QStringList names, units;
};

IndicatorNames legendNames()
{
    // Both lists count from 0, so result 1 is at index 0; unnamed results keep their place as
    // empty texts.
    IndicatorNames out;
    for (int r = 1; r <= kIndicatorSlots; ++r) {
        out.names << fleg->NameEdit(r)->Text();
        out.units << fleg->UnitEdit(r)->Text();
    }
    return out;
}

void stopWith(const QString& message)
{
    // The cursor goes back to normal before the message waits for the user. This does not end the
    // command: the caller has to return itself.
    vcl::Screen->SetCursor(vcl::crDefault);
    vcl::ShowMessage(message);
    win::SetCurrentDir(DataDir);
}

// The toolbar commands that need a painted map or a selection, off.
void disableMapCommands()
{
    ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->SetEnabled(false);
    for (ToolbarButton b : {ToolbarButton::MunicipalTable, ToolbarButton::NewColour,
                            ToolbarButton::Statistics, ToolbarButton::LayeredMap, ToolbarButton::ItemsSheet})
        toolbarButton(b)->SetEnabled(false);
    // The menu items are switched off together with the buttons, so that a command cannot still be
    // reached from the menu.
    for (const char* name :
         {"Mostratabelademunicpios1", "Informaodotemselecionada1", "Cartogramaporcamadas1",
          "Selecionanovacor1", "Faixas1", "Estatsticas1", "Mostratabeladosmunicpiosselecionados1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(false);
}

// The program's data set becomes the indicator table in `folder`: file
// names and their saved copies, layer lists, windows, the map's one layer.
void switchToIndicatorTable(const QString& folder)
{
    ThemeName = QStringLiteral("Indicador ");
    // The level noted when the indicator was started or imported, put back before the names below
    // are built from it.
    GeoFileName = IndicatorGeoName;
    // A level without a description keeps the previous caption.
    if (std::optional<QString> caption =
            DescribeLevel(GeoFileName, CaptionVariant::IndicatorInclusion, TerritorialNames()))
        LevelCaption = *caption;
    // For a level named "abc" this gives the base name "ind_abc", the table "ind_abc.dbf" and the
    // dictionary "\ind_abc.txt". The dictionary and source note names begin with a backslash, the
    // table name does not.
    BaseFileName = LevelBaseName = QStringLiteral("ind_") + GeoFileName;
    BaseDbfName = MapDbfName = BaseFileName + QStringLiteral(".dbf");
    DictionaryFile = QStringLiteral("\\") + BaseFileName + QStringLiteral(".txt");
    SourceNoteFile = QStringLiteral("\\") + BaseFileName + QStringLiteral(".fonte.txt");
    // Must follow the assignments above, so that the saved copies hold the new names.
    SaveFileNames();
    // A lone space matches no dictionary name, so the previous data set's dictionary no longer
    // counts as loaded.
    LoadedDictionaryFile = QStringLiteral(" ");
    ToponymsOn = 0;
    MapPainted = 0;
    // The indicator table's folder is the data folder from now on.
    DataDir = folder;
    win::SetCurrentDir(folder);
    // Lists first, map layers further down: both are emptied before the new base layer goes in.
    ResetLayerLists();
    ClassCount = 5;
    RangesFromTrea = 0;
    UserRangesOn = 0;
    HideDataChooser();
    Form7->Panel2->SetVisible(false);
    Form7->Panel12->SetVisible(false);
    find->Hide();
    HideIndicatorWindow();
    // The variable window's activation loads the indicator dictionary.
    ShowVariableWindow();
    Form7->Show();
    maplt::TMapLT* map = Form7->MapLT1;
    // Counting down keeps the remaining indexes valid as layers are removed.
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    Form7->AddBaseLayer(InFolder(folder, BaseDbfName));
    disableMapCommands();
    VariableTypeFlag = QStringLiteral(" ");
    // The old selection refers to items of the previous table, so the sheet, the flag and the
    // count are cleared together.
    ClearSelectionSheet();
    SelectionActive = 0;
    SelectedItemCount = 0;
    Form1->Show();
}

} // namespace

// Runs in three stages: check the sheet and the legend, gather and check the data against the
// table, then write and switch over. A refusal in the first two stages leaves the files and the
// program's current data set as they were.
void Tfind::SpeedButton3Click(vcl::TObject*)
{
    HideColumnStatistics();
    const bool imported = IndicatorImported == 1;
    // Presence: the first and the last item of a column.
    const int lastRow = LastItemRow() > kIndicatorFirstItemRow ? LastItemRow() : kIndicatorFirstItemRow + 1;
    // A column counts as empty only when both end cells are; gaps between them are not noticed
    // here.
    const auto columnEmpty = [&](int col) {
        return F1Book1->TextRC(kIndicatorFirstItemRow, col).isEmpty() &&
               F1Book1->TextRC(lastRow, col).isEmpty();
    };
    // For an imported sheet the first variable column is tested before the chosen result column,
    // to tell a sheet without indicators from one not yet calculated.
    if (imported && columnEmpty(kIndicatorFirstVariableColumn)) {
        vcl::ShowMessage(QStringLiteral("Arquivo sem coluna de indicador"));
        return;
    }
    if (columnEmpty(ResultColumn(IndicatorColumn, 1))) {
        vcl::ShowMessage(QStringLiteral("Calcule o indicador"));
        return;
    }
    if (fleg->NameEdit(1)->Text().isEmpty()) {
        vcl::ShowMessage(imported ? QStringLiteral("Selecione a coluna do primeiro indicador")
                                  : QStringLiteral("Nomeie o indicador"));
        // Opens the naming step and ends; the user gives the command again once the name is in
        // place.
        SpeedButton4Click(this);
        return;
    }

    // Every check before anything is written: the table, the dictionary,
    // the values, the records against the rows, the fields' widths.
    const QString table = IndTable + QStringLiteral(".dbf");
    // Table and dictionary are looked up separately and may come from different folders; each is
    // written back where it was found.
    const std::optional<QString> tableFolder = folderWith(table);
    if (!tableFolder) {
        stopWith(QStringLiteral("Não contêm tabela de indicadores"));
        return;
    }
    const QString dictionary = QStringLiteral("ind_") + GeoFileName + QStringLiteral(".txt");
    const std::optional<QString> dictionaryFolder = folderWith(dictionary);
    if (!dictionaryFolder) {
        stopWith(QStringLiteral("Não contêm arquivo para Indicadores"));
        return;
    }
    // From here on a refusal goes through stopWith, which takes the hourglass away.
    vcl::Screen->SetCursor(vcl::crHourGlass);
    std::vector<InclusionRow> cells;
    QStringList rowCodes;
    // The last item row is included. The row codes from column 1 are gathered in step with the
    // cells, so index i means the same item in both lists.
    for (int r = kIndicatorFirstItemRow; r <= LastItemRow(); ++r) {
        InclusionRow row;
        for (int k = 1; k <= kIndicatorSlots; ++k)
            row[size_t(k - 1)] = inclusionCell(F1Book1, r, ResultColumn(IndicatorColumn, k));
        cells.push_back(row);
        rowCodes << F1Book1->TextRC(r, 1);
    }
    const InclusionValues values = ComputeInclusionValues(cells);
    const std::variant<IndicatorTableLayout, QString> layout = ReadIndicatorTable(*tableFolder, table);
    // The variant holds either the table's layout or a refusal text, so the layout may be taken
    // only after this test.
    if (const QString* refusal = std::get_if<QString>(&layout)) {
        stopWith(*refusal);
        return;
    }
    const IndicatorTableLayout& fields = std::get<IndicatorTableLayout>(layout);
    // Widths are compared only when the records match the rows, and the first refusal found is the
    // one shown.
    std::optional<QString> refusal = InclusionRowsRefusal(fields.codes, rowCodes);
    if (!refusal) refusal = FieldWidthRefusal(values, fields.widths, fields.decimals);
    if (refusal) {
        stopWith(*refusal);
        return;
    }
    const IndicatorNames legend = legendNames();
    QList<QByteArray> lines;
    // The dictionary gets one line per result slot, unnamed ones included; the whole-number flag
    // comes from the computed values.
    for (int k = 1; k <= kIndicatorSlots; ++k)
        lines << IndicatorDictionaryLine(legend.names[k - 1], legend.units[k - 1],
                                         values.wholeFlags[size_t(k - 1)], k);
    // A failure here stops before the shared state changes, so the program stays on its former
    // table.
    if (std::optional<QString> failure = WriteIndicatorFiles(
            *tableFolder, table, InFolder(*dictionaryFolder, dictionary), values, lines)) {
        stopWith(*failure);
        return;
    }

    // Set only after the files are written, for the windows that read the new table.
    IndicatorWholeFlags = values.wholeFlags;
    VariableWindowMode = NamedIndicatorCount(legend.names);
    vcl::Screen->SetCursor(vcl::crDefault);
    vcl::ShowMessage(QStringLiteral(" Indicador carregado ao sistema  "));
    // Leaves the sheet with its cursor on the first item before it is hidden.
    F1Book1->SetSelection(kIndicatorFirstItemRow, 2, kIndicatorFirstItemRow, 2);
    F1Book1->SetActiveCell(kIndicatorFirstItemRow, 2);
    F1Book1->ShowActiveCell();
    // Comes last because it hides this window and makes the table's folder the data folder, which
    // the lookups above still needed in its old value.
    switchToIndicatorTable(*tableFolder);
}

} // namespace census
