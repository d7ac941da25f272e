// The toolbar window's own behaviour (`TForm1`; its controls are made in
// ToolbarWindow.cpp): its creation, activation and deactivation, the reading
// of the current table's variable names and dictionary into its hidden
// lists, its help menus, the move of the census-2010 synopsis groups and the
// shell's own small handlers.
#include "shell/StarterMap.h"

#include "common/Commands.h"
#include "common/FolderMaintenance.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/SelectionState.h"
#include "common/Waits.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "shell/Toolbar.h"

#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QCursor>
#include <QFile>

namespace census {

// Has to be set before FormCreate runs: that method reaches LoadVariableNames, which uses this
// pointer and not `this`.
TForm1* Form1 = nullptr;

namespace {

// The lines of a text file as raw bytes: every line once, the last one
// included; an empty file gives one empty line.
bool readLines(const QString& file, QList<QByteArray>& lines)
{
    // Lines are kept as bytes and turned into text only when a column is cut out, so column
    // positions count bytes of the file.
    QFile f(win::resolvePath(file));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray all = f.readAll();
    // The text "a\r\nb\r\n" splits into "a\r", "b\r" and an empty end. The empty end is dropped
    // and the returns are cut, which leaves "a" and "b". A lone empty line is kept because of the
    // size test.
    lines = all.split('\n');
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return true;
}

} // namespace

void LoadVariableNames()
{
    const QString file = InFolder(AppDir, QStringLiteral("var_Brasilmunicipio.txt"));
    // Cleared before the read, so after a failure the list is empty and holds no names of an
    // earlier load.
    Form1->ListBox4->Clear();
    QList<QByteArray> lines;
    if (!readLines(file, lines)) {
        // The program goes on without the municipal variable names.
        vcl::ShowMessage(QStringLiteral("Não contêm arquivo de variáveis var_Brasilmunicipio.txt"));
        return;
    }
    Form1->ListBox4->Items()->BeginUpdate();
    for (const QByteArray& l : lines) Form1->ListBox4->Items()->Add(win::column(l, 1, 150));
    Form1->ListBox4->Items()->EndUpdate();
}

// Reads a text file and opens no database. The variable v01 is a default only: a variable already
// chosen is kept.
void TForm1::ConnectToDB()
{
    LoadVariableNames();
    if (CurrentVariable.isEmpty()) CurrentVariable = QStringLiteral("v01");
}

void TForm1::FormCreate(vcl::TObject*)
{
    vcl::Application->OnActivate = [this](vcl::TObject* s) { ApplicationActivate(s); };
    // The program's own cursors (its cursor resources are pictures of the
    // product; the system's nearest shapes stand in for them).
    vcl::Screen->SetCursors(-29, QCursor(Qt::CrossCursor));
    vcl::Screen->SetCursors(-28, QCursor(Qt::PointingHandCursor));
    vcl::Screen->SetCursors(-30, QCursor(Qt::SizeAllCursor));
    vcl::Screen->SetCursors(-31, QCursor(Qt::OpenHandCursor));
    // Created before ConnectToDB and the resets below, so the shared list exists from the start
    // and is empty.
    SortedValueTexts = std::make_shared<maplt::Strings>();
    ConnectToDB();

    // The zeros in HelpPopupsBuilt and ListsLoaded make the first FormActivate read the dictionary
    // and build the help menus.
    ThemeTableOpen = SingleValueMode = HelpPopupsBuilt = DivergingScheme = SelectionFromKey = 0;
    SelectionPainted = SectorToolUsed = SelectionTotalsDone = VariableFromConsult = 0;
    LegendRebuildPending = RangesChanged = UserRangesPainted = PaintedKmlShown = PlainKmlShown = 0;
    ViewerStartedFromMap = ContextHelpMode = ListsLoaded = InsertedLayerCount = MapDrawState = 0;
    BaseDriveFound = ToponymsOn = OthersRowShown = UpdateDriveChosen = ReturningToStart = 0;
    VariableSource = OutlineOn = UserRangesOn = SelectionActive = PdfReaderFound = DistanceClickCount = 0;
    ExitInProgress = SingleClassChosen = ZoomLevel = 0.0;
    HintsEnabled = IdentifyLayerHasData = 1;
    ClassCount = 5;
    RampStartColor = 0xFFFF00;
    RampEndColor = 0x800000;

    Seleodetensgeogrficoporunidadesgeogrfica2->SetEnabled(false);
    SetMunicipalDefaults(false);

    SetWidth(vcl::Screen->Width());
    // A window that takes the full screen width gets 0 here; one that comes out at 1900 on a 1920
    // screen gets 10 and so stays centred.
    SetLeft((vcl::Screen->Width() - Width()) / 2);
    SetTop(0);
    Bevel2->SetWidth(MapToolbar->Width());
    Panel4->SetWidth(MapToolbar->Width() - 3);
    // The read-out, right to left with 6-pixel gaps.
    int right = MapToolbar->Width() - 6;
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{Edit8, Label11, Edit5, Label3, Edit4, Label2}) {
        // `right` is the right edge for the next control. With a toolbar 1000 wide it starts at
        // 994; an 80-pixel Edit8 goes to 914, and Label11 then ends at 908.
        c->SetLeft(right - c->Width());
        right = c->Left() - 6;
    }
}

// The counterpart of FormDeactivate, which minimizes the whole application with the toolbar:
// coming back restores the application first and then the window.
void TForm1::ApplicationActivate(vcl::TObject*)
{
    if (vcl::Application->Minimized()) vcl::Application->Restore();
    SetWindowState(vcl::wsNormal);
}

void TForm1::FormDeactivate(vcl::TObject*)
{
    // The toolbar's minimize tool is not built yet; it sets SectorToolUsed
    // as the minimized window does here.
    if (WindowState() == vcl::wsMinimized) {
        vcl::Application->Minimize();
        // Tells the next FormActivate to make DataDir the current folder again.
        SectorToolUsed = 1;
    }
}

// The file is read before the list is cleared, so a failed read throws and leaves the old entries
// in place. The result is true whenever the method returns.
bool TForm1::readColumns(const QString& file, vcl::TListBox* list, int first, int width)
{
    QList<QByteArray> lines;
    if (!readLines(file, lines)) throw win::EInOutError(QStringLiteral("I/O error 2"), 2);
    list->Items()->BeginUpdate();
    list->Clear();
    for (const QByteArray& l : lines) list->Items()->Add(win::column(l, first, width));
    list->Items()->EndUpdate();
    return true;
}

// Fills the same list as LoadVariableNames and so replaces the municipal names. The uncut lines
// also go to the variables command, which takes the units from them.
void TForm1::readDictionary(const QString& file)
{
    QList<QByteArray> lines;
    if (!readLines(file, lines)) throw win::EInOutError(QStringLiteral("I/O error 2"), 2);
    ListBox4->Clear();
    for (const QByteArray& l : lines) ListBox4->Items()->Add(win::column(l, 1, 199));
    Commands().variables.setVariableUnits(lines);
}

void TForm1::FormActivate(vcl::TObject*)
{
    if (SectorToolUsed == 1) ChangeFolder(DataDir);
    SectorToolUsed = 0;

    // The flag is only tested in this method, not set: while it is 0, each activation reads the
    // dictionary anew.
    if (ListsLoaded == 0) {
        if (BaseFileName != QLatin1String("ini_municipio")) {
            ChangeFolder(DataDir);
        } else {
            // With the starting base the application folder becomes current, and DataDir takes the
            // current folder just below, so here both name the same place.
            ChangeFolder(AppDir);
            GeoFileName = QStringLiteral("municipio");
        }
        // The start menu hook may be unset, so it is tested before it is called, and its result
        // before it is hidden.
        if (vcl::TForm* startMenu = Commands().start.startMenu ? Commands().start.startMenu() : nullptr)
            startMenu->Hide();
        DataDir = win::GetCurrentDir();
        // Joined as plain text without InFolder, so the separator has to come from DataDir or from
        // DictionaryFile.
        QString dictionary = DataDir + DictionaryFile;
        if (!win::FileExists(dictionary)) {
            ChangeFolder(AppDir);
            dictionary = AppDir + DictionaryFile;
            if (!win::FileExists(dictionary)) {
                // With no dictionary in either folder the activation ends here: the code list, the
                // list of bases and the help menus are not touched, and DataDir is current again.
                ChangeFolder(DataDir);
                vcl::Screen->SetCursor(vcl::crDefault);
                return;
            }
            ChangeFolder(DataDir);
        }
        readDictionary(dictionary);
    }

    // The code list and the list of bases, from DataDir or else AppDir.
    struct ListFile {
        const char* name;
        vcl::TListBox* list;
        const char* missing;
    };
    for (const ListFile& lf : {ListFile{"codigos.txt", ListBox8, "Não contêm arquivo de códigos"},
                               ListFile{"base.txt", ListBox9, "Não contêm arquivo de variaveis"}}) {
        const QString name = QString::fromLatin1(lf.name);
        // The data folder wins over the application folder, so a base can bring its own lists.
        if (win::FileExists(InFolder(DataDir, name))) {
            readColumns(InFolder(DataDir, name), lf.list, 1, 199);
            continue;
        }
        ChangeFolder(AppDir);
        if (win::FileExists(InFolder(AppDir, name))) {
            readColumns(InFolder(AppDir, name), lf.list, 1, 199);
            ChangeFolder(DataDir);
            continue;
        }
        vcl::ShowMessage(QString::fromUtf8(lf.missing));
        ChangeFolder(DataDir);
        vcl::Screen->SetCursor(vcl::crDefault);
        // One list missing from both folders ends the activation. HelpPopupsBuilt is then still 0
        // if the menus were not built, so a later activation tries again.
        return;
    }

    // Without this flag each activation would append the same items once more.
    if (HelpPopupsBuilt == 0) {
        for (int i = 0; i < ListBox9->Items()->Count(); ++i) {
            auto* it = new vcl::TMenuItem(PopupMenu7);
            it->SetCaption(i == 0 ? QStringLiteral("Ajuda")
                                  : QStringLiteral("Sobre - ") + ListBox9->Items()->Strings(i).mid(6, 192));
            PopupMenu7->Items()->Add(it);
            it->SetRadioItem(true);
            it->SetGroupIndex(1);
            it->OnClick = [this](vcl::TObject* s) { PopupMenu7Click(s); };
        }
        for (int i = 1; i < ListBox9->Items()->Count(); ++i) {
            auto* it = new vcl::TMenuItem(PopupMenu8);
            it->SetCaption(QStringLiteral("Sobre - ") + ListBox9->Items()->Strings(i).mid(6, 192));
            PopupMenu8->Items()->Add(it);
            it->SetRadioItem(true);
            it->SetGroupIndex(1);
            it->OnClick = [this](vcl::TObject* s) { PopupMenu8Click(s); };
        }
        HelpPopupsBuilt = 1;
    }
    SpeedButton44Click(this);
}

void TForm1::SpeedButton44Click(vcl::TObject*) { MigrateSynopsis2010(); }

namespace {

// The help menus' common start: with context help armed the general topic is
// opened and true returned (the handler ends); otherwise the application
// folder becomes current for the chosen topic.
bool HelpMenuStart()
{
    vcl::Screen->SetCursor(vcl::crDefault);
    if (ContextHelpMode == 1) {
        ContextHelpMode = 0;
        OpenHelpTopic(QStringLiteral("help"));
        return true;
    }
    ChangeFolder(AppDir);
    return false;
}

} // namespace

void TForm1::PopupMenu7Click(vcl::TObject* Sender)
{
    if (HelpMenuStart()) return;
    // The item's place in the menu is the line number in ListBox9, so neither may be reordered or
    // filled anew with other lines without the other.
    const int index = PopupMenu7->Items()->IndexOf(static_cast<vcl::TMenuItem*>(Sender));
    const QString topic = ListBox9->Items()->Strings(index).left(3);
    OpenHelpTopic(topic != QLatin1String("001") ? topic : QStringLiteral("ajuda"));
}

void TForm1::PopupMenu8Click(vcl::TObject* Sender)
{
    if (HelpMenuStart()) return;
    const int index = PopupMenu8->Items()->IndexOf(static_cast<vcl::TMenuItem*>(Sender));
    OpenHelpTopic(ListBox9->Items()->Strings(index + 1).left(3));
}

void TForm1::SobreasBasedeInformaes1Click(vcl::TObject*)
{
    vcl::TSpeedButton* b = toolbarButton(ToolbarButton::ClassMenus);
    // Opens below the button: for one at left 300, top 6 and 25 high the point is 290, 41.
    PopupMenu8->Popup(b->Left() - 10, b->Top() + b->Height() + 10);
}

void TForm1::SpeedButton29Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("HELP1"))) return;
    vcl::Screen->SetCursor(vcl::crDefault);
    vcl::Screen->SetCursor(vcl::crHelp);
    // Stays armed until a handler finds it; HelpMenuStart, for one, sets it back to 0 and opens
    // help instead of doing its work.
    ContextHelpMode = 1;
}

void TForm1::Panel2Resize(vcl::TObject*) { MapLT1->SetBounds(0, 0, Panel2->Width(), Panel2->Height()); }

void TForm1::delay(int ms) { Delay(ms); }

void TForm1::PostKeyEx32(std::uint16_t key, unsigned shift, bool special)
{
    // The namespace has to be written out: the bare name would find this method and call it
    // without end.
    census::PostKeyEx32(key, shift, special);
}

void TForm1::verifica() { CloseRunningViewer(); }

} // namespace census
