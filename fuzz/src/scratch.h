// A scratch folder of this process for readers that take file names.
#pragma once

#include <string>
#include <string_view>

namespace vfuzz {

// A folder made once per process under the temporary folder and removed
// when the process ends; `name` keeps the callers' folders apart.
const std::string& scratchFolder(const std::string& name);
// Writes `bytes` to `path`, replacing it; false when it cannot.
bool writeFile(const std::string& path, std::string_view bytes);

} // namespace vfuzz
