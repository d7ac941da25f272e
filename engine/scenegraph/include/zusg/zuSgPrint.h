// A readable outline of a scene graph for debugging: one line per node
// (class and name, a transform's source), one line per attribute of
// attribute sets and geometry (with primitive and vertex counts), and a
// short instance line for a node met again through another parent.
#pragma once

#include <zusg/zuNode.h>

#include <string>

namespace Qel::Sg {

// The outline of the graph below `root`, the root at `depth`; empty for a
// null root. Addresses are printed in hexadecimal at their full width.
std::string zuSgOutline(zuNode* root, int depth = 0);
// Writes the outline to the engine's standard output, line by line.
void zuSgPrint(zuNode* root, int depth);

} // namespace Qel::Sg
