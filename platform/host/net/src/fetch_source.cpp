/*
 * Turns a parsed reference into the source a Fetcher reads, and splits user information into a
 * user name and a password.
 */
#include "nuvra/net/fetch_source.h"

#include <QByteArray>
#include <QUrl>

namespace nuvra::net {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

FetchSource sourceOf(const Qel::Core::zuReferenceTarget& target)
{
    FetchSource source;
    // A refused target leaves the location empty, which Fetcher::read answers with kBadUrl.
    if (target.isRefused()) return source;
    source.kind = target.isWeb() ? FetchSource::kWeb : FetchSource::kLocalFile;
    if (target.isInArchive()) {
        source.location = fromUtf8(target.archive);
        source.member = fromUtf8(target.member);
        // An empty member ("town.kmz/") names no entry, never the whole archive.
        if (source.member.isNull()) source.member = QStringLiteral("");
    } else {
        source.location = fromUtf8(target.isWeb() ? target.location : target.path);
    }
    // Without a folder, beneath stays null, and openLocalFile then opens the path directly.
    if (!target.beneath.empty()) source.beneath = fromUtf8(target.beneath);
    if (target.isWeb()) {
        source.scheme = fromUtf8(target.scheme);
        source.host = fromUtf8(target.host);
        source.port = target.port;
    }
    return source;
}

void setCredentials(const std::string& userInfo, FetchParams& params)
{
    if (userInfo.empty()) return;
    const size_t colon = userInfo.find(':');
    const auto decoded = [](const std::string& part) {
        return QUrl::fromPercentEncoding(QByteArray(part.data(), qsizetype(part.size())));
    };
    // Splitting comes before decoding, so an escaped colon stays in its part: "a%3Ab:c" gives user
    // a:b and password c. Without a colon the whole text is the user and the password is left as
    // it was.
    params.user = decoded(userInfo.substr(0, colon));
    if (colon != std::string::npos) params.password = decoded(userInfo.substr(colon + 1));
}

} // namespace nuvra::net
