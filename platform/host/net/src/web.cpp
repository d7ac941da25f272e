// Web URLs through libcurl: http and https only (also after redirects, and
// never from https down to http), a time limit over all redirects, a size
// cap and cancelling. Redirects are followed one request at a time, so that
// credentials go to the first URL's server only, and a fetch told to stay
// on its server never sends a request elsewhere.
#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <mutex>
#include <string>

#include "sources.h"

namespace nuvra::net::detail {

namespace {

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

// The server of a URL as curl connects to it: scheme and host in lower
// case, and the port (the scheme's own when none is written). Empty when
// curl cannot take the URL apart.
std::string serverOf(const std::string& url)
{
    CURLU* parts = curl_url();
    if (!parts) return {};
    std::string server;
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        if (curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            server = QString("%1://%2:%3").arg(scheme, host, port).toLower().toStdString();
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parts);
    return server;
}

bool isRedirect(long status) { return status >= 300 && status < 400; }

// One request, no redirect followed; the credentials are sent when given.
CURLcode requestOnce(const FetchParams& params, const std::string& url, long timeoutMs, bool secureOnly,
                     bool withCredentials, Transfer& t, long& status, std::string& redirect)
{
    EasyHandle h;
    if (!h.curl) return CURLE_FAILED_INIT;
    curl_easy_setopt(h.curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.curl, CURLOPT_PROTOCOLS_STR, secureOnly ? "https" : "http,https");
    curl_easy_setopt(h.curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h.curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, kConnectTimeoutMs));
    curl_easy_setopt(h.curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h.curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBytes));
    curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h.curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(h.curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h.curl, CURLOPT_NOPROGRESS, 0L);
    const QByteArray user = params.user.toUtf8(), password = params.password.toUtf8();
    if (withCredentials && !params.user.isNull())
        curl_easy_setopt(h.curl, CURLOPT_USERNAME, user.constData());
    if (withCredentials && !params.password.isNull())
        curl_easy_setopt(h.curl, CURLOPT_PASSWORD, password.constData());
    for (const QString& header : params.headers)
        h.headers = curl_slist_append(h.headers, header.toUtf8().constData());
    if (h.headers) curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);

    const CURLcode code = curl_easy_perform(h.curl);
    status = 0;
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);
    char* next = nullptr;
    redirect.clear();
    if (code == CURLE_OK && isRedirect(status) &&
        curl_easy_getinfo(h.curl, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next)
        redirect = next;
    return code;
}

} // namespace

int readWeb(const FetchParams& params, qint64 maxBytes, const std::atomic<bool>& canceled, QByteArray& bytes)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const FetchSource& source = params.source;
    std::string url = params.url.toStdString();
    // The server of the URL requested now, as curl reads it.
    std::string at = serverOf(url);
    // The server the caller's parser read in the URL: curl must read the
    // same one, or nothing is sent.
    const std::string server =
        QString("%1://%2:%3").arg(source.scheme, source.host).arg(source.port).toLower().toStdString();
    if (source.kind != FetchSource::kWeb || url.empty() || at != server) return Fetcher::kBadUrl;
    // Redirects are followed here, one request at a time, so that each one's
    // server is known before anything is sent there: the credentials go to
    // the first URL's server only, and with stayOnServer no request leaves it.
    bool secureOnly = source.scheme == QLatin1String("https");
    const long timeoutMs = params.timeoutMs > 0 ? params.timeoutMs : Fetcher::kDefaultTimeoutMs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (long redirects = 0;; ++redirects) {
        const long left = long(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        if (left <= 0) return Fetcher::kTimeout;
        bytes.clear();
        Transfer t{&bytes, maxBytes, &canceled};
        long status = 0;
        std::string redirect;
        const CURLcode code = requestOnce(params, url, left, secureOnly, at == server, t, status, redirect);
        if (code != CURLE_OK) return errorOf(code, t, status);
        if (!isRedirect(status) || !params.followRedirects) return Fetcher::kNone;
        if (redirect.empty() || redirects >= Fetcher::kMaxRedirects) return Fetcher::kRedirectLoop;
        const std::string next = serverOf(redirect);
        const std::string scheme = next.substr(0, next.find(':'));
        // Never from https down to http, and only to http(s).
        if (scheme != "https" && (secureOnly || scheme != "http")) return Fetcher::kRedirectScheme;
        if (params.stayOnServer && next != server) return Fetcher::kOtherServer;
        secureOnly = secureOnly || scheme == "https";
        url = redirect;
        at = next;
    }
}

} // namespace nuvra::net::detail
