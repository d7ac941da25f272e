// References from a document to other files: a COLLADA document's images and
// documents, a ZUB file's external images and files, and the files a writer
// places for the document that names them. One rule resolves them all
// (zuResolveReference): the reference is taken relative to the location of
// the document that names it by RFC 3986 (section 5), and the result is held
// to the rules of a model's references.
//
// A location is a local path (absolute, or relative to the working folder;
// its characters stand for themselves: "/m/pato #1 100%.dae"), a "file:" URL
// or an http(s) URL (escaped, "http://h:8080/a%20b/duck.dae"). A local path
// may run through a ".kmz" archive: "/m/town.kmz/doc/house.dae" is the
// member doc/house.dae of the archive /m/town.kmz.
#pragma once

#include <string>

namespace Qel::Core {

enum class zuReferenceSyntax {
    // A URI reference, as COLLADA writes them: "%20" stands for a blank,
    // "#" starts a fragment and "?" a query. Raw blanks, letters beyond
    // ASCII and a "%" that starts no escape are taken as the characters they
    // are (as forgiving readers of such references take them), and a
    // backslash separates folders (documents written on Windows).
    Uri,
    // A relative file name as a writer wrote it (the external tables of ZUB
    // files, the files a writer places): every character stands for itself
    // ("#", "?", "%" and blanks included); "/" separates folders.
    FileName,
};

struct zuReferenceTarget {
    enum Kind { kRefused, kLocal, kWeb };
    Kind kind = kRefused;
    // kLocal: an absolute path, its characters as they are (escapes
    // decoded); kWeb: the URL, escaped, without its fragment and without
    // user information. The text a message may show.
    std::string location;
    // The fragment of a URI reference (after "#"), escapes decoded.
    std::string fragment;
    // kRefused: why, as a few words that follow the reference in a message
    // ("leaves the folder of the document that names it").
    std::string whyRefused;

    // The parts a reader of the target's bytes takes, so that no reader
    // works them out again from the text:
    // "file", "http" or "https".
    std::string scheme;
    // kWeb: the server, its host in lower case (an IPv6 address in its
    // brackets) and its port (the scheme's own when none is written).
    std::string host;
    int port = 0;
    // The path, escapes decoded, without query or fragment: for kLocal the
    // location itself. What names the file's type.
    std::string path;
    // A target inside a ".kmz" archive: the archive (kLocal: its path;
    // kWeb: its URL, escaped) and the member's name inside it (escapes
    // decoded, "/" between folders). Both empty otherwise.
    std::string archive;
    std::string member;
    // kWeb: the user information of the URL ("user:password", escaped), when
    // it has some. Never part of `location`: it is sent to the target's own
    // server only, never shown or stored.
    std::string userInfo;
    // kLocal, resolved under the rules of a model's references: the folder
    // (ending in "/") the file it opens (its archive, for a member) was held
    // to, beneath which a reader opens it (zuOpenBeneath), so that the file
    // read is the file checked. Empty when the target was held to none.
    std::string beneath;

    bool isLocal() const { return kind == kLocal; }
    bool isWeb() const { return kind == kWeb; }
    bool isRefused() const { return kind == kRefused; }
    bool isInArchive() const { return !archive.empty(); }
    // Whether two web targets are on one server: the same scheme, host
    // and port.
    bool hasOriginOf(const zuReferenceTarget& other) const
    {
        return isWeb() && other.isWeb() && scheme == other.scheme && host == other.host && port == other.port;
    }
};

// The file or URL that `reference`, named by the document at
// `documentLocation`, stands for. The rules of a model's references:
// - a web document's references stay on its server: a result that is a
//   local file, or a URL of another scheme, host or port ("//host:port/a",
//   written with backslashes too), is refused;
// - a local document reaches only local files inside its own folder, or
//   inside its archive when it lies in one, whether the reference is
//   relative, an absolute path or a "file:" URL; a relative reference that
//   names another archive ("other.kmz/a.png") from a document inside an
//   archive is taken from the folder of that archive;
// - a reference that names an archive stays inside it: "b.kmz/../a.png" is
//   refused;
// - the file a local result opens (its archive, for a member) is held to
//   the document's folder on the disk too: with its links followed, it
//   lies inside the folder with its links followed, so that a link in the
//   folder ("tex.png -> ../x.png", "up -> ..", a link to a system folder)
//   reaches nothing outside;
// - a web URL written in a local document is used as it stands;
// - other protocols (a drive letter "c:" among them), "file:" URLs of
//   another host, network paths ("//server/share"), a folder instead of a
//   file, and local references without a document location are refused.
// Ports, queries of web URLs, escapes and characters beyond ASCII are kept
// through the resolution; a query of a local file is dropped.
zuReferenceTarget zuResolveReference(const std::string& documentLocation, const std::string& reference,
                                     zuReferenceSyntax syntax = zuReferenceSyntax::Uri);

// The target of a location as a user or the program names it (a model to
// load, a cache file): its parts, the user information of a web URL
// among them, and none of the rules of a model's references; refused only
// when it is no location (empty, another protocol, a folder, a "file:" URL
// of another host).
zuReferenceTarget zuLocationTarget(const std::string& location);

// A location as a message may show it: a web URL without its user
// information ("http://user:secret@h/a.dae" shows as "http://h/a.dae"),
// anything else as it stands.
std::string zuShownLocation(const std::string& location);

// A location in the one form references resolve to: a local path made
// absolute (its "." and ".." steps applied, escapes of a "file:" URL
// decoded), a web URL escaped and without user information; the location
// as it stands when it is none. Two locations of one document give the
// same text.
std::string zuCanonicalLocation(const std::string& location);

// A URI reference as a document writes it, made the well-formed reference
// that zuResolveReference reads it as (zuReferenceSyntax::Uri): blanks,
// letters beyond ASCII and a "%" that starts no escape escaped, backslashes
// of the path turned into slashes, escapes of letters, digits and "-._~"
// decoded.
// Taking it twice changes nothing more.
std::string zuWellFormedUri(const std::string& written);

// The path of the file a document inside the local `folder` ("" for the
// working folder) names by the relative file name `fileName`
// (zuReferenceSyntax::FileName): where a writer places a file so that the
// document finds it. "" when the name leaves the folder.
std::string zuPathInFolder(const std::string& folder, const std::string& fileName);

// The absolute URI of a location ("file:" URL of the absolute path for a
// local one, escaped throughout, without user information); "" when it is
// none (empty, another protocol, a "file:" URL of another host).
std::string zuLocationUri(const std::string& location);

// The protocol a text starts with as RFC 3986 writes it (a letter, then
// letters, digits, "+", "-" or ".", then ":"), as written; "" when none.
std::string zuSchemeOf(const std::string& text);

// Splits a path at its first ".kmz" followed by "/" or "\" (in any case):
// `archive` is the text up to and including ".kmz", `member` what follows
// the separator with backslashes turned into slashes. False (both emptied)
// when the path runs through no archive.
bool zuSplitArchivePath(const std::string& path, std::string& archive, std::string& member);

// Whether a name may name a file inside a folder, as one step: not empty,
// not "." or "..", and without a folder separator ("/" or "\").
bool zuIsPlainFileName(const std::string& name);

// Whether a relative path that a ZUB file holds for another file (an
// external image or ZUB file) is one its reader follows: not empty, not
// absolute, no "\" or ":" (folders and drives of Windows), no step "." or
// "..", and not ending in "/".
bool zuIsFollowedFileName(const std::string& relativePath);

// A file name made from an object's name that zuIsFollowedFileName accepts
// as one step: each "/", "\", ":" and control character becomes "_"; a name
// that is empty, "." or ".." becomes as many "_"; a name longer than
// kMaxObjectFileNameBytes keeps its start and ends in a hash of the whole
// name, so that two long names stay two files.
std::string zuFileNameFromObjectName(const std::string& name);
inline constexpr size_t kMaxObjectFileNameBytes = 200;

// Opens the file at the absolute `path` for reading beneath the absolute
// `folder` (ending in "/"), which `path` starts with: every step after the
// folder, links included, is resolved inside it as the file is opened, so a
// link that leads out, ".." above the folder and an absolute link are
// refused (EXDEV), whatever changes in the folder meanwhile. The kernel
// resolves it where it can (openat2 with RESOLVE_BENEATH), else
// zuOpenBeneathByWalk. The open does not wait on a fifo (the caller checks
// what it opened). A descriptor, or -1 with errno.
int zuOpenBeneath(const std::string& folder, const std::string& path);
// The same by our own walk from the folder's descriptor, one step at a
// time, each opened without following a link and a link's text resolved
// inside the folder (for kernels without openat2).
int zuOpenBeneathByWalk(const std::string& folder, const std::string& path);
// Opens the local file a target names for reading: beneath the folder it
// was held to (zuReferenceTarget::beneath) when there is one; its archive
// for a member of one.
int zuOpenLocalTarget(const zuReferenceTarget& target);

// What reads the files that references reach for a reader that is not
// limited to local files (a model fetched over http or taken from an
// archive): the bytes of a target that is not refused.
class zuReferenceReader {
public:
    virtual ~zuReferenceReader() = default;
    // False, with the reason in `whyNot`, when the bytes cannot be had.
    virtual bool read(const zuReferenceTarget& target, std::string& bytes, std::string& whyNot) = 0;
};

} // namespace Qel::Core
