// A finished file (or folder) given another name: one rename, the folder
// synced. A file moved to another file system is copied through a draft
// (zufiles/DraftWrite.h) and then removed, so the target is never cut.
#pragma once

#include "zufiles/Failure.h"

#include <string>

namespace zufiles {

// What a move does with what is at the new name: replace it, or refuse
// (EEXIST) and leave both as they are.
enum class AtTarget { Replace, Keep };

// `from` under the name `to`; the failure (none when moved).
Failure moveFile(const std::string& from, const std::string& to, AtTarget atTarget = AtTarget::Replace);

} // namespace zufiles
