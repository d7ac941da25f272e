// Passes that simplify key-framed transforms. zuConvertTransform turns a
// transform whose key-frame sequence never changes into a static matrix,
// drops channels that are constant and neutral, removes key frames that
// repeat both neighbours and makes the remaining channels interpolate
// LINEAR. zuRemoveCenterOfRotation rewrites the key-framed tracks of an
// animation database that rotate about a centre other than the bone's
// origin: the centre becomes an extra bone "<track>_CoR" below the bone
// with a constant offset, so nothing needs a centre of rotation afterwards.
#pragma once

#include <zuopt/zuOptPassBases.h>
#include <zusg/zuAnimationDatabase.h>

#include <vector>

namespace Qel::Opt {

class zuConvertTransform : public zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuConvertTransform)
public:
    // Tolerances are not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Every zuTransform (derived classes too) is dispatched.
    bool preTraverse() override;
    // A transform whose source is a key-frame sequence: no keys, the source
    // goes; one key or no varying channel, key 0 becomes the transform's
    // matrix and the source goes; else repeated key frames are removed
    // (shared lists copied first), constant neutral channels dropped and
    // the rest made LINEAR. Always RECURSE_TREE.
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;

    float getCenterOfRotationMax() const { return _centerOfRotationMax; }
    void setCenterOfRotationMax(float v) { _centerOfRotationMax = v; }
    float getScaleMax() const { return _scaleMax; }
    void setScaleMax(float v) { _scaleMax = v; }
    float getTransMax() const { return _transMax; }
    void setTransMax(float v) { _transMax = v; }
    float getRotMax() const { return _rotMax; }
    void setRotMax(float v) { _rotMax = v; }
    float getEulerMax() const { return _eulerMax; }
    void setEulerMax(float v) { _eulerMax = v; }

    // The channels of `sequence` whose key frames differ from key frame 0
    // beyond the pass's tolerances.
    unsigned char varyingChannels(const Qel::Sg::zuTransformSequence1_5* sequence) const;

    ZU_FIELD_HANDLE(Float, centerOfRotationMax);
    ZU_FIELD_HANDLE(Float, scaleMax);
    ZU_FIELD_HANDLE(Float, transMax);
    ZU_FIELD_HANDLE(Float, rotMax);
    ZU_FIELD_HANDLE(Float, eulerMax);

protected:
    float _centerOfRotationMax;
    float _scaleMax;
    float _transMax;
    float _rotMax;
    float _eulerMax;
};

class zuRemoveCenterOfRotation : public zuOptBase {
    ZU_DECLARE_CLASS(zuRemoveCenterOfRotation)
public:
    using zuOptBase::canOptimize;
    // An animation database: removeCORFromAnimation for every skeleton and
    // animation; true. Any other info: false.
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    bool canOptimize(zuInfo* info) override
    {
        return Qel::Sg::zuAnimationDatabase::dynamicCast(info) != nullptr;
    }
    bool configure(int) override { return true; }

    // Each track of `animation` whose key-frame sequence has a centre of
    // rotation c gets a bone "<track>_CoR" below its bone (inserted into
    // the skeleton when missing: the bone's children, blend matrix and bone
    // selects move to it and every animation of the database is bound
    // again) with a constant track -c, and c moves into the key frames'
    // translations. A track that the animation binds to no bone of the
    // skeleton is skipped with a warning. Always true.
    bool removeCORFromAnimation(Qel::Sg::zuSkeleton* skeleton, Qel::Sg::zuAnimation* animation,
                                Qel::Sg::zuSkinList* skins);

protected:
    // removeCORFromAnimation over several skeletons: each skeleton that
    // binds a track gets its centre bone before the centre moves into the
    // track's key frames (the rest translation is the first such
    // skeleton's).
    void removeCentres(const std::vector<Qel::Sg::zuSkeleton*>& skeletons, Qel::Sg::zuAnimation* animation,
                       Qel::Sg::zuSkinList* skins);

    // The database being worked on, during applyInfo (not a field).
    Qel::Sg::zuAnimationDatabase* _database;
};

} // namespace Qel::Opt
