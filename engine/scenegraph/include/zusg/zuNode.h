// The base of every scene-graph node: a bounding volume, the parents (back
// references, one entry per time the node stands in a parent's child list)
// and the node flags, of which the propagated ones (a light, a transform
// below) travel up to every ancestor.
#pragma once

#include <zucore/zuCore.h>
#include <zucore/zuVolume.h>
#include <zusg/zuSgEnums.h>

namespace Qel::Sg {

using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;

class zuGroup;
class zuNonRefCountedNodeList;

class zuNode : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuNode)
public:
    enum NODE_FLAGS {
        START_BIT = 1,
        HAS_LIGHT = 1,
        HAS_TRANSFORM = 2,
        USE_RENDER_LIST = 4,
        USE_RENDER_LIST_DELETE_ORIGINAL = 8,
        IS_COLLIDABLE = 16,
        IS_INVISIBLE = 32,
        IS_DYNAMIC = 64,
        ENDBIT = 64,
    };
    static zuMetaEnum* getNODE_FLAGSMetaEnum();

    // ---- virtual operations, in slot order ----
    virtual int getParentCount() const;
    // Null for an index outside 0 .. count-1.
    virtual zuNode* getParent(int index) const;
    virtual bool hasChildren();
    // True with fewer than 2 parents.
    virtual bool isTransformable() const;
    virtual void transform(const zuMatrix44f& m);
    virtual void setFlags(int flags);
    virtual void setFlags(int flags, bool on);
    virtual unsigned int getInherantFlags();
    virtual void reset();
    // Puts `group` between this node and each of its current parents.
    virtual void insertGroupAbove(zuGroup* group);
    virtual bool addParent(zuNode* parent);
    virtual bool removeParent(zuNode* parent);

    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    Qel::Math::zuVolume* getBound() const { return _bound; }
    void setBound(Qel::Math::zuVolume* bound) { _bound = bound; }
    int getFlags() const { return _flags; }
    zuNonRefCountedNodeList* getParentList() const { return _parentList; }
    void propagateFlagsUp(unsigned int flags);
    void setBoundingVolumeState(bool) {}

    // Only flags of this mask travel up the graph (HAS_LIGHT | HAS_TRANSFORM
    // at start).
    static unsigned int flagMask;
    static unsigned int getPropagationMask() { return flagMask; }
    static void setPropagationMask(unsigned int mask) { flagMask = mask; }

    // Depth first, the root first, children in order: the first node of
    // class `type` (or derived) whose name is exactly `name`.
    static zuNode* findNamedNodeOfType(zuNode* root, const char* name, zuMetaObject* type);

    // Room for run-time fields that tools append to every node class
    // (appendRunTimeField wants offsets inside the instances): 16 bytes at
    // this offset, zero until such a field uses them.
    static size_t getRunTimeFieldOffset();
    static constexpr size_t kRunTimeFieldBytes = 16;

    ZU_FIELD_HANDLE(ObjectRef, bound);
    ZU_FIELD_HANDLE(ObjectRef, parentList);
    ZU_FIELD_HANDLE(Int, flags);

protected:
    friend struct zuNodeLayout;
    zuSmartPointer<Qel::Math::zuVolume> _bound;
    zuSmartPointer<zuNonRefCountedNodeList> _parentList;
    int _flags;
    uint32_t _runTimeFieldRoom[kRunTimeFieldBytes / 4];
};

// Child lists (one reference per child), lists of them, and parent lists
// (no references).
class zuNodeList : public Qel::Core::zuTObjectList<zuNode> {
    ZU_DECLARE_CLASS(zuNodeList)
};
class zuNodeListList : public Qel::Core::zuTObjectList<zuNodeList> {
    ZU_DECLARE_CLASS(zuNodeListList)
};
class zuNonRefCountedNodeList : public Qel::Core::zuTNonRefCountedObjectList<zuNode> {
    ZU_DECLARE_CLASS(zuNonRefCountedNodeList)
};
// Paths of nodes met by an intersection.
class zuIntersectPathList : public Qel::Core::zuTObjectList<zuNodeList> {
    ZU_DECLARE_CLASS(zuIntersectPathList)
};

} // namespace Qel::Sg
