// Folders, files, memory files, named objects, infos, libraries, plug-in
// repositories and ZezCore.
#include "checkedfiles.h"
#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Qel::Core {

// ---- folders ---------------------------------------------------------------------------------

bool zuFolder::appendRelativePath(const char* relative)
{
    // An empty path is accepted and changes nothing. An absolute path or one with a ".." part is
    // refused before the folder name is touched.
    if (!relative || !*relative) return true;
    fs::path rel(relative);
    if (rel.is_absolute()) return false;
    // Whole parts are compared, so "a..b" passes while "a/../b" does not.
    for (const auto& part : rel)
        if (part == "..") return false;
    std::string cur = _folderName.c_str();
    // "data" and "maps/x" give "data/maps/x". An empty folder name gets no slash, as that would
    // turn the relative path into an absolute one.
    if (!cur.empty() && cur.back() != '/') cur += '/';
    _folderName = zuStringRef(cur + rel.generic_string());
    return true;
}

// The base matters only for a relative folder name. The path is tidied as text, without looking at
// the disk, so links are not resolved.
std::string zuFolder::getFullName(const char* base) const
{
    fs::path p(_folderName.c_str());
    if (p.is_relative() && base && *base) p = fs::path(base) / p;
    return p.lexically_normal().string();
}

std::string zuFolder::getPathOf(const char* name, const char* base) const
{
    // Joining follows std::filesystem: an absolute `name` replaces the folder altogether, and a
    // null one leaves the folder with a trailing slash.
    return (fs::path(getFullName(base)) / (name ? name : "")).string();
}

bool zuFolder::exists(const char* base) const
{
    std::error_code ec;
    return fs::is_directory(getFullName(base), ec);
}

// Returns the number of names even when `out` is null. A folder that cannot be read gives 0 and an
// emptied list, not an error; a failure part way keeps the names found so far.
static int listEntries(const std::string& dir, zuStringRefList* out, bool folders, const char* ext)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so one entry that cannot be examined does not end the loop. Such
        // an entry counts as a file, since is_directory answers false for it.
        std::error_code e2;
        bool isDir = it->is_directory(e2);
        if (folders != isDir) continue;
        std::string n = it->path().filename().string();
        if (!folders && ext && *ext) {
            zuStringObj s(n);
            if (!s.checkFileExtension(ext)) continue;
        }
        names.push_back(n);
    }
    // The file system gives entries in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    if (out) {
        out->removeAll();
        for (const auto& n : names) out->append(zuStringRef(n));
    }
    return int(names.size());
}

int zuFolder::listSubFolders(zuStringRefList* out, const char* base) const
{
    return listEntries(getFullName(base), out, true, nullptr);
}
int zuFolder::listFiles(zuStringRefList* out, const char* extension, const char* base) const
{
    return listEntries(getFullName(base), out, false, extension);
}

ZU_CLASS(zuFolder, zuObject, ZU_CONCRETE, ZU_FIELD(folderName))

// ---- files ----------------------------------------------------------------------------------

bool zuFile::open(const char* fileName, const char* mode)
{
    close();
    // Cleared after the close, which may have left the previous file's write error here. Kept, it
    // would later be handed to finishWrite as a failure of the new file.
    _error = zuStringRef();
    if (!fileName || !mode) return false;
    std::string reason;
    if (mode[0] == 'r') {
        // A regular file only: a folder, device or pipe has no end to read to.
        const int fd = checked::openToRead(fileName, reason);
        if (fd >= 0) {
            // The checked descriptor was opened to read, which is not enough for "r+". It serves
            // as the check alone, and the file is opened again by name.
            if (std::strchr(mode, '+')) {
                ::close(fd);
                _fp = std::fopen(fileName, mode);
                if (!_fp) reason = "cannot be opened: " + checked::errorText(errno);
            } else {
                // On success the stream takes over the descriptor and closes it with fclose; on
                // failure it still has to be closed here.
                _fp = ::fdopen(fd, mode);
                if (!_fp) {
                    reason = "cannot be read: " + checked::errorText(errno);
                    ::close(fd);
                }
            }
        }
    } else {
        checked::WriteTarget target;
        if (checked::openToWrite(fileName, mode, target, reason)) {
            _fp = target.stream;
            // A name here marks the file as one being written, and close() takes its finishing
            // path for it.
            _writeTarget = zuStringRef(target.target);
            _temporaryName = zuStringRef(target.temporary);
        }
    }
    if (!_fp) {
        _error = zuStringRef(reason);
        return false;
    }
    _fileName = fileName;
    return true;
}

bool zuFile::close()
{
    if (!_fp) return true;
    // No write target means the file was opened to read or for "r+", so there is nothing to put in
    // place.
    if (_writeTarget.isEmpty()) {
        std::fclose(_fp);
        _fp = nullptr;
        return true;
    }
    checked::WriteTarget target;
    target.stream = _fp;
    target.target = _writeTarget.c_str();
    target.temporary = _temporaryName.c_str();
    // Cleared before finishing, so whatever the outcome, a second close finds no open file and
    // returns true.
    _fp = nullptr;
    _writeTarget = zuStringRef();
    _temporaryName = zuStringRef();
    std::string reason;
    // An earlier failed write travels in `_error`, so a draft with a gap in it is not given the
    // target's name even if the later writes went through. The result matters to the caller: until
    // this step a regular target does not have the new content.
    const bool written = checked::finishWrite(target, _error.c_str(), reason);
    _error = zuStringRef(reason);
    return written;
}

// Zero can mean the end of the file, an error or a file that is not open; the count does not tell
// them apart.
size_t zuFile::read(void* buffer, size_t size) { return _fp ? std::fread(buffer, 1, size, _fp) : 0; }
size_t zuFile::write(const void* buffer, size_t size)
{
    if (!_fp) return 0;
    const size_t written = std::fwrite(buffer, 1, size, _fp);
    // The first failed write is what the close reports.
    if (written < size && _error.isEmpty())
        _error = zuStringRef("cannot be written: " + checked::errorText(errno));
    return written;
}
int zuFile::readChar() { return _fp ? std::fgetc(_fp) : -1; }
long zuFile::tell() const { return _fp ? std::ftell(_fp) : -1; }
bool zuFile::seek(long offset, int whence) { return _fp && std::fseek(_fp, offset, whence) == 0; }

// Goes to the end and back, so the read position is the same afterwards. Gives -1 for a file that
// is not open or cannot seek.
long zuFile::getLength()
{
    if (!isOpen()) return -1;
    long here = tell();
    if (!seek(0, SEEK_END)) return -1;
    long n = tell();
    seek(here, SEEK_SET);
    return n;
}

// Reads one character and puts it back, so it answers true as soon as nothing is left, before a
// read has failed.
bool zuFile::eof()
{
    int c = readChar();
    if (c < 0) return true;
    unreadChar(c);
    return false;
}

// A negative c is passed through untouched, so callers such as eof and scanf can hand back an end
// of file unchecked.
int zuFile::unreadChar(int c)
{
    // A file on disk takes the character back into its buffer; other
    // files step back one byte.
    if (c >= 0 && !(_fp && std::ungetc(c, _fp) == c)) seek(-1, SEEK_CUR);
    return c;
}

// The whole text is formatted first and then goes through write(), so a failure is recorded for
// the close. Returns the bytes written.
int zuFile::printf(const char* format, ...)
{
    zuStringObj s;
    va_list ap;
    va_start(ap, format);
    s.vprintf(format, ap);
    va_end(ap);
    return int(write(s.c_str(), s.length()));
}

// Understands %d, %f, %s and %%, without widths or other modifiers. The arguments differ from C:
// %d takes an int*, %f a float*, and %s a zuStringObj*, not a char buffer. Scanning stops at the
// first mismatch, and the result is the number of values stored until then.
int zuFile::scanf(const char* pattern, ...)
{
    if (!pattern || !isOpen()) return 0;
    va_list ap;
    va_start(ap, pattern);
    int fields = 0;
    auto skipBlanks = [this]() {
        int c;
        // Finding the end of the blanks takes reading one character too many, which is then put
        // back.
        while ((c = readChar()) >= 0 && std::isspace(c)) {}
        unreadChar(c);
    };
    for (const char* p = pattern; *p; ++p) {
        // One blank in the pattern matches any run of blanks in the file, including none.
        if (std::isspace(static_cast<unsigned char>(*p))) {
            skipBlanks();
            continue;
        }
        if (*p != '%' || p[1] == '%') {
            // For "%%" the step lands on the second sign, which is then matched like any other
            // character.
            if (*p == '%') ++p;
            int c = readChar();
            if (c != static_cast<unsigned char>(*p)) {
                unreadChar(c);
                break;
            }
            continue;
        }
        ++p;
        // Every conversion skips leading blanks, %s included.
        skipBlanks();
        std::string tok;
        int c = readChar();
        if (*p == 'd') {
            // A sign is accepted only in front. From "-12abc" the token is "-12", and the "a" goes
            // back for the next part of the pattern.
            if (c == '-' || c == '+') {
                tok += char(c);
                c = readChar();
            }
            while (c >= 0 && std::isdigit(c)) {
                tok += char(c);
                c = readChar();
            }
            unreadChar(c);
            // Without a digit nothing is stored and the argument stays as the caller set it.
            if (tok.empty() || tok == "-" || tok == "+") break;
            *va_arg(ap, int*) = int(std::strtol(tok.c_str(), nullptr, 10));
        } else if (*p == 'f') {
            while (c >= 0 && (std::isdigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) {
                tok += char(c);
                c = readChar();
            }
            unreadChar(c);
            char* end = nullptr;
            double v = std::strtod(tok.c_str(), &end);
            // strtod decides whether the collected characters begin with a number: "1.5e3" gives
            // 1500, while "e" gives none and ends the scan.
            if (tok.empty() || end == tok.c_str()) break;
            *va_arg(ap, float*) = float(v);
        } else if (*p == 's') {
            // A quoted string may hold blanks or be empty and is stored without its quotes.
            // Without a closing quote nothing is stored.
            if (c == '"') {
                while ((c = readChar()) >= 0 && c != '"') tok += char(c);
                if (c != '"') break;
            } else {
                while (c >= 0 && !std::isspace(c)) {
                    tok += char(c);
                    c = readChar();
                }
                unreadChar(c);
                // A bare word cannot be empty, so running into the end of the file counts as a
                // mismatch.
                if (tok.empty()) break;
            }
            va_arg(ap, zuStringObj*)->set(tok.c_str());
        } else {
            break;
        }
        ++fields;
    }
    // Each mismatch above leaves the loop with a break, not a return, so this is reached on those
    // paths too.
    va_end(ap);
    return fields;
}

std::string zuFile::getFullName() const
{
    std::error_code ec;
    fs::path p = fs::absolute(_fileName.c_str(), ec);
    // If no absolute path can be made, the name is returned as it was given to open.
    return ec ? std::string(_fileName.c_str()) : p.lexically_normal().string();
}

// The result of the close is lost here. A caller that must know whether the write succeeded has to
// call close() itself first.
zuFile::~zuFile() { close(); }

ZU_CLASS(zuFile, zuObject, ZU_CONCRETE)

// ---- memory files ----------------------------------------------------------------------------------

namespace {
// The named files of the whole process, held on the heap and not destroyed at exit. Open memory
// files share the byte strings with this map.
std::map<std::string, std::shared_ptr<std::string>>& memoryFiles()
{
    static auto* m = new std::map<std::string, std::shared_ptr<std::string>>();
    return *m;
}
} // namespace

void zuMemoryFile::setMemoryFile(const char* name, const void* bytes, size_t size)
{
    if (!name) return;
    // The bytes are copied into a new string that replaces the entry. A reader that has the old
    // one open goes on reading the old bytes.
    memoryFiles()[name] = std::make_shared<std::string>(static_cast<const char*>(bytes), size);
}
bool zuMemoryFile::removeMemoryFile(const char* name) { return name && memoryFiles().erase(name) > 0; }
bool zuMemoryFile::hasMemoryFile(const char* name) { return name && memoryFiles().count(name) > 0; }
void zuMemoryFile::removeAllMemoryFiles() { memoryFiles().clear(); }

// _data holds a heap copy of the shared pointer, so removing the named
// file while it is open does not pull the bytes from under the reader.
bool zuMemoryFile::open(const char* fileName, const char* mode)
{
    close();
    if (!fileName || !mode) return false;
    // Only a "w" starts a new file; other modes need a name that exists and share its bytes.
    bool writing = std::strchr(mode, 'w') != nullptr;
    auto& files = memoryFiles();
    auto it = files.find(fileName);
    if (writing) {
        auto fresh = std::make_shared<std::string>();
        // The empty file takes the name at once and each write shows there immediately, unlike
        // zuFile, which puts its result in place at the close.
        files[fileName] = fresh;
        _data = new std::shared_ptr<std::string>(fresh);
    } else {
        if (it == files.end()) return false;
        _data = new std::shared_ptr<std::string>(it->second);
    }
    _pos = 0;
    _fileName = fileName;
    return true;
}

// Drops this object's share of the bytes. They live on as long as the map or another open file
// holds them. Closing twice does no harm, as deleting null does nothing.
bool zuMemoryFile::close()
{
    delete static_cast<std::shared_ptr<std::string>*>(_data);
    _data = nullptr;
    _pos = 0;
    return true;
}

size_t zuMemoryFile::_size() const
{
    return _data ? (*static_cast<std::shared_ptr<std::string>*>(_data))->size() : 0;
}

size_t zuMemoryFile::read(void* buffer, size_t size)
{
    if (!_data) return 0;
    const std::string& s = **static_cast<std::shared_ptr<std::string>*>(_data);
    // Limited to what is left: with 10 bytes, the position at 8 and 4 asked for, 2 are read. A
    // position past the end gives 0.
    size_t n = _pos < s.size() ? std::min(size, s.size() - _pos) : 0;
    std::memcpy(buffer, s.data() + _pos, n);
    _pos += n;
    return n;
}

size_t zuMemoryFile::write(const void* buffer, size_t size)
{
    if (!_data) return 0;
    std::string& s = **static_cast<std::shared_ptr<std::string>*>(_data);
    // A seek may have gone past the end; the gap is filled with zero bytes before the write.
    if (_pos > s.size()) s.resize(_pos);
    // Overwrites what is there and appends the rest. With 6 bytes, the position at 4 and 5 to
    // write, 2 are replaced by 5 and the file has 9.
    s.replace(_pos, std::min(size, s.size() - _pos), static_cast<const char*>(buffer), size);
    _pos += size;
    return size;
}

int zuMemoryFile::readChar()
{
    // Unsigned, so a byte of 0xFF comes back as 255 and cannot be mistaken for the -1 of the end.
    unsigned char c;
    return read(&c, 1) == 1 ? c : -1;
}

bool zuMemoryFile::seek(long offset, int whence)
{
    if (!_data) return false;
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? long(_pos) : long(_size());
    long p = base + offset;
    // A target before the start is refused and the position stays. One past the end is allowed;
    // read and write deal with it.
    if (p < 0) return false;
    _pos = size_t(p);
    return true;
}

// Needed besides the base destructor, whose close() is zuFile's and does not free `_data`.
zuMemoryFile::~zuMemoryFile() { close(); }

ZU_CLASS(zuMemoryFile, zuFile, ZU_CONCRETE)

// ---- named objects and infos ---------------------------------------------------------------------

ZU_CLASS(zuNamedObject, zuObject, ZU_CONCRETE, ZU_FIELD(name))
ZU_CLASS(zuNamedObjectList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuMetaObjectList, zuObjectList, ZU_CONCRETE)

zuObject* zuInfo::resolve(const char* name)
{
    if (!name || !*name) return nullptr;
    // This object is tried before the others, so it wins over an entry with the same name.
    if (std::strcmp(getName(), name) == 0) return this;
    zuSmartPointer<zuDirectory> dir = zuAdopt(zuDirectory::_instantiateFromPool(nullptr));
    dir->addObject(this);
    // The first match in the directory's order is returned as a plain pointer with no reference
    // added here, so the caller must not release it.
    for (int i = 0; i < dir->getEntryCount(); ++i) {
        zuObject* o = dir->getEntry(i)->getObject();
        // Entries that are not named objects are passed over.
        if (auto* n = zuNamedObject::dynamicCast(o); n && std::strcmp(n->getName(), name) == 0) return o;
    }
    return nullptr;
}

bool zuInfo::attemptResolve(zuDirectory*, void*) { return false; }

ZU_CLASS(zuInfo, zuNamedObject, ZU_CONCRETE)
ZU_CLASS(zuInfoList, zuObjectList, ZU_CONCRETE)

// ---- libraries and plug-ins ------------------------------------------------------------------------

void zuLibrary::registerLibrary()
{
    if (_registered) return;
    // Set before the call, so a register function that leads back here does not run twice.
    _registered = true;
    if (zuVoidFn f = getRegisterFunction()) f();
}

ZU_CLASS(zuLibrary, zuNamedObject, ZU_CONCRETE, ZU_FIELD(registerFunction))
ZU_CLASS(zuLibraryList, zuObjectList, ZU_CONCRETE)

namespace {
struct PluginState {
    // Names are unique, since appendRepository replaces the path of a name it already knows.
    std::vector<std::pair<std::string, std::string>> repositories; // name, path
    // Keyed by canonical path, so a file reached through a link counts as the same plug-in.
    std::map<std::string, void*> loaded;                           // canonical path -> handle
    // Holds a reference to each library object, so it outlives the caller's pointer.
    std::vector<zuSmartPointer<zuLibrary>> libraries;
};
PluginState& plugins()
{
    static auto* s = new PluginState();
    return *s;
}

// An absolute folder ignores the location type. A relative one with any other type, or with an
// empty base path, stays relative and so depends on the current folder.
std::string resolveFolder(const std::string& folder, int locationType)
{
    fs::path p(folder);
    if (p.is_absolute()) return p.lexically_normal().string();
    const char* base = nullptr;
    switch (locationType) {
    case zuPluginHelper::LOCATION_MORVANE: base = ZezCore::getMorvanePath(); break;
    case zuPluginHelper::LOCATION_APPLICATION: base = ZezCore::getApplicationPath(); break;
    default: break;
    }
    if (base && *base) p = fs::path(base) / p;
    return p.lexically_normal().string();
}

bool isElfSharedObject(const fs::path& p)
{
    std::error_code ec;
    // Checked before the open, since opening a pipe could block.
    if (!fs::is_regular_file(p, ec)) return false;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    unsigned char h[18] = {};
    // The 18 bytes reach just past the type field at offsets 16 and 17; a shorter file is turned
    // down.
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    // ELF magic, 64-bit, little-endian, type ET_DYN.
    return n == sizeof h && h[0] == 0x7F && h[1] == 'E' && h[2] == 'L' && h[3] == 'F' && h[4] == 2 &&
           h[5] == 1 && h[16] == 3 && h[17] == 0;
}
// Why a library file or repository folder must not be trusted: it can be
// changed by someone other than the user (writable by group or others, or
// owned by another user than the user or root). Empty when it is safe.
std::string untrustedReason(const fs::path& p)
{
    struct stat st {};
    // stat follows links, so the owner and mode are those of the file behind the name. A path that
    // cannot be examined gets a reason as well.
    if (::stat(p.c_str(), &st) != 0) return "cannot be examined";
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return "is owned by neither the user nor root";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by group or others";
    return std::string();
}
} // namespace

void zuPluginHelper::appendRepository(const char* name, const char* folder, int locationType)
{
    if (!name || !folder) return;
    std::string path = resolveFolder(folder, locationType);
    auto& repos = plugins().repositories;
    for (auto& r : repos)
        if (r.first == name) {
            // A known name keeps its place in the list and only its path changes.
            r.second = path;
            return;
        }
    repos.emplace_back(name, path);
}

void zuPluginHelper::appendRepository(const char* name, zuFolder* folder, int locationType)
{
    if (folder) appendRepository(name, folder->getFolderName(), locationType);
}

bool zuPluginHelper::removeRepository(const char* name)
{
    auto& repos = plugins().repositories;
    for (auto it = repos.begin(); it != repos.end(); ++it)
        if (name && it->first == name) {
            // Erasing invalidates the iterator, so the search has to end here.
            repos.erase(it);
            return true;
        }
    return false;
}

int zuPluginHelper::getRepositoryCount() const { return int(plugins().repositories.size()); }

// An unknown name gives an empty string.
std::string zuPluginHelper::getRepositoryPath(const char* name) const
{
    for (auto& r : plugins().repositories)
        if (name && r.first == name) return r.second;
    return std::string();
}

// Runs its checks before dlopen, because loading alone already executes the library's
// initialisers. The result is empty when a check or step fails, and also when the file was loaded
// before.
zuSmartPointer<zuLibrary> zuPluginHelper::loadPlugin(const char* path)
{
    if (!path) return {};
    std::error_code ec;
    // Needs an existing file and resolves links, so the checks, the key in `loaded` and the load
    // all use one path.
    fs::path canonical = fs::canonical(path, ec);
    if (ec || !isElfSharedObject(canonical)) {
        zuReportWarning("plug-in \"%s\" is not a shared library; skipped", path);
        return {};
    }
    auto& st = plugins();
    // Not an error, so there is no warning: the classes are already in place.
    if (st.loaded.count(canonical.string())) return {};
    // Whoever can change the file or its folder could run code in this process.
    for (const fs::path& checked : {canonical, canonical.parent_path()}) {
        std::string reason = untrustedReason(checked);
        if (!reason.empty()) {
            zuReportWarning("plug-in \"%s\" refused: \"%s\" %s", path, checked.c_str(), reason.c_str());
            return {};
        }
    }
    // RTLD_NOW resolves all functions here, so a missing one fails the load instead of a later
    // call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        zuReportWarning("plug-in \"%s\" could not be loaded: %s", path, dlerror());
        return {};
    }
    // Looked up by its plain name, so a plug-in has to export the function with C linkage.
    auto create = reinterpret_cast<zuCreateLibraryObjectFn>(dlsym(handle, "createLibraryObject"));
    if (!create) {
        zuReportWarning("plug-in \"%s\" has no createLibraryObject; skipped", path);
        dlclose(handle);
        return {};
    }
    zuSmartPointer<zuLibrary> lib;
    create(lib);
    if (!lib || !lib->isOfType(zuLibrary::getClassMetaSafe())) {
        zuReportWarning("plug-in \"%s\" gave no library object; skipped", path);
        // The library may have registered classes already: keep it loaded.
        st.loaded[canonical.string()] = handle;
        return {};
    }
    st.loaded[canonical.string()] = handle; // never closed: its classes stay registered
    lib->_fileName = canonical.string();
    // The library's own registration runs only after its file name is set and the handle is
    // recorded.
    lib->registerLibrary();
    st.libraries.push_back(lib);
    zuOutput::toStandardOut("Loaded plug-in library %s\n", canonical.c_str());
    return lib;
}

// An unknown repository gives an empty pointer; a known one gives a list, which may have no
// entries. Files loaded earlier are not in it, so a second call for an unchanged folder adds
// nothing.
zuSmartPointer<zuLibraryList> zuPluginHelper::loadAllPlugins(const char* name)
{
    std::string path = getRepositoryPath(name);
    // Searched separately, because an empty path alone does not tell an unknown name from a known
    // one.
    bool known = false;
    for (auto& r : plugins().repositories) known = known || (name && r.first == name);
    if (!known) {
        zuReportWarning("unknown plug-in repository \"%s\"", name ? name : "(null)");
        return {};
    }
    zuSmartPointer<zuLibraryList> out = zuAdopt(zuLibraryList::_instantiateFromPool(nullptr));
    std::error_code canonicalError;
    fs::path folder = fs::canonical(path, canonicalError);
    // A folder that cannot be resolved gets no reason here; the listing below fails on it and
    // gives the "cannot be read" warning.
    std::string reason = canonicalError ? std::string() : untrustedReason(folder);
    if (!reason.empty()) {
        zuReportWarning("plug-in repository \"%s\" refused: folder \"%s\" %s", name, folder.c_str(),
                        reason.c_str());
        return out;
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".so") files.push_back(it->path());
    if (ec && files.empty()) {
        zuReportWarning("plug-in repository \"%s\": folder \"%s\" cannot be read", name, path.c_str());
        return out;
    }
    // Makes the load order, and with it the class registration order, the same on each run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (zuSmartPointer<zuLibrary> lib = loadPlugin(f.c_str())) out->append(lib);
    return out;
}

// Counts library objects. A plug-in that was loaded but gave no such object is not included.
int zuPluginHelper::getLoadedPluginCount() const { return int(plugins().libraries.size()); }

// ---- ZezCore ----------------------------------------------------------------------------------------------

namespace {
struct CoreState {
    std::string morvanePath;
    std::string applicationPath;
    zuRegistry registry;
    zuPluginHelper plugins;
};
CoreState& core()
{
    // The function runs once, on first use, and the state is not destroyed at exit.
    static auto* c = [] {
        auto* s = new CoreState();
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        // The folder of the running program, read from the Linux /proc link, or the current folder
        // if the link cannot be read.
        s->applicationPath = ec ? fs::current_path(ec).string() : exe.parent_path().string();
        return s;
    }();
    return *c;
}
} // namespace

// Falls back to the application path while no other is set. The pointer refers to the stored
// string, so a later change of that path can invalidate it.
const char* ZezCore::getMorvanePath()
{
    CoreState& c = core();
    return c.morvanePath.empty() ? c.applicationPath.c_str() : c.morvanePath.c_str();
}
// Null clears the path, which brings back the fallback to the application path.
void ZezCore::setMorvanePath(const char* path) { core().morvanePath = path ? path : ""; }
const char* ZezCore::getApplicationPath() { return core().applicationPath.c_str(); }
void ZezCore::setApplicationPath(const char* path) { core().applicationPath = path ? path : ""; }
// Points into the shared state; the caller must not delete it.
zuRegistry* ZezCore::getGlobalRegistry() { return &core().registry; }
zuPluginHelper* ZezCore::getPluginHelper() { return &core().plugins; }

bool ZezCore::loadSettings(const char* fileName)
{
    if (!fileName) return false;
    fs::path p(fileName);
    // A relative name is taken from this path, not from the current folder.
    if (p.is_relative()) p = fs::path(getMorvanePath()) / p;
    return core().registry.load(p.c_str());
}

void ZezCore::registerCoreClasses()
{
    static bool done = false;
    if (done) return;
    // Set first, so a call that comes back here during registration returns at once.
    done = true;
    const zuVoidFn classes[] = {
        &zuObject::zezRegister,
        &zuObjectList::zezRegister,
        &zuNonRefCountedObjectList::zezRegister,
        &zuObjectListList::zezRegister,
        &zuDataList::zezRegister,
        &zuIntList::zezRegister,
        &zuUnsignedIntList::zezRegister,
        &zuUnsignedShortList::zezRegister,
        &zuUnsignedCharList::zezRegister,
        &zuFloatList::zezRegister,
        &zuDoubleList::zezRegister,
        &zuLongList::zezRegister,
        &zuLongStack::zezRegister,
        &zuBoolList::zezRegister,
        &zuPointerList::zezRegister,
        &zuStringRefList::zezRegister,
        &zuIntListList::zezRegister,
        &zuFloatListList::zezRegister,
        &zuPointerListList::zezRegister,
        &zuObjectStringMap::zezRegister,
        &zuCompoundList::zezRegister,
        &zuStringObjList::zezRegister,
        &Qel::Utils::zuNonRefCountedObjectStack::zezRegister,
        &zuNamedObject::zezRegister,
        &zuNamedObjectList::zezRegister,
        &zuMetaObjectList::zezRegister,
        &zuInfo::zezRegister,
        &zuInfoList::zezRegister,
        &zuFolder::zezRegister,
        &zuFile::zezRegister,
        &zuMemoryFile::zezRegister,
        &zuLibrary::zezRegister,
        &zuLibraryList::zezRegister,
        &zuObjectDirEntry::zezRegister,
        &zuExternalDirEntry::zezRegister,
        &zuDirectory::zezRegister,
        &zuZUBFile::zezRegister,
    };
    // The table's order is not critical for parents, since registerClass registers a missing
    // parent first; it does affect the order in which classes are listed.
    for (zuVoidFn f : classes) f();
}

// Works once per process; later calls do nothing. Loaded plug-ins and registered classes stay.
void ZezCore::shutdown() { zuMetaObject::runClassDestructors(); }

} // namespace Qel::Core
