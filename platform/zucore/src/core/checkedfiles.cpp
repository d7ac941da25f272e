// Files read whole and written whole: the one reader of a file a user names
// or a model brings, and the one writer of a file made whole.
#include "checkedfiles.h"

#include "internal.h"

#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>
#include <zufiles/DraftSet.h>
#include <zufiles/DraftWrite.h>
#include <zufiles/NamedRead.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Qel::Core {

namespace {

// A folder as the file system knows it: links followed, as far as it is there.
std::filesystem::path folderFollowed(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::path followed = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, ec);
    return ec ? std::filesystem::path(folder).lexically_normal() : followed;
}

} // namespace

struct zuHeldWrites::Drafts {
    zufiles::DraftSet set;
    std::filesystem::path folder;

    // Whether a file (links followed) lies below the folder.
    bool holds(const std::string& target) const
    {
        const std::filesystem::path place =
            folderFollowed(std::filesystem::path(target).parent_path().string());
        auto at = place.begin();
        for (const auto& step : folder) {
            if (step.empty()) continue;
            if (at == place.end() || *at != step) return false;
            ++at;
        }
        return true;
    }
};

namespace checked {

namespace {

// A write's failure in the words after the file's name.
std::string writeFailure(const zufiles::DraftFile& draft)
{
    const zufiles::Failure& failure = draft.failure();
    if (draft.failedBeforeWriting() && failure.error == ENOENT)
        return "cannot be written: its folder " +
               std::filesystem::path(draft.target()).parent_path().string() + " does not exist";
    if (draft.failedToPlace()) return "cannot take the place of the file: " + failure.text;
    return "cannot be written: " + failure.text;
}

// The drafts held on this thread (zuHeldWrites): null when none are.
thread_local zuHeldWrites::Drafts* heldDrafts = nullptr;

// Why a write made for the load in use on this thread stops there: the load
// was canceled (what it writes is not wanted any more).
bool writeStopped(std::string& why)
{
    const zuLoadContext* load = zuLoadContext::current();
    if (!load || !load->canceled()) return false;
    why = "the load was canceled";
    return true;
}

zufiles::Failure stoppedBeforePlacing(const std::string& /*draftPath*/)
{
    std::string why;
    return writeStopped(why) ? zufiles::Failure{ECANCELED, why} : zufiles::Failure{};
}

} // namespace

std::string errorText(int error) { return zufiles::systemText(error); }

int openToRead(const char* path, std::string& reason, long long* bytes)
{
    zufiles::Failure failure;
    const int fd = zufiles::openRegularFile(path ? path : "", failure, bytes);
    reason = failure.text;
    return fd;
}

bool openToWrite(const char* path, const char* mode, WriteTarget& out, std::string& reason)
{
    out = WriteTarget();
    if (!path || !*path || !mode) {
        reason = errorText(ENOENT);
        return false;
    }
    const bool append = std::strchr(mode, 'a') != nullptr;
    // "w+" and "a+" read what they write.
    const bool update = std::strchr(mode, '+') != nullptr;
    struct stat st {};
    const bool exists = ::stat(path, &st) == 0;
    if (append || (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        // A device or pipe takes the bytes as they come, and an append goes
        // to the file itself; each write is checked through the close.
        const int fd = ::open(
            path, (update ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND | O_CREAT : 0),
            0666);
        if (fd < 0) {
            reason = "cannot be written: " + errorText(errno);
            return false;
        }
        out.stream = ::fdopen(fd, append ? (update ? "a+b" : "ab") : (update ? "w+b" : "wb"));
        if (!out.stream) {
            reason = "cannot be written: " + errorText(errno);
            ::close(fd);
            return false;
        }
        out.target = path;
        return true;
    }
    // A regular file is written through a draft beside it.
    zufiles::DraftFile draft(path);
    std::FILE* stream = draft.create() ? draft.release(out.temporary, update ? "w+b" : "wb") : nullptr;
    if (!stream) {
        reason = writeFailure(draft);
        return false;
    }
    out.stream = stream;
    out.target = draft.target();
    return true;
}

bool finishWrite(WriteTarget& file, const std::string& failedWrite, std::string& reason)
{
    reason.clear();
    if (file.temporary.empty()) {
        // The file itself (a device, a pipe, an append): checked through the close.
        std::string why = failedWrite;
        if (file.stream) {
            if (why.empty() && std::fflush(file.stream) != 0) why = "cannot be written: " + errorText(errno);
            if (why.empty() && std::ferror(file.stream)) why = "cannot be written: a write failed";
            if (std::fclose(file.stream) != 0 && why.empty()) why = "cannot be written: " + errorText(errno);
            file.stream = nullptr;
        }
        reason = why;
        return why.empty();
    }
    auto draft = std::make_unique<zufiles::DraftFile>(file.target);
    draft->adopt(file.temporary, file.stream);
    file.stream = nullptr;
    file.temporary.clear();
    if (!failedWrite.empty()) {
        draft->discard();
        reason = failedWrite;
        return false;
    }
    if (heldDrafts && heldDrafts->holds(draft->target())) {
        // Whole and synced, it waits for the holder to place it.
        if (draft->endWrites() && !draft->failure().failed()) {
            const zufiles::Failure stopped = stoppedBeforePlacing(draft->draftPath());
            if (!stopped.failed()) {
                heldDrafts->set.keep(std::move(draft));
                return true;
            }
            draft->failWith(stopped);
            draft->discard();
        }
        reason = writeFailure(*draft);
        return false;
    }
    if (draft->place(stoppedBeforePlacing)) return true;
    reason = writeFailure(*draft);
    return false;
}

void abandonWrite(WriteTarget& file)
{
    if (file.temporary.empty()) {
        if (file.stream) std::fclose(file.stream);
    } else {
        zufiles::DraftFile draft(file.target);
        draft.adopt(file.temporary, file.stream);
        draft.discard();
    }
    file.stream = nullptr;
    file.temporary.clear();
}
} // namespace checked

namespace {

// A named memory file, when zuFile stands for zuMemoryFile.
bool readMemoryFile(zuFile& file, const char* fileName, const zuFileKind& kind, std::string& out,
                    std::string& reason)
{
    if (!file.open(fileName, "rb")) {
        reason = zufiles::systemText(ENOENT);
        return false;
    }
    const long length = file.getLength();
    if (length < 0 || uint64_t(length) > kind.mostBytes) {
        reason = zufiles::tooLargeFailure(zufiles::ReadBound{kind.name, kind.mostBytes, {}}).text;
        return false;
    }
    out.resize(size_t(length));
    out.resize(file.read(out.data(), out.size()));
    return true;
}

// Whether the files the core makes are named memory files (zuFile's class
// redirected to zuMemoryFile). Asked without making a file: a reader or
// writer on any thread takes nothing from the engine's pools.
bool filesAreMemoryFiles()
{
    const zuMetaObject* concrete = zuFile::getClassMetaSafe()->getConcreteType();
    return concrete && concrete->isDerivedFrom(zuMemoryFile::getClassMetaSafe());
}

// The bound of a file of the kind; a long read looks at the cancel of the
// load in use on the thread.
zufiles::ReadBound readBoundOf(const zuFileKind& kind)
{
    zufiles::ReadBound bound{kind.name, kind.mostBytes, {}};
    if (const zuLoadContext* load = zuLoadContext::current())
        bound.stop = [load](std::string& why) {
            if (!load->canceled()) return false;
            why = "the load was canceled";
            return true;
        };
    return bound;
}

bool readNamed(const char* fileName, const zuFileKind& kind, std::string& out, std::string& reason)
{
    if (filesAreMemoryFiles()) {
        zuSmartPointer<zuFile> file = zuAdopt(zuFile::_instantiateFromPool(nullptr));
        return file && readMemoryFile(*file, fileName, kind, out, reason);
    }
    const zufiles::Failure failure = zufiles::readNamedFile(fileName ? fileName : "", readBoundOf(kind), out);
    reason = failure.text;
    return !failure.failed();
}

} // namespace

zuFileKind zuModelFileKind()
{
    uint64_t most = zuLoadBudget::kDefaultMostMiB * zuLoadBudget::kBytesPerMiB;
    if (const zuLoadBudget* budget = zuLoadBudget::current())
        most = budget->mostBytes();
    else if (const uint64_t bound = zuLoadBudget::mostBytesOfReads())
        most = bound;
    return {"model file", most};
}

bool zuReadNamedFile(const char* fileName, const zuFileKind& kind, std::string& out, std::string* reason)
{
    std::string why;
    const bool read = readNamed(fileName, kind, out, why);
    if (!read && reason) *reason = why;
    return read;
}

bool zuReadWholeFile(const char* fileName, std::string& out, std::string* reason)
{
    return zuReadNamedFile(fileName, zuModelFileKind(), out, reason);
}

bool zuReadLocalTarget(const zuReferenceTarget& target, std::string& out, std::string& whyNot)
{
    out.clear();
    std::string reason;
    bool read = false;
    if (target.isLocal() && target.isInArchive()) {
        reason = "a member of an archive, which this reader does not open";
    } else if (!target.isLocal()) {
        reason = zufiles::systemText(EINVAL);
    } else if (filesAreMemoryFiles()) {
        // A named memory file lies in no folder.
        read = readNamed(target.location.c_str(), zuModelFileKind(), out, reason);
    } else {
        const int fd = zuOpenLocalTarget(target);
        if (fd < 0 && (errno == EXDEV || errno == ELOOP)) {
            whyNot = "it leaves the folder of the document that names it through a link";
            return false;
        }
        zufiles::Failure failure;
        if (fd >= 0)
            failure = zufiles::readOpenedFile(fd, readBoundOf(zuModelFileKind()), out);
        else
            // Opening a socket answers ENXIO.
            failure = errno == ENXIO ? zufiles::Failure{ENXIO, "Is a socket, not a file"}
                                     : zufiles::systemFailure(errno);
        reason = failure.text;
        read = !failure.failed();
    }
    if (!read) whyNot = reason;
    return read;
}

std::string zuUnfinishedWriteTarget(const std::string& name) { return zufiles::unfinishedDraftTarget(name); }

zuHeldWrites::zuHeldWrites(const std::string& folder)
    : _drafts(std::make_unique<Drafts>()), _outer(checked::heldDrafts)
{
    _drafts->folder = folderFollowed(folder);
    checked::heldDrafts = _drafts.get();
}

zuHeldWrites::~zuHeldWrites()
{
    if (checked::heldDrafts == _drafts.get()) checked::heldDrafts = _outer;
}

bool zuHeldWrites::place(std::string* reason)
{
    if (checked::heldDrafts == _drafts.get()) checked::heldDrafts = _outer;
    std::string target;
    const zufiles::Failure failure = _drafts->set.placeAll(&target);
    if (!failure.failed()) return true;
    if (reason) *reason = target + " cannot take the place of the file: " + failure.text;
    return false;
}

size_t zuHeldWrites::held() const { return _drafts->set.size(); }

bool zuWriteWholeFile(const char* fileName, const void* bytes, size_t size, std::string* reason)
{
    if (filesAreMemoryFiles()) {
        zuSmartPointer<zuFile> file = zuAdopt(zuFile::_instantiateFromPool(nullptr));
        bool written = file && file->open(fileName, "wb");
        if (written && size > 0) written = file->write(bytes, size) == size;
        written = file && file->close() && written;
        if (!written && reason) *reason = "cannot be written";
        return written;
    }
    checked::WriteTarget target;
    std::string why;
    if (!checked::openToWrite(fileName, "wb", target, why)) {
        if (reason) *reason = why;
        return false;
    }
    // The close tells whether the bytes reached the file, also after a
    // write that failed (it then removes what was written). A write for a
    // load looks at the load's cancel as it goes.
    std::string failedWrite;
    const char* const from = static_cast<const char*>(bytes);
    for (size_t done = 0; done < size && failedWrite.empty();) {
        if (std::string stopped; checked::writeStopped(stopped)) {
            failedWrite = "is not written: " + stopped;
            break;
        }
        const size_t chunk = std::min<size_t>(size - done, zufiles::kStopCheckBytes);
        if (std::fwrite(from + done, 1, chunk, target.stream) != chunk)
            failedWrite = "cannot be written: " + checked::errorText(errno);
        done += chunk;
    }
    const bool written = checked::finishWrite(target, failedWrite, why);
    if (!written && reason) *reason = why;
    return written;
}

} // namespace Qel::Core
