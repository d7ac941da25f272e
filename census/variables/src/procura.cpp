/*
 * Fills and runs the window in which the user picks a variable of the current table and has it
 * painted on the map. Activation compares DictionaryFile with LoadedDictionaryFile; when they
 * differ, the controls are set for the kind of table and the fixed-column dictionary is spread
 * over parallel lists that share one row number. A click on a row copies that variable's details
 * into the edits and shared state, and a double click hands the painting to the thematic commands.
 * DictionaryFile, SourceNoteFile and IndicatorColumn must therefore be set before the window is
 * activated. ResetPaintedMap works the other way, returning the map and its commands to the
 * unpainted state.
 */
#include "variables/procura.h"

#include "common/DataFolderGuard.h"
#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/FileNameState.h"
#include "common/SelectionState.h"
#include "common/ThematicState.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"

#include <vcl/placement.h>

#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QFile>

namespace census {

Trea* rea = nullptr;

namespace {

// Every grid is made with this many rows and LoadDictionary stops filling at the same number, so a
// row index below it is valid in all five grids.
constexpr int kListRows = 1500;

// All grids get the same rectangle and lie on top of each other; visibility alone decides which
// one the user sees.
vcl::TStringGrid* makeGrid(Trea* owner, const QString& name, int columns, bool visible)
{
    auto* g = new vcl::TStringGrid(owner);
    g->Name = name;
    g->SetParent(owner);
    g->SetBounds(5, 188, 292, 133);
    g->SetColCount(columns);
    g->SetRowCount(kListRows);
    g->SetFixedCols(0);
    g->SetFixedRows(0);
    g->SetVisible(visible);
    return g;
}

vcl::TMemo* makeMemo(Trea* owner, const QString& name, bool visible)
{
    auto* m = new vcl::TMemo(owner);
    m->Name = name;
    m->SetParent(owner);
    m->SetVisible(visible);
    return m;
}

vcl::TButton* makeButton(Trea* owner, const QString& name, const QString& caption, bool visible)
{
    auto* b = new vcl::TButton(owner);
    b->Name = name;
    b->SetParent(owner);
    b->SetCaption(caption);
    b->SetVisible(visible);
    return b;
}

// Every line of a text file as raw bytes, the last one included; an empty
// file gives one empty line. Raises the input/output error when the file
// cannot be read.
QList<QByteArray> readAllLines(const QString& file)
{
    // The path is resolved only for opening; the error below names the file as the caller gave it.
    QFile f(win::resolvePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw win::EInOutError(QStringLiteral("File not found: %1").arg(file), 2);
    // Splitting at the line feed leaves an empty last piece when the file ends with one:
    // "a\r\nb\r\n" gives "a\r", "b\r" and "". The next step drops that piece, and the loop then
    // cuts the carriage returns, leaving "a" and "b".
    QList<QByteArray> lines = f.readAll().split('\n');
    // The size test keeps the single empty piece of an empty file, so callers get at least one
    // line.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

void scrollToTop(vcl::TStringGrid* g) { g->SetTopRow(0); }

} // namespace

// Cuts a line by fixed columns counted from 1: the description takes 1 to 199, the unit 200 to
// 234, then come 240, 241 to 243 and 244; columns 235 to 239 are not read. The braces fill the
// members by position, so these calls must stay in the order in which DictionaryLine declares its
// members.
DictionaryLine ParseDictionaryLine(const QByteArray& line)
{
    return {win::column(line, 1, 199), win::column(line, 200, 35), win::column(line, 240, 1),
            win::column(line, 241, 3), win::column(line, 244, 1)};
}

// Pads to two digits only: 7 gives "v07", 12 gives "v12" and 120 gives "v120".
QString FieldNameOf(int number)
{
    return number <= 9 ? QStringLiteral("v0%1").arg(number) : QStringLiteral("v%1").arg(number);
}

// Builds the controls first and connects the handlers afterwards, because the handlers are set
// through the member pointers filled here. Panel1 comes before the speed buttons, which take it as
// their parent.
Trea::Trea(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("rea");
    // Its frame neither moves nor resizes it.
    vcl::SetClientAreaHitTest(this, true);
    SetCaption(QStringLiteral("Variáveis"));
    // The chooser and the map window are laid out beside the window's
    // width.
    SetBorderStyle(vcl::bsToolWindow);
    SetWidth(333);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 306, 31);
    SpeedButton1 = makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton1"), 0, 3,
                                   QStringLiteral("Volta à Tela de Anterior"));
    SpeedButton2 = makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton2"), 25, 3,
                                   QStringLiteral("Recarrega Lista de Variáveis"));
    SpeedButton6 =
        makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton6"), 51, 3, QStringLiteral("Ajuda"));
    SpeedButton4 = makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton4"), 106, 3,
                                   QStringLiteral("Seleciona Variável"));
    SpeedButton4->SetVisible(false);
    // Letters stand for the buttons' pictures, as on the toolbar.
    SpeedButton1->SetCaption(QStringLiteral("VT"));
    SpeedButton2->SetCaption(QStringLiteral("RL"));
    SpeedButton6->SetCaption(QStringLiteral("A"));
    // Holds the addresses of the member pointers, so that the loop fills the members themselves.
    // The numbers array runs parallel to it and supplies the names: entry 1 creates SpeedButton5.
    vcl::TSpeedButton** hidden[] = {&SpeedButton3, &SpeedButton5, &SpeedButton7, &SpeedButton8};
    const int numbers[] = {3, 5, 7, 8};
    for (int i = 0; i < 4; ++i) {
        *hidden[i] =
            makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton%1").arg(numbers[i]), 130, 3, QString());
        (*hidden[i])->SetVisible(false);
    }
    Label1 = makeLabel(this, this, QStringLiteral("Label1"),
                       QStringLiteral("Digite a palavra a ser pesquisada:"), 8, 42);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(5, 66, 220, 22);
    Button4 = makeButton(this, QStringLiteral("Button4"), QStringLiteral("Busca"), true);
    Button4->SetBounds(229, 69, 68, 16);
    // Shares its rectangle with Button4, so only one of the two may be visible at a time.
    Button5 = makeButton(this, QStringLiteral("Button5"), QStringLiteral("Busca"), false);
    Button5->SetBounds(229, 69, 68, 16);
    Label4 = makeLabel(this, this, QStringLiteral("Label4"), QString(), 8, 96);
    Label4->SetVisible(false);
    Edit9 = makeEdit(this, this, QStringLiteral("Edit9"), true);
    Edit9->SetBounds(8, 128, 280, 20);
    Edit9->SetReadOnly(true);
    StringGrid1 = makeGrid(this, QStringLiteral("StringGrid1"), 5, false);
    StringGrid2 = makeGrid(this, QStringLiteral("StringGrid2"), 5, false);
    StringGrid3 = makeGrid(this, QStringLiteral("StringGrid3"), 5, false);
    StringGrid4 = makeGrid(this, QStringLiteral("StringGrid4"), 1, true);
    StringGrid5 = makeGrid(this, QStringLiteral("StringGrid5"), 1, false);
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5}) {
        // The single column is far wider than the grid's 292, so a long description runs past the
        // visible edge instead of ending there.
        g->SetColWidths(0, 1100);
        g->SetDefaultRowHeight(15);
    }
    StringGrid4->OnClick = [this](vcl::TObject* s) { StringGrid4Click(s); };
    StringGrid5->OnClick = [this](vcl::TObject* s) { StringGrid5Click(s); };
    Gauge1 = new vcl::TGauge(this);
    Gauge1->Name = QStringLiteral("Gauge1");
    Gauge1->SetParent(this);
    Gauge1->SetBounds(5, 305, 292, 16);
    Gauge1->SetVisible(false);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QStringLiteral("Encontrada(s)"), 8, 170);
    Label2->SetVisible(false);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("ocorrência(s)"), 120, 170);
    Label3->SetVisible(false);
    Memo1 = makeMemo(this, QStringLiteral("Memo1"), false);
    Memo2 = makeMemo(this, QStringLiteral("Memo2"), false);
    Memo3 = makeMemo(this, QStringLiteral("Memo3"), true);
    Memo3->SetBounds(5, 328, 292, 60);
    Memo3->SetReadOnly(true);
    // Entry i becomes Edit(i + 2), from Edit2 at 0 to Edit8 at 6. Edit1 and Edit9 are left out
    // because they are created visible above.
    vcl::TEdit** edits[] = {&Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8};
    for (int i = 0; i < 7; ++i) *edits[i] = makeEdit(this, this, QStringLiteral("Edit%1").arg(i + 2), false);
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    ListBox2 = hiddenList(this, QStringLiteral("ListBox2"));
    ListBox3 = hiddenList(this, QStringLiteral("ListBox3"));
    ListBox3->SetSorted(true);
    Button1 = makeButton(this, QStringLiteral("Button1"), QStringLiteral("recomeça pesquisa"), false);
    Button1->OnClick = [this](vcl::TObject* s) { FormActivate(s); };
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
    F1Book1->SetVisible(false);
    Query1 = std::make_unique<bde::TQuery>();
    Session1 = std::make_unique<bde::TSession>(QStringLiteral("wox1"));
    // The query finds its session by name, so this text must equal the one given to Session1.
    Query1->setSessionName(QStringLiteral("wox1"));

    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    Button4->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    Button5->OnClick = [this](vcl::TObject* s) { Button5Click(s); };
    // The hidden speed buttons run the same handlers as the two search buttons, so a change to
    // Button4Click or Button5Click affects both ways in.
    SpeedButton5->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { Button5Click(s); };
    SpeedButton8->OnClick = [this](vcl::TObject* s) { SpeedButton8Click(s); };
    SpeedButton7->OnClick = [this](vcl::TObject* s) { SpeedButton7Click(s); };
    Edit1->OnKeyPress = [this](vcl::TObject* s, char16_t& k) { Edit1KeyPress(s, k); };
    StringGrid4->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        StringGrid4MouseMove(s, sh, x, y);
    };
    StringGrid5->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        StringGrid5MouseMove(s, sh, x, y);
    };
    StringGrid4->OnTopLeftChanged = [this](vcl::TObject* s) { StringGrid4TopLeftChanged(s); };
    StringGrid5->OnTopLeftChanged = [this](vcl::TObject* s) { StringGrid5TopLeftChanged(s); };
    // The element type is spelled out because pointers to different control classes give the
    // compiler no common type to deduce.
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Memo1, Edit1, Panel1})
        c->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
            ClearHintLine(s, sh, x, y);
        };
    // The lambda copies the pointer b; a reference to the loop variable would dangle once the loop
    // has ended.
    for (vcl::TSpeedButton* b : {SpeedButton1, SpeedButton2, SpeedButton4, SpeedButton6})
        b->OnMouseMove = [b](vcl::TObject*, vcl::TShiftState, int, int) {
            Form7->Panel3->SetCaption(b->Hint());
        };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    // Double-clicking either list does the work of SpeedButton4, which the constructor leaves
    // invisible.
    StringGrid4->OnDblClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    StringGrid5->OnDblClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClick = [this](vcl::TObject* s) { FormClick(s); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
}

void Trea::FormCreate(vcl::TObject*)
{
    RampStartColor = 0xFFFF00;
    RampEndColor = 0x800000;
    // Field numbers start at 1, so slot 0 is not written here and the array must reach index 250.
    for (int n = 1; n <= 250; ++n) DictionaryFieldNames[n] = FieldNameOf(n);
    // Eight blanks mean that nothing is loaded. They differ from a real dictionary name, so the
    // first FormActivate goes on to load; reloadLists puts the same value back after a failed
    // read.
    LoadedDictionaryFile = QStringLiteral("        ");
    // The window takes the screen height left under the toolbar: with a screen of 1080 and a
    // toolbar of 120 it starts at 120 and is 960 high. Form1 must exist before this runs.
    SetHeight(vcl::Screen->Height() - Form1->Height());
    SetTop(Form1->Height());
    SetLeft(Form1->Left());
    Label4->SetWidth(Width());
    Edit9->SetWidth(Width());
    Label4->SetLeft(Left() + 5);
    Edit9->SetLeft(Left() + 10);
    // Zero means that no variable is chosen; FormActivate turns it into 1 when it needs a row to
    // read the unit from.
    VariableFieldNumber = 0;
}

void Trea::SpeedButton4Click(vcl::TObject* Sender) { Commands().thematic.paintChosenVariable(Sender); }

void Trea::PaintCategoryMap() { Commands().thematic.paintCategoryMap(); }

// Anything but a visible StringGrid4 counts as StringGrid5, so callers get a list even when both
// are hidden.
vcl::TStringGrid* Trea::VisibleList() const { return StringGrid4->Visible() ? StringGrid4 : StringGrid5; }

// Runs at each activation and is mostly a chain of early returns: placing the window comes first,
// then the caption lines, and only a changed dictionary reaches the reload. Work needed at every
// activation belongs above the first return.
void Trea::FormActivate(vcl::TObject*)
{
    // The window sits under the toolbar; after the sector tool the data
    // folder is the current one again.
    SetTop(Form1->Height());
    SetLeft(Form1->Left());
    if (SectorToolUsed == 1) ChangeFolder(DataDir);
    SectorToolUsed = 0;
    // With several layers on the map the window keeps the variables of
    // the layer it shows.
    if (Form32->ListBox1->Items()->Count() > 1 && DictionaryFile != LoadedDictionaryFile) return;
    layOutCaptionLines();
    Edit9->SetText(LevelCaption);
    // A dictionary already loaded stays as it is.
    if (DictionaryFile == LoadedDictionaryFile) return;
    // A new dictionary: the current folder becomes the data folder, and the
    // selections by geographic units are off.
    DataDir = win::GetCurrentDir();
    ToolbarItem(QStringLiteral("TodosMesorregiesdedeterminadasUnidadesdaFederao1"))->SetEnabled(false);
    ToolbarItem(QStringLiteral("Seleodetensgeogrficoporunidadesgeogrfica2"))->SetEnabled(false);
    // The census tables name their list after the level.
    if (BaseFileName.left(9) == QLatin1String("censo2007") ||
        BaseFileName.left(9) == QLatin1String("censo2010")) {
        // The last two characters of GeoFileName pick the caption; with another ending Label4
        // keeps the text it had.
        if (GeoFileName.right(2) == QLatin1String("03"))
            Label4->SetCaption(QStringLiteral("Municípios"));
        else if (GeoFileName.right(2) == QLatin1String("04"))
            Label4->SetCaption(QStringLiteral("Subarea"));
    }
    // Must follow the level captions above: for an indicator table it overwrites Label4 with
    // "Indicador".
    setTableKindControls(true);
    // After a failed read the grids are empty, so there is no unit to look up below.
    if (!reloadLists()) return;
    // A variable chosen in the dictionary shows its unit.
    if (VariableSource == 3 || VariableSource == 4) {
        // Field numbers count from 1 and grid rows from 0, so field 12 is read from row 11. This
        // relies on the dictionary listing its fields in number order without gaps.
        if (VariableFieldNumber == 0) VariableFieldNumber = 1;
        Edit3->SetText(StringGrid1->Cell(1, VariableFieldNumber - 1));
        Form10->ShowUnit(Edit3->Text());
    }
}

// FormActivate calls this before comparing dictionaries, so it also runs when nothing is reloaded.
void Trea::layOutCaptionLines()
{
    // The caption lines name the dictionary and the level.
    Label4->SetWidth(Width() - 15);
    Edit9->SetWidth(Width() - 17);
    Label4->SetLeft(Left() + 3);
    Edit9->SetLeft(Left() + 10);
    Edit7->SetText(DictionaryFile);
    // Replaces any earlier search word, even if the dictionary stays the same; after a successful
    // load reloadLists empties the box altogether.
    Edit1->SetText(QStringLiteral(" "));
}

// The flag decides only whether the search box takes the focus; the enabling and hiding happen
// either way. It has no effect for an indicator table, whose search box is hidden.
void Trea::setTableKindControls(bool focusSearch)
{
    // An indicator table offers its ranges and sector tools instead of the
    // word search; other tables offer the search.
    if (IndicatorColumn != 0) {
        Label4->SetCaption(QStringLiteral("Indicador"));
        toolbarButton(ToolbarButton::ClassMenus)->SetEnabled(true);
        ToolbarItem(QStringLiteral("Faixas1"))->SetEnabled(true);
        ToolbarItem(QStringLiteral("Selcionacategorias1"))->SetEnabled(false);
        ToolbarItem(QStringLiteral("Selecionacategorias1"))->SetEnabled(false);
        Label1->SetCaption(QStringLiteral(" "));
        Edit1->SetVisible(false);
        Button4->SetVisible(false);
        Button5->SetVisible(false);
        SpeedButton2->SetEnabled(false);
        ToolbarItem(QStringLiteral("UnidadesdaFederao1"))->SetEnabled(false);
        // The empty name is caught first because it has no character 0 to read. Only the first
        // character and the length are tested: "1234567" enables the sector tools, while "0234567"
        // and "12345" do not.
        const QChar first = GeoFileName.isEmpty() ? QChar() : GeoFileName[0];
        if (first >= QLatin1Char('1') && first <= QLatin1Char('9') && GeoFileName.size() == 7) {
            Form1->Visualizamapadosetorcensitriourbano1->SetEnabled(true);
            toolbarButton(ToolbarButton::SectorMap)->SetEnabled(true);
            toolbarButton(ToolbarButton::GlobeViewer)->SetEnabled(true);
            toolbarButton(ToolbarButton::SectorDescription)->SetEnabled(true);
            Form1->Descriodosetorurbano1->SetEnabled(true);
        }
        Memo3->Lines()->Clear();
        Memo3->Lines()->Add(QStringLiteral("Fonte : Usuário"));
        Memo3->SetSelStart(0);
    } else {
        Label1->SetCaption(QStringLiteral("Digite a palavra a ser pesquisada:"));
        Edit1->SetVisible(true);
        Button4->SetVisible(true);
        Button5->SetVisible(false);
        SpeedButton2->SetEnabled(true);
        // In the VCL, SetFocus raises an error on a control that cannot take the focus, for
        // instance while its window is hidden, hence the CanFocus test.
        if (focusSearch && Edit1->CanFocus()) Edit1->SetFocus();
    }
}

// Resets the lists, loads the dictionary and records the result in LoadedDictionaryFile. On
// failure the user is told here, so the caller only has to stop.
bool Trea::reloadLists()
{
    // The lists start at their top; the variable list is the one shown.
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5}) {
        g->SetRow(0);
        g->SetCol(0);
        scrollToTop(g);
    }
    // Has to be tested before StringGrid4 is shown again below; afterwards nothing tells which
    // list was in use. A choice made while StringGrid4 was visible is kept.
    if (!StringGrid4->Visible()) VariableFieldNumber = 0;
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Label2, Label3, StringGrid1, StringGrid2,
                                                                  StringGrid3, StringGrid5})
        c->SetVisible(false);
    StringGrid4->SetVisible(true);
    // A failed read leaves nothing loaded, so the next activation
    // reads again; the lists of the previous table are not offered for this
    // one.
    try {
        LoadDictionary();
    } catch (const std::exception& e) {
        LoadedDictionaryFile = QStringLiteral("        ");
        // LoadDictionary raises its read errors before touching a list, so the old table's rows
        // are still there and have to be cleared here.
        for (vcl::TStringGrid* g : {StringGrid1, StringGrid4}) g->ClearCells();
        ListBox1->Clear();
        ListBox2->Clear();
        Form1->ListBox4->Clear();
        ShowCommandFailure(e);
        return false;
    }
    // Set only once the load has succeeded, since FormActivate takes equality with DictionaryFile
    // as proof that the lists are filled.
    LoadedDictionaryFile = DictionaryFile;
    // The notes and lists start at their top, the search word empty.
    Memo2->SetSelStart(0);
    Memo3->SetSelStart(0);
    scrollToTop(StringGrid1);
    scrollToTop(StringGrid5);
    Edit1->SetText(QString());
    return true;
}

// Refills only the unit and decimals lists, with entry k of both taken from line k. Unlike
// LoadDictionary it does not stop at kListRows, as list boxes grow with each Add.
void Trea::SetUnitLists(const QList<QByteArray>& dictionary)
{
    ListBox1->Clear();
    ListBox2->Clear();
    for (const QByteArray& l : dictionary) {
        const DictionaryLine d = ParseDictionaryLine(l);
        ListBox1->Items()->Add(d.unit);
        ListBox2->Items()->Add(d.decimals);
    }
}

// Line k of the file becomes row k of both grids and entry k of the three list boxes, and the
// other methods rely on this shared index. The folder and the file names are joined without a
// separator, so one side has to bring it.
void Trea::LoadDictionary()
{
    // Everything is read before a list changes.
    const QList<QByteArray> lines = readAllLines(DataDir + DictionaryFile);
    QList<QByteArray> notes;
    const bool withNotes = !SourceNoteFile.isEmpty();
    // Read before the clearing below, so a missing note file also leaves the lists untouched when
    // the error is raised.
    if (withNotes) notes = readAllLines(DataDir + SourceNoteFile);

    scrollToTop(StringGrid1);
    scrollToTop(StringGrid5);
    for (vcl::TStringGrid* g : {StringGrid1, StringGrid2, StringGrid4, StringGrid5}) g->ClearCells();
    Form1->ListBox4->Clear();
    ListBox1->Clear();
    ListBox2->Clear();
    // Holds back repainting while up to 1500 entries are added one by one; each BeginUpdate needs
    // its EndUpdate after the loop.
    Form1->ListBox4->Items()->BeginUpdate();
    ListBox1->Items()->BeginUpdate();
    ListBox2->Items()->BeginUpdate();
    // A file of 1600 lines fills 1500 rows and the rest is left out; an empty file still gives one
    // blank row.
    const int rows = std::min<int>(int(lines.size()), kListRows);
    for (int k = 0; k < rows; ++k) {
        const DictionaryLine d = ParseDictionaryLine(lines[k]);
        Form1->ListBox4->Items()->Add(d.description);
        ListBox1->Items()->Add(d.unit);
        ListBox2->Items()->Add(d.decimals);
        StringGrid4->SetCell(0, k, d.description);
        // StringGrid1 is the full record behind the visible list: description, unit, field number,
        // decimals and type flag in columns 0 to 4. listClicked and FormActivate read it by these
        // column numbers.
        StringGrid1->SetCell(0, k, d.description);
        StringGrid1->SetCell(1, k, d.unit);
        StringGrid1->SetCell(2, k, d.fieldNumber);
        StringGrid1->SetCell(3, k, d.decimals);
        StringGrid1->SetCell(4, k, d.typeFlag);
    }
    Form1->ListBox4->Items()->EndUpdate();
    ListBox1->Items()->EndUpdate();
    ListBox2->Items()->EndUpdate();
    // Without a note file both memos keep their text. That is how the source line
    // setTableKindControls wrote for an indicator table stays in Memo3; with one, it is replaced
    // here.
    if (withNotes) {
        Memo3->Lines()->Clear();
        Memo2->Lines()->Clear();
        for (const QByteArray& l : notes) {
            // The first character sorts the line and is cut off: "2abc" adds "abc" to Memo3 and
            // "3abc" adds it to Memo2. Lines that start otherwise, empty ones included, are
            // skipped.
            if (l.startsWith('2'))
                Memo3->Lines()->Add(win::column(l, 2, 250));
            else if (l.startsWith('3'))
                Memo2->Lines()->Add(win::column(l, 2, 250));
        }
    }
}

// Uses the visible list's row number to read StringGrid1 as well, so the two must match row for
// row. LoadDictionary ensures this for StringGrid4; whatever fills StringGrid5 has to do the same.
void Trea::listClicked()
{
    vcl::TStringGrid* list = VisibleList();
    const int r = list->Row();
    Edit2->SetText(list->Cell(0, r));
    Edit3->SetText(StringGrid1->Cell(1, r));
    VariableTypeFlag = StringGrid1->Cell(4, r);
    // A row without a unit stops here: the description and type flag are already taken over, but
    // Edit4 keeps the field number of the earlier choice.
    if (Edit3->Text().isEmpty()) return;
    Edit4->SetText(StringGrid1->Cell(2, r));
}

void Trea::StringGrid4Click(vcl::TObject*) { listClicked(); }

void Trea::StringGrid5Click(vcl::TObject*) { listClicked(); }

void Trea::SpeedButton6Click(vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("ajuda")); }

void Trea::FormClick(vcl::TObject*)
{
    // Ordinary clicks do nothing. In help mode one click restores the cursor, ends the mode and
    // opens the topic, so the next click is ordinary again.
    if (ContextHelpMode != 1) return;
    vcl::Screen->SetCursor(vcl::crDefault);
    ContextHelpMode = 0;
    OpenHelpTopic(QStringLiteral("rea"));
}

// Fires when the pointer is over the bare form, and so removes the hints left by the controls it
// has just crossed.
void Trea::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    Form7->Panel3->SetCaption(QString());
    Form1->Edit4->SetText(QString());
    Form1->Edit5->SetText(QString());
    Form1->Label11->SetVisible(false);
    Form58->Hide();
    Form60->Hide();
    // While a map is painted, the list selection is put back on the row remembered in HintGridRow.
    if (MapPainted == 1) VisibleList()->SetRow(HintGridRow);
}

// Switches toolbar buttons and menu items together, so that a command cannot be open in one place
// and closed in the other. The items are looked up by name at run time, so the compiler will not
// notice a renamed one.
void EnablePaintedMapCommands(bool enabled)
{
    for (ToolbarButton b :
         {ToolbarButton::LayeredMap, ToolbarButton::NewColour, ToolbarButton::MunicipalTable,
          ToolbarButton::ClassMenus, ToolbarButton::Statistics})
        toolbarButton(b)->SetEnabled(enabled);
    ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->SetEnabled(enabled);
    for (const char* name : {"Cartogramaporcamadas1", "Selecionanovacor1", "Mostratabelademunicpios1",
                             "Informaodotemselecionada1", "Estatsticas1", "Faixas1", "N31", "Novasfaixais1",
                             "Faixa1", "Valorunitrio1", "TodosMesorregiesdedeterminadasUnidadesdaFederao1",
                             "Seleodetensgeogrficoporunidadesgeogrfica2"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(enabled);
}

void SetMainLayerEntry(const QString& folder)
{
    vcl::TStrings* items = Form32->ListBox1->Items();
    // Clearing first leaves at most one entry, which also lets FormActivate load a new dictionary
    // again, as it stops when the list holds more than one.
    items->Clear();
    // With folder "C:\dados", BaseFileName "censo2010x" and a GeoFileName ending in "03", the
    // entry reads "C:\dados\censo2010x.shp  - Municípios".
    const QString entry = folder + QStringLiteral("\\") + BaseFileName + QStringLiteral(".shp");
    const QString prefix = BaseFileName.left(9);
    if (prefix == QLatin1String("censo2007") || prefix == QLatin1String("censo2010")) {
        if (GeoFileName.right(2) == QLatin1String("03"))
            items->Add(entry + QStringLiteral("  - Municípios"));
        else if (GeoFileName.right(2) == QLatin1String("04"))
            items->Add(entry + QStringLiteral("  - Subarea"));
        // A census table whose GeoFileName has neither ending leaves the list empty.
        return;
    }
    items->Add(entry);
}

// Puts the map back to one unpainted layer, clears the selection and the lists of Form28, and
// disables the commands that need a painted map. The kind decides how much of the earlier setup
// survives.
void Trea::ResetPaintedMap(ResetFor kind)
{
    maplt::TMapLT* map = Form7->MapLT1;
    // Runs from the last layer to the first because removing one moves the later ones down: three
    // layers go as 2, 1, 0, and no index is skipped.
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    auto layer = std::make_shared<maplt::MapLayer>();
    layer->SetFile(DataDir + QStringLiteral("\\") + BaseDbfName);
    layer->Symbol.Color = 0xFFFFFF;
    layer->Symbol.outlineColor = 0;
    map->Layers.Add(layer);
    ResetPaintAndSelection();
    SelectedItemCount = 0;
    // A reload keeps the hint row, class count and user ranges; the other kinds return them to
    // their starting values, and only a search also clears ThemeLayerShown.
    if (kind != ResetFor::Reload) {
        HintGridRow = 0;
        if (kind == ResetFor::Search) ThemeLayerShown = 0;
        ClassCount = 5;
        UserRangesOn = 0;
    } else {
        SpeedButton2->SetEnabled(false);
        SpeedButton3->SetEnabled(false);
    }
    Form28->ListBox1->Clear();
    Form28->ListBox2->Clear();
    Form28->ListBox3->Clear();
    EnablePaintedMapCommands(false);
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    Form7->Panel12->SetVisible(false);
    // Blank until listClicked copies the flag of the next chosen row.
    VariableTypeFlag = QStringLiteral(" ");
    // The entry names the layer just put on the map.
    SetMainLayerEntry(DataDir);
}

} // namespace census
