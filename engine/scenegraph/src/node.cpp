/*
 * Implements the base node of the graph: its list of parents, its flags and the search by name.
 * Links run both ways, a group's child list downwards and each node's parent list upwards, and an
 * edit has to keep the two in step. Flags in flagMask climb from a node to its ancestors through
 * propagateFlagsUp, so a group can tell what lies below it.
 */
#include <zusg/zuGroup.h>

#include <cstddef>
#include <cstring>

namespace Qel::Sg {

// Only these bits climb to the parents; other flags stay on the node that has them.
unsigned int zuNode::flagMask = zuNode::HAS_LIGHT | zuNode::HAS_TRANSFORM;

zuMetaEnum* zuNode::getNODE_FLAGSMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::NodeFlags); }

int zuNode::getParentCount() const { return _parentList ? _parentList->getCount() : 0; }

zuNode* zuNode::getParent(int index) const { return _parentList ? _parentList->get(index) : nullptr; }

bool zuNode::hasChildren() { return false; }

// A node with two or more parents appears in several places, so transforming it for one would move
// it in the others.
bool zuNode::isTransformable() const { return getParentCount() < 2; }

void zuNode::transform(const zuMatrix44f&) {}

void zuNode::setFlags(int flags) { _flags = flags; }

// Changes this node alone; telling the ancestors takes propagateFlagsUp.
void zuNode::setFlags(int flags, bool on) { _flags = on ? (_flags | flags) : (_flags & ~flags); }

unsigned int zuNode::getInherantFlags() { return 0; }

void zuNode::reset() {}

// Returns true even without a parent list; insertGroupAbove links the child side only on true.
bool zuNode::addParent(zuNode* parent)
{
    if (_parentList) _parentList->append(parent);
    return true;
}

bool zuNode::removeParent(zuNode* parent)
{
    if (!_parentList) return false;
    // Looked for from the end: a group releases its children last first, so
    // a node shared by many parents loses them from the end of its list.
    // Entries are compared as addresses, untyped: a stale entry may name a
    // parent that is gone.
    const Qel::Core::zuObjectListBase& parents = *_parentList;
    const Qel::Core::zuObject* wanted = parent;
    // Removes a single entry, so a parent listed twice remains listed once.
    for (int i = parents.getCount(); i-- > 0;)
        if (parents.get(i) == wanted) return _parentList->remove(i);
    return false;
}

void zuNode::insertGroupAbove(zuGroup* group)
{
    if (!group || group == this) return;
    // Keeps this node alive while removeChild takes it out of its parents, which may hold the last
    // references.
    zuSmartPointer<zuNode> self(this);
    // The parents at the call; the loop below edits the parent list.
    int n = getParentCount();
    zuSmartPointer<zuNonRefCountedNodeList> parents =
        Qel::Core::zuAdopt(zuNonRefCountedNodeList::_instantiate());
    for (int i = 0; i < n; ++i) parents->append(getParent(i));
    for (int i = 0; i < n; ++i) {
        zuGroup* parent = zuGroup::dynamicCast(parents->get(i));
        if (!parent) continue;
        int at = parent->getChild(this);
        if (at < 0) continue;
        if (group->addParent(parent)) {
            // The group goes in at the node's place and the node is removed afterwards, so sibling
            // order holds: a, this, b becomes a, group, this, b and then a, group, b.
            parent->getChildList()->insert(at, group);
            parent->propagateFlagsUp(unsigned(group->getFlags()));
        }
        parent->removeChild(this);
    }
    // Done last, when the group already hangs under the old parents, so the flags sent up can
    // climb beyond it.
    if (addParent(group)) {
        group->getChildList()->append(this);
        group->propagateFlagsUp(unsigned(_flags));
    }
}

void zuNode::userInstantiate(bool fromFile)
{
    zuNamedObject::userInstantiate(fromFile);
    // For a node that comes from a file the flags are left alone here.
    if (!fromFile) setFlags(int(getInherantFlags()), true);
}

void zuNode::userRelease() { zuNamedObject::userRelease(); }

void zuNode::propagateFlagsUp(unsigned int flags)
{
    unsigned int m = flags & flagMask;
    // Stops where the bits are already present, relying on the ancestors having received them
    // earlier. This also ends the climb when no masked bit is given.
    if ((unsigned(_flags) & m) == m) return;
    _flags = int(unsigned(_flags) | m);
    // Passes on the node's full flags, so a parent also receives masked bits set here before; it
    // applies the mask itself.
    for (int i = 0; i < getParentCount(); ++i)
        if (zuNode* p = getParent(i)) p->propagateFlagsUp(unsigned(_flags));
}

// Depth first, testing a node before its children, so the first match in child order wins. Null
// root or name gives null.
zuNode* zuNode::findNamedNodeOfType(zuNode* root, const char* name, zuMetaObject* type)
{
    if (!root || !name) return nullptr;
    if (root->isOfType(type) && root->hasName() && std::strcmp(root->getName(), name) == 0) return root;
    if (zuGroup* g = zuGroup::dynamicCast(root)) {
        for (int i = 0, n = g->getChildCount(); i < n; ++i)
            if (zuNode* hit = findNamedNodeOfType(g->getChild(i), name, type)) return hit;
    }
    return nullptr;
}

// Keeps the silenced GCC warning about offsetof on a type without standard layout to this one
// expression.
struct zuNodeLayout {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static size_t runTimeOffset() { return offsetof(zuNode, _runTimeFieldRoom); }
#pragma GCC diagnostic pop
};
size_t zuNode::getRunTimeFieldOffset() { return zuNodeLayout::runTimeOffset(); }

ZU_CLASS(zuNode, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(bound),
         ZU_FIELD(parentList).created().runTime(), ZU_FIELD(flags))
ZU_CLASS(zuNodeList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuNodeListList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuNonRefCountedNodeList, Qel::Core::zuNonRefCountedObjectList, ZU_CONCRETE)
ZU_CLASS(zuIntersectPathList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
