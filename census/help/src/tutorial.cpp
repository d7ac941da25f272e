/*
 * Plays tutorial videos from a CD-ROM inside a centred panel. The constructor builds the controls
 * and binds the handlers, creation ties the player to the panel, and activation sizes the window
 * and may play an introduction from the application folder. A click on the player looks for the
 * disc again, and Play takes the file at the list's index in Tutorials(). Such a click can leave
 * the disc's root as current folder, so closing ends with a change to DataDir.
 */
#include "help/tutorial.h"

#include "common/DataFolderGuard.h"
#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/UpdateRules.h"
#include "common/Waits.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

#include <QFileInfo>

namespace census {

// Null at start; the constructor does not set it, so that falls to whoever creates the window.
Tdemo1* demo1 = nullptr;

namespace {

constexpr double kFontThreshold = 1.2; // this window's small-font ratio
constexpr int kDesignWidth = 610;
constexpr int kPanelLift = 5;      // the video panel sits this much above centre
constexpr int kScreenMargin = 100; // on small screens the panel leaves this free
const QString kNoCdRom = QStringLiteral(
    "Drive de CD_ROM vazio ou CD_ROM invalido - Coloque o CD_ROM do VIRDANTEX na sua unidade.");

} // namespace

Tdemo1::Tdemo1(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("demo1");
    SetCaption(QStringLiteral("Tutorial do Sistema"));
    SetBorderStyle(vcl::bsSizeToolWin);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetColor(vcl::clNavy);
    SetWidth(719);
    SetHeight(570);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Tutoriais disponíveis:"), 8, 8);
    Label1->Font()->SetColor(vcl::clWhite);
    Label1->SetColor(vcl::clNavy);
    ComboBox1 = placedControl<vcl::TComboBox>(this, this, QStringLiteral("ComboBox1"), 130, 4, 400, 21);
    // Items are added in the order of Tutorials(), so an item's index is also the tutorial's
    // index; sorting the list would play the wrong file.
    for (const Tutorial& t : Tutorials()) ComboBox1->Items()->Add(QString::fromUtf8(t.title));
    ComboBox1->OnChange = [this](vcl::TObject* s) { ComboBox1Change(s); };
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 45, 34, 628, 472);
    Panel1->SetColor(vcl::clBlack);
    Image1 = placedControl<vcl::TImage>(this, Panel1, QStringLiteral("Image1"), 0, 0, 628, 472);
    Image1->SetVisible(false);
    MediaPlayer1 =
        placedControl<vcl::TMediaPlayer>(this, this, QStringLiteral("MediaPlayer1"), 8, 512, 253, 30);
    // The flag is passed on by reference, so the handler can cancel the player's own action for
    // the button.
    MediaPlayer1->OnClick = [this](vcl::TObject* s, vcl::TMPBtnType b, bool& d) {
        MediaPlayer1Click(s, b, d);
    };
    SpeedButton2 = makeSpeedButton(this, this, QStringLiteral("SpeedButton2"), 270, 512,
                                   QStringLiteral("recomeça o tutorial do ponto desejado"));
    SpeedButton2->SetBounds(270, 512, 80, 30);
    SpeedButton2->SetCaption(QStringLiteral("Recomeça"));
    SpeedButton2->Font()->SetColor(vcl::clWhite);
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void Tdemo1::placeVideoPanel(int width, int height)
{
    // Integer halves: a 628 x 472 video in a 700 x 540 client area lands at left 36 and top 34 - 5
    // = 29. A video larger than the client area gets negative offsets.
    Panel1->SetBounds((ClientWidth() - width) / 2, (ClientHeight() - height) / 2 - kPanelLift, width, height);
    Image1->SetBounds(0, 0, width, height);
}

void Tdemo1::playFile(const QString& file)
{
    MediaPlayer1->FileName = file;
    try {
        MediaPlayer1->Open();
        // Set after Open, since the rectangle applies to an open device. It takes the panel's
        // present size, so placeVideoPanel must run before playFile. When Open throws, this and
        // Play are skipped and the failure is shown here, not passed to the caller.
        MediaPlayer1->DisplayRect = vcl::TRect{0, 0, Panel1->ClientWidth(), Panel1->ClientHeight()};
        MediaPlayer1->Play();
    } catch (const vcl::EMCIDeviceError& e) {
        ShowCommandFailure(e);
    }
}

void Tdemo1::FormCreate(vcl::TObject*)
{
    Font()->SetSize(ScaledFontSize(double(Width()) / kDesignWidth, 8, kFontThreshold));
    CentreOnScreen(this);
    placeVideoPanel(Panel1->Width(), Panel1->Height());
    MediaPlayer1->Display = Panel1;
}

void Tdemo1::FormActivate(vcl::TObject*)
{
    // True for screens under 732 pixels wide: 640 / 610 is about 1.05 and fills the screen, 800 /
    // 610 is about 1.31 and keeps the window's size.
    if (double(vcl::Screen->Width()) / kDesignWidth < kFontThreshold) {
        SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
        Panel1->SetBounds(Panel1->Left(), Panel1->Top(), Width() - kScreenMargin, Height() - kScreenMargin);
        MediaPlayer1->SetTop(Panel1->Top() + Panel1->Height() + kPanelLift);
    }
    const QSize video = TutorialPanelSize(1);
    placeVideoPanel(video.width(), video.height());
    // The introduction is optional: without it the window just opens.
    if (QFileInfo(win::resolvePath(AppDir + QStringLiteral("\\tela_inicio.avi"))).isFile())
        playFile(AppDir + QStringLiteral("\\tela_inicio.avi"));
    ComboBox1->SetItemIndex(0);
}

void Tdemo1::ComboBox1Change(vcl::TObject*)
{
    // Only stops what is playing; the newly chosen tutorial starts with the next press of Play.
    if (MediaPlayer1->Mode() != vcl::mpNotReady) MediaPlayer1->Stop();
}

void Tdemo1::MediaPlayer1Click(vcl::TObject*, vcl::TMPBtnType Button, bool& DoDefault)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    const QChar d = FindCdromDrive();
    const QString root = QString(d) + QStringLiteral(":\\");
    // The null test comes first, so a missing drive never reaches the folder checks. The disc must
    // hold a "tutorial" folder and accept being made the current folder.
    if (d.isNull() || !QFileInfo(win::resolvePath(root + QStringLiteral("tutorial"))).isDir() ||
        !win::SetCurrentDir(root)) {
        DoDefault = false;
        if (MediaPlayer1->Mode() != vcl::mpNotReady) MediaPlayer1->Stop();
        vcl::ShowMessage(kNoCdRom);
        // Puts the window back to its opening state: introduction, panel size and first list item.
        FormActivate(this);
        return;
    }
    Image1->SetVisible(false);
    if (Button != vcl::btPlay) {
        // The player's own action, when it has something open.
        DoDefault = MediaPlayer1->Mode() != vcl::mpNotReady;
        return;
    }
    // Play is handled here in full; the default action would act on the file opened before.
    DoDefault = false;
    const int index = ComboBox1->ItemIndex();
    // The index is -1 when nothing is selected.
    if (index < 0 || index >= int(Tutorials().size())) return;
    const QSize video = TutorialPanelSize(index);
    placeVideoPanel(video.width(), video.height());
    // Every tutorial, the silent ones too, plays through the media service.
    playFile(root + QStringLiteral("tutorial\\") + QString::fromUtf8(Tutorials()[index].file));
}

void Tdemo1::SpeedButton2Click(vcl::TObject*)
{
    MediaPlayer1->TimeFormat = vcl::tfHMS;
    // With nothing open there is nothing to resume; otherwise Play goes on with the file already
    // loaded, without opening it again.
    if (MediaPlayer1->Mode() == vcl::mpNotReady) return;
    try {
        MediaPlayer1->Play();
    } catch (const vcl::EMCIDeviceError& e) {
        ShowCommandFailure(e);
    }
}

void Tdemo1::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // Stop and Eject need an open device, hence the test and their place before Close.
    if (MediaPlayer1->Mode() != vcl::mpNotReady) {
        MediaPlayer1->Stop();
        MediaPlayer1->Eject();
    }
    MediaPlayer1->Close();
    ChangeFolder(DataDir);
}

} // namespace census
