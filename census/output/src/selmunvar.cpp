/*
 * Lets the user pick municipalities and variables and builds a comparison sheet from them. Picks
 * go from the source lists into StringGrid7 and StringGrid8, where unitCount_ and variableCount_
 * say how many rows are real. StringGrid1 is a hidden table of full variable records, kept row for
 * row in step with whichever variable list is shown, so a row number in that list also finds the
 * note file, field number and data flag. A first search reads the catalogue again, and later ones
 * narrow the hits. SpeedButton3Click reads the data, fills the sheet of junta and shows that
 * window.
 */
#include "output/selmunvar.h"

#include "output/ComparisonBuild.h"
#include "selection/SelectionLists.h"
#include "output/tabjunta.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/KeywordSearch.h"
#include "common/VariableCatalogue.h"
#include "output/Unit17.h"

#include <vcl/dialogs.h>

namespace census {

Tsele* sele = nullptr;

namespace {

// Design units of a 610 x 466 window (a client area of about 600 x 440),
// scaled on creation.
constexpr int kListWidth = 250;
constexpr int kChosenLeft = 296;
constexpr int kChosenWidth = 300;
constexpr int kUnitListTop = 94;
constexpr int kVariableListTop = 280;
constexpr int kListHeight = 112;
constexpr int kMoveButtonLeft = 264;
constexpr int kDescriptionColumnWidth = 1100;
// The four columns are those written by setRecord: description, note file, field number and data
// flag.
constexpr int kRecordColumns = 4;
constexpr int kChosenColumns = 4;
// Least number of rows the hidden record grids keep; a longer catalogue makes them larger.
constexpr int kDesignVariableRows = 1500;
// Colours are in blue-green-red order, so 0x800000 is half-strength blue, not red.
constexpr vcl::TColor kNavy = 0x800000;
constexpr vcl::TColor kWhite = 0xFFFFFF;
constexpr int kNoteFontSize = 8;
constexpr int kEnterKey = 13;

const QString kNotFound = QStringLiteral("palavra ou expressão não encontrada");

// Columns after the first get width 0: they carry data such as the municipality code beside the
// visible name. The caller sets the width of column 0.
vcl::TStringGrid* listGrid(Tsele* w, const char* name, int left, int top, int width, int columns,
                           bool visible)
{
    vcl::TStringGrid* g = MakeListGrid(w, QString::fromLatin1(name), left, top, width, kListHeight);
    g->SetColCount(columns);
    for (int c = 1; c < columns; ++c) g->SetColWidths(c, 0);
    g->SetOptions(vcl::goRowSelect);
    g->SetVisible(visible);
    return g;
}

vcl::TStringGrid* hiddenGrid(Tsele* w, const char* name, int columns)
{
    vcl::TStringGrid* g = hiddenControl<vcl::TStringGrid>(w, QString::fromLatin1(name));
    g->SetFixedCols(0);
    g->SetFixedRows(0);
    g->SetColCount(columns);
    g->SetRowCount(kDesignVariableRows);
    return g;
}

vcl::TButton* moveButton(Tsele* w, const char* name, int top, const char* hint)
{
    auto* b = placedControl<vcl::TButton>(w, w, QString::fromLatin1(name), kMoveButtonLeft, top, 26, 25);
    b->SetCaption(QStringLiteral(">"));
    b->SetHint(QString::fromUtf8(hint));
    return b;
}

vcl::TSpeedButton* toolButton(Tsele* w, vcl::TWinControl* parent, const char* name, int left, int top,
                              int width, const char* caption, const char* hint)
{
    vcl::TSpeedButton* b =
        makeSpeedButton(w, parent, QString::fromLatin1(name), left, top, QString::fromUtf8(hint));
    b->SetWidth(width);
    b->SetCaption(QString::fromUtf8(caption));
    return b;
}

void toTop(vcl::TStringGrid* g)
{
    g->SetSelection({0, 0, 0, 0});
    g->SetRow(0);
    g->SetTopRow(0);
}

// Keeps at least one row, so an empty list still has a blank row 0. That is why the pick and
// remove handlers test the cell text as well as the row.
void fitRows(vcl::TStringGrid* g, int rows) { g->SetRowCount(std::max(rows, 1)); }

void focusIfShown(vcl::TWinControl* c)
{
    if (c->Visible() && c->CanFocus()) c->SetFocus();
}

} // namespace

Tsele::Tsele(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("sele");
    SetCaption(QStringLiteral("Seleção de Municípios e Variáveis"));
    SetClientSize(610, 466);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 600, 30);
    SpeedButton1 = toolButton(this, Panel1, "SpeedButton1", 4, 3, 70, "Retorna", "Retorna à Tela Anterior");
    SpeedButton2 = toolButton(this, Panel1, "SpeedButton2", 78, 3, 70, "Apaga",
                              "Apaga Todas as Seleções de Municípios e Variáveis");
    SpeedButton3 = toolButton(this, Panel1, "SpeedButton3", 152, 3, 120, "Carrega Planilha",
                              "Carrega Planilha com Municípios e Variáveis Selecionados");
    SpeedButton5 = toolButton(this, Panel1, "SpeedButton5", 276, 3, 70, "Demo", "Demo do Sistema");
    SpeedButton4 = toolButton(this, Panel1, "SpeedButton4", 350, 3, 50, "?", "Ajuda");

    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Seleção de municípios"), 8, 36);
    Label1->Font()->SetStyle(vcl::fsBold);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"),
                       QStringLiteral("  Digite ou selecione o nome do município :"), 8, 54);
    Edit18 = placedControl<vcl::TEdit>(this, this, QStringLiteral("Edit18"), 8, 70, kListWidth, 21);
    StringGrid6 = listGrid(this, "StringGrid6", 8, kUnitListTop, kListWidth, 2, true);
    Button1 = moveButton(this, "Button1", 120, "Seleciona município");
    Button3 = moveButton(this, "Button3", 160, "Retira município selecionado");
    StringGrid7 = listGrid(this, "StringGrid7", kChosenLeft, kUnitListTop, kChosenWidth, 2, true);

    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("Seleção de variáveis"), 8, 220);
    Label3->Font()->SetStyle(vcl::fsBold);
    Label4 = makeLabel(this, this, QStringLiteral("Label4"),
                       QStringLiteral("Digite a palavra-chave ou selecione a variável a ser pesquisada :"), 8,
                       236);
    Edit1 = placedControl<vcl::TEdit>(this, this, QStringLiteral("Edit1"), 8, 253, 280, 21);
    // Button4 and Button5 share one place and one look. Button4 searches the whole catalogue and
    // Button5 narrows the present hits, so only one of them may be visible at a time.
    Button4 = placedControl<vcl::TButton>(this, this, QStringLiteral("Button4"), 292, 252, 50, 23);
    Button5 = placedControl<vcl::TButton>(this, this, QStringLiteral("Button5"), 292, 252, 50, 23);
    for (vcl::TButton* b : {Button4, Button5}) {
        b->SetCaption(QStringLiteral("Busca"));
        b->SetHint(QStringLiteral("Busca variável"));
    }
    Button5->SetVisible(false);
    SpeedButton6 =
        toolButton(this, this, "SpeedButton6", 346, 252, 60, "Recarrega", "Recarrega Lista de Variáveis");
    Label9 = makeLabel(this, this, QStringLiteral("Label9"), QStringLiteral("Encontrada(s)"), 410, 256);
    Edit10 = placedControl<vcl::TEdit>(this, this, QStringLiteral("Edit10"), 478, 253, 26, 21);
    Edit10->SetReadOnly(true);
    Label10 = makeLabel(this, this, QStringLiteral("Label10"), QStringLiteral("ocorrência(s)"), 506, 256);
    // StringGrid4 (whole catalogue) and StringGrid5 (search hits) also lie on top of each other,
    // and only one is shown.
    StringGrid4 = listGrid(this, "StringGrid4", 8, kVariableListTop, kListWidth, 1, true);
    StringGrid5 = listGrid(this, "StringGrid5", 8, kVariableListTop, kListWidth, 1, false);
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5}) g->SetColWidths(0, kDescriptionColumnWidth);
    Button2 = moveButton(this, "Button2", 300, "Seleciona variável");
    Button6 = moveButton(this, "Button6", 340, "Retira variável selecionada");
    StringGrid8 =
        listGrid(this, "StringGrid8", kChosenLeft, kVariableListTop, kChosenWidth, kChosenColumns, true);
    StringGrid8->SetColWidths(0, kDescriptionColumnWidth);
    StringGrid1 = hiddenGrid(this, "StringGrid1", kRecordColumns);
    StringGrid2 = hiddenGrid(this, "StringGrid2", kRecordColumns);
    StringGrid3 = hiddenGrid(this, "StringGrid3", 200);
    Gauge1 = placedControl<vcl::TGauge>(this, this, QStringLiteral("Gauge1"), 8, 394, 592, 6);
    Gauge1->SetVisible(false);
    Memo1 = placedControl<vcl::TMemo>(this, this, QStringLiteral("Memo1"), 0, 400, 600, 40);
    Memo1->SetReadOnly(true);
    Memo1->SetColor(kNavy);
    Memo1->Font()->SetColor(kWhite);
    Memo1->Font()->SetSize(kNoteFontSize);
    // Edit11 holds the note file name of the variable last clicked; addVariable takes an empty one
    // to mean that no variable has been clicked.
    Edit11 = makeEdit(this, this, QStringLiteral("Edit11"), false);
    Edit8 = makeEdit(this, this, QStringLiteral("Edit8"), false);
    // Needs Label9, Edit10 and Label10 to exist already, so it cannot move up before they are
    // made.
    hideCount();

    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    Edit18->OnChange = [this](vcl::TObject* s) { Edit18Change(s); };
    StringGrid6->OnDblClick = [this](vcl::TObject* s) { StringGrid6DblClick(s); };
    Button1->OnClick = [this](vcl::TObject* s) { StringGrid6DblClick(s); };
    Button3->OnClick = [this](vcl::TObject* s) { Button3Click(s); };
    Button4->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    Button5->OnClick = [this](vcl::TObject* s) { Button5Click(s); };
    Edit1->OnKeyPress = [this](vcl::TObject* s, char16_t& k) { Edit1KeyPress(s, k); };
    StringGrid4->OnClick = [this](vcl::TObject* s) { StringGrid4Click(s); };
    StringGrid5->OnClick = [this](vcl::TObject* s) { StringGrid5Click(s); };
    StringGrid4->OnDblClick = [this](vcl::TObject* s) { StringGrid4DblClick(s); };
    StringGrid5->OnDblClick = [this](vcl::TObject* s) { StringGrid5DblClick(s); };
    Button2->OnClick = [this](vcl::TObject* s) { Button2Click(s); };
    Button6->OnClick = [this](vcl::TObject* s) { Button6Click(s); };
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](vcl::TObject* s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
}

void Tsele::FormCreate(vcl::TObject*)
{
    SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    // Has to run before the loop below, which takes the column widths from the scaled grid widths.
    ScaleToForm(this);
    // The municipality lists' one column fills the scaled list.
    for (vcl::TStringGrid* g : {StringGrid6, StringGrid7}) g->SetColWidths(0, std::max(1, g->Width() - 4));
    unitCount_ = variableCount_ = 0;
}

// StringGrid5 is visible only while a search with hits is in force, so its visibility tells which
// list the user is looking at.
vcl::TStringGrid* Tsele::ShownList() const { return StringGrid5->Visible() ? StringGrid5 : StringGrid4; }

// Stops at unitCount_ rather than at the grid's row count, because the grid can hold blank rows
// after the picks. Column 0 is the name and column 1 the code, as StringGrid6DblClick writes them.
QList<ComparisonUnit> Tsele::SelectedMunicipalities() const
{
    QList<ComparisonUnit> units;
    for (int r = 0; r < unitCount_; ++r) units.push_back({StringGrid7->Cell(0, r), StringGrid7->Cell(1, r)});
    return units;
}

// Reads the columns in the order setRecord gives them; a change to that order must be made here
// and in addVariable too.
QList<ComparisonVariable> Tsele::ChosenVariables() const
{
    QList<ComparisonVariable> vars;
    for (int r = 0; r < variableCount_; ++r)
        vars.push_back({StringGrid8->Cell(0, r), StringGrid8->Cell(1, r), StringGrid8->Cell(2, r),
                        StringGrid8->Cell(3, r)});
    return vars;
}

void Tsele::hideCount()
{
    Edit10->SetText(QStringLiteral(" "));
    for (vcl::TControl* c : {static_cast<vcl::TControl*>(Label9), static_cast<vcl::TControl*>(Edit10),
                             static_cast<vcl::TControl*>(Label10)})
        c->SetVisible(false);
}

void Tsele::showCount(int hits)
{
    Edit10->SetText(QString::number(hits));
    for (vcl::TControl* c : {static_cast<vcl::TControl*>(Label9), static_cast<vcl::TControl*>(Edit10),
                             static_cast<vcl::TControl*>(Label10)})
        c->SetVisible(true);
}

// Goes back to the whole catalogue: the next search starts from the file again. Buttons and lists
// are switched together, since Button5 works on the hits that StringGrid5 shows. The lists are not
// filled here, so callers follow with loadVariableList.
void Tsele::searchMode()
{
    Button4->SetVisible(true);
    Button5->SetVisible(false);
    StringGrid4->SetVisible(true);
    StringGrid5->SetVisible(false);
}

// Leaves StringGrid7 and StringGrid8 alone, as they hold the user's picks.
void Tsele::clearListSelection()
{
    for (vcl::TStringGrid* g : {StringGrid6, StringGrid4, StringGrid5}) toTop(g);
}

// Fixes the column order of a record: variableClick reads column 1 as the note file, and
// addVariable copies columns 1 to 3 into the chosen list.
void Tsele::setRecord(vcl::TStringGrid* grid, int row, const ComparisonVariable& v)
{
    grid->SetCell(0, row, v.description);
    grid->SetCell(1, row, v.noteFile);
    grid->SetCell(2, row, v.fieldNumber);
    grid->SetCell(3, row, v.dataFlag);
}

// Fills StringGrid4 and StringGrid1 from the same line at the same index, which keeps the two in
// step. The grids are cleared before the read, so after a failure both lists are empty and the
// result is false.
bool Tsele::loadVariableList()
{
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5, StringGrid1, StringGrid2}) g->ClearCells();
    auto lines = ReadVariableList(HomeDir);
    if (auto* message = std::get_if<QString>(&lines)) {
        vcl::ShowMessage(*message);
        return false;
    }
    const QList<QByteArray>& list = std::get<QList<QByteArray>>(lines);
    const int n = int(list.size());
    fitRows(StringGrid4, n);
    fitRows(StringGrid1, std::max(n, kDesignVariableRows));
    for (int i = 0; i < n; ++i) {
        const ComparisonVariable v = ParseVariableListLine(list[i]);
        StringGrid4->SetCell(0, i, v.description);
        setRecord(StringGrid1, i, v);
    }
    return true;
}

// The old cells are cleared only after a good read. After a failure municipalitiesLoaded_ stays
// false, so the next activation tries again.
void Tsele::loadMunicipalityList()
{
    auto units = ReadMunicipalityList(AppDir);
    if (auto* message = std::get_if<QString>(&units)) {
        vcl::ShowMessage(*message);
        return;
    }
    const QList<ComparisonUnit>& list = std::get<QList<ComparisonUnit>>(units);
    StringGrid6->ClearCells();
    fitRows(StringGrid6, int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        StringGrid6->SetCell(0, i, list[i].name);
        StringGrid6->SetCell(1, i, list[i].code);
    }
    municipalitiesLoaded_ = true;
}

// Resets typed text, note, search and catalogue whenever the window becomes active, but keeps the
// chosen municipalities and variables with their counts. The municipality list is read once and
// then kept.
void Tsele::FormActivate(vcl::TObject*)
{
    clearListSelection();
    Edit18->SetText(QString());
    Edit1->SetText(QString());
    Memo1->Lines()->Clear();
    Edit11->SetText(QString());
    CentreOnScreen(this);
    hideCount();
    focusIfShown(Edit18);
    searchMode();
    loadVariableList();
    vcl::Screen->SetCursor(vcl::crDefault);
    if (!municipalitiesLoaded_) loadMunicipalityList();
}

// Only moves the selection in StringGrid6; the row it lands on is what Button1 then adds.
void Tsele::Edit18Change(vcl::TObject*) { SelectRowStartingWith(StringGrid6, Edit18->Text()); }

// Serves both the double click and Button1. The pick is appended at row unitCount_, and the count
// goes up last. A municipality picked twice takes two rows.
void Tsele::StringGrid6DblClick(vcl::TObject*)
{
    const int row = StringGrid6->Row();
    const QString text = StringGrid6->Cell(0, row);
    // Covers the blank row that an empty list still has.
    if (text.isEmpty()) return;
    EnsureGridRow(StringGrid7, unitCount_ + 1);
    StringGrid7->SetCell(0, unitCount_, text);
    StringGrid7->SetCell(1, unitCount_, StringGrid6->Cell(1, row));
    ++unitCount_;
}

// Closes the gap by moving later rows up one, then blanks the last used row and lowers the
// caller's count. With count 4 and row 1, rows 2 and 3 move to 1 and 2, row 3 is blanked and count
// becomes 3. The caller must make sure that row is below count, for with count 0 the blanking
// would address row -1.
void Tsele::removeRow(vcl::TStringGrid* grid, int row, int columns, int& count)
{
    for (int r = row; r + 1 < count; ++r)
        for (int c = 0; c < columns; ++c) grid->SetCell(c, r, grid->Cell(c, r + 1));
    for (int c = 0; c < columns; ++c) grid->SetCell(c, count - 1, QString());
    --count;
}

void Tsele::Button3Click(vcl::TObject*)
{
    const int row = StringGrid7->Row();
    // Meets the condition removeRow sets. With nothing chosen, unitCount_ is 0 and row 0 already
    // fails the first test.
    if (row >= unitCount_ || StringGrid7->Cell(0, row).isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de município"));
        return;
    }
    removeRow(StringGrid7, row, 2, unitCount_);
}

// Clears the note and Edit11 even when no expression was typed. With Edit11 empty, addVariable
// refuses to add until a row is clicked again, so a click made before the search cannot be paired
// with a row of the new hits.
bool Tsele::queryTyped()
{
    Memo1->Lines()->Clear();
    Edit11->SetText(QString());
    if (!Edit1->Text().isEmpty()) return true;
    vcl::ShowMessage(QStringLiteral("Falta a expressão a ser pesquisada"));
    focusIfShown(Edit1);
    return false;
}

// Common end of both searches. With no hits it returns to the whole catalogue and reads it again,
// because the search has already cleared StringGrid1 and its rows no longer match StringGrid4. The
// typed expression stays in Edit1.
void Tsele::finishSearch(int hits)
{
    Gauge1->SetVisible(false);
    toTop(StringGrid5);
    if (hits > 0) return;
    vcl::ShowMessage(kNotFound);
    hideCount();
    searchMode();
    loadVariableList();
}

void Tsele::Button4Click(vcl::TObject*)
{
    if (!queryTyped()) return;
    auto lines = ReadVariableList(HomeDir);
    if (auto* message = std::get_if<QString>(&lines)) {
        vcl::ShowMessage(*message);
        return;
    }
    const QList<QByteArray>& list = std::get<QList<QByteArray>>(lines);
    // From here on a search narrows the hits; finishSearch switches back to Button4 if there are
    // none.
    Button5->SetVisible(true);
    Button4->SetVisible(false);
    StringGrid1->ClearCells();
    StringGrid5->ClearCells();
    focusIfShown(Edit1);
    Gauge1->SetVisible(true);
    // An empty catalogue still gives the gauge a maximum of 1.
    Gauge1->SetMaxValue(std::max(1, int(list.size())));
    Gauge1->SetProgress(0);
    const KeywordQuery q = KeywordQueryAsTyped(Edit1->Text());
    fitRows(StringGrid1, std::max(int(list.size()), kDesignVariableRows));
    int h = 0;
    for (const QByteArray& line : list) {
        if (!MatchesKeyword(CatalogueSearchText(line), q)) continue;
        const ComparisonVariable v = ParseVariableListLine(line);
        EnsureGridRow(StringGrid5, h);
        StringGrid5->SetCell(0, h, v.description);
        setRecord(StringGrid1, h, v);
        ++h;
    }
    Gauge1->SetProgress(int(list.size()));
    showCount(h);
    // Cuts off rows left from a longer earlier result; with no hits one blank row remains.
    fitRows(StringGrid5, h);
    StringGrid4->SetVisible(false);
    StringGrid5->SetVisible(true);
    finishSearch(h);
}

// Narrows the hits held in StringGrid1. As that grid is both source and target, matches are first
// gathered in StringGrid2 and copied back once the scan is over. Unlike Button4Click it compares
// the description, not the text made by CatalogueSearchText.
void Tsele::Button5Click(vcl::TObject*)
{
    if (!queryTyped()) return;
    const KeywordQuery q = KeywordQueryAsTyped(Edit1->Text());
    StringGrid2->ClearCells();
    // Counts the rows of the grid, not the hits, so blank rows after the last hit are scanned as
    // well.
    const int rows = StringGrid1->RowCount();
    Gauge1->SetVisible(true);
    Gauge1->SetMaxValue(std::max(1, rows));
    fitRows(StringGrid2, std::max(rows, kDesignVariableRows));
    int found = 0;
    for (int r = 0; r < rows; ++r) {
        // Only the first 199 characters are compared, and the shortened text replaces the copied
        // description below. A description of 250 characters is therefore 199 long in the list and
        // in later picks.
        const QString description = StringGrid1->Cell(0, r).left(199);
        if (!MatchesKeyword(description, q)) continue;
        for (int c = 0; c < kRecordColumns; ++c) StringGrid2->SetCell(c, found, StringGrid1->Cell(c, r));
        StringGrid2->SetCell(0, found, description);
        ++found;
    }
    Gauge1->SetProgress(rows);
    showCount(found);
    StringGrid5->ClearCells();
    // Without this, records of the earlier, longer result would stay below the new hits and be
    // scanned by the next narrowing.
    StringGrid1->ClearCells();
    fitRows(StringGrid5, found);
    for (int r = 0; r < found; ++r) {
        StringGrid5->SetCell(0, r, StringGrid2->Cell(0, r));
        for (int c = 0; c < kRecordColumns; ++c) StringGrid1->SetCell(c, r, StringGrid2->Cell(c, r));
    }
    finishSearch(found);
}

// Enter acts as the visible search button, so it starts a new search or narrows the hits just as a
// click would.
void Tsele::Edit1KeyPress(vcl::TObject* Sender, char16_t& Key)
{
    if (Key != kEnterKey) return;
    if (Button5->Visible())
        Button5Click(Sender);
    else if (Button4->Visible())
        Button4Click(Sender);
}

// Takes the note file name from StringGrid1 at the clicked row, which works only while both grids
// are in step. A row without a name empties Edit11 and leaves the old note on view. If the note
// cannot be read, Edit11 stays filled and the variable can still be added.
void Tsele::variableClick(vcl::TStringGrid* list)
{
    Edit11->SetText(StringGrid1->Cell(1, list->Row()));
    if (Edit11->Text().isEmpty()) return;
    Memo1->Lines()->Clear();
    auto note = ReadVariableNote(HomeDir, Edit11->Text());
    if (auto* message = std::get_if<QString>(&note)) {
        vcl::ShowMessage(*message);
        return;
    }
    Memo1->Lines()->setStringList(std::get<QStringList>(note));
}

void Tsele::StringGrid4Click(vcl::TObject*) { variableClick(StringGrid4); }
void Tsele::StringGrid5Click(vcl::TObject*) { variableClick(StringGrid5); }

// Needs a click first, since variableClick is what fills Edit11. The description comes from the
// shown list and the other three columns from StringGrid1 at the same row. A variable added twice
// takes two rows.
void Tsele::addVariable(vcl::TStringGrid* list)
{
    if (Edit11->Text().isEmpty()) return;
    const int row = list->Row();
    EnsureGridRow(StringGrid8, variableCount_ + 1);
    StringGrid8->SetCell(0, variableCount_, list->Cell(0, row));
    for (int c = 1; c < kChosenColumns; ++c)
        StringGrid8->SetCell(c, variableCount_, StringGrid1->Cell(c, row));
    ++variableCount_;
}

void Tsele::StringGrid4DblClick(vcl::TObject*) { addVariable(StringGrid4); }
void Tsele::StringGrid5DblClick(vcl::TObject*) { addVariable(StringGrid5); }
// Asks for the visible list, because the hidden one keeps a row of its own that does not belong to
// the present records.
void Tsele::Button2Click(vcl::TObject*) { addVariable(ShownList()); }

// Works like Button3Click, but moves all four record columns so that a description keeps its own
// field number and flag.
void Tsele::Button6Click(vcl::TObject*)
{
    const int row = StringGrid8->Row();
    if (row >= variableCount_ || StringGrid8->Cell(0, row).isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de variável"));
        return;
    }
    removeRow(StringGrid8, row, kChosenColumns, variableCount_);
}

// Drops the search and reloads the catalogue; the chosen municipalities and variables are kept.
void Tsele::SpeedButton6Click(vcl::TObject*)
{
    clearListSelection();
    Memo1->Lines()->Clear();
    // Must come before searchMode, which shows StringGrid4 again and would make this test false
    // every time.
    if (!StringGrid4->Visible()) VariableFieldNumber = 0; // SearchHitCount
    VariableSource = 0;                                   // PickSource
    hideCount();
    focusIfShown(Edit1);
    searchMode();
    loadVariableList();
    Edit1->SetText(QString());
}

// Empties the chosen lists as well as the search. The counts have to be zeroed along with the
// grids: if unitCount_ stayed at 3, the next pick would land in row 3 under three blank rows.
void Tsele::SpeedButton2Click(vcl::TObject*)
{
    hideCount();
    unitCount_ = variableCount_ = 0;
    clearListSelection();
    Edit18->SetText(QString());
    Memo1->Lines()->Clear();
    VariableFieldNumber = 0; // SearchHitCount
    VariableSource = 0;      // PickSource
    focusIfShown(Edit1);
    searchMode();
    loadVariableList();
    Edit1->SetText(QString());
    StringGrid7->ClearCells();
    StringGrid8->ClearCells();
    fitRows(StringGrid7, 1);
    fitRows(StringGrid8, 1);
}

// Builds the comparison from the picks. Both counts are checked first, as the code below takes the
// last variable of the list. If the data cannot be read, the sheet is left as it was and junta is
// not shown.
void Tsele::SpeedButton3Click(vcl::TObject*)
{
    if (unitCount_ == 0) {
        vcl::ShowMessage(QStringLiteral("Selecione um município"));
        return;
    }
    if (variableCount_ == 0) {
        vcl::ShowMessage(QStringLiteral("Selecione uma variável"));
        return;
    }
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const QList<ComparisonUnit> units = SelectedMunicipalities();
    const QList<ComparisonVariable> variables = ChosenVariables();
    // One step for each pair of municipality and variable: 3 municipalities and 4 variables make
    // 12. The callback passed to the read moves the gauge on by one.
    Gauge1->SetMaxValue(std::max(1, int(units.size() * variables.size())));
    Gauge1->SetProgress(0);
    Gauge1->SetVisible(true);
    auto columns = ReadComparisonColumns(HomeDir, units, variables, [this] { Gauge1->AddProgress(1); });
    Gauge1->SetVisible(false);
    if (auto* message = std::get_if<QString>(&columns)) {
        // Restored before the message, so the hourglass does not stay while the user reads it.
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(*message);
        return;
    }
    // Keeps the first three characters of the last chosen variable's field number; "01234" gives
    // "012". The check on variableCount_ above guarantees that back() has an element.
    Edit8->SetText(variables.back().fieldNumber.left(3));
    WriteComparisonSheet(*junta->F1Book1, units, std::get<std::vector<ComparisonColumn>>(columns));
    vcl::ShowMessage(QStringLiteral("Variáveis incluídas na planilha"));
    vcl::Screen->SetCursor(vcl::crDefault);
    junta->Show();
}

void Tsele::SpeedButton4Click(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    OpenHelpTopic(QStringLiteral("selmunvar"));
}

void Tsele::SpeedButton5Click(vcl::TObject*) { ShowVariablePicture(); }

void Tsele::SpeedButton1Click(vcl::TObject*) { Close(); }

} // namespace census
