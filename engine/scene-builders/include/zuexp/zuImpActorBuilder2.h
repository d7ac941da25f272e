// The actor builder: the joint builder of a skeleton's root. It gathers the
// group builders below it into a bone list (its own first), builds the
// skeleton (a first bone "Unnamed bone", then one bone per entry) and an
// animation of one track per bone, and makes the actors of its skinned
// geometry builders, merged into one actor or one per builder. Non-group
// children of the hierarchy are attached to the bone they hang under.
#pragma once

#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpJointBuilder.h>

#include <zusg/zuActor.h>
#include <zusg/zuAnimation.h>
#include <zusg/zuAnimationDatabase.h>
#include <zusg/zuSkeleton.h>

namespace Qel::Exp {

class zuImpActorBuilder2 : public zuImpJointBuilder {
    ZU_DECLARE_CLASS(zuImpActorBuilder2)
public:
    // The skeleton's first bone, without parent.
    static constexpr const char* kFirstBoneName = "Unnamed bone";
    // Bone flag of dynamic bones and of the first bone.
    static constexpr int kDynamicBoneFlag = 64;
    // Channels that stay within this of their rest values are dropped.
    static constexpr float kChannelTolerance = 0.01f;

    // Gathers the hierarchy into the bone list and builds the skeleton and
    // the animation.
    void validate() override;
    // The database, the actors (or a group of them) as the node, and the
    // database and actor infos on the scene builder.
    bool createMorvaneGraph() override;
    // One actor per skinned geometry builder, or one for all when merged;
    // null without skinned geometry. `attachments` go into every actor's
    // skin group.
    zuSmartPointer<Qel::Sg::zuNodeList> createActors(Qel::Sg::zuAnimationDatabase* database,
                                                     Qel::Sg::zuNodeList* attachments);

    void setSkeletonName(const char* n) { _skeletonName = n ? zuStringRef(n) : zuStringRef(); }
    void setAnimationName(const char* n) { _animationName = n ? zuStringRef(n) : zuStringRef(); }
    void setAnimationDatabaseName(const char* n) { _animationDBName = n ? zuStringRef(n) : zuStringRef(); }
    void setAnimationDatabasePath(const char* p) { _externalizePath = p ? zuStringRef(p) : zuStringRef(); }
    void setEnableForExternalization(bool on) { _isEnabledForExternalization = on; }
    void setWriteExternalAnimation(bool on) { _isExternalAnimationWritten = on; }
    void setMergeSkins(bool on) { _mergeSkins = on; }
    void addGeometryBuilder(zuImpGeometryBuilder2* geometry);
    const char* getSkeletonName() const { return _skeletonName.c_str(); }
    const char* getAnimationName() const { return _animationName.c_str(); }
    const char* getAnimationDatabaseName() const { return _animationDBName.c_str(); }
    const char* getAnimationDatabasePath() const { return _externalizePath.c_str(); }
    bool getEnableForExternalization() const { return _isEnabledForExternalization; }
    bool getWriteExternalAnimation() const { return _isExternalAnimationWritten; }
    zuImpGeometryBuilder2List* getGeometryBuilders() const { return _skinGeometries; }
    zuImpTreeBuilderList* getBoneList() const { return _boneList; }
    zuIntList* getParentList() const { return _parentList; }
    zuImpTreeBuilderList* getAttachedNodeList() const { return _attachedNodeList; }
    zuIntList* getAttachedNodeIndices() const { return _attachedNodeIndices; }
    int getJointCount() const { return _jointCount; }
    Qel::Sg::zuSkeleton* getSkeleton() const { return _skeleton; }
    Qel::Sg::zuAnimation* getAnimation() const { return _animation; }

    ZU_FIELD_HANDLE(String, skeletonName);
    ZU_FIELD_HANDLE(String, animationName);
    ZU_FIELD_HANDLE(String, animationDBName);
    ZU_FIELD_HANDLE(String, externalizePath);
    ZU_FIELD_HANDLE(Bool, isEnabledForExternalization);
    ZU_FIELD_HANDLE(Bool, isExternalAnimationWritten);
    ZU_FIELD_HANDLE(ObjectRef, skinGeometries);
    ZU_FIELD_HANDLE(Bool, mergeSkins);
    ZU_FIELD_HANDLE(ObjectRef, attachedNodeList);
    ZU_FIELD_HANDLE(ObjectRef, attachedNodeIndices);
    ZU_FIELD_HANDLE(ObjectRef, boneList);
    ZU_FIELD_HANDLE(ObjectRef, parentList);
    ZU_FIELD_HANDLE(Int, jointCount);
    ZU_FIELD_HANDLE(ObjectRef, skeleton);
    ZU_FIELD_HANDLE(ObjectRef, animation);

protected:
    // Appends the group builder and, depth first in child order, every group
    // builder below it to the bone list with its parent's bone number; other
    // children are attached under the bone-list entry of the group they hang
    // under. The groups' child lists are emptied. Walks without recursion.
    void extractSkeleton(zuImpGroupBuilder* group, int parent);
    // Bone k's bone info, rest translation and track; the first animated
    // bone (while `timed` is false) gives the animation its times.
    void buildBone(int k, bool& timed);

    zuStringRef _skeletonName;
    zuStringRef _animationName;
    zuStringRef _animationDBName;
    zuStringRef _externalizePath;
    bool _isEnabledForExternalization;
    bool _isExternalAnimationWritten;
    zuSmartPointer<zuImpGeometryBuilder2List> _skinGeometries; // created
    bool _mergeSkins;
    zuSmartPointer<zuImpTreeBuilderList> _attachedNodeList; // not persistent
    zuSmartPointer<zuIntList> _attachedNodeIndices;         // not persistent
    zuSmartPointer<zuImpTreeBuilderList> _boneList;         // not persistent
    zuSmartPointer<zuIntList> _parentList;                  // not persistent
    int32_t _jointCount;                                    // not persistent
    zuSmartPointer<Qel::Sg::zuSkeleton> _skeleton;          // not persistent
    zuSmartPointer<Qel::Sg::zuAnimation> _animation;        // not persistent
};

} // namespace Qel::Exp
