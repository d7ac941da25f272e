/*
 * Runs the main map window: the map control, its legend box, the source notes and the title
 * strips. The constructor creates the controls and wires the events; FormCreate then fits the
 * window beside the variable window and below Form1 and loads the base layer. Activation lays the
 * window out again, takes the current folder as DataDir and, while the lists are not loaded,
 * refills the notes. Form1 must exist before FormCreate runs, and much of the state is shared with
 * other windows through globals such as DataDir, VariableSource and MapIdle.
 */
#include "shell/Unit7.h"

#include "common/AfterDrawRules.h"
#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/Waits.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit58.h"
#include "shell/faixas.h"

#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QFile>

namespace census {

TForm7* Form7 = nullptr;

namespace {

vcl::TLabel* boxLabel(vcl::TForm* owner, vcl::TWinControl* parent, const QString& name, const QString& text,
                      int left, int top)
{
    return makeLabel(owner, parent, name, text, left, top);
}

// Sets white "Small Fonts" text; the height argument is passed on as the font size.
void smallFont(vcl::TControl* c, int height)
{
    c->Font()->SetName(QStringLiteral("Small Fonts"));
    c->Font()->SetSize(height);
    c->Font()->SetColor(vcl::clWhite);
}

} // namespace

// The bounds given here are starting values; layout and FormResize move and size the main panels
// later.
TForm7::TForm7(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form7");
    SetBorderStyle(vcl::bsNone);
    SetClientSize(482, 319);
    SetColor(vcl::clGray);
    SetCaption(QStringLiteral("Velquara - Instituto de Estatística e Cartografia - VIRDANTEX"));

    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 482, 297);
    Panel1->SetBevelOuter(vcl::bvNone);
    Panel1->SetColor(vcl::clGray);
    Panel1->SetAlign(vcl::alTop);
    MapLT1 = new maplt::TMapLT(this);
    MapLT1->Name = QStringLiteral("MapLT1");
    MapLT1->SetParent(Panel1);
    MapLT1->SetBounds(1, 1, 480, 296);
    MapLT1->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        MapLT1MouseMove(s, sh, x, y);
    };
    MapLT1->OnAfterLayerDraw = [this](vcl::TObject* s, int index, QPainter* canvas) {
        MapLT1AfterLayerDraw(s, index, canvas);
    };
    MapLT1->OnMouseDown = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
        // Presses go to the replaceable MapPress hook and are ignored while it is unset.
        if (MapPress) MapPress(*this, s, b, sh, x, y);
    };
    MapLT1->OnStartDrag = [this](vcl::TObject* s) { MapLT1StartDrag(s); };
    MapLT1->OnEndDrag = [this](vcl::TObject* s, vcl::TObject* t, int x, int y) { MapLT1EndDrag(s, t, x, y); };

    Panel3 = makePanel(this, this, QStringLiteral("Panel3"), 0, 298, 482, 21);
    Panel3->SetAlign(vcl::alBottom);
    Panel3->SetColor(vcl::clGray);
    Panel3->SetAlignment(vcl::taLeftJustify);
    smallFont(Panel3, 9);
    Panel3->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        Panel3MouseMove(s, sh, x, y);
    };

    // Legend box of the painted map (filled by the painters and after each draw).
    Panel2 = makePanel(this, Panel1, QStringLiteral("Panel2"), 1, 100, 210, 177);
    Panel2->SetVisible(false);
    Panel2->SetColor(vcl::clGray);
    Label13 = boxLabel(this, Panel2, QStringLiteral("Label13"), QStringLiteral("Variável :     "), 4, 4);
    Label13->Font()->SetName(QStringLiteral("Arial"));
    Label13->Font()->SetStyle(vcl::fsBold);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(Panel2);
    Memo1->SetBounds(4, 20, 200, 34);
    Memo1->SetReadOnly(true);
    Panel9 = makePanel(this, Panel2, QStringLiteral("Panel9"), 4, 56, 200, 14);
    Panel9->SetAlignment(vcl::taLeftJustify);
    Panel9->SetCaption(QStringLiteral("  Panel9"));
    Label8 = boxLabel(this, Panel2, QStringLiteral("Label8"), QStringLiteral("Faixas      "), 4, 72);
    // The label numbers follow no regular step, so the names are listed by class row: row 3 uses
    // Label10 and Label11, row 4 Label9 and Label12.
    static const char* const lower[5] = {"Label2", "Label4", "Label6", "Label10", "Label9"};
    static const char* const upper[5] = {"Label3", "Label5", "Label7", "Label11", "Label12"};
    for (int i = 0; i < 5; ++i) {
        // Rows are 14 apart, at 88, 102, 116, 130 and 144, which ends above the "sem informação"
        // row at 160.
        const int top = 88 + i * 14;
        // Row i gets Panel4 to Panel8 as its swatch and, below, Label15 to Label19 as its dash.
        ClassSwatches[i] = makePanel(this, Panel2, QStringLiteral("Panel%1").arg(4 + i), 4, top, 20, 12);
        // The last class is open-ended, so its lower label starts with "= ou >"; the other four
        // start empty.
        LowerLabels[i] = boxLabel(this, Panel2, QString::fromLatin1(lower[i]),
                                  i == 4 ? QStringLiteral("= ou >") : QString(), 30, top);
        DashLabels[i] =
            boxLabel(this, Panel2, QStringLiteral("Label%1").arg(15 + i), QStringLiteral("-"), 110, top);
        UpperLabels[i] = boxLabel(this, Panel2, QString::fromLatin1(upper[i]), QString(), 120, top);
    }
    Panel10 = makePanel(this, Panel2, QStringLiteral("Panel10"), 4, 160, 20, 12);
    Panel10->SetColor(vcl::clWhite);
    Label1 =
        boxLabel(this, Panel2, QStringLiteral("Label1"), QStringLiteral("sem informação          "), 30, 160);
    Panel11 = makePanel(this, Panel2, QStringLiteral("Panel11"), 110, 160, 20, 12);
    Panel11->SetColor(vcl::clWhite);
    Label14 = boxLabel(this, Panel2, QStringLiteral("Label14"), QStringLiteral("outros   "), 136, 160);

    // Source notes of the current table.
    Panel12 = makePanel(this, Panel1, QStringLiteral("Panel12"), 230, 250, 240, 45);
    Panel12->SetVisible(false);
    Panel12->SetColor(7500402);
    Memo2 = new vcl::TMemo(this);
    Memo2->Name = QStringLiteral("Memo2");
    Memo2->SetParent(Panel12);
    Memo2->SetAlign(vcl::alClient);
    Memo2->SetReadOnly(true);
    Memo2->SetColor(vcl::clGray);
    smallFont(Memo2, 8);

    Panel13 = makePanel(this, Panel1, QStringLiteral("Panel13"), 130, 1, 345, 8);
    Panel13->SetCaption(QStringLiteral("Velquara - VELQ"));
    Panel13->SetAlignment(vcl::taRightJustify);
    Panel13->SetBevelOuter(vcl::bvNone);
    Panel13->SetColor(vcl::clGray);
    smallFont(Panel13, 7);
    Panel14 = makePanel(this, Panel1, QStringLiteral("Panel14"), 255, 9, 222, 8);
    Panel14->SetCaption(QStringLiteral("VIRDANTEX"));
    Panel14->SetAlignment(vcl::taRightJustify);
    Panel14->SetBevelOuter(vcl::bvNone);
    Panel14->SetColor(vcl::clGray);
    smallFont(Panel14, 7);

    Panel15 = makePanel(this, Panel1, QStringLiteral("Panel15"), 5, 280, 113, 11);
    Panel15->SetVisible(false);
    Panel16 = makePanel(this, Panel15, QStringLiteral("Panel16"), 1, 1, 12, 9);
    Label20 =
        boxLabel(this, Panel15, QStringLiteral("Label20"), QStringLiteral("Seleçao de municípios "), 16, 0);

    // Index 0 stays null so that Edit[i] matches the control named "Edit" followed by i, from 1 to
    // 13.
    Edit[0] = nullptr;
    for (int i = 1; i <= 13; ++i) {
        Edit[i] = makeEdit(this, this, QStringLiteral("Edit%1").arg(i), false);
    }
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    ListBox2 = hiddenList(this, QStringLiteral("ListBox2"));
    Table1 = std::make_unique<bde::TTable>();

    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnResize = [this](vcl::TObject* s) { FormResize(s); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
}

// Stacks the title strips, map and notes box inside Panel1, above Panel3. With a form height of
// 600 and heights 21, 8, 8 and 45 for Panel3, Panel14, Panel13 and Panel12, the map gets 518,
// starts at 17, and the notes box starts at 534, ending at Panel1's foot, 579.
void TForm7::layout(bool activation)
{
    const int h = Height(), w = Width();
    MapLT1->SetWidth(Panel1->Width());
    Panel1->SetHeight(h - Panel3->Height());
    // Set before the boxes below are placed, since their tops are worked out from the map height.
    MapLT1->SetHeight(h - Panel3->Height() - Panel14->Height() - Panel13->Height() - Panel12->Height());
    MapLT1->SetTop(Panel14->Height() + Panel13->Height() + 1);
    // Keeps the legend box at the lower left of the map: a map height of 518 and a box of 177 give
    // a top of 339.
    Panel2->SetTop(MapLT1->Height() - Panel2->Height() - 2);
    Panel2->SetLeft(MapLT1->Left());
    Panel12->SetLeft(w - Panel12->Width() - 13);
    Panel12->SetTop(MapLT1->Height() + Panel14->Height() + Panel13->Height());
    Panel13->SetLeft(w - Panel13->Width() - 5);
    Panel13->SetTop(1);
    Panel14->SetTop(Panel13->Height() + 1);
    Panel14->SetLeft(w - Panel14->Width() - 5);
    // The selection box Panel15 is placed on activation and not on creation.
    if (activation) {
        Panel15->SetTop(MapLT1->Height() + Panel14->Height() + Panel13->Height() - Panel15->Height());
        Panel15->SetLeft(5);
    }
}

// Shrinks fonts and Panel1 on screens exactly 480 high and does nothing on others. It overrides
// values set by layout or FormResize, so it has to run after them.
void TForm7::adjustFor480(bool resize)
{
    if (vcl::Screen->Height() != 480) return;
    Memo2->Font()->SetSize(5);
    Panel13->Font()->SetSize(5);
    Panel14->Font()->SetSize(5);
    Panel3->Font()->SetSize(7);
    Panel1->SetHeight(Height() - 2 * Panel3->Height() - 9);
    Panel12->SetLeft(MapLT1->Width() - Panel12->Width());
    if (resize) {
        Panel13->SetLeft(MapLT1->Width() - Panel13->Width());
        Panel14->SetLeft(MapLT1->Width() - Panel14->Width());
        Panel13->SetAlignment(vcl::taRightJustify);
        Panel14->SetAlignment(vcl::taRightJustify);
    }
}

// Adds the file to the map as a layer with white fill and black outline.
void TForm7::AddBaseLayer(const QString& file)
{
    auto layer = std::make_shared<maplt::MapLayer>(file);
    layer->Symbol.Color = 0xFFFFFF;
    layer->Symbol.outlineColor = 0;
    // A layer that cannot be read is refused by the control and the map
    // stays empty; the cause is told once.
    if (!MapLT1->Layers.Add(layer))
        vcl::ShowMessage(QStringLiteral("Não foi possível abrir a camada ") + file + QStringLiteral(": ") +
                         layer->ErrorText());
}

// Fills the screen area right of the variable window and below Form1. On a 1024 by 768 screen,
// with a variable window 240 wide and Form1 80 high, the form is 784 by 688 at (240, 80). Form1
// and the variableWindowBounds command are used unchecked, so both must be in place.
void TForm7::FormCreate(vcl::TObject*)
{
    SetHeight(vcl::Screen->Height() - Form1->Height());
    const int besideVariableWindow = Commands().variables.variableWindowBounds().Width();
    SetWidth(vcl::Screen->Width() - besideVariableWindow);
    // Comes after the form has its size and before layout, which reads the control sizes this call
    // leaves behind.
    ScaleToForm(this, 6);
    SetTop(Form1->Height());
    SetLeft(besideVariableWindow);
    layout(false);
    adjustFor480(false);
    ShownKmlFile.clear();
    MapDrawState = 1;
    AddBaseLayer(InFolder(AppDir, BaseDbfName));
}

void TForm7::FormResize(vcl::TObject*)
{
    // Size changes that arrive before the form counts as created are ignored; FormCreate does the
    // first layout itself.
    if (!Created()) return;
    Panel1->SetHeight(Height() - 2 * Panel3->Height());
    // Places the notes box against the map's present size, which is not changed here; the next
    // activation runs layout again.
    Panel12->SetLeft(MapLT1->Width() - Panel12->Width() - 5);
    Panel12->SetTop(MapLT1->Height() - Panel12->Height());
    adjustFor480(true);
}

// Appends the notes file to two memos, the map part here and the sheet part on Form1. It adds
// without clearing, so callers empty both memos first.
void TForm7::readSourceNotes(const QString& file)
{
    QFile f(win::resolvePath(file));
    // A file that cannot be opened raises an error, so callers test that it exists beforehand.
    if (!f.open(QIODevice::ReadOnly)) throw win::EInOutError(QStringLiteral("I/O error 2"), 2);
    QList<QByteArray> lines = f.readAll().split('\n');
    // Text ending in a line break splits into one empty piece too many: "a\nb\n" gives three
    // pieces, and the last is dropped.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    const SourceNoteLines notes = SplitSourceNotes(lines, SourceNoteFile);
    for (const QString& l : notes.map) Memo2->Lines()->Add(l);
    for (const QString& l : notes.sheet) Form1->Memo2->Lines()->Add(l);
}

// Turns on printing, saving and distance measuring, in the menu and on the toolbar alike, so the
// two stay in step.
void EnableMapOutputCommands()
{
    Form1->Imprimemapa1->SetEnabled(true);
    Form1->Gravamapa1->SetEnabled(true);
    toolbarButton(ToolbarButton::PrintMap)->SetEnabled(true);
    toolbarButton(ToolbarButton::SaveMap)->SetEnabled(true);
    Form1->Calculadistncia1->SetEnabled(true);
    toolbarButton(ToolbarButton::Distance)->SetEnabled(true);
}

void ResetMapLayers(const QString& folder)
{
    // Runs from the last layer down, so a removal does not shift the indices still to be visited.
    for (int i = Form7->MapLT1->Layers.Count() - 1; i >= 0; --i) Form7->MapLT1->Layers.Remove(i);
    Form7->Panel2->SetVisible(false);
    Form7->Panel12->SetVisible(false);
    Form7->AddBaseLayer(InFolder(folder, BaseDbfName));
    // Marks that no variable source is chosen, so FormActivate leaves Memo1 alone.
    VariableSource = 0;
    toolbarButton(ToolbarButton::Statistics)->SetEnabled(false);
}

void TForm7::FormActivate(vcl::TObject*)
{
    // Also ends a drag state that was never closed by MapLT1EndDrag.
    MapIdle = 1;
    layout(true);
    DataDir = win::GetCurrentDir();
    EnableMapOutputCommands();
    // Once the lists are loaded, activation stops here and the memos keep their text.
    if (ListsLoaded != 0) return;
    if (!SourceNoteFile.isEmpty()) {
        Memo2->Clear();
        Form1->Memo2->Clear();
        DataDir = win::GetCurrentDir();
        // Folder and name are joined without a separator, so the folder must already end in one.
        QString notes = DataDir + SourceNoteFile;
        if (!win::FileExists(notes)) {
            ChangeFolder(AppDir);
            notes = AppDir + SourceNoteFile;
            const bool inApp = win::FileExists(notes);
            // Goes back to DataDir whether or not the notes were found, and before the early
            // return below, which would otherwise leave AppDir as the working folder.
            ChangeFolder(DataDir);
            if (!inApp) {
                vcl::Screen->SetCursor(vcl::crDefault);
                return;
            }
        }
        readSourceNotes(notes);
    }
    if (VariableSource == 1 || VariableSource == 2) {
        // The legend's variable box takes its text from Form3's Edit16 when the source is 1 or 2.
        Memo1->Clear();
        Memo1->Lines()->Add(Form3->Edit16->Text());
    }
    if (!SourceNoteFile.isEmpty()) {
        Memo2->Clear();
        Form1->Memo2->Clear();
        if (ExitInProgress == 0 && win::FileExists(DataDir + SourceNoteFile))
            readSourceNotes(DataDir + SourceNoteFile);
    }
}

void TForm7::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    // The mouse reaching the form itself dismisses the hint strip.
    if (Form58) Form58->Hide();
}

void TForm7::Panel3MouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    // Clears the status text and Form1's two fields when the mouse moves over the status panel.
    Panel3->SetCaption(QString());
    Form1->Edit4->SetText(QString());
    Form1->Edit5->SetText(QString());
}

// MapIdle is 0 from the start of a drag to its end, letting other code see that the map is being
// dragged.
void TForm7::MapLT1StartDrag(vcl::TObject*) { MapIdle = 0; }
void TForm7::MapLT1EndDrag(vcl::TObject*, vcl::TObject*, int, int) { MapIdle = 1; }

void TForm7::delay(int ms) { Delay(ms); }

void TForm7::PostKeyEx32(std::uint16_t key, unsigned shift, bool extended)
{
    // The census:: qualifier is needed: without it the name would resolve to this method, which
    // would call itself without end.
    census::PostKeyEx32(key, shift, extended);
}

} // namespace census
