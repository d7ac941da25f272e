// Animation databases: skeletons, animations and skins extracted from a
// character graph, and bone edits that keep a skeleton, the skins and the
// animations' bindings in step.
#include <zusg/zuAnimationDatabase.h>
#include <zusg/zuCompileTraversal.h>

namespace Qel::Sg {

using Qel::Core::zuAdopt;

namespace {

// A new object of class T made from one walk of `graph`; it joins `list`
// only when `fill` succeeds.
template <class T, class List, class Fill>
bool extractInto(zuNode* graph, zuSmartPointer<T>& result, zuCompileTraversal* t, List* list, Fill fill)
{
    // The result is cleared before the argument checks, so a refused call never leaves the caller
    // with an object from an earlier extraction.
    result = nullptr;
    if (!graph || !t || !list) return false;
    // The reset comes before the walk because the traversal may have been used before, and its old
    // records would otherwise mix with those of this graph.
    t->reset();
    // An identity view matrix keeps any camera out of the matrices gathered, so they depend on the
    // graph alone.
    t->setViewMatrix(zuMatrix44f::identity());
    t->apply(graph);
    result = zuAdopt(T::_instantiateFromPool(list->getMemoryPool()));
    // When the fill fails, result still points to the new object while the list does not hold it,
    // so callers must go by the returned bool and not by the pointer.
    if (!fill(result.get())) return false;
    list->append(result.get());
    return true;
}

// A compile traversal of the database's own, without a visual context.
zuSmartPointer<zuCompileTraversal> ownTraversal(Qel::Core::zuMemoryPool* pool)
{
    zuSmartPointer<zuCompileTraversal> t = zuAdopt(zuCompileTraversal::_instantiateFromPool(pool));
    t->setVisualContext(nullptr);
    return t;
}

} // namespace

// ---- extraction ---------------------------------------------------------------------------------

bool zuAnimationDatabase::extractSkeletonFromGraph(zuNode* graph, zuSmartPointer<zuSkeleton>& result,
                                                   const char* name, zuCompileTraversal* t)
{
    return extractInto(graph, result, t, _skeletonList.get(),
                       [&](zuSkeleton* s) { return s->extractFromCompileTraversal(t, name); });
}

bool zuAnimationDatabase::extractSkeletonFromGraph(zuNode* graph, zuSmartPointer<zuSkeleton>& result,
                                                   const char* name)
{
    // The temporary smart pointer lives until the end of the full expression, so the traversal
    // stays alive for the whole inner call.
    return extractSkeletonFromGraph(graph, result, name, ownTraversal(getMemoryPool()));
}

bool zuAnimationDatabase::extractAnimationFromGraph(zuNode* graph, zuSmartPointer<zuAnimation>& result,
                                                    const char* name, zuCompileTraversal* t)
{
    return extractInto(graph, result, t, _animationList.get(),
                       [&](zuAnimation* a) { return a->extractFromCompileTraversal(t, name); });
}

bool zuAnimationDatabase::extractAnimationFromGraph(zuNode* graph, zuSmartPointer<zuAnimation>& result,
                                                    const char* name)
{
    return extractAnimationFromGraph(graph, result, name, ownTraversal(getMemoryPool()));
}

bool zuAnimationDatabase::extractSkinFromGraph(zuNode* graph, zuSmartPointer<zuSkin>& result,
                                               const char* name, zuCompileTraversal* t)
{
    return extractInto(graph, result, t, _skinList.get(),
                       [&](zuSkin* s) { return s->extractFromCompileTraversal(t, graph, name); });
}

bool zuAnimationDatabase::extractSkinFromGraph(zuNode* graph, zuSmartPointer<zuSkin>& result,
                                               const char* name)
{
    return extractSkinFromGraph(graph, result, name, ownTraversal(getMemoryPool()));
}

// ---- bone edits ---------------------------------------------------------------------------------

bool zuAnimationDatabase::insertBone(zuSkeleton* skeleton, const char* name, int parent,
                                     const zuVec3f& translation)
{
    // Only a skeleton listed in this database can be edited, because the skins, animations and
    // combiners that must follow the edit are looked up in the same database.
    if (!skeleton || _skeletonList->find(skeleton) < 0) return false;
    // The count is read before the insertion, since newIndex maps the old bone numbers and needs
    // one entry for each of them.
    const int n = skeleton->getBoneCount();
    // The parent must be an existing bone, so this call cannot add a root. The skeleton's own
    // insertion is tried last, and nothing else has changed if it refuses.
    if (parent < 0 || parent >= n || !skeleton->insertBone(name, parent, translation)) return false;
    std::vector<int> newIndex(static_cast<size_t>(n));
    // The new bone takes the place right after its parent and later bones move up by one. With
    // four bones and parent 1 the map is 0, 1, 3, 4, which leaves number 2 to the new bone.
    for (int i = 0; i < n; ++i) newIndex[size_t(i)] = i <= parent ? i : i + 1;
    followBoneEdit(skeleton, newIndex, parent + 1, -1);
    return true;
}

bool zuAnimationDatabase::removeBone(zuSkeleton* skeleton, int bone)
{
    if (!skeleton || _skeletonList->find(skeleton) < 0) return false;
    const int n = skeleton->getBoneCount();
    // Bone 0 can go only when it is the last bone left; otherwise the remaining bones would lose
    // their root.
    if (bone < 0 || bone >= n || (bone == 0 && n > 1)) return false;
    // A bone with a blend matrix index other than -1 is refused, before anything has been changed.
    if (skeleton->getBoneInfo(bone)->getBlendMatrixIndex() != -1) return false;
    if (!skeleton->removeBone(bone)) return false;
    std::vector<int> newIndex(static_cast<size_t>(n));
    // The removed bone maps to -1 and later bones move down by one. With four bones and bone 1
    // removed the map is 0, -1, 1, 2.
    for (int i = 0; i < n; ++i) newIndex[size_t(i)] = i < bone ? i : i == bone ? -1 : i - 1;
    followBoneEdit(skeleton, newIndex, -1, bone);
    return true;
}

bool zuAnimationDatabase::removeBone(zuSkeleton* skeleton, const char* name)
{
    // A negative index from the name search is turned down by the range test of the other
    // overload.
    return skeleton && removeBone(skeleton, skeleton->findBoneIndex(name));
}

// Runs after the skeleton itself has changed and carries the new numbering to its dependents.
// Callers pass either grown or removed as a bone number and the other as -1, which switches that
// step off.
void zuAnimationDatabase::followBoneEdit(zuSkeleton* skeleton, const std::vector<int>& newIndex, int grown,
                                         int removed)
{
    for (int i = 0, n = _skinList->getCount(); i < n; ++i) {
        zuSkin* skin = getSkin(i);
        if (!skin) continue;
        if (grown >= 0) skin->incrementBoneIndices(grown);
        if (removed >= 0) skin->removeBone(removed);
    }
    for (int i = 0, n = _animationList->getCount(); i < n; ++i) {
        zuAnimation* a = getAnimation(i);
        if (!a) continue;
        zuAnimationBindingList* bindings = a->getBindingList();
        for (int k = 0, count = bindings->getCount(); k < count; ++k) {
            zuAnimationBinding* b = bindings->get(k);
            // An animation can hold bindings to several skeletons, so only those of the edited one
            // are renumbered; the size passed is the bone count before the edit.
            if (b && b->getHierarchy() == skeleton) b->renumberBones(newIndex.data(), int(newIndex.size()));
        }
        // Rebinding waits until the inner loop has renumbered the bindings, so that it works on
        // the new bone numbers.
        a->rebind();
    }
    for (int i = 0, n = _combinerList->getCount(); i < n; ++i) {
        zuAnimationCombiner* c = _combinerList->get(i);
        // A combiner on this skeleton is configured again with the same pointer, because the
        // skeleton behind it now has a different number of bones.
        if (c && c->getAnimationHierarchy() == skeleton) c->configure(skeleton);
    }
}

} // namespace Qel::Sg
