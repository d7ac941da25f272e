// The default manager: creates one manager per service (passes, items,
// listeners, messages) and one interface per service, and wires them so
// that every one of them holds the same six interfaces. It is wired as soon
// as it is created.
#pragma once

#include <zuopt/zuItemInterface.h>
#include <zuopt/zuListeners.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuLogInterface.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuOptManager.h>

namespace Qel::Opt {

class zuDefaultManager : public zuObject {
    ZU_DECLARE_CLASS(zuDefaultManager)
public:
    // Creates the ten objects (field defaults), then setupAllInterfaced.
    void userResetFields(bool fromCreation) override;

    // ---- virtual operations after zuObject's, in slot order ----
    // Gives `object` the default manager's six interfaces (by field name).
    virtual void setupInterfaced(zuInterfaced* object);
    // setupInterfaced for every manager and interface held.
    virtual void setupAllInterfaced();
    // Takes `object`'s interfaces into the default manager, then
    // setupAllInterfaced.
    virtual void setupFromInterfaced(zuInterfaced* object);

    zuOptManager* getOptManager() const { return _optManager; }
    void setOptManager(zuOptManager* m);
    zuItemManager* getItemManager() const { return _itemManager; }
    void setItemManager(zuItemManager* m);
    zuListenerManager* getListenerManager() const { return _listenerManager; }
    void setListenerManager(zuListenerManager* m);
    zuMessageManager* getMessageManager() const { return _messageManager; }
    void setMessageManager(zuMessageManager* m);
    zuOptInterface* getOptInterface() const { return _optInterface; }
    void setOptInterface(zuOptInterface* i);
    zuItemInterface* getItemInterface() const { return _itemInterface; }
    void setItemInterface(zuItemInterface* i);
    zuListenerInterface* getListenerInterface() const { return _listenerInterface; }
    void setListenerInterface(zuListenerInterface* i);
    zuMessageInterface* getMessageInterface() const { return _messageInterface; }
    void setMessageInterface(zuMessageInterface* i);
    zuLockInterface* getLockInterface() const { return _lockInterface; }
    void setLockInterface(zuLockInterface* i);
    zuLogInterface* getLogInterface() const { return _logInterface; }
    void setLogInterface(zuLogInterface* i);

    ZU_FIELD_HANDLE(ObjectRef, optManager);
    ZU_FIELD_HANDLE(ObjectRef, itemManager);
    ZU_FIELD_HANDLE(ObjectRef, listenerManager);
    ZU_FIELD_HANDLE(ObjectRef, messageManager);
    ZU_FIELD_HANDLE(ObjectRef, optInterface);
    ZU_FIELD_HANDLE(ObjectRef, itemInterface);
    ZU_FIELD_HANDLE(ObjectRef, listenerInterface);
    ZU_FIELD_HANDLE(ObjectRef, messageInterface);
    ZU_FIELD_HANDLE(ObjectRef, lockInterface);
    ZU_FIELD_HANDLE(ObjectRef, logInterface);

protected:
    // Copies the interface fields (by name) from `from` to `to`.
    static void copyInterfaces(zuObject* from, zuObject* to);
    zuSmartPointer<zuOptManager> _optManager;               // created
    zuSmartPointer<zuItemManager> _itemManager;             // created
    zuSmartPointer<zuListenerManager> _listenerManager;     // created
    zuSmartPointer<zuMessageManager> _messageManager;       // created
    zuSmartPointer<zuOptInterface> _optInterface;           // created
    zuSmartPointer<zuItemInterface> _itemInterface;         // created
    zuSmartPointer<zuListenerInterface> _listenerInterface; // created
    zuSmartPointer<zuMessageInterface> _messageInterface;   // created
    zuSmartPointer<zuLockInterface> _lockInterface;         // created
    zuSmartPointer<zuLogInterface> _logInterface;           // created
};

} // namespace Qel::Opt
