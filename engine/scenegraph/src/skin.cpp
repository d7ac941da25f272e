/*
 * Turns a graph with joints into a skin and draws it from matrix palettes. Extraction replaces
 * attribute sets that carry a blend matrix list, and then the model-view transforms, with select
 * nodes that hold palette indices instead of matrices. At render time the traversal functions at
 * the end look those indices up in the palettes of the current traversal, push the result, walk
 * the subtree and pop again. The two numberings differ: blend indices count the joint matrices
 * from 0, while bone indices are transform list positions plus 1. The bone editing methods
 * renumber the bone selects in place.
 */
#include <zusg/zuSkin.h>

#include <zusg/zuCommonTraversal.h>
#include <zusg/zuCompileTraversal.h>
#include <zusg/zuJoint.h>

#include "nodewalk.h"

#include <vector>

namespace Qel::Sg {

using Qel::Attrs::zuBlendMatricesAttr;
using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Utils::zuNonRefCountedMatrixObjectList;

namespace {

// Reduces the result of a subtree walk to stop or continue, so that a prune from inside a select
// ends there and does not reach the caller of the select.
ZU_TRAVERSAL_RETURN wrap(ZU_TRAVERSAL_RETURN r)
{
    return r == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
}

// The bone selects of a graph, each once.
std::vector<zuModelViewMatrixBoneSelect*> boneSelectsOf(zuNode* root)
{
    // The pointers own nothing. The list is complete before a caller edits the graph, so edits
    // cannot disturb the walk.
    std::vector<zuModelViewMatrixBoneSelect*> found;
    zuVisitNodesOnce(root, [&](zuNode* n) {
        if (auto* select = zuModelViewMatrixBoneSelect::dynamicCast(n)) found.push_back(select);
    });
    return found;
}

// Nodes reported once for a select that cannot draw.
void reportOnce(zuNode* node, bool& reported, const char* what)
{
    // The flag belongs to the node, not to the reason: once a select has reported one problem, a
    // different one later stays silent too.
    if (reported) return;
    reported = true;
    zuReportWarning("%s \"%s\": %s; its subtree is not drawn", node->getMeta()->getName(), node->getName(),
                    what);
}

} // namespace

// ---- blend matrix select ------------------------------------------------------------------------

void zuBlendMatrixSelect::setBlendMatrixIndexCount(int n)
{
    // A negative count leaves the list as it was, and so does a capacity that cannot be had.
    if (n < 0) return;
    if (!_blendMatrixIndices) _blendMatrixIndices = Qel::Core::zuAdopt(Qel::Core::zuIntList::_instantiate());
    if (n > _blendMatrixIndices->getCapacity() && !_blendMatrixIndices->setCapacity(n)) return;
    if (!_blendMatrixIndices->setCount(n)) return;
}

// Makes a loaded node usable: a missing list becomes an empty one, and negative entries become 0.
// Entries that are too large pass here, since the palette length is known only while drawing; the
// traversal function checks them then.
void zuBlendMatrixSelect::postFileRead()
{
    zuAttrSet::postFileRead();
    if (!_blendMatrixIndices) _blendMatrixIndices = Qel::Core::zuAdopt(Qel::Core::zuIntList::_instantiate());
    for (int i = 0; i < _blendMatrixIndices->getCount(); ++i) {
        if ((*_blendMatrixIndices)[i] >= 0) continue;
        zuReportWarning("blend matrix select \"%s\": palette entry %d names blend matrix %d; 0 stands in",
                        getName(), i, (*_blendMatrixIndices)[i]);
        (*_blendMatrixIndices)[i] = 0;
    }
}

// ---- bone select --------------------------------------------------------------------------------

void zuModelViewMatrixBoneSelect::postFileRead()
{
    zuGroup::postFileRead();
    // -1 is the valid way to name no bone, so anything lower, such as -5, is brought to -1.
    if (_matrixIndex >= -1) return;
    zuReportWarning("bone select \"%s\": bone %d does not exist; it names no bone", getName(), _matrixIndex);
    _matrixIndex = -1;
}

// ---- skin ---------------------------------------------------------------------------------------

bool zuSkin::incrementBoneIndices(int bone)
{
    // The result tells whether there is a graph, not whether an index changed.
    if (!_skinnedGraph) return false;
    // Makes room for a new bone at this index: with bone 2, index 1 stays, 2 becomes 3 and -1
    // still names no bone. Visiting each select once matters, because one shared by two parents
    // would otherwise move up twice.
    for (zuModelViewMatrixBoneSelect* select : boneSelectsOf(_skinnedGraph))
        if (select->getMatrixIndex() >= 0 && select->getMatrixIndex() >= bone)
            select->setMatrixIndex(select->getMatrixIndex() + 1);
    return true;
}

// Closes the gap that a bone leaves. Removing bone 3 turns index 5 into 4, leaves 2 alone, and
// dissolves the selects of bone 3 so that their children hang directly from the parents.
bool zuSkin::removeBone(int bone)
{
    if (!_skinnedGraph) return false;
    for (zuModelViewMatrixBoneSelect* select : boneSelectsOf(_skinnedGraph)) {
        if (select->getMatrixIndex() > bone) {
            select->setMatrixIndex(select->getMatrixIndex() - 1);
            continue;
        }
        if (select->getMatrixIndex() != bone) continue;
        // Holds the select while its parents let go of it; the raw pointer in the list would not
        // keep it alive.
        zuSmartPointer<zuModelViewMatrixBoneSelect> keep = select;
        if (select == _skinnedGraph.get()) {
            // The root leaves: a plain group takes its children.
            zuSmartPointer<zuGroup> root = Qel::Core::zuAdopt(zuGroup::_instantiateFromPool(getMemoryPool()));
            root->setName(select->getName());
            transferChildren(select, root);
            _skinnedGraph = root;
            continue;
        }
        // A held copy of the children, because each parent group gets the whole list and the
        // children must outlive their removal from the select at the end.
        std::vector<zuSmartPointer<zuNode>> children;
        for (int i = 0; i < select->getChildCount(); ++i) children.push_back(select->getChild(i));
        // Each pass removes one parent link, so the next parent is always at 0. In a group the
        // children take the place of the select in order: from position 2, two children land at 2
        // and 3. The place advances only after a successful insert, so a refused child leaves no
        // gap.
        while (select->getParentCount() > 0) {
            zuNode* parent = select->getParent(0);
            auto* group = zuGroup::dynamicCast(parent);
            // A parent that is no group has no child list to insert into, so only the link to it
            // is cut.
            if (!group) {
                select->removeParent(parent);
                continue;
            }
            const int at = group->getChild(select);
            group->removeChild(at);
            int place = at;
            for (auto& child : children)
                if (group->insertChild(place, child)) ++place;
        }
        while (select->getChildCount() > 0) select->removeChild(0);
    }
    return true;
}

ZU_TRAVERSAL_RETURN zuSkin::traverse(zuCommonTraversal* t)
{
    return _skinnedGraph ? t->dispatch(_skinnedGraph) : ZU_TRAVERSAL_CONTINUE;
}

void zuSkin::transferChildren(zuGroup* from, zuGroup* to)
{
    // Taking child 0 until none is left keeps the order. The smart pointer holds the child while
    // it belongs to neither group.
    while (from->getChildCount() > 0) {
        zuSmartPointer<zuNode> child = from->removeChild(0);
        if (child) to->appendChild(child);
    }
}

void zuSkin::transferParents(zuNode* from, zuNode* to)
{
    // The last parent to let go could otherwise free the node in the middle of the loop.
    zuSmartPointer<zuNode> keep = from;
    while (from->getParentCount() > 0) {
        zuNode* parent = from->getParent(0);
        if (auto* group = zuGroup::dynamicCast(parent)) {
            // The position is read before the removal, so the replacement lands in the same slot
            // and the order of the siblings survives.
            const int at = group->getChild(from);
            group->removeChild(at);
            if (at >= 0) group->insertChild(at, to);
        } else {
            from->removeParent(parent);
            to->addParent(parent);
        }
    }
}

void zuSkin::replaceNode(zuNode* old, zuNode* replacement)
{
    // Children move only when both nodes are groups; the parents move in either case.
    auto* from = zuGroup::dynamicCast(old);
    auto* to = zuGroup::dynamicCast(replacement);
    if (from && to) transferChildren(from, to);
    transferParents(old, replacement);
}

// ---- extraction ---------------------------------------------------------------------------------

bool zuSkin::findMatrixObjects(zuNonRefCountedMatrixObjectList* joints,
                               zuNonRefCountedTransformList* transforms)
{
    if (!transforms) return false;
    // Transforms that are no joints, or joints without a blending matrix, add nothing, so a
    // position in the result can be lower than the position in the transform list.
    for (int i = 0; i < transforms->getCount(); ++i)
        if (auto* joint = zuJoint::dynamicCast(transforms->get(i)))
            if (joint->getBlendingMatrix()) joints->append(joint->getBlendingMatrix());
    return true;
}

zuBlendMatrixSelect* zuSkin::computeMatrixIndices(zuAttrSet* set, zuNonRefCountedMatrixObjectList* joints)
{
    // The blend matrix lists are left out of the kept attributes, since the indices replace them.
    // If a set has several, the last one supplies the indices.
    zuVertexBlendMatrixListAttr* list = nullptr;
    zuSmartPointer<zuAttrList> kept = Qel::Core::zuAdopt(zuAttrList::_instantiateFromPool(getMemoryPool()));
    for (int i = 0; i < set->getAttrCount(); ++i) {
        zuAttr* a = set->getAttr(i);
        if (auto* l = zuVertexBlendMatrixListAttr::dynamicCast(a))
            list = l;
        else
            kept->append(a);
    }
    // Null tells the caller that the set is not skinned. Otherwise the caller adopts the new
    // select.
    if (!list) return nullptr;
    zuBlendMatrixSelect* select = zuBlendMatrixSelect::_instantiateFromPool(getMemoryPool());
    select->setName(set->getName());
    select->setAttrs(kept);
    select->setTriggerState(set->getTriggerState());
    select->setSkeletonTransform(list->getSkeletonTransform(), list->getSkeletonInverseTransform());
    select->setBlendMatrixIndexCount(list->getMatrixCount());
    bool unknown = false;
    // Each matrix is replaced by its position among the joints: with joints A, B, C, a list of C,
    // A gives 2, 0.
    for (int i = 0; i < list->getMatrixCount(); ++i) {
        const int at = joints->find(list->getMatrix(i));
        unknown = unknown || at < 0;
        select->setBlendMatrixIndex(i, at < 0 ? 0 : at);
    }
    if (unknown)
        zuReportWarning("skin \"%s\": geometry \"%s\" blends with a matrix of no joint; joint 0 stands in",
                        getName(), set->getName());
    return select;
}

bool zuSkin::extractBlendMatrices(zuNode* graph, zuCompileTraversal* t)
{
    zuSmartPointer<zuNonRefCountedMatrixObjectList> joints =
        Qel::Core::zuAdopt(zuNonRefCountedMatrixObjectList::_instantiateFromPool(getMemoryPool()));
    if (!findMatrixObjects(joints, t->getTransformList())) return false;
    // The skinned attribute sets of the graph, each once.
    std::vector<zuSmartPointer<zuAttrSet>> sets;
    // The sets are gathered first and replaced afterwards, so the walk never meets a graph that is
    // changing. Sets that are already blend matrix selects are passed over.
    zuVisitNodesOnce(graph, [&](zuNode* n) {
        auto* set = zuAttrSet::dynamicCast(n);
        if (!set || zuBlendMatrixSelect::dynamicCast(n)) return;
        for (int i = 0; i < set->getAttrCount(); ++i)
            if (zuVertexBlendMatrixListAttr::dynamicCast(set->getAttr(i))) {
                sets.push_back(set);
                return;
            }
    });
    for (auto& set : sets) {
        zuSmartPointer<zuBlendMatrixSelect> select = Qel::Core::zuAdopt(computeMatrixIndices(set, joints));
        if (!select) continue;
        replaceNode(set, select);
        // Replacing a node updates its parents, not the skin's own pointer, so a replaced root has
        // to be set here.
        if (set.get() == _skinnedGraph.get()) _skinnedGraph = select.get();
    }
    return true;
}

bool zuSkin::extractBones(zuCompileTraversal* t)
{
    zuNonRefCountedTransformList* transforms = t->getTransformList();
    if (!transforms) return false;
    for (int i = 0; i < transforms->getCount(); ++i) {
        zuSmartPointer<zuTransform> transform = transforms->get(i);
        // Skipped entries still count: if the second of three transforms has another target, the
        // first and third get bones 1 and 3.
        if (!transform || transform->getTarget() != zuTransform::MODEL_VIEW_MATRIX) continue;
        zuSmartPointer<zuModelViewMatrixBoneSelect> select =
            Qel::Core::zuAdopt(zuModelViewMatrixBoneSelect::_instantiateFromPool(getMemoryPool()));
        select->setName(transform->getName());
        // Bones start at 1 because palette entry 0 is the matrix that the traversal multiplies
        // with each bone.
        select->setMatrixIndex(i + 1);
        replaceNode(transform, select);
        if (transform.get() == _skinnedGraph.get()) _skinnedGraph = select.get();
    }
    transforms->removeAll();
    return true;
}

bool zuSkin::extractFromCompileTraversal(zuCompileTraversal* t, zuNode* graph, const char* name)
{
    if (!t) return false;
    if (name) setName(name);
    _skinnedGraph = graph;
    _bound = t->getBound();
    // Blend matrices must come first: they find the joints through the transform list, which the
    // bone step empties after taking the transforms out of the graph. If the first step fails, the
    // second does not run, but the name, graph and bound are already set.
    return extractBlendMatrices(graph, t) && extractBones(t);
}

// ---- render-traversal functions -------------------------------------------------------------------

ZU_TRAVERSAL_RETURN zuCommonTraverseModelViewMatrixBoneSelect(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* select = static_cast<zuModelViewMatrixBoneSelect*>(object);
    const zuMatrix44f* palette = t->getCurrentBoneMatrixPalette();
    const int index = select->getMatrixIndex();
    // Without a palette or a bone the subtree is skipped silently.
    if (!palette || index < 0) return ZU_TRAVERSAL_CONTINUE;
    const int length = t->getCurrentBoneMatrixPaletteLength();
    // A negative length turns the check off. With length 4, index 3 passes and 4 is reported.
    if (length >= 0 && index >= length) {
        reportOnce(select, select->_reported, "its bone lies outside the bone palette");
        return ZU_TRAVERSAL_CONTINUE;
    }
    t->pushMatrix(palette[index] * palette[0]);
    ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, select);
    t->popMatrix();
    return wrap(r);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseBlendMatrixSelect(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* select = static_cast<zuBlendMatrixSelect*>(object);
    const zuMatrix44f* palette = t->getCurrentBlendMatrixPalette();
    const int length = t->getCurrentBlendMatrixPaletteLength();
    if (!palette) {
        reportOnce(select, select->_reported, "there is no blend palette");
        return ZU_TRAVERSAL_CONTINUE;
    }
    const int n = select->getBlendMatrixIndexCount();
    // All entries are checked before anything is allocated or pushed, so the early returns leave
    // no attribute on the stack.
    for (int i = 0; i < n; ++i) {
        const int at = select->getBlendMatrixIndex(i);
        if (at < 0 || at >= length) {
            reportOnce(select, select->_reported, "a palette entry lies outside the blend palette");
            return ZU_TRAVERSAL_CONTINUE;
        }
    }
    zuBlendMatricesAttr* matrices = t->getBlendMatricesAttrPool()->allocate();
    if (!matrices->resize(n)) return ZU_TRAVERSAL_PRUNE; // no room: not drawn with wrong bones
    for (int i = 0; i < n; ++i) matrices->getEntry(i) = palette[select->getBlendMatrixIndex(i)];
    const int handle = zuAttrStackManager::getAttrHandle(zuBlendMatricesAttr::getClassMeta(), 0);
    zuAttrStackManager* stack = t->getAttrStackManager();
    // The push must precede the attribute set traversal, which draws with these matrices, and the
    // pop follows whatever that returns, even a stop.
    stack->fastPushAttr(matrices, handle);
    ZU_TRAVERSAL_RETURN r = zuCommonTraverseAttributeSet(t, select);
    stack->fastPopAttr(handle);
    return wrap(r);
}

// The defaults fit the code above: both skeleton transforms start as the identity, and a new bone
// select starts at -1, which names no bone.
ZU_CLASS(
    zuBlendMatrixSelect, zuAttrSet, ZU_CONCRETE, ZU_FIELD(blendMatrixIndices).created(),
    ZU_FIELD(skeletonTransform).setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
    ZU_FIELD(skeletonInverseTransform)
        .setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))
ZU_CLASS(zuModelViewMatrixBoneSelect, zuGroup, ZU_CONCRETE, ZU_FIELD(matrixIndex).setDefault(-1))
ZU_CLASS(zuModelViewMatrixBoneSelectList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuSkin, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(skinnedGraph), ZU_FIELD(bound))
ZU_CLASS(zuSkinList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
