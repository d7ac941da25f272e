/*
 * Keeps the replies and request counts under one mutex, so a test may change them while fetch
 * threads take from them.
 */
#include "nuvra/net/web_table.h"

namespace nuvra::net {

void WebTable::set(const QString& url, const Reply& reply)
{
    std::lock_guard<std::mutex> l(mutex);
    replies.insert(url, reply);
}

void WebTable::setBytes(const QString& url, const QByteArray& bytes, int delayMs)
{
    Reply reply;
    reply.bytes = bytes;
    reply.delayMs = delayMs;
    set(url, reply);
}

void WebTable::remove(const QString& url)
{
    std::lock_guard<std::mutex> l(mutex);
    // The request count stays; only clear resets it.
    replies.remove(url);
}

void WebTable::clear()
{
    std::lock_guard<std::mutex> l(mutex);
    replies.clear();
    requests.clear();
}

std::optional<WebTable::Reply> WebTable::take(const QString& url)
{
    std::lock_guard<std::mutex> l(mutex);
    // Counted before the lookup, so requests for a URL without a reply count too.
    ++requests[url];
    auto it = replies.constFind(url);
    if (it == replies.constEnd()) return std::nullopt;
    // A copy, since the entry may change once the lock is released.
    return *it;
}

int WebTable::requestCount(const QString& url) const
{
    std::lock_guard<std::mutex> l(mutex);
    return requests.value(url);
}

} // namespace nuvra::net
