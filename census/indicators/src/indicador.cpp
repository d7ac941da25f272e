/*
 * Lets the user pick census variables from a catalogue, loads each into a column of the indicator
 * sheet, and then adds the result columns and shows that sheet. A pick runs from SpeedButton4Click
 * through PickRow to the sheet's LoadVariableColumn. IndicatorColumn holds the slot in use, with 0
 * for none, and decides whether the template is reloaded, whether aggregation is offered and where
 * the results go. Searching, grouping and hovering are delegated to catalogue_. Level and file
 * names are shared state, so changing the level or leaving the window has to save, replace and
 * reset them in order.
 */
#include "indicators/indicador.h"
#include "chooser/CatalogueWiring.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/LevelCaptions.h"
#include "common/LevelEntry.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/MapViewState.h"
#include "common/SessionState.h"
#include "common/ThematicState.h"
#include "indicators/AggregatedLists.h"
#include "indicators/PaintedMapCommands.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "selection/Unit12.h"
#include "variables/VariableWindow.h"
#include "shell/Unit7.h"
#include "chooser/Unit11.h"

#include <vcl/placement.h>
#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

namespace census {

Tind* ind = nullptr;

namespace {

constexpr int kTemplateLastRow = 16384;
constexpr int kTemplateLastColumn = 256;
constexpr int kListColumnWidth = 1100;
constexpr int kDroppedLevelWidth = 600;
constexpr int kGaugeSteps = 20000;
// Colour values are laid out as blue, green, red from the high byte down, so 0x800000 is a dark
// blue and 0x0000FF is red.
constexpr vcl::TColor kNavy = 0x800000;
constexpr vcl::TColor kWhite = 0xFFFFFF;
constexpr vcl::TColor kRed = 0x0000FF;
constexpr vcl::TColor kBlack = 0x000000;
constexpr vcl::TColor kHoverColour = 0xE1FFFF;
const QString kNoIndicatorTable = QStringLiteral("Não contêm tabela de indicadores");

// Column positions in StringGrid1, which PickRow reads at the row number selected in the visible
// list.
enum CatalogueColumn { Description = 0, Table = 1, Field = 2, DataFlag = 3, TypeFlag = 4 };

// The numbers in the control names have gaps, because others such as Label9 and Label10 are used
// elsewhere in the window. Theme 3, for example, is Label12.
const int kThemeLabelNumbers[10] = {1, 8, 11, 12, 13, 14, 15, 19, 20, 21};
// The first three theme labels are hidden in the design.
constexpr int kHiddenThemeLabels = 3;

vcl::TMemo* makeMemo(Tind* w, const QString& name, int left, int top, int width, int height)
{
    auto* m = placedControl<vcl::TMemo>(w, w, name, left, top, width, height);
    m->SetReadOnly(true);
    m->SetColor(kNavy);
    m->Font()->SetColor(kWhite);
    return m;
}

void firstCellAtTop(vcl::TStringGrid* g)
{
    g->SetSelection({0, 0, 0, 0});
    g->SetTopRow(0);
}

} // namespace

// The order matters: the controls are created first, then the catalogue object that works on them,
// and last the handlers, many of which go through that object. Sizes here are design units;
// FormCreate does the scaling.
Tind::Tind(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("ind");
    // Its frame neither moves nor resizes it.
    vcl::SetClientAreaHitTest(this, true);
    SetCaption(QStringLiteral("Cálculo de Indicador"));
    SetWidth(629);
    SetHeight(527);
    // The layout in design units that the creation scales by the window's
    // width / 610 and height / 466, as the consultation window's.
    Panel1 = MakeCatalogueToolPanel(
        this,
        {{&SpeedButton2, QStringLiteral("SpeedButton2"), 146, QStringLiteral("Apaga"),
          QStringLiteral("Apaga Seleção e Recarrega Lista de Variáveis")},
         {&SpeedButton7, QStringLiteral("SpeedButton7"), 218, QStringLiteral("Recarrega"),
          QStringLiteral("Recarrega  Lista de Variáveis")},
         {&SpeedButton6, QStringLiteral("SpeedButton6"), 290, QStringLiteral("Planilha"),
          QStringLiteral("Planilha para Cálculo do Indicador")},
         {&SpeedButton8, QStringLiteral("SpeedButton8"), 362, QStringLiteral("?"), QStringLiteral("ajuda")},
         {&SpeedButton10, QStringLiteral("SpeedButton10"), 577, QStringLiteral("X"),
          QStringLiteral("Fecha Janela")}},
        QStringLiteral("Seleciona Variável "), {{&SpeedButton16, QStringLiteral("SpeedButton16")}});

    const QueryAndLevelRows rows = MakeQueryAndLevelRows(
        this, QStringLiteral("Label16"), QStringLiteral("Label18"), QStringLiteral("Label22"));
    Label16 = rows.prompt;
    Edit1 = rows.query;
    Button4 = rows.search;
    Button5 = rows.refine;
    Button1 = rows.restart;
    Label18 = rows.levelLabel;
    ComboBox2 = rows.levels;
    ComboBox3 = rows.keys;
    Label22 = rows.yearLabel;
    ComboBox1 = rows.years;
    FileListBox1 = rows.files;

    Label17 = makeLabel(this, this, QStringLiteral("Label17"), QStringLiteral("Seleção por Tema"), 8, 102);
    // The labels are 14 units apart: theme 3, the first one visible, sits at 122 + 42 = 164.
    for (int i = 0; i < 10; ++i) {
        ThemeLabels[size_t(i)] = makeLabel(this, this, QStringLiteral("Label%1").arg(kThemeLabelNumbers[i]),
                                           QString::fromUtf8(kThemeShortcutCaptions[i]), 12, 122 + 14 * i);
        ThemeLabels[size_t(i)]->SetVisible(i >= kHiddenThemeLabels);
    }
    StringGrid6 = MakeCatalogueGrid(this, QStringLiteral("StringGrid6"), 8, 118, 177, 152, 1, true);
    StringGrid6->SetRowCount(1500);
    StringGrid6->SetColWidths(0, kListColumnWidth);
    // StringGrid4 and StringGrid5 occupy the same rectangle, so only one of them should be visible
    // at a time; resetView goes back to StringGrid4.
    StringGrid4 = MakeCatalogueGrid(this, QStringLiteral("StringGrid4"), 190, 102, 412, 168, 1, true);
    StringGrid5 = MakeCatalogueGrid(this, QStringLiteral("StringGrid5"), 190, 102, 412, 168, 1, false);
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5}) g->SetColWidths(0, kListColumnWidth);
    Panel2 = makePanel(this, this, QStringLiteral("Panel2"), 10, 120, 177, 18);
    Panel2->SetVisible(false);
    Panel2->SetColor(kHoverColour);
    // These three grids hold data rather than show it, hence the token size. PickRow takes the
    // table, field and flags of a pick from StringGrid1.
    StringGrid1 = MakeCatalogueGrid(this, QStringLiteral("StringGrid1"), 0, 0, 10, 10, 5, false);
    StringGrid2 = MakeCatalogueGrid(this, QStringLiteral("StringGrid2"), 0, 0, 10, 10, 5, false);
    StringGrid3 = MakeCatalogueGrid(this, QStringLiteral("StringGrid3"), 0, 0, 10, 10, 200, false);
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    Memo2 = makeMemo(this, QStringLiteral("Memo2"), 450, 104, 150, 34);
    Memo2->SetVisible(false);

    Label9 = makeLabel(this, this, QStringLiteral("Label9"), QStringLiteral("Encontrada(s)"), 190, 277);
    Edit10 = makeEdit(this, this, QStringLiteral("Edit10"), false);
    Edit10->SetBounds(262, 274, 50, 21);
    Edit10->SetReadOnly(true);
    Label10 = makeLabel(this, this, QStringLiteral("Label10"), QStringLiteral("ocorrência(s)"), 316, 277);
    Gauge1 = placedControl<vcl::TGauge>(this, this, QStringLiteral("Gauge1"), 400, 276, 202, 16);

    Label7 =
        makeLabel(this, this, QStringLiteral("Label7"), QStringLiteral("Variáveis selecionadas "), 8, 298);
    // Slots count from 0 in the arrays and from 1 for the user and for SlotButtonClick. For k = 1
    // the row is at 314 + 19 = 333, with Label3, Edit3 and SpeedButton12, marked "2:" and "V2".
    // The handler captures k by value, so each button keeps its own slot number.
    for (int k = 0; k < kPickSlots; ++k) {
        const size_t s = size_t(k);
        const int top = 314 + 19 * k;
        SlotLabels[s] = makeLabel(this, this, QStringLiteral("Label%1").arg(2 + k),
                                  QStringLiteral("%1:").arg(k + 1), 8, top + 2);
        SlotEdits[s] = makeEdit(this, this, QStringLiteral("Edit%1").arg(2 + k), false);
        SlotEdits[s]->SetBounds(24, top, 546, 18);
        SlotEdits[s]->SetReadOnly(true);
        SlotButtons[s] = makeSpeedButton(this, this, QStringLiteral("SpeedButton%1").arg(11 + k), 576, top,
                                         QStringLiteral("Lista de variável(eis) - %1").arg(k + 1));
        SlotButtons[s]->SetBounds(576, top, 26, 18);
        SlotButtons[s]->SetCaption(QStringLiteral("V%1").arg(k + 1));
        SlotButtons[s]->OnClick = [this, k](vcl::TObject*) { SlotButtonClick(k + 1); };
    }
    Memo1 = makeMemo(this, QStringLiteral("Memo1"), 0, 412, 604, 24);
    // Hidden edits that carry the current pick: PickRow puts the table name in Edit7, the field in
    // Edit8 and the data flag in Edit12, and hands Edit9 to LoadVariableColumn.
    Edit7 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit7"));
    Edit8 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit8"));
    Edit9 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit9"));
    Edit12 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit12"));
    ClearSlotDisplay();
    for (vcl::TSpeedButton* b : SlotButtons) b->SetVisible(false);

    const SelectionTypeMenu selection = MakeSelectionTypeMenu(this);
    PopupMenu1 = selection.menu;
    SeleaoporBasedeinformao1 = selection.byBase;
    SeleaoporTema1 = selection.byTheme;

    // The shared set is collected from this window's members, so it has to come after they are
    // created. The callback lets the catalogue ask this window to show the full list again.
    CatalogueControls c = SharedCatalogueControls(this);
    c.countLabel = Label9;
    c.count = Edit10;
    c.countUnit = Label10;
    c.cornerNotes = Memo2;
    catalogue_ = std::make_unique<CatalogueWindow>(
        c, [this] { SpeedButton7Click(this); }, TableMatch::Last, HoverMeasure::Shown);

    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnMouseMove = [this](vcl::TObject*, vcl::TShiftState, int, int) { catalogue_->HideHoverPanel(); };
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton10->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton7->OnClick = [this](vcl::TObject* s) { SpeedButton7Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    SpeedButton8->OnClick = [this](vcl::TObject* s) { SpeedButton8Click(s); };
    SpeedButton9->OnClick = [this](vcl::TObject* s) { SpeedButton9Click(s); };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { Button5Click(s); };
    SpeedButton5->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    SpeedButton16->OnClick = [this](vcl::TObject* s) { SpeedButton16Click(s); };
    // Restarting runs the same steps as an activation, so picks already loaded are kept.
    Button1->OnClick = [this](vcl::TObject* s) { FormActivate(s); };
    Button4->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    Button5->OnClick = [this](vcl::TObject* s) { Button5Click(s); };
    WireCatalogueControls(this);
}

void Tind::FormCreate(vcl::TObject*)
{
    // The window takes the full screen before ScaleToForm, because the scale factors come from the
    // window's size.
    SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    ScaleToForm(this);
    IndicatorColumn = 0;
    IndicatorColumnBase = 0; // IndicatorLastItem
    Gauge1->SetMinValue(1);
    Gauge1->SetMaxValue(kGaugeSteps);
    Gauge1->SetVisible(false);
    // Placed after the scaling, from the final widths: a panel of 1024 and a button of 40 put it
    // at 982, two units from the right edge.
    SpeedButton10->SetLeft(Panel1->Width() - SpeedButton10->Width() - 2);
}

// Returns the lists, notes and search buttons to their starting state. It leaves the picked slots
// alone, so it can run on each activation.
void Tind::resetView()
{
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5, StringGrid6}) firstCellAtTop(g);
    Memo1->Lines()->Clear();
    Memo2->Lines()->Clear();
    Memo2->SetVisible(false);
    // This depends on the grid's visibility before the reset, so it must stay ahead of the line at
    // the end that shows StringGrid4.
    if (!StringGrid4->Visible()) VariableFieldNumber = 0; // SearchHitCount
    VariableSource = 0;                                   // PickSource
    // Focusing a control in a window that is not visible raises an exception in the VCL, hence
    // both tests.
    if (Visible() && Edit1->CanFocus()) Edit1->SetFocus();
    Button4->SetVisible(true);
    Button5->SetVisible(false);
    for (vcl::TStringGrid* g : {StringGrid1, StringGrid2, StringGrid3, StringGrid5}) g->SetVisible(false);
    StringGrid4->SetVisible(true);
}

void Tind::restoreCurrentLevel()
{
    // An empty saved name means that none has been saved yet, and the current one is kept.
    if (!SavedBaseFileName.isEmpty()) BaseFileName = SavedBaseFileName;
    catalogue_->RestoreLevel();
    SelectYearOfCurrentTable(ComboBox1);
    win::SetCurrentDir(DataDir);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void Tind::FormActivate(vcl::TObject*)
{
    // The flag makes one activation pass without any reset. It is cleared here, so the next
    // activation runs in full.
    if (AggregateListChanged == 1) {
        AggregateListChanged = 0;
        return;
    }
    ComboBox2->SetDroppedWidth(kDroppedLevelWidth);
    if (CatalogueFile().isEmpty()) {
        vcl::ShowMessage(kNoIndicatorTable);
        restoreCurrentLevel();
        return;
    }
    // The template is loaded only while no slot is in use: LoadSheetTemplate clears the whole
    // sheet and would wipe the columns already picked.
    if (IndicatorColumn == 0) {
        AggregateWithPrevious = 0;
        LoadSheetTemplate();
    }
    HideSearchCount();
    fleg->ClearEdits();
    fleg->SetEditsReadOnly(true);
    CentreOnScreen(this);
    resetView();
    // The remembered table files are dropped before the lists are loaded again, so that none from
    // the previous level is carried over.
    catalogue_->ForgetTableFiles();
    catalogue_->LoadLists();
    // The key of the level being worked on; PickRow hands it to CheckPick next to the key of each
    // candidate.
    IndicatorLevelKey = LevelKeyOf(DictionaryFile);
}

// Looks for the template in DataDir and then in AppDir, and the first one found wins. A missing
// file leaves the sheet as it was; one that cannot be read leaves it cleared, because the clearing
// comes before the read. Both cases show the same message and return false.
bool Tind::LoadSheetTemplate()
{
    // The name brings its own backslash and is appended straight to the folder.
    const QString name = QStringLiteral("\\") + XlsTable + QStringLiteral(".xls");
    QString path;
    for (const QString& folder : {DataDir, AppDir})
        if (path.isEmpty() && !folder.isEmpty() && win::FileExists(folder + name)) path = folder + name;
    if (path.isEmpty()) {
        vcl::ShowMessage(kNoIndicatorTable);
        return false;
    }
    f1book::TF1Book* sheet = find->F1Book1;
    sheet->SetShowVScrollBar(1);
    sheet->ClearRange(1, 1, kTemplateLastRow, kTemplateLastColumn, f1book::ClearAll);
    sheet->FileName = path;
    try {
        sheet->Read(SheetFileType);
    } catch (const std::exception&) {
        vcl::ShowMessage(kNoIndicatorTable);
        return false;
    }
    sheet->SetShowEditBar(true);
    sheet->SetFixedRows(kIndicatorHeadingRow);
    sheet->SetFixedCols(1);
    return true;
}

void Tind::HideSearchCount()
{
    Label9->SetVisible(false);
    Edit10->SetVisible(false);
    Label10->SetVisible(false);
}

// Hides the texts and labels of the slots but not their buttons; callers that want those gone hide
// them themselves, as ClearSlots does.
void Tind::ClearSlotDisplay()
{
    for (int k = 0; k < kPickSlots; ++k) {
        SlotEdits[size_t(k)]->SetText(QString());
        SlotEdits[size_t(k)]->SetVisible(false);
        SlotLabels[size_t(k)]->SetVisible(false);
    }
    Label7->SetVisible(false);
    HideSearchCount();
}

void Tind::ClearSearchCount() { Edit10->SetText(QString()); }

void Tind::CloseIfShown()
{
    if (Visible()) Close();
}

void Tind::HideWindow() { Hide(); }

std::optional<QRect> Tind::SlotButtonOnScreen(int slot) const
{
    // Slots are numbered from 1 to kPickSlots here and the array from 0; the caller must stay
    // within that range, as it must in the two methods below.
    return ControlOnScreen(this, SlotButtons[size_t(slot - 1)]);
}

std::optional<QRect> Tind::SlotEditOnScreen(int slot) const
{
    return ControlOnScreen(this, SlotEdits[size_t(slot - 1)]);
}

QString Tind::SlotText(int slot) const { return SlotEdits[size_t(slot - 1)]->Text(); }

// Clears the slots in both windows, this one and the sheet's, together with the names in fleg.
// IndicatorColumn is not touched, so the caller must reset it, as SpeedButton2Click does.
void Tind::ClearSlots()
{
    ClearSlotDisplay();
    for (int k = 0; k < kPickSlots; ++k) {
        const size_t s = size_t(k);
        SlotButtons[s]->SetVisible(false);
        find->SlotButtons[s]->SetVisible(false);
        find->SlotCaptions[s]->SetVisible(false);
        find->SlotLabels[s]->SetVisible(false);
        find->SlotLabels[s]->SetCaption(QString());
    }
    fleg->SetEditsReadOnly(true);
    fleg->ClearEdits();
}

void Tind::SpeedButton4Click(vcl::TObject*)
{
    // Reset before RowClick, so that the test below sees only what this click reported and not the
    // result of an earlier one.
    VariableUnavailable = 0;
    vcl::TStringGrid* list = catalogue_->ShownList();
    // The row's table located; a row that cannot be loaded is not picked.
    const bool located = catalogue_->RowClick(list);
    if (!located || VariableUnavailable == 1) return;
    VariableSource = list == StringGrid4 ? 2 : 1; // PickSource
    PickRow(list->Row());
    // A row without a table name leaves Edit7 empty and does not count as a pick.
    if (Edit7->Text().isEmpty()) VariableSource = 0;
}

// Checks a catalogue row, asks the user what is needed, and loads it into a slot. The return value
// is true only when the column was loaded; until then no slot control is shown, so a refused pick
// leaves the visible slots unchanged.
bool Tind::PickRow(int row)
{
    const auto column = [this, row](CatalogueColumn c) { return StringGrid1->Cell(c, row); };
    PickCandidate candidate;
    // Taken from DictionaryFile as it stands after RowClick has located the row's table, so
    // PickRow relies on that call coming first.
    candidate.candidateLevelKey = CandidateLevelKey = LevelKeyOf(DictionaryFile);
    candidate.indicatorLevelKey = IndicatorLevelKey;
    candidate.tableName = column(Table).left(35);
    candidate.dataFlag = column(DataFlag);
    candidate.typeFlag = column(TypeFlag);
    Edit7->SetText(candidate.tableName.trimmed());
    VariableTypeFlag = candidate.typeFlag;
    const PickCheck check = CheckPick(candidate);
    if (check.refusal) {
        vcl::ShowMessage(*check.refusal);
        return false;
    }
    // A refusal has a message for the user; a stop ends the pick silently.
    if (check.stop) return false;
    Edit8->SetText(column(Field).left(3));
    Edit12->SetText(candidate.dataFlag);
    bool aggregate = false;
    // Aggregation is offered only when a slot is already filled, since the first variable has
    // nothing to be combined with.
    if (IndicatorColumn >= 1)
        aggregate = vcl::MessageDlg(kAggregateQuestion, vcl::mtCustom, vcl::mbYes | vcl::mbNo) == vcl::mrYes;
    if (const std::optional<QString> question = PickQuestion(candidate))
        if (vcl::MessageDlg(*question, vcl::mtCustom, vcl::mbYes | vcl::mbNo) != vcl::mrYes) return false;
    const int slot = PickSlot(IndicatorColumn, aggregate);
    const QString table = candidate.tableName.trimmed();
    // Drops the extension at the last dot, so "a.b.dbf" gives "a.b". A name without a dot is kept
    // whole, because lastIndexOf gives -1 and left() then returns the entire string.
    BaseFileName = table.left(table.lastIndexOf(QLatin1Char('.')));
    BaseDbfName = BaseFileName + QStringLiteral(".dbf");
    DictionaryFile = QStringLiteral("\\") + BaseFileName + QStringLiteral(".txt");
    SourceNoteFile = QStringLiteral("\\") + BaseFileName + QStringLiteral(".fonte.txt");
    // Refused before IndicatorColumn changes, so the slots already filled still count.
    if (slot > kPickSlots) {
        vcl::ShowMessage(kTooManyVariables);
        return false;
    }
    // The slot counts once its column is loaded.
    const int before = IndicatorColumn;
    // LoadVariableColumn receives neither the slot nor the aggregation choice as an argument, so
    // both are put in shared state before the call.
    AggregateWithPrevious = aggregate ? 1 : 0;
    IndicatorColumn = slot;
    if (!find->LoadVariableColumn(Edit8->Text(), Edit9, Gauge1)) {
        // The earlier slot number comes back, and the next pick starts from the same place as this
        // one did.
        IndicatorColumn = before;
        return false;
    }
    vcl::TStringGrid* list = catalogue_->ShownList();
    Label7->SetVisible(true);
    SlotLabels[size_t(slot - 1)]->SetVisible(true);
    SlotButtons[size_t(slot - 1)]->SetVisible(true);
    vcl::TEdit* edit = SlotEdits[size_t(slot - 1)];
    edit->SetVisible(true);
    edit->SetText(SlotEditText(slot, aggregate, list->Cell(0, row)));
    // An aggregated pick adds a further entry to the list of the same slot, so the list names each
    // variable combined there. Entries are cut to 199 characters.
    AggregatedList(slot)->ListBox1->Items()->Add(list->Cell(0, row).left(199));
    list->SetTopRow(row);
    return true;
}

// Finishes the sheet for calculation: writes the result headings, copies the slot texts as
// captions and opens the window with the first result cell selected. At least one variable must
// have been picked, because the result columns are placed from IndicatorColumn.
void Tind::SpeedButton6Click(vcl::TObject*)
{
    if (IndicatorColumn == 0) {
        vcl::ShowMessage(QStringLiteral("Selecione uma variável"));
        return;
    }
    HideAggregatedLists();
    IndicatorImported = 0;
    f1book::TF1Book* sheet = find->F1Book1;
    sheet->SetTextRC(1, 1, QStringLiteral(" "));
    sheet->SetTextRC(2, 1, QStringLiteral(" "));
    for (int j = 1; j <= kIndicatorResultCount; ++j) {
        const int c = ResultColumn(IndicatorColumn, j);
        sheet->SetColWidth(c, kIndicatorColumnWidth);
        sheet->SetTextRC(kIndicatorHeadingRow, c, ResultHeading(j));
    }
    sheet->SetVisible(true);
    // Only visible edits are copied; the captions of unused slots are left alone.
    for (int k = 0; k < kPickSlots; ++k)
        if (SlotEdits[size_t(k)]->Visible())
            find->SlotLabels[size_t(k)]->SetCaption(SlotEdits[size_t(k)]->Text());
    sheet->SetShowVScrollBar(1);
    const int first = ResultColumn(IndicatorColumn, 1);
    sheet->SetSelection(kIndicatorFirstItemRow, first, kIndicatorFirstItemRow, first);
    sheet->SetActiveCell(kIndicatorFirstItemRow, first);
    find->Show();
}

// Drops all picks and starts over. Only the sheet area from the heading row and the first variable
// column onwards is cleared, so what the template has above and to the left of it stays.
void Tind::SpeedButton2Click(vcl::TObject*)
{
    f1book::TF1Book* sheet = find->F1Book1;
    sheet->SetShowVScrollBar(1);
    sheet->ClearRange(kIndicatorHeadingRow, kIndicatorFirstVariableColumn, kTemplateLastRow,
                      kTemplateLastColumn, f1book::ClearAll);
    firstCellAtTop(StringGrid4);
    firstCellAtTop(StringGrid5);
    AggregateWithPrevious = 0;
    Memo1->Lines()->Clear();
    Memo2->Lines()->Clear();
    Memo2->SetVisible(false);
    for (int k = 1; k <= kPickSlots; ++k) AggregatedList(k)->ListBox1->Clear();
    CentreOnScreen(this);
    VariableFieldNumber = 0; // SearchHitCount
    // Back to no slot in use, which also makes the next full FormActivate load the template again.
    IndicatorColumn = 0;
    VariableSource = 0; // PickSource
    CandidateLevelKey = IndicatorLevelKey;
    ClearSlots();
    catalogue_->ShowAll();
}

void Tind::SpeedButton7Click(vcl::TObject*) { catalogue_->ShowAll(); }

// Leaves the window: saves the current table names, resets the shared map and pick state, closes,
// and puts the level's layer back on the map. If the notes file is in neither folder, the user is
// returned to the data chooser instead.
void Tind::SpeedButton1Click(vcl::TObject* Sender)
{
    // Saved first, because restoreCurrentLevel and the level change in ComboBox1Change later fall
    // back on the saved base name.
    SavedBaseFileName = BaseFileName;
    SavedBaseDbfName = BaseDbfName;
    SavedDictionaryFile = DictionaryFile;
    SavedSourceNoteFile = SourceNoteFile;
    MapPainted = 0;
    HideAggregatedLists();
    if (Form10->Visible()) Form10->Hide();
    VariableFieldNumber = VariableWindowMode = IndicatorColumn = VariableSource = ThemeLayerShown = 0;
    MapDbfName = BaseDbfName;
    LevelBaseName = BaseFileName;
    ClearSlotDisplay();
    for (vcl::TSpeedButton* b : SlotButtons) b->SetVisible(false);
    Close();
    DisablePaintedMapCommands();
    // The level's layer back on the map, from the folder of its notes.
    QString folder;
    // The notes file name starts with a backslash, so it joins directly to the folder. DataDir is
    // tried first, and AppDir counts only if the file is not there.
    for (const QString& f : {DataDir, AppDir})
        if (folder.isEmpty() && win::FileExists(f + SourceNoteFile)) folder = f;
    if (folder.isEmpty()) {
        vcl::ShowMessage(kNoIndicatorTable);
        win::SetCurrentDir(DataDir);
        NameListSource = QStringLiteral("      ");
        NameListCancelled = 0;
        ReturnToDataChooser(Sender);
        MapPainted = SelectionActive = SelectedItemCount = VariableSource = IndicatorColumn = 0;
        VariableWindowMode = 0;
        ForgetInsertedLayers();
        Form32->ListBox1->Items()->Add(InFolder(AppDir, BaseFileName + QStringLiteral(".shp")));
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    const QString layer = InFolder(DataDir, BaseDbfName);
    Form32->ListBox1->Items()->Add(InFolder(DataDir, BaseFileName + QStringLiteral(".shp")));
    ShowDataChooser();
    Form7->AddBaseLayer(layer);
}

void Tind::SpeedButton8Click(vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("indicador")); }

void Tind::SpeedButton9Click(vcl::TObject*)
{
    // Popup takes screen coordinates, so the window's position is added to the button's. For a
    // window at 0,0 and a button at left 100, top 5 and height 20, the menu opens at 104, 42.
    PopupMenu1->Popup(Left() + SpeedButton9->Left() + 4,
                      Top() + SpeedButton9->Top() + 2 * SpeedButton9->Height() - 3);
}

void Tind::SlotButtonClick(int slot) { AggregatedList(slot)->Show(); }

void Tind::Button4Click(vcl::TObject*)
{
    // Both lists are rewound before the search, whichever of them ends up showing the hits.
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5}) firstCellAtTop(g);
    catalogue_->Search();
}

void Tind::Button5Click(vcl::TObject*) { catalogue_->Refine(); }

void Tind::Edit1KeyPress(vcl::TObject*, char16_t& Key) { catalogue_->QueryKeyPress(Key); }

void Tind::StringGrid4Click(vcl::TObject*) { catalogue_->RowClick(StringGrid4); }

void Tind::StringGrid5Click(vcl::TObject*) { catalogue_->RowClick(StringGrid5); }

void Tind::StringGrid6DblClick(vcl::TObject*) { catalogue_->SelectGroup(); }

void Tind::StringGrid6MouseMove(vcl::TObject*, vcl::TShiftState, int, int Y)
{
    catalogue_->GroupListMouseMove(Y);
}

void Tind::SpeedButton16Click(vcl::TObject*) { catalogue_->PlaceHoverPanel(); }

void Tind::SeleaoporTema1Click(vcl::TObject*) { catalogue_->LoadGroups(GroupKind::Theme); }

void Tind::SeleaoporBasedeinformao1Click(vcl::TObject*) { catalogue_->LoadGroups(GroupKind::Base); }

// A theme acts as a ready-made query: its caption replaces the text in Edit1 and goes through the
// ordinary search.
void Tind::ThemeLabelClick(vcl::TLabel* label)
{
    Edit1->SetText(label->Caption());
    Button4Click(label);
}

void Tind::ThemeLabelMouseMove(vcl::TLabel* label)
{
    // Every label is repainted on each move, so the one the mouse has left returns to black
    // without a separate leave event.
    for (vcl::TLabel* l : ThemeLabels) l->Font()->SetColor(l == label ? kRed : kBlack);
}

// Switches to the level and year chosen in the lists. Unsupported levels are refused before any
// name changes; then the level's names are set, the catalogue is looked for, and the picks are
// cleared only if it exists. FormActivate finally loads the new level's template and lists.
void Tind::ComboBox1Change(vcl::TObject*)
{
    const int y = ComboBox1->ItemIndex();
    // With no list item selected the index is -1, and the text of the box is used instead.
    QString year = YearCodeOf(y >= 0 ? ComboBox1->Items()->Strings(y) : ComboBox1->Text());
    const int l = ComboBox2->ItemIndex();
    // ComboBox3 runs parallel to ComboBox2 and holds the key for the level name at the same index.
    // No selection, or an index past its end, gives an empty stem.
    const QString stem =
        l >= 0 && l < ComboBox3->Items()->Count() ? ComboBox3->Items()->Strings(l) : QString();
    const auto refuse = [this](const QString& message) {
        vcl::ShowMessage(message);
        if (!SavedBaseFileName.isEmpty()) BaseFileName = SavedBaseFileName;
        catalogue_->RestoreLevel();
    };
    // "Brasilmunicipio" is exactly 15 characters long, so any key beginning with it passes, while
    // other keys beginning with "Brasil" are refused.
    if (stem.startsWith(QLatin1String("Brasil")) && stem.left(15) != QLatin1String("Brasilmunicipio")) {
        refuse(QStringLiteral("Cálculo de Indicador não disponível para o nível Brasil"));
        return;
    }
    if (stem.left(15) == QLatin1String("DistritoFederal")) {
        refuse(QStringLiteral("Cálculo de Indicador não disponível para Distrito Federal"));
        return;
    }
    // Such levels take no year in their names: the first year is shown in the list, but the code
    // is left empty.
    if (IsCodeNamed(stem)) {
        ComboBox1->SetItemIndex(ComboBox1->Items()->Count() > 0 ? 0 : -1);
        year.clear();
    }
    // The level's names; the current table stays the last saved one.
    const auto enterLevel = [](const QString& level) {
        CandidateLevelKey = level;
        DtbTable = QStringLiteral("dtb_") + level;
        XlsTable = QStringLiteral("xls_") + level;
        IndTable = QStringLiteral("ind_") + level;
        VarTable = QStringLiteral("var_") + level;
        IndicatorGeoName = GeoFileName = level;
        IndicatorLevelKey = CandidateLevelKey;
        if (!SavedBaseFileName.isEmpty()) BaseFileName = SavedBaseFileName;
    };
    enterLevel(stem + year);
    if (CatalogueFile().isEmpty()) {
        // No catalogue for that year: the level stays, the year of the
        // current table comes back.
        vcl::ShowMessage(kNoIndicatorTable);
        const int match = MatchingLevelIndex(ComboBox3->Items()->toStringList(), GeoFileName);
        if (match >= 0) ComboBox2->SetItemIndex(match);
        // The year must be selected again before enterLevel runs, because the names are then
        // rebuilt from the text of the box.
        SelectYearOfCurrentTable(ComboBox1);
        enterLevel(stem + YearCodeOf(ComboBox1->Text()));
        win::SetCurrentDir(DataDir);
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    // This sets IndicatorColumn to 0, which FormActivate below needs in order to load the template
    // of the new level.
    SpeedButton2Click(this);
    // Keeps the part before the first underscore and replaces the rest: "tab_old00" with stem
    // "Brasilmunicipio" and year "91" becomes "tab_Brasilmunicipio91".
    BaseFileName = BaseFileName.section(QLatin1Char('_'), 0, 0) + QLatin1Char('_') + stem + year;
    LevelBaseName = BaseFileName;
    const TableNames main = MainTableNames(LevelBaseName);
    BaseDbfName = main.BaseDbfName;
    DictionaryFile = main.DictionaryFile;
    SourceNoteFile = main.SourceNoteFile;
    // Runs last, since it reads the names set above: the template from XlsTable and the level key
    // from DictionaryFile.
    FormActivate(this);
}

} // namespace census
