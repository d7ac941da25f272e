/*
 * Replaces joints that no vertex refers to with plain transforms, keeping their place, matrix and
 * children. apply first collects the blending matrices that geometry in the whole graph uses, then
 * walks the graph and swaps each unlocked joint whose matrix is not among them. The collection
 * must be complete before the first swap, because a geometry anywhere in the graph may need a
 * joint.
 */
#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuRemoveJoints.h>

#include <zucore/zuMatrixAttrs.h>
#include <zucore/zuReport.h>
#include <zusg/zuAttrSet.h>

#include <algorithm>
#include <array>
#include <functional>

namespace Qel::Opt {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuJoint;
using Qel::Sg::zuTransform;
using Qel::Utils::zuMatrixObject;

namespace {
// The blend indices (one byte each) that the geometry's vertices hold.
std::array<bool, 256> usedBlendIndices(const zuGeometry* geometry, bool& any)
{
    // One flag for each value a byte can hold, so no index needs a range check. Weights are not
    // looked at: an index in a slot with weight 0 still counts as used and keeps its joint.
    std::array<bool, 256> used{};
    any = false;
    for (int a = 0; a < geometry->getAttrCount(); ++a) {
        const auto* attr = zuGeometryAttr::dynamicCast(geometry->getAttr(a));
        const auto* va = attr ? attr->getVertexArray() : nullptr;
        if (!va) continue;
        int slots = va->getBlendIndexCount();
        for (int v = 0; v < va->getVertexCount(); ++v)
            for (int s = 0; s < slots; ++s) used[va->getBlendIndex(v, s)] = any = true;
    }
    return used;
}
} // namespace

std::vector<const zuMatrixObject*> zuRemoveJoints::collectUsedMatrices(zuNode* root)
{
    std::vector<const zuMatrixObject*> matrices;
    zuSmartPointer<zuIterateAttr> it = zuAdopt(zuIterateAttr::_instantiate());
    const zuMetaObject* listType = zuVertexBlendMatrixListAttr::getClassMetaSafe();
    for (zuNode* n = it->begin(root); n; n = it->getNext()) {
        const zuGeometry* geometry = zuGeometry::dynamicCast(n);
        if (!geometry) continue;
        bool any = false;
        std::array<bool, 256> used = usedBlendIndices(geometry, any);
        if (!any) continue;
        it->validateAttrStack();
        const auto* list = static_cast<const zuVertexBlendMatrixListAttr*>(it->getTopAttr(listType));
        if (!list) continue;
        bool beyond = false;
        for (int index = 0; index < 256; ++index) {
            if (!used[size_t(index)]) continue;
            // With 20 matrices, index 25 has no matrix to mark and only leads to the warning after
            // the loop.
            if (index >= list->getMatrixCount())
                beyond = true;
            else if (const zuMatrixObject* m = list->getMatrix(index))
                matrices.push_back(m);
        }
        if (beyond)
            zuReportWarning("geometry \"%s\": blend indices beyond its %d blending matrices are ignored",
                            geometry->getName(), list->getMatrixCount());
    }
    // Sorted for the binary search in apply, which must use the same comparison. std::less gives a
    // total order even for pointers to unrelated objects, which a plain < does not promise.
    std::sort(matrices.begin(), matrices.end(), std::less<const zuMatrixObject*>());
    matrices.erase(std::unique(matrices.begin(), matrices.end()), matrices.end());
    return matrices;
}

zuSmartPointer<zuTransform> zuRemoveJoints::makeTransformFor(zuJoint* joint, zuMemoryPool* pool)
{
    zuSmartPointer<zuTransform> transform = zuAdopt(zuTransform::_instantiateFromPool(pool));
    transform->setName(joint->getName());
    transform->setTransformSource(joint->getTransformSource());
    *transform->getMatrix() = *joint->getMatrix();
    transform->setFlags(joint->getFlags());
    // The children are moved, not copied, and the joint ends up empty. The smart pointer keeps
    // each child alive between the two parents.
    while (joint->getChildCount() > 0) {
        zuSmartPointer<zuNode> child = joint->removeChild(0);
        transform->appendChild(child);
    }
    return transform;
}

bool zuRemoveJoints::apply(zuSmartPointer<zuNode>& root)
{
    std::vector<const zuMatrixObject*> used = collectUsedMatrices(root);
    const zuMetaObject* jointType = zuJoint::getClassMetaSafe();
    zuSmartPointer<zuIterateGraph> it = zuAdopt(zuIterateGraph::_instantiate());
    for (zuNode* n = it->begin(root); n; n = it->getNext()) {
        // Only exact joints are replaced; a class derived from the joint stays.
        if (n->getType() != jointType) continue;
        auto* joint = static_cast<zuJoint*>(n);
        // A joint without a blending matrix is never found here, since null matrices are not
        // collected, and so it is replaced unless locked.
        if (std::binary_search(used.begin(), used.end(), joint->getBlendingMatrix(),
                               std::less<const zuMatrixObject*>()))
            continue;
        if (_lockInterface && _lockInterface->isLocked(joint)) continue;
        // Keeps the joint alive while its replacement is built and put in.
        zuSmartPointer<zuJoint> held(joint);
        zuSmartPointer<zuTransform> transform = makeTransformFor(joint, getCreationMemoryPool());
        // Depth 1 is the root itself, so the caller's pointer has to move to the new node as well.
        if (it->getCurrentDepth() == 1) root = transform;
        it->replaceCurrentNode(transform);
    }
    return true;
}

ZU_CLASS(zuRemoveJoints, zuOptBase, ZU_CONCRETE)

} // namespace Qel::Opt
