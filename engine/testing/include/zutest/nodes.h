// What a test reads off a scene graph: node names and the geometries
// below a node.
#pragma once

#include <zusg/zuAttrSet.h>
#include <zusg/zuNode.h>

#include <string>
#include <vector>

namespace zutest {

// The names of the nodes in order, joined by blanks; "-" stands for a null
// node.
std::string names(const std::vector<Qel::Sg::zuNode*>& nodes);
// The names of a group's children, as `names` writes them; "" for a node
// that is no group.
std::string childNames(Qel::Sg::zuNode* node);
// The geometry nodes at and below `node`, in walk order (depth first,
// children in order). Walks with a list of its own, not by recursion.
std::vector<Qel::Sg::zuGeometry*> geometriesBelow(Qel::Sg::zuNode* node);

} // namespace zutest
