#include "shpio/hooks.h"

#include "shpio/dbf_cell.h"

#include <win/path.h>

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace shpio {

namespace {

// One file that shapelib opened: a memory image or a real file.
struct HookFile {
    std::string_view image;
    bool inImage = false;
    std::FILE* fp = nullptr;
    bool readOnly = false;
    std::int64_t pos = 0;
};

thread_local std::string tImagePath;
thread_local std::string_view tImage;
thread_local bool tImageSet = false;
thread_local std::string tLastError;

HookFile* fileOf(SAFile file) { return reinterpret_cast<HookFile*>(file); }

bool isReadOnly(const char* access) { return access[0] == 'r' && !std::strchr(access, '+'); }

SAFile openFile(const std::string& given, const std::string& onDisk, const char* access)
{
    const bool readOnly = isReadOnly(access);
    if (tImageSet && readOnly && tImagePath == given) {
        auto* h = new HookFile;
        h->image = tImage;
        h->inImage = true;
        h->readOnly = true;
        return reinterpret_cast<SAFile>(h);
    }
    std::FILE* fp = std::fopen(onDisk.c_str(), access);
    if (!fp) return nullptr;
    auto* h = new HookFile;
    h->fp = fp;
    h->readOnly = readOnly;
    return reinterpret_cast<SAFile>(h);
}

SAFile openAsGiven(const char* name, const char* access) { return openFile(name, name, access); }

SAFile openCaseInsensitive(const char* name, const char* access)
{
    // shapelib derives the companion names itself (".shx", ".SHX"); each
    // component is looked up without regard to case, as on Windows.
    const QString resolved = win::resolvePath(QString::fromUtf8(name));
    return openFile(name, resolved.toUtf8().toStdString(), access);
}

SAOffset readFile(void* p, SAOffset size, SAOffset n, SAFile file)
{
    HookFile* h = fileOf(file);
    if (!h->inImage) {
        const SAOffset got = std::fread(p, size, n, h->fp);
        h->pos += std::int64_t(got * size);
        if (got != n) h->pos = std::int64_t(::ftello(h->fp));
        return got;
    }
    if (size == 0) return 0;
    const std::int64_t want = std::int64_t(size * n);
    const std::int64_t avail = std::max<std::int64_t>(0, std::int64_t(h->image.size()) - h->pos);
    std::int64_t got = std::min(want, avail);
    got -= got % std::int64_t(size);
    if (got > 0) std::memcpy(p, h->image.data() + h->pos, std::size_t(got));
    h->pos += got;
    return SAOffset(got) / size;
}

SAOffset writeFile(void* p, SAOffset size, SAOffset n, SAFile file)
{
    HookFile* h = fileOf(file);
    if (!h->fp) return 0;
    const SAOffset put = std::fwrite(p, size, n, h->fp);
    h->pos = std::int64_t(::ftello(h->fp));
    return put;
}

SAOffset seekFile(SAFile file, SAOffset offset, int whence)
{
    HookFile* h = fileOf(file);
    if (h->inImage) {
        const std::int64_t base = whence == SEEK_CUR   ? h->pos
                                  : whence == SEEK_END ? std::int64_t(h->image.size())
                                                       : 0;
        h->pos = base + std::int64_t(offset);
        return 0;
    }
    // shapelib seeks before every record; in a file that is only read the
    // known position makes that seek unnecessary. Files that are written
    // are always seeked, as the C library needs between reads and writes.
    if (h->readOnly && whence == SEEK_SET && std::int64_t(offset) == h->pos) return 0;
    const int r = ::fseeko(h->fp, off_t(offset), whence);
    h->pos = std::int64_t(::ftello(h->fp));
    return r == 0 ? 0 : SAOffset(-1);
}

SAOffset tellFile(SAFile file) { return SAOffset(fileOf(file)->pos); }

int flushFile(SAFile file)
{
    HookFile* h = fileOf(file);
    return h->fp ? std::fflush(h->fp) : 0;
}

int closeFile(SAFile file)
{
    HookFile* h = fileOf(file);
    const int r = h->fp ? std::fclose(h->fp) : 0;
    delete h;
    return r;
}

void keepError(const char* message) { tLastError = message ? message : ""; }

// A numeric cell shapelib reads (its field's bytes, ended by a NUL) by the
// tables' one cell rule; a cell that holds no number reads as 0, as shapelib
// reads a blank one.
double readNumber(const char* cell)
{
    double v = 0;
    parseCellNumber(cell, v);
    return v;
}

SAHooks makeHooks(SAFile (*open)(const char*, const char*))
{
    return SAHooks{
        .FOpen = open,
        .FRead = readFile,
        .FWrite = writeFile,
        .FSeek = seekFile,
        .FTell = tellFile,
        .FFlush = flushFile,
        .FClose = closeFile,
        .Remove = std::remove,
        .Error = keepError,
        .Atof = readNumber,
    };
}

} // namespace

SAHooks* hooks(Names names)
{
    static SAHooks asGiven = makeHooks(openAsGiven);
    static SAHooks caseInsensitive = makeHooks(openCaseInsensitive);
    return names == Names::CaseInsensitive ? &caseInsensitive : &asGiven;
}

const std::string& lastError() { return tLastError; }

void clearError() { tLastError.clear(); }

ReadImageScope::ReadImageScope(std::string path, std::string_view image)
{
    tImagePath = std::move(path);
    tImage = image;
    tImageSet = true;
}

ReadImageScope::~ReadImageScope()
{
    tImagePath.clear();
    tImage = {};
    tImageSet = false;
}

} // namespace shpio
