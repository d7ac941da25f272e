/*
 * Lets the user label the map's base layer with a field chosen from a list. SpeedButton11Click
 * checks that the level and zoom allow names, fills the list from the dictionary file and shows
 * the window; picking an item stores its field in the shared ToponymField, and Ok asks for a font
 * and applies both to the layer. SpeedButton23Click takes the labels off again. The list's order
 * is a contract between SpeedButton11Click and ToponymFieldForItem, which turns an item's position
 * into a field name.
 */
#include "maptools/Unit34.h"

#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/SectorRules.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QFile>

namespace census {

TForm34* Form34 = nullptr;

namespace {

constexpr int kDictionaryColumns = 199;
constexpr int kDropDownWidth = 300;

bool startsWithAny(const QString& s, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (s.startsWith(QLatin1String(w))) return true;
    return false;
}

} // namespace

// Items 0 and 1 are the fixed code and name entries, so dictionary lines start at item 2: item 2
// gives "V01", item 11 "V10" and item 101 "V100". Changing the fixed entries in SpeedButton11Click
// means changing the offset here too.
QString ToponymFieldForItem(int index)
{
    if (index <= 0) return QStringLiteral("id_");
    if (index == 1) return QStringLiteral("name1_");
    return QStringLiteral("V%1").arg(index - 1, 2, 10, QLatin1Char('0'));
}

// Returns -1 when names are refused outright, 0 when no zoom is needed, otherwise the lowest
// ZoomLevel that allows them. The order matters: the sector test comes first, so such a file gets
// -1 even if a later rule would match its name.
int ToponymZoomNeeded(const QString& g)
{
    if (IsSectorFile2000(g)) return -1;
    // These names must match in full, while the names in the next test need only begin the file
    // name.
    for (const char* level : {"microrregiao", "Brasilmunicipio", "Regioesmetropolitanas", "RMseparadosride"})
        if (g == QLatin1String(level)) return 2;
    if (startsWithAny(g, {"Bahia", "Goias", "Maranhao", "Para", "RioGrandeSul", "Pernambuco", "Piaui",
                          "SantaCatarina", "SaoPaulo", "Tocantins"}))
        return 2;
    // The empty test has to come before g[0], which needs at least one character.
    if ((!g.isEmpty() && g[0] >= QLatin1Char('1') && g[0] <= QLatin1Char('9')) ||
        g == QLatin1String("municipio") || g == QLatin1String("setor"))
        return 3;
    return 0;
}

TForm34::TForm34(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form34");
    SetBorderStyle(vcl::bsToolWindow);
    SetCaption(QStringLiteral("Toponimias"));
    SetClientSize(330, 110);
    makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Escolha o campo da toponímia:"), 8, 8);
    ComboBox1 = new vcl::TComboBox(this);
    ComboBox1->Name = QStringLiteral("ComboBox1");
    ComboBox1->SetParent(this);
    ComboBox1->SetBounds(8, 26, 314, 21);
    ComboBox1->OnClick = [this](vcl::TObject* s) { ComboBox1Click(s); };
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(8, 52, 314, 21);
    Edit1->SetReadOnly(true);
    BitBtn1 = new vcl::TBitBtn(this);
    BitBtn1->Name = QStringLiteral("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(160, 80, 75, 25);
    BitBtn1->SetCaption(QStringLiteral("Ok"));
    BitBtn1->SetHint(QStringLiteral("Escolhe Toponimia"));
    BitBtn1->OnClick = [this](vcl::TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new vcl::TBitBtn(this);
    BitBtn2->Name = QStringLiteral("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(247, 80, 75, 25);
    BitBtn2->SetCaption(QStringLiteral("Cancela"));
    BitBtn2->OnClick = [this](vcl::TObject* s) { BitBtn2Click(s); };
    // Enter presses Ok and Esc presses Cancela.
    BitBtn1->Default = true;
    BitBtn2->Cancel = true;
    FontDialog1 = new vcl::TFontDialog(this);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
}

void TForm34::FormCreate(vcl::TObject*) { CentreOnScreen(this); }

void TForm34::ComboBox1Click(vcl::TObject*)
{
    const int i = ComboBox1->ItemIndex();
    // An index of -1 means nothing is selected; the field chosen before stays.
    if (i < 0) return;
    Edit1->SetText(ComboBox1->Items()->Strings(i));
    ToponymField = ToponymFieldForItem(i);
}

void TForm34::BitBtn1Click(vcl::TObject*)
{
    // No selection and the first item are treated alike. Setting the index from code does not run
    // ComboBox1Click, so the field is stored here; otherwise one from an earlier use could be
    // applied.
    if (ComboBox1->ItemIndex() <= 0) {
        ComboBox1->SetItemIndex(0);
        ToponymField = ToponymFieldForItem(0);
    }
    // Cancelling the font dialog leaves the window open and the labels as they were.
    if (!FontDialog1->Execute()) return;
    if (auto layer = Form7->MapLT1->Layers.Item(BaseFileName)) {
        layer->labelfield = ToponymField;
        layer->labelcolor = FontDialog1->Font.Color();
        layer->labelFont.Name = FontDialog1->Font.Name();
        layer->labelFont.Size = FontDialog1->Font.Size();
        layer->labelheight = 0;
    }
    Form7->MapLT1->Refresh();
    Close();
}

void TForm34::BitBtn2Click(vcl::TObject*) { Close(); }

void SpeedButton11Click(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("leg1"))) return;
    const int needed = ToponymZoomNeeded(GeoFileName);
    if (needed < 0) {
        vcl::ShowMessage(QStringLiteral("Cartograma não suporta Toponimias para setores"));
        return;
    }
    // Both conditions must hold: with 3 needed, level 2 is refused, and so is level 3 while
    // ToponymsOn is 0. When 0 is needed neither is looked at.
    if (needed > 0 && (ZoomLevel < needed || ToponymsOn == 0)) {
        vcl::ShowMessage(QStringLiteral("Cartograma não suporta Toponimias - Expandir o cartograma"));
        return;
    }
    QFile dictionary(win::resolvePath(DataDir + DictionaryFile));
    // Opened before the list is cleared, so a failure leaves the previous items in place.
    if (!dictionary.open(QIODevice::ReadOnly)) throw win::EInOutError(QStringLiteral("I/O error 2"), 2);
    QList<QByteArray> lines = dictionary.readAll().split('\n');
    // A file ending in a newline splits into one extra empty piece, which would become a blank
    // item.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    Form34->ComboBox1->Items()->Clear();
    Form34->Edit1->SetText(QString());
    // These two must stay first and in this order, to match "id_" and "name1_" in
    // ToponymFieldForItem.
    Form34->ComboBox1->Items()->Add(QStringLiteral("Código do ítem geográfico"));
    Form34->ComboBox1->Items()->Add(QStringLiteral("Nome do ítem geográfico"));
    for (QByteArray& l : lines) {
        // Splitting at the newline leaves the carriage return of Windows line ends on each line.
        if (l.endsWith('\r')) l.chop(1);
        Form34->ComboBox1->Items()->Add(win::column(l, 1, kDictionaryColumns));
    }
    if (Form34->ComboBox1->ItemIndex() < 0) Form34->ComboBox1->SetItemIndex(0);
    Form34->ComboBox1->SetDroppedWidth(kDropDownWidth);
    Form34->ComboBox1->SetText(Form34->ComboBox1->Items()->Strings(0));
    Form34->Edit1->SetText(Form34->ComboBox1->Items()->Strings(0));
    Form34->Show();
}

void SpeedButton23Click(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("exeleg1"))) return;
    // Only the layer's label field is emptied; ToponymsOn and ToponymField keep their values, so
    // labels can be put back without a new zoom.
    if (auto layer = Form7->MapLT1->Layers.Item(BaseFileName)) layer->labelfield.clear();
    Form7->MapLT1->Refresh();
}

} // namespace census
