// The actor scaling pass: scales all actor data of an animation database by
// one factor - the vertex positions of the skins' geometry, the skeletons'
// rest translations and inverse joint matrices, the animations'
// translations - so that every actor plays its animations at that scale.
// Objects shared by several owners (vertex arrays, translation lists) are
// scaled once. Skin bounds and the bounds of the skinned graphs' nodes are
// scaled too.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuAnimationDatabase.h>

#include <unordered_set>

namespace Qel::Attrs {
class zuGeometryAttr;
}

namespace Qel::Sg {
class zuGeometry;
class zuGeometryList;
} // namespace Qel::Sg

namespace Qel::Opt {

class zuScaleActors : public zuOptBase {
    ZU_DECLARE_CLASS(zuScaleActors)
public:
    // An animation database is scaled (true); any other info: false.
    bool applyInfo(zuInfo* info) override;
    // Works only on animation databases.
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    // True exactly for an animation database.
    bool canOptimize(zuInfo* info) override;
    bool configure(int) override { return true; }

    float getScale() const { return _scale; }
    void setScale(float s) { _scale = s; }
    Qel::Sg::zuGeometryList* getSkinGeometryList() const { return _skinGeometryList; }

    ZU_FIELD_HANDLE(Float, scale);
    ZU_FIELD_HANDLE(ObjectRef, skinGeometryList);

protected:
    // Empties the work list and fills it with the geometries of the skins'
    // graphs, each once, children before their group.
    void collectGeometriesInSkins(Qel::Sg::zuAnimationDatabase* database);
    void collectGeometriesInGraph(zuNode* root);
    void scaleGeometry(Qel::Sg::zuGeometry* geometry, float s);
    // Every vertex position of the attribute's vertex array (an array
    // already scaled in this run is left alone).
    void scaleGeometryAttr(Qel::Attrs::zuGeometryAttr* attr, float s);
    // Rest translations, and the translation of each inverse joint's
    // inverse (the bind pose).
    void scaleSkeleton(Qel::Sg::zuSkeleton* skeleton, float s);
    // The translations of every track: key-frame sequences (translation
    // keys, their control points, the centre of rotation and a packed
    // copy), 16-bit packed sequences (their translation decoding), and a
    // constant translation the animation plays. Other sources are left
    // with a message naming the track.
    void scaleAnimation(Qel::Sg::zuAnimation* animation, float s);
    // The translations of a key-frame or packed source; false, nothing
    // changed, for a source of another class.
    bool scaleSource(Qel::Sg::zuTransformSource* source, float s);
    // What moves the skin's vertices inside its graph: each transform and
    // joint (matrix, source and a joint's bind pose; texture transforms
    // stay) and each blend-matrix select's skeleton matrices, each once.
    void scaleSkinnedGraph(Qel::Sg::zuSkin* skin, float s);
    // The bounds of the skinned graph's nodes and the skin's bound.
    void scaleBounds(Qel::Sg::zuSkin* skin, float s);

    float _scale;
    zuSmartPointer<Qel::Sg::zuGeometryList> _skinGeometryList;

private:
    // Objects already scaled in this run (shared ones are scaled once): a
    // set that applyInfo holds while it runs (fields of engine objects are
    // not constructed, so the set is not one).
    std::unordered_set<const void*>* _scaled;
    // True the first time `object` is met in this run.
    bool firstTime(const void* object) { return object && (!_scaled || _scaled->insert(object).second); }
};

} // namespace Qel::Opt
