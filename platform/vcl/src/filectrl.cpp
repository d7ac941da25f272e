/*
 * Fills list controls with files, directories, drives and file masks, and passes a choice in one
 * on to the next. A new drive hands the current directory to DirList, a new directory goes on to
 * FileList, and a filter hands its mask to FileList. Directory changes go through win::ChDir and
 * read win::GetCurrentDir back, so the process's current directory is state that the controls
 * share. The links between the controls are optional and are tested before use.
 */
#include "vcl/filectrl.h"

#include "vcl/forms.h"

#include <win/drives.h>
#include <win/files.h>
#include <win/path.h>

#include <QDir>
#include <QFileInfo>

namespace vcl {

namespace {

// Gives an absolute path without ".", ".." or doubled slashes, so that it can be compared as a
// string with a stored directory.
QString cleanDir(const QString& dir) { return QDir::cleanPath(QDir(win::resolvePath(dir)).absolutePath()); }

bool matchesAny(const QString& name, const QStringList& masks)
{
    // Both sides are lowercased, so case does not matter, and blanks around a mask, as in "*.txt;
    // *.doc", are dropped.
    for (const QString& m : masks)
        if (win::MatchesMask(name.toLower(), m.trimmed().toLower())) return true;
    return false;
}

// The drive whose root holds `dir`, with the part below the root.
bool driveOf(const QString& dir, win::Drive& drive, QString& rest)
{
    // The first drive in the order of win::drives() wins. With the root "/mnt/c", the directory
    // "/mnt/c/work/a" gives the rest "/work/a"; callers split it and skip empty parts, so the
    // leading slash does no harm.
    for (const win::Drive& d : win::drives()) {
        const QString root = QDir::cleanPath(QDir(d.root).absolutePath());
        // The added slash keeps the root "/mnt/c" from matching "/mnt/cd".
        if (dir == root || dir.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'))) {
            drive = d;
            rest = dir.mid(root.size());
            return true;
        }
    }
    return false;
}

} // namespace

// ---- TFileListBox ----------------------------------------------------------------------------

TFileListBox::TFileListBox(TComponent* AOwner) : TListBox(AOwner)
{
    Items()->SetSorted(true);
    directory_ = win::GetCurrentDir();
    Update();
}

void TFileListBox::SetDirectory(const QString& dir)
{
    // An unchanged directory is not filtered out: each call reads the files again and fires
    // OnChange.
    win::ChDir(dir);
    directory_ = win::GetCurrentDir();
    Update();
    if (OnChange) OnChange(this);
}

void TFileListBox::SetMask(const QString& mask)
{
    mask_ = mask.isEmpty() ? QStringLiteral("*.*") : mask;
    Update();
    if (OnChange) OnChange(this);
}

void TFileListBox::Update()
{
    QStringList names;
    // "*.bmp;*.jpg" becomes two masks, and a file that matches either is listed once. A mask of
    // semicolons alone leaves no masks and so an empty list.
    const QStringList masks = mask_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QFileInfo& fi : QDir(directory_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (matchesAny(fi.fileName(), masks)) names << fi.fileName();
    Items()->BeginUpdate();
    Items()->Clear();
    for (const QString& n : names) Items()->Add(n);
    Items()->EndUpdate();
}

QString TFileListBox::FileName() const
{
    // Without a selected row the result is empty, not the bare directory.
    if (ItemIndex() < 0) return QString();
    return win::joinPath(directory_, Items()->Strings(ItemIndex()));
}

void TFileListBox::SetFileName(const QString& name)
{
    const QString dir = win::ExtractFileDir(name);
    // A name without a directory is looked up in the present list. One in another directory
    // switches first, and OnChange then fires twice: from SetDirectory and at the end here.
    if (!dir.isEmpty() && cleanDir(dir) != directory_) SetDirectory(dir);
    SetItemIndex(Items()->IndexOf(win::ExtractFileName(name)));
    if (OnChange) OnChange(this);
}

// ---- TDirectoryListBox ---------------------------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner) : TListBox(AOwner)
{
    directory_ = win::GetCurrentDir();
    build();
}

void TDirectoryListBox::build()
{
    // labels and itemPaths_ grow in step, so that a row index finds its path in GetItemPath. For
    // "/mnt/c/work/a" on a drive c with the root "/mnt/c" the rows are "c:\", "work", "a" and then
    // the subdirectories of "a".
    QStringList labels;
    itemPaths_.clear();
    win::Drive drive;
    QString rest;
    QString base;
    if (driveOf(directory_, drive, rest)) {
        labels << QString(drive.letter.toLower()) + QStringLiteral(":\\");
        base = QDir::cleanPath(QDir(drive.root).absolutePath());
    } else {
        labels << QStringLiteral("/");
        base = QStringLiteral("/");
        rest = directory_;
    }
    itemPaths_ << base;
    QString path = base;
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = QDir::cleanPath(path + QLatin1Char('/') + part);
        labels << part;
        itemPaths_ << path;
    }
    // Taken before the subdirectories are added, this is the row of directory_ itself; in the
    // example above it is 2.
    const int current = int(labels.size()) - 1;
    QStringList subs =
        QDir(directory_)
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subs) {
        labels << s;
        itemPaths_ << QDir::cleanPath(directory_ + QLatin1Char('/') + s);
    }
    Items()->setStringList(labels);
    SetItemIndex(current);
    if (DirLabel) DirLabel->SetCaption(directory_);
}

void TDirectoryListBox::SetDirectory(const QString& dir)
{
    if (dir.isEmpty()) return;
    win::ChDir(dir);
    const QString now = win::GetCurrentDir();
    // Staying in the same directory ends here, without a rebuild or an event.
    if (now == directory_) return;
    directory_ = now;
    build();
    // The stored directory and the rows are already new here, so handlers that run through
    // FileList see a consistent list.
    if (FileList) FileList->SetDirectory(directory_);
    if (OnChange) OnChange(this);
}

QChar TDirectoryListBox::Drive() const
{
    win::Drive d;
    QString rest;
    return driveOf(directory_, d, rest) ? d.letter.toLower() : QChar();
}

void TDirectoryListBox::SetDrive(QChar letter)
{
    if (letter.toLower() == Drive()) return;
    SetDirectory(QString(letter) + QStringLiteral(":\\"));
}

QString TDirectoryListBox::GetItemPath(int index) const
{
    if (index < 0 || index >= itemPaths_.size()) throw EListError(index);
    return itemPaths_[index];
}

void TDirectoryListBox::OpenCurrent()
{
    if (ItemIndex() >= 0) SetDirectory(GetItemPath(ItemIndex()));
}

void TDirectoryListBox::DblClick()
{
    // A refusal stops both the inherited double click and the change of directory.
    if (!Application->CommandAllowed(this)) return;
    TListBox::DblClick();
    OpenCurrent();
}

char16_t TDirectoryListBox::KeyPress(char16_t key)
{
    key = TListBox::KeyPress(key);
    // The inherited method sees the key first, and its result is what is tested. Enter opens the
    // row and returns 0 so that the key counts as used.
    if (key != 13) return key;
    OpenCurrent();
    return 0;
}

// ---- TDriveComboBox ---------------------------------------------------------------------------------

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TComboBox(AOwner)
{
    SetStyle(csDropDownList);
    BuildList();
    win::Drive d;
    QString rest;
    // A current directory outside the listed drives falls back to the first row's letter.
    if (driveOf(cleanDir(win::GetCurrentDir()), d, rest))
        drive_ = d.letter.toLower();
    else if (Items()->Count() > 0)
        drive_ = Items()->Strings(0).at(0);
    // The row is selected directly, since SetDrive returns at once for the letter already in
    // drive_.
    for (int i = 0; i < Items()->Count(); ++i)
        if (Items()->Strings(i).at(0) == drive_) SetItemIndex(i);
}

void TDriveComboBox::BuildList()
{
    QStringList items;
    for (const win::Drive& d : win::drives()) {
        // The letter must stay the first character of the row, because the constructor, Click and
        // SetDrive read it back with at(0). A fixed drive with the root "/mnt/c" shows as "c:
        // [c]".
        QString text = QString(d.letter.toLower()) + QLatin1Char(':');
        if (d.type == win::DRIVE_FIXED || d.type == win::DRIVE_CDROM)
            text += QStringLiteral(" [%1]").arg(QFileInfo(d.root).fileName());
        items << text;
    }
    Items()->setStringList(items);
}

void TDriveComboBox::Click()
{
    if (ItemIndex() >= 0) SetDrive(Items()->Strings(ItemIndex()).at(0));
    TComboBox::Click();
}

void TDriveComboBox::SetDrive(QChar letter)
{
    letter = letter.toLower();
    for (int i = 0; i < Items()->Count(); ++i) {
        if (Items()->Strings(i).at(0) != letter) continue;
        if (letter == drive_) return;
        // The change of directory comes first: if it throws, drive_ and the selected row keep
        // their old values. A letter that is not in the list never gets here and is ignored.
        win::ChDir(QString(letter) + QStringLiteral(":\\"));
        drive_ = letter;
        SetItemIndex(i);
        if (DirList) DirList->SetDirectory(win::GetCurrentDir());
        if (OnChange) OnChange(this);
        return;
    }
}

// ---- TFilterComboBox -----------------------------------------------------------------------------------

TFilterComboBox::TFilterComboBox(TComponent* AOwner) : TComboBox(AOwner)
{
    SetStyle(csDropDownList);
    SetFilter(QStringLiteral("All files (*.*)|*.*"));
}

void TFilterComboBox::Click()
{
    apply();
    TComboBox::Click();
}

void TFilterComboBox::SetFilter(const QString& f)
{
    filter_ = f;
    const QStringList parts = f.split(QLatin1Char('|'));
    QStringList names;
    masks_.clear();
    // The parts are pairs of name and mask, and a last name without a mask is dropped:
    // "Text|*.txt|All" gives the one row "Text". Row i of the list uses masks_[i].
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        names << parts[i];
        masks_ << parts[i + 1];
    }
    Items()->setStringList(names);
    SetItemIndex(names.isEmpty() ? -1 : 0);
    apply();
}

QString TFilterComboBox::Mask() const
{
    return ItemIndex() >= 0 && ItemIndex() < masks_.size() ? masks_[ItemIndex()] : QStringLiteral("*.*");
}

void TFilterComboBox::apply()
{
    if (FileList) FileList->SetMask(Mask());
}

} // namespace vcl
