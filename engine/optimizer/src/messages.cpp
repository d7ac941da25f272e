/*
 * Keeps a queue of messages and a registry of listeners, where listeners are filed either under
 * one object or under one type. The registry holds two pairs of parallel lists: a key list sorted
 * by address, and a list of listener lists in which index i belongs to key i. Adding goes through
 * findOrAddList, which may grow a pair, while removal and lookup go through findList, which leaves
 * both lists as they are. Listener producers are found by walking the class hierarchy, and their
 * output is appended to the same lists.
 */
#include <zuopt/zuIterateField.h>
#include <zuopt/zuListeners.h>

#include <functional>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuObjectList;

// ---- zuMessageInterface ------------------------------------------------------

void zuMessageInterface::userResetFields(bool fromCreation)
{
    zuInterface::userResetFields(fromCreation);
    // Assigned after the base reset, so whatever the base does to this field, the interface ends
    // up pointing at itself.
    _messageInterface = this;
}

void zuMessageInterface::addMessage(zuMessageBase* message)
{
    // A null message is dropped silently, so readers of the list get no null entries from here.
    if (message) _messages->append(message);
}

// ---- zuListenerInterface -----------------------------------------------------

namespace {
// Uses std::less because the built-in < gives no guaranteed order for pointers to unrelated
// objects, and a binary search needs a total order. The order holds only for the current run.
int compareByAddress(const zuObject* a, const zuObject* b)
{
    if (std::less<const zuObject*>()(a, b)) return -1;
    return std::less<const zuObject*>()(b, a) ? 1 : 0;
}

void removeOfType(zuListenerList* list, zuMetaObject* listenerClass)
{
    if (!list || !listenerClass) return;
    // Walks backwards because removing an entry shifts the later ones down. With matches at 0 and
    // 1, a forward walk would remove 0, move on to 1 and miss the one that slid into 0.
    for (int i = list->getCount() - 1; i >= 0; --i)
        if (list->get(i) && list->get(i)->isOfType(listenerClass)) list->remove(i);
}
} // namespace

void zuListenerInterface::userResetFields(bool fromCreation)
{
    zuInterface::userResetFields(fromCreation);
    _listenerInterface = this;
}

// Returns null for a null key or one that was not registered. The match is on the exact key, so a
// type key does not find listeners filed under its base types.
zuListenerList* zuListenerInterface::findList(const zuObjectList* keys, const zuListenerListList* lists,
                                              const zuObject* key) const
{
    if (!key) return nullptr;
    int i = keys->sortedFind(key, &compareByAddress);
    return i >= 0 ? lists->get(i) : nullptr;
}

zuListenerList* zuListenerInterface::findOrAddList(zuObjectList* keys, zuListenerListList* lists,
                                                   zuObject* key)
{
    if (!key) return nullptr;
    if (zuListenerList* l = findList(keys, lists, key)) return l;
    // The key is known to be absent here, so it is stored once. The new list must go in at the
    // index sortedAdd returns: with keys at 0x10 and 0x30, adding 0x20 gives index 1, and
    // inserting at 1 moves the list of 0x30 to 2 along with its key.
    int i = keys->sortedAdd(key, &compareByAddress);
    lists->insert(i, zuAdopt(zuListenerList::_instantiateFromPool(getMemoryPool())));
    return lists->get(i);
}

void zuListenerInterface::addInstanceListener(zuObject* object, zuListenerBase* listener)
{
    // The listener is tested before the lookup, so a null listener does not leave an empty list
    // behind for the object.
    if (zuListenerList* l = listener ? findOrAddList(_instances, _instancesListener, object) : nullptr)
        l->append(listener);
}

void zuListenerInterface::addTypeListener(zuMetaObject* type, zuListenerBase* listener)
{
    if (zuListenerList* l = listener ? findOrAddList(_types, _typesListener, type) : nullptr)
        l->append(listener);
}

void zuListenerInterface::removeInstanceListener(zuObject* object, zuListenerBase* listener)
{
    if (zuListenerList* l = findList(_instances, _instancesListener, object)) l->removeByValue(listener);
}

void zuListenerInterface::removeTypeListener(zuMetaObject* type, zuListenerBase* listener)
{
    if (zuListenerList* l = findList(_types, _typesListener, type)) l->removeByValue(listener);
}

void zuListenerInterface::removeInstanceListenerOfType(zuObject* object, zuMetaObject* listenerClass)
{
    removeOfType(findList(_instances, _instancesListener, object), listenerClass);
}

void zuListenerInterface::removeTypeListenerOfType(zuMetaObject* type, zuMetaObject* listenerClass)
{
    removeOfType(findList(_types, _typesListener, type), listenerClass);
}

void zuListenerInterface::removeAllInstanceListener(zuObject* object)
{
    // Only the contents go. The key and its empty list stay, so a later lookup still returns a
    // list, not null, and the two parallel lists keep their pairing.
    if (zuListenerList* l = findList(_instances, _instancesListener, object)) l->removeAll();
}

void zuListenerInterface::removeAllTypeListener(zuMetaObject* type)
{
    if (zuListenerList* l = findList(_types, _typesListener, type)) l->removeAll();
}

zuListenerList* zuListenerInterface::getInstanceListenerList(zuObject* object) const
{
    return findList(_instances, _instancesListener, object);
}

zuListenerList* zuListenerInterface::getTypeListenerList(zuMetaObject* type) const
{
    return findList(_types, _typesListener, type);
}

bool zuListenerInterface::hasInstanceListenerOfType(zuObject* object, zuMetaObject* listenerClass) const
{
    zuListenerList* l = findList(_instances, _instancesListener, object);
    // A missing list or a null class ends the loop before its first pass, giving false.
    for (int i = 0; l && listenerClass && i < l->getCount(); ++i)
        if (l->get(i) && l->get(i)->isOfType(listenerClass)) return true;
    return false;
}

bool zuListenerInterface::hasListenerOfType(zuObject* object, zuMetaObject* listenerClass) const
{
    if (hasInstanceListenerOfType(object, listenerClass)) return true;
    return object && hasInstanceListenerOfType(object->getType(), listenerClass);
}

// ---- zuListenerProducerBase --------------------------------------------------

void zuListenerProducerBase::produceListeners(zuListenerInterface* listeners)
{
    if (!listeners) return;
    zuSmartPointer<zuIterateDerived> it = zuAdopt(zuIterateDerived::_instantiate());
    for (zuMetaObject* type = it->begin(getClassMetaSafe()); type; type = it->getNext()) {
        // An abstract type cannot be instantiated, so it is passed over before createInstanceRef.
        if (type->isAbstract()) continue;
        // This reference keeps the producer alive for one pass of the loop; the raw pointer taken
        // from it below must not outlive it.
        zuSmartPointer<zuObject> made = type->createInstanceRef();
        zuListenerProducerBase* producer = dynamicCast(made.get());
        if (!producer) continue;
        // Declared inside the loop so that each producer starts with a null result. One that
        // leaves it null is handled by the loop condition.
        zuSmartPointer<zuListenerList> produced;
        producer->produce(produced);
        for (int i = 0; produced && i < produced->getCount(); ++i) {
            zuListenerBase* l = produced->get(i);
            if (!l) continue;
            if (zuObject* o = l->getListenedInstance())
                if (zuListenerList* list = listeners->getInstanceListenerList(o)) list->append(l);
            if (zuMetaObject* t = l->getListenedType())
                if (zuListenerList* list = listeners->getTypeListenerList(t)) list->append(l);
        }
    }
}

// The fields marked created() below, the message list and the four registry lists, are the ones
// the methods above dereference without a null check.
ZU_CLASS(zuMessageBase, zuBase, ZU_CONCRETE)
ZU_CLASS(zuMessageList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuMessageListList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuMessageInterface, zuInterface, ZU_CONCRETE, ZU_FIELD(messages).created())
ZU_CLASS(zuMessageManager, zuManager, ZU_CONCRETE)
ZU_CLASS(zuHierarchyChangedEvent, zuMessageBase, ZU_CONCRETE)
ZU_CLASS(zuReplacedObjectEvent, zuHierarchyChangedEvent, ZU_CONCRETE, ZU_FIELD(oldObject),
         ZU_FIELD(newObject))
ZU_CLASS(zuReplacedChildEvent, zuHierarchyChangedEvent, ZU_CONCRETE, ZU_FIELD(object), ZU_FIELD(newChild),
         ZU_FIELD(oldChild))
ZU_CLASS(zuObjectChangedEvent, zuMessageBase, ZU_ABSTRACT, ZU_FIELD(object))
ZU_CLASS(zuUpdatedFieldEvent, zuObjectChangedEvent, ZU_CONCRETE, ZU_FIELD(field))
ZU_CLASS(zuListenerBase, zuBase, ZU_CONCRETE)
ZU_CLASS(zuListenerList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuListenerListList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuObjectChangedListener, zuListenerBase, ZU_CONCRETE)
ZU_CLASS(zuInstanceChangedListener, zuObjectChangedListener, ZU_CONCRETE)
ZU_CLASS(zuTypeChangedListener, zuObjectChangedListener, ZU_CONCRETE, ZU_FIELD(objectType).setting2())
ZU_CLASS(zuListenerProducerBase, zuBase, ZU_ABSTRACT)
ZU_CLASS(zuListenerInterface, zuInterface, ZU_CONCRETE, ZU_FIELD(instances).created(),
         ZU_FIELD(instancesListener).created(), ZU_FIELD(types).created(), ZU_FIELD(typesListener).created())
ZU_CLASS(zuListenerManager, zuManager, ZU_CONCRETE)

} // namespace Qel::Opt
