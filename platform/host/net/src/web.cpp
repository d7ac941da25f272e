// Web URLs through libcurl: http and https only (also after redirects, and
// never from https down to http), a time limit, a size cap and cancelling.
#include <QUrl>
#include <curl/curl.h>
#include <mutex>

#include "sources.h"

namespace nuvra::net::detail {

namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutMs = 30000;
constexpr long kHttpNotFound = 404;
constexpr long kHttpGone = 410;

struct Transfer {
    QByteArray* bytes;
    qint64 maxBytes;
    const std::atomic<bool>* canceled;
    bool tooLarge = false;
};

size_t receive(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->bytes->size() + qint64(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0; // stops the transfer
    }
    t->bytes->append(data, qsizetype(n));
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->canceled->load(std::memory_order_acquire) ? 1 : 0;
}

struct EasyHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle()
    {
        curl_slist_free_all(headers);
        if (curl) curl_easy_cleanup(curl);
    }
};

int errorOf(CURLcode code, const Transfer& t, long status)
{
    switch (code) {
    case CURLE_OK: return Fetcher::kNone;
    case CURLE_ABORTED_BY_CALLBACK: return Fetcher::kStopped;
    case CURLE_FILESIZE_EXCEEDED: return Fetcher::kTooLarge;
    case CURLE_WRITE_ERROR: return t.tooLarge ? Fetcher::kTooLarge : Fetcher::kReadFailed;
    case CURLE_OPERATION_TIMEDOUT: return Fetcher::kTimeout;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return Fetcher::kBadUrl;
    case CURLE_HTTP_RETURNED_ERROR:
        return (status == kHttpNotFound || status == kHttpGone) ? Fetcher::kNotFound : Fetcher::kNetwork;
    default: return Fetcher::kNetwork;
    }
}

} // namespace

int readWeb(const FetchParams& params, qint64 maxBytes, const std::atomic<bool>& canceled, QByteArray& bytes)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const QByteArray url = QUrl(params.url, QUrl::TolerantMode).toEncoded();
    if (url.isEmpty()) return Fetcher::kBadUrl;
    const bool secure = Fetcher::Scheme(params.url) == QLatin1String("https");
    EasyHandle h;
    if (!h.curl) return Fetcher::kNetwork;
    bytes.clear();
    Transfer t{&bytes, maxBytes, &canceled};
    const long timeoutMs = params.timeoutMs > 0 ? params.timeoutMs : Fetcher::kDefaultTimeoutMs;
    curl_easy_setopt(h.curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h.curl, CURLOPT_FOLLOWLOCATION, params.followRedirects ? 1L : 0L);
    curl_easy_setopt(h.curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h.curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, kConnectTimeoutMs));
    curl_easy_setopt(h.curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h.curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h.curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(h.curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h.curl, CURLOPT_NOPROGRESS, 0L);
    const QByteArray user = params.user.toUtf8(), password = params.password.toUtf8();
    if (!params.user.isNull()) curl_easy_setopt(h.curl, CURLOPT_USERNAME, user.constData());
    if (!params.password.isNull()) curl_easy_setopt(h.curl, CURLOPT_PASSWORD, password.constData());
    for (const QString& header : params.headers)
        h.headers = curl_slist_append(h.headers, header.toUtf8().constData());
    if (h.headers) curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);

    const CURLcode code = curl_easy_perform(h.curl);
    long status = 0;
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);
    return errorOf(code, t, status);
}

} // namespace nuvra::net::detail
