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
// As WithWriteProblem, for a write that failed with the system's error
// number `error`: a full disk is said even when the failed write's
// temporary file, gone, has given its room back.
QString WithWriteError(const QString& message, const QString& path, int error);

// Why `path` could not be written after the system said `error`, and what
// to do: the folder's own state, else the error's problem, else the
// system's own words; `dataFolder` is the program's data folder.
QString WriteErrorText(const QString& path, int error, const QString& dataFolder);

// The error box of a write that failed with `error`: its text, and why
// `path` cannot be written when the system tells why.
void ShowWriteFailure(const std::exception& error, const QString& path);

// The start's warning when the data folder `folder` cannot be written (no
// level could be opened); empty when it can.
QString DataFolderWarning(const QString& folder);

} // namespace census
