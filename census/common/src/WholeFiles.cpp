#include "common/WholeFiles.h"

#include "common/WorkingCopies.h"
#include "common/WorkingCopyRecord.h"
#include "common/WriteProblems.h"

#include <shpio/dbf_header.h>
#include <win/path.h>
#include <zufiles/DraftWrite.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

namespace census {

namespace {

// How often a temporary name is drawn again when one is taken.
constexpr int kNameAttempts = 16;
// The longest file name the file systems take, in bytes.
constexpr int kMaxNameBytes = 255;
// The piece a copy reads and writes at a time.
constexpr qint64 kCopyChunk = qint64(1) << 20;
const char kTokenCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

QString randomToken()
{
    QString token;
    const int count = int(sizeof kTokenCharacters) - 1;
    for (int i = 0; i < kTemporaryTokenLength; ++i)
        token += QLatin1Char(kTokenCharacters[QRandomGenerator::global()->bounded(count)]);
    return token;
}

// The temporary's name for `name` with `token`: the name's end (with its
// extension) as much of it as fits the file systems' length.
QString temporaryName(const QString& name, const QString& token)
{
    QString kept = name;
    while (!kept.isEmpty() && TemporaryNameFor(kept, token).toUtf8().size() > kMaxNameBytes)
        kept.remove(0, 1);
    return TemporaryNameFor(kept, token);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The draft's name: the program's temporary name (common/WorkingCopyRecord.h)
// with a token drawn anew for each attempt.
std::string draftNameFor(const std::string& fileName, int attempt)
{
    if (attempt >= kNameAttempts) return {};
    return native(temporaryName(QFile::decodeName(QByteArray::fromStdString(fileName)), randomToken()))
        .toStdString();
}

// A failure of the record: the system's error, or the program's own code
// (common/WriteProblems.h) with its name.
zufiles::Failure recordFailureOf(int error)
{
    if (error > 0) return zufiles::systemFailure(error);
    return zufiles::Failure{error, "the record of temporary files could not be changed"};
}

// `source`, open, copied whole into `copy`: as long as the source, which
// did not change meanwhile. The error number, 0 when copied.
int copyInto(QFile& source, WholeFile& copy)
{
    const qint64 size = source.size();
    bool ok = copy.open();
    bool sourceWhole = true;
    QByteArray chunk;
    while (ok && !source.atEnd()) {
        chunk = source.read(kCopyChunk);
        sourceWhole = !chunk.isEmpty();
        ok = sourceWhole && copy.write(chunk);
    }
    ok = ok && copy.commit([&](const QString& temporary) {
        sourceWhole = QFileInfo(source.fileName()).size() == size;
        return sourceWhole && QFileInfo(temporary).size() == size;
    });
    if (ok) return 0;
    if (!sourceWhole) return kCopySourceUnread;
    return copy.error() != 0 ? copy.error() : EIO;
}

} // namespace

WholeFile::WholeFile(const QString& target, WholeFileRole role)
    : target_(QFileInfo(win::resolvePath(target)).absoluteFilePath()), role_(role)
{
    zufiles::DraftOptions options;
    options.draftName = draftNameFor;
    // A passing copy is read at once and deleted by the step that makes it.
    options.durable = role != WholeFileRole::PassingCopy;
    // On the record before its first byte (a passing copy's with its
    // target, by reserveAll); the draft's path is named in the folder
    // resolved above and is looked up no more.
    options.onDraftNamed = [this](const std::string& draftPath) {
        const QString candidate = QFile::decodeName(QByteArray::fromStdString(draftPath));
        if (role_ != WholeFileRole::PassingCopy) {
            int error = 0;
            if (!RememberResolvedCopy(candidate, &error)) return recordFailureOf(error);
            onRecord_ = true;
        }
        temporary_ = candidate;
        return zufiles::Failure{};
    };
    draft_ = std::make_unique<zufiles::DraftFile>(native(target_).toStdString(), std::move(options));
}

WholeFile::~WholeFile()
{
    if (!committed_) discard();
}

bool WholeFile::name() { return draft_->name() || fail(); }

QString WholeFile::placedPath() const
{
    return QFile::decodeName(QByteArray::fromStdString(draft_->target()));
}

bool WholeFile::reserve() { return reserveAll({this}); }

bool WholeFile::reserveAll(const std::vector<WholeFile*>& files)
{
    QStringList passing;
    std::vector<WholeFile*> unrecorded;
    for (WholeFile* file : files) {
        if (!file->name()) return false;
        if (file->onRecord_) continue;
        // A file there that the program did not make would go with the copy.
        const QString placed = file->placedPath();
        if (QFileInfo::exists(placed) && !IsWorkingCopy(placed)) {
            file->draft_->failWith(zufiles::systemFailure(EEXIST));
            return file->fail();
        }
        passing << file->temporary_ << placed;
        unrecorded.push_back(file);
    }
    if (unrecorded.empty()) return true;
    int error = 0;
    const bool recorded = RememberResolvedCopies(passing, &error);
    for (WholeFile* file : unrecorded) {
        if (recorded) {
            file->onRecord_ = true;
        } else {
            file->draft_->failWith(recordFailureOf(error));
            file->fail();
        }
    }
    return recorded;
}

bool WholeFile::open() { return (reserve() && draft_->create()) || fail(); }

bool WholeFile::write(const char* data, qint64 size)
{
    if (temporary_.isEmpty() || committed_ || size < 0) return false;
    return draft_->write(data, std::size_t(size)) || fail();
}

bool WholeFile::close()
{
    if (temporary_.isEmpty()) return false;
    return draft_->endWrites() || fail();
}

bool WholeFile::commit(const std::function<bool(const QString& temporary)>& whole)
{
    if (committed_ || temporary_.isEmpty() || !onRecord_) return committed_;
    const QString placed = placedPath();
    const bool done = draft_->place([&](const std::string& draftPath) {
        if (whole && !whole(QFile::decodeName(QByteArray::fromStdString(draftPath))))
            return zufiles::Failure{kWrittenNotWhole, "refused by its check"};
        int error = 0;
        if (role_ == WholeFileRole::WorkingCopy && !RememberResolvedCopy(placed, &error))
            return recordFailureOf(error);
        return zufiles::Failure{};
    });
    if (!done) return fail();
    committed_ = true;
    // Renamed: off the record (a passing copy's temporary stays on it with
    // the copy until both are deleted, sparing the record a change).
    if (role_ != WholeFileRole::PassingCopy) ForgetResolvedCopy(temporary_);
    return true;
}

void WholeFile::discard()
{
    draft_->discard();
    if (!temporary_.isEmpty() && role_ != WholeFileRole::PassingCopy) ForgetResolvedCopy(temporary_);
}

bool WholeFile::fail()
{
    error_ = draft_->failure().error;
    discard();
    return false;
}

bool WriteWholeBytes(const QString& target, const QByteArray& bytes, int* error, WholeFileRole role)
{
    WholeFile file(target, role);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (error) *error = file.error();
    return ok;
}

bool CopyWholeFile(const QString& from, const QString& to, WholeFileRole role, int* error)
{
    const CopiesMade made = CopyWholeFiles({{from, to}}, role);
    if (error) *error = made.error;
    return made.done;
}

CopiesMade CopyWholeFiles(const QList<FileCopy>& copies, WholeFileRole role)
{
    CopiesMade made;
    // Every source opens before anything is written.
    std::vector<std::unique_ptr<QFile>> sources;
    for (const FileCopy& c : copies) {
        sources.push_back(std::make_unique<QFile>(win::resolvePath(c.from)));
        if (!QFileInfo(sources.back()->fileName()).isFile() || !sources.back()->open(QIODevice::ReadOnly)) {
            made.failed = c.to;
            made.error = kCopySourceUnread;
            return made;
        }
    }
    std::vector<std::unique_ptr<WholeFile>> files;
    std::vector<WholeFile*> targets;
    for (const FileCopy& c : copies) {
        files.push_back(std::make_unique<WholeFile>(c.to, role));
        targets.push_back(files.back().get());
    }
    const bool reserved = WholeFile::reserveAll(targets);
    for (qsizetype i = 0; i < copies.size() && made.failed.isEmpty(); ++i) {
        WholeFile& copy = *files[size_t(i)];
        if (!reserved && copy.error() == 0) continue; // named, not refused: another was
        const int why = reserved ? copyInto(*sources[size_t(i)], copy) : copy.error();
        if (why != 0) {
            made.failed = copies[i].to;
            made.error = why;
        }
    }
    // Passing copies went on the record together, when reserved; a working
    // copy goes on it once made.
    for (const auto& file : files) {
        if (role == WholeFileRole::PassingCopy && reserved)
            made.recorded << file->temporaryPath() << file->placedPath();
        else if (role == WholeFileRole::WorkingCopy && file->committed())
            made.recorded << file->placedPath();
    }
    made.done = made.failed.isEmpty();
    if (!made.done) {
        // All or none of this run's copies.
        files.clear();
        DeleteWorkingCopies(made.recorded);
        made.recorded.clear();
    }
    return made;
}

bool SameFileContents(const QString& a, const QString& b)
{
    QFile first(win::resolvePath(a)), second(win::resolvePath(b));
    if (!QFileInfo(first.fileName()).isFile() || !QFileInfo(second.fileName()).isFile()) return false;
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    if (first.size() != second.size()) return false;
    while (!first.atEnd()) {
        const QByteArray x = first.read(kCopyChunk);
        if (x.isEmpty() || x != second.read(x.size())) return false;
    }
    return second.atEnd();
}

bool TableFileIsWhole(const QString& path)
{
    shpio::DbfHeader header;
    return shpio::checkDbfFile(QFile::encodeName(path).toStdString(), header).empty();
}

bool SyncWrittenFile(const QString& path, int* error)
{
    const int e = zufiles::syncWrittenFile(native(path).toStdString()).error;
    if (error) *error = e;
    return e == 0;
}

} // namespace census
