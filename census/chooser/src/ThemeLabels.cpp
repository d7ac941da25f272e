// The data chooser's theme labels and their theme-open operations: a table
// of a theme chosen in an open dialog becomes the current table, with its
// layer alone on the map. No KML is made; the working copies of the data
// set left behind in AppDir go as a folder click removes them.
#include "chooser/Unit11.h"

#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/SharedState.h"
#include "common/ThemeOpen.h"
#include "common/WorkingCopies.h"
#include "layers/Unit28.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"

#include <win/files.h>
#include <win/path.h>

namespace census {

namespace {

constexpr vcl::TColor kHoverColour = vcl::clRed;
constexpr vcl::TColor kPlainColour = vcl::clBlack;
constexpr int kHeadingLeft = 8;
constexpr int kLabelLeft = 20;
constexpr int kLineHeight = 16;
// Index of Label1's heading, which has no hover.
constexpr int kSynthesisHeading = 3;
// The entries under each heading (Label18, Label17, Label16, Label1).
const std::vector<std::vector<int>> kEntriesUnderHeading{{0}, {1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11}, {12}};

vcl::TLabel* themeLabel(vcl::TForm* owner, const QString& name, const QString& caption, int left, int top)
{
    auto* l = makeLabel(owner, owner, name, caption, left, top);
    l->Font()->SetName(QStringLiteral("Arial"));
    l->Font()->SetSize(8);
    l->Font()->SetColor(kPlainColour);
    return l;
}

} // namespace

void TForm11::makeThemeLabels()
{
    const std::vector<ThemeEntry>& entries = ThemeEntries();
    const std::vector<ThemeHeading>& headings = ThemeHeadings();
    ThemeLabels.assign(entries.size(), nullptr);
    int top = kLineHeight;
    for (size_t h = 0; h < headings.size(); ++h) {
        auto* heading = themeLabel(this, headings[h].label, headings[h].caption, kHeadingLeft, top);
        if (headings[h].bold) heading->Font()->SetStyle(vcl::fsBold);
        if (int(h) != kSynthesisHeading)
            heading->OnMouseMove = [this, h](vcl::TObject*, vcl::TShiftState, int, int) {
                ThemeHeadingMouseMove(int(h));
            };
        ThemeHeadingLabels.push_back(heading);
        top += kLineHeight;
        for (int e : kEntriesUnderHeading[h]) {
            auto* l = themeLabel(this, entries[size_t(e)].label, entries[size_t(e)].caption, kLabelLeft, top);
            l->OnClick = [this, e](vcl::TObject*) { OpenTheme(e); };
            l->OnMouseMove = [this, e](vcl::TObject*, vcl::TShiftState, int, int) { ThemeLabelMouseMove(e); };
            ThemeLabels[size_t(e)] = l;
            top += kLineHeight;
        }
    }
}

void TForm11::ThemeLabelMouseMove(int entry)
{
    for (size_t i = 0; i < ThemeLabels.size(); ++i)
        ThemeLabels[i]->Font()->SetColor(int(i) == entry ? kHoverColour : kPlainColour);
}

void TForm11::ThemeHeadingMouseMove(int)
{
    // Label4 to Label15; the synthesis label keeps its colour.
    for (size_t h = 0; h < kEntriesUnderHeading.size(); ++h)
        if (int(h) != kSynthesisHeading)
            for (int e : kEntriesUnderHeading[h]) ThemeLabels[size_t(e)]->Font()->SetColor(kPlainColour);
}

void TForm11::OpenTheme(int entry, const QString& chooserName)
{
    const std::vector<ThemeEntry>& entries = ThemeEntries();
    if (entry < 0 || entry >= int(entries.size())) return;
    const ThemeEntry& theme = entries[size_t(entry)];
    OpenDialog1->InitialDir = ThemeDialogFolder(theme, DataDir);
    OpenDialog1->FileName = theme.mask;
    OpenDialog1->Filter = QStringLiteral("All files(*.dbf)|*.dbf");
    // A cancelled dialog changes nothing.
    if (!OpenDialog1->Execute()) return;
    const QString file = OpenDialog1->FileName;
    // A table without its layer changes nothing either.
    if (!win::FileExists(win::ChangeFileExt(file, QStringLiteral(".shp")))) {
        vcl::ShowMessage(QStringLiteral("Arquivo não contêm leias"));
        return;
    }
    const QString folder = win::GetCurrentDir();
    const bool inHomeDir = win::resolvePath(folder) == win::resolvePath(HomeDir);
    const ThemeOpenNames names = ThemeOpenNamesOf(theme, file, folder, inHomeDir, HomeDir, chooserName);

    // The working copies of the data set left behind.
    DeleteLayerCopies(AppDir, BaseFileName, true);
    if (!names.themeName.isEmpty()) ThemeName = names.themeName;
    if (names.themeTableOpen) ThemeTableOpen = 1;
    DataDir = names.dataDir;
    if (names.levelKey) {
        GeoFileName = *names.levelKey;
        DtbTable = QStringLiteral("dtb_") + GeoFileName;
        XlsTable = QStringLiteral("xls_") + GeoFileName;
        IndTable = QStringLiteral("ind_") + GeoFileName;
    }
    SetBaseNames(names.baseFileName);
    BaseDbfName = names.baseDbfName;
    MapDbfName = BaseDbfName;
    LevelBaseName = BaseFileName;
    // The layer lists start again with the table's own layer.
    ResetLayerLists();

    Close();
    IndicatorColumn = 0;
    ShowVariableList(this);
    Form7->Panel2->SetVisible(false);
    Form7->Panel12->SetVisible(false);
    for (int i = Form7->MapLT1->Layers.Count() - 1; i >= 0; --i) Form7->MapLT1->Layers.Remove(i);
    Form7->AddBaseLayer(InFolder(DataDir, BaseDbfName));
}

} // namespace census
