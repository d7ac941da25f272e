/*
 * Hands shared managers and interfaces to the objects that use them, matching fields by name
 * through the class metadata instead of by fixed assignments. Copying runs in either direction:
 * from this manager into an object, or from an object into this manager, which then passes the
 * result on to the interfaced objects it holds itself. The setters store a reference and pass
 * nothing on.
 */
#include <zuopt/zuDefaultManager.h>
#include <zuopt/zuIterateField.h>
#include <zuopt/zuMessages.h>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuFieldKind;

namespace {
// Calls fn(field) for every object-reference field of `type` whose class
// derives from `base`.
template <class Fn> void forEachReferenceTo(const zuMetaObject* type, zuMetaObject* base, Fn fn)
{
    zuSmartPointer<zuIterateField> it = zuAdopt(zuIterateField::_instantiate());
    for (zuMetaField* f = it->beginOfType(type, zuFieldKind::ObjectRef); f;
         f = it->getNextOfType(zuFieldKind::ObjectRef)) {
        zuMetaObject* ref = f->getReferencedType();
        if (ref && ref->isDerivedFrom(base)) fn(f);
    }
}
} // namespace

void zuDefaultManager::userResetFields(bool fromCreation)
{
    zuObject::userResetFields(fromCreation);
    // Runs after the base reset, so the objects wired together are those the fields hold once it
    // is done.
    setupAllInterfaced();
}

void zuDefaultManager::copyInterfaces(zuObject* from, zuObject* to)
{
    if (!from || !to) return;
    // The names come from zuDefaultManager's own class, whichever object is the source. A name
    // that is missing on either side, or is not an object reference there, is passed over
    // silently. A null source value is written like any other and replaces what the target held.
    forEachReferenceTo(getClassMetaSafe(), zuInterface::getClassMetaSafe(), [&](zuMetaField* f) {
        zuMetaField* src = from->getType()->getMetaField(f->getName());
        zuMetaField* dst = to->getType()->getMetaField(f->getName());
        if (src && dst && src->getKind() == zuFieldKind::ObjectRef &&
            dst->getKind() == zuFieldKind::ObjectRef)
            dst->setObject(to, src->getObject(from));
    });
}

void zuDefaultManager::setupInterfaced(zuInterfaced* object) { copyInterfaces(this, object); }

void zuDefaultManager::setupAllInterfaced()
{
    // getType() is the run-time class, so interfaced objects held in fields of a subclass are
    // reached too.
    forEachReferenceTo(getType(), zuInterfaced::getClassMetaSafe(), [&](zuMetaField* f) {
        if (zuInterfaced* held = zuInterfaced::dynamicCast(f->getObject(this))) setupInterfaced(held);
    });
}

void zuDefaultManager::setupFromInterfaced(zuInterfaced* object)
{
    if (!object) return;
    // Pull first, then push: the held objects must receive the interfaces just taken from the
    // object, not the former ones.
    copyInterfaces(object, this);
    setupAllInterfaced();
}

void zuDefaultManager::setOptManager(zuOptManager* m) { _optManager = m; }
void zuDefaultManager::setItemManager(zuItemManager* m) { _itemManager = m; }
void zuDefaultManager::setListenerManager(zuListenerManager* m) { _listenerManager = m; }
void zuDefaultManager::setMessageManager(zuMessageManager* m) { _messageManager = m; }
void zuDefaultManager::setOptInterface(zuOptInterface* i) { _optInterface = i; }
void zuDefaultManager::setItemInterface(zuItemInterface* i) { _itemInterface = i; }
void zuDefaultManager::setListenerInterface(zuListenerInterface* i) { _listenerInterface = i; }
void zuDefaultManager::setMessageInterface(zuMessageInterface* i) { _messageInterface = i; }
void zuDefaultManager::setLockInterface(zuLockInterface* i) { _lockInterface = i; }
void zuDefaultManager::setLogInterface(zuLogInterface* i) { _logInterface = i; }

ZU_CLASS(zuDefaultManager, zuObject, ZU_CONCRETE, ZU_FIELD(optManager).created(),
         ZU_FIELD(itemManager).created(), ZU_FIELD(listenerManager).created(),
         ZU_FIELD(messageManager).created(), ZU_FIELD(optInterface).created(),
         ZU_FIELD(itemInterface).created(), ZU_FIELD(listenerInterface).created(),
         ZU_FIELD(messageInterface).created(), ZU_FIELD(lockInterface).created(),
         ZU_FIELD(logInterface).created())

} // namespace Qel::Opt
