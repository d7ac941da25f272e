/*
 * Lists the children and parents of a container object in three ways: as a scene node, by the
 * objects its fields refer to, or by its attributes, lights and light states. The item classes
 * offer this as named functions that fill their own lists. The free functions at the end give the
 * same listings straight from an item class and a container, with no item made. Both go through
 * the same append templates, which write either to an object list or to a vector of smart
 * pointers.
 */
#include <zuopt/zuTraversalItems.h>

#include <zusg/zuAttrSet.h>
#include <zusg/zuGroup.h>

#include <algorithm>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

// ---- node traversal ----------------------------------------------------------------------------

zuMetaObject* zuNodeTraversal::getInterfacedType() { return zuNode::getClassMetaSafe(); }
zuStringRef zuNodeTraversal::getInterfaceName() { return zuNodeTraversal::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuNodeTraversal::getFunctions()
{
    // The names are what callers look the functions up by, and the count passed below has to match
    // the array.
    const zuInterfaceDeclaration functions[] = {{"getChildList", &zuNodeTraversal::getChildList},
                                                {"getParentList", &zuNodeTraversal::getParentList}};
    return getFunctionsFromArray(functions, 2);
}

namespace {
// Sizes `list` once for `more` entries.
void reserveMore(zuObjectList* list, int more)
{
    // A hint: the appends that follow grow the list themselves.
    if (list->getCount() + more > list->getCapacity()) (void)list->setCapacity(list->getCount() + more);
}
void reserveMore(std::vector<zuSmartPointer<zuObject>>* held, int more)
{
    // Grown by doubling, as appending would.
    const size_t needed = held->size() + size_t(more);
    // Reserving just what is needed would reallocate on each small call. With 8 of 8 places used
    // and 1 more wanted, this reserves 16, not 9.
    if (needed > held->capacity()) held->reserve(std::max(needed, 2 * held->capacity()));
}
// The two overloads let the templates below append without knowing the sink; the vector holds a
// reference to each object.
void appendTo(zuObjectList* list, zuObject* object) { list->append(object); }
void appendTo(std::vector<zuSmartPointer<zuObject>>* held, zuObject* object) { held->emplace_back(object); }

// The children of a group; none for another object.
template <class Sink> void appendNodeChildren(zuObject* container, Sink* sink)
{
    zuGroup* group = zuGroup::dynamicCast(container);
    if (!group) return;
    // Sized once for all the children.
    const int count = group->getChildCount();
    reserveMore(sink, count);
    // There is no null test, so positions in the list match the child indexes.
    for (int i = 0; i < count; ++i) appendTo(sink, group->getChild(i));
}
} // namespace

zuSmartPointer<zuParameterSet> zuNodeTraversal::getChildList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    // Appends without clearing, so _childList should be empty at the call. An object that is not a
    // group adds nothing and still counts as success.
    appendNodeChildren(_container.get(), static_cast<zuObjectList*>(_childList.get()));
    out.succeed();
    return out.getValue();
}

zuSmartPointer<zuParameterSet> zuNodeTraversal::getParentList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    // Unlike getChildList, this succeeds only if the container is a node.
    if (zuNode* node = zuNode::dynamicCast(_container.get())) {
        for (int i = 0; i < node->getParentCount(); ++i) _parentList->append(node->getParent(i));
        out.succeed();
    }
    return out.getValue();
}

void zuNodeTraversal::userSetupOutput(zuParameterSet* output)
{
    // The lists reach the caller under these names; the functions above report no more than
    // success.
    output->setFieldValue("_childList", static_cast<zuObject*>(_childList.get()));
    output->setFieldValue("_parentList", static_cast<zuObject*>(_parentList.get()));
}

// ---- object traversal --------------------------------------------------------------------------

namespace {

// Carries the walk's state through the void pointer of traverseFields. The callback casts it back,
// so both must be instantiated with the same Sink, as appendReferencedObjects does.
template <class Sink> struct Collect {
    zuObject* container;
    Sink* sink;
};

// Lists every non-null object a reference field refers to, the container
// itself excluded; answers 0 so that the walk goes on.
template <class Sink> int collectReferencedObject(zuObject* object, zuMetaField* field, void* data)
{
    auto* collect = static_cast<Collect<Sink>*>(data);
    if (!field->isReference()) return 0;
    // Only a reference array has more than one entry to read; other reference fields are read
    // once, at index 0.
    int count = field->getKind() == zuFieldKind::ObjectRefArray ? field->getArrayCount() : 1;
    for (int i = 0; i < count; ++i) {
        zuObject* referenced = field->getObject(object, i);
        // Leaving out the container keeps an object that refers to itself from becoming its own
        // child. Repeats stay: an object held by two fields is listed twice.
        if (referenced && referenced != collect->container) appendTo(collect->sink, referenced);
    }
    return 0;
}

// Every object the container's fields refer to.
template <class Sink> void appendReferencedObjects(zuObject* container, Sink* sink)
{
    Collect<Sink> collect{container, sink};
    container->traverseFields(&collectReferencedObject<Sink>, &collect);
}

} // namespace

zuMetaObject* zuObjectTraversal::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuObjectTraversal::getInterfaceName() { return zuObjectTraversal::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuObjectTraversal::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"getChildList", &zuObjectTraversal::getChildList}};
    return getFunctionsFromArray(functions, 1);
}

zuSmartPointer<zuParameterSet> zuObjectTraversal::getChildList(zuParameterSet*)
{
    // The walk calls into the container, so null is skipped here; the result is then a success
    // with nothing added.
    if (_container) appendReferencedObjects(_container.get(), static_cast<zuObjectList*>(_childList.get()));
    zuParameterSetWrapper out;
    // This class puts its lists into the output here instead of in a userSetupOutput.
    out->setFieldValue("_childList", static_cast<zuObject*>(_childList.get()));
    out.succeed();
    return out.getValue();
}

zuSmartPointer<zuParameterSet> zuObjectTraversal::getParentList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    // No search for referring objects takes place; the list is handed out as it stands.
    out->setFieldValue("_parentList", static_cast<zuObject*>(_parentList.get()));
    out.succeed();
    return out.getValue();
}

// ---- attribute traversal -----------------------------------------------------------------------

zuMetaObject* zuAttrTraversal::getInterfacedType() { return zuNode::getClassMetaSafe(); }
zuStringRef zuAttrTraversal::getInterfaceName() { return zuAttrTraversal::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuAttrTraversal::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"getChildList", &zuAttrTraversal::getChildList}};
    return getFunctionsFromArray(functions, 1);
}

namespace {
// The attributes of an attribute set, the lights of a light set, the light
// states of a light-state set.
template <class Sink> void appendAttrChildren(zuObject* container, Sink* sink)
{
    // These are separate tests, not alternatives, and they fix the order attributes, lights, light
    // states. attrChildCount and zuGetOwnTraversalChild repeat them and have to change along with
    // this function.
    if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(container))
        for (int i = 0; i < set->getAttrCount(); ++i) appendTo(sink, set->getAttr(i));
    if (auto* lights = Qel::Sg::zuLightSet::dynamicCast(container))
        for (int i = 0; i < lights->getLightCount(); ++i) appendTo(sink, lights->getLight(i));
    if (auto* states = Qel::Sg::zuLightStateSet::dynamicCast(container))
        for (int i = 0; i < states->getLightStateAttrCount(); ++i)
            appendTo(sink, states->getLightStateAttr(i));
}
} // namespace

zuSmartPointer<zuParameterSet> zuAttrTraversal::getChildList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    appendAttrChildren(_container.get(), static_cast<zuObjectList*>(_childList.get()));
    out.succeed();
    return out.getValue();
}

void zuAttrTraversal::userSetupOutput(zuParameterSet* output)
{
    output->setFieldValue("_childList", static_cast<zuObject*>(_childList.get()));
}

namespace {
// The number of children a node traversal lists.
int nodeChildCount(zuObject* container)
{
    // Must agree with appendNodeChildren, since zuListOwnTraversalChildren trusts a 0 from here
    // and skips the listing.
    zuGroup* group = zuGroup::dynamicCast(container);
    return group ? group->getChildCount() : 0;
}

// The number of entries an attribute traversal lists.
int attrChildCount(zuObject* container)
{
    int count = 0;
    if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(container)) count += set->getAttrCount();
    if (auto* lights = Qel::Sg::zuLightSet::dynamicCast(container)) count += lights->getLightCount();
    if (auto* states = Qel::Sg::zuLightStateSet::dynamicCast(container))
        count += states->getLightStateAttrCount();
    return count;
}
} // namespace

bool zuListOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container,
                                zuSmartPointer<zuObjectList>& children, bool noneAsNull)
{
    // Cleared first, so no old list survives a false answer. False means that the class is not one
    // of the three or that an argument is null; true with null `children` means that there are
    // none and `noneAsNull` was set.
    children = nullptr;
    if (!itemClass || !container) return false;
    // Compares the class itself, so a class derived from zuNodeTraversal does not match and is
    // left to the caller.
    if (itemClass == zuNodeTraversal::getClassMeta()) {
        // Counting first avoids making a list just to throw it away.
        if (noneAsNull && nodeChildCount(container) == 0) return true;
        zuSmartPointer<Qel::Sg::zuNodeList> list = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
        appendNodeChildren(container, static_cast<zuObjectList*>(list.get()));
        children = list;
        return true;
    }
    if (itemClass == zuAttrTraversal::getClassMeta()) {
        if (noneAsNull && attrChildCount(container) == 0) return true;
        zuSmartPointer<Qel::Attrs::zuAttrList> list = zuAdopt(Qel::Attrs::zuAttrList::_instantiate());
        appendAttrChildren(container, static_cast<zuObjectList*>(list.get()));
        children = list;
        return true;
    }
    if (itemClass == zuObjectTraversal::getClassMeta()) {
        zuSmartPointer<zuObjectList> list = zuAdopt(zuObjectList::_instantiate());
        appendReferencedObjects(container, list.get());
        // References cannot be counted without the walk, so here the list is built first and
        // dropped if it stays empty.
        if (!noneAsNull || list->getCount() > 0) children = list;
        return true;
    }
    return false;
}

bool zuIsOwnTraversalItem(const zuMetaObject* itemClass)
{
    return itemClass &&
           (itemClass == zuNodeTraversal::getClassMeta() || itemClass == zuAttrTraversal::getClassMeta() ||
            itemClass == zuObjectTraversal::getClassMeta());
}

bool zuAppendOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container,
                                  std::vector<zuSmartPointer<zuObject>>& children)
{
    // `children` is added to, not cleared, and is left untouched when the answer is false.
    if (!itemClass || !container) return false;
    if (itemClass == zuNodeTraversal::getClassMeta())
        appendNodeChildren(container, &children);
    else if (itemClass == zuAttrTraversal::getClassMeta())
        appendAttrChildren(container, &children);
    else if (itemClass == zuObjectTraversal::getClassMeta())
        appendReferencedObjects(container, &children);
    else
        return false;
    return true;
}

bool zuAttrTraversalListsEntriesOf(const zuMetaObject* type)
{
    // Here derived classes count as well, in line with the casts in appendAttrChildren; a new kind
    // of set has to be added in both places.
    return type && (type->isDerivedFrom(Qel::Sg::zuAttrSet::getClassMeta()) ||
                    type->isDerivedFrom(Qel::Sg::zuLightSet::getClassMeta()) ||
                    type->isDerivedFrom(Qel::Sg::zuLightStateSet::getClassMeta()));
}

int zuCountOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container)
{
    if (!itemClass || !container) return -1;
    if (itemClass == zuNodeTraversal::getClassMeta()) return nodeChildCount(container);
    if (itemClass == zuAttrTraversal::getClassMeta()) return attrChildCount(container);
    // -1 means that no count is available, as opposed to 0 for no children. Object traversal ends
    // here too, since its count would need a walk over the fields.
    return -1;
}

zuObject* zuGetOwnTraversalChild(const zuMetaObject* itemClass, zuObject* container, int index)
{
    // Null answers a bad index, a null argument and an unsupported class alike, object traversal
    // included.
    if (index < 0 || !itemClass || !container) return nullptr;
    if (itemClass == zuNodeTraversal::getClassMeta()) {
        zuGroup* group = zuGroup::dynamicCast(container);
        return group && index < group->getChildCount() ? group->getChild(index) : nullptr;
    }
    if (itemClass == zuAttrTraversal::getClassMeta()) {
        // The entries in listing order: attributes, lights, light states.
        if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(container)) {
            if (index < set->getAttrCount()) return set->getAttr(index);
            // Makes the index relative to the next group of entries. If an object had 3 attributes
            // and 2 lights, index 4 would become 1 and pick the second light.
            index -= set->getAttrCount();
        }
        if (auto* lights = Qel::Sg::zuLightSet::dynamicCast(container)) {
            if (index < lights->getLightCount()) return lights->getLight(index);
            index -= lights->getLightCount();
        }
        if (auto* states = Qel::Sg::zuLightStateSet::dynamicCast(container))
            if (index < states->getLightStateAttrCount()) return states->getLightStateAttr(index);
    }
    return nullptr;
}

zuSmartPointer<zuObjectList> zuListOwnTraversalParents(const zuMetaObject* itemClass, zuObject* container)
{
    // A null result means that parents are not available for this class or container, while an
    // empty list means that none are listed.
    if (!itemClass || !container) return {};
    if (itemClass == zuNodeTraversal::getClassMeta()) {
        zuNode* node = zuNode::dynamicCast(container);
        if (!node) return {};
        zuSmartPointer<Qel::Sg::zuNodeList> list = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
        for (int i = 0; i < node->getParentCount(); ++i) list->append(node->getParent(i));
        return list;
    }
    // Mirrors zuObjectTraversal::getParentList, which looks up no parents: the list is made but
    // stays empty.
    if (itemClass == zuObjectTraversal::getClassMeta()) return zuAdopt(zuObjectList::_instantiate());
    return {};
}

ZU_CLASS(zuAttrContainer, zuItemBase, ZU_ABSTRACT)
ZU_CLASS(zuChildContainer, zuItemBase, ZU_ABSTRACT)
ZU_CLASS(zuNodeTraversal, zuChildContainer, ZU_CONCRETE, ZU_FIELD(container),
         ZU_FIELD(childList).created().runTime(), ZU_FIELD(parentList).created().runTime())
ZU_CLASS(zuObjectTraversal, zuItemBase, ZU_CONCRETE, ZU_FIELD(container),
         ZU_FIELD(childList).created().runTime(), ZU_FIELD(parentList).created().runTime())
ZU_CLASS(zuAttrTraversal, zuAttrContainer, ZU_CONCRETE, ZU_FIELD(container),
         ZU_FIELD(childList).created().runTime())

} // namespace Qel::Opt
