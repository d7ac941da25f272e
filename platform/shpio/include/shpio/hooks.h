#pragma once
// File hooks for shapelib, shared by the readers of .shp, .shx and .dbf
// files. shapelib opens every file through them:
// - names are opened as given, or looked up without regard to case in each
//   path component (as on Windows);
// - a file named by a ReadImageScope is read from that memory image while
//   the scope lives, so a reader can check the bytes before shapelib sees
//   them and shapelib reads exactly the checked bytes;
// - files opened read-only keep their position, so the seek shapelib makes
//   before every record costs nothing when reading in order;
// - numbers are read by the tables' one cell rule (parseCellNumber), whatever
//   the C locale; a cell without a number reads as 0;
// - shapelib's error texts are kept for the calling thread (lastError).
#include <shapefil.h>

#include <string>
#include <string_view>

namespace shpio {

enum class Names {
    AsGiven,        // open the name shapelib asks for
    CaseInsensitive // look each path component up without regard to case
};

// The hooks for one way of finding files; they live as long as the program.
SAHooks* hooks(Names names = Names::AsGiven);

// The last error text shapelib reported on this thread (empty: none since
// the last clearError).
const std::string& lastError();
void clearError();

// While alive, opening `path` read-only on this thread reads `image`
// instead of the file. The image must outlive the scope and the shapelib
// handles opened under it. Scopes do not nest.
class ReadImageScope {
public:
    ReadImageScope(std::string path, std::string_view image);
    ~ReadImageScope();
    ReadImageScope(const ReadImageScope&) = delete;
    ReadImageScope& operator=(const ReadImageScope&) = delete;
};

} // namespace shpio
