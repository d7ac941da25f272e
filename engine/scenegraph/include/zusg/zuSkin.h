// Skins: the skinned geometry of a character and the two selector nodes
// that tie it to the matrices a skeleton computes each frame. A blend
// matrix select picks the palette of its vertex-blended subtree out of the
// actor's blend matrices; a bone select draws its subtree rigidly with one
// bone's matrix.
#pragma once

#include <zucore/zuVolume.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuGroup.h>
#include <zusg/zuTransform.h>

namespace Qel::Sg {

class zuCommonTraversal;
class zuCompileTraversal;

// Palette entry i of the subtree is the actor's blend matrix
// _blendMatrixIndices[i]. The two skeleton matrices are kept as they come
// from the vertex-blend list they replace (identity until set).
class zuBlendMatrixSelect : public zuAttrSet {
    ZU_DECLARE_CLASS(zuBlendMatrixSelect)
public:
    void setSkeletonTransform(const zuMatrix44f& transform, const zuMatrix44f& inverse)
    {
        _skeletonTransform = transform;
        _skeletonInverseTransform = inverse;
    }
    void getSkeletonTransform(const zuMatrix44f*& transform, const zuMatrix44f*& inverse) const
    {
        transform = &_skeletonTransform;
        inverse = &_skeletonInverseTransform;
    }
    Qel::Core::zuIntList* getBlendMatrixIndices() const { return _blendMatrixIndices; }
    void setBlendMatrixIndices(Qel::Core::zuIntList* l) { _blendMatrixIndices = l; }
    int getBlendMatrixIndexCount() const { return _blendMatrixIndices ? _blendMatrixIndices->getCount() : 0; }
    // Storage grows only past its capacity; new entries are not cleared.
    void setBlendMatrixIndexCount(int n);
    int getBlendMatrixIndex(int i) const { return (*_blendMatrixIndices)[i]; }
    void setBlendMatrixIndex(int i, int value) { (*_blendMatrixIndices)[i] = value; }

    // Entries below 0 are reported and set to 0.
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, blendMatrixIndices);
    ZU_FIELD_HANDLE(Matrix44f, skeletonTransform);
    ZU_FIELD_HANDLE(Matrix44f, skeletonInverseTransform);

    // Set once the node was found unable to draw and said so.
    bool _reported;

protected:
    zuSmartPointer<Qel::Core::zuIntList> _blendMatrixIndices;
    zuMatrix44f _skeletonTransform;
    zuMatrix44f _skeletonInverseTransform;
};

// Draws its children with bones[_matrixIndex] x bones[0] of the current
// bone palette; -1 (the default) names no bone.
class zuModelViewMatrixBoneSelect : public zuGroup {
    ZU_DECLARE_CLASS(zuModelViewMatrixBoneSelect)
public:
    int getMatrixIndex() const { return _matrixIndex; }
    void setMatrixIndex(int i) { _matrixIndex = i; }

    // An index below -1 is reported and set to -1.
    void postFileRead() override;

    ZU_FIELD_HANDLE(Int, matrixIndex);

    // Set once the node was found unable to draw and said so.
    bool _reported;

protected:
    int32_t _matrixIndex;
};

class zuModelViewMatrixBoneSelectList : public Qel::Core::zuTObjectList<zuModelViewMatrixBoneSelect> {
    ZU_DECLARE_CLASS(zuModelViewMatrixBoneSelectList)
};

// The skinned graph of one character and its bound.
class zuSkin : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuSkin)
public:
    zuNode* getSkinnedGraph() const { return _skinnedGraph; }
    void setSkinnedGraph(zuNode* g) { _skinnedGraph = g; }
    Qel::Math::zuAABox* getBound() const { return _bound; }
    void setBound(Qel::Math::zuAABox* b) { _bound = b; }

    // Raises by one every bone select's index at or above `bone` (after a
    // bone was inserted there); false without a graph.
    bool incrementBoneIndices(int bone);
    // After bone `bone` was removed: bone selects above it move down by
    // one; a select of that bone leaves the graph, its children taking its
    // place in each parent. False without a graph.
    bool removeBone(int bone);
    // Dispatches the skinned graph; CONTINUE without one.
    ZU_TRAVERSAL_RETURN traverse(zuCommonTraversal* t);

    // Takes `graph` as the skin: skinned attribute sets become blend
    // matrix selects, model-view transforms become bone selects. The
    // compile traversal must have walked `graph`.
    bool extractFromCompileTraversal(zuCompileTraversal* t, zuNode* graph, const char* name);

    ZU_FIELD_HANDLE(ObjectRef, skinnedGraph);
    ZU_FIELD_HANDLE(ObjectRef, bound);

protected:
    static void transferChildren(zuGroup* from, zuGroup* to);
    static void transferParents(zuNode* from, zuNode* to);
    static void replaceNode(zuNode* old, zuNode* replacement);
    // The blend matrix select standing for `set`, or null when it holds no
    // vertex-blend matrix list. Matrices not among `joints` map to 0 (with
    // a warning naming the set).
    zuBlendMatrixSelect* computeMatrixIndices(zuAttrSet* set,
                                              Qel::Utils::zuNonRefCountedMatrixObjectList* joints);
    bool extractBones(zuCompileTraversal* t);
    static bool findMatrixObjects(Qel::Utils::zuNonRefCountedMatrixObjectList* joints,
                                  zuNonRefCountedTransformList* transforms);
    bool extractBlendMatrices(zuNode* graph, zuCompileTraversal* t);

    zuSmartPointer<zuNode> _skinnedGraph;
    zuSmartPointer<Qel::Math::zuAABox> _bound;
};

class zuSkinList : public Qel::Core::zuTObjectList<zuSkin> {
    ZU_DECLARE_CLASS(zuSkinList)
};

// Render-traversal functions. A bone select outside an actor (no bone
// palette), with a negative index or one past the palette hides its
// subtree. A blend matrix select without a blend palette, or with an index
// past it, draws nothing (each reported once per node).
ZU_TRAVERSAL_RETURN zuCommonTraverseModelViewMatrixBoneSelect(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseBlendMatrixSelect(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
