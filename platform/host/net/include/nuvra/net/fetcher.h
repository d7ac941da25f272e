#pragma once
// Fetching the bytes of a URL: local files ("file:" URLs and plain paths),
// entries of ".kmz" (zip) archives named by a path through the archive
// ("/m/town.kmz/doc/house.dae", or "http://h/town.kmz/doc/house.dae" for an
// archive on the web, which is fetched whole), and web URLs (http, https).
// A caller that resolved its URL already gives the source itself
// (FetchParams::source, nuvra/net/fetch_source.h), and nothing is worked out
// from the URL's text; a URL alone is parsed by the engine core's one parser
// of references, as a caller's are.
//
// Every fetch runs on a thread of its own and ends with one call of the
// parameters' callback on that thread (a web-table reply marked silent
// never calls back). What a fetch reads is capped (maxBytes); archive entry
// names are looked up in the archive, never turned into paths.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include "nuvra/refptr.h"

namespace nuvra::net {

class Fetcher;
class WebTable;

using FetchCallback = void (*)(Fetcher* fetcher);

// Where the bytes come from, as a caller that resolved its URL already
// says it: then the fetcher reads what it is told and works nothing out
// from the URL's text.
struct FetchSource {
    enum Kind {
        kFromUrl,   // parsed from FetchParams::url
        kLocalFile, // location: the file's path
        kWeb,       // location: an http(s) URL, escaped, without user information
    };
    Kind kind = kFromUrl;
    QString location;
    // An entry of the zip archive at `location` (a name in the archive,
    // escapes decoded); null: the whole file.
    QString member;
    // kWeb: the server the location names, as the caller's parser read it:
    // the scheme ("http" or "https"), the host in lower case (an IPv6
    // address in its brackets) and the port. A location that the web
    // library reads as another server is not fetched (kBadUrl), and
    // redirects are judged against this server.
    QString scheme{};
    QString host{};
    int port = 0;
    // kLocalFile: the folder (ending in "/") the file (the archive, for a
    // member) was held to; it is opened beneath it (zuOpenBeneath), so that
    // a link changed meanwhile reaches nothing outside. Null: none.
    QString beneath{};
};

struct FetchParams {
    QString url;
    QString user; // credentials of web URLs, sent to the URL's own server only; null: none
    QString password;
    QStringList headers; // extra request headers, "Name: value"
    FetchCallback callback = nullptr;
    // Kept by the fetcher until it is released (the callback finds it there).
    RefPtr<RefCounted> callbackArgument;
    bool followRedirects = true;
    // Web URLs: a redirect to another scheme, host or port fails the fetch
    // (kOtherServer) instead of being followed. Without it such a redirect
    // is followed, without the credentials.
    bool stayOnServer = false;
    int timeoutMs = 0;   // web URLs; 0: kDefaultTimeoutMs
    qint64 maxBytes = 0; // 0: kDefaultMaxBytes
    FetchSource source;
};

class Fetcher : public RefCounted {
public:
    using FetchParams = net::FetchParams;
    enum State { kPending = 0, kFinished = 1, kCanceled = 2 };
    enum Error {
        kNone = 0,
        kBadUrl,         // empty, unsupported protocol, malformed
        kNotFound,       // no such file, archive entry or page
        kReadFailed,     // the source could not be read to its end
        kTooLarge,       // more than maxBytes
        kNetwork,        // connection or protocol failure
        kTimeout,        // the web server did not answer in time
        kStopped,        // cancel() stopped the fetch
        kOtherServer,    // a redirect led to another server (FetchParams::stayOnServer)
        kLeavesFolder,   // a link leads out of the folder the file was held to (FetchSource::beneath)
        kRedirectLoop,   // more redirects than kMaxRedirects, or one without its location
        kRedirectScheme, // a redirect to another protocol than http(s), or from https down to http
        kIsFolder,       // a local name that is a folder, not a file
        kIsPipe,         // a local name that is a named pipe (fifo), not a file
        kIsSocket,       // a local name that is a socket, not a file
        kIsDevice,       // a local name that is a device, not a file
        kTooLargeUntold, // a local file that tells no size (a kernel file) holds more than the small
                         // bound such a file is read to (zufiles::kUntoldSizeBound)
    };
    static constexpr int kMaxRedirects = 5;
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr qint64 kDefaultMaxBytes = qint64(256) << 20;

    // Starts fetching; the callback comes later on the fetch's own thread.
    static RefPtr<Fetcher> fetch(const FetchParams& params);

    // True for plain paths and "file:" URLs.
    static bool IsLocal(const QString& url);

    // The entry `entry` (a name in the archive, escapes decoded) of a zip
    // archive held in memory, read as a fetch through the archive reads it:
    // kNone with its bytes, else the error (kNotFound, kTooLarge beyond
    // maxBytes, kReadFailed for a damaged archive, kStopped once `canceled`).
    static int ReadArchiveEntry(const QByteArray& archive, const QString& entry, qint64 maxBytes,
                                const std::atomic<bool>& canceled, QByteArray& bytes);

    // A few words on an error, for a message ("the server redirects to
    // another server"); empty for kNone.
    static QString ErrorText(int error);

    // Tests: answers web URLs from this table instead of the network (null
    // goes back to the network).
    static void setWebTable(std::shared_ptr<WebTable> table);

    int getState() const { return state.load(std::memory_order_acquire); }
    int getError() const { return error.load(std::memory_order_acquire); }
    // The bytes of a finished fetch (empty before).
    qint64 getSize() const;
    const char* getBytes() const;
    // Moves the bytes of a finished fetch out (the fetcher keeps none), so
    // that a caller holds them once; the bytes leave room for one more byte.
    QByteArray takeBytes();
    const QString& getUrl() const { return params.url; }
    RefCounted* getCallbackArgument() const { return params.callbackArgument.get(); }

    // Asks the fetch to stop; its callback still comes (state kCanceled).
    void cancel();
    bool isCancelRequested() const { return canceled.load(std::memory_order_acquire); }
    // Waits up to the time given for cancel(); true when it was called.
    bool waitForCancel(int milliseconds);

private:
    // Takes the source the parameters give, or parses their URL for it.
    explicit Fetcher(const FetchParams& given);
    static void run(RefPtr<Fetcher> self, std::shared_ptr<WebTable> table);
    // The source read: the bytes and an error; false when no callback may come.
    bool read(WebTable* table, QByteArray& bytes, int& failure);
    // One web URL, from the table when there is one.
    bool readWeb(WebTable* table, const QString& url, qint64 cap, QByteArray& bytes, int& failure);
    void finish(QByteArray bytes, int failure);

    FetchParams params;
    QByteArray bytes;
    std::atomic<int> state{kPending};
    std::atomic<int> error{kNone};
    std::atomic<bool> canceled{false};
    std::mutex cancelMutex;
    std::condition_variable cancelSignal;
};

} // namespace nuvra::net
