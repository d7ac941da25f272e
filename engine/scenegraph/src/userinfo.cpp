/*
 * Keeps user properties under keys that can be compared, in two kinds of container. The simple one
 * appends and searches from the front, while the hashed one keeps its list sorted by
 * compareProperties and searches it by halving. Lookup, insertion and removal in the sorted one go
 * through find(), so a list out of order would make present keys look missing.
 */
#include <zusg/zuUserInfo.h>

#include <cstring>

namespace Qel::Sg {

namespace {

int compareKeys(const zuPropertyKey* a, const zuPropertyKey* b)
{
    // A missing key sorts before a present one (0 - 1 = -1), and two missing keys are equal.
    if (!a || !b) return (a != nullptr) - (b != nullptr);
    return a->compare(b);
}

int compareProperties(const zuObject* a, const zuObject* b)
{
    const zuProperty* pa = static_cast<const zuProperty*>(a);
    const zuProperty* pb = static_cast<const zuProperty*>(b);
    return compareKeys(pa ? pa->getKey() : nullptr, pb ? pb->getKey() : nullptr);
}

} // namespace

// ---- keys ---------------------------------------------------------------------------

bool zuStringKey::isHashableWith(const zuPropertyKey* other) const
{
    return other && other->getType() == getType();
}

int zuStringKey::compare(const zuPropertyKey* other) const
{
    if (!other) return 1;
    // Keys of different classes are ordered by class name, so one sorted list can mix key types.
    if (other->getType() != getType()) {
        int c = std::strcmp(getType()->getName(), other->getType()->getName());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // strcmp compares as unsigned characters.
    int c = std::strcmp(getValue(), static_cast<const zuStringKey*>(other)->getValue());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- simple user information ----------------------------------------------------------

zuProperty* zuSimpleUserInfo::getProperty(const zuPropertyKey* key) const
{
    for (int i = 0, n = getPropertyCount(); i < n; ++i) {
        zuProperty* p = zuUserInfo::getProperty(i);
        if (!p || !p->getKey()) continue;
        // The first match in insertion order wins. Since insertProperty() here accepts equal keys,
        // removing one property can uncover a later one with the same key.
        if (p->getKey() == key || (key && p->getKey()->isAlikeShallow(key))) return p;
    }
    return nullptr;
}

zuResult zuSimpleUserInfo::removeProperty(const zuPropertyKey* key)
{
    zuProperty* p = getProperty(key);
    if (!p) return Qel::Core::kFailure;
    zuUserInfo::removeProperty(_propertyList->find(p));
    return Qel::Core::kSuccess;
}

zuResult zuSimpleUserInfo::insertProperty(zuProperty* property)
{
    if (!property || !_propertyList) return Qel::Core::kFailure;
    _propertyList->append(property);
    return Qel::Core::kSuccess;
}

// ---- hashed user information ---------------------------------------------------------

zuProperty* zuHashedUserInfo::getSearchProperty() const
{
    // The probe is made at the first search and reused, so later lookups allocate nothing.
    if (!_searchProperty)
        _searchProperty = Qel::Core::zuAdopt(zuProperty::_instantiateFromPool(getMemoryPool()));
    return _searchProperty;
}

int zuHashedUserInfo::find(const zuPropertyKey* key) const
{
    if (!_propertyList) return -1;
    zuProperty* probe = getSearchProperty();
    probe->setKey(const_cast<zuPropertyKey*>(key));
    int r = _propertyList->sortedFind(probe, &compareProperties);
    probe->setKey(nullptr); // the probe holds no key of the user's longer than the call
    return r;
}

zuProperty* zuHashedUserInfo::getProperty(const zuPropertyKey* key) const
{
    if (!key) return nullptr;
    int i = find(key);
    return i >= 0 ? zuUserInfo::getProperty(i) : nullptr;
}

zuResult zuHashedUserInfo::removeProperty(const zuPropertyKey* key)
{
    if (!key) return Qel::Core::kFailure;
    int i = find(key);
    if (i < 0) return Qel::Core::kFailure;
    zuUserInfo::removeProperty(i);
    return Qel::Core::kSuccess;
}

zuResult zuHashedUserInfo::insertProperty(zuProperty* property)
{
    // A property without a key is refused, because no lookup could reach it: getProperty() and
    // removeProperty() turn a null key away.
    if (!property || !property->getKey() || !_propertyList) return Qel::Core::kFailure;
    int i = find(property->getKey());
    // An equal key is already present, so each key names at most one property.
    if (i >= 0) return Qel::Core::kFailure;
    // A miss encodes the place where the key belongs as -place - 1: -1 means insert at 0 and -3
    // means insert at 2. Inserting exactly there keeps the list sorted.
    _propertyList->insert(-i - 1, property);
    return Qel::Core::kSuccess;
}

void zuHashedUserInfo::postFileRead()
{
    zuUserInfo::postFileRead();
    if (!_propertyList) return;
    // Binary search needs the order; a file may not keep it.
    for (int i = 1, n = _propertyList->getCount(); i < n; ++i) {
        // Comparing neighbours is enough to prove the order, so a list that arrives sorted costs
        // one pass and no sort.
        if (compareProperties(_propertyList->get(i - 1), _propertyList->get(i)) > 0) {
            _propertyList->sort(&compareProperties);
            break;
        }
    }
}

ZU_CLASS(zuPropertyKey, zuObject, ZU_ABSTRACT)
ZU_CLASS(zuPropertyValue, zuObject, ZU_ABSTRACT)
ZU_CLASS(zuStringKey, zuPropertyKey, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuStringValue, zuPropertyValue, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuProperty, zuObject, ZU_CONCRETE, ZU_FIELD(key), ZU_FIELD(value))
ZU_CLASS(zuPropertyList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuUserInfo, zuGroup, ZU_ABSTRACT, ZU_FIELD(propertyList).created())
ZU_CLASS(zuSimpleUserInfo, zuUserInfo, ZU_CONCRETE)
ZU_CLASS(zuHashedUserInfo, zuUserInfo, ZU_CONCRETE, ZU_FIELD(searchProperty).runTime())

} // namespace Qel::Sg
