/*
 * Gives the vertex blend matrix lists of one skeleton the same content, so that its geometries can
 * share one set of bone matrices. For each topmost joint, apply empties _matrices, fillMatrixList
 * gathers the skeleton's blending matrices there in address order, and combineMatrixLists
 * renumbers the blend indices of the vertex arrays and then rewrites the lists. The steps must run
 * in this order, because the new indices are positions in the finished _matrices.
 */
#include <zuoptext/zuCombineVertexBlendMatrixListAttrs.h>

#include <zuopt/zuIterateGraph.h>

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuMatrixAttrs.h>
#include <zusg/zuJoint.h>

#include <functional>
#include <set>
#include <vector>

namespace Qel::OptExtension {

using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuObject;
using Qel::Gfx::zuVertexArray;
using Qel::Sg::zuGroup;
using Qel::Sg::zuJoint;

namespace {
// The one order used for both adding to _matrices and searching it; a different order in either
// place would make the search miss matrices.
int compareAddresses(const zuObject* a, const zuObject* b)
{
    // std::less orders unrelated pointers consistently, which the plain < operator does not
    // promise.
    std::less<const zuObject*> less;
    return less(a, b) ? -1 : (less(b, a) ? 1 : 0);
}

// A list attribute met in one combination and the positions of its matrices
// in the combined list.
struct Recorded {
    // Table entry i is the new position of the list's old matrix i. With a list {B, D} and a
    // combined list {A, B, C, D} the table is {1, 3}, so blend index 1 becomes 3.
    zuVertexBlendMatrixListAttr* list;
    std::vector<int> table;
};
} // namespace

// Collects the nearest nodes of the type below the start node. The start node itself is not
// tested, and a match is not searched further, so deeper matches need another call from that
// match.
void zuCombineVertexBlendMatrixListAttrs::findNodes(zuNode* node, const zuMetaObject* type,
                                                    Qel::Sg::zuNodeList* list)
{
    // Groups still to search, in an explicit stack, children in order.
    std::vector<std::pair<zuGroup*, int>> stack;
    if (auto* g = zuGroup::dynamicCast(node)) stack.emplace_back(g, 0);
    while (!stack.empty()) {
        auto& [group, next] = stack.back();
        if (next >= group->getChildCount()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before a child group is pushed: the push may reallocate the stack
        // and leave both references dangling.
        zuNode* child = group->getChild(next++);
        if (!child) continue;
        if (child->isOfType(type))
            list->append(child);
        else if (auto* g = zuGroup::dynamicCast(child))
            stack.emplace_back(g, 0);
    }
}

// Walks a whole skeleton joint by joint: findNodes gives the next joints below each one, also
// through groups that are not joints. A joint without a blending matrix adds nothing, but its
// joints below are still visited.
void zuCombineVertexBlendMatrixListAttrs::fillMatrixList(zuJoint* joint)
{
    std::vector<zuJoint*> todo{joint};
    while (!todo.empty()) {
        zuJoint* j = todo.back();
        todo.pop_back();
        if (!j) continue;
        if (j->getBlendingMatrix()) _matrices->sortedAdd(j->getBlendingMatrix(), &compareAddresses);
        zuSmartPointer<Qel::Sg::zuNodeList> below = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
        findNodes(j, zuJoint::getClassMetaSafe(), below);
        // Pushed from last to first, so that the stack gives the joints back in child order.
        for (int i = below->getCount() - 1; i >= 0; --i) todo.push_back(zuJoint::dynamicCast(below->get(i)));
    }
}

void zuCombineVertexBlendMatrixListAttrs::combineMatrixLists(zuNode* root)
{
    // Lives for one skeleton only, as the tables hold positions in the present content of
    // _matrices.
    std::vector<Recorded> recorded; // sorted by list address
    std::set<const zuVertexArray*> renumbered;
    zuSmartPointer<Qel::Opt::zuIterateAttr> walk =
        zuAdopt(Qel::Opt::zuIterateAttr::_instantiateFromPool(getCreationMemoryPool()));
    const zuMetaObject* geometryType = Qel::Sg::zuGeometry::getClassMetaSafe();
    for (zuNode* n = walk->beginOfType(root, geometryType); n; n = walk->getNextOfType(geometryType)) {
        auto* geometry = static_cast<Qel::Sg::zuGeometry*>(n);
        for (int a = 0; a < geometry->getAttrCount(); ++a) {
            auto* attribute = Qel::Attrs::zuGeometryAttr::dynamicCast(geometry->getAttr(a));
            zuVertexArray* array = attribute ? attribute->getVertexArray() : nullptr;
            // Geometry that is not blended has no indices to renumber, so its list is not looked
            // at.
            if (!array || array->getBlendIndexCount() == 0) continue;
            walk->validateAttrStack();
            auto* list = zuVertexBlendMatrixListAttr::dynamicCast(
                walk->getTopAttr(zuVertexBlendMatrixListAttr::getClassMetaSafe()));
            if (!list) continue;
            // Finds the list's record, or the place where a new one keeps the vector sorted. A
            // list shared by several geometries thus gets its table once.
            auto at = std::lower_bound(
                recorded.begin(), recorded.end(), list,
                [](const Recorded& r, const auto* l) { return std::less<const void*>()(r.list, l); });
            if (at == recorded.end() || at->list != list) {
                Recorded r{list, {}};
                for (int j = 0; j < list->getMatrixCount(); ++j) {
                    const int position = _matrices->sortedFind(list->getMatrix(j), &compareAddresses);
                    // Stopping here leaves the table shorter than the list, which is how the test
                    // below recognises a foreign matrix.
                    if (position < 0) break;
                    r.table.push_back(position);
                }
                // A matrix outside the combined list: the list belongs to another skeleton.
                if (int(r.table.size()) != list->getMatrixCount()) continue;
                at = recorded.insert(at, std::move(r));
            }
            // A vertex array drawn under several paths is renumbered once.
            if (!renumbered.insert(array).second) continue;
            // When the component cannot be opened the pointer is null and the loop does nothing.
            auto* indices = static_cast<uint8_t*>(
                array->openComponent(zuVertexArray::kBlendIndexComponent, zuVertexArray::kReadWrite));
            // The indices of all vertices are treated as one run: 100 vertices with 4 indices each
            // give 400 slots.
            const size_t slots = size_t(array->getVertexCount()) * size_t(array->getBlendIndexCount());
            bool reported = false;
            for (size_t k = 0; indices && k < slots; ++k) {
                if (indices[k] < at->table.size()) {
                    indices[k] = uint8_t(at->table[indices[k]]);
                } else if (!reported) {
                    // An index the list does not hold is left as it is.
                    reported = true;
                    printf(
                        "zuCombineVertexBlendMatrixListAttrs: \"%s\" attr%d: blend index %d is outside its "
                        "matrix list of %d; left as it is\n",
                        geometry->getName(), a, int(indices[k]), int(at->table.size()));
                }
            }
            array->finish();
        }
    }
    // Only now are the old matrices overwritten, since the tables were built from the old order.
    // Lists of other skeletons were not recorded and keep their content.
    for (const Recorded& r : recorded) {
        r.list->setMatrixCount(_matrices->getCount());
        for (int j = 0; j < _matrices->getCount(); ++j) r.list->setMatrix(j, _matrices->get(j));
    }
}

bool zuCombineVertexBlendMatrixListAttrs::apply(zuSmartPointer<zuNode>& root)
{
    if (!root) return false;
    zuSmartPointer<Qel::Sg::zuNodeList> joints = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
    findNodes(root, zuJoint::getClassMetaSafe(), joints);
    for (int i = 0; i < joints->getCount(); ++i) {
        // Emptied for each topmost joint, so that the matrices of separate skeletons do not mix.
        _matrices->removeAll();
        fillMatrixList(zuJoint::dynamicCast(joints->get(i)));
        combineMatrixLists(root);
    }
    return true;
}

ZU_CLASS(zuCombineVertexBlendMatrixListAttrs, Qel::Opt::zuOptBase, ZU_CONCRETE,
         ZU_FIELD(matrices).created().runTime())

} // namespace Qel::OptExtension
