/*
 * Builds the controls that both catalogue windows share and runs the catalogue over them. Loading,
 * searching, showing all and choosing a group each read the catalogue file again, while a
 * refinement works on the rows already held. Row r of the shown list and row r of the record grid
 * must describe the same variable, because a row click takes its table and data flag from the
 * record grid. A click then moves the shared table names, DataDir and the current directory to
 * that table. A non-null cornerNotes marks the indicator window, whose click follows other rules.
 */
#include "chooser/CatalogueWindow.h"

#include "common/FormSupport.h"
#include "common/KeywordSearch.h"
#include "common/LevelEntry.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "common/IndicatorState.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QFileInfo>
#include <QSet>

namespace census {

namespace {

// The lists hold at least the rows they were designed with.
constexpr int kDesignListRows = 5000;
constexpr int kDesignGroupRows = 1500;
constexpr int kGaugeSteps = 1000;
constexpr int kGroupLineWidth = 199;
// Blank rows left below the last result: 12 hits give a grid of 17 rows.
constexpr int kResultRowsBeyondHits = 5;
// The width of a list's vertical scroll bar, which the corner note box
// leaves free so that the list can still be scrolled.
constexpr int kListScrollBarWidth = 17;
const QString kNotFound = QStringLiteral("palavra ou expressão não encontrada");
const QString kNoCatalogue = QStringLiteral("Nível Geográfico sem arquivo de variáveis");
const QString kNoGroupFile = QStringLiteral("Não contêm arquivo de variaveis");
const QString kUnavailable = QStringLiteral("Variável não encontrada - Arquivos não estão disponíveis");

// In the VCL, SetFocus on a hidden or disabled control raises an exception, so the form and the
// control are both asked first.
void focusIfShown(vcl::TWinControl* c)
{
    vcl::TForm* f = vcl::GetParentForm(c);
    if (f && f->Visible() && c->CanFocus()) c->SetFocus();
}

void toTop(vcl::TStringGrid* g)
{
    if (g->RowCount() > 0) g->SetTopRow(0);
}

// The selection goes back to the first cell rather than away, so row 0 is the current row
// afterwards.
void clearSelection(vcl::TStringGrid* g)
{
    g->SetSelection({0, 0, 0, 0});
    toTop(g);
}

// At least one row remains even for an empty list, so that row 0 exists.
void fitRows(vcl::TStringGrid* g, int rows) { g->SetRowCount(std::max(rows, 1)); }

// The catalogue lines of the file in force; none after the message when
// there is no catalogue.
std::optional<QList<QByteArray>> readCatalogue(const QString& missingMessage)
{
    const QString file = CatalogueFile();
    std::optional<QList<QByteArray>> lines;
    if (!file.isEmpty()) lines = ReadTextLines(file);
    if (!lines) {
        // A missing name and an unreadable file end alike. The cursor is put back here because a
        // caller such as SelectGroup has already set the hourglass and simply returns.
        vcl::ShowMessage(missingMessage);
        win::SetCurrentDir(DataDir);
        vcl::Screen->SetCursor(vcl::crDefault);
    }
    return lines;
}

QList<CatalogueRow> parseRows(const QList<QByteArray>& lines)
{
    QList<CatalogueRow> rows;
    rows.reserve(lines.size());
    // Each line gives one row, unreadable or not, so a row's index is also its line's index in the
    // file.
    for (const QByteArray& l : lines) rows << ParseCatalogueLine(l);
    return rows;
}

// A group file's lines, cut to the group list's width; none after the
// message when the file is in neither folder.
std::optional<QStringList> readGroupFile(const QString& name)
{
    const QString file = DataThenAppFile(name);
    std::optional<QList<QByteArray>> lines;
    if (!file.isEmpty()) lines = ReadTextLines(file);
    if (!lines) {
        vcl::ShowMessage(kNoGroupFile);
        win::SetCurrentDir(DataDir);
        vcl::Screen->SetCursor(vcl::crDefault);
        return std::nullopt;
    }
    QStringList out;
    for (const QByteArray& l : *lines) out << win::column(l, 1, kGroupLineWidth);
    return out;
}

} // namespace

vcl::TStringGrid* MakeCatalogueGrid(vcl::TForm* w, const QString& name, int left, int top, int width,
                                    int height, int columns, bool visible)
{
    auto* g = placedControl<vcl::TStringGrid>(w, w, name, left, top, width, height);
    g->SetColCount(columns);
    g->SetRowCount(kDesignListRows);
    // Without fixed rows and columns, row 0 already holds data; the lists and the record grid are
    // filled and read from row 0.
    g->SetFixedCols(0);
    g->SetFixedRows(0);
    g->SetTopRow(0);
    g->SetRow(0);
    g->SetCol(0);
    g->SetDefaultRowHeight(kGroupListRowHeight);
    g->SetOptions(vcl::goRowSelect);
    g->SetVisible(visible);
    return g;
}

vcl::TButton* MakeFormButton(vcl::TForm* w, const QString& name, const QString& caption, bool visible)
{
    // The form is both owner, which frees the button, and parent, which displays it. Placing the
    // button is left to the caller.
    auto* b = new vcl::TButton(w);
    b->Name = name;
    b->SetParent(w);
    b->SetCaption(caption);
    b->SetVisible(visible);
    return b;
}

vcl::TComboBox* MakeListCombo(vcl::TForm* w, const QString& name, int left, int top, int width)
{
    auto* c = placedControl<vcl::TComboBox>(w, w, name, left, top, width, 21);
    c->SetStyle(vcl::csDropDownList);
    return c;
}

vcl::TSpeedButton* MakeToolButton(vcl::TForm* w, vcl::TPanel* panel, const QString& name, int left,
                                  const QString& caption, const QString& hint)
{
    vcl::TSpeedButton* b = makeSpeedButton(w, panel, name, left, 2, hint);
    // The width follows the caption's length: "Retorna" has more than two characters and gets 70
    // pixels, "X" gets 25.
    b->SetBounds(left, 2, caption.size() > 2 ? 70 : 25, 24);
    b->SetCaption(caption);
    return b;
}

vcl::TSpeedButton* MakeHiddenToolButton(vcl::TForm* w, vcl::TPanel* panel, const QString& name)
{
    vcl::TSpeedButton* b = makeSpeedButton(w, panel, name, 0, 0, QString());
    b->SetVisible(false);
    return b;
}

vcl::TPanel* MakeToolPanel(vcl::TForm* w, const std::vector<ToolPanelButton>& buttons)
{
    // The button pointers are written straight into the window's own members through the addresses
    // in the list, so these members are usable as soon as the panel is returned.
    vcl::TPanel* panel = makePanel(w, w, QStringLiteral("Panel1"), 0, 0, 604, 28);
    for (const ToolPanelButton& b : buttons) {
        if (!b.caption.isEmpty()) {
            *b.button = MakeToolButton(w, panel, b.name, b.left, b.caption, b.hint);
            continue;
        }
        *b.button = MakeHiddenToolButton(w, panel, b.name);
        // Hidden buttons are made with an empty hint, so one that was given has to be set
        // afterwards.
        if (!b.hint.isEmpty()) (*b.button)->SetHint(b.hint);
    }
    return panel;
}

QueryAndLevelRows MakeQueryAndLevelRows(vcl::TForm* w, const QString& promptName,
                                        const QString& levelLabelName, const QString& yearLabelName)
{
    QueryAndLevelRows r;
    r.prompt = makeLabel(
        w, w, promptName,
        QStringLiteral("Clique no tema ou digite a palavra-chave  da  variável a ser pesquisada:"), 8, 32);
    r.query = makeEdit(w, w, QStringLiteral("Edit1"), true);
    r.query->SetBounds(8, 48, 380, 21);
    r.search = MakeFormButton(w, QStringLiteral("Button4"), QStringLiteral("Busca"), true);
    r.search->SetBounds(392, 48, 60, 21);
    // Both "Busca" buttons occupy the same rectangle, so only one may be visible at a time. Search
    // swaps in this one and resetToAll swaps the first one back.
    r.refine = MakeFormButton(w, QStringLiteral("Button5"), QStringLiteral("Busca"), false);
    r.refine->SetBounds(392, 48, 60, 21);
    r.restart = MakeFormButton(w, QStringLiteral("Button1"), QStringLiteral("recomeça pesquisa"), false);
    r.levelLabel = makeLabel(w, w, levelLabelName, QStringLiteral("Nivél Geográfico:"), 8, 77);
    // The year list shows its entries whole: the period and, at its end,
    // the two-character year code.
    r.levels = MakeListCombo(w, QStringLiteral("ComboBox2"), 100, 74, 222);
    // Runs parallel to the level list: entry i here is the key of the level caption at index i.
    // Sorting or filtering one list alone would break the pairing.
    r.keys = MakeListCombo(w, QStringLiteral("ComboBox3"), 100, 74, 222);
    r.keys->SetVisible(false);
    r.yearLabel = makeLabel(w, w, yearLabelName, QStringLiteral("Ano Malha Digital:"), 328, 77);
    r.years = MakeListCombo(w, QStringLiteral("ComboBox1"), 430, 74, 172);
    r.files = hiddenControl<vcl::TFileListBox>(w, QStringLiteral("FileListBox1"));
    r.files->SetMask(QStringLiteral("VAR*.TXT"));
    // The folder is the one current at construction; a later change of the current directory does
    // not move this list by itself.
    r.files->SetDirectory(win::GetCurrentDir());
    return r;
}

void SelectYearOfCurrentTable(vcl::TComboBox* years)
{
    // The first entry stays selected when no code matches; an empty list gets -1, no selection.
    years->SetItemIndex(years->Items()->Count() > 0 ? 0 : -1);
    // For a table "setor91.dbf", dropping the last four characters leaves "setor91", whose last
    // two give the code "91".
    const QString code = BaseDbfName.left(BaseDbfName.size() - 4).right(2);
    for (int i = 0; i < years->Items()->Count(); ++i)
        if (years->Items()->Strings(i).mid(28, 2) == code) {
            years->SetItemIndex(i);
            break;
        }
}

SelectionTypeMenu MakeSelectionTypeMenu(vcl::TForm* w)
{
    SelectionTypeMenu m;
    m.menu = new vcl::TPopupMenu(w);
    m.menu->Name = QStringLiteral("PopupMenu1");
    m.byBase = new vcl::TMenuItem(w);
    m.byBase->Name = QStringLiteral("SeleaoporBasedeinformao1");
    m.byBase->SetCaption(QStringLiteral("Seleçao por Base de informação "));
    m.byTheme = new vcl::TMenuItem(w);
    m.byTheme->Name = QStringLiteral("SeleaoporTema1");
    m.byTheme->SetCaption(QStringLiteral("Seleçao por Tema"));
    m.menu->Items()->Add(m.byBase);
    m.menu->Items()->Add(m.byTheme);
    return m;
}

// The control pointers are copied, not owned. They must be filled in before this call, since a
// control that the window creates later would not reach the copy, and they must outlive this
// object.
CatalogueWindow::CatalogueWindow(const CatalogueControls& controls, std::function<void()> reload,
                                 TableMatch match, HoverMeasure hover)
    : c_(controls), reload_(std::move(reload)), match_(match), hover_(hover)
{}

// The visibility of the results grid is the only record of which list is in use. Search turns it
// on and resetToAll turns it off.
vcl::TStringGrid* CatalogueWindow::ShownList() const { return c_.hits->Visible() ? c_.hits : c_.all; }

void CatalogueWindow::clearLists(std::initializer_list<vcl::TStringGrid*> grids)
{
    for (vcl::TStringGrid* g : grids) g->ClearCells();
}

// Fixes the column order of the record grid: description, table, field number, data flag, type
// flag. Refine copies by these numbers and RowClick reads columns 1 and 3, so a change here must
// be made there too.
void CatalogueWindow::setRecord(int row, const CatalogueRow& r)
{
    c_.records->SetCell(0, row, r.description);
    c_.records->SetCell(1, row, r.tableFile);
    c_.records->SetCell(2, row, r.fieldNumber);
    c_.records->SetCell(3, row, r.dataFlag);
    c_.records->SetCell(4, row, r.typeFlag);
}

void CatalogueWindow::showCount(int n)
{
    c_.count->SetText(QString::number(n));
    // The cast gives the braced list a single element type; without it the edit box and the two
    // plain controls would not deduce to one.
    for (vcl::TControl* ctl : {c_.countLabel, static_cast<vcl::TControl*>(c_.count), c_.countUnit})
        ctl->SetVisible(true);
}

// Fills the full list and the record grid side by side, row i in both. The shared lists are
// optional because ShowAll leaves them as they are, while a load or a group selection replaces
// them, again in the same order.
void CatalogueWindow::listRows(const QList<CatalogueRow>& rows, bool withSharedLists)
{
    clearLists({c_.hits, c_.all, c_.records, c_.scratch});
    const int n = int(rows.size());
    fitRows(c_.all, std::max(n, kDesignListRows));
    // One row more than the data, because Refine leaves out the record grid's last row. With 6,000
    // variables the grid has 6,001 rows and all 6,000 are examined.
    fitRows(c_.records, std::max(n + 1, kDesignListRows));
    QStringList descriptions, tables, flags;
    for (int i = 0; i < n; ++i) {
        c_.all->SetCell(0, i, rows[i].description);
        setRecord(i, rows[i]);
        descriptions << rows[i].description;
        tables << rows[i].tableFile;
        flags << rows[i].dataFlag;
    }
    if (withSharedLists) {
        Form1->ListBox4->Items()->setStringList(descriptions);
        SetVariableCatalogueLists(tables, flags);
    }
    toTop(c_.records);
    toTop(c_.hits);
    c_.query->SetText(QString());
}

bool CatalogueWindow::queryTyped()
{
    // The notes go before the check, so even a refused search empties them. A query of blanks
    // alone counts as typed.
    c_.notes->Lines()->Clear();
    if (c_.cornerNotes) c_.cornerNotes->Lines()->Clear();
    if (c_.remark) c_.remark->SetText(QString());
    if (!c_.query->Text().isEmpty()) return true;
    vcl::ShowMessage(QStringLiteral("Falta a expressão a ser pesquisada"));
    focusIfShown(c_.query);
    return false;
}

void CatalogueWindow::alignCombosWithData()
{
    const int level = c_.levels->Items()->IndexOf(LevelCaption);
    // IndexOf ignores case in the VCL, so the entry found is compared once more exactly. An entry
    // differing only in case leaves the level list and GeoFileName alone.
    if (level >= 0 && c_.levels->Items()->Strings(level) == LevelCaption) {
        c_.levels->SetItemIndex(level);
        if (level < c_.keys->Items()->Count()) GeoFileName = c_.keys->Items()->Strings(level);
    }
    SelectYearOfCurrentTable(c_.years);
}

bool CatalogueWindow::LoadLists()
{
    const std::optional<QList<QByteArray>> lines = readCatalogue(kNoCatalogue);
    if (!lines) {
        // Without a catalogue the lists keep their rows, and only the level and year selections
        // are brought back to the data in force.
        alignCombosWithData();
        return false;
    }
    // The variables are listed before the group files are read. A false return caused by a missing
    // group file therefore still leaves the new variables and shared lists in place.
    listRows(parseRows(*lines), true);
    // The theme groups.
    const std::optional<QStringList> themes = readGroupFile(QStringLiteral("tema.txt"));
    if (!themes) return false;
    const std::optional<QStringList> members = readGroupFile(QStringLiteral("var_geral_tema.txt"));
    if (!members) return false;
    // Groups and membership lines are replaced only once both files have been read, so they stay a
    // matching pair when either is missing.
    c_.groups->ClearCells();
    fitRows(c_.groups, std::max(int(themes->size()), kDesignGroupRows));
    for (int i = 0; i < themes->size(); ++i) c_.groups->SetCell(0, i, (*themes)[i]);
    c_.members->Items()->setStringList(*members);
    return true;
}

// Searches the whole catalogue file, not the rows on screen, so an earlier group selection does
// not limit the results. The query and the file are checked before the buttons and lists change.
void CatalogueWindow::Search()
{
    if (!queryTyped()) return;
    const std::optional<QList<QByteArray>> lines = readCatalogue(kNoCatalogue);
    if (!lines) return;
    c_.refine->SetVisible(true);
    c_.search->SetVisible(false);
    clearLists({c_.records, c_.hits});
    focusIfShown(c_.query);
    c_.gauge->SetVisible(true);
    c_.gauge->SetMaxValue(kGaugeSteps);
    c_.gauge->SetProgress(0);
    const KeywordQuery q = MakeKeywordQuery(c_.query->Text());
    c_.all->SetVisible(true);
    c_.hits->SetVisible(false);
    c_.scratch->SetVisible(false);
    // Sized for the case that every line matches, plus the one row that Refine skips.
    fitRows(c_.records, std::max(int(lines->size()) + 1, kDesignListRows));
    int h = 0;
    for (const QByteArray& line : *lines) {
        // The test runs on the line's search text, and only a matching line is parsed into its
        // fields.
        if (MatchesKeyword(CatalogueSearchText(line), q)) {
            const CatalogueRow r = ParseCatalogueLine(line);
            c_.hits->SetCell(0, h, r.description);
            // The same index h is used for the result and its record, which keeps a click on
            // result h on the right table.
            setRecord(h, r);
            ++h;
        }
        c_.gauge->AddProgress(1);
    }
    showCount(h);
    fitRows(c_.hits, h + kResultRowsBeyondHits);
    // The full list stays visible during the scan and is exchanged for the results only when they
    // are complete.
    c_.all->SetVisible(false);
    c_.hits->SetVisible(true);
    c_.gauge->SetMaxValue(1);
    if (h == 0) {
        vcl::ShowMessage(kNotFound);
        // The reload comes after the message and the swap of lists, so it has the last word on
        // what is shown.
        reload_();
    }
    toTop(c_.records);
    toTop(c_.all);
    c_.gauge->SetVisible(false);
}

// Narrows the current rows instead of reading the file, so each further run works on what the
// previous one left. It does not switch lists itself and counts on Search having shown the
// results.
void CatalogueWindow::Refine()
{
    if (!queryTyped()) return;
    c_.gauge->SetVisible(true);
    c_.gauge->SetMaxValue(kGaugeSteps);
    const KeywordQuery q = MakeKeywordQuery(c_.query->Text());
    c_.scratch->ClearCells();
    // Every row of the record grid but its last.
    const int rows = c_.records->RowCount() - 1;
    int found = 0;
    for (int r = 0; r < rows; ++r) {
        c_.gauge->AddProgress(1);
        // Only the description, cut to 199 characters, is tested here, whereas Search tests the
        // text that CatalogueSearchText makes from the line.
        const QString description = c_.records->Cell(0, r).left(199);
        if (!MatchesKeyword(description, q)) continue;
        c_.scratch->SetCell(0, found, description);
        c_.scratch->SetCell(1, found, c_.records->Cell(1, r).left(35));
        c_.scratch->SetCell(2, found, c_.records->Cell(2, r).left(3));
        c_.scratch->SetCell(3, found, c_.records->Cell(3, r).left(1));
        c_.scratch->SetCell(4, found, c_.records->Cell(4, r).left(1));
        ++found;
    }
    showCount(found);
    // The matches wait in the scratch grid because the record grid is both source and target;
    // clearing it any earlier would lose rows not yet examined.
    clearLists({c_.hits, c_.records});
    fitRows(c_.hits, found + kResultRowsBeyondHits);
    for (int r = 0; r < found; ++r) {
        c_.hits->SetCell(0, r, c_.scratch->Cell(0, r));
        // All five columns move together, so the record of row r again belongs to result r.
        for (int col = 0; col < 5; ++col) c_.records->SetCell(col, r, c_.scratch->Cell(col, r));
    }
    if (found == 0) {
        vcl::ShowMessage(kNotFound);
        reload_();
    }
    toTop(c_.records);
    toTop(c_.hits);
    c_.gauge->SetVisible(false);
}

void CatalogueWindow::QueryKeyPress(char16_t& key)
{
    // 13 is the carriage return that Enter sends; other keys pass through unchanged.
    if (key != 13) return;
    if (c_.refine->Visible())
        Refine();
    else if (c_.search->Visible())
        Search();
}

// Returns the window to its state before a search, without touching the rows. The callers fill the
// list afterwards.
void CatalogueWindow::resetToAll()
{
    clearSelection(c_.all);
    clearSelection(c_.hits);
    c_.notes->Lines()->Clear();
    if (c_.cornerNotes) c_.cornerNotes->Lines()->Clear();
    if (c_.remark) c_.remark->SetText(QString());
    // Has to run before the full list is made visible below: the field number is dropped only when
    // the window was showing something else.
    if (!c_.all->Visible()) VariableFieldNumber = 0;
    VariableSource = 0;
    focusIfShown(c_.query);
    c_.search->SetVisible(true);
    c_.refine->SetVisible(false);
    c_.all->SetVisible(true);
    c_.hits->SetVisible(false);
}

void CatalogueWindow::ShowAll()
{
    for (vcl::TControl* ctl : {c_.countLabel, static_cast<vcl::TControl*>(c_.count), c_.countUnit})
        ctl->SetVisible(false);
    // The reset comes first, so with a missing catalogue the full list appears with the rows it
    // already held.
    resetToAll();
    const std::optional<QList<QByteArray>> lines = readCatalogue(kNoCatalogue);
    if (!lines) return;
    listRows(parseRows(*lines), false);
}

// Changes the grouping and its membership file together: "tema.txt" goes with "var_geral_tema.txt"
// and "base.txt" with "var_geral.txt". An unreadable group file leaves the former grouping
// untouched.
void CatalogueWindow::LoadGroups(GroupKind kind)
{
    const bool theme = kind == GroupKind::Theme;
    const std::optional<QStringList> groups =
        readGroupFile(theme ? QStringLiteral("tema.txt") : QStringLiteral("base.txt"));
    if (!groups) return;
    clearSelection(c_.groups);
    c_.groups->ClearCells();
    fitRows(c_.groups, std::max(int(groups->size()), kDesignGroupRows));
    for (int i = 0; i < groups->size(); ++i) c_.groups->SetCell(0, i, (*groups)[i]);
    const std::optional<QStringList> members =
        readGroupFile(theme ? QStringLiteral("var_geral_tema.txt") : QStringLiteral("var_geral.txt"));
    if (!members) return;
    c_.members->Items()->setStringList(*members);
    c_.groupHeading->SetCaption(theme ? QStringLiteral("Seleção por Tema")
                                      : QStringLiteral("Seleção por Base de Informação"));
    // Lists every variable again, so that no selection made under the former grouping remains.
    ShowAll();
}

// Lists the variables whose table belongs to the current group. The group's code picks membership
// lines, these give table names for the current level, and the catalogue is filtered by those
// names.
void CatalogueWindow::SelectGroup()
{
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (GeoFileName == QLatin1String("municipio")) GeoFileName = QStringLiteral("Brasilmunicipio");
    const QString code = GroupCodeOf(c_.groups->Cell(0, c_.groups->Row()));
    // This code stands for no restriction, so the membership lines are not consulted.
    if (code == kAllVariablesGroup) {
        ShowAll();
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    resetToAll();
    const std::optional<QList<QByteArray>> lines = readCatalogue(kNoGroupFile);
    if (!lines) return;
    // The level key now follows the current table's name, replacing whatever it held while the
    // catalogue was read. The stem derived from it completes the member names below.
    GeoFileName = LevelKeyOf(BaseDbfName);
    const QString stem = LevelStemOf(GeoFileName);
    // The member names of the group, case ignored.
    QSet<QString> names;
    for (const QString& m : c_.members->Items()->toStringList())
        if (GroupCodeOf(m) == code) names.insert(win::AnsiLowerCase(GroupMemberName(m, stem)));
    QList<CatalogueRow> rows;
    for (const QByteArray& line : *lines) {
        const CatalogueRow r = ParseCatalogueLine(line);
        // The table name is padded with blanks to 35 characters, or cut there, before the lookup:
        // a name of nine characters gets 26 blanks. GroupMemberName must deliver the same shape,
        // or nothing matches.
        if (names.contains(win::AnsiLowerCase(r.tableFile.leftJustified(35, QLatin1Char(' '), true))))
            rows << r;
    }
    listRows(rows, true);
    vcl::Screen->SetCursor(vcl::crDefault);
    // An empty first description is taken as a group without variables.
    if (!c_.all->Cell(0, 0).isEmpty()) return;
    if (const std::optional<QString> fallback = GroupFallbackQuery(code)) {
        // The text is set after listRows, which empties the query box. Search then runs over the
        // whole catalogue as if the user had typed it.
        c_.query->SetText(*fallback);
        Search();
        return;
    }
    vcl::ShowMessage(
        QStringLiteral("Não exite variável para esta seleção - serão visualizada todas as variáveis"));
    ShowAll();
}

void CatalogueWindow::GroupListMouseMove(int y)
{
    // The visible row under the mouse, counted from the top of the list. With rows of 18 pixels, y
    // = 40 gives 2; if the list is scrolled to row 10, grid row 12 becomes current. A position
    // past the last row leaves the current row alone.
    hoverRow_ = y / kGroupListRowHeight;
    const int row = hoverRow_ + c_.groups->TopRow();
    if (row >= 0 && row < c_.groups->RowCount()) c_.groups->SetRow(row);
    PlaceHoverPanel();
}

void CatalogueWindow::PlaceHoverPanel()
{
    // Either the width the list has now or its design width is measured, as chosen at
    // construction. The panel keeps its own height.
    const int listWidth = hover_ == HoverMeasure::Shown ? c_.groups->Width() : kGroupListDesignWidth;
    const HoverPanel p = HoverPanelFor(c_.groups->Cell(0, c_.groups->Row()), hoverRow_, c_.groups->Left(),
                                       c_.groups->Top(), listWidth, c_.form->Font()->Size(), hover_);
    c_.hover->SetBounds(p.left, p.top, p.width, c_.hover->Height());
    c_.hover->SetCaption(p.caption);
    c_.hover->SetVisible(p.visible);
}

void CatalogueWindow::HideHoverPanel() { c_.hover->SetVisible(false); }

// Searches the tree below the application folder for the row's table. On failure it marks the
// variable unavailable and copies the saved names back, so that the shared state names the earlier
// table again; the caller only has to return.
std::optional<QString> CatalogueWindow::locateTable(const std::optional<TableNames>& names)
{
    std::optional<QString> found;
    if (names && win::DirectoryExists(AppDir)) found = tables_.Find(AppDir, names->dictionaryName(), match_);
    if (found) return found;
    vcl::ShowMessage(kUnavailable);
    VariableUnavailable = 1;
    // Only the consultation window makes this distinction: a saved table whose name starts with
    // "ind" sends the current directory to the application folder, others to DataDir.
    const bool indicatorTable = !c_.cornerNotes && SavedBaseFileName.startsWith(QLatin1String("ind"));
    win::SetCurrentDir(indicatorTable ? AppDir : DataDir);
    // With no saved table the names in force stay as they are, rather than being overwritten with
    // empty ones.
    if (!SavedBaseFileName.isEmpty()) {
        BaseFileName = SavedBaseFileName;
        BaseDbfName = SavedBaseDbfName;
        DictionaryFile = SavedDictionaryFile;
        SourceNoteFile = SavedSourceNoteFile;
    }
    vcl::Screen->SetCursor(vcl::crDefault);
    return std::nullopt;
}

void CatalogueWindow::showNotes(const QString& file)
{
    const std::optional<QList<QByteArray>> lines = ReadTextLines(file);
    if (!lines) return;
    const SourceNotes notes = RouteSourceNotes(*lines, c_.remark != nullptr);
    // Lines are added, not replaced, so the caller must empty the boxes first.
    for (const QString& s : notes.sources) Form7->Memo2->Lines()->Add(s);
    // A null remark means none was found and leaves the box alone; an empty but non-null one is
    // still written.
    if (c_.remark && !notes.remark.isNull()) c_.remark->SetText(notes.remark);
    if (!notes.note) return;
    // Either window lacks some of these boxes, hence the null test.
    for (vcl::TMemo* m : {Form1->Memo2, c_.notes, c_.cornerNotes})
        if (m) m->Lines()->Add(*notes.note);
    // The corner box is shown only while it holds a note.
    if (c_.cornerNotes) c_.cornerNotes->SetVisible(true);
}

bool CatalogueWindow::RowClick(vcl::TStringGrid* clicked)
{
    // The record grid matches the visible list only, so a click reported by the other list would
    // pick a wrong table.
    if (clicked != ShownList()) return false;
    const bool indicatorWindow = c_.cornerNotes != nullptr;
    // Places the box inside the list's right edge, clear of the scroll bar. For a list at left 8,
    // 600 wide, and a box 200 wide, the left edge is 8 + 600 - 17 - 200 - 2 = 389.
    if (indicatorWindow)
        c_.cornerNotes->SetBounds(c_.all->Left() + c_.all->Width() - kListScrollBarWidth -
                                      c_.cornerNotes->Width() - 2,
                                  c_.all->Top() + 2, c_.cornerNotes->Width(), c_.cornerNotes->Height());
    const bool allList = clicked == c_.all;
    const int row = clicked->Row();
    const QString description = clicked->Cell(0, row);
    const QString table = c_.records->Cell(1, row);
    const QString flag = c_.records->Cell(3, row);
    // The windows recognise a blank row differently: this one by its missing table, the
    // consultation window by an empty description in the full list. Neither shows a message for
    // it.
    if (indicatorWindow && table.isEmpty()) return false;
    if (!indicatorWindow && allList && description.isEmpty()) return false;
    // A data flag is one digit; a row without one is unavailable.
    if (flag.size() != 1 || flag[0] < QLatin1Char('0') || flag[0] > QLatin1Char('9')) {
        if (!indicatorWindow) VariableUnavailable = 1;
        vcl::ShowMessage(QStringLiteral("Variável não disponível"));
        return false;
    }
    if (table.isEmpty()) return false;
    // The consultation window empties its boxes before the search, so they stay empty if the table
    // is not found. The indicator window does so only after finding it.
    if (!indicatorWindow) {
        Form7->Memo2->Lines()->Clear();
        Form1->Memo2->Lines()->Clear();
        c_.notes->Lines()->Clear();
        if (c_.remark) c_.remark->SetText(QString());
    }
    vcl::Screen->SetCursor(vcl::crHourGlass);
    // The table below the application folder; a name that is no plain file
    // name, or a table found nowhere, makes the variable unavailable.
    const std::optional<TableNames> names = TableNamesOf(table);
    const std::optional<QString> found = locateTable(names);
    // A result exists only if the names do, since locateTable searches for nothing without them;
    // the names can therefore be dereferenced below.
    if (!found) return false;
    BaseFileName = names->BaseFileName;
    BaseDbfName = names->BaseDbfName;
    DictionaryFile = names->DictionaryFile;
    SourceNoteFile = names->SourceNoteFile;
    vcl::Screen->SetCursor(vcl::crDefault);
    // In the consultation window a non-zero IndicatorColumn selects the application folder, even
    // though the table may have been found deeper in the tree.
    DataDir = IndicatorColumn != 0 && !indicatorWindow ? AppDir : QFileInfo(*found).absolutePath();
    win::SetCurrentDir(DataDir);
    if (!indicatorWindow) {
        ThemeName = QString();
        // Missing notes leave the boxes empty.
        showNotes(DataDir + SourceNoteFile);
        return true;
    }
    // The indicator window: the notes of the data folder or of the
    // application folder; a table without notes cannot be loaded.
    for (vcl::TMemo* m : {Form7->Memo2, Form1->Memo2, c_.notes, c_.cornerNotes}) m->Lines()->Clear();
    // Hidden until showNotes finds a note for it, so the previous row's box does not linger.
    c_.cornerNotes->SetVisible(false);
    QString notes;
    // The data folder is tried first, and the application folder counts only if nothing was found
    // there.
    for (const QString& folder : {DataDir, AppDir})
        if (notes.isEmpty() && win::FileExists(folder + SourceNoteFile)) notes = folder + SourceNoteFile;
    // At this point the table names and DataDir already belong to the clicked row, and they remain
    // so after the false return.
    if (notes.isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não contêm tabela de indicadores"));
        win::SetCurrentDir(DataDir);
        vcl::Screen->SetCursor(vcl::crDefault);
        return false;
    }
    showNotes(notes);
    return true;
}

// Undoes a refused level choice: the list returns to the entry matching GeoFileName, and the table
// names are derived again from the names in force. For "setor91" they become "dtb_setor91",
// "xls_setor91" and so on. Without a match the list selection stays.
void CatalogueWindow::RestoreLevel()
{
    const int match = MatchingLevelIndex(c_.keys->Items()->toStringList(), GeoFileName);
    if (match >= 0) c_.levels->SetItemIndex(match);
    DtbTable = QStringLiteral("dtb_") + GeoFileName;
    XlsTable = QStringLiteral("xls_") + GeoFileName;
    IndTable = QStringLiteral("ind_") + GeoFileName;
    VarTable = QStringLiteral("var_") + GeoFileName;
    IndicatorGeoName = GeoFileName;
    LevelBaseName = BaseFileName;
    const TableNames main = MainTableNames(LevelBaseName);
    BaseDbfName = main.BaseDbfName;
    DictionaryFile = main.DictionaryFile;
    SourceNoteFile = main.SourceNoteFile;
}

void CatalogueWindow::LevelChange(const std::function<void()>& afterChange)
{
    const int y = c_.years->ItemIndex();
    // With no entry selected, the text of the year list is used instead.
    QString year = YearCodeOf(y >= 0 ? c_.years->Items()->Strings(y) : c_.years->Text());
    const int l = c_.levels->ItemIndex();
    const QString stem = l >= 0 && l < c_.keys->Items()->Count() ? c_.keys->Items()->Strings(l) : QString();
    // Both names compared are 15 characters long. A key such as "Brasiluf" is refused, while
    // "Brasilmunicipio", with or without a suffix, passes.
    if (stem.startsWith(QLatin1String("Brasil")) && stem.left(15) != QLatin1String("Brasilmunicipio")) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para o nível Brasil"));
        RestoreLevel();
        return;
    }
    if (stem.left(15) == QLatin1String("DistritoFederal")) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para Distrito Federal"));
        RestoreLevel();
        return;
    }
    // These keys take no year suffix, so the code is dropped and the year list returns to its
    // first entry.
    if (IsCodeNamed(stem)) {
        c_.years->SetItemIndex(c_.years->Items()->Count() > 0 ? 0 : -1);
        year.clear();
    }
    VarTable = QStringLiteral("var_") + stem + year;
    // The key and the year code are simply joined: "regiao" with "91" gives "regiao91", and the
    // variable table above is then "var_regiao91".
    IndicatorGeoName = GeoFileName = stem + year;
    MapDbfName = BaseDbfName;
    LevelBaseName = BaseFileName;
    LoadedDictionaryFile = QStringLiteral(" ");
    SaveFileNames();
    // The reload comes last because it has to see the new level key and table names; an empty
    // callback is allowed.
    if (afterChange) afterChange();
}

} // namespace census
