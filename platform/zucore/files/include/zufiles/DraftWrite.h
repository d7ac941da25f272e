// The one write of a whole file: the bytes go to a draft in the target's
// folder, every byte written (a short write is an error), the draft synced
// to the disk and closed, checked when the caller asks, given the target's
// name in one rename, and the folder synced. A write that fails leaves the
// target as it was (or absent) and no draft.
//
// The rules every writer shares:
// - A link is written through: the draft goes beside the file the link
//   leads to and replaces that file, so the link stays a link. A link that
//   leads nowhere is replaced by the file.
// - A new file gets the mode 0666 less the process's umask; a file that is
//   replaced keeps its mode.
// - A folder where the file should be is refused before anything is made.
// - The draft's name is the caller's (DraftOptions::draftName); by default
//   ".<name>.<process>-<count>.part" (unfinishedDraftTarget knows it).
// - A failure carries the system's error number and its text.
// - The draft and its folder are synced unless the caller says the file
//   need not outlive the step that writes it (DraftOptions::durable).
#pragma once

#include "zufiles/Failure.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace zufiles {

// What a caller asks of a draft beyond the shared rules.
struct DraftOptions {
    // The draft's file name for the target's file name, asked again with the
    // next attempt (0, 1, ...) while the name is taken; an empty name ends
    // the attempts. Empty: defaultDraftName.
    std::function<std::string(const std::string& fileName, int attempt)> draftName;
    // Told the draft's full path once its name is free, before the file is
    // made (the caller records it to sweep it after a crash); a failure it
    // returns ends the write.
    std::function<Failure(const std::string& draftPath)> onDraftNamed;
    // Whether the draft and, once it took the target's name, its folder are
    // synced to the disk. False only for a file that the step that writes it
    // reads at once and removes again: it is still written whole and checked
    // before it takes its name, but a crash of the system may lose it (the
    // caller's record of its files sweeps what is left).
    bool durable = true;
};

// The default draft name: ".<name>.<process>-<count>.part" (".zu.<process>-<count>.part"
// when that would be longer than a folder takes).
std::string defaultDraftName(const std::string& fileName, int attempt);
// The file name whose draft a file of the name `name` is, for a default
// draft name (what a stopped program left): "out.zub" for
// ".out.zub.4242-7.part"; empty for any other name.
std::string unfinishedDraftTarget(const std::string& name);

// Checks the draft once it is synced and closed, before it takes the
// target's name: no failure to accept it.
using DraftCheck = std::function<Failure(const std::string& draftPath)>;

class DraftFile {
public:
    // `target` is resolved once here: a link is followed to its file.
    explicit DraftFile(const std::string& target, DraftOptions options = {});
    ~DraftFile(); // not placed: the draft goes
    DraftFile(const DraftFile&) = delete;
    DraftFile& operator=(const DraftFile&) = delete;

    // Names the draft (told to onDraftNamed) without making it, for another
    // writer that makes the file by its name.
    bool name();
    // Names the draft and makes it, empty, for the writes below.
    bool create();
    // The draft as a stdio stream (opened by create, "wb" or "w+b"), owned
    // by the draft: place() flushes and closes it. Null when not created.
    std::FILE* stream(const char* mode = "wb");
    // All of `size` bytes, again after an interruption.
    bool write(const void* data, std::size_t size);
    bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
    // Syncs and closes the draft, leaving it to another writer that goes on
    // in it by its name.
    bool endWrites();
    // The draft, synced and closed without error and accepted by `check`,
    // takes the target's name; the folder is synced. False otherwise, and
    // the draft is gone.
    bool place(const DraftCheck& check = {});
    // The draft goes; the target stays as it was.
    void discard();

    // Hands the created draft's stream and path to the caller, who keeps
    // them while it writes and gives them back by adopt() to a DraftFile of
    // the same target, which places or discards the draft. Null when not
    // created.
    std::FILE* release(std::string& draftPath, const char* mode = "wb");
    // Takes back a released draft and its stream.
    void adopt(const std::string& draftPath, std::FILE* stream);

    // A failure seen by a write before, given by a caller that wrote through
    // stream(): place() then fails with it.
    void failWith(Failure failure);

    const std::string& target() const { return target_; }
    const std::string& draftPath() const { return draft_; }
    bool placed() const { return placed_; }
    const Failure& failure() const { return failure_; }
    // Where the write failed: the draft's name or file could not be made
    // (the target's folder is missing, or a folder stands at its name).
    bool failedBeforeWriting() const { return beforeWriting_; }
    // The rename itself failed (the bytes were whole).
    bool failedToPlace() const { return failedToPlace_; }

private:
    bool fail(Failure failure);
    bool syncAndClose();

    std::string target_;
    std::string draft_;
    DraftOptions options_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    Failure failure_;
    bool placed_ = false;
    bool beforeWriting_ = false;
    bool failedToPlace_ = false;
};

// A file another writer made by its name, on the disk: a plain file (a link
// is not followed) that syncs and closes without error; the failure (EINVAL
// for anything else than a plain file).
Failure syncWrittenFile(const std::string& path);

// `bytes` written whole to `path` through a DraftFile; the failure (none
// when written).
Failure writeWholeFile(const std::string& path, const void* bytes, std::size_t size,
                       const DraftOptions& options = {});
inline Failure writeWholeFile(const std::string& path, const std::string& bytes,
                              const DraftOptions& options = {})
{
    return writeWholeFile(path, bytes.data(), bytes.size(), options);
}

// Why a whole write of `size` bytes to `path` fails there now, for a writer
// that cannot tell why its own write failed (Qt's settings writer says only
// that the file could not be written): a draft of that many bytes is made
// beside the file, written, synced and removed; the file stays as it was.
// No failure when such a write would be made.
Failure trialWrite(const std::string& path, std::size_t size);

} // namespace zufiles
