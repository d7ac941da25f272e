#include "collada/SceneSharing.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DomAccess.h"
#include "collada/HierarchyPasses.h"

namespace collada {
namespace {

// Adds without passing the limit.
std::uint64_t cappedSum(std::uint64_t a, std::uint64_t b, std::uint64_t limit)
{
    return std::min(limit, a + std::min(b, limit));
}

// The element an instance holds the tree of, or null (an element of
// another kind, or a reference that names nothing).
daeElement* instancedElement(daeElement* element)
{
    return InstanceExport::isInstance(element) ? resolveReference(element, "url") : nullptr;
}

// Tree sizes of the scene branch walked as the import walks it, each
// element's size worked out once; no recursion.
class SharingCount {
public:
    SharingCount(std::uint64_t limit, const std::function<bool()>& stopped)
        : limit(limit), loadStopped(stopped)
    {}

    // The tree size of the element and the number of distinct elements
    // reached so far.
    std::uint64_t treeSize(daeElement* top)
    {
        begin(top);
        while (!steps.empty()) {
            if (++walked % SceneSharing::kElementsPerStopCheck == 0 && loadStopped && loadStopped()) {
                stopped = true;
                steps.clear();
                parts.clear();
                return 0;
            }
            Step& step = steps.back();
            if (step.next < step.end) {
                daeElement* part = parts[step.next++];
                // A part counted with an earlier branch adds nothing here.
                if (counted.count(part) > 0) continue;
                const auto known = sizes.find(part);
                if (known == sizes.end()) {
                    begin(part);
                } else if (known->second != kInProgress) {
                    step.size = cappedSum(step.size, known->second, limit);
                }
                // An element that contains the instance adds nothing.
                continue;
            }
            const std::uint64_t size = step.size;
            sizes[step.element] = size;
            parts.resize(step.first);
            steps.pop_back();
            if (!steps.empty()) steps.back().size = cappedSum(steps.back().size, size, limit);
        }
        const auto found = sizes.find(top);
        return found == sizes.end() || found->second == kInProgress ? 0 : found->second;
    }
    std::uint64_t distinct() const { return sizes.size() + counted.size(); }
    // Whether a count ended because the load stopped.
    bool stopped = false;
    // The elements sized so far count as counted: a branch sized after
    // this adds what it reaches beside them.
    void keepCounted()
    {
        for (const auto& [element, size] : sizes) counted.insert(element);
        sizes.clear();
    }

private:
    static constexpr std::uint64_t kInProgress = ~std::uint64_t(0);
    // An element under way; its parts (its children, then what it
    // instances) are parts[first, end), the next one at `next`.
    struct Step {
        daeElement* element;
        std::size_t first;
        std::size_t next;
        std::size_t end;
        std::uint64_t size;
    };

    void begin(daeElement* element)
    {
        sizes[element] = kInProgress;
        const std::size_t first = parts.size();
        appendChildElements(element, parts);
        if (daeElement* target = instancedElement(element)) parts.push_back(target);
        steps.push_back(Step{element, first, first, parts.size(), 1});
    }

    std::uint64_t limit;
    const std::function<bool()>& loadStopped;
    std::uint64_t walked = 0;
    std::unordered_map<const daeElement*, std::uint64_t> sizes;
    std::unordered_set<const daeElement*> counted;
    std::vector<Step> steps;
    // The parts of the steps under way, each step's after those of the
    // steps below it.
    std::vector<daeElement*> parts;
};

} // namespace

SceneSharing countSceneSharing(daeElement* documentRoot, const std::function<bool()>& stopped)
{
    daeElement* scene = firstChild(documentRoot, "scene");
    if (!scene) return {};
    SharingCount count(SceneSharing::kMostPlaces, stopped);
    SceneSharing sharing;
    sharing.places = count.treeSize(scene);
    // The walk builds the other branches of the document too (but for its
    // geometries, which it builds where they are instanced): what they
    // reach beside the scene's branch adds its places, so that library
    // nodes no scene names cannot instance each other without end.
    count.keepCounted();
    for (daeElement* branch : childElements(documentRoot))
        if (!count.stopped && branch != scene && !isType(branch, "library_geometries"))
            sharing.places = std::min(SceneSharing::kMostPlaces, sharing.places + count.treeSize(branch));
    sharing.distinct = count.distinct();
    sharing.stopped = count.stopped;
    return sharing;
}

} // namespace collada
