// Inserted layers: insertion with its symbols, naming, removal, the layer to
// identify and the layer legend.
#include "layers/InsertedLayers.h"

#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "common/SharedState.h"
#include "layers/LayerSymbols.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTools.h"
#include "layers/Unit27.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "layers/Unit33.h"
#include "shell/Unit7.h"

#include <win/files.h>
#include <win/path.h>

namespace census {

namespace {

constexpr int kCensusKindLength = 2;

// SpeedButton27Click fills the legend's rows as it opens it, so the commands that lead to a change
// of layers close it first; left open, it would go on showing the old rows.
void closeLayerLegend()
{
    if (Form33->Visible()) Form33->Close();
}

// The entry of an inserted layer in the list of layers to identify. The
// census data sets name their area files by a two-digit kind, which the
// entry tells.
QString identifyEntry(const QString& path)
{
    // Both prefixes have nine characters, so whatever follows them in BaseFileName does not
    // matter. The comparison is case-sensitive.
    const QString base = BaseFileName.left(9);
    if (base != QLatin1String("censo2007") && base != QLatin1String("censo2010")) return path;
    // The kind is the last two characters before the extension: "uf03.shp" gives "03" and the
    // entry "uf03.shp  - Municípios". An entry marked this way is no longer a plain path; the
    // plain one stays in Form28's ListBox1.
    const QString stem = path.left(path.size() - win::ExtractFileExt(path).size());
    const QString kind = stem.right(kCensusKindLength);
    if (kind == QLatin1String("03")) return path + QStringLiteral("  - Municípios");
    if (kind == QLatin1String("04")) return path + QStringLiteral("  - Subarea");
    return path;
}

} // namespace

// Works in stages: the two dialogs, the checks, the lists, the map and last the name. A return in
// the first two stages leaves lists and map as they were. The name and the legend colour are added
// by TForm27::Button1Click, so while the naming box is open ListBox3 is one entry behind ListBox1.
void SpeedButton15Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("camada"))) return;
    ProfileWindowSweep();
    closeLayerLegend();
    form.FullExtentBtn->SetDown(true);
    form.IdentifyBtn->SetDown(false);
    Form7->MapLT1->SetMousePointer(vcl::crDefault);

    form.OpenDialog1->FileName = QStringLiteral("*.shp");
    form.OpenDialog1->Filter = QStringLiteral("All files(*.shp)|*.shp");
    if (!form.OpenDialog1->Execute()) {
        ChangeFolder(DataDir);
        return;
    }
    if (!form.ColorDialog1->Execute()) return;
    const QString path = form.OpenDialog1->FileName;
    // The whole path is compared, so a file of the same name in another folder counts as another
    // layer. TForm28's removal finds a layer by its path and relies on this refusal of duplicates.
    if (Form28->ListBox1->Items()->IndexOf(path) >= 0) {
        vcl::ShowMessage(QStringLiteral("Camada já existente"));
        return;
    }
    // The path is checked before any list changes: a file name with its
    // extension, and a layer the map can read.
    const QString file = win::ExtractFileName(path);
    const QString ext = win::ExtractFileExt(file);
    auto layer = std::make_shared<maplt::MapLayer>(path);
    if (file.isEmpty() || ext.isEmpty() || !layer->Valid()) {
        ChangeFolder(DataDir);
        // Only a layer that fails to open gets a message; a path refused for its missing name or
        // extension returns silently.
        if (!layer->Valid())
            vcl::ShowMessage(QStringLiteral("Não foi possível abrir a camada ") + path +
                             QStringLiteral(": ") + layer->ErrorText());
        return;
    }
    Form28->ListBox1->Items()->Add(path);
    ActiveLayerFile = file;
    // "rios.shp" gives the layer name "rios".
    ActiveLayerName = file.left(file.size() - ext.size());
    if (!win::FileExists(InFolder(DataDir, ActiveLayerName + QStringLiteral(".fonte.txt"))))
        SourceNoteFile.clear();
    // Every inserted layer has its entry, so the two lists stay paired.
    Form32->ListBox1->Items()->Add(identifyEntry(path));
    ThemeLayerShown = 0;
    ChangeFolder(DataDir);
    IdentifyLayerChosen = 0;

    // The look starts from the layer's own symbol, so this comes after the layer is read and
    // before it joins the map. Button1Click of the naming box reads the same ColorDialog1 colour
    // again for the legend swatch, so the dialog's colour must not change in between.
    const InsertedLayerLook look =
        InsertedLayerLookFor(layer->Symbol, layer->ShapeType(), file, form.ColorDialog1->Color);
    layer->Symbol = look.symbol;
    layer->labelfield = look.labelField;
    if (!look.labelFont.isEmpty()) layer->labelFont.Name = look.labelFont;
    layer->labelcolor = look.labelColor;
    layer->labelheight = look.labelHeight;
    Form7->MapLT1->Layers.Add(layer);
    // The map order is derived from ListBox1, so the path must already be there. Removal uses the
    // same order to find the layer's place in Layers.
    RebuildMapOrder();
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(true);
    form.Legendadascamadas1->SetEnabled(true);

    Form27->ShowModal();
    // Edit1 keeps its text after the box closes and is emptied at the next activation, so the
    // answer can be read here. An empty one brings the box up once more.
    if (Form27->Edit1->Text().isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Nomeie a camada"));
        Form27->ShowModal();
        if (form.CanFocus()) form.SetFocus();
    }
}

// Only opens the window; the removal itself runs in TForm28::ListBox1DblClick.
void SpeedButton25Click(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("camexc"))) return;
    ProfileWindowSweep();
    closeLayerLegend();
    vcl::Screen->SetCursor(vcl::crDefault);
    if (Form28->ListBox1->Items()->Count() == 0) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de camadas novas"));
        return;
    }
    Form28->Show();
}

void SpeedButton26Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("camide"))) return;
    ProfileWindowSweep();
    closeLayerLegend();
    Form7->MapLT1->SetMousePointer(vcl::crDefault);
    form.FullExtentBtn->SetDown(true);
    form.IdentifyBtn->SetDown(false);
    Form32->Show();
}

void SpeedButton27Click(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("legcam"))) return;
    ProfileWindowSweep();
    // Names and colours are paired by index. TForm27::Button1Click appends one of each per layer,
    // and a removal must take the same index from both.
    Form33->ShowRows(Form28->ListBox3->Items()->toStringList(), InsertedLayerColors);
    Form33->Show();
}

} // namespace census
