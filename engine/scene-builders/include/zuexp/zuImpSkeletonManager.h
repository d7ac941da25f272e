// The exporter's index of skeletons: roots with their joint lists, joints
// with their inverse bind matrices, skins with their roots and geometry
// builders, all keyed by the exporter's own opaque node handles and kept
// sorted by comparison functions. From it the joint builders are made (an
// actor builder for each root) and the skins are bound to their actors.
#pragma once

#include <zuexp/zuImpActorBuilder2.h>

namespace Qel::Exp {

using Qel::Core::zuPointerList;
using Qel::Core::zuPointerListList;

class zuImpSkeletonManager : public zuObject {
    ZU_DECLARE_CLASS(zuImpSkeletonManager)
public:
    // Compares two handles: negative, zero or positive.
    using CompareFunction = int (*)(const void*, const void*);
    // The default: handles ordered by their full address, three-way.
    static int compareHandles(const void* a, const void* b);

    // Adds the root (once) and its joint list, root first.
    void addSkeletonRootNode(const void* root, zuPointerList* joints);
    // Adds the joint (once) with its inverse bind matrix and an empty
    // builder slot.
    void addUniqueJointMatrix(const void* joint, const zuMatrix44f& inverse);
    // Adds the skin (repeats kept, after their equals) with its root and an
    // empty geometry slot.
    void addSkin(const void* skin, const void* root);
    // The geometry builder of a registered skin; nothing for a null builder
    // or an unknown skin.
    void setSkinGeometry(const void* skin, zuImpGeometryBuilder2* geometry);
    // The length of the root's joint list, -1 for an unknown root.
    int getJointCount(const void* root) const;
    zuImpJointBuilder* getJointBuilder(const void* joint) const;
    // The joint builder's index, -1 when the joint or its builder is missing.
    int getJointIndex(const void* joint) const;
    const void* getSkeletonRootNode(const void* skin) const;
    bool isNodeInJointList(const void* joint) const;
    int getRootCount() const { return _rootNodes ? _rootNodes->getCount() : 0; }
    int getSkinCount() const { return _skinNodes ? _skinNodes->getCount() : 0; }
    // The skin handle and geometry builder at position i of the skin order.
    const void* getSkinNode(int i) const;
    zuImpGeometryBuilder2* getSkinGeometry(int i) const;

    void setComparefunction(CompareFunction f)
    {
        _compareSkinFunction = f;
        _compareJointFunction = f;
    }
    void setCompareSkinFunction(CompareFunction f) { _compareSkinFunction = f; }
    void setCompareJointFunction(CompareFunction f) { _compareJointFunction = f; }
    void setAnimationPath(const char* path) { _path = path ? zuStringRef(path) : zuStringRef(); }
    void setExtractAnimation(bool on) { _extract = on; }
    void setWriteExternalAnimation(bool on) { _write = on; }
    bool isBuilt() const { return _built; }

    // Makes, once, a joint builder for every joint of every root's list (an
    // actor builder for the root); false with a report when a root's list
    // does not start with the root, names an unknown joint, or names a joint
    // that another root already built.
    bool createJointBuilders();
    // Each skin with a geometry builder joins the actor builder of its root.
    void bindSkinsToActors();

    ZU_FIELD_HANDLE(ObjectRef, rootNodes);
    ZU_FIELD_HANDLE(ObjectRef, rootJointNodes);
    ZU_FIELD_HANDLE(ObjectRef, skinNodes);
    ZU_FIELD_HANDLE(ObjectRef, skinRootNodes);
    ZU_FIELD_HANDLE(ObjectRef, skinGeometries);
    ZU_FIELD_HANDLE(ObjectRef, jointNodes);
    ZU_FIELD_HANDLE(ObjectRef, jointInverseMatrices);
    ZU_FIELD_HANDLE(ObjectRef, jointBuilders);
    ZU_FIELD_HANDLE(String, path);
    ZU_FIELD_HANDLE(Bool, extract);
    ZU_FIELD_HANDLE(Bool, write);
    ZU_FIELD_HANDLE(Bool, built);

protected:
    CompareFunction skinCompare() const
    {
        return _compareSkinFunction ? _compareSkinFunction : &compareHandles;
    }
    CompareFunction jointCompare() const
    {
        return _compareJointFunction ? _compareJointFunction : &compareHandles;
    }
    // The index of an equal handle, or -(insertion point) - 1.
    static int findHandle(const zuPointerList* list, const void* handle, CompareFunction compare);
    // The place after every handle not above `handle`.
    static int upperBound(const zuPointerList* list, const void* handle, CompareFunction compare);

    zuSmartPointer<zuPointerList> _rootNodes;                         // created
    zuSmartPointer<zuPointerListList> _rootJointNodes;                // created
    zuSmartPointer<zuPointerList> _skinNodes;                         // created
    zuSmartPointer<zuPointerList> _skinRootNodes;                     // created
    zuSmartPointer<zuImpGeometryBuilder2List> _skinGeometries;        // created
    zuSmartPointer<zuPointerList> _jointNodes;                        // created
    zuSmartPointer<Qel::Math::zuMatrix44fList> _jointInverseMatrices; // created
    zuSmartPointer<zuImpJointBuilderList> _jointBuilders;             // created
    zuStringRef _path;
    bool _extract;
    bool _write;
    bool _built;
    // Not persistent: null stands for compareHandles.
    CompareFunction _compareSkinFunction;
    CompareFunction _compareJointFunction;
};

} // namespace Qel::Exp
