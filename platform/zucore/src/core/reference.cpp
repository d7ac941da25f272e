// The resolution of references (RFC 3986, section 5) and the rules that
// keep a model's references to its own places.
#include <zucore/zuReference.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>

namespace Qel::Core {

namespace {

constexpr const char* kHexDigits = "0123456789ABCDEF";

bool isAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
int hexValue(unsigned char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
bool isUnreserved(unsigned char c) { return isAlpha(c) || isDigit(c) || std::strchr("-._~", c); }
// Characters that a URI holds as they are (unreserved, gen-delims, sub-delims).
bool isUriCharacter(unsigned char c)
{
    return c != 0 && (isUnreserved(c) || std::strchr(":/?#[]@!$&'()*+,;=", c));
}

void appendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
}

std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// A path whose characters stand for themselves, as a URI path: everything
// but unreserved characters and "/" escaped.
std::string escapedPath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path)
        if (isUnreserved(c) || c == '/')
            out += char(c);
        else
            appendEscaped(out, c);
    return out;
}

std::string schemeOf(const std::string& text);

// Where the authority of "scheme://authority..." ends (0 when there is none):
// the only place brackets stand as they are (a host such as "[::1]").
size_t authorityEnd(const std::string& text)
{
    const std::string scheme = schemeOf(text);
    if (scheme.empty() || text.compare(scheme.size() + 1, 2, "//") != 0) return 0;
    const size_t end = text.find_first_of("/?#", scheme.size() + 3);
    return end == std::string::npos ? text.size() : end;
}

// A written URI reference made a well-formed one: backslashes of the path
// become slashes; escapes of unreserved characters are decoded (so that "%2e%2e"
// is the step ".."), other escapes kept; a "%" that starts no escape, a
// "#" after the one that starts the fragment, brackets outside a host and
// every character a URI cannot hold are escaped.
std::string forgivingUri(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const size_t hostEnd = authorityEnd(text);
    bool inFragment = false, pastPath = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        pastPath = pastPath || c == '?' || c == '#';
        if (c == '#' && !inFragment) {
            inFragment = true;
            out += char(c);
        } else if (c == '#' || ((c == '[' || c == ']') && i >= hostEnd) || (c == '\\' && pastPath)) {
            appendEscaped(out, c);
        } else if (c == '\\') {
            out += '/';
        } else if (c == '%') {
            const int high = i + 2 < text.size() ? hexValue(static_cast<unsigned char>(text[i + 1])) : -1;
            const int low = high >= 0 ? hexValue(static_cast<unsigned char>(text[i + 2])) : -1;
            if (low < 0) {
                appendEscaped(out, c);
                continue;
            }
            const auto value = static_cast<unsigned char>(high * 16 + low);
            if (isUnreserved(value))
                out += char(value);
            else
                appendEscaped(out, value);
            i += 2;
        } else if (isUriCharacter(c)) {
            out += char(c);
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

// Escapes decoded; false when a step of a path would hold a "/" or a zero
// byte once decoded (`path` true), or the text a zero byte.
bool decoded(const std::string& text, std::string& out, bool path)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 2 >= text.size() || hexValue(static_cast<unsigned char>(text[i + 1])) < 0 ||
            hexValue(static_cast<unsigned char>(text[i + 2])) < 0) {
            out += text[i];
            continue;
        }
        const char c = char(hexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                            hexValue(static_cast<unsigned char>(text[i + 2])));
        if (c == 0 || (path && c == '/')) return false;
        out += c;
        i += 2;
    }
    return true;
}

struct Uri {
    std::string scheme; // as written
    std::string authority;
    std::string path;
    std::string query;
    std::string fragment;
    bool hasScheme = false;
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

// The scheme of a text ("" when it starts with none), by the syntax of RFC
// 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
std::string schemeOf(const std::string& text)
{
    if (text.empty() || !isAlpha(static_cast<unsigned char>(text[0]))) return {};
    for (size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ':') return text.substr(0, i);
        if (!isAlpha(c) && !isDigit(c) && !std::strchr("+-.", c)) return {};
    }
    return {};
}

// The parts of a well-formed URI reference (RFC 3986, appendix B).
Uri parsed(const std::string& text)
{
    Uri u;
    std::string rest = text;
    if (const size_t hash = rest.find('#'); hash != std::string::npos) {
        u.hasFragment = true;
        u.fragment = rest.substr(hash + 1);
        rest.erase(hash);
    }
    if (const size_t question = rest.find('?'); question != std::string::npos) {
        u.hasQuery = true;
        u.query = rest.substr(question + 1);
        rest.erase(question);
    }
    u.scheme = schemeOf(rest);
    if (!u.scheme.empty()) {
        u.hasScheme = true;
        rest.erase(0, u.scheme.size() + 1);
    }
    if (rest.compare(0, 2, "//") == 0) {
        const size_t end = rest.find('/', 2);
        u.hasAuthority = true;
        u.authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        rest.erase(0, end == std::string::npos ? rest.size() : end);
    }
    u.path = rest;
    return u;
}

// RFC 3986, 5.2.4.
std::string withoutDotSegments(const std::string& path)
{
    std::string in = path, out;
    while (!in.empty()) {
        if (in.compare(0, 3, "../") == 0) {
            in.erase(0, 3);
        } else if (in.compare(0, 2, "./") == 0) {
            in.erase(0, 2);
        } else if (in.compare(0, 3, "/./") == 0) {
            in.erase(0, 2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
            in = in.size() == 3 ? std::string("/") : in.substr(3);
            const size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            out += in.substr(0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

// RFC 3986, 5.2.3.
std::string merged(const Uri& base, const std::string& relative)
{
    if (base.hasAuthority && base.path.empty()) return "/" + relative;
    const size_t slash = base.path.rfind('/');
    return slash == std::string::npos ? relative : base.path.substr(0, slash + 1) + relative;
}

// RFC 3986, 5.2.2 (strict: a reference with a scheme is absolute).
Uri resolvedAgainst(const Uri& base, const Uri& r)
{
    Uri t;
    if (r.hasScheme) {
        t = r;
        t.path = withoutDotSegments(r.path);
        return t;
    }
    if (r.hasAuthority) {
        t = r;
        t.path = withoutDotSegments(r.path);
    } else {
        if (r.path.empty()) {
            t.path = base.path;
            t.hasQuery = r.hasQuery || base.hasQuery;
            t.query = r.hasQuery ? r.query : base.query;
        } else {
            t.path = withoutDotSegments(r.path[0] == '/' ? r.path : merged(base, r.path));
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
        t.hasAuthority = base.hasAuthority;
        t.authority = base.authority;
    }
    t.hasScheme = base.hasScheme;
    t.scheme = base.scheme;
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return t;
}

bool isWebScheme(const std::string& lowerScheme) { return lowerScheme == "http" || lowerScheme == "https"; }

bool isLocalHost(const std::string& authority)
{
    return authority.empty() || lowered(authority) == "localhost";
}

// A local path with its archive member's backslashes turned into slashes.
std::string withArchiveSlashes(const std::string& path)
{
    std::string archive, member;
    return zuSplitArchivePath(path, archive, member) ? archive + "/" + member : path;
}

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) return {};
    std::string out = folder.string();
    if (out.empty() || out.back() != '/') out += '/';
    return out + path;
}

// The parts of an authority ("user:password@host:port").
struct Authority {
    std::string userInfo; // escaped, as written
    std::string host;     // in lower case
    int port = 0;
};

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kMaxPort = 65535;

// False when the authority names no host or no valid port.
bool authorityParts(const std::string& authority, const std::string& lowerScheme, Authority& out)
{
    std::string rest = authority;
    if (const size_t at = rest.rfind('@'); at != std::string::npos) {
        out.userInfo = rest.substr(0, at);
        rest.erase(0, at + 1);
    }
    size_t hostEnd = rest.find(':');
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        hostEnd = close + 1;
    }
    if (hostEnd == std::string::npos) hostEnd = rest.size();
    out.host = lowered(rest.substr(0, hostEnd));
    if (out.host.empty()) return false;
    std::string port;
    if (hostEnd < rest.size()) {
        if (rest[hostEnd] != ':') return false;
        port = rest.substr(hostEnd + 1);
    }
    if (port.empty()) {
        out.port = lowerScheme == "https" ? kHttpsPort : kHttpPort;
        return true;
    }
    if (port.size() > 5) return false;
    out.port = 0;
    for (const char c : port) {
        if (!isDigit(static_cast<unsigned char>(c))) return false;
        out.port = out.port * 10 + (c - '0');
    }
    return out.port > 0 && out.port <= kMaxPort;
}

// An authority without its user information.
std::string withoutUserInfo(const std::string& authority)
{
    const size_t at = authority.rfind('@');
    return at == std::string::npos ? authority : authority.substr(at + 1);
}

// The document a reference is resolved against.
struct Base {
    Uri uri;
    bool web = false;
    // Web documents: the server of the document.
    std::string scheme; // in lower case
    Authority server;
    // Local documents: the decoded path that results must stay under ("/"
    // at its end), and the archive the document lies in ("" when none).
    std::string container;
    std::string archive;
};

// Whether a path (escaped, its dot steps not yet applied) that names an
// archive stays inside it once its dot steps are applied: "t.kmz/../a.dae"
// does not.
bool staysInItsArchive(const std::string& path)
{
    std::string archive, member;
    if (!zuSplitArchivePath(path, archive, member)) return true;
    const std::string inside = withoutDotSegments(archive) + "/";
    return withoutDotSegments(path).compare(0, inside.size(), inside) == 0;
}

// The base of a location; false when the location is none, or names an
// archive it leaves.
bool baseOf(const std::string& location, Base& base)
{
    if (location.empty()) return false;
    const std::string scheme = lowered(schemeOf(location));
    std::string localPath;
    if (isWebScheme(scheme)) {
        base.uri = parsed(forgivingUri(location));
        if (!staysInItsArchive(base.uri.path)) return false;
        base.uri.path = withoutDotSegments(base.uri.path);
        base.uri.hasFragment = false;
        base.web = true;
        base.scheme = scheme;
        return base.uri.hasAuthority && authorityParts(base.uri.authority, scheme, base.server);
    }
    if (scheme == "file") {
        const Uri u = parsed(forgivingUri(location));
        if (!isLocalHost(u.authority) || !decoded(u.path, localPath, false)) return false;
    } else if (scheme.empty()) {
        localPath = location;
    } else {
        return false;
    }
    localPath = absolutePath(withArchiveSlashes(localPath));
    if (localPath.empty()) return false;
    base.uri.hasScheme = true;
    base.uri.scheme = "file";
    base.uri.hasAuthority = true;
    if (!staysInItsArchive(escapedPath(localPath))) return false;
    base.uri.path = withoutDotSegments(escapedPath(localPath));
    std::string normalized;
    decoded(base.uri.path, normalized, false);
    std::string member;
    if (zuSplitArchivePath(normalized, base.archive, member)) {
        base.container = base.archive + "/";
    } else {
        base.archive.clear();
        base.container = normalized.substr(0, normalized.rfind('/') + 1);
    }
    return true;
}

zuReferenceTarget refused(std::string why)
{
    zuReferenceTarget t;
    t.whyRefused = std::move(why);
    return t;
}

std::string webLocation(const Uri& t)
{
    std::string out =
        t.scheme + "://" + withoutUserInfo(t.authority) + (t.path.empty() ? std::string("/") : t.path);
    if (t.hasQuery) out += "?" + t.query;
    return out;
}

// The absolute path with its links followed: the longest leading part that
// is there (a link that leads nowhere counts as there) through realpath,
// the rest as it stands; "" when it cannot be followed (a link that leads
// nowhere, a folder that may not be looked into).
std::string followedPath(const std::string& path)
{
    std::string there = path;
    while (!there.empty() && there.back() == '/' && there.size() > 1) there.pop_back();
    std::string rest;
    for (;;) {
        struct stat status;
        if (::lstat(there.c_str(), &status) == 0) break;
        if (errno != ENOENT && errno != ENOTDIR) return {};
        const size_t slash = there.rfind('/');
        if (slash == std::string::npos || there == "/") return {};
        rest = there.substr(slash) + rest;
        there = slash == 0 ? std::string("/") : there.substr(0, slash);
    }
    char* followed = ::realpath(there.c_str(), nullptr);
    if (!followed) return {};
    std::string out = followed;
    std::free(followed);
    if (out == "/" && !rest.empty()) out.clear();
    return out + rest;
}

// Whether the file at `opened`, its links followed, lies inside `folder`
// (which ends in "/"), its links followed too.
bool liesInsideOnDisk(const std::string& opened, const std::string& folder)
{
    const std::string file = followedPath(opened);
    std::string root = followedPath(folder);
    if (file.empty() || root.empty()) return false;
    if (root.back() != '/') root += '/';
    return file.size() > root.size() && file.compare(0, root.size(), root) == 0;
}

// Which rules a resolution keeps: those of a model's references, or none
// (a location that a user or the program names).
enum class Rules { kModel, kNone };

zuReferenceTarget resolve(const std::string& documentLocation, const std::string& reference,
                          zuReferenceSyntax syntax, Rules rules)
{
    const bool modelRules = rules == Rules::kModel;
    std::string written;
    if (syntax == zuReferenceSyntax::FileName) {
        for (unsigned char c : reference) {
            if (c == '/' || isUnreserved(c))
                written += char(c);
            else
                appendEscaped(written, c);
        }
    } else {
        written = forgivingUri(reference);
    }
    const Uri r = parsed(written);
    Base base;
    const bool hasBase = baseOf(documentLocation, base);
    const std::string scheme = lowered(r.scheme);
    if (r.hasScheme && !isWebScheme(scheme) && scheme != "file")
        return refused("names the protocol \"" + r.scheme + "\", which is not read");
    if (!r.hasScheme && !hasBase) return refused("has no document location to be taken from");

    if (hasBase && !base.web && !r.hasScheme && !r.hasAuthority) {
        // A reference that names another archive, from a document inside
        // one, is taken from that archive's folder.
        std::string referencePath, archive, member;
        if (!base.archive.empty() && decoded(r.path, referencePath, false) &&
            zuSplitArchivePath(referencePath, archive, member)) {
            Base outer;
            baseOf(base.archive, outer);
            base = outer;
        }
    }
    const Uri& against = hasBase ? base.uri : Uri();
    const Uri t = resolvedAgainst(against, r);
    // A reference that names an archive stays inside it.
    std::string namedArchive, namedMember;
    if (modelRules && zuSplitArchivePath(r.path, namedArchive, namedMember)) {
        Uri archiveReference = r;
        archiveReference.path = namedArchive;
        archiveReference.hasQuery = archiveReference.hasFragment = false;
        const std::string inside = resolvedAgainst(against, archiveReference).path + "/";
        if (t.path.compare(0, inside.size(), inside) != 0) return refused("leaves the archive it names");
    }
    zuReferenceTarget target;
    if (t.hasFragment && !decoded(t.fragment, target.fragment, false)) return refused("holds a zero byte");
    const std::string targetScheme = lowered(t.scheme);
    if (isWebScheme(targetScheme)) {
        Authority server;
        if (!t.hasAuthority || t.authority.empty()) return refused("names no web server");
        if (!authorityParts(t.authority, targetScheme, server))
            return refused("names no web server by a host and a port");
        if (modelRules && hasBase && base.web &&
            (targetScheme != base.scheme || server.host != base.server.host ||
             server.port != base.server.port))
            return refused("names another server than the one of the web document that names it");
        target.kind = zuReferenceTarget::kWeb;
        target.location = webLocation(t);
        target.scheme = targetScheme;
        target.host = server.host;
        target.port = server.port;
        target.userInfo = server.userInfo;
        if (!decoded(t.path, target.path, false)) target.path = t.path;
        std::string archivePath, member;
        if (zuSplitArchivePath(t.path, archivePath, member)) {
            target.archive = t.scheme + "://" + withoutUserInfo(t.authority) + archivePath;
            if (!decoded(member, target.member, false)) return refused("holds a zero byte");
        }
        return target;
    }
    // A local file.
    if (modelRules && hasBase && base.web) return refused("names a local file from a web document");
    if (!hasBase) return refused("names a local file without a document location");
    if (!isLocalHost(t.authority)) return refused("names a file of another host");
    std::string path;
    if (!decoded(t.path, path, true)) return refused("hides a folder step or a zero byte in an escape");
    if (path.empty() || path.back() == '/') return refused("names a folder, not a file");
    if (modelRules && path.compare(0, base.container.size(), base.container) != 0)
        return refused(base.archive.empty() ? "leaves the folder of the document that names it"
                                            : "leaves the archive of the document that names it");
    zuSplitArchivePath(path, target.archive, target.member);
    // The file that will be opened: a member of the document's own archive
    // opens that archive again; anything else is held to the folder on
    // the disk.
    if (modelRules && base.archive.empty() &&
        !liesInsideOnDisk(target.archive.empty() ? path : target.archive, base.container))
        return refused("leaves the folder of the document that names it through a link");
    target.kind = zuReferenceTarget::kLocal;
    target.location = path;
    target.scheme = "file";
    target.path = path;
    if (modelRules && base.archive.empty()) target.beneath = base.container;
    return target;
}

} // namespace

bool zuSplitArchivePath(const std::string& path, std::string& archive, std::string& member)
{
    archive.clear();
    member.clear();
    constexpr size_t kExtension = 4; // ".kmz"
    for (size_t i = 0; i + kExtension < path.size(); ++i) {
        if (path[i] != '.' || lowered(path.substr(i + 1, 3)) != "kmz") continue;
        const char separator = path[i + kExtension];
        if (separator != '/' && separator != '\\') continue;
        archive = path.substr(0, i + kExtension);
        member = path.substr(i + kExtension + 1);
        for (char& c : member)
            if (c == '\\') c = '/';
        return true;
    }
    return false;
}

std::string zuSchemeOf(const std::string& text) { return schemeOf(text); }

zuReferenceTarget zuResolveReference(const std::string& documentLocation, const std::string& reference,
                                     zuReferenceSyntax syntax)
{
    return resolve(documentLocation, reference, syntax, Rules::kModel);
}

zuReferenceTarget zuLocationTarget(const std::string& location)
{
    return resolve(location, "", zuReferenceSyntax::FileName, Rules::kNone);
}

std::string zuShownLocation(const std::string& location)
{
    const std::string scheme = schemeOf(location);
    if (scheme.empty() || location.compare(scheme.size() + 1, 2, "//") != 0) return location;
    const size_t authorityStart = scheme.size() + 3;
    const size_t authorityEnd = location.find_first_of("/?#\\", authorityStart);
    const size_t at =
        location.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < authorityStart) return location;
    return location.substr(0, authorityStart) + location.substr(at + 1);
}

std::string zuPathInFolder(const std::string& folder, const std::string& fileName)
{
    std::string location = folder.empty() ? std::string("./") : folder;
    if (location.back() != '/') location += '/';
    const zuReferenceTarget target = zuResolveReference(location, fileName, zuReferenceSyntax::FileName);
    return target.isLocal() ? target.location : std::string();
}

std::string zuCanonicalLocation(const std::string& location)
{
    const zuReferenceTarget self = resolve(location, "", zuReferenceSyntax::FileName, Rules::kNone);
    return self.isRefused() ? location : self.location;
}

std::string zuWellFormedUri(const std::string& written) { return forgivingUri(written); }

std::string zuLocationUri(const std::string& location)
{
    Base base;
    if (!baseOf(location, base)) return {};
    std::string out =
        base.uri.scheme + ":" + (base.uri.hasAuthority ? "//" + withoutUserInfo(base.uri.authority) : "");
    out += base.uri.path;
    if (base.uri.hasQuery) out += "?" + base.uri.query;
    return out;
}

bool zuIsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

bool zuIsFollowedFileName(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/' || relativePath.back() == '/') return false;
    if (relativePath.find_first_of("\\:") != std::string::npos) return false;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos) end = relativePath.size();
        const std::string step = relativePath.substr(start, end - start);
        if (step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string zuFileNameFromObjectName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name)
        out += (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') ? '_' : char(c);
    if (out.empty() || out == "." || out == "..") return std::string(out.empty() ? 1 : out.size(), '_');
    if (out.size() <= kMaxObjectFileNameBytes) return out;
    // FNV-1a of the whole name.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    constexpr size_t kHashDigits = 16;
    size_t keep = kMaxObjectFileNameBytes - kHashDigits - 1;
    // Not in the middle of a character of several bytes.
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
    out.resize(keep);
    out += '_';
    for (int shift = 60; shift >= 0; shift -= 4) out += kHexDigits[(hash >> shift) & 15];
    return out;
}

} // namespace Qel::Core
