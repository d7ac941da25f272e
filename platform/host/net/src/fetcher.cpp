#include "nuvra/net/fetcher.h"

#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "nuvra/net/web_table.h"
#include "sources.h"

namespace nuvra::net {

namespace {

std::mutex tableMutex;
std::shared_ptr<WebTable> installedTable;

std::shared_ptr<WebTable> currentTable()
{
    std::lock_guard<std::mutex> l(tableMutex);
    return installedTable;
}

const QString kFileScheme = QStringLiteral("file");
const QString kLocalHost = QStringLiteral("localhost");

bool isWebScheme(const QString& scheme) { return scheme == "http" || scheme == "https"; }

} // namespace

Fetcher::Fetcher(const FetchParams& params) : params(params) {}

RefPtr<Fetcher> Fetcher::fetch(const FetchParams& params)
{
    RefPtr<Fetcher> fetcher(new Fetcher(params));
    std::shared_ptr<WebTable> table = currentTable();
    try {
        std::thread(&Fetcher::run, fetcher, std::move(table)).detach();
    } catch (const std::system_error&) {
        // No thread: the fetch fails at once, on the caller's thread.
        fetcher->finish(QByteArray(), kReadFailed);
        if (params.callback) params.callback(fetcher.get());
    }
    return fetcher;
}

QString Fetcher::Scheme(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(url);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool Fetcher::IsLocal(const QString& url)
{
    const QString scheme = Scheme(url);
    return scheme.isEmpty() || scheme == kFileScheme;
}

QString Fetcher::LocalPath(const QString& url)
{
    const QString scheme = Scheme(url);
    if (scheme.isEmpty()) return url;
    if (scheme != kFileScheme) return QString();
    QString rest = url.mid(kFileScheme.size() + 1);
    if (rest.startsWith(QLatin1String("//"))) {
        const qsizetype pathStart = rest.indexOf(QLatin1Char('/'), 2);
        const QString host = rest.mid(2, pathStart < 0 ? -1 : pathStart - 2);
        if (!host.isEmpty() && host.compare(kLocalHost, Qt::CaseInsensitive) != 0) return QString();
        rest = pathStart < 0 ? QString() : rest.mid(pathStart);
    }
    return QUrl::fromPercentEncoding(rest.toUtf8());
}

bool Fetcher::SplitArchivePath(const QString& path, QString& archive, QString& entry)
{
    static const QRegularExpression archiveStep(QStringLiteral("\\.kmz[/\\\\]"),
                                                QRegularExpression::CaseInsensitiveOption);
    constexpr qsizetype kExtensionLength = 4; // ".kmz"
    archive = QString();
    entry = QString();
    const QRegularExpressionMatch m = archiveStep.match(path);
    if (!m.hasMatch()) return false;
    archive = path.left(m.capturedStart() + kExtensionLength);
    entry = path.mid(m.capturedEnd());
    entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return true;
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

qint64 Fetcher::getSize() const { return getState() == kFinished ? bytes.size() : 0; }

const char* Fetcher::getBytes() const { return getState() == kFinished ? bytes.constData() : nullptr; }

QByteArray Fetcher::takeBytes()
{
    return getState() == kFinished ? std::exchange(bytes, QByteArray()) : QByteArray();
}

void Fetcher::cancel()
{
    {
        std::lock_guard<std::mutex> l(cancelMutex);
        canceled.store(true, std::memory_order_release);
    }
    cancelSignal.notify_all();
}

bool Fetcher::waitForCancel(int milliseconds)
{
    std::unique_lock<std::mutex> l(cancelMutex);
    return cancelSignal.wait_for(l, std::chrono::milliseconds(milliseconds),
                                 [this] { return canceled.load(std::memory_order_acquire); });
}

void Fetcher::run(RefPtr<Fetcher> self, std::shared_ptr<WebTable> table)
{
    QByteArray bytes;
    int failure = kNone;
    if (!self->read(table.get(), bytes, failure)) return;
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
    default: return QStringLiteral("it cannot be fetched");
    }
}

bool Fetcher::readSource(WebTable* table, qint64 cap, QByteArray& out, int& failure)
{
    const FetchSource& source = params.source;
    if (source.location.isEmpty()) {
        failure = kBadUrl;
        return true;
    }
    if (source.kind == FetchSource::kLocalFile) {
        failure = source.member.isNull()
                      ? detail::readLocalFile(source.location, cap, canceled, out)
                      : detail::readArchiveEntry(source.location, source.member, cap, canceled, out);
        return true;
    }
    if (source.member.isNull()) return readWeb(table, source.location, cap, out, failure);
    QByteArray archiveBytes;
    if (!readWeb(table, source.location, cap, archiveBytes, failure)) return false;
    if (failure == kNone) failure = detail::readArchiveEntry(archiveBytes, source.member, cap, canceled, out);
    return true;
}

bool Fetcher::read(WebTable* table, QByteArray& out, int& failure)
{
    const QString& url = params.url;
    const qint64 cap = params.maxBytes > 0 ? params.maxBytes : kDefaultMaxBytes;
    if (params.source.kind != FetchSource::kFromUrl) return readSource(table, cap, out, failure);
    if (url.isEmpty()) {
        failure = kBadUrl;
        return true;
    }
    if (IsLocal(url)) {
        const QString path = LocalPath(url);
        QString archive, entry;
        if (path.isEmpty())
            failure = kBadUrl;
        else if (SplitArchivePath(path, archive, entry))
            failure = detail::readArchiveEntry(archive, entry, cap, canceled, out);
        else
            failure = detail::readLocalFile(path, cap, canceled, out);
        return true;
    }
    if (!isWebScheme(Scheme(url))) {
        failure = kBadUrl;
        return true;
    }
    // An entry of a web archive: the whole archive is fetched, then the entry
    // is read from its bytes.
    QString archive, entry;
    if (!SplitArchivePath(url, archive, entry)) return readWeb(table, url, cap, out, failure);
    QByteArray archiveBytes;
    if (!readWeb(table, archive, cap, archiveBytes, failure)) return false;
    if (failure == kNone)
        failure = detail::readArchiveEntry(archiveBytes, QUrl::fromPercentEncoding(entry.toUtf8()), cap,
                                           canceled, out);
    return true;
}

bool Fetcher::readWeb(WebTable* table, const QString& url, qint64 cap, QByteArray& out, int& failure)
{
    if (!table) {
        FetchParams web = params;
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
    if (isCancelRequested()) {
        error.store(kStopped, std::memory_order_release);
        state.store(kCanceled, std::memory_order_release);
        return;
    }
    if (failure == kNone) bytes = std::move(read);
    error.store(failure, std::memory_order_release);
    state.store(kFinished, std::memory_order_release);
}

} // namespace nuvra::net
