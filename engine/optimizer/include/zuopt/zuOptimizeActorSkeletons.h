// The skeleton optimisation pass: makes the skeletons of an animation
// database smaller.
// - A joint (a bone with a blend matrix) that no skinned vertex references
//   becomes a plain bone: its inverse joint matrix leaves the skeleton,
//   higher joint indices move down by one in the skeletons and in every
//   blend-matrix select's palette (entries naming the joint become 0).
//   Vertices reference joints through the palette of the blend-matrix select
//   above them, or through the vertex-blend matrix list in force above them
//   (each matrix found as the blending matrix of a joint node of the skin
//   named like a bone; when a referenced matrix cannot be placed, every
//   joint counts as referenced).
// - A plain bone that no bone select of a skin draws with, that is not
//   flagged to stay (flag 64), that no animation drives through a transform
//   source and whose children no animation drives through one either, is
//   removed. Its static transform is folded into its children's tracks in
//   every animation (each child track then carries its translation) and
//   into their rest translations, so the animations play the same.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuAnimationDatabase.h>

#include <unordered_map>

namespace Qel::Utils {
class zuMatrixObject;
}

namespace Qel::Opt {

class zuOptimizeActorSkeletons : public zuOptBase {
    ZU_DECLARE_CLASS(zuOptimizeActorSkeletons)
public:
    // The flag of a bone that must stay in its skeleton.
    static constexpr int kKeepBoneFlag = 64;

    // An animation database: the joint conversion, then the bone removal,
    // each when switched on; true. Any other info: false.
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    // True exactly for an animation database.
    bool canOptimize(zuInfo* info) override;
    bool configure(int) override { return true; }

    bool getConvertUnusedJointsToBones() const { return _convertUnusedJointsToBones; }
    void setConvertUnusedJointsToBones(bool on) { _convertUnusedJointsToBones = on; }
    bool getRemoveUnusedBones() const { return _removeUnusedBones; }
    void setRemoveUnusedBones(bool on) { _removeUnusedBones = on; }

    ZU_FIELD_HANDLE(Bool, convertUnusedJointsToBones);
    ZU_FIELD_HANDLE(Bool, removeUnusedBones);

protected:
    void tryToConvertJoints(Qel::Sg::zuAnimationDatabase* database);
    // counts[j] = the number of vertex slots that reference joint j (one
    // entry per joint of the skeleton with the most joints); false for a
    // database without joints.
    bool determineJointsUsedBySkins(Qel::Sg::zuAnimationDatabase* database, Qel::Core::zuIntList* counts);
    // Adds the references of the graph's vertices to `counts`, starting
    // with `palette` (null: none) as the palette in force.
    void determineReferencedJointsInSkin(zuNode* graph, const Qel::Core::zuIntList* palette,
                                         Qel::Core::zuIntList* counts);
    // The bone's joint leaves every skeleton and skin; false, nothing
    // changed, when the skeletons disagree on the bone's joint or the bone
    // has none.
    bool convertJointToBone(Qel::Sg::zuAnimationDatabase* database, int bone);
    void convertJointToBoneInSkeleton(Qel::Sg::zuSkeleton* skeleton, int bone, int joint);
    void convertJointToBoneInSkin(zuNode* graph, int joint);

    void tryToRemoveBones(Qel::Sg::zuAnimationDatabase* database);
    bool isBoneUsedBySkins(Qel::Sg::zuAnimationDatabase* database, int bone);
    // A bone select of that bone with a child that is not a bone select.
    bool checkBoneUsageAtNode(zuNode* graph, int bone);
    bool boneAndChildrenAreStatic(Qel::Sg::zuAnimationDatabase* database, const char* name);
    // False, nothing changed, when the bone is in no skeleton or in more
    // than one, is the root, has a blend matrix, or a track of the bone or
    // of a child cannot take the fold (a track of the bone with a source,
    // a child's source that is not a key-frame sequence with quaternion
    // keys about the origin).
    bool removeBone(Qel::Sg::zuAnimationDatabase* database, const char*& name);
    // Folds the parent's static transform in `animation` (its track's
    // constant rotation and the translation it plays, or the rest
    // translation without a track) into the child's track: every key of a
    // keyed track, or the constant rotation and translation, is built from
    // the child's original values; the child's track (one is added when
    // needed) then carries its translation. False when the parent's track
    // has a source or the child's source cannot take the fold.
    bool pushBoneDown(Qel::Sg::zuAnimation* animation, const char*& parentName, const char*& childName,
                      Qel::Sg::zuSkeleton* skeleton);

    bool _convertUnusedJointsToBones;
    bool _removeUnusedBones;

private:
    // Joint index of each blending matrix of the skins' joint nodes (by the
    // bone of the joint's name): a map that determineJointsUsedBySkins holds
    // while it runs (fields of engine objects are not constructed).
    std::unordered_map<const Qel::Utils::zuMatrixObject*, int>* _jointOfMatrix;
    // Set when a vertex references a matrix that no joint stands for.
    bool _unplacedMatrix;
};

} // namespace Qel::Opt
