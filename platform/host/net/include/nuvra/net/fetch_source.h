#pragma once
// What a fetch reads, taken from the target the engine core's one parser of
// references made of a location (zucore/zuReference.h): a local file, a
// member of a ".kmz" archive, or a web URL on its server. The fetcher reads
// the source it is given and works nothing out from a URL's text; a fetch
// given only a URL has it parsed here by the same parser.
#include <zucore/zuReference.h>

#include "nuvra/net/fetcher.h"

namespace nuvra::net {

// The source of a target that is not refused: the file's path or the web
// URL (escaped, without user information) with its server, or the archive
// and its member. A refused target gives an empty source (kFromUrl), which a
// fetch refuses (kBadUrl).
FetchSource sourceOf(const Qel::Core::zuReferenceTarget& target);

// The credentials of a URL's user information ("user:password", escaped):
// the user and the password decoded, the password null when none is
// written. Nothing is set for an empty one.
void setCredentials(const std::string& userInfo, FetchParams& params);

} // namespace nuvra::net
