/*
 * Asks whether the program works with or without updates and, without them, settles which drive
 * the data comes from. The constructor links the window and its RadioGroup2 to Form5, which shows
 * the window when its own drive check fails. Ok then checks the drive, passes it to Form5's lists,
 * and records the folder in HomeDir and the choice in UpdateDriveChosen before the window closes.
 * UpdateReturnAction, set by Form5, decides whether the menu has to be shown again.
 */
#include "start/Unit23.h"

#include "common/FormSupport.h"
#include "common/SessionState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/UpdateRules.h"
#include "start/Unit21.h"
#include "start/inicio.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

#include <QFileInfo>

namespace census {

TForm23* Form23 = nullptr;

namespace {

// The fixed top of 220 puts the row below Panel3, which ends at 8 + 200 = 208; only the left edge
// differs between buttons.
vcl::TButton* makeButton(TForm23* form, const QString& name, const QString& caption, const QString& hint,
                         int left)
{
    auto* b = placedControl<vcl::TButton>(form, form, name, left, 220, 75, 25);
    b->SetCaption(caption);
    b->SetHint(hint);
    return b;
}

} // namespace

TForm23::TForm23(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form23");
    SetCaption(QStringLiteral("Atualização"));
    SetBorderStyle(vcl::bsSizeable);
    SetWidth(293);
    SetHeight(285);
    Panel3 = makePanel(this, this, QStringLiteral("Panel3"), 8, 8, 269, 200);
    Label4 = makeLabel(this, Panel3, QStringLiteral("Label4"),
                       QStringLiteral("Indique o Drive das Atualizações"), 8, 6);
    DriveComboBox2 =
        placedControl<vcl::TDriveComboBox>(this, Panel3, QStringLiteral("DriveComboBox2"), 8, 22, 253, 21);
    DriveComboBox2->SetEnabled(false);
    Label3 = makeLabel(this, Panel3, QStringLiteral("Label3"),
                       QStringLiteral("Indique o Diretório das Atualizações."), 8, 48);
    DirectoryListBox2 = placedControl<vcl::TDirectoryListBox>(
        this, Panel3, QStringLiteral("DirectoryListBox2"), 8, 64, 253, 70);
    DirectoryListBox2->SetEnabled(false);
    RadioGroup2 =
        placedControl<vcl::TRadioGroup>(this, Panel3, QStringLiteral("RadioGroup2"), 8, 140, 253, 54);
    RadioGroup2->Items()->Add(QStringLiteral("sem atualização"));
    RadioGroup2->Items()->Add(QStringLiteral("com atualização"));
    // Starts on "sem atualização", so chooseSynopsisDrive can test the choice before the user has
    // touched it.
    RadioGroup2->SetItemIndex(0);
    // The files of the folder that was current when the window was made.
    FileListBox1 = hiddenControl<vcl::TFileListBox>(this, QStringLiteral("FileListBox1"));
    FileListBox1->SetDirectory(win::GetCurrentDir());

    Panel2 = hiddenControl<vcl::TPanel>(this, QStringLiteral("Panel2"));
    GroupBox1 = placedControl<vcl::TGroupBox>(this, Panel2, QStringLiteral("GroupBox1"), 4, 4, 200, 50);
    GroupBox1->SetCaption(QStringLiteral("Indique o Drive "));
    // Button1Click takes its drive from this list, not from DriveComboBox2 in Panel3.
    DriveComboBox1 =
        placedControl<vcl::TDriveComboBox>(this, GroupBox1, QStringLiteral("DriveComboBox1"), 8, 18, 180, 21);
    DirectoryListBox1 = hiddenControl<vcl::TDirectoryListBox>(this, QStringLiteral("DirectoryListBox1"));
    Edit1 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit1"));

    Button1 = makeButton(this, QStringLiteral("Button1"), QStringLiteral("Ok"),
                         QStringLiteral("Confirma Atualização"), 16);
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    Button2 = makeButton(this, QStringLiteral("Button2"), QStringLiteral("Cancela"),
                         QStringLiteral("Cancela Atualização"), 104);
    Button3 = makeButton(this, QStringLiteral("Button3"), QStringLiteral("Ajuda"),
                         QStringLiteral("Ajuda da Atualização"), 192);
    Button1->Default = true;
    Button2->Cancel = true;
    // The start menu opens this window and reads its choice.
    if (Form5) {
        // Form5 has to exist before this window is made; otherwise both links are skipped and
        // chooseSynopsisDrive shows its messages without opening this window.
        Form5->UpdateWindow = this;
        Form5->UpdateChoice = RadioGroup2;
    }
}

void TForm23::Button1Click(vcl::TObject*)
{
    // Each early return below has to put the default cursor back before its message.
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (RadioGroup2->ItemIndex() == kWithUpdates) {
        // The installers are never run from here; the folder is asked for.
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(QStringLiteral("Escolha o diretório onde estão os arquivos de atualização"));
        return;
    }
    const QChar drive = DriveComboBox1->Drive().toUpper();
    Edit1->SetText(UpdateFolder(drive));
    // A null drive is tested first, so the folder is looked up only for a real letter. A missing
    // folder gets the same message as an empty drive.
    if (drive.isNull() || !QFileInfo(win::resolvePath(Edit1->Text())).isDir()) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO "));
        return;
    }
    DirectoryListBox1->SetDrive(drive);
    // chooseSynopsisDrive reads the drive from Form5's own list on the next menu choice, so the
    // letter has to be passed on here.
    Form5->DriveComboBox1->SetDrive(drive);
    Form5->DirectoryListBox1->SetDrive(drive);
    if (DirectoryListBox1->Items()->Count() == 0) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(QStringLiteral("DRIVE ESPECIFICADO INCORRETO"));
        return;
    }
    DirectoryListBox1->SetDirectory(win::resolvePath(Edit1->Text()));
    // Read back from the list, so HomeDir holds the directory as the list reports it and not the
    // text of Edit1.
    HomeDir = DirectoryListBox1->Directory();
    // Has to be set before Form5 is shown: with 1 here, its FormActivate accepts no drive from its
    // own search.
    UpdateDriveChosen = 1;
    vcl::Screen->SetCursor(vcl::crDefault);
    Form21->Hide();
    Close();
    // Codes 1 and 2 come from Municpios1Click and Variveis1Click, which return before hiding
    // Form5, so the menu is still up. The interrupted choice is not resumed; the user picks the
    // item again.
    if (UpdateReturnAction == 1 || UpdateReturnAction == 2) return;
    Form5->Show();
}

} // namespace census
