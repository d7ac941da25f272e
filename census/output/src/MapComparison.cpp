// The map comparison (SpeedButton18Click): a JPEG page saved earlier
// opens in a comparison window beside the live map, with its "legenda" and
// "CAMADA" companions at the window's bottom right corner.
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "output/MapOutput.h"
#include "output/MapOutputSteps.h"
#include "output/Unit17.h"
#include "output/Unit25.h"
#include "output/Unit35.h"
#include "shell/StarterMap.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit16.h"

#include <vcl/forms.h>
#include <win/path.h>
#include <win/language.h>

#include <QFileInfo>

namespace census {

namespace {

bool fileExists(const QString& path) { return QFileInfo(win::resolvePath(path)).isFile(); }

// Loads a picture into an image control; a file that is not an image
// raises EFOpenError.
void loadPicture(vcl::TImage* image, const QString& file)
{
    QImage picture(win::resolvePath(file));
    if (picture.isNull()) throw vcl::EFOpenError(win::translated("Cannot open file %1").arg(file));
    ShowOnImage(image, picture);
}

// A legend picture window of `comparison` showing `file`, sized as `like`.
void showLegend(TForm25* comparison, const QString& file, const vcl::TForm* like, bool withLabel)
{
    auto* legend = new TForm17(comparison);
    comparison->Legends.push_back(legend);
    legend->DoCreate();
    loadPicture(legend->Image1, file);
    legend->SetCaption(file);
    legend->SetHeight(like->Height());
    legend->SetWidth(like->Width());
    legend->Label1->SetVisible(withLabel);
    Form17 = legend;
    legend->Show();
}

void compare()
{
    Form1->OpenDialog1->FileName = QStringLiteral("*.jpg");
    Form1->OpenDialog1->Filter = QStringLiteral("All files(*.jpg)|*.jpg");
    ChangeFolder(DataDir);
    const bool chosen = Form1->OpenDialog1->Execute();
    ChangeFolder(DataDir);
    if (!chosen) return;
    const QString file = Form1->OpenDialog1->FileName;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    auto* comparison = new TForm25(Form1);
    try {
        comparison->DoCreate();
        loadPicture(comparison->Image1, file);
    } catch (...) {
        delete comparison;
        throw;
    }
    Form25 = comparison;
    comparison->SetCaption(file);
    comparison->Show();
    const QString stem = SplitOutputName(file).stem;
    if (const QString legend = stem + QStringLiteral("legenda.jpg"); fileExists(legend))
        showLegend(comparison, legend, Form16, true);
    if (const QString layers = stem + QStringLiteral("CAMADA.jpg"); fileExists(layers))
        showLegend(comparison, layers, Form35, false);
}

} // namespace

void SpeedButton18Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("comcar"))) return;
    ProfileWindowSweep();
    form.ZoomBtn->SetDown(true);
    form.IdentifyBtn->SetDown(false);
    RunOutputCommand(compare);
}

} // namespace census
