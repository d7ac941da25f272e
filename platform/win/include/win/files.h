// File and folder operations of the class library and the shell.
//
// Paths are Windows style and go through the path layer (path.h): drive
// letters map to roots and names are found without regard to case.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace win {

// The class library's input/output error, raised when a checked file or
// folder operation fails. ErrorCode holds the operating system error.
class EInOutError : public std::runtime_error {
public:
    EInOutError(const QString& message, int errorCode);
    QString message() const { return QString::fromUtf8(what()); }
    int ErrorCode;
};

// ---- Current folder --------------------------------------------------------

// Makes `dir` the current folder; raises EInOutError when it cannot.
void ChDir(const QString& dir);
// Same, returning false instead of raising.
bool SetCurrentDir(const QString& dir);
// The current folder as this machine names it.
QString GetCurrentDir();

// ---- Files and folders -----------------------------------------------------

bool CreateDir(const QString& dir);
bool RemoveDir(const QString& dir);
bool DeleteFile(const QString& file);
bool RenameFile(const QString& from, const QString& to);
// Copies one file; with failIfExists an existing target is left alone and
// the call fails.
bool CopyFile(const QString& from, const QString& to, bool failIfExists);
// Writes `bytes` to `path` whole or not at all: under a temporary name in
// its folder, renamed over `path` once every byte is written (a short write,
// as on a full disk, is a failure) and flushed to the disk; false with why,
// and the file there stays as it was.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// ---- Attributes ------------------------------------------------------------

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// The attributes of a file (-1 when it does not exist). Read-only comes from
// the write permission; hidden and system are never set.
int FileGetAttr(const QString& path);
// Only read-only is applied; the hidden and system attributes do not exist
// here and are ignored. Returns 0 on success, an error code otherwise.
int FileSetAttr(const QString& path, int attr);

// ---- Searching a folder ----------------------------------------------------

// Does `name` match `mask` ("*" any run, "?" one character), without regard
// to case? "*.*" matches every name, with or without a dot.
bool MatchesMask(const QString& name, const QString& mask);

struct SearchState;

// The class library's search record.
struct TSearchRec {
    QString Name; // name only, as on disk
    std::int64_t Size = 0;
    int Attr = 0;
    QDateTime Time;
    std::shared_ptr<SearchState> state; // the open search
};

// Starts a search for `pathMask` ("C:\dados\*.dbf", "*.*") returning the
// entries whose attributes fit `attr`: files always; folders only when attr
// holds faDirectory. "." and ".." are returned first for a folder search
// that asks for folders, as the system does. Returns 0 and fills `rec` on a
// match, an error code otherwise (no more files, path not found).
int FindFirst(const QString& pathMask, int attr, TSearchRec& rec);
// The next match: 0, or an error code at the end.
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// ---- The shell's copy ------------------------------------------------------

// Answers to "replace the existing file?".
enum class CopyConfirm { Yes, YesToAll, No, Cancel };

struct CopyCallbacks {
    // Asked before an existing file is replaced. Unset: replace silently.
    // No skips that file, Cancel ends the copy; both mark it aborted.
    std::function<CopyConfirm(const QString& target)> confirmReplace;
    // Told before each file is copied, with the bytes done and the total,
    // and once at the end with an empty name and done == total.
    // Returning false ends the copy (the user pressed cancel).
    std::function<bool(const QString& file, std::int64_t done, std::int64_t total)> progress;
    // Copies one plain file over `to` (local paths), false with the system's
    // error number in `error` when it cannot. Unset: the system's copy.
    std::function<bool(const QString& from, const QString& to, int* error)> copyFile;
};

struct CopyResult {
    bool ok = false;      // no error (an aborted copy can still be ok)
    bool aborted = false; // the user said no or cancelled somewhere
    int filesCopied = 0;
    QString error; // first error, empty when none
};

// Copies what `source` names into `target`, as the shell's copy does:
// - "dir\*.*" (or any mask): the matching files and folders of dir, folders
//   with everything below them, into the existing folder `target`;
// - a folder: the folder itself into `target`;
// - a file: into `target` when that is an existing folder, otherwise to the
//   file `target`.
// Never follows symbolic links out of the tree; a link is copied as a link.
// Folders are made one level at a time, each in one already there: a target
// that goes during the copy is never made again, the copy fails with why.
CopyResult copyFiles(const QString& source, const QString& target, const CopyCallbacks& callbacks = {});

} // namespace win
