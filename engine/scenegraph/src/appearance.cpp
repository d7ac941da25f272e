/*
 * Draws a skin with its attached skins and graphs while named segment overrides are in force on
 * the traversal. The overrides live in two parallel lists, where equal indexes form a pair, sorted
 * by lower-cased name so that a binary search can find them. Adding and removing change both lists
 * at the same index, and loading restores pairing, case and order. Code that touches one list must
 * make the same change to the other.
 */
#include <zusg/zuAppearance.h>

#include <zusg/zuCommonTraversal.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>
#include <vector>

namespace Qel::Sg {

namespace {

// Override names are compared without regard to case by lowering them on the way in; a null name
// becomes an empty one.
std::string lowered(const char* name)
{
    std::string s = name ? name : "";
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Dispatches a graph with node selection: PASS_THROUGH walks its children.
void drawAttached(zuCommonTraversal* t, zuNode* graph)
{
    if (graph) t->dispatch(graph);
}

} // namespace

void zuAppearance::attachSkin(zuSkin* skin) { _attachedSkins->append(skin); }

// The same skin can be attached more than once, since attachSkin does not check; this drops all
// its entries and answers whether there were any.
bool zuAppearance::removeAttachedSkin(zuSkin* skin) { return _attachedSkins->removeAllByValue(skin) > 0; }

void zuAppearance::attachGraph(zuModelViewMatrixBoneSelect* graph) { _attachedGraphs->append(graph); }

bool zuAppearance::removeAttachedGraph(zuModelViewMatrixBoneSelect* graph)
{
    return _attachedGraphs->removeAllByValue(graph) > 0;
}

// Finds the first position whose name is not less than the key, or the count when all names are
// less. For arm, head, head, leg the key head gives 1 and zed gives 4. The key must already be
// lowered, as the stored names are.
int zuAppearance::lowerBound(const std::string& key) const
{
    int lo = 0, hi = _segmentOverrideNameList->getCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (std::string((*_segmentOverrideNameList)[mid].c_str()) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void zuAppearance::addSegmentOverride(const char* name, zuNode* graph)
{
    const std::string key = lowered(name);
    // After the entries of the same name.
    int at = lowerBound(key);
    while (at < _segmentOverrideNameList->getCount() && key == (*_segmentOverrideNameList)[at].c_str()) ++at;
    // The same position serves both lists. Adding head to arm, head, head, leg puts the new pair
    // at index 3, so equal names keep the order in which they were added.
    _segmentOverrideNameList->insert(at, Qel::Core::zuStringRef(key));
    _segmentOverrideGraphList->insert(at, graph);
}

// Removes one pair per call, the earliest among equal names, and returns false when the name is
// not there.
bool zuAppearance::removeSegmentOverride(const char* name)
{
    const std::string key = lowered(name);
    const int at = lowerBound(key);
    // The range test comes first because the search returns the count when the key sorts after all
    // names.
    if (at >= _segmentOverrideNameList->getCount() || key != (*_segmentOverrideNameList)[at].c_str())
        return false;
    _segmentOverrideNameList->remove(at);
    _segmentOverrideGraphList->remove(at);
    return true;
}

const char* zuAppearance::getSegmentOverrideName(int i) const
{
    return i >= 0 && i < _segmentOverrideNameList->getCount() ? (*_segmentOverrideNameList)[i].c_str()
                                                              : nullptr;
}

ZU_TRAVERSAL_RETURN zuAppearance::traverse(zuCommonTraversal* t)
{
    // Taking the shorter length means that no pair is read past the end of either list.
    const int overrides =
        std::min(_segmentOverrideNameList->getCount(), _segmentOverrideGraphList->getCount());
    // The overrides go on before any dispatch, so that they are in force for the main skin and for
    // everything attached.
    for (int i = 0; i < overrides; ++i)
        t->pushSegmentOverride((*_segmentOverrideNameList)[i].c_str(), _segmentOverrideGraphList->get(i));
    ZU_TRAVERSAL_RETURN result = ZU_TRAVERSAL_CONTINUE;
    // Only the main skin's result is returned. The attached graphs are still dispatched, whatever
    // that result was.
    if (_skin && _skin->getSkinnedGraph()) result = t->dispatch(_skin->getSkinnedGraph());
    for (int i = 0; i < _attachedSkins->getCount(); ++i)
        if (zuSkin* skin = _attachedSkins->get(i)) drawAttached(t, skin->getSkinnedGraph());
    for (int i = 0; i < _attachedGraphs->getCount(); ++i) drawAttached(t, _attachedGraphs->get(i));
    // The pops run on every path and use the same count as the pushes, so the traversal gets its
    // overrides back balanced.
    for (int i = 0; i < overrides; ++i) t->popSegmentOverride((*_segmentOverrideNameList)[i].c_str());
    return result;
}

void zuAppearance::postFileRead()
{
    zuNamedObject::postFileRead();
    // A list can be null after loading, and the other methods use all four without a test, so
    // empty ones are put in first.
    if (!_attachedSkins) _attachedSkins = Qel::Core::zuAdopt(zuSkinList::_instantiate());
    if (!_attachedGraphs)
        _attachedGraphs = Qel::Core::zuAdopt(zuModelViewMatrixBoneSelectList::_instantiate());
    if (!_segmentOverrideNameList)
        _segmentOverrideNameList = Qel::Core::zuAdopt(Qel::Core::zuStringRefList::_instantiate());
    if (!_segmentOverrideGraphList)
        _segmentOverrideGraphList = Qel::Core::zuAdopt(zuNodeList::_instantiate());
    const int names = _segmentOverrideNameList->getCount(), graphs = _segmentOverrideGraphList->getCount();
    if (names != graphs) {
        zuReportWarning(
            "appearance \"%s\": %d segment override names for %d graphs; the unpaired ones are dropped",
            getName(), names, graphs);
        // Both lists are cut to the shorter length: five names for three graphs leave three pairs.
        _segmentOverrideNameList->truncate(std::min(names, graphs));
        _segmentOverrideGraphList->truncate(std::min(names, graphs));
    }
    // Names lower-cased and sorted with their graphs (stable for equal names).
    const int n = _segmentOverrideNameList->getCount();
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(lowered((*_segmentOverrideNameList)[i].c_str()));
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted instead of names, so one order can be applied to both lists. The names
    // Leg, arm give the order 1, 0, where order[i] is the old position of the pair that moves to
    // i.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    bool changed = false;
    // A name that differs only in case also counts as a change, because the search compares
    // lowered keys exactly.
    for (int i = 0; i < n; ++i)
        changed = changed || order[i] != i || keys[i] != (*_segmentOverrideNameList)[i].c_str();
    if (!changed) return;
    // The smart pointers keep each graph alive while the list is overwritten in place; otherwise a
    // replaced graph might lose its last reference before being set again.
    std::vector<zuSmartPointer<zuNode>> graphsInOrder;
    for (int i : order) graphsInOrder.push_back(_segmentOverrideGraphList->get(i));
    for (int i = 0; i < n; ++i) {
        (*_segmentOverrideNameList)[i] = Qel::Core::zuStringRef(keys[order[i]]);
        _segmentOverrideGraphList->set(i, graphsInOrder[i]);
    }
}

ZU_CLASS(zuAppearance, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(skin),
         ZU_FIELD(attachedSkins).created(), ZU_FIELD(attachedGraphs).created(),
         ZU_FIELD(segmentOverrideNameList).created(), ZU_FIELD(segmentOverrideGraphList).created())
ZU_CLASS(zuAppearanceList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
