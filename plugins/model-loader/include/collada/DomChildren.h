#pragma once
// The children of a COLLADA DOM element in the order the DOM lists them,
// in time in proportion to their number (the DOM's own listing checks each
// child against those listed before it), and their removal.
#include <dae/daeSmartRef.h>
#include <unordered_map>
#include <utility>
#include <vector>

class daeElement;
class daeMetaElement;
class daeMetaElementAttribute;

namespace collada {

std::vector<daeElement*> childElements(daeElement* e);
// Appends the children to `out`, as childElements lists them.
void appendChildElements(daeElement* e, std::vector<daeElement*>& out);

// The element attributes of a type (the arrays its elements keep their
// children in), listed once per type. Valid while the DOM that made the
// types lives.
class PlaceLayouts {
public:
    const std::vector<daeMetaElementAttribute*>& of(daeMetaElement* meta);
    void clear() { layouts.clear(); }
    // The element attributes of the type, its array of children in
    // document order (of a type with choices) first.
    static std::vector<daeMetaElementAttribute*> attributesOf(daeMetaElement* meta);

private:
    std::unordered_map<const daeMetaElement*, std::vector<daeMetaElementAttribute*>> layouts;
};

// The places an element keeps its children in, to take children out
// without moving the children after them: an emptied place holds nothing
// from then on, and childElements passes over it (the DOM's own removal
// moves every later child, in time in the square of their number when a
// walk lets its children go one by one). The places stay valid while no
// child is added to the element.
class ChildPlaces {
public:
    // With layouts, the parent's type is looked at once for all its
    // elements.
    explicit ChildPlaces(daeElement* parent, PlaceLayouts* layouts = nullptr);
    // Empties the places that hold the child, which goes when nothing else
    // holds it; false when the element does not hold it.
    bool drop(const daeElement* child);

private:
    std::vector<std::pair<const daeElement*, daeSmartRef<daeElement>*>> places; // by child
};

} // namespace collada
