// The engine core as the engine readers' entry functions use it: every
// class a file may name registered, and the core's reports kept instead of
// printed.
#pragma once

#include <string>

namespace vfuzz {

// Registers the core's classes (once) and forgets the last report.
void prepareEngineCore();
// The last report of the core since prepareEngineCore, or `fallback`.
std::string engineReportOr(const char* fallback);

} // namespace vfuzz
