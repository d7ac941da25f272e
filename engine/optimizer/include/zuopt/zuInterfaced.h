// The bases shared by every optimizer object: zuInterfaced holds the six
// service interfaces (optimizer, item, listener, message, lock, log) and
// prints through the log interface; zuBase is the base of passes, items,
// listeners and messages, zuInterface of the interfaces, zuManager of the
// managers.
#pragma once

#include <zucore/zuCore.h>

#include <cstdio>

namespace Qel::Opt {

using Qel::Core::ZU_ABSTRACT;
using Qel::Core::ZU_CONCRETE;
using Qel::Core::ZU_USER_HOOK;
using Qel::Core::zuMemoryPool;
using Qel::Core::zuMetaField;
using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;
using Qel::Core::zuStringRef;

class zuOptInterface;
class zuItemInterface;
class zuListenerInterface;
class zuMessageInterface;
class zuLockInterface;
class zuLogInterface;

class zuInterfaced : public zuObject {
    ZU_DECLARE_CLASS(zuInterfaced)
public:
    // ---- virtual operations after zuObject's, in slot order ----
    // Hands the format and its arguments to the log interface's vprintf;
    // -1 (nothing printed) when the object has no log interface.
    virtual int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The log interface's fflush of the stream; false without one.
    virtual bool fflush(FILE* stream);
    // Turn the shared log interface's output on / off.
    virtual void setVerbose();
    virtual void setSilent();

    // A mistake of the script or the input, shown even while the log is
    // silent: "warning: " and the text on the standard output, counted by
    // the log interface (printed without counting when there is none).
    int warn(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Gives `other` this object's interface references: every object
    // reference field of this class whose class derives from zuInterface and
    // that `other`'s class has too (matched by name).
    void setupInterfaced(zuInterfaced* other) const;

    zuOptInterface* getOptInterface() const { return _optInterface; }
    void setOptInterface(zuOptInterface* i) { _optInterface = i; }
    zuItemInterface* getItemInterface() const { return _itemInterface; }
    void setItemInterface(zuItemInterface* i) { _itemInterface = i; }
    zuListenerInterface* getListenerInterface() const { return _listenerInterface; }
    void setListenerInterface(zuListenerInterface* i) { _listenerInterface = i; }
    zuMessageInterface* getMessageInterface() const { return _messageInterface; }
    void setMessageInterface(zuMessageInterface* i) { _messageInterface = i; }
    zuLockInterface* getLockInterface() const { return _lockInterface; }
    void setLockInterface(zuLockInterface* i) { _lockInterface = i; }
    zuLogInterface* getLogInterface() const { return _logInterface; }
    void setLogInterface(zuLogInterface* i) { _logInterface = i; }

    ZU_FIELD_HANDLE(ObjectRef, optInterface);
    ZU_FIELD_HANDLE(ObjectRef, itemInterface);
    ZU_FIELD_HANDLE(ObjectRef, listenerInterface);
    ZU_FIELD_HANDLE(ObjectRef, messageInterface);
    ZU_FIELD_HANDLE(ObjectRef, lockInterface);
    ZU_FIELD_HANDLE(ObjectRef, logInterface);

protected:
    // References that do not hold the interfaces alive.
    zuOptInterface* _optInterface;
    zuItemInterface* _itemInterface;
    zuListenerInterface* _listenerInterface;
    zuMessageInterface* _messageInterface;
    zuLockInterface* _lockInterface;
    zuLogInterface* _logInterface;
};

class zuBase : public zuInterfaced {
    ZU_DECLARE_CLASS(zuBase)
};

class zuInterface : public zuInterfaced {
    ZU_DECLARE_CLASS(zuInterface)
};

class zuManager : public zuInterfaced {
    ZU_DECLARE_CLASS(zuManager)
};

// A class held in a field (a node type, a visited class): a RawRef field of a
// zuMetaObject pointer marked with this flag. Scripts give it by class name.
inline constexpr uint32_t kClassFieldFlag = zuMetaField::kSetting2;
inline bool zuIsClassField(const zuMetaField* f)
{
    return f && f->getKind() == Qel::Core::zuFieldKind::RawRef && (f->getFlags() & kClassFieldFlag);
}

} // namespace Qel::Opt
