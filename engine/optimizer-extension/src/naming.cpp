// The naming, instancing and parent-list passes.
#include <zuoptext/zuInstanceGeometriesByName.h>
#include <zuoptext/zuNameUnique.h>
#include <zuoptext/zuRemoveNames.h>
#include <zuoptext/zuRemoveParentList.h>

#include <cstring>
#include <string>
#include <vector>

namespace Qel::OptExtension {

using Qel::Core::zuStringRef;
using Qel::Sg::zuGroup;

// ---- zuNameUnique ---------------------------------------------------------

zuMetaObject* zuNameUnique::getVisitedObjectMeta() { return zuNamedObject::getClassMetaSafe(); }

void zuNameUnique::visitor(zuObject* object) { makeNameUnique(zuNamedObject::dynamicCast(object)); }

// Uses the reference count of the name's string to learn how many holders the name has, which
// relies on equal names sharing one counted string. Unnamed objects are left alone.
void zuNameUnique::makeNameUnique(zuNamedObject* object)
{
    if (!object || object->getNameRef().isNull()) return;
    const std::string name = object->getName();
    int holders = 0;
    {
        // The block drops this extra reference at once, so it does not count as a holder later;
        // the copy in name is a plain string and adds none.
        const zuStringRef own(object->getNameRef());
        holders = own.getRefCount();
    }
    // The object and the reference taken above: nobody else has the name.
    if (holders == 2) return;
    // Starts at the number of other holders. If three objects alone hold "box", the first visited
    // counts 4 and tries "box_2", the second counts 3 and tries "box_1", and the last counts 2 and
    // keeps "box".
    int k = holders - 2;
    std::string candidate;
    // A candidate in use moves the number up by one until a free name is found.
    for (;; ++k) {
        candidate = name + "_" + std::to_string(k);
        // Held only by this reference: no object uses the candidate.
        if (zuStringRef(candidate).getRefCount() == 1) break;
    }
    object->setName(candidate.c_str());
}

// ---- zuRemoveNames ----------------------------------------------------------

zuMetaObject* zuRemoveNames::getVisitedObjectMeta() { return zuNamedObject::getClassMetaSafe(); }

void zuRemoveNames::visitor(zuObject* object) { removeName(zuNamedObject::dynamicCast(object)); }

void zuRemoveNames::removeName(zuNamedObject* object)
{
    if (object) object->setName(nullptr);
}

// ---- zuRemoveParentList ---------------------------------------------------

zuMetaObject* zuRemoveParentList::getVisitedObjectMeta() { return zuNode::getClassMetaSafe(); }

void zuRemoveParentList::visitor(zuObject* object) { removeParentList(zuNode::dynamicCast(object)); }

void zuRemoveParentList::removeParentList(zuNode* node)
{
    if (!node) return;
    // The field is found by name through the type's meta data; a type without it, or with another
    // kind of field there, is left unchanged.
    Qel::Core::zuMetaField* field = node->getType()->getMetaField("_parentList");
    if (field && field->getKind() == Qel::Core::zuFieldKind::ObjectRef) field->setObject(node, nullptr);
}

// ---- zuInstanceGeometriesByName -------------------------------------------

zuMetaObject* zuInstanceGeometriesByName::getVisitedObjectMeta() { return zuGeometry::getClassMetaSafe(); }

// A null geometry compares like one with an empty name.
int zuInstanceGeometriesByName::compareByName(const zuGeometry* a, const zuGeometry* b)
{
    // strcmp orders by unsigned characters.
    return std::strcmp(a ? a->getName() : "", b ? b->getName() : "");
}

// Keeps _geometryList sorted by name with one geometry per name. The first one visited stays; a
// later one of the same name is replaced by it under each group parent. Only names are compared,
// not vertex data.
void zuInstanceGeometriesByName::visitor(zuObject* object)
{
    zuGeometry* geometry = zuGeometry::dynamicCast(object);
    if (!geometry || geometry->getNameRef().isNull() || !_geometryList) return;
    // The first index whose name is not below the geometry's.
    int lo = 0, hi = _geometryList->getCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareByName(_geometryList->get(mid), geometry) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    zuGeometry* first = lo < _geometryList->getCount() ? _geometryList->get(lo) : nullptr;
    if (!first || compareByName(first, geometry) != 0) {
        // Inserting at the found index keeps the list sorted, which the search depends on.
        _geometryList->insert(lo, geometry);
        return;
    }
    // The listed geometry was visited again; going on would replace it with itself.
    if (first == geometry) return;
    // The parents as they are now: removing the geometry edits its parent list.
    zuSmartPointer<zuGeometry> held(geometry);
    // The snapshot keeps the indices valid and the parents alive during the loop below.
    std::vector<zuSmartPointer<zuNode>> parents;
    for (int i = 0, n = geometry->getParentCount(); i < n; ++i) parents.emplace_back(geometry->getParent(i));
    for (int i = int(parents.size()) - 1; i >= 0; --i) {
        zuGroup* parent = zuGroup::dynamicCast(parents[size_t(i)].get());
        if (!parent) continue;
        // The kept geometry is added only where the removal succeeded, and at the end of the
        // children, not in the old position.
        if (parent->removeChild(geometry) >= 0) parent->appendChild(first);
    }
}

ZU_CLASS(zuNameUnique, Qel::Opt::zuOptVisitObject, ZU_CONCRETE)
ZU_CLASS(zuRemoveNames, Qel::Opt::zuOptVisitObject, ZU_CONCRETE)
ZU_CLASS(zuRemoveParentList, Qel::Opt::zuOptVisitObject, ZU_CONCRETE)
ZU_CLASS(zuInstanceGeometriesByName, Qel::Opt::zuOptVisitObject, ZU_CONCRETE,
         ZU_FIELD(geometryList).created().runTime())

} // namespace Qel::OptExtension
