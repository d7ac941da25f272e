/*
 * Does file work on paths written in the system's style: current folder, creating, deleting,
 * renaming and copying, attributes, mask searches and the shell's copy of whole trees. Names pass
 * through resolvePath before they reach Qt or std::filesystem, and failures come back as false, as
 * a system error code, or, from ChDir, as an EInOutError. A search runs FindFirst, FindNext,
 * FindClose and keeps its list in the record's state. copyFiles uses that search for wildcards,
 * plans every step first, and then carries the steps out while asking the caller's callbacks.
 */
#include "win/files.h"

#include "win/path.h"
#include "win/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zufiles/DraftWrite.h>
#include <zufiles/FileMove.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace win {

namespace {

// System error codes the class library reports.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNoMoreFiles = 18;
constexpr int kNotReady = 21;

// The class library's texts for input/output error codes.
QString inOutText(int code)
{
    switch (code) {
    case kFileNotFound: return win::translated("File not found");
    case kPathNotFound: return win::translated("Invalid filename");
    case 4: return win::translated("Too many open files");
    case kAccessDenied: return win::translated("File access denied");
    default: return win::translated("I/O error %1").arg(code);
    }
}

// The same errno means a missing file or a missing path depending on what was asked for, hence the
// folder switch. Codes without a counterpart pass through unchanged.
int codeOfErrno(int e, bool folder)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR: return folder ? kPathNotFound : kFileNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    default: return e;
    }
}

// Both directions use Qt's file name encoding, so a name read from a folder and passed back to the
// system keeps its bytes.
fs::path toFs(const QString& p) { return fs::path(QFile::encodeName(p).toStdString()); }
QString fromFs(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.string())); }

// A drive letter that stands for no drive: the folder cannot be entered
// (the system says the device is not ready). C: is the system drive.
bool missingDrive(const QString& path)
{
    if (path.size() < 2 || path.at(1) != QLatin1Char(':') || !path.at(0).isLetter()) return false;
    const QChar letter = path.at(0).toUpper();
    return letter != QLatin1Char('C') && driveRoot(letter).isEmpty();
}

} // namespace

EInOutError::EInOutError(const QString& message, int errorCode)
    : std::runtime_error(message.toStdString()), ErrorCode(errorCode)
{}

// ---- Current folder -----------------------------------------------------------

static int changeDir(const QString& dir)
{
    if (dir.isEmpty()) return kPathNotFound;
    // Asked of the path as written, while the drive letter is still in front. For "X:\" with no
    // such drive the result is 21, which ChDir words as "I/O error 21" because inOutText has no
    // text of its own for it.
    if (missingDrive(dir)) return kNotReady;
    const QString native = resolvePath(dir);
    if (!QFileInfo(native).isDir()) return kPathNotFound;
    if (!QDir::setCurrent(native)) return kAccessDenied;
    return 0;
}

void ChDir(const QString& dir)
{
    if (const int code = changeDir(dir)) throw EInOutError(inOutText(code), code);
}

bool SetCurrentDir(const QString& dir) { return changeDir(dir) == 0; }

QString GetCurrentDir() { return QDir::currentPath(); }

// ---- Files and folders ----------------------------------------------------------

bool CreateDir(const QString& dir)
{
    // Makes one level: the parent must exist, and a name already taken by a file or folder gives
    // false.
    const QString native = resolvePath(dir);
    return !QFileInfo::exists(native) && QDir().mkdir(native);
}

bool RemoveDir(const QString& dir)
{
    const QString native = resolvePath(dir);
    // rmdir removes an empty folder only; one with entries stays and the result is false.
    return QFileInfo(native).isDir() && QDir().rmdir(native);
}

bool DeleteFile(const QString& file)
{
    const QString native = resolvePath(file);
    const QFileInfo fi(native);
    // A link is removed as a link, even when it points to a folder or to nothing. Real folders are
    // refused; they belong to RemoveDir.
    return (fi.isFile() || fi.isSymLink()) && QFile::remove(native);
}

bool RenameFile(const QString& from, const QString& to)
{
    const QString src = resolvePath(from);
    const QString dst = resolvePath(to);
    if (!QFileInfo::exists(src)) return false;
    // A name that is taken is left as it is, also when it is taken meanwhile.
    return !zufiles::moveFile(QFile::encodeName(src).toStdString(), QFile::encodeName(dst).toStdString(),
                              zufiles::AtTarget::Keep)
                .failed();
}

bool CopyFile(const QString& from, const QString& to, bool failIfExists)
{
    const QString src = resolvePath(from);
    const QString dst = resolvePath(to);
    if (!QFileInfo(src).isFile()) return false;
    std::error_code ec;
    // An error here, such as a target that does not exist yet, is ignored on purpose: copy_file
    // sets ec anew, and that value decides the result.
    if (fs::equivalent(toFs(src), toFs(dst), ec)) return false; // a file cannot replace itself
    // With failIfExists the options are none, so an existing target makes copy_file report an
    // error and the function returns false.
    fs::copy_file(toFs(src), toFs(dst),
                  failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why)
{
    const zufiles::Failure failure = zufiles::writeWholeFile(
        QFile::encodeName(resolvePath(path)).toStdString(), bytes.constData(), std::size_t(bytes.size()));
    if (!failure.failed()) return true;
    // The reason is written on failure only; after a success the caller's text is untouched, and
    // why may be null.
    if (why) *why = QString::fromLocal8Bit(failure.text.c_str());
    return false;
}

// ---- Attributes ---------------------------------------------------------------

static int attrOf(const QFileInfo& fi)
{
    // An entry is either a folder or an archive file, with the read-only bit added when this
    // process cannot write to it.
    int attr = fi.isDir() ? faDirectory : faArchive;
    if (!fi.isWritable()) attr |= faReadOnly;
    return attr;
}

int FileGetAttr(const QString& path)
{
    const QFileInfo fi(resolvePath(path));
    // -1 stands for a missing entry, so callers must test for it before testing bits: -1 has every
    // bit set.
    return fi.exists() ? attrOf(fi) : -1;
}

int FileSetAttr(const QString& path, int attr)
{
    const QString native = resolvePath(path);
    if (!QFileInfo::exists(native)) return kFileNotFound;
    std::error_code ec;
    const auto write = fs::perms::owner_write;
    // Of the attributes, just the read-only bit has an effect, through the owner's write
    // permission. The group's and others' permissions stay as they are.
    fs::permissions(toFs(native), write,
                    (attr & faReadOnly) ? fs::perm_options::remove : fs::perm_options::add, ec);
    return ec ? codeOfErrno(ec.value(), false) : 0;
}

// ---- Masks and searches -------------------------------------------------------

static bool matchFrom(const QString& name, qsizetype n, const QString& mask, qsizetype m)
{
    while (m < mask.size()) {
        const QChar c = mask.at(m);
        if (c == QLatin1Char('*')) {
            while (m < mask.size() && mask.at(m) == QLatin1Char('*')) ++m;
            if (m == mask.size()) return true;
            // Tries each place where the star could end, including the end of the name. For
            // "ab.txt" and "*.txt" the rest of the mask fails at positions 0 and 1 and fits at 2.
            for (qsizetype k = n; k <= name.size(); ++k) {
                if (matchFrom(name, k, mask, m)) return true;
            }
            return false;
        }
        // A '?' needs a character too, so "a?" does not match "a".
        if (n == name.size()) return false;
        if (c != QLatin1Char('?') && c.toCaseFolded() != name.at(n).toCaseFolded()) return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

bool MatchesMask(const QString& name, const QString& mask)
{
    if (matchFrom(name, 0, mask, 0)) return true;
    // As on the system: "x.*" also finds "x" (a name without extension), so
    // "*.*" finds every name.
    if (mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return matchFrom(name, 0, mask.chopped(2), 0);
    return false;
}

// The state of one search: the names are a snapshot taken by FindFirst, and next is the index of
// the name to report.
struct SearchState {
    QString folder;
    QStringList names;
    qsizetype next = 0;
};

static int fill(TSearchRec& rec)
{
    SearchState& s = *rec.state;
    if (s.next >= s.names.size()) return kNoMoreFiles;
    // The index moves on before the details are read, so each name is reported once. Size, time
    // and attributes are read now, not when the list was made.
    const QString name = s.names.at(s.next++);
    const QFileInfo fi(QDir(s.folder).filePath(name));
    rec.Name = name;
    rec.Attr = attrOf(fi);
    rec.Size = fi.isDir() ? 0 : fi.size();
    rec.Time = fi.lastModified();
    return 0;
}

int FindFirst(const QString& pathMask, int attr, TSearchRec& rec)
{
    // Dropping the earlier search first means that a failed FindFirst leaves no state, and a
    // FindNext after it answers kNoMoreFiles.
    rec.state.reset();
    QString mask = ExtractFileName(pathMask);
    const QString dirPart = ExtractFilePath(pathMask);
    if (mask.isEmpty()) mask = QStringLiteral("*");
    if (!dirPart.isEmpty() && missingDrive(dirPart)) return kPathNotFound;
    const QString folder = dirPart.isEmpty() ? QDir::currentPath() : resolvePath(dirPart);
    if (!QFileInfo(folder).isDir()) return kPathNotFound;

    const bool folders = attr & faDirectory;
    QStringList names;
    // Names are matched before anything is read about the entry: a folder
    // of thousands of files costs one pass over its names.
    std::error_code ec;
    for (fs::directory_iterator it(toFs(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = fromFs(it->path().filename());
        if (!MatchesMask(name, mask)) continue;
        std::error_code typeError;
        // faDirectory adds folders to the files and does not leave the files out; without it,
        // folders are dropped.
        if (!folders && it->is_directory(typeError)) continue;
        names << name;
    }
    // The system lists a folder's entries by name without regard to case.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by their exact characters, which keeps the
        // order the same from run to run.
        return c != 0 ? c < 0 : a < b;
    });
    if (folders) {
        // Each match is put in front, so going through ".." first and "." second leaves "." at the
        // head of the list.
        for (const QString& dot : {QStringLiteral(".."), QStringLiteral(".")}) {
            if (MatchesMask(dot, mask)) names.prepend(dot);
        }
    }
    if (names.isEmpty()) return kFileNotFound;
    rec.state = std::make_shared<SearchState>(SearchState{folder, names, 0});
    // The first match is delivered here at once, so callers use rec before they call FindNext.
    return fill(rec);
}

int FindNext(TSearchRec& rec)
{
    if (!rec.state) return kNoMoreFiles;
    return fill(rec);
}

void FindClose(TSearchRec& rec) { rec.state.reset(); }

// ---- The shell's copy ---------------------------------------------------------

namespace {

// One planned action of copyFiles. The size is set for files; folders and links count as 0 bytes
// in the progress total.
struct CopyStep {
    fs::path from;
    fs::path to;
    enum Kind { Folder, File, Link } kind;
    std::uintmax_t size = 0;
};

void plan(const fs::path& from, const fs::path& to, std::vector<CopyStep>& steps, std::error_code& ec)
{
    // The status is that of the link itself, not of its target. Links are copied as links and
    // never entered, so a link back to a parent folder cannot make the recursion endless.
    const fs::file_status st = fs::symlink_status(from, ec);
    if (ec) return;
    if (fs::is_symlink(st)) {
        steps.push_back({from, to, CopyStep::Link});
    } else if (fs::is_directory(st)) {
        // The folder goes into the list before its children, since the copy makes one level at a
        // time and needs the parent to be there.
        steps.push_back({from, to, CopyStep::Folder});
        std::vector<fs::path> children;
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        if (ec) return;
        // In the order a folder search gives them: by name, without regard to case.
        std::sort(children.begin(), children.end(), [](const fs::path& a, const fs::path& b) {
            return fromFs(a.filename()).compare(fromFs(b.filename()), Qt::CaseInsensitive) < 0;
        });
        for (const fs::path& c : children) {
            plan(c, to / c.filename(), steps, ec);
            if (ec) return;
        }
    } else {
        CopyStep s{from, to, CopyStep::File};
        s.size = fs::file_size(from, ec);
        steps.push_back(s);
    }
}

bool inside(const fs::path& inner, const fs::path& outer)
{
    // Compares whole path components, so "/data2" is not inside "/data", while a path counts as
    // inside itself. weakly_canonical resolves links in the part that exists and accepts a tail
    // that does not exist yet.
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    const fs::path b = fs::weakly_canonical(outer, ec);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

} // namespace

CopyResult copyFiles(const QString& source, const QString& target, const CopyCallbacks& callbacks)
{
    // Until the steps run, each problem ends the call through fail with nothing written. Later
    // failures stop at the step concerned and leave what was already copied in place.
    CopyResult result;
    const auto fail = [&](const QString& text) {
        result.ok = false;
        result.error = text;
        return result;
    };
    if (source.isEmpty() || target.isEmpty()) return fail(QStringLiteral("Nenhum arquivo para copiar"));

    // What to copy, as (source, destination) pairs.
    std::vector<std::pair<fs::path, fs::path>> roots;
    const QString name = ExtractFileName(source);
    const fs::path dest = toFs(resolvePath(target));
    std::error_code ec;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        TSearchRec rec;
        int rc = FindFirst(source, faAnyFile, rec);
        if (rc == kPathNotFound)
            return fail(QStringLiteral("Pasta não encontrada: %1").arg(ExtractFilePath(source)));
        // When nothing matched there is no state; the empty folder is then never used, as the loop
        // does not run and the empty list is reported below.
        const fs::path folder = toFs(rec.state ? rec.state->folder : QString());
        for (; rc == 0; rc = FindNext(rec)) {
            // The dot entries would copy the folder itself and its parent.
            if (rec.Name != QLatin1String(".") && rec.Name != QLatin1String(".."))
                roots.emplace_back(folder / toFs(rec.Name), dest / toFs(rec.Name));
        }
        FindClose(rec);
        if (roots.empty()) return fail(QStringLiteral("Arquivo não encontrado: %1").arg(source));
    } else {
        const fs::path from = toFs(resolvePath(source));
        if (!fs::exists(fs::symlink_status(from, ec)))
            return fail(QStringLiteral("Arquivo não encontrado: %1").arg(source));
        // An existing folder receives the source under its own name: "a.txt" to "/b" becomes
        // "/b/a.txt". Otherwise the target is the new name itself.
        roots.emplace_back(from, fs::is_directory(dest, ec) ? dest / from.filename() : dest);
    }

    std::vector<CopyStep> steps;
    for (const auto& [from, to] : roots) {
        // A folder copied into itself would plan its own copy as part of the source, so the target
        // is checked before the plan is made.
        if (fs::is_directory(fs::symlink_status(from, ec)) && inside(to, from))
            return fail(
                QStringLiteral("A pasta de destino está dentro da pasta de origem: %1").arg(fromFs(from)));
        if (fs::equivalent(from, to, ec))
            return fail(QStringLiteral("Origem e destino são o mesmo arquivo: %1").arg(fromFs(from)));
        // equivalent may report an error for a target that does not exist yet, which is the normal
        // case and must not pass for a failed plan.
        ec.clear();
        plan(from, to, steps, ec);
        if (ec) return fail(QStringLiteral("%1: %2").arg(fromFs(from), QString::fromStdString(ec.message())));
    }
    // The total is known before the first byte is copied, so progress can be shown as a share of
    // it.
    std::uintmax_t total = 0;
    for (const CopyStep& s : steps) total += s.size;

    // The matches go into the target folder, which must be there: a copy never
    // makes again a folder that went (removed, moved, its disk taken out).
    if ((name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) && !fs::is_directory(dest, ec))
        return fail(QStringLiteral("Pasta não encontrada: %1").arg(target));

    result.ok = true;
    bool replaceAll = false;
    std::uintmax_t done = 0;
    for (const CopyStep& step : steps) {
        // An existing file or folder whose name differs only in case is the
        // same one on the system the data comes from: replace or fill it.
        const QString to = resolvePath(fromFs(step.to));
        // The step is copied because its target may be replaced by the existing name in another
        // case; the plan stays unchanged.
        CopyStep s = step;
        s.to = toFs(to);
        switch (s.kind) {
        case CopyStep::Folder:
            // One level: the folder above was made by an earlier step or is the
            // target; when that went meanwhile, the copy ends with its reason.
            if (!fs::is_directory(s.to, ec)) fs::create_directory(s.to, ec);
            break;
        case CopyStep::Link:
        case CopyStep::File: {
            // Called before each file or link with the bytes finished so far. A false answer ends
            // the copy with aborted set while ok stays true, so callers need to look at both.
            if (callbacks.progress &&
                !callbacks.progress(to, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total))) {
                result.aborted = true;
                return result;
            }
            if (fs::exists(fs::symlink_status(s.to, ec)) && !replaceAll && callbacks.confirmReplace) {
                const CopyConfirm answer = callbacks.confirmReplace(to);
                if (answer == CopyConfirm::Cancel) {
                    result.aborted = true;
                    return result;
                }
                if (answer == CopyConfirm::No) {
                    // Refusing one file marks the result as aborted, yet the copy goes on with the
                    // next. Its bytes are counted as done so that the progress still reaches the
                    // total.
                    result.aborted = true;
                    done += s.size;
                    continue;
                }
                // After YesToAll the question is not asked again for the rest of this call.
                replaceAll = answer == CopyConfirm::YesToAll;
            }
            if (s.kind == CopyStep::Link) {
                // copy_symlink does not replace an existing entry, so the old one is removed
                // first. The error of the removal is overwritten by that of the new link.
                fs::remove(s.to, ec);
                fs::copy_symlink(s.from, s.to, ec);
            } else if (callbacks.copyFile) {
                int error = 0;
                // The existence test above may have left an error for a target that is not there;
                // without clearing it, a successful callback would look like a failure.
                ec.clear();
                if (!callbacks.copyFile(fromFs(s.from), to, &error))
                    ec = std::error_code(error != 0 ? error : EIO, std::generic_category());
            } else {
                fs::copy_file(s.from, s.to, fs::copy_options::overwrite_existing, ec);
            }
            // Links count as copied files, folders do not.
            if (!ec) ++result.filesCopied;
            done += s.size;
            break;
        }
        }
        if (ec) return fail(QStringLiteral("%1: %2").arg(to, QString::fromStdString(ec.message())));
    }
    // The closing call has an empty name and its answer is ignored, as there is nothing left to
    // stop.
    if (callbacks.progress)
        callbacks.progress(QString(), static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    return result;
}

} // namespace win
