// Messages: events about changes that items made, queued on the message
// interface (oldest first) until the end of the next optimization run.
#pragma once

#include <zuopt/zuInterfaced.h>

namespace Qel::Opt {

class zuMessageBase : public zuBase {
    ZU_DECLARE_CLASS(zuMessageBase)
};

// Typed list that the interface's queue is made of; its elements are held as the base class, so a
// reader has to find an event's real class before using its fields.
class zuMessageList : public Qel::Core::zuTObjectList<zuMessageBase> {
    ZU_DECLARE_CLASS(zuMessageList)
};
class zuMessageListList : public Qel::Core::zuTObjectList<zuMessageList> {
    ZU_DECLARE_CLASS(zuMessageListList)
};

class zuMessageInterface : public zuInterface {
    ZU_DECLARE_CLASS(zuMessageInterface)
public:
    // Its own message interface is itself.
    void userResetFields(bool fromCreation) override;
    // Appends the message (with a new reference).
    void addMessage(zuMessageBase* message);
    // Hands out the interface's own list, not a copy: changing it changes the queue.
    zuMessageList* getMessages() const { return _messages; }

    ZU_FIELD_HANDLE(ObjectRef, messages);

protected:
    zuSmartPointer<zuMessageList> _messages; // created
};

class zuMessageManager : public zuManager {
    ZU_DECLARE_CLASS(zuMessageManager)
};

// Holds no data itself; it groups the two replacement events below, so one test for this class or
// a derived one covers both.
class zuHierarchyChangedEvent : public zuMessageBase {
    ZU_DECLARE_CLASS(zuHierarchyChangedEvent)
};

class zuReplacedObjectEvent : public zuHierarchyChangedEvent {
    ZU_DECLARE_CLASS(zuReplacedObjectEvent)
public:
    zuObject* getOldObject() const { return _oldObject; }
    void setOldObject(zuObject* o) { _oldObject = o; }
    zuObject* getNewObject() const { return _newObject; }
    void setNewObject(zuObject* o) { _newObject = o; }

    ZU_FIELD_HANDLE(ObjectRef, oldObject);
    ZU_FIELD_HANDLE(ObjectRef, newObject);

protected:
    // Smart pointers, so a replaced object stays alive as long as its event does, even once the
    // graph has dropped it.
    zuSmartPointer<zuObject> _oldObject;
    zuSmartPointer<zuObject> _newObject;
};

// Unlike zuReplacedObjectEvent, this also names the object whose child was exchanged. Its fields
// list the new child before the old one, the reverse of that class.
class zuReplacedChildEvent : public zuHierarchyChangedEvent {
    ZU_DECLARE_CLASS(zuReplacedChildEvent)
public:
    zuObject* getObject() const { return _object; }
    void setObject(zuObject* o) { _object = o; }
    zuObject* getNewChild() const { return _newChild; }
    void setNewChild(zuObject* o) { _newChild = o; }
    zuObject* getOldChild() const { return _oldChild; }
    void setOldChild(zuObject* o) { _oldChild = o; }

    ZU_FIELD_HANDLE(ObjectRef, object);
    ZU_FIELD_HANDLE(ObjectRef, newChild);
    ZU_FIELD_HANDLE(ObjectRef, oldChild);

protected:
    zuSmartPointer<zuObject> _object;
    zuSmartPointer<zuObject> _newChild;
    zuSmartPointer<zuObject> _oldChild;
};

// Derives from zuMessageBase directly, so a test for zuHierarchyChangedEvent does not match it.
class zuObjectChangedEvent : public zuMessageBase {
    ZU_DECLARE_CLASS(zuObjectChangedEvent)
public:
    zuObject* getObject() const { return _object; }
    void setObject(zuObject* o) { _object = o; }

    ZU_FIELD_HANDLE(ObjectRef, object);

protected:
    zuSmartPointer<zuObject> _object;
};

// Tells which field of the inherited `_object` was updated but carries neither the old nor the new
// value; a reader must fetch the current value from the object.
class zuUpdatedFieldEvent : public zuObjectChangedEvent {
    ZU_DECLARE_CLASS(zuUpdatedFieldEvent)
public:
    zuMetaField* getField() const { return _field; }
    void setField(zuMetaField* f) { _field = f; }

    ZU_FIELD_HANDLE(ObjectRef, field);

protected:
    zuSmartPointer<zuMetaField> _field;
};

} // namespace Qel::Opt
