// Files written whole or not at all. Every file the program writes into the
// data folder (and into a folder the user chose) goes through here: it is
// written under a temporary name in its own folder (common/WorkingCopyRecord.h
// names it), which is on the run's record before its first byte, so that the
// end of the run, or the next start after a run that died, removes it; it
// replaces the file's name only once it is whole: every byte written,
// flushed to the disk (but for a passing copy, below) and closed without
// error, and accepted by the check the caller gives (a table's or a
// picture's own reader). A write that fails leaves the file that was there
// as it was, or none, and no temporary. The write itself is the file
// layer's (zufiles/DraftWrite.h: a link written through, the mode kept, the
// file and its folder synced); the record of temporaries is the program's
// own.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zufiles {
class DraftFile;
}

namespace census {

// What the file is once whole: kept (a table, a picture, a sheet); a
// working copy of this run that its end removes; or a passing copy, a
// working copy that the step that makes it reads at once and then deletes
// (DeleteWorkingCopies, common/WorkingCopies.h), such as a layer's copies
// for its conversion. A passing copy is written whole and checked like any
// other, but neither it nor its folder is synced to the disk (a crash of the
// system may lose it; the step reads it from memory anyway); it and its
// temporary are put on the run's record together, before the first byte,
// and stay there until the copy is deleted, so that a run that dies
// meanwhile leaves both to the next start's sweep. The target of a working
// or passing copy is this run's: a file there that the program did not make
// is the caller's to keep (Kept).
enum class WholeFileRole { Kept, WorkingCopy, PassingCopy };

class WholeFile {
public:
    explicit WholeFile(const QString& target, WholeFileRole role = WholeFileRole::Kept);
    ~WholeFile(); // not committed: the temporary goes
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Names the temporary, puts it on the record and creates it for the
    // writes below; false when the record or the file cannot be written.
    bool open();
    // Names the temporary and puts it on the record for another writer (an
    // outside program, a library that makes the file by its name); false
    // when the record cannot be written.
    bool reserve();
    // Reserves every file of `files`: the passing copies among them go on
    // the record, with their temporaries, in one change. False when one
    // cannot be named or the record cannot be written (each file refused
    // says why in its error()).
    static bool reserveAll(const std::vector<WholeFile*>& files);
    // The temporary's path (empty before open or reserve).
    QString temporaryPath() const { return temporary_; }
    QString target() const { return target_; }
    // Where the temporary goes once whole: the target, a link followed to
    // its file.
    QString placedPath() const;
    // Whether the temporary took the target's name.
    bool committed() const { return committed_; }

    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Ends the writes above (closed without error), leaving the temporary to
    // another writer that goes on in it (a table filled by the database).
    bool close();

    // The temporary, once flushed to the disk and closed without error and
    // accepted by `whole` (when given), replaces the target (a file there
    // keeps its permissions); false otherwise, and the temporary goes.
    bool commit(const std::function<bool(const QString& temporary)>& whole = {});
    // The temporary goes; the target stays as it was.
    void discard();

    // The failure's error number for WithWriteError (common/WriteProblems.h):
    // the system's (ENOSPC for a full disk), kWrittenNotWhole when the check
    // refused the file, kRecordBusy when another run kept the record; 0 when
    // none.
    int error() const { return error_; }

private:
    bool name();
    bool fail();

    QString target_;
    QString temporary_;
    WholeFileRole role_;
    std::unique_ptr<zufiles::DraftFile> draft_;
    int error_ = 0;
    bool committed_ = false;
    // The temporary is on the run's record.
    bool onRecord_ = false;
};

// `bytes` written whole to `target`; false with the error number in `error`.
bool WriteWholeBytes(const QString& target, const QByteArray& bytes, int* error = nullptr,
                     WholeFileRole role = WholeFileRole::Kept);
// `from` copied whole to `to` (checked the same size as `from` once
// written); false with the error number in `error` (kCopySourceUnread:
// `from` is not a file that opens, or did not read whole, or changed while
// it was copied).
bool CopyWholeFile(const QString& from, const QString& to, WholeFileRole role, int* error = nullptr);

// One copy of several made together.
struct FileCopy {
    QString from, to;
};
// What CopyWholeFiles made.
struct CopiesMade {
    bool done = false;
    QString failed; // the target of the copy that could not be made
    int error = 0;  // why, as CopyWholeFile says it
    // This run's files the copies left on the record: the passing copies and
    // their temporaries (for DeleteWorkingCopies once the step is done), the
    // working copies.
    QStringList recorded;
};
// Every `from` copied whole to its `to` as CopyWholeFile copies one; every
// source is opened before anything is written, and passing copies are put
// on the record, with their temporaries, in one change. A copy that cannot
// be made stops the others: the copies of this run already made are
// deleted (kept files made stay), and nothing is left recorded.
CopiesMade CopyWholeFiles(const QList<FileCopy>& copies, WholeFileRole role);
// Whether both are files of the same size and bytes.
bool SameFileContents(const QString& a, const QString& b);
// Whether a dBASE table file is whole: its records all there, as its
// header counts them (the check of a table the database wrote).
bool TableFileIsWhole(const QString& path);
// A file another writer made, flushed to the disk: a plain file that syncs
// and closes without error; false with the error number in `error`.
bool SyncWrittenFile(const QString& path, int* error = nullptr);

} // namespace census
