/*
 * Runs the button strip from which a municipality's photos, videos, history text and PDF map are
 * opened. Each button looks up a folder for ProfileKey, so the key must be set before the strip is
 * used, and an empty result ends in a message. Photos and videos go through the file list Form39,
 * which reads ProfileMediaKind to know what to list, while the history text is loaded straight
 * into Form41. Closing the strip closes the windows opened from it.
 */
#include "profile/inf_munic.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/ProfileMedia.h"
#include "common/SharedState.h"
#include "shell/ToolbarTable.h"
#include "shell/Unit7.h"
#include "profile/most_foto.h"
#include "profile/most_hist.h"
#include "profile/most_video.h"
#include "profile/nomefotos.h"

#include <vcl/dialogs.h>
#include <win/path.h>

#include <QFile>

namespace census {

TForm38* Form38 = nullptr;

namespace {

// Five steps of 28 fill the 140 pixel client width set in the constructor.
constexpr int kButtonStep = 28;
const QString kNotAvailable = QStringLiteral("Informação não disponível para este nível geográfico");

vcl::TSpeedButton* stripButton(TForm38* form, int n, const char* hint, const char* icon)
{
    // Button n starts at 1 + (n - 1) * 28, so the fifth starts at 113 and, being 26 wide, ends at
    // 139.
    auto* b = PictureButton(form, QStringLiteral("SpeedButton%1").arg(n), QString::fromUtf8(hint), icon,
                            1 + (n - 1) * kButtonStep, 1);
    b->SetBounds(b->Left(), 1, kButtonStep - 2, 23);
    return b;
}

void closeIfShown(vcl::TForm* f)
{
    if (f && f->Visible()) f->Close();
}

} // namespace

bool ProfileMapRefused(const QString& geoFileName)
{
    static const char* const levels[] = {
        "REGIOESMETROPOLITANAS", "RMSEPARADOSRIDE", "BRASILMUNICIPIO", "MESORREGIAO", "MICRORREGIAO",
        "UNIDADEFEDERACAO",      "DISTRITO",        "SUBDISTRITO",     "BAIRRO",      "BRASIL"};
    // The whole name is compared, without regard to case: "Bairro" is refused, while "Bairro2" or
    // a name with an extension is not.
    const QString upper = geoFileName.toUpper();
    for (const char* level : levels)
        if (upper == QLatin1String(level)) return true;
    return false;
}

TForm38::TForm38(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form38");
    SetBorderStyle(vcl::bsToolWindow);
    SetCaption(QStringLiteral("Dados Municipais"));
    SetClientSize(140, 25);
    SpeedButton1 = stripButton(this, 1, "Volta", "go-previous");
    SpeedButton2 = stripButton(this, 2, "", "camera-photo");
    SpeedButton3 = stripButton(this, 3, "video do município", "video-x-generic");
    SpeedButton4 = stripButton(this, 4, "Histórico do município", "x-office-document");
    SpeedButton5 = stripButton(this, 5, "Mapa municpal para fins estatísticos", "image-x-generic");
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](vcl::TObject* s) { SpeedButton5Click(s); };
    SpeedButton1->Cancel = true;
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void TForm38::place()
{
    // Without the main window there is nothing to line up with, and the strip keeps its position.
    if (!Form7) return;
    SetLeft(Form7->Left() + 2);
    SetTop(Form7->Top() + 22);
}

void TForm38::FormCreate(vcl::TObject*) { place(); }

void TForm38::FormActivate(vcl::TObject*)
{
    place();
    // Kind 0 means no list is chosen; a click in Form39 then opens neither a photo nor a video.
    ProfileMediaKind = 0;
}

void TForm38::showMediaList(int kind)
{
    // Looked up before any window is touched, so a missing folder leaves the screen as it was.
    const QString folder =
        FindProfileFolder(kind == 1 ? ProfileMedia::Photos : ProfileMedia::Videos, ProfileKey);
    if (folder.isEmpty()) {
        vcl::ShowMessage(kNotAvailable);
        return;
    }
    // The casts give the braced list a single element type, which the loop needs because the two
    // forms are of different classes.
    for (vcl::TForm* f : {static_cast<vcl::TForm*>(Form40), static_cast<vcl::TForm*>(Form41)})
        if (f && f->Visible()) f->Hide();
    // Only a change to photos ends a running video; listing videos leaves the player window open
    // until another file is chosen.
    if (kind == 1) closeIfShown(Form42);
    // Shown again, so its activation lists the new folder.
    if (Form39->Visible()) Form39->Hide();
    // Set last: hiding the other windows activates this one again.
    ProfileMediaKind = kind;
    // Folder, strip and kind must be in place before Show, because the list reads all three when
    // it is activated.
    Form39->MediaFolder = folder;
    Form39->Strip = this;
    Form39->Show();
}

void TForm38::SpeedButton2Click(vcl::TObject*) { showMediaList(1); }

void TForm38::SpeedButton3Click(vcl::TObject*) { showMediaList(2); }

void TForm38::SpeedButton4Click(vcl::TObject*)
{
    const QString folder = FindProfileFolder(ProfileMedia::History, ProfileKey);
    QFile file(win::resolvePath(folder + QStringLiteral("\\Historico.txt")));
    // The folder is tested first, so the path built from an empty folder is never opened.
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        vcl::ShowMessage(kNotAvailable);
        return;
    }
    Form41->Memo1->Clear();
    for (const QString& line : HistoryLines(file.readAll())) Form41->Memo1->Lines()->Add(line);
    // The hidden label carries the key to Form41, which prints it in the title.
    Form41->Label2->SetCaption(ProfileKey);
    Form41->Strip = this;
    closeIfShown(Form40);
    closeIfShown(Form42);
    if (Form39->Visible()) Form39->Hide();
    Form41->Show();
    ChangeFolder(DataDir);
}

void TForm38::SpeedButton5Click(vcl::TObject*)
{
    // In context help mode the click is spent on opening the help topic and ends the mode; no map
    // is opened.
    if (ContextHelpMode == 1) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ContextHelpMode = 0;
        OpenHelpTopic(QStringLiteral("pdf"));
        return;
    }
    // The command is called through the table and is skipped when nothing is bound to it.
    if (Commands().maptools.closeSectorWindows) Commands().maptools.closeSectorWindows();
    if (ProfileMapRefused(GeoFileName)) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para este nível geográfico"));
        return;
    }
    // The document is named after the key inside this folder: key 123 gives folder\123.pdf.
    const QString folder = FindProfileFolder(ProfileMedia::Map, ProfileKey);
    if (folder.isEmpty()) {
        vcl::ShowMessage(kNotAvailable);
        return;
    }
    // The reader setting, else the desktop's opener: no search on the disks.
    if (!OpenPdfDocument(folder + QLatin1Char('\\') + ProfileKey + QStringLiteral(".pdf")))
        vcl::ShowMessage(QStringLiteral("Instale o Acrobad Reader"));
    vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm38::SpeedButton1Click(vcl::TObject*)
{
    closeIfShown(Form40);
    closeIfShown(Form42);
    closeIfShown(Form41);
    // The file list is not closed above; FormClose does that, and it passes over windows that are
    // already closed.
    Close();
}

void TForm38::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // Form42 is closed and not just hidden, so that its own close handler stops the video.
    for (vcl::TForm* f : {static_cast<vcl::TForm*>(Form39), static_cast<vcl::TForm*>(Form40),
                          static_cast<vcl::TForm*>(Form42), static_cast<vcl::TForm*>(Form41)})
        closeIfShown(f);
    ChangeFolder(DataDir);
}

} // namespace census
