/*
 * Lets the user find a geographic item by name and shows it on the map. FillItemNameList loads
 * names into grid column 0 and codes into column 1; typing moves the grid to the first matching
 * name, and OK or a double click looks the code up in the base layer and zooms to the feature. The
 * search ignores case and accents, while the lookup goes by code. Form7 must exist by the time an
 * item is chosen or the mouse moves over the window, and the found feature is left in the shared
 * FoundFeatures.
 */
#include "shell/Unit9.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "shell/HintStrip.h"
#include "common/SectorRules.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit61.h"
#include "shell/Unit7.h"

#include <bde/table.h>
#include <vcl/dialogs.h>

#include <algorithm>

namespace census {

TForm9* Form9 = nullptr;

namespace {

constexpr double kFoundItemScale = 5.0;
constexpr int kFoundItemFlashes = 5;
constexpr int kNameColumnWidth = 200;
constexpr int kNameRowHeight = 14;

// Tells whether a file name is built from a code: it must start with 1 to 9 and either be seven
// characters long or have one of R, A, X, Y, U at index 7 or 9. So "1234567", "1234567R" and
// "123456789X" pass, while "0123456" does not.
bool codeNamed(const QString& g)
{
    if (g.isEmpty() || g[0] < QLatin1Char('1') || g[0] > QLatin1Char('9')) return false;
    if (g.size() == 7) return true;
    auto marks = [&](int i) { return i < g.size() && QStringLiteral("RAXYU").contains(g[i]); };
    return marks(7) || marks(9);
}

} // namespace

maplt::Recordset FindItemByCode(const maplt::MapLayer& layer, const QString& code)
{
    const int field = layer.FieldIndex(QStringLiteral("ID_"));
    // A layer without the ID_ field, or an empty code, gives an empty result.
    if (field < 0 || code.isEmpty()) return {};
    // The code is looked up as a value, so any text is found as it is.
    maplt::Recordset found = layer.FindValue(QStringLiteral("ID_"), code);
    if (!found.IsEmpty()) return found;
    // Municipal codes of six digits name the map's seven-digit codes (the
    // seventh is a check digit).
    if (code.size() != 6 || !std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); }))
        return {};
    // Takes the first feature whose seven-character value begins with the code, so "123456" finds
    // "1234567".
    for (int i = 0; i < layer.FeatureCount(); ++i) {
        const QString v = layer.Value(i, field).trimmed();
        if (v.size() == 7 && v.startsWith(code)) return maplt::Recordset({layer.FeatureAt(i)});
    }
    return {};
}

// Upper case without accents: "São" and "sao" read alike.
QString searchForm(const QString& s)
{
    QString out;
    // Decomposition splits "ã" into "a" and a separate tilde mark; dropping such marks leaves the
    // bare letter.
    for (QChar c : s.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c.toUpper();
    return out;
}

int FirstRowStartingWith(const QStringList& texts, const QString& typed)
{
    const QString t = searchForm(typed);
    // Any text starts with an empty string, so without this test an empty entry would match row 0.
    if (t.isEmpty()) return -1;
    for (int i = 0; i < texts.size(); ++i)
        if (searchForm(texts[i]).startsWith(t)) return i;
    return -1;
}

// Code-named files are labelled by the code field, others by the name field.
QString NameLabelField(const QString& geoFileName)
{
    return codeNamed(geoFileName) ? QStringLiteral("id_") : QStringLiteral("name1_");
}

TForm9::TForm9(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form9");
    SetBorderStyle(vcl::bsToolWindow);
    SetCaption(QStringLiteral("Ítem Geográfico"));
    SetColor(vcl::clSilver);
    SetClientSize(236, 300);
    Label7 = makeLabel(this, this, QStringLiteral("Label7"),
                       QStringLiteral("  Digite o nome do ítem geográfico"), 8, 6);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(8, 24, 220, 21);
    Edit1->OnChange = [this](vcl::TObject* s) { Edit1Change(s); };
    StringGrid1 = new vcl::TStringGrid(this);
    StringGrid1->Name = QStringLiteral("StringGrid1");
    StringGrid1->SetParent(this);
    StringGrid1->SetBounds(8, 50, 220, 210);
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetFixedRows(0);
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(1);
    StringGrid1->SetColWidths(0, kNameColumnWidth);
    // Column 1 is not meant to be seen; it carries the item code that StringGrid1DblClick reads.
    StringGrid1->SetColWidths(1, -1);
    StringGrid1->SetDefaultRowHeight(kNameRowHeight);
    StringGrid1->OnDblClick = [this](vcl::TObject* s) { StringGrid1DblClick(s); };
    Button8 = new vcl::TButton(this);
    Button8->Name = QStringLiteral("Button8");
    Button8->SetParent(this);
    Button8->SetBounds(72, 268, 75, 25);
    Button8->SetCaption(QStringLiteral("OK"));
    Button8->SetHint(QStringLiteral("Confirma Escolha da Unidade Geográfica"));
    Button8->OnClick = [this](vcl::TObject* s) { StringGrid1DblClick(s); };
    Button9 = new vcl::TButton(this);
    Button9->Name = QStringLiteral("Button9");
    Button9->SetParent(this);
    Button9->SetBounds(153, 268, 75, 25);
    Button9->SetCaption(QStringLiteral("Cancela"));
    Button9->SetHint(QStringLiteral("Cancela Escolha da Unidade Geográfica"));
    Button9->OnClick = [this](vcl::TObject* s) { Button9Click(s); };
    // Enter acts as OK and Escape as Cancela.
    Button8->Default = true;
    Button9->Cancel = true;
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
}

// Centres the form across the variable window's width and sets it 2 above that window's foot. A
// width of 260 and a form of 236 by 300 give a left of 12; a map window 688 high at top 80 gives a
// top of 688 + 80 - 300 - 2 = 466. Without the bounds command the left is 0.
void PlaceOverVariableWindow(vcl::TForm* form)
{
    const int width = Commands().variables.variableWindowBounds
                          ? Commands().variables.variableWindowBounds().Width()
                          : form->Width();
    form->SetLeft((width - form->Width()) / 2);
    // The variable window spans the screen below the toolbar, as the map
    // window does.
    const int toolbar = Form7 ? Form7->Top() : 0;
    const int height = Form7 ? Form7->Height() : form->Height();
    form->SetTop(height + toolbar - form->Height() - 2);
}

void TForm9::FormCreate(vcl::TObject*) { PlaceOverVariableWindow(this); }

void FillItemNameList(vcl::TStringGrid* grid, bool sectorPrefix)
{
    bde::TTable table;
    table.setDatabaseName(AppDir);
    table.setTableName(NameListTable() + QStringLiteral(".dbf"));
    // Blanks the old rows before the table is opened, so no earlier names remain if that fails.
    for (int r = 0; r < grid->RowCount(); ++r) {
        grid->SetCell(0, r, QString());
        grid->SetCell(1, r, QString());
    }
    // The index is chosen before opening, and the rows are then read in its order.
    table.setIndexName(QStringLiteral("codNOME"));
    table.Open();
    const int fields = table.FieldCount();
    // Sized ahead from the record count, with at least one row; an empty table leaves a single
    // blank row.
    grid->SetRowCount(std::max(1, table.RecordCount()));
    int row = 0;
    for (table.First(); !table.Eof(); table.Next(), ++row) {
        const QString name = fields > 1 ? table.Fields[1].AsString().trimmed() : QString();
        QString text;
        if (sectorPrefix)
            text = name + QStringLiteral("-") + ItemNamePrefix;
        else
            text = fields > 2 ? name + QStringLiteral("-") + table.Fields[2].AsString().trimmed() : name;
        grid->SetCell(0, row, text);
        grid->SetCell(1, row, table.Fields[0].AsString().trimmed());
    }
    // Trims the grid to the rows really read, in case the record count was higher.
    grid->SetRowCount(std::max(1, row));
    table.Close();
}

// Sector files get the shared ItemNamePrefix after the name in place of the table's third field.
void TForm9::LoadNameList() { FillItemNameList(StringGrid1, IsSectorFile2000(GeoFileName)); }

void TForm9::FormActivate(vcl::TObject*)
{
    Edit1->SetText(QString());
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

void SelectNameRowStartingWith(vcl::TStringGrid* grid, const QString& typed)
{
    QStringList texts;
    for (int r = 0; r < grid->RowCount(); ++r) texts << grid->Cell(0, r);
    const int row = FirstRowStartingWith(texts, typed);
    // Without a match the current row stays selected.
    if (row < 0) return;
    grid->SetRow(row);
    // Scrolls the match to the top, so the names that follow it are in view.
    grid->SetTopRow(row);
}

void TForm9::Edit1Change(vcl::TObject*) { SelectNameRowStartingWith(StringGrid1, Edit1->Text()); }

void TForm9::StringGrid1DblClick(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crHourGlass);
    // Row, name and code are read before Edit1 is changed, because its change handler can move the
    // grid to another row.
    const int row = StringGrid1->Row();
    const QString chosen = StringGrid1->Cell(0, row);
    const QString code = StringGrid1->Cell(1, row);
    Edit1->SetText(chosen);
    const bool world = GeoFileName == QLatin1String("Mundo");
    auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
    maplt::Recordset found;
    if (layer) {
        // The world map keeps its label settings; other maps get theirs set for the name or code
        // field.
        if (!world) {
            layer->labelfield = NameLabelField(GeoFileName);
            layer->labelcolor = 0;
            layer->labelFont.Name = QStringLiteral("arial");
            layer->labelFont.Size = 8;
            layer->labelheight = 0;
        }
        found = FindItemByCode(*layer, code);
    }
    // FoundFeatures holds exactly one entry afterwards, a default feature when nothing was found.
    FoundFeatures.assign(1, found.IsEmpty() ? maplt::Feature() : found.Item(0));
    // Clearing the text does not move the grid, since an empty entry matches no row.
    Edit1->SetText(QString());
    if (found.IsEmpty()) {
        vcl::ShowMessage(QStringLiteral("'") + chosen + QStringLiteral("' is not found. Try again."));
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    maplt::Rectangle extent = found.Item(0).Extent();
    extent.ScaleRectangle(kFoundItemScale);
    if (!world) {
        // Set before the extent changes and the map refreshes, so that drawing finds the new
        // state.
        MapDrawState = 5;
        Form7->MapLT1->SetExtent(extent);
        Form7->MapLT1->Refresh();
        Form7->MapLT1->FlashShape(found.Item(0), kFoundItemFlashes);
    } else {
        // The world map uses its own draw state, moves the Form61 strip to the map window's corner
        // and does not flash the item.
        MapDrawState = 4;
        Form61->SetLeft(Form7->Left());
        Form61->SetTop(Form7->Top());
        Form7->MapLT1->SetExtent(extent);
    }
    vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm9::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    if (MapPainted == 1 && Commands().variables.chosenListRow)
        HintGridRow = Commands().variables.chosenListRow(VariableSource == 1 ? 1 : 2);
    Form7->Panel3->SetCaption(QString());
    if (Form58) Form58->Hide();
    if (Form60) Form60->Hide();
}

void TForm9::Button9Click(vcl::TObject*) { Close(); }

} // namespace census
