#pragma once
// An in-memory web for tests: replies by URL, with a delay, a failure or
// no callback at all. Installed with Fetcher::setWebTable.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace nuvra::net {

class WebTable {
public:
    struct Reply {
        QByteArray bytes;
        int delayMs = 0;     // before the reply (cancel ends the wait)
        int error = 0;       // a Fetcher::Error to fail with; 0 succeeds
        bool silent = false; // the fetch never calls back
    };

    void set(const QString& url, const Reply& reply);
    void setBytes(const QString& url, const QByteArray& bytes, int delayMs = 0);
    void remove(const QString& url);
    void clear();
    // The reply for a URL, counting the request.
    std::optional<Reply> take(const QString& url);
    int requestCount(const QString& url) const;

private:
    mutable std::mutex mutex;
    QHash<QString, Reply> replies;
    QHash<QString, int> requests;
};

} // namespace nuvra::net
