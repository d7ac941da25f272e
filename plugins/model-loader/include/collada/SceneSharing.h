#pragma once
// What sharing adds to an imported scene, counted from the document before
// anything is built. The import converts a shared node once, but the scene
// holds it at every place it is used; a document of a few kilobytes whose
// library nodes instance each other many times over would make a scene of
// millions or more. Nothing else multiplies: every element of the document
// is converted at most once, and a geometry is converted once for each way
// its materials are bound, each instance holding it as one shape.
#include <cstdint>

class daeElement;

namespace collada {

// The elements of the document's "scene" branch as the import walks it (an
// instance of a node, camera, light or visual scene holding the tree of the
// element it names; an instance of a geometry counted as itself, with what
// it holds) less the distinct elements among them: the elements that its
// shared elements add by being used at more than one place. Counted up to
// `cap` + 1, in time in proportion to the document's elements, whose
// number `documentElements` bounds the distinct ones; an instance of an
// element that contains it adds nothing, as the walk leaves it out.
std::uint64_t elementsAddedBySharing(daeElement* documentRoot, std::uint64_t cap,
                                     std::uint64_t documentElements);

} // namespace collada
