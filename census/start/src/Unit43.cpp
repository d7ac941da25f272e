/*
 * Lets the user point at a web browser on disk and start it on UpdatePageAddress. The choice goes
 * in steps: a drive that answers opens the directory list, a directory opens the file list, and
 * the selected file becomes the path in Edit1. SpeedButton2Click then launches that path with the
 * address. SpeedButton35Click shows this window when the desktop's own browser did not open the
 * update folder.
 */
#include "start/Unit43.h"

#include "common/FormSupport.h"
#include "common/WebAddresses.h"

#include <vcl/dialogs.h>
#include <win/launcher.h>
#include <win/path.h>

#include <QFileInfo>

namespace census {

TForm43* Form43 = nullptr;

namespace {

const QString kLongTitle = QStringLiteral("Velquara - Instituto de Estatística e Cartografia - VIRDANTEX");

} // namespace

TForm43::TForm43(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form43");
    SetCaption(kLongTitle);
    SetBorderStyle(vcl::bsToolWindow);
    SetWidth(456);
    SetHeight(280);
    SpeedButton1 = makeSpeedButton(this, this, QStringLiteral("SpeedButton1"), 8, 8,
                                   QStringLiteral("Retorna à Tela Anterior"));
    SpeedButton1->SetCaption(QStringLiteral("Retorna"));
    SpeedButton2 =
        makeSpeedButton(this, this, QStringLiteral("SpeedButton2"), 8, 40, QStringLiteral("Conectar "));
    SpeedButton2->SetCaption(QStringLiteral("Conectar"));
    SpeedButton3 =
        makeSpeedButton(this, this, QStringLiteral("SpeedButton3"), 8, 72, QStringLiteral("Ajuda"));
    SpeedButton3->SetCaption(QStringLiteral("Ajuda"));
    // Keeps each button's position and evens out the size; tops of 8, 40 and 72 with a height of
    // 25 leave gaps of 7 pixels.
    for (vcl::TSpeedButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
        b->SetBounds(b->Left(), b->Top(), 72, 25);
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    SpeedButton2->Default = true;
    SpeedButton1->Cancel = true;

    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("DRIVE DO BROWSE: "), 96, 8);
    DriveComboBox1 =
        placedControl<vcl::TDriveComboBox>(this, this, QStringLiteral("DriveComboBox1"), 96, 24, 160, 21);
    DriveComboBox1->OnChange = [this](vcl::TObject* s) { DriveComboBox1Change(s); };
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QStringLiteral("DIRETÓRIO DO BROWSE: "), 96, 52);
    Label2->SetVisible(false);
    DirectoryListBox1 = placedControl<vcl::TDirectoryListBox>(this, this, QStringLiteral("DirectoryListBox1"),
                                                              96, 68, 160, 120);
    // Stays disabled until DriveComboBox1Change has accepted a drive; the file list below waits in
    // the same way for a directory.
    DirectoryListBox1->SetEnabled(false);
    DirectoryListBox1->OnChange = [this](vcl::TObject* s) { DirectoryListBox1Change(s); };
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("ARQUIVO DO  BROWSE: "), 272, 52);
    Label3->SetVisible(false);
    FileListBox1 =
        placedControl<vcl::TFileListBox>(this, this, QStringLiteral("FileListBox1"), 272, 68, 168, 120);
    FileListBox1->SetEnabled(false);
    FileListBox1->OnChange = [this](vcl::TObject* s) { FileListBox1Change(s); };
    FileListBox1->OnClick = [this](vcl::TObject* s) { FileListBox1Click(s); };
    Label5 = makeLabel(this, this, QStringLiteral("Label5"), QStringLiteral("BROWSE"), 272, 8);
    Label5->SetVisible(false);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), false);
    Edit1->SetBounds(272, 24, 168, 21);
    // Read-only, so the user picks the browser from the file list and cannot type a path.
    Edit1->SetReadOnly(true);
    Label4 = makeLabel(this, this, QStringLiteral("Label4"), QStringLiteral("URL DO VELQ:"), 8, 200);
    Edit2 = makeEdit(this, this, QStringLiteral("Edit2"), true);
    Edit2->SetBounds(8, 216, 432, 21);
    // For display: SpeedButton2Click takes the address from UpdatePageAddress, so typing here does
    // not change what is opened.
    Edit2->SetText(UpdatePageAddress);
}

void TForm43::DriveComboBox1Change(vcl::TObject*)
{
    // The drive chosen in the list.
    const int chosen = DriveComboBox1->ItemIndex();
    // The first character of the entry is the drive letter, so an entry "c: [DATA]" gives "c".
    // Entries must not be empty, as at(0) needs a character. With nothing selected the list's
    // current drive is used.
    const QChar drive =
        chosen >= 0 ? DriveComboBox1->Items()->Strings(chosen).at(0) : DriveComboBox1->Drive();
    // For the letter C the folder tested is "C:\". A drive that fails leaves the directory and
    // file lists as they were.
    if (drive.isNull() || !QFileInfo(win::resolvePath(QString(drive) + QStringLiteral(":\\"))).isDir()) {
        vcl::ShowMessage(QStringLiteral("Drive Vazio"));
        return;
    }
    Label2->SetVisible(true);
    DirectoryListBox1->SetEnabled(true);
    DirectoryListBox1->SetDrive(drive);
}

// Second step of the choice: opens the file list on the new directory, whose selection then feeds
// Edit1.
void TForm43::DirectoryListBox1Change(vcl::TObject*)
{
    Label3->SetVisible(true);
    FileListBox1->SetEnabled(true);
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
}

// Keeps Edit1 in step with the selection but does not reveal it. An empty file name empties the
// field, and SpeedButton2Click then starts nothing.
void TForm43::FileListBox1Change(vcl::TObject*) { Edit1->SetText(FileListBox1->FileName()); }

// Only reveals the path and its label; the text itself comes from FileListBox1Change.
void TForm43::FileListBox1Click(vcl::TObject*)
{
    Edit1->SetVisible(true);
    Label5->SetVisible(true);
}

// Closes the window whether or not a browser was started. With no file chosen, the message holds
// just a space and the address, and the launch is skipped.
void TForm43::SpeedButton2Click(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const QString browser = Edit1->Text();
    vcl::ShowMessage(browser + QLatin1Char(' ') + UpdatePageAddress);
    // The browser gets the address as its one argument; no command line is
    // put together.
    if (!browser.isEmpty() && win::isWebAddress(UpdatePageAddress))
        win::launcher().start(win::resolvePath(browser), {UpdatePageAddress});
    vcl::Screen->SetCursor(vcl::crDefault);
    Close();
}

void TForm43::SpeedButton1Click(vcl::TObject*) { Close(); }

// Uses the same topic name that SpeedButton35Click passes to ContextHelp.
void TForm43::SpeedButton3Click(vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("remota")); }

} // namespace census
