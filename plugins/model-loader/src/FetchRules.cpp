#include "collada/FetchRules.h"

#include <QString>

#include "nuvra/net/fetch_source.h"

namespace collada {

nuvra::net::FetchParams fetchParamsFor(const Qel::Core::zuReferenceTarget& target,
                                       const Qel::Core::zuReferenceTarget& model)
{
    nuvra::net::FetchParams params;
    if (target.isRefused()) return params;
    params.url = QString::fromUtf8(target.location.data(), qsizetype(target.location.size()));
    params.source = nuvra::net::sourceOf(target);
    if (!target.isWeb()) return params;
    nuvra::net::setCredentials(!target.userInfo.empty()    ? target.userInfo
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
