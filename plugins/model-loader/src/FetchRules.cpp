#include "collada/FetchRules.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace collada {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// "user:password" of a URL, escaped: the user and the password decoded
// (the password null when none is written).
void setCredentials(const std::string& userInfo, nuvra::net::FetchParams& params)
{
    if (userInfo.empty()) return;
    const size_t colon = userInfo.find(':');
    const auto decoded = [](const std::string& part) {
        return QUrl::fromPercentEncoding(QByteArray(part.data(), qsizetype(part.size())));
    };
    params.user = decoded(userInfo.substr(0, colon));
    if (colon != std::string::npos) params.password = decoded(userInfo.substr(colon + 1));
}

} // namespace

nuvra::net::FetchParams fetchParamsFor(const Qel::Core::zuReferenceTarget& target,
                                       const Qel::Core::zuReferenceTarget& model)
{
    using nuvra::net::FetchSource;
    nuvra::net::FetchParams params;
    if (target.isRefused()) return params;
    params.url = fromUtf8(target.location);
    params.source.kind = target.isWeb() ? FetchSource::kWeb : FetchSource::kLocalFile;
    if (target.isInArchive()) {
        params.source.location = fromUtf8(target.archive);
        params.source.member = fromUtf8(target.member);
    } else {
        params.source.location = fromUtf8(target.isWeb() ? target.location : target.path);
    }
    if (!target.isWeb()) return params;
    setCredentials(!target.userInfo.empty()    ? target.userInfo
                   : target.hasOriginOf(model) ? model.userInfo
                                               : std::string(),
                   params);
    params.stayOnServer =
        model.isWeb() && target.location != model.location && target.location != model.archive;
    return params;
}

Qel::Core::zuReferenceTarget wholeArchiveOf(const Qel::Core::zuReferenceTarget& member)
{
    if (!member.isInArchive()) return member;
    Qel::Core::zuReferenceTarget whole = member;
    whole.location = member.archive;
    const std::string tail = "/" + member.member;
    const bool endsInMember = member.path.size() > tail.size() &&
                              member.path.compare(member.path.size() - tail.size(), tail.size(), tail) == 0;
    whole.path = member.isLocal() ? member.archive
                 : endsInMember   ? member.path.substr(0, member.path.size() - tail.size())
                                  : member.path;
    whole.fragment.clear();
    whole.archive.clear();
    whole.member.clear();
    return whole;
}

} // namespace collada
