#pragma once
// The children of a COLLADA DOM element in the order the DOM lists them,
// in time in proportion to their number (the DOM's own listing checks each
// child against those listed before it).
#include <vector>

class daeElement;

namespace collada {

std::vector<daeElement*> childElements(daeElement* e);

} // namespace collada
