/*
 * Runs the dialog that imports an outside data file onto a digital mesh. SpeedButton48Click has
 * the lists filled and opens the form; the user picks year and level, types a name and chooses a
 * file. importFile then reads, stages and builds the data set in a temporary folder, has TForm68
 * ask for the variable names, and puts the result in place. ComboBox2 and the hidden ComboBox3 are
 * parallel lists that must keep the same index. The shared VarTable and GeoFileName are saved on
 * activation and put back on close.
 */
#include "catalogue/Unit67.h"

#include "catalogue/OutsideTableReaders.h"
#include "catalogue/Unit68.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/IndicatorState.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "chooser/LevelEntryStep.h"
#include "chooser/Unit11.h"

#include <win/files.h>
#include <win/path.h>

namespace census {

TForm67* Form67 = nullptr;

namespace {

constexpr int kLevelListDropWidth = 600;

vcl::TComboBox* listCombo(vcl::TForm* form, const QString& name, int left, int top, int width)
{
    auto* c = placedControl<vcl::TComboBox>(form, form, name, left, top, width, 21);
    c->SetStyle(vcl::csDropDownList);
    return c;
}

} // namespace

TForm67::TForm67(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form67");
    SetCaption(QStringLiteral("Aquivo externo"));
    SetBorderStyle(vcl::bsDialog);
    SetClientSize(430, 220);
    SpeedButton1 = makeSpeedButton(this, this, QStringLiteral("SpeedButton1"), 4, 4, QStringLiteral("Fecha"));
    SpeedButton1->SetCaption(QStringLiteral("X"));
    SpeedButton1->SetBounds(4, 4, 25, 25);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("Ano Malha Digital:"), 16, 44);
    ComboBox1 = listCombo(this, QStringLiteral("ComboBox1"), 150, 40, 260);
    Label4 = makeLabel(this, this, QStringLiteral("Label4"), QStringLiteral("Nivél Geográfico:"), 16, 76);
    ComboBox2 = listCombo(this, QStringLiteral("ComboBox2"), 150, 72, 260);
    ComboBox2->SetStyle(vcl::csOwnerDrawFixed);
    // Lies under ComboBox2 and is never shown: it holds the mesh key of the level at the same
    // index.
    ComboBox3 = listCombo(this, QStringLiteral("ComboBox3"), 150, 72, 260);
    ComboBox3->SetVisible(false);
    Label5 = makeLabel(this, this, QStringLiteral("Label5"), QStringLiteral("Nome do arquivo a ser gerado :"),
                       16, 108);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(200, 104, 210, 21);
    SpeedButton2 = makeSpeedButton(this, this, QStringLiteral("SpeedButton2"), 16, 140,
                                   QStringLiteral("Arquivo de dados externo importadou"));
    SpeedButton2->SetBounds(16, 140, 32, 28);
    SpeedButton2->SetCaption(QStringLiteral("..."));
    Label1 = makeLabel(this, this, QStringLiteral("Label1"),
                       QStringLiteral("Escolha Arquivo de dados externo"), 56, 147);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"),
                       QStringLiteral("Obs: chave de união tem que está na primeira coluna"), 16, 186);
    Label2->Font()->SetColor(vcl::clRed);
    FileListBox1 = hiddenControl<vcl::TFileListBox>(this, QStringLiteral("FileListBox1"));
    FileListBox1->SetMask(QStringLiteral("VAR*.TXT"));
    FileListBox1->SetDirectory(win::GetCurrentDir());
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->Name = QStringLiteral("OpenDialog1");

    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    // Enter starts the file choice and Esc closes the form.
    SpeedButton2->Default = true;
    SpeedButton1->Cancel = true;
    ComboBox1->OnChange = [this](vcl::TObject* s) { ComboBox1Change(s); };
    ComboBox2->OnChange = [this](vcl::TObject* s) { ComboBox2Change(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    // Restoring here covers the X button, the title bar and the close after a successful import
    // alike.
    OnClose = [this](vcl::TObject*, vcl::TCloseAction&) { restoreNames(); };
}

// The index comes from ComboBox2 but the key from ComboBox3. With no level or year chosen, an
// empty text is passed on for that part.
QString TForm67::MeshTable() const
{
    const int level = ComboBox2->ItemIndex();
    const int year = ComboBox1->ItemIndex();
    const QString key =
        level >= 0 && level < ComboBox3->Items()->Count() ? ComboBox3->Items()->Strings(level) : QString();
    return MeshTableName(key, year >= 0 ? ComboBox1->Items()->Strings(year) : QString());
}

// Clearing saved_ makes a second call harmless and lets the next opening save the names afresh.
void TForm67::restoreNames()
{
    if (!saved_) return;
    VarTable = savedVarTable_;
    GeoFileName = savedGeoFileName_;
    saved_ = false;
}

void TForm67::FormActivate(vcl::TObject*)
{
    // naming_ is set while TForm68 is up. Without this return, coming back would recentre the form
    // and could overwrite the chosen level and year.
    if (naming_) return; // back from the naming window
    CentreOnScreen(this);
    ComboBox2->SetDroppedWidth(kLevelListDropWidth);
    // Activation can happen more than once per opening; only the first may save, or changed names
    // would replace the originals.
    if (!saved_) {
        savedVarTable_ = VarTable;
        savedGeoFileName_ = GeoFileName;
        saved_ = true;
    }
    if (ComboBox1->ItemIndex() < 0 && ComboBox2->ItemIndex() < 0 && ComboBox1->Items()->Count() > 0)
        ComboBox1->SetItemIndex(0);
    // With a mesh table present for the open data set, the choices stand as they are; the rest
    // picks defaults from that data set.
    if (win::FileExists(InFolder(AppDir, IndTable + QStringLiteral(".dbf")))) return;
    vcl::ShowMessage(QStringLiteral("Nível Geográfico sem arquivo de malha digital"));
    // The level of the open data set and the year of its table.
    for (int i = 0; i < ComboBox2->Items()->Count(); ++i)
        if (ComboBox2->Items()->Strings(i) == LevelCaption) {
            ComboBox2->SetItemIndex(i);
            // Set by hand along with ComboBox2, to keep the two indexes equal.
            ComboBox3->SetItemIndex(i);
        }
    // The first year is the fallback when no entry matches the code below.
    ComboBox1->SetItemIndex(ComboBox1->Items()->Count() > 0 ? 0 : -1);
    // The four-character extension is dropped and the last two characters kept: "abc07.dbf" gives
    // "07". It is compared with the 29th and 30th characters of each year entry.
    const QString code = BaseDbfName.left(BaseDbfName.size() - 4).right(2);
    for (int i = 0; i < ComboBox1->Items()->Count(); ++i)
        if (ComboBox1->Items()->Strings(i).mid(28, 2) == code) {
            ComboBox1->SetItemIndex(i);
            break;
        }
    vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm67::ComboBox1Change(vcl::TObject*) { ComboBox3->SetItemIndex(ComboBox2->ItemIndex()); }

void TForm67::ComboBox2Change(vcl::TObject*) { ComboBox3->SetItemIndex(ComboBox2->ItemIndex()); }

void TForm67::SpeedButton1Click(vcl::TObject*) { Close(); }

// The name is checked before the file dialog opens, so a refused name costs the user no file
// choice.
void TForm67::SpeedButton2Click(vcl::TObject*)
{
    const QString name = Edit1->Text();
    const QString refusal = ImportNameRefusal(name);
    if (!refusal.isEmpty()) {
        vcl::ShowMessage(refusal);
        if (Edit1->CanFocus()) Edit1->SetFocus();
        return;
    }
    const QString folder = win::GetCurrentDir();
    OpenDialog1->FileName.clear();
    OpenDialog1->Filter =
        QStringLiteral("All files(*.dbf)|*.dbf|All files(*.xls)|*.xls|All files(*.csv)|*.csv");
    const bool chosen = OpenDialog1->Execute();
    // The dialog may change the process's current folder; it is put back even when the user
    // cancels.
    win::SetCurrentDir(folder);
    if (!chosen) return;
    importFile(win::resolvePath(OpenDialog1->FileName), name);
}

// Once BuildImport succeeds, `work` stands for a temporary folder on disk. Each way out after that
// must pass through AbandonImport or FinishImport, or the folder stays behind. A failed
// BuildImport has already removed its own.
void TForm67::importFile(const QString& path, const QString& name)
{
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const OutsideRead read = ReadOutsideTable(path);
    StagedImport staged;
    if (read.refusal.isEmpty())
        staged = StageOutsideTable(read.table);
    else
        staged.refusal = read.refusal;
    if (!staged.refusal.isEmpty()) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(staged.refusal);
        return;
    }
    if (!staged.notice.isEmpty()) vcl::ShowMessage(staged.notice);
    ImportWork work;
    work.target = {AppDir, MeshTable(), name};
    const QString failure = BuildImport(staged, work);
    vcl::Screen->SetCursor(vcl::crDefault);
    if (!failure.isEmpty()) {
        vcl::ShowMessage(failure);
        return;
    }
    // Set only after the build has succeeded, so a refused file leaves the earlier values alone.
    ImportVariableCount = staged.variableCount;
    ImportLevelName = work.target.levelName();
    ImportTableName = work.target.tableName();
    const QString unmatched = UnmatchedNotice(work.unmatched);
    if (!unmatched.isEmpty()) vcl::ShowMessage(unmatched);

    // The variables named; "Cancela" and the close box abandon the import.
    naming_ = new TForm68(this, staged.names);
    const bool named = naming_->ShowModal() == vcl::mrOk;
    // The texts are copied out before Release(), after which the window must not be touched.
    // Clearing naming_ lets FormActivate do its full work again.
    const QStringList names = naming_->Names(), units = naming_->Units();
    const QString source = naming_->Source();
    naming_->Release();
    naming_ = nullptr;
    if (!named) {
        AbandonImport(work);
        return;
    }
    QList<QByteArray> dictionary;
    // Variables count from 1 and the lists from 0: variable 1 takes names[0]. TForm68 returns one
    // name and one unit per entry of staged.names, so that list must hold at least variableCount
    // entries.
    for (int n = 1; n <= staged.variableCount; ++n)
        dictionary << ImportDictionaryLine(names[n - 1], units[n - 1], staged.wholeFlags[size_t(n - 1)], n);
    const int year = ComboBox1->ItemIndex();
    const QStringList note =
        ImportSourceLines(source, year >= 0 ? ComboBox1->Items()->Strings(year) : QString());
    // FinishImport clears the temporary folder whether it succeeds or not, so a failure here needs
    // no AbandonImport. The form stays open for another try.
    const QString written = FinishImport(work, dictionary, note);
    if (!written.isEmpty()) {
        vcl::ShowMessage(written);
        return;
    }
    VariableWindowMode = 1;
    vcl::ShowMessage(ImportSuccessMessage(work.target.folder(), work.target.tableName()));
    Close();
}

void SpeedButton48Click(TForm1&, vcl::TObject* Sender)
{
    // A true result means the click was taken as a request for help, and no import starts.
    if (ContextHelp(QStringLiteral("xls_dbf"))) return;
    const LevelEntryLists lists{Form67->FileListBox1, Form67->ComboBox2, Form67->ComboBox3,
                                Form67->ComboBox1};
    // This must come before ShowModal, since FormActivate picks from the lists handed over here.
    // Form67 must already exist.
    if (!RunLevelEntry(lists, CaptionVariant::ImportEntry)) return;
    ShowDataChooser();
    RunChooserFolderHandlers(Sender);
    // The form is reused, so the name typed for an earlier import is cleared.
    Form67->Edit1->SetText(QString());
    Form67->ShowModal();
}

} // namespace census
