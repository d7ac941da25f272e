// Iterators over a class's persistent fields (inherited fields first, in the
// meta object's order) and over the classes derived from a class (as the
// engine core lists them). Typed searches name a field kind.
#pragma once

#include <zuopt/zuIterateGraph.h>

namespace Qel::Opt {

using Qel::Core::zuFieldKind;

class zuIterateField : public zuIterator {
    ZU_DECLARE_CLASS(zuIterateField)
public:
    // The first field, or null when the class has none.
    zuMetaField* begin(const zuMetaObject* type);
    // Null when `_current` is outside the field list.
    zuMetaField* getCurrent() const;
    zuMetaField* getNext();
    zuMetaField* getPrevious();
    bool next();
    bool isNotLast() const;
    bool isNotFirst() const { return _current >= 0; }
    // Forward to a field of that kind; null past the last field.
    zuMetaField* getNextOfType(zuFieldKind kind);
    zuMetaField* getNextOfExactType(zuFieldKind kind) { return getNextOfType(kind); }
    // Backward to a field of that kind; null before the first field.
    zuMetaField* getPreviousOfType(zuFieldKind kind);
    zuMetaField* beginOfType(const zuMetaObject* type, zuFieldKind kind);
    zuMetaField* beginOfExactType(const zuMetaObject* type, zuFieldKind kind)
    {
        return beginOfType(type, kind);
    }

    ZU_FIELD_HANDLE(RawRef, iterated);
    ZU_FIELD_HANDLE(Int, current);

protected:
    int count() const;
    zuMetaObject* _iterated; // a class field
    int32_t _current;
};

class zuIterateDerived : public zuIterator {
    ZU_DECLARE_CLASS(zuIterateDerived)
public:
    // The first derived class, or null.
    zuMetaObject* begin(const zuMetaObject* type);
    zuMetaObject* getCurrent() const;
    zuMetaObject* getNext();
    zuMetaObject* getPrevious();
    bool next() { return getNext() != nullptr; }
    bool isNotLast() const;
    bool isNotFirst() const { return _current >= 0; }

    ZU_FIELD_HANDLE(RawRef, iterated);
    ZU_FIELD_HANDLE(Int, current);

protected:
    int count() const;
    zuMetaObject* _iterated; // a class field
    int32_t _current;
};

} // namespace Qel::Opt
