#include "chooser/Unit11.h"

#include "selection/Unit12.h"
#include "common/ChooserLevels.h"
#include "common/ProgramLog.h"
#include "common/ReadProblems.h"
#include "common/WriteProblems.h"
#include "common/FileNameState.h"
#include "common/FormSupport.h"
#include "common/IndicatorState.h"
#include "common/LevelCaptions.h"
#include "common/SharedState.h"
#include "common/Waits.h"
#include "common/WholeFiles.h"
#include "common/WorkingCopies.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit28.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"

#include <vcl/placement.h>
#include <vcl/dialogs.h>
#include <win/drives.h>
#include <win/files.h>
#include <win/launcher.h>
#include <win/path.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace census {

TForm11* Form11 = nullptr;
int ConverterTimeoutMs = 10 * 60 * 1000;

namespace {

// The table file behind an entry of the sorted level list.
class FileTag : public vcl::TObject {
public:
    explicit FileTag(QString f) : file(std::move(f)) {}
    QString file;
};

void setTool(vcl::TSpeedButton* b, ToolState s)
{
    if (s != ToolState::Unchanged) b->SetEnabled(s == ToolState::Enabled);
}

void setTool(vcl::TMenuItem* m, ToolState s)
{
    if (s != ToolState::Unchanged) m->SetEnabled(s == ToolState::Enabled);
}

// The file-name state an opening replaces, kept to be put back when the
// opening ends early.
struct FamilySnapshot {
    FileNameFamily family = fileNameState.family;
    QString levelCaption = LevelCaption;
    QString dataDir = DataDir;
    void restore() const
    {
        fileNameState.family = family;
        LevelCaption = levelCaption;
        DataDir = dataDir;
    }
};

// The bytes at the end of a KML file the converter wrote whole: its root
// element closed (blanks may follow).
constexpr qint64 kKmlTailBytes = 64;

bool endsAsWholeKml(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return false;
    f.seek(std::max<qint64>(0, f.size() - kKmlTailBytes));
    return f.read(kKmlTailBytes).trimmed().endsWith("</kml>");
}

// `failed`, then why the converter that ended with `exitCode` did not make
// `kml`: the folder's problem, else the converter's own, told in the log.
QString converterFailure(const QString& failed, const QString& kml, int exitCode)
{
    const QString folderProblem = WithWriteProblem(failed, kml);
    if (folderProblem != failed) return folderProblem;
    return WithReason(failed, QStringLiteral("O conversor ogr2ogr terminou com o código %1; o que ele disse "
                                             "está no registro do programa, %2.")
                                  .arg(QString::number(exitCode), ProgramLogFile()));
}

// The converter writes the layer `shp` as `kml` under a temporary name, which
// takes the KML's name only when the converter succeeded and its output is
// whole; what went wrong is said, and returned (empty when the KML was made).
QString convertLayerToKml(const QString& program, const QString& shp, const QString& kml)
{
    const QString failed = QStringLiteral("Falha na conversão da camada para KML");
    WholeFile out(kml, WholeFileRole::WorkingCopy);
    if (!out.reserve()) return WithWriteError(failed, kml, out.error());
    win::LaunchOptions options;
    options.wait = true;
    options.timeoutMs = ConverterTimeoutMs;
    options.processMessages = true;
    // Its warnings (many lines per table) go to the program's log.
    options.outputLog = ProgramLogFile();
    const win::LaunchResult r = win::launcher().start(
        program, {QStringLiteral("-f"), QStringLiteral("KML"), out.temporaryPath(), shp}, options);
    if (!r.started) {
        out.discard();
        return QStringLiteral("Conversor ogr2ogr não pôde ser iniciado: ") + r.error;
    }
    if (r.timedOut) {
        out.discard();
        return QStringLiteral("Conversão da camada para KML interrompida: tempo esgotado");
    }
    if (r.exitCode != 0 || !endsAsWholeKml(out.temporaryPath())) {
        // Why, while the converter's output still takes its room on the disk.
        const QString failure = r.exitCode != 0 ? converterFailure(failed, kml, r.exitCode)
                                                : WithWriteError(failed, kml, kWrittenNotWhole);
        out.discard();
        return failure;
    }
    if (!out.commit()) return WithWriteError(failed, kml, out.error());
    return {};
}

} // namespace

bool MakeLevelCopies(const QString& dataDir, const QString& folder, const QString& base, QStringList& own)
{
    QList<FileCopy> copies;
    for (const char* ext : {".shp", ".shx", ".dbf"})
        copies << FileCopy{InFolder(dataDir, base + QLatin1String(ext)),
                           InFolder(folder, base + QLatin1String(ext))};
    for (const FileCopy& c : std::as_const(copies)) {
        const auto sameAsSource = [&](const QString& copy) { return SameFileContents(copy, c.from); };
        if (TakeOverEndedRunsCopy(c.to, sameAsSource)) RememberCopySource(c.to, c.from);
    }
    SweepDeadWorkingCopies(folder);
    QList<FileCopy> passing;
    for (const auto& [from, to] : std::as_const(copies)) {
        // A copy of this run's that is whole and matches its source, as it
        // was made, is taken as it is; any other of the program's (one cut
        // short by a full disk, one changed since) is made again.
        if (CopyMatchesSource(to, from)) {
            own << to;
            continue;
        }
        if (!win::FileExists(to) || IsWorkingCopy(to)) {
            passing << FileCopy{from, to};
            continue;
        }
        if (SameFileContents(from, to)) continue;
        int error = 0;
        if (!CopyWholeFile(from, to, WholeFileRole::Kept, &error)) {
            vcl::ShowMessage(WithWriteError(QStringLiteral("Cancelado"), to, error));
            return false;
        }
    }
    const CopiesMade made = CopyWholeFiles(passing, WholeFileRole::PassingCopy);
    if (!made.done) {
        vcl::ShowMessage(WithWriteError(QStringLiteral("Cancelado"), made.failed, made.error));
        return false;
    }
    own << made.recorded;
    for (const FileCopy& c : std::as_const(passing)) RememberCopySource(c.to, c.from);
    return true;
}

QChar FindFixedDrive() { return win::findDrive(win::DRIVE_FIXED); }

QString ConverterProgram()
{
    for (const char* name : {"ogr2ogr.exe", "ogr2ogr"}) {
        const QString shipped = AppDir + QStringLiteral("\\gdalwin32-1.6\\bin\\") + QLatin1String(name);
        if (win::FileExists(shipped)) return win::resolvePath(shipped);
    }
    return win::findProgram(QStringLiteral("ogr2ogr"));
}

TForm11::TForm11(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form11");
    // Its frame neither moves nor resizes it.
    vcl::SetClientAreaHitTest(this, true);
    SetCaption(QStringLiteral("Abrir"));
    SetBorderStyle(vcl::bsSizeToolWin);
    SetClientSize(233, 357);
    Font()->SetName(QStringLiteral("MS Sans Serif"));
    Font()->SetSize(8);

    // The theme labels come first: the panel laid over them hides them.
    makeThemeLabels();
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 233, 357);
    Panel1->SetAlign(vcl::alClient);
    Panel1->OnClick = [this](vcl::TObject* s) { Panel1Click(s); };
    Panel1->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        Panel1MouseMove(s, sh, x, y);
    };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        Panel1MouseMove(s, sh, x, y);
    };
    Bevel1 = new vcl::TBevel(this);
    Bevel1->Name = QStringLiteral("Bevel1");
    Bevel1->SetParent(Panel1);
    auto caption = [this](const QString& name, const QString& text) {
        auto* l = makeLabel(this, Panel1, name, text, 0, 0);
        l->Font()->SetName(QStringLiteral("Arial"));
        l->Font()->SetSize(8);
        l->Font()->SetStyle(vcl::fsBold);
        return l;
    };
    Label3 = caption(QStringLiteral("Label3"), QStringLiteral("Escolha o drive :"));
    Label19 = caption(QStringLiteral("Label19"), QStringLiteral("Escolha o diretório :"));
    Label20 = caption(QStringLiteral("Label20"), QStringLiteral("Escolha o nivel geográfico :"));

    FileListBox1 = new vcl::TFileListBox(this);
    FileListBox1->Name = QStringLiteral("FileListBox1");
    FileListBox1->SetParent(Panel1);
    FileListBox1->SetMask(QStringLiteral("*.dbf"));
    // The level list covers it: Tab passes it over.
    FileListBox1->TabStop = false;
    FileListBox1->OnClick = [this](vcl::TObject* s) { FileListBox1Click(s); };
    FileListBox1->OnChange = [this](vcl::TObject* s) { FileListBox1Change(s); };
    DirectoryListBox1 = new vcl::TDirectoryListBox(this);
    DirectoryListBox1->Name = QStringLiteral("DirectoryListBox1");
    DirectoryListBox1->SetParent(Panel1);
    DirectoryListBox1->FileList = FileListBox1;
    DirectoryListBox1->OnClick = [this](vcl::TObject* s) { DirectoryListBox1Click(s); };
    DirectoryListBox1->OnChange = [this](vcl::TObject* s) { DirectoryListBox1Change(s); };
    // Over the folder and file lists the hint line is emptied.
    for (vcl::TControl* list : std::initializer_list<vcl::TControl*>{DirectoryListBox1, FileListBox1})
        list->OnMouseMove = [](vcl::TObject*, vcl::TShiftState, int, int) {
            if (Form7) Form7->Panel3->SetCaption(QString());
        };
    DriveComboBox1 = new vcl::TDriveComboBox(this);
    DriveComboBox1->Name = QStringLiteral("DriveComboBox1");
    DriveComboBox1->SetParent(Panel1);
    DriveComboBox1->DirList = DirectoryListBox1;
    DriveComboBox1->OnClick = [this](vcl::TObject* s) { DriveComboBox1Click(s); };
    FilterComboBox1 = new vcl::TFilterComboBox(this);
    FilterComboBox1->Name = QStringLiteral("FilterComboBox1");
    FilterComboBox1->SetParent(Panel1);
    FilterComboBox1->SetVisible(false);
    FilterComboBox1->FileList = FileListBox1;

    ListBox1 = new vcl::TListBox(this);
    ListBox1->Name = QStringLiteral("ListBox1");
    ListBox1->SetParent(Panel1);
    ListBox1->SetSorted(true);
    ListBox1->OnDblClick = [this](vcl::TObject* s) { ListBox1Click(s); };
    // Enter on a caption opens it, as a double click does.
    ListBox1->OnKeyPress = [this](vcl::TObject* s, char16_t& key) {
        if (key != 13) return;
        key = 0;
        ListBox1Click(s);
    };
    Edit5 = makeEdit(this, Panel1, QStringLiteral("Edit5"), true);
    Edit5->OnChange = [this](vcl::TObject* s) { Edit5Change(s); };
    SpeedButton2 =
        makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton2"), 0, 0, QStringLiteral("Próximo"));
    SpeedButton2->SetCaption(QStringLiteral(">"));
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton3 =
        makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton3"), 0, 0, QStringLiteral("Limpa"));
    SpeedButton3->SetCaption(QStringLiteral("x"));
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    // Enter in the search box finds the next caption.
    SpeedButton2->Default = true;
    SpeedButton1 = makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton1"), 0, 0, QString());
    SpeedButton1->SetVisible(false);
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->Title = QStringLiteral("Seleciona arquivo");

    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm11::FormCreate(vcl::TObject*)
{
    SetHeight(vcl::Screen->Height() - Form1->Height());
    SetTop(Form1->Height());
    SetLeft(Form1->Left());
    SetWidth(VariableWindowBounds().Width());
    Panel1->SetBounds(0, 0, ClientWidth(), ClientHeight());
    Bevel1->SetBounds(10, 10, Panel1->Width() - 20, Panel1->Height() - 20);
    const int inner = Bevel1->Width() - 20;
    auto centre = [this](vcl::TControl* c) {
        c->SetLeft(Bevel1->Left() + (Bevel1->Width() - c->Width()) / 2);
    };
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{DriveComboBox1, DirectoryListBox1, FileListBox1})
        c->SetWidth(inner);
    DriveComboBox1->SetHeight(21);
    const int spacing = vcl::Screen->Width() / 610.0 < 1.25 ? 2 : 20;
    // The folder list takes about a third of the height, the level list the rest.
    const int free = Bevel1->Height() - 3 * Label3->Height() - DriveComboBox1->Height() - 7 * spacing - 20;
    DirectoryListBox1->SetHeight(std::max(60, free / 3));
    int top = Bevel1->Top() + spacing;
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Label3, DriveComboBox1, Label19,
                                                                  DirectoryListBox1, Label20, FileListBox1}) {
        centre(c);
        c->SetTop(top);
        top = c->Top() + c->Height() + spacing;
    }
    FileListBox1->SetTop(FileListBox1->Top() + 20);
    FileListBox1->SetHeight(std::max(40, Bevel1->Top() + Bevel1->Height() - spacing - FileListBox1->Top()));
    ListBox1->SetBounds(FileListBox1->Left(), FileListBox1->Top(), FileListBox1->Width(),
                        FileListBox1->Height());
    Edit5->SetBounds(FileListBox1->Left(), FileListBox1->Top() - 25, FileListBox1->Width() - 45, 21);
    SpeedButton2->SetBounds(Edit5->Left() + Edit5->Width() + 2, Edit5->Top(), 20, 21);
    SpeedButton3->SetBounds(SpeedButton2->Left() + SpeedButton2->Width() + 2, Edit5->Top(), 20, 21);
    // The folder list starts at the current folder, as the control does.
    DirectoryListBox1->SetDirectory(win::GetCurrentDir());
    SourceNoteFile.clear();
    NameListSource.clear();
}

void TForm11::FormActivate(vcl::TObject*)
{
    SetTop(Form1->Height());
    SetLeft(Form1->Left());
    Form1->Visualizamapadosetorcensitriourbano1->SetEnabled(false);
    Form1->Descriodosetorurbano1->SetEnabled(false);
    toolbarButton(ToolbarButton::SectorMap)->SetEnabled(false);
    toolbarButton(ToolbarButton::SectorDescription)->SetEnabled(false);
    toolbarButton(ToolbarButton::GlobeViewer)->SetEnabled(false);
    const QString d =
        DirectoryListBox1->Items()->Count() ? DirectoryListBox1->Items()->Strings(0).left(3) : QString();
    // The drive-rooted filter of the original lists the drive's root; the
    // file list keeps the folder's own tables.
    FilterComboBox1->SetFilter(QStringLiteral("All files(") + d + QStringLiteral("*.dbf)|*.dbf"));
}

void TForm11::DriveComboBox1Click(vcl::TObject*)
{
    // The combo box has changed into the chosen drive already; a drive that
    // cannot be entered shows the message and goes back to the fixed disk.
    const QString entry = DriveComboBox1->ItemIndex() >= 0
                              ? DriveComboBox1->Items()->Strings(DriveComboBox1->ItemIndex())
                              : QString();
    if (!entry.isEmpty() && win::SetCurrentDir(entry.left(2) + QStringLiteral("\\"))) return;
    vcl::ShowMessage(QStringLiteral("Drive de CD_ROM vazio"));
    const QChar fixed = FindFixedDrive();
    if (!fixed.isNull()) DriveComboBox1->SetDrive(fixed);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm11::DirectoryListBox1Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("pasta"))) return;
    const int i = DirectoryListBox1->ItemIndex();
    const QString t = i >= 0 ? DirectoryListBox1->Items()->Strings(i) : QString();
    QString p = t.left(2);
    if (t.mid(14, 3) == QLatin1String("Uni")) p = QStringLiteral("Un");
    if (t.mid(9, 3) == QLatin1String("Pec")) p = QStringLiteral("pr");
    if (t.mid(17, 3) == QLatin1String("ssa")) p = QStringLiteral("as");
    SetVariableTableTitle(t);
    FilterComboBox1->SetFilter(QStringLiteral("All files( *.dbf)|*") + p + QStringLiteral("*.dbf"));
    FileListBox1->SetMask(QStringLiteral("*") + p + QStringLiteral("*.dbf"));
    // Stale working copies of the current base go; only copies this program
    // made are deleted.
    DeleteLayerCopies(AppDir, BaseFileName, true);
}

void TForm11::FileListBox1Change(vcl::TObject*)
{
    ListBox1->Clear();
    fileTags_.clear();
}

void TForm11::DirectoryListBox1Change(vcl::TObject*)
{
    GeoFileName.clear();
    ListBox1->Clear();
    fileTags_.clear();
    LevelCaption = QStringLiteral(" ");
    if (DirectoryListBox1->Items()->Count() != 3) {
        const NameLookup lookup = TerritorialNames();
        const QString folder = FileListBox1->Directory();
        const QString folderName = QFileInfo(folder).fileName();
        // The program's own working copies are no levels of the folder.
        const QStringList files =
            ListedLevelFiles(FileListBox1->Items()->toStringList(), WorkingCopyNamesIn(folder));
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            const QString& file = files[i];
            for (const QString& key : ChooserLevelKeys(file, folderName))
                if (auto caption = DescribeLevel(key, CaptionVariant::Chooser, lookup)) {
                    LevelCaption = *caption;
                    break;
                }
            fileTags_.push_back(std::make_unique<FileTag>(file));
            ListBox1->Items()->AddObject(LevelCaption, fileTags_.back().get());
        }
    }
    Edit5->SetText(QString());
    LevelSearchStart = 0;
    QString level = DtbTable.mid(4);
    const int dash = level.lastIndexOf(QLatin1Char('-'));
    if (dash >= 0) level = level.left(dash);
    GeoFileName = level;
}

QString TForm11::LevelFile(int index) const
{
    auto* tag = dynamic_cast<FileTag*>(ListBox1->Items()->Objects(index));
    return tag ? tag->file : QString();
}

void TForm11::ListBox1Click(vcl::TObject* Sender)
{
    const int i = ListBox1->ItemIndex();
    if (i < 0) return;
    const QString file = LevelFile(i);
    const int f = FileListBox1->Items()->IndexOf(file);
    FileListBox1->SetItemIndex(f);
    const QString caption = ListBox1->Items()->Strings(i);
    const int dash = caption.lastIndexOf(QLatin1Char('-'));
    ItemNamePrefix = dash > 10 ? caption.mid(10, dash - 10) : QString();
    FileListBox1Click(Sender);
}

// Typing keeps the current match while it still fits, so each letter
// narrows the search; find-next goes on after the match.
void TForm11::Edit5Change(vcl::TObject*) { search(std::max(0, LevelSearchStart - 1)); }
void TForm11::SpeedButton2Click(vcl::TObject*) { search(LevelSearchStart); }

void TForm11::search(int from)
{
    const QString s = Edit5->Text().toUpper();
    const int n = s.size();
    if (n == 0) return;
    int place = 1;
    const QString c = LevelCaption;
    if (!c.isEmpty() && c[0] >= QLatin1Char('1') && c[0] <= QLatin1Char('9')) {
        if (c.mid(7, 1) == QLatin1String(" "))
            place = 11;
        else
            place = c.mid(12, 8) == QLatin1String("distrito") ? 22 : 13;
    }
    const vcl::TStrings* items = ListBox1->Items();
    for (int i = from; i < items->Count(); ++i) {
        if (items->Strings(i).toUpper().mid(place - 1, n) == s) {
            ListBox1->SetItemIndex(i);
            LevelSearchStart = i + 1;
            return;
        }
    }
}

void TForm11::SpeedButton3Click(vcl::TObject*)
{
    Edit5->SetText(QString());
    if (Edit5->CanFocus()) Edit5->SetFocus();
    LevelSearchStart = 0;
    if (ListBox1->Items()->Count()) ListBox1->SetItemIndex(0);
}

void TForm11::SpeedButton1Click(vcl::TObject*)
{
    if (!win::DirectoryExists(AppDir + QStringLiteral("\\Base de Informaçoes")))
        vcl::ShowMessage(QStringLiteral("Os dados não foram instalados no seu disco rígido - Favor "
                                        "direcionar para a sua unidade de CD_ROM"));
    ChangeFolder(AppDir);
}

void TForm11::Panel1Click(vcl::TObject*) { ContextHelp(QStringLiteral("pasta")); }

void TForm11::Panel1MouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    ThemeHeadingMouseMove(0); // the theme labels black, as over a heading
    if (Form7) Form7->Panel3->SetCaption(QString());
    if (Form60) Form60->Hide();
}

void TForm11::delay(int ms) { Delay(ms); }

void TForm11::FileListBox1Click(vcl::TObject* Sender)
{
    // A click in context-help mode shows the help and opens nothing.
    if (ContextHelp(QStringLiteral("pasta"))) return;
    const int chosen = FileListBox1->ItemIndex();
    if (chosen < 0) return; // nothing chosen in the chooser: nothing to open
    const FamilySnapshot before;
    // The chosen level, folder and table; the level key comes from the table's name.
    if (ListBox1->ItemIndex() >= 0) LevelCaption = ListBox1->Items()->Strings(ListBox1->ItemIndex());
    DataDir = DirectoryListBox1->Directory();
    const QString fileName = FileListBox1->Items()->Strings(chosen);
    const QString p = InFolder(DataDir, fileName);
    GeoFileName = LevelKeyOf(p);
    // The municipal profile is offered for the known levels and the code-named tables.
    const bool profile = IsKnownLevel(GeoFileName) || IsCodeNamed(GeoFileName);
    Form1->Perfildomunicpio1->SetEnabled(profile);
    toolbarButton(ToolbarButton::MunicipalProfile)->SetEnabled(profile);
    // A table without a shapefile ends the opening with the earlier data set
    // still in force.
    if (!win::FileExists(win::ChangeFileExt(p, QStringLiteral(".shp")))) {
        before.restore();
        vcl::ShowMessage(QStringLiteral("Arquivo não contêm leias"));
        return;
    }
    // The file-name family of the chosen table.
    BaseDbfName = fileName;
    SetBaseNames(win::ChangeFileExt(fileName, QString()));
    MapDbfName = BaseDbfName;
    LevelBaseName = BaseFileName;
    SetLevelNames(GeoFileName);
    // Sector and known levels: the table's layer becomes a KML file in the
    // application folder, converted from working copies of the layer.
    if (IsConvertibleSectorKey(GeoFileName) || IsKnownLevel(GeoFileName)) {
        ShownKmlFile.clear();
        const QString target = InFolder(AppDir, BaseFileName);
        DeleteWorkingCopy(target + QStringLiteral(".kml"));
        DeleteWorkingCopy(target + QStringLiteral("A.kml"));
        // The layer's copies, which the converter reads.
        QStringList own;
        if (!MakeLevelCopies(DataDir, AppDir, BaseFileName, own)) {
            DeleteWorkingCopies(own);
            before.restore();
            vcl::Screen->SetCursor(vcl::crDefault);
            return;
        }
        const QString program = ConverterProgram();
        const QString kml = win::resolvePath(target + QStringLiteral(".kml"));
        // A .kml left after our own went is a user's file: never converted
        // over, never taken as the program's. A KML not made is said now,
        // and that why again by whoever needs the file later.
        QString notMade;
        if (win::FileExists(kml))
            vcl::ShowMessage(ExistingKmlMessage(kml, HeldByAnotherRunningCopy(kml)));
        else if (program.isEmpty())
            notMade =
                QStringLiteral("Conversor ogr2ogr não encontrado: a camada não foi convertida para KML");
        else
            notMade = convertLayerToKml(program, win::resolvePath(target + QStringLiteral(".shp")), kml);
        // Converted or not, the copies the program made go; a file of the
        // folder taken as a copy stays.
        DeleteWorkingCopies(own);
        NoteFileNotMade(kml, notMade);
        if (!notMade.isEmpty()) vcl::ShowMessage(notMade);
    }
    // The variable consultation keeps the opened data set's names.
    indicatorState.saved = fileNameState.family;
    // The layer lists start again with the table's own layer.
    ResetLayerLists();
    // The indicator and sector tools the level allows.
    const LevelTools tools = ToolsForLevel(GeoFileName);
    setTool(toolbarButton(ToolbarButton::Indicator), tools.indicator);
    setTool(Form1->Calculaindicador1, tools.indicator);
    setTool(Form1->Visualizamapadosetorcensitriourbano1, tools.sectorMenus);
    setTool(Form1->Descriodosetorurbano1, tools.sectorMenus);
    setTool(toolbarButton(ToolbarButton::SectorMap), tools.sectorButtons);
    setTool(toolbarButton(ToolbarButton::GlobeViewer), tools.sectorButtons);
    setTool(toolbarButton(ToolbarButton::SectorDescription), tools.sectorButtons);
    // The standard dictionary serves tables that ship without one; a
    // table's own dictionary is never overwritten.
    if (IsCodeNamed(GeoFileName) && GeoFileName.size() == 7 &&
        DictionaryFile.mid(1, 9) == QLatin1String("responsav")) {
        const QString standard = InFolder(AppDir, QStringLiteral("padrao.txt"));
        const QString own = DataDir + DictionaryFile;
        int error = 0;
        if (win::FileExists(standard) && !win::FileExists(own) &&
            !CopyWholeFile(standard, own, WholeFileRole::Kept, &error))
            vcl::ShowMessage(WithWriteError(QStringLiteral("O dicionário padrão não pôde ser copiado para %1")
                                                .arg(win::toNativeSeparators(own)),
                                            own, error));
    }
    // No indicator column and no selection carry over to the new table.
    IndicatorColumn = 0;
    form12->StringGrid7->ClearCells(); // the grid holds only the two columns
    if (form12->StringGrid7->RowCount() > 0) form12->StringGrid7->SetRow(0);
    Form7->Panel15->SetVisible(false);
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    SelectionActive = 0;
    // The variable window shows the table's variables.
    ShowVariableList(Sender);
    // The chooser closes and the map shows the table's layer alone.
    Close();
    Form7->Panel2->SetVisible(false);
    Form7->Panel12->SetVisible(false);
    for (int i = Form7->MapLT1->Layers.Count() - 1; i >= 0; --i) Form7->MapLT1->Layers.Remove(i);
    Form7->AddBaseLayer(InFolder(DataDir, BaseDbfName));
}

void ShowDataChooser() { Form11->Show(); }

void HideDataChooser()
{
    if (Form11->Visible()) Form11->Hide();
}

void StartDataChooser(vcl::TObject* sender) { Form11->SpeedButton1Click(sender); }

void RunChooserFolderHandlers(vcl::TObject* sender)
{
    Form11->DirectoryListBox1Click(sender);
    Form11->DirectoryListBox1Change(sender);
}

void RefreshDataChooser()
{
    Form11->Show();
    RunChooserFolderHandlers(Form11);
}

void ResetDataChooser(const QString& folder)
{
    Form11->DirectoryListBox1->SetDirectory(folder);
    Form11->ListBox1->Clear();
    Form11->FilterComboBox1->SetFilter(QStringLiteral("All files(*.dbf)|*.dbf"));
}

} // namespace census
