/*
 * Lets the user pick one map layer and makes it the layer the identify tool works on. Each
 * activation refills the visible ListBox2 with the bare file names of the paths held in the hidden
 * ListBox1, so one index serves both lists. The choice handler looks up the path by that index,
 * derives the layer and table names from it, stores them in shared state and switches groups of
 * toolbar buttons and menu items through SetToolSet. Index 0 is handled differently from the
 * higher indexes, which count as inserted layers.
 */
#include "layers/Unit32.h"

#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit13.h"
#include "layers/LayerWindows.h"

#include <maplt/layer.h>
#include <win/files.h>
#include <win/path.h>

#include <vector>

namespace census {

TForm32* Form32 = nullptr;

namespace {

struct ToolSetMembers {
    std::vector<const char*> buttons;
    std::vector<const char*> items;
};

// The names are looked up as strings at run time, so they must match the toolbar's component names
// exactly. A value outside the cases gives two empty lists, for which SetToolSet changes nothing
// and ToolSetEnabled answers true.
ToolSetMembers membersOf(ToolSet set)
{
    switch (set) {
    case ToolSet::GroupItems:
        return {{},
                {"TodosMesorregiesdedeterminadasUnidadesdaFederao1",
                 "Seleodetensgeogrficoporunidadesgeogrfica2"}};
    case ToolSet::VariableSheet: return {{"SpeedButton16"}, {"Mostratabelademunicpios1"}};
    case ToolSet::SelectionSheet: return {{"SpeedButton12"}, {"Mostratabeladosmunicpiosselecionados1"}};
    case ToolSet::Identify: return {{"IdentifyBtn"}, {"Informaodotemselecionada1"}};
    case ToolSet::Indicator: return {{"SpeedButton5"}, {"N5"}};
    case ToolSet::Painting: return {{"SpeedButton3", "SpeedButton20"}, {"Selecionanovacor1", "Faixas1"}};
    case ToolSet::Selection: return {{"SpeedButton6"}, {"Selecionavriasunidadesgeogrficas1"}};
    }
    return {};
}

constexpr const char* kReferencePrefixes[] = {"AEROPORTO", "FERROVIAS", "PORTOS",
                                              "RIO",       "RODOVIAS",  "CAPITAIS"};

// Without the separator the whole text comes back: "RIO_norte" gives "RIO", and "RIO" stays "RIO".
QString beforeFirst(const QString& s, QChar c)
{
    const qsizetype i = s.indexOf(c);
    return i < 0 ? s : s.left(i);
}

// The selection sheet is on when a selection was painted and its sheet has
// rows.
bool selectionSheetReady() { return SelectedUnitCount >= 1 && !Form13->F1Book1->TextRC(9, 1).isEmpty(); }

} // namespace

void SetToolSet(ToolSet set, bool enabled)
{
    const ToolSetMembers m = membersOf(set);
    for (const char* b : m.buttons) ToolbarNamedButton(QString::fromLatin1(b))->SetEnabled(enabled);
    for (const char* i : m.items) ToolbarItem(QString::fromLatin1(i))->SetEnabled(enabled);
}

bool ToolSetEnabled(ToolSet set)
{
    const ToolSetMembers m = membersOf(set);
    for (const char* b : m.buttons)
        if (!ToolbarNamedButton(QString::fromLatin1(b))->Enabled()) return false;
    for (const char* i : m.items)
        if (!ToolbarItem(QString::fromLatin1(i))->Enabled()) return false;
    return true;
}

// The last dot ends the stem and the last underscore starts the level, so "a_b_mun.dbf" gives
// "mun". A name without an underscore gives its whole stem.
QString LevelOfTableName(const QString& dbfName)
{
    const qsizetype dot = dbfName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? dbfName : dbfName.left(dot);
    const qsizetype bar = stem.lastIndexOf(QLatin1Char('_'));
    return bar < 0 ? stem : stem.mid(bar + 1);
}

TForm32::TForm32(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form32");
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), false);
    const LayerListWindowParts parts = SetUpLayerListWindow(
        this,
        {QStringLiteral("Escolha a Camada a ser identificada:"), QStringLiteral("ListBox2"),
         QStringLiteral("ok"), QString(), QStringLiteral("camide")},
        [this](vcl::TObject* s) { ListBox1DblClick(s); });
    label1 = parts.prompt;
    ListBox2 = parts.list;
    Button3 = parts.choose;
    SpeedButton2 = parts.back;
    SpeedButton6 = parts.help;
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

// The file names go in the same order as the paths. The choice handler depends on this, so
// ListBox2 must not be sorted or filtered on its own.
void TForm32::FormActivate(vcl::TObject*)
{
    Edit1->SetText(QString());
    DataDir = win::GetCurrentDir();
    ListBox2->Clear();
    for (const QString& p : ListBox1->Items()->toStringList())
        ListBox2->Items()->Add(win::ExtractFileName(p));
}

// The choice is read from ListBox2, despite the method's name. Tool sets are switched several
// times on the way down, and the last call for a set decides its final state, so the order of
// these calls matters.
void TForm32::ListBox1DblClick(vcl::TObject*)
{
    const int c = ListBox2->ItemIndex();
    // With no row selected the index is -1. The upper bound is taken from ListBox1 because the
    // path is read from there; in both cases the window stays open for another try.
    if (c < 0 || c >= ListBox1->Items()->Count()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de camada"));
        return;
    }
    const QString p = ListBox1->Items()->Strings(c);
    const bool inserted = c > 0;
    ThemeLayerShown = inserted ? 1 : 0;
    SetToolSet(ToolSet::GroupItems, !inserted);

    // Starts at 0 and is raised only when the layer's ".txt" companion is found, so nothing is
    // carried over from the previous choice.
    IdentifyLayerHasData = 0;
    DataDir = win::ExtractFileDir(p);
    // The search starts at the file name, so dots in folder names are ignored, and it stops at the
    // first dot there: "C:\a.b\mun.x.dbf" gives the stem "C:\a.b\mun". Without a dot the full path
    // serves as the stem.
    const qsizetype dot = p.indexOf(QLatin1Char('.'), p.size() - win::ExtractFileName(p).size());
    const QString q = dot < 0 ? p : p.left(dot);
    ActiveLayerName = win::ExtractFileName(q);
    CoordinateLayerActive = IdentifyLayerChosen = 0;
    if (inserted) {
        // The layer file is opened only for an inserted layer, to learn its shape type. A file
        // that cannot be read, or one with other shapes, leaves IdentifyLayerChosen at the 0 set
        // just above.
        const maplt::MapLayer layer(p);
        if (layer.Valid() &&
            (layer.ShapeType() == maplt::LineShapes || layer.ShapeType() == maplt::PointShapes))
            IdentifyLayerChosen = 1;
    }
    ListsLoaded = 0;
    if (ActiveLayerName == QLatin1String("coordenadas30")) CoordinateLayerActive = 1;
    ActiveLayerFile = ActiveLayerName + QStringLiteral(".dbf");

    // The companion file beside the layer, with the same stem, decides whether the layer counts as
    // having data.
    if (win::FileExists(q + QStringLiteral(".txt"))) {
        const bool painted = MapPainted == 1;
        for (ToolSet s : {ToolSet::Identify, ToolSet::Indicator, ToolSet::Painting, ToolSet::Selection})
            SetToolSet(s, painted);
        if (!painted) {
            for (ToolSet s : {ToolSet::GroupItems, ToolSet::VariableSheet, ToolSet::SelectionSheet})
                SetToolSet(s, false);
        } else if (inserted) {
            for (ToolSet s : {ToolSet::GroupItems, ToolSet::VariableSheet, ToolSet::SelectionSheet})
                SetToolSet(s, false);
        } else {
            SetToolSet(ToolSet::VariableSheet, true);
            SetToolSet(ToolSet::GroupItems, true);
            SetToolSet(ToolSet::SelectionSheet, selectionSheetReady());
        }
        IdentifyLayerHasData = 1;
        SetBaseNames(ActiveLayerName);
        ChangeFolder(DataDir);
        // The level is the suffix of the base table's name and builds three further table names:
        // "x_mun.dbf" gives "dtb_mun", "xls_mun" and "ind_mun".
        const QString level = LevelOfTableName(BaseDbfName);
        GeoFileName = level;
        DtbTable = QStringLiteral("dtb_") + level;
        XlsTable = QStringLiteral("xls_") + level;
        IndTable = QStringLiteral("ind_") + level;
        // Only the parts before the first underscore are compared, ignoring case, so "BR_mun" and
        // "br_uf" belong together. Both arms set all seven tool sets, replacing the states given
        // above.
        if (beforeFirst(LevelBaseName, QLatin1Char('_'))
                .compare(beforeFirst(ActiveLayerName, QLatin1Char('_')), Qt::CaseInsensitive) == 0) {
            HintsEnabled = 1;
            SetToolSet(ToolSet::Identify, painted);
            if (inserted) {
                for (ToolSet s : {ToolSet::GroupItems, ToolSet::VariableSheet, ToolSet::SelectionSheet})
                    SetToolSet(s, false);
            } else {
                SetToolSet(ToolSet::GroupItems, true);
                SetToolSet(ToolSet::VariableSheet, painted);
                SetToolSet(ToolSet::SelectionSheet, selectionSheetReady());
            }
            SetToolSet(ToolSet::Indicator, true);
            SetToolSet(ToolSet::Selection, true);
            SetToolSet(ToolSet::Painting, painted);
        } else {
            HintsEnabled = 0;
            for (ToolSet s :
                 {ToolSet::Identify, ToolSet::GroupItems, ToolSet::VariableSheet, ToolSet::SelectionSheet,
                  ToolSet::Indicator, ToolSet::Painting, ToolSet::Selection})
                SetToolSet(s, false);
        }
    } else {
        // Without the companion file the data tools go off. Identify can still come back on
        // through the reference prefixes below.
        ListsLoaded = 1;
        for (ToolSet s : {ToolSet::Identify, ToolSet::VariableSheet, ToolSet::GroupItems, ToolSet::Indicator,
                          ToolSet::Painting, ToolSet::Selection})
            SetToolSet(s, false);
    }
    Edit1->SetText(p);
    IdentifyLayerPath = p;
    // These two calls run for every accepted choice and override the branches above: GroupItems
    // ends on only for index 0, and Indicator ends off.
    SetToolSet(ToolSet::GroupItems, !inserted);
    SetToolSet(ToolSet::Indicator, false);
    const QString prefix = beforeFirst(ActiveLayerName, QLatin1Char('_')).toUpper();
    // The whole prefix must match, after upper-casing: "rio_norte" matches "RIO", but "rios_norte"
    // does not. It runs last so that a reference layer can be identified even when the steps above
    // switched Identify off.
    for (const char* reference : kReferencePrefixes)
        if (prefix == QLatin1String(reference)) SetToolSet(ToolSet::Identify, true);
    Close();
}

// Form32 must exist before this is called.
int IdentifyLayerIndex() { return Form32->ListBox1->ItemIndex(); }

} // namespace census
