// The viewer button, its menu and the two starters: the plain KML as the
// converter wrote it, or the painted KML at one of four opacities after the
// shipped "imagem.kml". The viewer is found on the fixed drives, started
// with the file as its one argument, and every viewer this program started
// is closed before the next start and at exit.
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "common/UserSettings.h"
#include "common/Waits.h"
#include "output/GlobeViewer.h"
#include "output/PaintedKml.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/drives.h>
#include <win/path.h>
#include <win/viewer.h>

#include <QDir>
#include <QFileInfo>

namespace census {

namespace {

const QString kViewerFolder = QStringLiteral("\\Trivok\\Trivok Nuvra\\client");
const QString kViewerExe = QStringLiteral("\\Trivok\\Trivok Nuvra\\client\\trivoknuvra.exe");
// The program folders tried on each drive, in this order.
const QString kProgramFolders[] = {QStringLiteral("Arquivos de programas"), QStringLiteral("Program Files")};

// The waits of the starters.
constexpr int kPaintedStartWaitMs = 3000;
constexpr int kViewerStartWaitMs = 8000;

const QString kNotFound = QStringLiteral("O visualizador TrivokNuvra não foi encontrado.");

bool folderExists(const QString& path) { return QFileInfo(win::resolvePath(path)).isDir(); }

bool isExecutableFile(const QString& path)
{
    const QFileInfo f(win::resolvePath(path));
    return f.isFile() && f.isExecutable();
}

bool onFixedDrive(const QString& path) { return win::driveTypeOfPath(path) == win::DRIVE_FIXED; }

// The menu's opacities: the item's name, caption and alpha digits.
struct Opacity {
    const char* name;
    const char* caption;
    const char* alpha;
    void (*handler)(TForm1& form, vcl::TObject* Sender);
};
const Opacity kOpacities[] = {
    {"N251", "25%", "4f", N251Click},
    {"N501", "50%", "7f", N501Click},
    {"N751", "75%", "bf", N751Click},
    {"N1001", "100%", "ff", N1001Click},
};

// While a start runs, its button and menu are off, so the waits cannot start
// another; the previous states come back at the end.
class StartInProgress {
public:
    StartInProgress() : buttonWasEnabled_(button_->Enabled())
    {
        running_ = true;
        button_->SetEnabled(false);
        for (vcl::TMenuItem* i : items()) {
            enabled_.push_back(i->Enabled());
            i->SetEnabled(false);
        }
    }
    ~StartInProgress()
    {
        button_->SetEnabled(buttonWasEnabled_);
        const std::vector<vcl::TMenuItem*> all = items();
        for (size_t i = 0; i < all.size(); ++i) all[i]->SetEnabled(enabled_[i]);
        ChangeFolder(DataDir);
        vcl::Screen->SetCursor(vcl::crDefault);
        running_ = false;
    }
    StartInProgress(const StartInProgress&) = delete;
    StartInProgress& operator=(const StartInProgress&) = delete;
    static bool running() { return running_; }

private:
    static std::vector<vcl::TMenuItem*> items()
    {
        return {Form1->TrivokTransparente1,
                Form1->TrivokPintado1,
                Form1->N251,
                Form1->N501,
                Form1->N751,
                Form1->N1001};
    }
    vcl::TSpeedButton* button_ = toolbarButton(ToolbarButton::GlobeViewer);
    bool buttonWasEnabled_;
    std::vector<bool> enabled_;
    static inline bool running_ = false;
};

// Finds the viewer into Edit6 and ViewerExePath; the viewer's folder becomes
// the current folder when it is found there. False (with the message shown)
// when there is none.
bool locateViewer()
{
    Form1->Edit6->SetText(QString());
    ViewerSearch search;
    search.setting = win::viewerProcess().executable();
    search.driveItems = Form1->DriveComboBox1->Items()->toStringList();
    search.removable = FindRemovableDrive();
    search.appDir = AppDir;
    const ViewerFound found = LocateViewer(search);
    if (!found.clientFolder.isEmpty()) ChangeFolder(found.clientFolder);
    Form1->Edit6->SetText(found.executable);
    ViewerExePath = Form1->Edit6->Text();
    if (ViewerExePath.isEmpty()) {
        // A setting that names no program is said instead of a search that found nothing.
        const QString why = ViewerSettingProblem(search.setting, UserSettingsFile());
        vcl::ShowMessage(why.isEmpty() ? kNotFound : why);
        return false;
    }
    return true;
}

// Starts our viewer with one file; a failure is said once, with the
// setting that named the viewer when it came from there.
bool startViewer(const QString& kml)
{
    QString error;
    if (win::viewerProcess().startWith(ViewerExePath, kml, &error)) {
        ShownKmlFile = kml;
        return true;
    }
    vcl::ShowMessage(
        ViewerStartFailure(ViewerExePath, error, win::viewerProcess().executable(), UserSettingsFile()));
    return false;
}

void paintedStart(const QString& alpha)
{
    if (StartInProgress::running()) return;
    const StartInProgress start;
    if (toolbarButton(ToolbarButton::LayerLegend)->Enabled())
        vcl::ShowMessage(QStringLiteral(
            "O Virdantex só importa do Trivok o Mapa Temático, não colocando as camadas externa"));
    Form1->verifica();
    KmlAlpha = alpha;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (!locateViewer()) return;
    Form1->verifica();
    Form1->delay(kPaintedStartWaitMs);
    // The program's exit chosen during a wait ends the start: nothing is
    // written or started after the exit's clean-up.
    if (vcl::Application->Terminated()) return;
    // A writer that stopped wrote nothing: no viewer is started.
    if (!SpeedButton46Click(*Form1, Form1)) return;
    if (!SpeedButton50Click(*Form1, Form1)) return;
    Form7->Panel12->SetVisible(false);
    if (startViewer(ViewerImageKml())) {
        Form1->delay(kViewerStartWaitMs);
        if (vcl::Application->Terminated()) return;
        if (startViewer(PaintedKmlFile())) PaintedKmlShown = 1;
    }
    Form7->Panel12->SetTop(Form7->MapLT1->Height() + Form7->Panel14->Height() + Form7->Panel13->Height());
    Form7->Panel12->SetVisible(true);
}

} // namespace

bool IsCensus2000SectorFile(const QString& g)
{
    const QChar first = g.isEmpty() ? QChar() : g[0];
    if (first < QLatin1Char('1') || first > QLatin1Char('9')) return false;
    return g.size() == 7 || (g.size() == 8 && (g[7] == QLatin1Char('A') || g[7] == QLatin1Char('R')));
}

ViewerFound LocateViewer(const ViewerSearch& s)
{
    if (!s.setting.isEmpty() && isExecutableFile(s.setting)) return {s.setting, QString()};
    // The first item, the floppy drive, is skipped when it is the removable A.
    const int first = s.removable.toUpper() == QLatin1Char('A') ? 1 : 0;
    QString programFolder;
    for (int i = first; i < s.driveItems.size(); ++i) {
        const QString d = s.driveItems[i].left(2) + QLatin1Char('\\');
        // Only the machine's own disks: never a removable medium, a CD or a
        // network share.
        if (win::GetDriveType(d) != win::DRIVE_FIXED) continue;
        for (const QString& folder : kProgramFolders)
            if (folderExists(d + folder + kViewerFolder)) {
                programFolder = d + folder;
                break;
            }
    }
    if (!programFolder.isEmpty() && isExecutableFile(programFolder + kViewerExe))
        return {programFolder + kViewerExe, programFolder + kViewerFolder};
    const QString fallback = s.appDir + kViewerExe;
    if (onFixedDrive(fallback) && isExecutableFile(fallback)) return {fallback, QString()};
    return {};
}

void BuildGlobeViewerMenu()
{
    if (Form1->PopupMenu9) return;
    auto* popup = new vcl::TPopupMenu(Form1);
    popup->Name = QStringLiteral("PopupMenu9");
    Form1->PopupMenu9 = popup;
    auto item = [](vcl::TMenuItem* parent, const QString& name, const QString& caption,
                   void (*handler)(TForm1 & form, vcl::TObject * Sender)) {
        auto* i = new vcl::TMenuItem(Form1);
        i->Name = name;
        i->SetCaption(caption);
        if (handler) i->OnClick = [handler](vcl::TObject* s) { handler(*Form1, s); };
        parent->Add(i);
        return i;
    };
    Form1->TrivokTransparente1 = item(popup->Items(), QStringLiteral("TrivokTransparente1"),
                                      QStringLiteral("Trivok Transparente"), TrivokTransparente1Click);
    Form1->TrivokPintado1 =
        item(popup->Items(), QStringLiteral("TrivokPintado1"), QStringLiteral("Trivok Pintado"), nullptr);
    vcl::TMenuItem** painted[] = {&Form1->N251, &Form1->N501, &Form1->N751, &Form1->N1001};
    for (int k = 0; k < 4; ++k)
        *painted[k] = item(Form1->TrivokPintado1, QString::fromLatin1(kOpacities[k].name),
                           QString::fromLatin1(kOpacities[k].caption), kOpacities[k].handler);
    vcl::TSpeedButton* button = toolbarButton(ToolbarButton::GlobeViewer);
    // One of the map tools: the group keeps one tool down, so no AllowAllUp
    // (it would hold for the whole group and let a click raise Zoom+).
    button->SetGroupIndex(1);
}

void SpeedButton45Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("3.fg2."))) return;
    form.TrivokTransparente1->SetEnabled(true);
    form.TrivokPintado1->SetEnabled(toolbarButton(ToolbarButton::MunicipalTable)->Enabled());
    if (IsCensus2000SectorFile(GeoFileName)) {
        vcl::ShowMessage(QStringLiteral("Opção não disponivel para o Censo Demografico 2000"));
        return;
    }
    vcl::TSpeedButton* b = toolbarButton(ToolbarButton::GlobeViewer);
    form.PopupMenu9->Popup(b->Left() + 4, b->Top() + 3 * b->Height() - 1);
}

void SpeedButton45MouseMove(TForm1& form, vcl::TObject*, vcl::TShiftState, int, int)
{
    form.ShowHintText(QStringLiteral("visualiza setor censitário no Trivok Nuvra"));
}

void TrivokTransparente1Click(TForm1& form, vcl::TObject*)
{
    if (StartInProgress::running()) return;
    // A layer's KML that went since the level was opened is said before
    // anything is closed or waited for.
    if (const QString why = LayerKmlMissing(PlainKmlFile()); !why.isEmpty()) {
        vcl::ShowMessage(why);
        return;
    }
    const StartInProgress start;
    form.verifica();
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (!locateViewer()) return;
    form.verifica();
    form.delay(kViewerStartWaitMs);
    if (vcl::Application->Terminated()) return;
    if (startViewer(PlainKmlFile())) PlainKmlShown = 1;
}

void N251Click(TForm1&, vcl::TObject*) { paintedStart(QString::fromLatin1(kOpacities[0].alpha)); }
void N501Click(TForm1&, vcl::TObject*) { paintedStart(QString::fromLatin1(kOpacities[1].alpha)); }
void N751Click(TForm1&, vcl::TObject*) { paintedStart(QString::fromLatin1(kOpacities[2].alpha)); }
void N1001Click(TForm1&, vcl::TObject*) { paintedStart(QString::fromLatin1(kOpacities[3].alpha)); }

} // namespace census
