// Paths of the passes' files. Whether a name may become a file name inside
// a folder: not empty, not "." or "..", and without a folder separator ("/"
// or "\").
#pragma once

#include <string>

namespace Qel::OptExtension {

bool isPlainFileName(const char* name);

// The folder that file names built by the passes go under: the optimizer
// interface's file path when it is a folder, else the folder of the file it
// names (after loadFile it holds the loaded file's name); "" for none.
std::string optimizedFileFolder(const char* filePath);

} // namespace Qel::OptExtension
