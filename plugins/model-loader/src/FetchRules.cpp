/*
 * Decides how a load's fetches are set up, how their failures count and how long they may take.
 * ModelLoader::fetchNow asks WebTimeBound for the time left, fills the request through
 * fetchParamsFor and turns the fetcher's error code into a FetchFailure. For an entry of a web
 * archive, ModelLoader::fetch first gets the archive's own target from wholeArchiveOf.
 */
#include "collada/FetchRules.h"

#include <QObject>
#include <QString>
#include <algorithm>

#include "collada/ImporterSettings.h"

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
    // The target's own user info wins; the model's is lent only to a target of the same origin, so
    // it does not travel to another one.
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
    // With path "/a/pack.zip/tex/wood.png" and member "tex/wood.png", the tail "/tex/wood.png" is
    // cut and "/a/pack.zip" remains. The strict size test keeps the path from becoming empty.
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

FetchFailure fetchFailureOf(int fetcherError)
{
    using nuvra::net::Fetcher;
    FetchFailure failure;
    failure.why = Fetcher::ErrorText(fetcherError).toStdString();
    switch (fetcherError) {
    case Fetcher::kNotFound:
    // Something else standing where the file goes may give way to the file.
    case Fetcher::kIsFolder:
    case Fetcher::kIsPipe:
    case Fetcher::kIsSocket:
    case Fetcher::kIsDevice:
    case Fetcher::kReadFailed:
    case Fetcher::kNetwork:
    case Fetcher::kTimeout:
    case Fetcher::kStopped: failure.mayPass = true; break;
    default: break;
    }
    return failure;
}

int WebTimeBound::fetchTimeoutMsAt(Clock::time_point now) const
{
    if (!isSet()) return nuvra::net::Fetcher::kDefaultTimeoutMs;
    // The cast drops fractions, so 0.4 ms left counts as 0, and a passed bound is negative; the
    // clamp lifts both to 1.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // A fetch is given at least a millisecond: 0 would be the fetcher's own limit.
    return int(std::clamp<decltype(left)>(left, 1, kMostWebSeconds * 1000));
}

QString WebTimeBound::spentText() const
{
    return QObject::tr(
               "the load's fetches from the web took more than %1 seconds, the most one load may take "
               "(the importer setting %2)")
        .arg(seconds)
        .arg(QLatin1String(kMaxWebSecondsKey));
}

} // namespace collada
