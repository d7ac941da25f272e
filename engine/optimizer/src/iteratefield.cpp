/*
 * Two cursors over type metadata, one stepping through a type's fields and the other through its
 * derived types. Both keep the type and an index, and ask for the count again at each step. The
 * index may rest one place outside either end, where the current entry is null, so a walk can turn
 * round there.
 */
#include <zuopt/zuIterateField.h>

namespace Qel::Opt {

// ---- zuIterateField ----------------------------------------------------------

int zuIterateField::count() const { return _iterated ? _iterated->getMetaFieldCount() : 0; }

zuMetaField* zuIterateField::begin(const zuMetaObject* type)
{
    _iterated = const_cast<zuMetaObject*>(type);
    _current = 0;
    return getCurrent();
}

zuMetaField* zuIterateField::getCurrent() const
{
    return (_current >= 0 && _current < count()) ? _iterated->getIndexedMetaField(_current) : nullptr;
}

zuMetaField* zuIterateField::getNext()
{
    // With 3 fields the index stops at 3 however often this is called, so a single getPrevious
    // returns to field 2.
    if (_current < count()) ++_current;
    return getCurrent();
}

zuMetaField* zuIterateField::getPrevious()
{
    // Stops at -1, from where getNext gives field 0 again.
    if (_current >= 0) --_current;
    return getCurrent();
}

bool zuIterateField::next() { return getNext() != nullptr; }

bool zuIterateField::isNotLast() const { return _current < count(); }

zuMetaField* zuIterateField::getNextOfType(zuFieldKind kind)
{
    // The search starts after the current field, so repeated calls move from match to match.
    for (zuMetaField* f = getNext(); f; f = getNext())
        if (f->getKind() == kind) return f;
    return nullptr;
}

zuMetaField* zuIterateField::getPreviousOfType(zuFieldKind kind)
{
    for (zuMetaField* f = getPrevious(); f; f = getPrevious())
        if (f->getKind() == kind) return f;
    return nullptr;
}

zuMetaField* zuIterateField::beginOfType(const zuMetaObject* type, zuFieldKind kind)
{
    zuMetaField* f = begin(type);
    if (!f) return nullptr;
    // The first field is tested here because getNextOfType would step past it.
    return f->getKind() == kind ? f : getNextOfType(kind);
}

// ---- zuIterateDerived --------------------------------------------------------

int zuIterateDerived::count() const { return _iterated ? _iterated->getDerivedTypeCount() : 0; }

zuMetaObject* zuIterateDerived::begin(const zuMetaObject* type)
{
    _iterated = const_cast<zuMetaObject*>(type);
    _current = 0;
    return getCurrent();
}

zuMetaObject* zuIterateDerived::getCurrent() const
{
    return (_current >= 0 && _current < count()) ? _iterated->getDerivedType(_current) : nullptr;
}

zuMetaObject* zuIterateDerived::getNext()
{
    if (_current < count()) ++_current;
    return getCurrent();
}

zuMetaObject* zuIterateDerived::getPrevious()
{
    // Stops at -1 as in the field cursor, so one getNext returns to the first derived type.
    if (_current >= 0) --_current;
    return getCurrent();
}

bool zuIterateDerived::isNotLast() const { return _current < count(); }

ZU_CLASS(zuIterateField, zuIterator, ZU_CONCRETE, ZU_FIELD(iterated).setting2(), ZU_FIELD(current))
ZU_CLASS(zuIterateDerived, zuIterator, ZU_CONCRETE, ZU_FIELD(iterated).setting2(), ZU_FIELD(current))

} // namespace Qel::Opt
