#include <zuopt/zuIterateObject.h>
#include <zuopt/zuTraversalItems.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;

namespace {
// Child lists kept for reuse at most (the walk's depth rarely passes it).
constexpr size_t kSpareListLimit = 64;
} // namespace

// The addresses of the objects met: an open-addressing table (linear
// probing, at most half full), so that marking an object allocates nothing
// but the table's growth.
struct zuIterateObject::MetObjects {
    static constexpr size_t kInitialSlots = 64; // a power of two
    std::vector<const zuObject*> slots = std::vector<const zuObject*>(kInitialSlots, nullptr);
    size_t count = 0;
    bool nullMet = false;

    size_t slotOf(const zuObject* object) const
    {
        uint64_t key = reinterpret_cast<uintptr_t>(object);
        key ^= key >> 29;
        key *= 0x9E3779B97F4A7C15ull;
        size_t at = size_t(key >> 32) & (slots.size() - 1);
        while (slots[at] && slots[at] != object) at = (at + 1) & (slots.size() - 1);
        return at;
    }
    bool contains(const zuObject* object) const
    {
        return object ? slots[slotOf(object)] != nullptr : nullMet;
    }
    // False when the object was met already.
    bool insert(const zuObject* object)
    {
        if (!object) return !std::exchange(nullMet, true);
        size_t at = slotOf(object);
        if (slots[at]) return false;
        slots[at] = object;
        if (++count * 2 > slots.size()) grow();
        return true;
    }
    void grow()
    {
        std::vector<const zuObject*> old(slots.size() * 2, nullptr);
        old.swap(slots);
        for (const zuObject* object : old)
            if (object) slots[slotOf(object)] = object;
    }
    void clear()
    {
        slots.assign(kInitialSlots, nullptr);
        count = 0;
        nullMet = false;
    }

    // Child lists no one else holds, left by objects the walk is done with.
    std::vector<zuSmartPointer<zuObjectList>> spareLists;
};

bool zuIterateObject::wasMet(const zuObject* object) const { return _met && _met->contains(object); }

void zuIterateObject::markMet(zuObject* object)
{
    if (!_met) _met = new MetObjects();
    if (_met->insert(object)) _traversedObject->append(object);
}

void zuIterateObject::forgetMet()
{
    if (_met) _met->clear();
    _traversedObject->removeAll();
}

void zuIterateObject::userDeallocateFields()
{
    delete _met;
    _met = nullptr;
    zuIterator::userDeallocateFields();
}

void zuIterateObject::setTraversalName(const char* name)
{
    _traversalName = name ? zuStringRef(name) : zuStringRef();
}

zuObject* zuIterateObject::getCurrent() const { return getPathLength() ? _currentPath->getLast() : nullptr; }
zuObject* zuIterateObject::getFirst() const { return getPathLength() ? _currentPath->get(0) : nullptr; }

void zuIterateObject::removeLastObject()
{
    _resumeAt = 0;
    int n = getPathLength();
    if (n == 0) return;
    _currentPath->setCount(n - 1);
    if (_currentIndices && _currentIndices->getCount() >= n) _currentIndices->setCount(n - 1);
    if (_cachedChildList && _cachedChildList->getCount() >= n) {
        // A list only the walk holds is kept for the next object's children.
        zuObjectList* left = _cachedChildList->get(n - 1);
        if (left && left->getRefCount() == 1 && _met && _met->spareLists.size() < kSpareListLimit) {
            _met->spareLists.emplace_back(left);
            left->removeAll();
        }
        _cachedChildList->setCount(n - 1);
    }
}

zuObjectList* zuIterateObject::getChildList(zuObject* object) const
{
    int n = getPathLength();
    if (n == 0 || !_cachedChildList) return nullptr;
    int at = _currentPath->getLast() == object ? n - 1 : _currentPath->find(object);
    return at >= 0 ? _cachedChildList->get(at) : nullptr;
}

int zuIterateObject::getChildCount(zuObject* object) const
{
    zuObjectList* list = getChildList(object);
    return list ? list->getCount() : 0;
}

zuObject* zuIterateObject::getChild(zuObject* object, int index) const
{
    zuObjectList* list = getChildList(object);
    return list ? list->get(index) : nullptr;
}

zuResult zuIterateObject::updateChildList()
{
    zuObject* current = getCurrent();
    if (!current || !_itemInterface) return kFailure;
    zuMetaObject* itemClass = _itemInterface->getRegisteredItemBase(_traversalName, current->getType());
    if (!itemClass) return kFailure;
    // The library's own traversals answer without an item call; an object
    // without children keeps no list.
    zuSmartPointer<zuObjectList> own;
    zuSmartPointer<zuObjectList> spare;
    if (_met && !_met->spareLists.empty()) {
        spare = std::move(_met->spareLists.back());
        _met->spareLists.pop_back();
    }
    if (zuListOwnTraversalChildren(itemClass, current, own, true, spare)) {
        // An unused spare goes back.
        if (spare && own != spare && _met) _met->spareLists.push_back(std::move(spare));
        _cachedChildList->set(getPathLength() - 1, own);
        return kSuccess;
    }
    zuSmartPointer<zuItemBase> item = _itemInterface->createItemBase(_traversalName, current->getType());
    if (!item) return kFailure;
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    input->setFieldValue("_container", current);
    zuSmartPointer<zuParameterSet> output = item->apply("getChildList", input);
    int succeeded = 0;
    if (!output || output->getFieldValue(zuParameterSet::succeed, succeeded) != kSuccess || !succeeded)
        return kFailure;
    zuObject* list = nullptr;
    output->getFieldValue("_childList", list);
    _cachedChildList->set(getPathLength() - 1, zuObjectList::dynamicCast(list));
    return kSuccess;
}

zuResult zuIterateObject::appendNewObject(zuObject* object, int index)
{
    _currentPath->append(object);
    _currentIndices->append(index);
    _cachedChildList->append(nullptr);
    return updateChildList();
}

zuObject* zuIterateObject::begin(zuObject* root)
{
    _currentPath->removeAll();
    _currentIndices->removeAll();
    _cachedChildList->removeAll();
    forgetMet();
    _resumeAt = 0;
    if (!root) return nullptr;
    markMet(root);
    return appendNewObject(root, -1) == kSuccess ? root : nullptr;
}

void zuIterateObject::leaveCurrent(bool listChildrenAgain)
{
    int n = getPathLength();
    if (n < 2) return;
    zuSmartPointer<zuObject> left = _currentPath->getLast();
    int index = _currentIndices->get(n - 1);
    removeLastObject();
    if (listChildrenAgain) {
        updateChildList();
    } else if (zuObjectList* siblings = getChildList(getCurrent());
               siblings && siblings->get(index) == left) {
        siblings->remove(index);
    }
    _resumeAt = index + 1;
}

void zuIterateObject::leaveCurrentMovingChildren(zuObjectList* moved)
{
    int n = getPathLength();
    if (n < 2) return;
    zuObject* parent = _currentPath->get(n - 2);
    zuObjectList* siblings = _cachedChildList->get(n - 2);
    int index = _currentIndices->get(n - 1);
    const int movedCount = moved ? moved->getCount() : 0;
    zuMetaObject* itemClass =
        _itemInterface ? _itemInterface->getRegisteredItemBase(_traversalName, parent->getType()) : nullptr;
    const int held = zuCountOwnTraversalChildren(itemClass, parent);
    bool matches =
        siblings && siblings->get(index) == getCurrent() && held == siblings->getCount() - 1 + movedCount;
    for (int i = 0; matches && i < movedCount; ++i)
        matches = zuGetOwnTraversalChild(itemClass, parent, held - movedCount + i) == moved->get(i);
    if (!matches) {
        leaveCurrent(true);
        return;
    }
    leaveCurrent(false);
    for (int i = 0; i < movedCount; ++i) siblings->append(moved->get(i));
}

zuObject* zuIterateObject::getNext()
{
    bool descending = true;
    int lastIndex = -1;
    if (_resumeAt > 0) {
        // After leaveCurrent: on with the child now at the left object's index.
        descending = false;
        lastIndex = _resumeAt - 2;
        _resumeAt = 0;
    }
    for (;;) {
        int n = getPathLength();
        if (n == 0) return nullptr;
        zuObject* current = _currentPath->getLast();
        int next = descending ? 0 : lastIndex + 1;
        if (next >= getChildCount(current)) {
            // Done with this object: back to its parent, after it.
            lastIndex = _currentIndices->get(n - 1);
            removeLastObject();
            descending = false;
            continue;
        }
        zuObject* candidate = getChild(current, next);
        if (_visitOnce && wasMet(candidate)) {
            // Met before: skipped with its subtree.
            lastIndex = next;
            descending = false;
            continue;
        }
        if (appendNewObject(candidate, next) != kSuccess) return nullptr;
        if (_visitOnce) markMet(candidate);
        return candidate;
    }
}

zuObject* zuIterateObject::getNextOfType(const zuMetaObject* type)
{
    for (zuObject* o = getNext(); getPathLength() > 0; o = getNext())
        if (o && o->isOfType(type)) return o;
    return nullptr;
}

zuObject* zuIterateObject::getNextOfExactType(const zuMetaObject* type)
{
    for (zuObject* o = getNext(); getPathLength() > 0; o = getNext())
        if (o && o->getType() == type) return o;
    return nullptr;
}

zuObject* zuIterateObject::beginOfType(zuObject* root, const zuMetaObject* type)
{
    zuObject* o = begin(root);
    if (o && o->isOfType(type)) return o;
    return o ? getNextOfType(type) : nullptr;
}

zuObject* zuIterateObject::beginOfExactType(zuObject* root, const zuMetaObject* type)
{
    zuObject* o = begin(root);
    if (o && o->getType() == type) return o;
    return o ? getNextOfExactType(type) : nullptr;
}

bool zuIterateObject::replaceCurrent(zuObject* newObject)
{
    _resumeAt = 0;
    int n = getPathLength();
    if (n == 0) return false;
    if (n == 1) {
        removeLastObject();
        if (newObject) appendNewObject(newObject, -1);
        return true;
    }
    zuSmartPointer<zuObject> old = _currentPath->getLast();
    int index = _currentIndices->get(n - 1);
    removeLastObject();
    zuObjectList* siblings = getChildList(getCurrent());
    int at = siblings ? (siblings->get(index) == old ? index : siblings->find(old)) : -1;
    if (newObject) {
        if (at >= 0) siblings->set(at, newObject);
        appendNewObject(newObject, index);
    } else if (at >= 0) {
        siblings->remove(at);
    }
    return true;
}

ZU_CLASS(zuIterateObject, zuIterator, ZU_CONCRETE, ZU_FIELD(traversalName).setDefault("zuObjectTraversal"),
         ZU_FIELD(visitOnce).setDefault(true), ZU_FIELD(itemInterface).created(),
         ZU_FIELD(currentPath).created(), ZU_FIELD(currentIndices).created(),
         ZU_FIELD(cachedChildList).created(), ZU_FIELD(traversedObject).created())

} // namespace Qel::Opt
