// Groups: nodes with an ordered child list (one reference per child), and
// the switch (children on and off by a bit mask) and segment groups.
#pragma once

#include <zusg/zuNode.h>

#include <vector>

namespace Qel::Sg {

class zuNodeList;

class zuGroup : public zuNode {
    ZU_DECLARE_CLASS(zuGroup)
public:
    // Whether the order of the children carries meaning, so that passes
    // that reorder or merge children leave the group alone.
    virtual bool isChildrenOrdered() const { return false; }

    // The new child count, or -1 when the child is null, the group itself
    // or refuses this group as a parent.
    virtual int appendChild(zuNode* child);
    // Inserts before `index` (0 .. count); false on null, refusal or an
    // index out of range.
    virtual bool insertChild(int index, zuNode* child);
    // The removed child (holding a reference), or empty when index is out
    // of range.
    virtual zuSmartPointer<zuNode> removeChild(int index);
    // Removes the first entry equal to child; its former index, or -1.
    int removeChild(zuNode* child);
    // Removes every child whose index is marked (indices past the marks stay)
    // with the effect of removing them one by one, in one pass over the
    // list; the others keep their order. Answers how many were removed.
    // Classes that keep data per child index override it with removeChild.
    virtual int removeChildren(const std::vector<bool>& marked);
    int getChild(const zuNode* child) const;
    // Null for an index out of range.
    zuNode* getChild(int index) const { return _childList ? _childList->get(index) : nullptr; }
    int getChildCount() const { return _childList ? _childList->getCount() : 0; }
    zuNodeList* getChildList() const { return _childList; }
    // Clears propagated flags that no child carries any more, up the graph.
    void removeFlagsUp(unsigned int flags);

    bool hasChildren() override;
    bool isTransformable() const override;
    void transform(const zuMatrix44f& m) override;
    void postFileRead() override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, childList);

protected:
    // Steps 1-4 of adding a child at `index`; false when refused.
    bool addChildAt(int index, zuNode* child);
    zuSmartPointer<zuNodeList> _childList;
};

// A list of 32-bit words used as bits: bit i lives in word i / 32 at bit
// position i % 32. Bit operations outside the words in use do nothing
// (reads answer false).
class zuBitMask : public Qel::Core::zuUnsignedIntList {
    ZU_DECLARE_CLASS(zuBitMask)
public:
    void setBit(unsigned int i);
    void setBit(unsigned int i, bool on) { on ? setBit(i) : clearBit(i); }
    void clearBit(unsigned int i);
    void toggleBit(unsigned int i);
    bool isOn(unsigned int i) const;
    bool getBit(unsigned int i) const { return isOn(i); }
    void setAll();
    void setAll(bool on) { on ? setAll() : clearAll(); }
    void clearAll();
    unsigned int getBitCount() const { return _bitCount; }
    // Grows with new bits cleared; shrinking drops words.
    void setBitCount(unsigned int n);
    // Resizes without clearing the bits above the old count.
    void setBitCountUnsafe(unsigned int n);
    void addBit(bool on);
    // Moves the bits above i down by one, then shrinks by one.
    void removeBit(unsigned int i);

    // Makes the words agree with the bit count after reading.
    void postFileRead() override;

    ZU_FIELD_HANDLE(UnsignedInt, bitCount);

protected:
    uint32_t _bitCount;
};

class zuSwitch : public zuGroup {
    ZU_DECLARE_CLASS(zuSwitch)
public:
    bool isChildrenOrdered() const override { return true; }
    // As the group's, then the mask is resized to the child count. Bits are
    // not shifted: activation belongs to the index, so a child inserted or
    // removed in the middle moves later children onto their neighbours'
    // bits, and a child added at the end starts inactive.
    int appendChild(zuNode* child) override;
    bool insertChild(int index, zuNode* child) override;
    zuSmartPointer<zuNode> removeChild(int index) override;
    using zuGroup::removeChild;
    int removeChildren(const std::vector<bool>& marked) override;

    void activateChild(unsigned int i);
    void deactivateChild(unsigned int i);
    void activateAllChildren();
    void deactivateAllChildren();
    bool isChildActive(unsigned int i) const;
    zuBitMask* getChildMask() const { return _childMask; }
    void setChildMask(zuBitMask* mask) { _childMask = mask; }

    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, childMask);

protected:
    void fitMask();
    zuSmartPointer<zuBitMask> _childMask;
};

// A named group that marks a replaceable part of a graph.
class zuSegment : public zuGroup {
    ZU_DECLARE_CLASS(zuSegment)
public:
    bool isTransformable() const override { return false; }
};

} // namespace Qel::Sg
