#pragma once
// The children of a COLLADA DOM element in the order the DOM lists them,
// in time in proportion to their number (the DOM's own listing checks each
// child against those listed before it), and their removal.
#include <dae/daeSmartRef.h>
#include <utility>
#include <vector>

class daeElement;

namespace collada {

std::vector<daeElement*> childElements(daeElement* e);
// Appends the children to `out`, as childElements lists them.
void appendChildElements(daeElement* e, std::vector<daeElement*>& out);

// The places an element keeps its children in, to take children out
// without moving the children after them: an emptied place holds nothing
// from then on, and childElements passes over it (the DOM's own removal
// moves every later child, in time in the square of their number when a
// walk lets its children go one by one). The places stay valid while no
// child is added to the element.
class ChildPlaces {
public:
    explicit ChildPlaces(daeElement* parent);
    // Empties the places that hold the child, which goes when nothing else
    // holds it; false when the element does not hold it.
    bool drop(const daeElement* child);

private:
    std::vector<std::pair<const daeElement*, daeSmartRef<daeElement>*>> places; // by child
};

} // namespace collada
