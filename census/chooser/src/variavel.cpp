/*
 * Runs the window where the user searches a catalogue of variables, picks one and has it painted
 * on the map. The constructor builds the controls and passes them to catalogue_, which does the
 * work behind the search, group and list handlers. FormActivate is the common reset: it serves
 * activation, the reload and restart buttons and the catalogue's callback. SpeedButton4Click
 * checks the selected row, writes the choice to shared state and starts the painting. Losing
 * activation closes the window, and the next activation resets its lists.
 */
#include "chooser/variavel.h"
#include "chooser/CatalogueWiring.h"

#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"
#include "variables/procura.h"

#include <vcl/placement.h>
#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

namespace census {

Tvari1* vari1 = nullptr;

namespace {

// The controls are laid out in design units that the creation scales by the
// window's width / 610 and height / 466; the client area of the 629 x 527
// window is 604 units wide.
constexpr int kListColumnWidth = 1100;
// A TColor holds its bytes as blue, green, red from high to low, so 0x800000 is dark blue and
// 0x0000FF is pure red.
constexpr vcl::TColor kNavy = 0x800000;
constexpr vcl::TColor kRed = 0x0000FF;
constexpr vcl::TColor kBlack = 0x000000;
constexpr vcl::TColor kWhite = 0xFFFFFF;

// Number suffixes for the theme label names. They skip 9 and 10 because Label9 and Label10 are the
// year and level labels, and component names must stay unique within the form.
const int kThemeLabelNumbers[10] = {4, 5, 6, 7, 8, 11, 12, 13, 14, 15};

} // namespace

Tvari1::Tvari1(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("vari1");
    // Its frame neither moves nor resizes it.
    vcl::SetClientAreaHitTest(this, true);
    SetCaption(QStringLiteral("Consulta por Variáveis"));
    SetBorderStyle(vcl::bsToolWindow);
    SetWidth(629);
    SetHeight(527);

    // The button members go in by address so that the helper can store the buttons it makes; the
    // event assignments further down dereference them.
    Panel1 = MakeCatalogueToolPanel(
        this,
        {{&SpeedButton2, QStringLiteral("SpeedButton2"), 146, QStringLiteral("Recarrega"),
          QStringLiteral("Recarrega Lista de Variáveis")},
         {&SpeedButton6, QStringLiteral("SpeedButton6"), 218, QStringLiteral("?"), QStringLiteral("Ajuda")},
         {&SpeedButton7, QStringLiteral("SpeedButton7"), 577, QStringLiteral("X"),
          QStringLiteral("Fecha Janela")}},
        QStringLiteral("Seleciona Variável"),
        {{&SpeedButton8, QStringLiteral("SpeedButton8")}, {&SpeedButton10, QStringLiteral("SpeedButton10")}});

    const QueryAndLevelRows rows = MakeQueryAndLevelRows(this, QStringLiteral("Label1"),
                                                         QStringLiteral("Label10"), QStringLiteral("Label9"));
    Label1 = rows.prompt;
    Edit1 = rows.query;
    Button4 = rows.search;
    Button5 = rows.refine;
    Button1 = rows.restart;
    Label10 = rows.levelLabel;
    ComboBox2 = rows.levels;
    ComboBox3 = rows.keys;
    Label9 = rows.yearLabel;
    ComboBox1 = rows.years;
    FileListBox1 = rows.files;
    ComboBox1->Items()->setStringList({QStringLiteral("1997-2000"), QStringLiteral("2001-2004")});

    Label17 = makeLabel(this, this, QStringLiteral("Label17"), QStringLiteral("Seleção por Tema"), 8, 102);
    for (int i = 0; i < 10; ++i) {
        // The tops run in steps of 20, from 122 for the first label to 302 for the tenth. The
        // number table and the caption table are read with the same index, so their orders must
        // match.
        ThemeLabels[i] = makeLabel(this, this, QStringLiteral("Label%1").arg(kThemeLabelNumbers[i]),
                                   QString::fromUtf8(kThemeShortcutCaptions[i]), 12, 122 + 20 * i);
        ThemeLabels[i]->SetVisible(i >= 2);
    }
    StringGrid6 = MakeCatalogueGrid(this, QStringLiteral("StringGrid6"), 8, 118, 177, 228, 1, true);
    StringGrid6->SetRowCount(1500);
    StringGrid6->SetColWidths(0, 1100);
    // StringGrid4 and StringGrid5 occupy the same rectangle, so one has to be hidden while the
    // other is in use. FormActivate starts with StringGrid4, and ShownList() tells the handlers
    // which one counts.
    StringGrid4 = MakeCatalogueGrid(this, QStringLiteral("StringGrid4"), 190, 102, 412, 244, 1, true);
    StringGrid5 = MakeCatalogueGrid(this, QStringLiteral("StringGrid5"), 190, 102, 412, 244, 1, false);
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5}) g->SetColWidths(0, kListColumnWidth);
    // The hover panel lies over the lists.
    Panel2 = makePanel(this, this, QStringLiteral("Panel2"), 10, 120, 177, 18);
    Panel2->SetVisible(false);
    Panel2->SetColor(0xE1FFFF);
    // StringGrid1 stays hidden and carries the data behind the shown list, row for row.
    // SpeedButton4Click reads the field number from column 2, the decimals digit from column 3 and
    // the type flag from column 4, so both must keep the same row order.
    StringGrid1 = MakeCatalogueGrid(this, QStringLiteral("StringGrid1"), 0, 0, 10, 10, 5, false);
    StringGrid2 = MakeCatalogueGrid(this, QStringLiteral("StringGrid2"), 0, 0, 10, 10, 5, false);
    StringGrid3 = MakeCatalogueGrid(this, QStringLiteral("StringGrid3"), 0, 0, 10, 10, 200, false);
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));

    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QStringLiteral("Encontrada(s)"), 190, 352);
    Edit5 = makeEdit(this, this, QStringLiteral("Edit5"), false);
    Edit5->SetBounds(262, 349, 50, 21);
    Edit5->SetReadOnly(true);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("ocorrência(s)"), 316, 352);
    Label2->SetVisible(false);
    Label3->SetVisible(false);
    Gauge1 = new vcl::TGauge(this);
    Gauge1->Name = QStringLiteral("Gauge1");
    Gauge1->SetParent(this);
    Gauge1->SetBounds(400, 351, 202, 16);
    Gauge1->SetVisible(false);
    Edit11 = makeEdit(this, this, QStringLiteral("Edit11"), true);
    Edit11->SetBounds(8, 372, 594, 17);
    Edit11->SetReadOnly(true);
    Edit11->SetColor(Color());
    Edit11->Font()->SetColor(kRed);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(0, 392, 604, 44);
    Memo1->SetReadOnly(true);
    Memo1->SetColor(kNavy);
    Memo1->Font()->SetColor(kWhite);
    Edit2 = makeEdit(this, this, QStringLiteral("Edit2"), false);
    Edit3 = makeEdit(this, this, QStringLiteral("Edit3"), false);
    Edit4 = makeEdit(this, this, QStringLiteral("Edit4"), false);
    Edit6 = makeEdit(this, this, QStringLiteral("Edit6"), false);

    const SelectionTypeMenu selection = MakeSelectionTypeMenu(this);
    PopupMenu1 = selection.menu;
    SeleaoporBasedeinformao1 = selection.byBase;
    SeleaoporTema1 = selection.byTheme;

    // The control pointers are read at this point, so the controls must already exist. The count
    // and remark controls are filled in separately by this window.
    CatalogueControls c = SharedCatalogueControls(this);
    c.countLabel = Label2;
    c.count = Edit5;
    c.countUnit = Label3;
    c.remark = Edit11;
    // Built before OnActivate is attached, because FormActivate uses catalogue_. The callback lets
    // the catalogue rerun that whole reset.
    catalogue_ = std::make_unique<CatalogueWindow>(
        c, [this] { FormActivate(this); }, TableMatch::First, HoverMeasure::Design);

    // Events.
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnDeactivate = [this](vcl::TObject* s) { FormDeactivate(s); };
    OnMouseMove = [this](vcl::TObject*, vcl::TShiftState, int, int) { catalogue_->HideHoverPanel(); };
    // SpeedButton1, 3, 4, 5 and 9 are not in the button list passed to the tool panel above, yet
    // they must be set by now for their events to be attached.
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { FormActivate(s); };
    Button1->OnClick = [this](vcl::TObject* s) { FormActivate(s); };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    SpeedButton7->OnClick = [this](vcl::TObject* s) { SpeedButton7Click(s); };
    // Makes the Escape key act as a click on this button.
    SpeedButton7->Cancel = true;
    SpeedButton9->OnClick = [this](vcl::TObject* s) { SpeedButton9Click(s); };
    // SpeedButton3 and SpeedButton5 repeat Button5 and Button4, so the toolbar and the query row
    // run the same refine and search code.
    SpeedButton3->OnClick = [this](vcl::TObject* s) { Button5Click(s); };
    SpeedButton5->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    SpeedButton8->OnClick = [this](vcl::TObject* s) { SpeedButton8Click(s); };
    SpeedButton10->OnClick = [this](vcl::TObject* s) { SpeedButton10Click(s); };
    Button4->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    Button5->OnClick = [this](vcl::TObject* s) { Button5Click(s); };
    WireCatalogueControls(this);
}

void Tvari1::FormCreate(vcl::TObject*)
{
    VariableUnavailable = 0;
    VariableFieldNumber = 0;
    // Needs the controls to have their design bounds already. By the ratios given above, 527 / 466
    // is about 1.13, so a list 244 units high becomes about 276.
    ScaleToForm(this);
}

// Puts the window and the shared choice state back to the start, then has the catalogue reload its
// lists. It clears VariableSource, VariableFieldNumber and IndicatorColumn, so whoever calls it
// must set a new choice afterwards, not before. The text in Edit1 is kept.
void Tvari1::FormActivate(vcl::TObject*)
{
    CentreOnScreen(this);
    VariableFieldNumber = 0;
    ComboBox2->SetDroppedWidth(600);
    VariableWindowMode = 0;
    IndicatorColumn = 0;
    VariableSource = 0;
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{Label2, Edit5, Label3, Edit2, Edit3, Edit4, Edit6})
        c->SetVisible(false);
    // Hides the first four theme labels, two more than the constructor does; the other six are
    // left as they are.
    for (int i = 0; i < 4; ++i) ThemeLabels[i]->SetVisible(false);
    for (vcl::TStringGrid* g : {StringGrid4, StringGrid5}) {
        g->SetSelection({0, 0, 0, 0});
        g->SetTopRow(0);
    }
    Memo1->Lines()->Clear();
    Edit11->SetText(QString());
    if (!StringGrid4->Visible()) VariableFieldNumber = 0;
    // The reset can also run through the callback, and a window that is not visible cannot take
    // the focus, hence both checks.
    if (Visible() && Edit1->CanFocus()) Edit1->SetFocus();
    // A fresh list offers a search; the refine button is hidden until there is something to
    // refine.
    Button4->SetVisible(true);
    Button5->SetVisible(false);
    StringGrid4->SetVisible(true);
    for (vcl::TStringGrid* g : {StringGrid5, StringGrid1, StringGrid2, StringGrid3}) g->SetVisible(false);
    catalogue_->ForgetTableFiles();
    catalogue_->LoadLists();
}

// Switching to another window closes this one, so coming back means showing it again, with the
// reset that follows activation.
void Tvari1::FormDeactivate(vcl::TObject*) { Close(); }

void Tvari1::SpeedButton1Click(vcl::TObject*)
{
    // Unlike SpeedButton7, this way out also makes DataDir the current directory.
    win::SetCurrentDir(DataDir);
    Close();
}

void Tvari1::SpeedButton7Click(vcl::TObject*) { Close(); }

void Tvari1::SpeedButton6Click(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    OpenHelpTopic(QStringLiteral("procura"));
}

void Tvari1::SpeedButton9Click(vcl::TObject*)
{
    // The menu wants screen coordinates, so the form's position is added to the button's. With a
    // button 24 units high, the vertical offset from the button's top is 2 * 24 - 3 = 45.
    PopupMenu1->Popup(Left() + SpeedButton9->Left() + 4,
                      Top() + SpeedButton9->Top() + 2 * SpeedButton9->Height() - 3);
}

void Tvari1::Button4Click(vcl::TObject*) { catalogue_->Search(); }

void Tvari1::Button5Click(vcl::TObject*) { catalogue_->Refine(); }

void Tvari1::Edit1KeyPress(vcl::TObject*, char16_t& Key) { catalogue_->QueryKeyPress(Key); }

void Tvari1::SpeedButton8Click(vcl::TObject*) { catalogue_->ShowAll(); }

void Tvari1::SeleaoporTema1Click(vcl::TObject*) { catalogue_->LoadGroups(GroupKind::Theme); }

void Tvari1::SeleaoporBasedeinformao1Click(vcl::TObject*) { catalogue_->LoadGroups(GroupKind::Base); }

void Tvari1::StringGrid6DblClick(vcl::TObject*) { catalogue_->SelectGroup(); }

void Tvari1::StringGrid6MouseMove(vcl::TObject*, vcl::TShiftState, int, int Y)
{
    catalogue_->GroupListMouseMove(Y);
}

void Tvari1::SpeedButton10Click(vcl::TObject*) { catalogue_->PlaceHoverPanel(); }

void Tvari1::StringGrid4Click(vcl::TObject*) { catalogue_->RowClick(StringGrid4); }

void Tvari1::StringGrid5Click(vcl::TObject*) { catalogue_->RowClick(StringGrid5); }

void Tvari1::ComboBox1Change(vcl::TObject*)
{
    // When the catalogue runs the callback, the reset has to come first, because it clears the
    // state and lists that the reload then builds on.
    catalogue_->LevelChange([this] {
        FormActivate(this);
        ReloadVariableList(this);
    });
}

void Tvari1::ThemeLabelClick(vcl::TLabel* label)
{
    // The caption itself is the search text, so rewording a theme label also changes what it
    // finds.
    Edit1->SetText(label->Caption());
    catalogue_->Search();
}

void Tvari1::ThemeLabelMouseMove(vcl::TLabel* label)
{
    // Recolours all ten labels on each call, so the one highlighted before goes back to black. A
    // label that is not in the array, or null, leaves them all black.
    for (vcl::TLabel* l : ThemeLabels) l->Font()->SetColor(l == label ? kRed : kBlack);
}

// Accepts the selected row in three stages: check it, locate its table again through the
// catalogue, then publish the choice and paint it. The row's values are copied into locals first,
// because the calls in between may refill the grids and reset shared state.
void Tvari1::SpeedButton4Click(vcl::TObject* Sender)
{
    if (BaseDbfName.isEmpty()) return;
    vcl::TStringGrid* list = catalogue_->ShownList();
    const int row = list->Row();
    // The row is checked before anything changes.
    if (StringGrid1->Cell(0, row).isEmpty()) return;
    const QString flag = StringGrid1->Cell(3, row);
    // When StringGrid5 is shown, just the first three characters count as the field number, so
    // "012 abc" yields "012". Three digits are enough for the upper limit of 250.
    const QString fieldText =
        list == StringGrid5 ? StringGrid1->Cell(2, row).left(3) : StringGrid1->Cell(2, row);
    int field = 0;
    // Exactly one digit is accepted: "2" passes, while an empty cell, "10" or "c" does not. That
    // also guarantees that flag.toInt() gives 0 to 9 later on.
    const bool digitFlag = flag.size() == 1 && flag[0] >= QLatin1Char('0') && flag[0] <= QLatin1Char('9');
    // The range is tested after a successful conversion, so "17" goes on with field 17, while "0",
    // "251" and plain text end in the message. From here on field is a valid index from 1 to 250.
    if (!digitFlag || !win::TryStrToInt(fieldText, field) || field < 1 || field > 250) {
        vcl::ShowMessage(QStringLiteral("Variável não disponível"));
        return;
    }
    const QString typeFlag = StringGrid1->Cell(4, row);
    Edit2->SetText(StringGrid1->Cell(0, row));
    Edit3->SetText(StringGrid1->Cell(1, row));
    Edit4->SetText(fieldText);
    Edit6->SetText(flag);
    HintsEnabled = 1;
    // Taken before the table is located again, since that may change the combo box; it becomes
    // LevelCaption further down.
    const QString caption = ComboBox2->Text();
    // The row's table, located again.
    VariableUnavailable = 0;
    // The flag was cleared just before, so a 1 here comes from this lookup. Either failure ends
    // the method before the choice is published.
    if (!catalogue_->RowClick(list) || VariableUnavailable == 1) return;
    ReloadVariableList(Sender);
    // Set after the reload, because a reset on the way would put it back to 0. The value 5 marks a
    // choice made in this window.
    VariableSource = 5;
    ChosenVariableIndex = field;
    VariableFieldNumber = field;
    VariableDecimals = flag.toInt();
    VariableTypeFlag = typeFlag;
    SavedBaseFileName = BaseFileName;
    SavedBaseDbfName = BaseDbfName;
    SavedDictionaryFile = DictionaryFile;
    SavedSourceNoteFile = SourceNoteFile;
    // Keeps the text before the first underscore: "abc_2000_x" gives "abc", and a name without an
    // underscore is used whole.
    SetVariableTableTitle(BaseFileName.section(QLatin1Char('_'), 0, 0));
    // Type "c" is painted as categories. The ramp colours and CurrentVariable are set before the
    // call so that the painting finds them in shared state.
    if (typeFlag == QLatin1String("c")) {
        RampStartColor = 0xFFFF00;
        RampEndColor = 0x800000;
        CurrentVariable = DictionaryFieldNames[field];
        rea->PaintCategoryMap();
        Close();
        MapDbfName = BaseDbfName;
        LevelBaseName = BaseFileName;
    } else {
        Close();
        // With no note file the boxes keep their earlier text. Otherwise both are emptied, and the
        // first character of each line picks its box: '1' goes to Form7, anything else, including
        // an empty line, to Form1.
        if (!SourceNoteFile.isEmpty()) {
            Form7->Memo2->Lines()->Clear();
            Form1->Memo2->Lines()->Clear();
            // Must come before the path is put together. It changes the shared DataDir itself, so
            // code that runs later sees AppDir there too.
            if (IndicatorColumn != 0) DataDir = AppDir;
            // Missing notes leave the boxes empty; the choice goes on.
            if (const auto lines = ReadTextLines(DataDir + SourceNoteFile))
                for (const QByteArray& l : *lines)
                    (l.startsWith('1') ? Form7->Memo2 : Form1->Memo2)->Lines()->Add(win::column(l, 2, 249));
        }
        MapDbfName = BaseDbfName;
        LevelBaseName = BaseFileName;
        LevelCaption = caption;
    }
    // Both branches arrive here, with the field, the saved file names, MapDbfName and
    // LevelBaseName already set.
    ChooseAndPaintVariable(Sender);
    if (!Form7->Visible()) Form7->Show();
    // Recolouring, printing and saving are enabled at the end, after the paint call, as are the
    // matching menu items below.
    for (ToolbarButton b : {ToolbarButton::NewColour, ToolbarButton::PrintMap, ToolbarButton::SaveMap})
        toolbarButton(b)->SetEnabled(true);
    Form1->Imprimemapa1->SetEnabled(true);
    Form1->Gravamapa1->SetEnabled(true);
}

// Needs vari1 to be assigned, which the constructor does not do. Showing the window activates it
// and so reloads the lists.
void ShowVariableQuery() { vari1->Show(); }

void HideVariableQuery()
{
    if (vari1->Visible()) vari1->Hide();
}

} // namespace census
