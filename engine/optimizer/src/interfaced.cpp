#include <zuopt/zuItemInterface.h>
#include <zuopt/zuIterateField.h>
#include <zuopt/zuListeners.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuLogInterface.h>
#include <zuopt/zuMessages.h>
#include <zuopt/zuOptInterface.h>

#include <cstdarg>

namespace Qel::Opt {

// ---- zuInterfaced ------------------------------------------------------------

int zuInterfaced::printf(const char* format, ...)
{
    if (!_logInterface || !format) return -1;
    va_list args;
    va_start(args, format);
    int n = _logInterface->vprintf(format, args);
    va_end(args);
    return n;
}

bool zuInterfaced::fflush(FILE* stream) { return _logInterface ? _logInterface->fflush(stream) : false; }

void zuInterfaced::setVerbose()
{
    if (_logInterface) _logInterface->setVerbose(true);
}

void zuInterfaced::setSilent()
{
    if (_logInterface) _logInterface->setVerbose(false);
}

void zuInterfaced::setupInterfaced(zuInterfaced* other) const
{
    if (!other || other == this) return;
    zuMetaObject* interfaceType = zuInterface::getClassMetaSafe();
    zuMetaObject* type = getType();
    for (int i = 0; i < type->getMetaFieldCount(); ++i) {
        zuMetaField* f = type->getIndexedMetaField(i);
        if (!f || f->getKind() != Qel::Core::zuFieldKind::ObjectRef) continue;
        zuMetaObject* ref = f->getReferencedType();
        if (!ref || !ref->isDerivedFrom(interfaceType)) continue;
        zuMetaField* target = other->getType()->getMetaField(f->getName());
        if (!target || target->getKind() != Qel::Core::zuFieldKind::ObjectRef) continue;
        target->setObject(other, f->getObject(this));
    }
}

// ---- zuLogInterface ----------------------------------------------------------

bool zuLogInterface::fflush(FILE* stream) { return ::fflush(stream) == 0; }

int zuLogInterface::vprintf(const char* format, va_list arguments)
{
    if (!_verbose || !format) return -1;
    return ::vprintf(format, arguments);
}

// ---- services that refer to themselves --------------------------------------

ZU_CLASS(zuInterfaced, zuObject, ZU_ABSTRACT, ZU_FIELD(optInterface), ZU_FIELD(itemInterface),
         ZU_FIELD(listenerInterface), ZU_FIELD(messageInterface), ZU_FIELD(lockInterface),
         ZU_FIELD(logInterface))
ZU_CLASS(zuBase, zuInterfaced, ZU_ABSTRACT)
ZU_CLASS(zuInterface, zuInterfaced, ZU_CONCRETE)
ZU_CLASS(zuManager, zuInterfaced, ZU_CONCRETE)
ZU_CLASS(zuLogInterface, zuInterface, ZU_CONCRETE, ZU_FIELD(verbose).setDefault(false))

} // namespace Qel::Opt
