// File, folder, drive and filter lists over the path layer.
//
// As in the class library, these controls move the process's current folder:
// setting a folder list's Directory, a file list's Directory or a drive
// combo box's Drive changes into that folder (a failure raises the path
// layer's EInOutError). Folders are paths of this machine, as
// win::GetCurrentDir gives them; a folder under a configured drive root is
// listed from its drive ("c:\", "dados", "censo").
#pragma once

#include "vcl/stdctrls.h"

namespace vcl {

class TFileListBox;
class TDirectoryListBox;

class TFileListBox : public TListBox {
public:
    explicit TFileListBox(TComponent* AOwner);
    QString Directory() const { return directory_; }
    // Changes into the folder and lists its files.
    void SetDirectory(const QString& dir);
    // Patterns separated by ';' ("*.dbf;*.DBF"), matched without regard to case.
    QString Mask() const { return mask_; }
    void SetMask(const QString& mask);
    // The chosen file with its folder ("" when none).
    QString FileName() const;
    // Chooses the file with that name (its folder becomes Directory).
    void SetFileName(const QString& name);
    // Reads the folder again.
    void Update();
    TNotifyEvent OnChange;

private:
    QString directory_;
    QString mask_ = QStringLiteral("*.*");
};

class TDirectoryListBox : public TListBox {
public:
    explicit TDirectoryListBox(TComponent* AOwner);
    QString Directory() const { return directory_; }
    // Changes into the folder; lists it, its parents and its sub-folders;
    // runs OnChange and updates FileList.
    void SetDirectory(const QString& dir);
    QChar Drive() const;
    void SetDrive(QChar letter);
    // The folder that item `index` stands for.
    QString GetItemPath(int index) const;
    // Opens the chosen item (Directory := its folder), as a double click does.
    void OpenCurrent();
    TFileListBox* FileList = nullptr;
    TLabel* DirLabel = nullptr;
    TNotifyEvent OnChange;
    void DblClick() override;
    // Enter opens the chosen folder, as a double click does.
    char16_t KeyPress(char16_t key) override;

private:
    void build();
    QString directory_;
    QStringList itemPaths_;
};

class TDriveComboBox : public TComboBox {
public:
    explicit TDriveComboBox(TComponent* AOwner);
    // The current drive, lower case ('c'); '\0' when no drive is configured.
    QChar Drive() const { return drive_; }
    // Changes into the drive's root and updates DirList.
    void SetDrive(QChar letter);
    // Lists the configured drives again ("c: [dados]", ...).
    void BuildList();
    TDirectoryListBox* DirList = nullptr;
    // A choice from the list changes the drive.
    void Click() override;

private:
    QChar drive_;
};

class TFilterComboBox : public TComboBox {
public:
    explicit TFilterComboBox(TComponent* AOwner);
    // "Tabelas (*.dbf)|*.dbf|Todos (*.*)|*.*"
    QString Filter() const { return filter_; }
    void SetFilter(const QString& f);
    // The patterns of the chosen entry.
    QString Mask() const;
    TFileListBox* FileList = nullptr;
    // A choice from the list applies its mask to FileList.
    void Click() override;

private:
    void apply();
    QString filter_;
    QStringList masks_;
};

} // namespace vcl
