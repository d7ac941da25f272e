/*
 * Runs each fetch on a detached thread and sends it to the local file, archive or web reader, or
 * to an installed table of replies. The thread enters at run, which has read get the bytes, finish
 * store the outcome, and then calls the callback. It holds its own RefPtr, so the caller may drop
 * the one it got. The bytes are handed over through the state: finish writes it last, and the
 * getters look at it first.
 */
#include "nuvra/net/fetcher.h"

#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <zucore/zuReference.h>
#include <zufiles/NamedRead.h>

#include "nuvra/net/fetch_source.h"
#include "nuvra/net/web_table.h"
#include "sources.h"

namespace nuvra::net {

namespace {

// Guards installedTable. Each fetch copies the shared pointer at its start, so a later setWebTable
// leaves running fetches on the table they began with.
std::mutex tableMutex;
std::shared_ptr<WebTable> installedTable;

std::shared_ptr<WebTable> currentTable()
{
    std::lock_guard<std::mutex> l(tableMutex);
    return installedTable;
}

const QString kFileScheme = QStringLiteral("file");
constexpr std::uint64_t kBytesPerMiB = std::uint64_t(1) << 20;

} // namespace

Fetcher::Fetcher(const FetchParams& given) : params(given)
{
    // With a source already given, the URL is not parsed here and user information in it is not
    // picked up.
    if (params.source.kind != FetchSource::kFromUrl) return;
    // A URL alone: the one parser of references says what it names; its
    // user information, when the caller gave no credentials, goes to its
    // own server only.
    const Qel::Core::zuReferenceTarget target = Qel::Core::zuLocationTarget(params.url.toStdString());
    params.source = sourceOf(target);
    // Either one given by the caller keeps out both of the URL's, so a caller's user name is never
    // paired with a password from the URL.
    if (params.user.isNull() && params.password.isNull()) setCredentials(target.userInfo, params);
}

RefPtr<Fetcher> Fetcher::fetch(const FetchParams& params)
{
    RefPtr<Fetcher> fetcher(new Fetcher(params));
    std::shared_ptr<WebTable> table = currentTable();
    try {
        std::thread(&Fetcher::run, fetcher, std::move(table)).detach();
    } catch (const std::system_error&) {
        // No thread: the fetch fails at once, on the caller's thread.
        fetcher->finish(QByteArray(), kReadFailed);
        // This runs before fetch has returned, so the callback must use the pointer it is handed,
        // not one the caller is about to store.
        if (params.callback) params.callback(fetcher.get());
    }
    return fetcher;
}

bool Fetcher::IsLocal(const QString& url)
{
    const std::string scheme = Qel::Core::zuSchemeOf(url.toStdString());
    return scheme.empty() || QString::fromStdString(scheme).compare(kFileScheme, Qt::CaseInsensitive) == 0;
}

int Fetcher::ReadArchiveEntry(const QByteArray& archive, const QString& entry, qint64 maxBytes,
                              const std::atomic<bool>& canceled, QByteArray& bytes)
{
    return detail::readArchiveEntry(archive, entry, maxBytes > 0 ? maxBytes : kDefaultMaxBytes, canceled,
                                    bytes);
}

void Fetcher::setWebTable(std::shared_ptr<WebTable> table)
{
    std::lock_guard<std::mutex> l(tableMutex);
    installedTable = std::move(table);
}

// A failed fetch reaches kFinished too, with no bytes stored, so 0 does not tell a failure from an
// empty resource; the error does.
qint64 Fetcher::getSize() const { return getState() == kFinished ? bytes.size() : 0; }

const char* Fetcher::getBytes() const { return getState() == kFinished ? bytes.constData() : nullptr; }

QByteArray Fetcher::takeBytes()
{
    // The bytes are moved out, so a second call, and getSize after it, find nothing.
    return getState() == kFinished ? std::exchange(bytes, QByteArray()) : QByteArray();
}

void Fetcher::cancel()
{
    {
        // The flag is set under the mutex so that waitForCancel cannot test it, miss the
        // notification and then sleep out its whole time.
        std::lock_guard<std::mutex> l(cancelMutex);
        canceled.store(true, std::memory_order_release);
    }
    cancelSignal.notify_all();
}

bool Fetcher::waitForCancel(int milliseconds)
{
    std::unique_lock<std::mutex> l(cancelMutex);
    // True means cancelled, at once if that came before the wait; false means the time ran out.
    // The predicate keeps a spurious wakeup from ending the wait.
    return cancelSignal.wait_for(l, std::chrono::milliseconds(milliseconds),
                                 [this] { return canceled.load(std::memory_order_acquire); });
}

void Fetcher::run(RefPtr<Fetcher> self, std::shared_ptr<WebTable> table)
{
    QByteArray bytes;
    int failure = kNone;
    // False comes only from a silent reply: the state is then left alone and the callback is not
    // called.
    if (!self->read(table.get(), bytes, failure)) return;
    // The outcome is stored first, so the callback can already read it. A cancelled fetch gets its
    // callback as well.
    self->finish(std::move(bytes), failure);
    if (self->params.callback) self->params.callback(self.get());
}

QString Fetcher::ErrorText(int error)
{
    switch (error) {
    case kNone: return {};
    case kBadUrl: return QStringLiteral("the location cannot be read");
    case kNotFound: return QStringLiteral("it is not there");
    case kReadFailed: return QStringLiteral("it cannot be read to its end");
    case kTooLarge: return QStringLiteral("it is too large");
    case kNetwork: return QStringLiteral("the server cannot be reached or refuses it");
    case kTimeout: return QStringLiteral("the server did not answer in time");
    case kStopped: return QStringLiteral("the fetch was stopped");
    case kOtherServer: return QStringLiteral("the server redirects to another server");
    case kLeavesFolder:
        return QStringLiteral("it leaves the folder of the document that names it through a link");
    case kRedirectLoop:
        return QStringLiteral("the server redirects more than %1 times, or without saying where")
            .arg(kMaxRedirects);
    case kRedirectScheme:
        return QStringLiteral(
            "the server redirects to another protocol than http or https, or from https to http");
    case kIsFolder: return QStringLiteral("it is a folder, not a file");
    case kIsPipe: return QStringLiteral("it is a named pipe, not a file");
    case kIsSocket: return QStringLiteral("it is a socket, not a file");
    case kIsDevice: return QStringLiteral("it is a device, not a file");
    case kTooLargeUntold:
        return QStringLiteral(
                   "it is too large: it tells no size and holds more than the %1 MiB such a file may hold")
            .arg(zufiles::kUntoldSizeBound / kBytesPerMiB);
    default: return QStringLiteral("it cannot be fetched");
    }
}

bool Fetcher::read(WebTable* table, QByteArray& out, int& failure)
{
    // Zero or a negative maximum means the default cap, not an unlimited read.
    const qint64 cap = params.maxBytes > 0 ? params.maxBytes : kDefaultMaxBytes;
    const FetchSource& source = params.source;
    if (source.location.isEmpty()) {
        failure = kBadUrl;
        return true;
    }
    if (source.kind == FetchSource::kLocalFile) {
        // Null, not empty, means a whole file: an empty member goes to the archive reader, which
        // finds no such entry.
        failure = source.member.isNull()
                      ? detail::readLocalFile(source.location, source.beneath, cap, canceled, out)
                      : detail::readArchiveEntry(source.location, source.beneath, source.member, cap,
                                                 canceled, out);
        return true;
    }
    if (source.member.isNull()) return readWeb(table, source.location, cap, out, failure);
    QByteArray archiveBytes;
    // The cap applies to the archive and again to the unpacked entry: with a cap of 10 MiB, a 12
    // MiB archive fails even for a 1 MiB entry.
    if (!readWeb(table, source.location, cap, archiveBytes, failure)) return false;
    if (failure == kNone) failure = detail::readArchiveEntry(archiveBytes, source.member, cap, canceled, out);
    return true;
}

bool Fetcher::readWeb(WebTable* table, const QString& url, qint64 cap, QByteArray& out, int& failure)
{
    if (!table) {
        FetchParams web = params;
        // detail::readWeb requests params.url, so the copy must carry the source's location, which
        // for an archive member is the archive's own URL.
        web.url = url;
        failure = detail::readWeb(web, cap, canceled, out);
        return true;
    }
    const std::optional<WebTable::Reply> reply = table->take(url);
    if (!reply) {
        failure = kNotFound;
        return true;
    }
    if (reply->silent) return false;
    // The wait comes before the error and the size check: a reply with delayMs 50 and an error
    // fails after 50 ms, or with kStopped if cancelled sooner.
    if (reply->delayMs > 0 && waitForCancel(reply->delayMs))
        failure = kStopped;
    else if (reply->error != kNone)
        failure = reply->error;
    else if (reply->bytes.size() > cap)
        failure = kTooLarge;
    else
        out = reply->bytes;
    return true;
}

void Fetcher::finish(QByteArray read, int failure)
{
    // Cancelling wins even over a read that succeeded: its bytes are dropped and the error becomes
    // kStopped.
    if (isCancelRequested()) {
        error.store(kStopped, std::memory_order_release);
        state.store(kCanceled, std::memory_order_release);
        return;
    }
    if (failure == kNone) bytes = std::move(read);
    error.store(failure, std::memory_order_release);
    // Stored last, with release order, so that a thread that acquires kFinished also sees the
    // bytes and the error written above.
    state.store(kFinished, std::memory_order_release);
}

} // namespace nuvra::net
