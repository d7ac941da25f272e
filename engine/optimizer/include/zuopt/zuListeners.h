// Listeners: kept per object and per class by the listener interface, for
// applications that extend the optimizer. Nothing in the optimizer posts to
// them; the listener producers fill the interface from every producer class.
#pragma once

#include <zuopt/zuMessages.h>

namespace Qel::Opt {

class zuListenerBase : public zuBase {
    ZU_DECLARE_CLASS(zuListenerBase)
public:
    // ---- virtual operations after zuInterfaced's, in slot order ----
    virtual zuObject* getListenedInstance() { return nullptr; }
    virtual zuMetaObject* getListenedType() { return nullptr; }
    virtual void dispatch(zuMessageBase*) {}
};

class zuListenerList : public Qel::Core::zuTObjectList<zuListenerBase> {
    ZU_DECLARE_CLASS(zuListenerList)
};
class zuListenerListList : public Qel::Core::zuTObjectList<zuListenerList> {
    ZU_DECLARE_CLASS(zuListenerListList)
};

class zuObjectChangedListener : public zuListenerBase {
    ZU_DECLARE_CLASS(zuObjectChangedListener)
};

class zuInstanceChangedListener : public zuObjectChangedListener {
    ZU_DECLARE_CLASS(zuInstanceChangedListener)
};

class zuTypeChangedListener : public zuObjectChangedListener {
    ZU_DECLARE_CLASS(zuTypeChangedListener)
public:
    zuMetaObject* getListenedType() override { return _objectType; }
    zuMetaObject* getObjectType() const { return _objectType; }
    void setObjectType(zuMetaObject* t) { _objectType = t; }

    ZU_FIELD_HANDLE(RawRef, objectType);

protected:
    zuMetaObject* _objectType; // a class field
};

class zuListenerInterface;

// Makes listeners; applications derive from it.
class zuListenerProducerBase : public zuBase {
    ZU_DECLARE_CLASS(zuListenerProducerBase)
public:
    // Fills `out` with the listeners this producer makes.
    virtual void produce(zuSmartPointer<zuListenerList>& out) = 0;
    // Removes what this producer's listeners left behind.
    virtual void clear() = 0;
    // Asks one instance of every concrete producer class for its listeners
    // and files each under the object (class) it listens to, when the
    // interface already has an entry for it.
    static void produceListeners(zuListenerInterface* listeners);
};

class zuListenerInterface : public zuInterface {
    ZU_DECLARE_CLASS(zuListenerInterface)
public:
    // Its own listener interface is itself.
    void userResetFields(bool fromCreation) override;

    // Appends the listener to the object's (class's) list; an object (class)
    // without an entry first gets one. A listener may be added twice.
    void addInstanceListener(zuObject* object, zuListenerBase* listener);
    void addTypeListener(zuMetaObject* type, zuListenerBase* listener);
    // Remove the first occurrence of that listener.
    void removeInstanceListener(zuObject* object, zuListenerBase* listener);
    void removeTypeListener(zuMetaObject* type, zuListenerBase* listener);
    // Remove every listener of that class (or derived).
    void removeInstanceListenerOfType(zuObject* object, zuMetaObject* listenerClass);
    void removeTypeListenerOfType(zuMetaObject* type, zuMetaObject* listenerClass);
    // Empty the list; the entry stays.
    void removeAllInstanceListener(zuObject* object);
    void removeAllTypeListener(zuMetaObject* type);
    // The list, or null without an entry.
    zuListenerList* getInstanceListenerList(zuObject* object) const;
    zuListenerList* getTypeListenerList(zuMetaObject* type) const;
    bool hasInstanceListenerOfType(zuObject* object, zuMetaObject* listenerClass) const;
    // Always false: the type lists are not consulted.
    bool hasTypeListenerOfType(zuMetaObject*, zuMetaObject*) const { return false; }
    // The object's listeners, or else those registered for its class object
    // as an instance.
    bool hasListenerOfType(zuObject* object, zuMetaObject* listenerClass) const;

    ZU_FIELD_HANDLE(ObjectRef, instances);
    ZU_FIELD_HANDLE(ObjectRef, instancesListener);
    ZU_FIELD_HANDLE(ObjectRef, types);
    ZU_FIELD_HANDLE(ObjectRef, typesListener);

protected:
    friend class zuListenerProducerBase;
    zuListenerList* findList(const Qel::Core::zuObjectList* keys, const zuListenerListList* lists,
                             const zuObject* key) const;
    zuListenerList* findOrAddList(Qel::Core::zuObjectList* keys, zuListenerListList* lists, zuObject* key);
    // Objects (classes) sorted by address, and their listener lists.
    zuSmartPointer<Qel::Core::zuObjectList> _instances;    // created
    zuSmartPointer<zuListenerListList> _instancesListener; // created
    zuSmartPointer<Qel::Core::zuMetaObjectList> _types;    // created
    zuSmartPointer<zuListenerListList> _typesListener;     // created
};

class zuListenerManager : public zuManager {
    ZU_DECLARE_CLASS(zuListenerManager)
};

} // namespace Qel::Opt
