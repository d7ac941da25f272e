// Why the program cannot write a file where it must, told to the user with
// what to do about it. Every place that writes into the data folder (or into
// a folder the user chose) and fails adds these words to its own message,
// so that a data folder on a read-only disk, a folder of another user or a
// full disk is named instead of a bare "Cancelado"; the start says it once
// when the data folder cannot be written at all.
#pragma once
#include <QFileDevice>
#include <QString>

#include <exception>

namespace census {

enum class WriteProblem {
    None,         // the folder takes files: the failure has another cause
    ReadOnlyDisk, // the folder lies on a disk or mount that is read-only
    NoPermission, // this user may not write into the folder
    ReadOnlyFile, // the file to replace is read-only
    DiskFull,     // no room left on the folder's disk
    IsFolder,     // a folder stands where the file goes
};

// What stands in the way of writing one file.
struct WriteCheck {
    WriteProblem problem = WriteProblem::None;
    QString folder;          // the folder the file goes into
    QString file;            // the file itself (for ReadOnlyFile and IsFolder)
    bool dataFolder = false; // the folder is the data folder or lies in it
};

// The words for the user: why the file cannot be written and what to do;
// empty for WriteProblem::None.
QString WriteProblemText(const WriteCheck& check);

// What the system says of writing `path` (a file to write, or a folder to
// write into); `dataFolder` is the program's data folder.
WriteCheck CheckWritable(const QString& path, const QString& dataFolder);

// `message`, then on a paragraph of its own why `path` cannot be written in
// the data folder (`AppDir`) or elsewhere, when the system tells why.
QString WithWriteProblem(const QString& message, const QString& path);

// What a failed write found itself, not the system: told where a system
// error number goes (those are positive) by these codes, each with its own
// words for the user.
// The file written was checked once whole and refused (a table or a picture
// its own reader could not take).
inline constexpr int kWrittenNotWhole = -1;
// The file a copy reads could not be read whole: it could not be opened,
// changed while it was copied, or its disk failed.
inline constexpr int kCopySourceUnread = -2;
// The record of the program's temporary files where the file goes stayed
// in use by another run of the program longer than a write waits for it.
inline constexpr int kRecordBusy = -3;

// The same after a write into `path` failed with the file's `error`: a full
// disk that the write itself met (QFileDevice::ResourceError) is named even
// when the space came back since (a file written under a temporary name that
// went with the failure).
QString WithWriteError(const QString& message, const QString& path, QFileDevice::FileError error);
// The problem a failed write's system error number stands for (a full
// disk, a read-only disk, no permission, a folder in the file's place),
// None for any other; and back.
WriteProblem WriteProblemOfError(int error);
int ErrorOfWriteProblem(WriteProblem problem);
// `message`, then on a paragraph of its own why the write into `path` that
// failed with `error` (a system error number, one of the codes above, or 0
// when the failure told none) failed: WriteErrorText in the data folder
// `AppDir`. A full disk is said even when the failed write's temporary
// file, gone, has given its room back.
QString WithWriteError(const QString& message, const QString& path, int error);

// Why `path` could not be written after the failure `error`, and what to
// do; never empty: the folder's own state, else the problem the error
// stands for, else the program's own finding (the codes above), else the
// error's words (the system's own, for an error the program has none
// for), else that the system told no cause. `dataFolder` is the program's
// data folder.
QString WriteErrorText(const QString& path, int error, const QString& dataFolder);

// The error box of a write that failed with `error`: its text, and why
// `path` cannot be written when the system tells why.
void ShowWriteFailure(const std::exception& error, const QString& path);

// The start's warning when the data folder `folder` cannot be written (no
// level could be opened); empty when it can.
QString DataFolderWarning(const QString& folder);

} // namespace census
