// Whether a name may become a file name inside a folder: not empty, not
// "." or "..", and without a folder separator ("/" or "\").
#pragma once

namespace Qel::OptExtension {

bool isPlainFileName(const char* name);

} // namespace Qel::OptExtension
