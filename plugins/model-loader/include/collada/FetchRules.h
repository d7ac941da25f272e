#pragma once
// How the loader fetches what one load reaches, as a function of values:
// the target the one parser of references made (zucore/zuReference.h) says
// what the fetcher reads (a file, a web URL, a member of an archive), so the
// fetcher works nothing out again from the text; the model the load was
// asked for says which server a web load keeps to and whose credentials go
// where.
#include <QString>
#include <chrono>
#include <string>
#include <zucore/zuReference.h>

#include "nuvra/net/fetcher.h"

namespace collada {

// The fetch of `target` for the load of `model` (the target of the URL the
// load was asked for; a refused one when there is none):
// - the source: the file's path or the web URL, or the archive and its
//   member;
// - the URL a message shows: without user information;
// - credentials: the target's own user information, else the model's when
//   the target is on the model's server (scheme, host and port), else none;
// - a web model's references stay on its server, redirects included; the
//   model's own URL (and its archive) follows redirects elsewhere, without
//   credentials.
// Callback and argument are left to the caller.
nuvra::net::FetchParams fetchParamsFor(const Qel::Core::zuReferenceTarget& target,
                                       const Qel::Core::zuReferenceTarget& model);

// The target of the whole archive a member target lies in (a member of an
// archive on the web is read from the archive fetched whole); the target
// itself when it lies in none.
Qel::Core::zuReferenceTarget wholeArchiveOf(const Qel::Core::zuReferenceTarget& member);

// Why a fetch failed, in the fetcher's words, and whether the failure may
// pass: the file or the server may answer at another time (not there, no
// answer, cut short), unlike a location or a redirect refused by rule or a
// file beyond its bound.
struct FetchFailure {
    std::string why;
    bool mayPass = false;
};
// The failure of a fetcher's error (Fetcher::Error; kNone gives none).
FetchFailure fetchFailureOf(int fetcherError);

// The time one load may spend fetching from the web, everything it fetches
// within one bound counted from the load's start (the importer setting
// maxWebSeconds): each web fetch is given the time left, and once none is
// left a web fetch fails at once, with the bound's reason.
class WebTimeBound {
public:
    using Clock = std::chrono::steady_clock;
    // No bound of the load: each fetch has the fetcher's own time limit.
    WebTimeBound() = default;
    WebTimeBound(qint64 seconds, Clock::time_point start)
        : seconds(seconds), until(start + std::chrono::seconds(seconds))
    {}
    bool isSet() const { return seconds > 0; }
    // The time limit of a web fetch started at `now`, in milliseconds: the
    // time the load has left (at least 1), or the fetcher's own limit
    // without a bound. With a bound, a fetch that runs out of time ran out
    // of the load's.
    int fetchTimeoutMsAt(Clock::time_point now) const;
    // Whether the load's time on the web is over at `now`.
    bool isSpentAt(Clock::time_point now) const { return isSet() && now >= until; }
    // Why a fetch cut by the bound failed, in the words of the fetcher's
    // errors: "the load's fetches from the web took more than 120 seconds,
    // the most one load may take (the importer setting maxWebSeconds)".
    QString spentText() const;

private:
    qint64 seconds = 0;
    Clock::time_point until;
};

} // namespace collada
