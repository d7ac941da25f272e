// The textures element of the builders' XML dump that the multi-texture and
// cubic environment-map shader builders write and read:
//
//   <textures number=N>
//   <texture Id=0 filename="name">
//   ...
//   </textures>
//
// Double quotes inside a name are written as "_".
#pragma once

#include <zuexp/zuImpId.h>

#include <zucore/zuFiles.h>

#include <vector>

namespace Qel::Exp {

class zuImpSceneGraphBuilder;

// Writes the element with one line per identifier (a null one as "").
void zuImpWriteDumpTextures(Qel::Core::zuFile* file, const std::vector<const zuImpStringId*>& ids);

// Reads the element: each name, prefixed with `folder`, is added to the
// root's texture pool under an identifier of the full name (a file that
// cannot be loaded prints "texture load failed: %s\n" when
// `reportFailedLoads`; a name that would leave the folder is not loaded).
// False, with the file back at its start and `ids` empty, when the element
// does not match, its count is negative or above `maxCount` (no limit when
// negative), or a line's Id is not its position.
bool zuImpReadDumpTextures(zuImpSceneGraphBuilder* root, Qel::Core::zuFile* file, const char* folder,
                           int maxCount, std::vector<zuSmartPointer<zuImpStringId>>& ids,
                           bool reportFailedLoads = false);

} // namespace Qel::Exp
