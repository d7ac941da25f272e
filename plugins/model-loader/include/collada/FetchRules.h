#pragma once
// How the loader fetches what one load reaches, as a function of values:
// the target the one parser of references made (zucore/zuReference.h) says
// what the fetcher reads (a file, a web URL, a member of an archive), so the
// fetcher works nothing out again from the text; the model the load was
// asked for says which server a web load keeps to and whose credentials go
// where.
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

} // namespace collada
