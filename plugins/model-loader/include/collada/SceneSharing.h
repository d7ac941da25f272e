#pragma once
// What sharing adds to an imported scene, counted from the document before
// anything is built. The import converts a shared node once, but the scene
// holds it at every place it is used; a document of a few kilobytes whose
// library nodes instance each other many times over would make a scene of
// millions or more. Nothing else multiplies: every element of the document
// is converted at most once, and a geometry is converted once for each way
// its materials are bound, each instance holding it as one shape.
#include <cstdint>
#include <functional>

class daeElement;

namespace collada {

// The places of the document's "scene" branch as the import walks it,
// and what the document's other branches the walk builds (all but its
// geometries' library) reach beside it (an
// instance of a node, camera, light or visual scene holding the tree of the
// element it names; an instance of a geometry counted as itself, with what
// it holds), a shared element counted at each place, and the distinct
// elements among them. Counted in 64-bit, in time in proportion to the
// elements reached (each element's tree is sized once), whatever documents
// they lie in; sums saturate at kMostPlaces. An instance of an element that
// contains it adds nothing, as the walk leaves it out.
struct SceneSharing {
    static constexpr std::uint64_t kMostPlaces = std::uint64_t(1) << 62;
    std::uint64_t places = 0;
    std::uint64_t distinct = 0;
    // The elements that shared elements add by being used at more than one place.
    std::uint64_t added() const { return places > distinct ? places - distinct : 0; }
    // Elements walked between two looks at whether the load stopped.
    static constexpr std::uint64_t kElementsPerStopCheck = 16384;
    // Whether the count ended early because the load stopped (what it
    // counted then is less than the document holds).
    bool stopped = false;
};
// `stopped` answers whether the load stopped (canceled, or beyond its
// budget); it is asked every kElementsPerStopCheck elements, and a load that
// stopped ends the count there.
SceneSharing countSceneSharing(daeElement* documentRoot, const std::function<bool()>& stopped);

} // namespace collada
