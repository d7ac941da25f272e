/*
 * Lists the photos or videos of one media folder and opens the one that is clicked. Form38 sets
 * MediaFolder, Strip and ProfileMediaKind and then shows the list, whose activation picks the file
 * mask and reads the folder. A click builds the full path and hands it to showPhoto or showVideo,
 * each of which replaces the global window of its sort with a new one. Both the listing and the
 * click end by making the data folder current again.
 */
#include "profile/nomefotos.h"

#include "common/DataFolderGuard.h"
#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/SharedState.h"
#include "profile/most_foto.h"
#include "profile/most_video.h"

#include <vcl/dialogs.h>

namespace census {

TForm39* Form39 = nullptr;

TForm39::TForm39(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form39");
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetClientSize(140, 160);
    FileListBox1 = new vcl::TFileListBox(this);
    FileListBox1->Name = QStringLiteral("FileListBox1");
    FileListBox1->SetParent(this);
    FileListBox1->SetAlign(vcl::alClient);
    FileListBox1->OnClick = [this](vcl::TObject* s) { FileListBox1Click(s); };
    DirectoryListBox1 = hiddenControl<vcl::TDirectoryListBox>(this, QStringLiteral("DirectoryListBox1"));
    FilterComboBox1 = hiddenControl<vcl::TFilterComboBox>(this, QStringLiteral("FilterComboBox1"));
    DriveComboBox1 = hiddenControl<vcl::TDriveComboBox>(this, QStringLiteral("DriveComboBox1"));
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm39::FormCreate(vcl::TObject*) {}

void TForm39::FormActivate(vcl::TObject*)
{
    if (Strip) {
        SetLeft(Strip->Left());
        SetTop(Strip->Top() + Strip->Height());
    }
    SetCaption(ProfileKey);
    if (MediaFolder.isEmpty()) return;
    // Kind 1 lists "*.jpg"; any other value lists "*.avi".
    const bool photos = ProfileMediaKind == 1;
    FilterComboBox1->SetFilter(photos ? QStringLiteral("All files( *.jpg)|*.jpg")
                                      : QStringLiteral("All files( *.avi)|*.avi"));
    // The mask is the part of the filter after the bar, here "*.jpg" or "*.avi".
    FileListBox1->SetMask(FilterComboBox1->Mask());
    DirectoryListBox1->SetDirectory(MediaFolder);
    FileListBox1->SetDirectory(MediaFolder);
    // The lists moved into the media folder; the data folder stays current.
    ChangeFolder(DataDir);
}

void TForm39::FileListBox1Click(vcl::TObject*)
{
    const int i = FileListBox1->ItemIndex();
    // ItemIndex is -1 when nothing is selected.
    if (i < 0) return;
    const QString name = FileListBox1->Items()->Strings(i);
    const QString file = MediaFolder + QLatin1Char('\\') + name;
    if (ProfileMediaKind == 1)
        showPhoto(file, name);
    else if (ProfileMediaKind == 2)
        showVideo(file, name);
    ChangeFolder(DataDir);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm39::showPhoto(const QString& file, const QString& name)
{
    // On success the hourglass stays until FileListBox1Click resets the cursor; the failure path
    // resets it here, before the message appears.
    vcl::Screen->SetCursor(vcl::crHourGlass);
    vcl::TPicture picture;
    try {
        picture.LoadFromFile(file);
    } catch (const vcl::Exception& e) {
        // A picture that cannot be read leaves the shown one as it is.
        vcl::Screen->SetCursor(vcl::crDefault);
        ShowCommandFailure(e);
        return;
    }
    // The new window replaces the one shown before, which is released.
    if (Form40) {
        if (Form40->Visible()) Form40->Close();
        // Release puts off the destruction until the form's pending events are handled, which a
        // direct delete would not do.
        Form40->Release();
    }
    Form40 = new TForm40(this);
    Form40->List = this;
    // The local picture ends with this method, so the image takes its own copy.
    Form40->Image1->Picture()->Assign(picture);
    Form40->FileName = name;
    Form40->Show();
}

void TForm39::showVideo(const QString& file, const QString& name)
{
    if (Form42) {
        // Closing first runs the form's close handler, which stops the old video before its window
        // is released.
        if (Form42->Visible()) Form42->Close();
        Form42->Release();
    }
    Form42 = new TForm42(this);
    Form42->List = this;
    // Passed on because the video takes its top from the strip and its left from the list.
    Form42->Strip = Strip;
    // The player needs the full path, the caption only the bare name; both must be set before
    // Show, which starts the playing.
    Form42->MediaPlayer1->FileName = file;
    Form42->FileName = name;
    Form42->Show();
}

} // namespace census
