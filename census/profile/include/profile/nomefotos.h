// The profile's file list (`TForm39`, form variable `Form39`): the photos
// ("*.jpg") or videos ("*.avi") of the item's media folder; a choice opens
// the photo window or the video window.
#pragma once
#include <vcl/filectrl.h>
#include <vcl/forms.h>

namespace census {

class TForm39 : public vcl::TForm {
public:
    explicit TForm39(vcl::TComponent* AOwner);
    vcl::TFileListBox* FileListBox1;
    vcl::TDirectoryListBox* DirectoryListBox1; // hidden
    vcl::TFilterComboBox* FilterComboBox1;     // hidden
    vcl::TDriveComboBox* DriveComboBox1;       // hidden
    // The media folder the profile button found (under the application
    // folder or on the CD-ROM drive).
    QString MediaFolder;
    // The strip that opened it (`Form38`): the list shows under it.
    vcl::TForm* Strip = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FileListBox1Click(vcl::TObject* Sender);

private:
    void showPhoto(const QString& file, const QString& name);
    void showVideo(const QString& file, const QString& name);
};

extern TForm39* Form39;

} // namespace census
