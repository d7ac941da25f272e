/*
 * Merges geometries with equal flags that lie below a common group, then optionally brings their
 * vertex data into a simpler form. For each group the traversal reaches, gatherGeometry fills a
 * list with one geometry per flags value and moves the geometry attributes of the others into it.
 * compactGeometry then works on the listed geometries, and the list is emptied before the next
 * group. Geometries that gave up their attributes stay in the graph.
 */
#include <zuopt/zuCollapseGeometry.h>
#include <zuopt/zuIterateObject.h>
#include <zuopt/zuLocks.h>

#include <zusg/zuVertexArrayHelper.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGeometryList;
using Qel::Sg::zuGroup;
using Qel::Sg::zuVertexArrayHelper;

namespace {

// Flags are the whole key, so two geometries with equal flags count as the same entry. The result
// is -1, 0 or 1 (flags 3 against 5 give 0 - 1 = -1) and cannot overflow as a subtraction could.
// The casts hold because only geometries are put into the list.
int compareFlags(const zuObject* a, const zuObject* b)
{
    const int fa = static_cast<const zuGeometry*>(a)->getFlags();
    const int fb = static_cast<const zuGeometry*>(b)->getFlags();
    return (fa > fb) - (fa < fb);
}

} // namespace

zuMetaEnum* zuCollapseGeometry::getCOMPOUND_GEOMETRYMetaEnum()
{
    static const char* const names[] = {"NO_COMPOUND", "COMPOUND_SORT_FORMAT", "COMPOUND_FORCE_FORMAT"};
    static const int values[] = {NO_COMPOUND, COMPOUND_SORT_FORMAT, COMPOUND_FORCE_FORMAT};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("COMPOUND_GEOMETRY", names, values, 3);
    return e;
}

bool zuCollapseGeometry::canAppendName(const char* into, const char* name)
{
    if (!into || !name || !*into || !*name) return false;
    if (std::strlen(into) + std::strlen(name) > size_t(maxStringLength)) return false;
    // A name already contained in the joined one is not added again: "wheel" is skipped when the
    // target is called "wheel_left".
    return std::strstr(into, name) == nullptr;
}

bool zuCollapseGeometry::apply(zuSmartPointer<zuNode>& root)
{
    zuSmartPointer<zuIterateObject> iterator = zuAdopt(zuIterateObject::_instantiate());
    if (_itemInterface) iterator->setItemInterface(_itemInterface);
    iterator->setTraversalName(_traversalName.c_str());
    iterator->begin(root);
    zuSmartPointer<zuGeometryList> list = zuAdopt(zuGeometryList::_instantiate());
    while (iterator->isNotLast()) {
        zuSmartPointer<zuObject> current = iterator->getCurrent();
        if (!current) break;
        // The iterator moves on before the group is edited; `current` keeps the group alive
        // meanwhile.
        iterator->getNext();
        zuGroup* group = zuGroup::dynamicCast(current.get());
        // Merging would change the sequence of ordered children, so such groups are passed over
        // unless they have at most one child.
        if (!group || (group->isChildrenOrdered() && group->getChildCount() > 1)) continue;
        gatherGeometry(group, list, true);
        compactGeometry(list);
        list->removeAll();
    }
    return true;
}

void zuCollapseGeometry::gatherGeometry(zuNode* node, zuGeometryList* list, bool top)
{
    if (!node || !list) return;
    // One node: passed over (false), or merged and whether the walk goes
    // on into its children.
    auto gatherOne = [&](zuNode* n, bool isTop) {
        // A node with several parents also appears elsewhere, and moving its attributes away would
        // change those places too. The top group is exempt, since the merging stays within it.
        if (!isTop && n->getParentCount() > 1) return false;
        // A locked node also shuts off everything below it.
        if (_lockInterface && _lockInterface->isLocked(n)) return false;
        if (n->getType() == zuGeometry::getClassMeta()) {
            auto* geometry = static_cast<zuGeometry*>(n);
            // The first geometry with given flags becomes the target of later ones. Meeting that
            // same geometry again must do nothing: moving its attributes into itself would never
            // empty it, and the loop below would not end.
            const int at = list->sortedFind(geometry, &compareFlags);
            if (at < 0) {
                list->sortedAdd(geometry, &compareFlags);
            } else if (zuGeometry* found = list->get(at); found != geometry) {
                if (canAppendName(found->getName(), geometry->getName())) {
                    const std::string joined =
                        std::string(found->getName()) + compoundNameDelimiter + geometry->getName();
                    found->setName(joined.c_str());
                }
                while (geometry->getGeometryAttrCount() > 0) {
                    // The reference keeps the attribute alive between its removal here and its
                    // arrival in the target.
                    zuSmartPointer<Qel::Attrs::zuAttr> moved = geometry->getGeometryAttr(0);
                    geometry->removeGeometryAttr(0);
                    found->addGeometryAttr(moved);
                }
            }
        }
        // Derived groups may carry state that affects their children, so the walk enters only
        // plain ones, apart from the top.
        return isTop || n->getType() == zuGroup::getClassMeta();
    };
    if (!gatherOne(node, top)) return;
    // The children of the plain groups below, depth first in child order,
    // with an explicit stack.
    std::vector<std::pair<zuGroup*, int>> open;
    if (auto* group = zuGroup::dynamicCast(node)) open.emplace_back(group, 0);
    while (!open.empty()) {
        // These references point into the vector and go stale when emplace_back grows it, so
        // `next` is advanced before a child group is pushed.
        auto& [group, next] = open.back();
        if (next >= group->getChildCount()) {
            open.pop_back();
            continue;
        }
        zuNode* child = group->getChild(next++);
        if (child && gatherOne(child, false))
            if (auto* childGroup = zuGroup::dynamicCast(child)) open.emplace_back(childGroup, 0);
    }
}

void zuCollapseGeometry::compactGeometry(zuGeometryList* list)
{
    // With NO_COMPOUND the geometries stay merged but their vertex data is left alone.
    if (!list || (_compactGeometry != COMPOUND_SORT_FORMAT && _compactGeometry != COMPOUND_FORCE_FORMAT))
        return;
    for (int i = 0; i < list->getCount(); ++i) {
        zuGeometry* geometry = list->get(i);
        if (!geometry) continue;
        zuSmartPointer<zuVertexArrayHelper> helper =
            zuAdopt(zuVertexArrayHelper::_instantiateFromPool(getMemoryPool()));
        // The format is forced on each attribute before the steps below, so that they work on the
        // final vertex layout.
        if (_compactGeometry == COMPOUND_FORCE_FORMAT)
            for (int a = 0; a < geometry->getGeometryAttrCount(); ++a)
                if (auto* g = Qel::Attrs::zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(a)))
                    helper->forceFormat(g, _fieldMaskMax, _fieldMaskMin);
        // Indices and strips are resolved first, so that compactGeometryAttr gets plain primitives
        // to join.
        helper->deindex(geometry);
        helper->unStripGeometry(geometry);
        helper->compactGeometryAttr(geometry);
    }
}

ZU_CLASS(zuCollapseGeometry, zuOptBase, ZU_CONCRETE,
         ZU_FIELD(compactGeometry)
             .setDefault(int(zuCollapseGeometry::COMPOUND_SORT_FORMAT))
             .setEnum(&zuCollapseGeometry::getCOMPOUND_GEOMETRYMetaEnum),
         ZU_FIELD(fieldMaskMax).setDefault(0xFFFFFFFFu), ZU_FIELD(fieldMaskMin),
         ZU_FIELD(traversalName).setDefault("zuNodeTraversal"))

} // namespace Qel::Opt
