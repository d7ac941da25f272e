// File names the passes make from names in the scene: whether a name may
// become a file name inside a folder: not empty, not "." or "..", and
// without a folder separator ("/" or "\"). Where a pass's files go is the
// optimizer interface's placeInOutputFolder.
#pragma once

namespace Qel::OptExtension {

bool isPlainFileName(const char* name);

} // namespace Qel::OptExtension
