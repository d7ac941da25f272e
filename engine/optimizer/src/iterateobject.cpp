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

// What a walk holds has names of this file's own, not file-local ones:
// zuIterateObject::WalkState, a class the header declares, keeps it.
namespace iterate_walk {
// The addresses of the objects met: an open-addressing table (linear
// probing, at most three quarters full), so that marking an object
// allocates nothing but the table's growth.
struct MetObjects {
    static constexpr size_t kInitialSlots = 64; // a power of two
    // Grown past this share of slots in use.
    static constexpr size_t kMaxLoadNumerator = 3;
    static constexpr size_t kMaxLoadDenominator = 4;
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
        if (++count * kMaxLoadDenominator > slots.size() * kMaxLoadNumerator) grow();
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
};
} // namespace iterate_walk

// Where the children of each path object are: for an object listed by the
// library's own traversal, a run of `held` (the runs follow the path's
// order), its entry in `_cachedChildList` null; otherwise that entry.
struct zuIterateObject::WalkState {
    static constexpr int kInList = -1;
    struct Level {
        int first = 0;
        int count = kInList;
    };
    iterate_walk::MetObjects met;
    std::vector<Level> levels; // one per entry of _cachedChildList
    std::vector<zuSmartPointer<zuObject>> held;
    // Child lists no one else holds, left by objects the walk is done with.
    std::vector<zuSmartPointer<zuObjectList>> spareLists;

    const Level* heldLevel(int level) const
    {
        return level >= 0 && size_t(level) < levels.size() && levels[size_t(level)].count != kInList
                   ? &levels[size_t(level)]
                   : nullptr;
    }
    // Takes the run of `level` out of `held`; later runs move down.
    void dropRun(int level)
    {
        Level& l = levels[size_t(level)];
        held.erase(held.begin() + l.first, held.begin() + l.first + l.count);
        for (size_t i = size_t(level) + 1; i < levels.size(); ++i)
            if (levels[i].count != kInList) levels[i].first -= l.count;
        l = Level();
    }
};

zuIterateObject::WalkState& zuIterateObject::state()
{
    if (!_state) _state = new WalkState();
    return *_state;
}

bool zuIterateObject::wasMet(const zuObject* object) const { return _state && _state->met.contains(object); }

void zuIterateObject::markMet(zuObject* object)
{
    if (state().met.insert(object)) _traversedObject->append(object);
}

void zuIterateObject::forgetMet()
{
    if (_state) _state->met.clear();
    _traversedObject->removeAll();
}

void zuIterateObject::userDeallocateFields()
{
    delete _state;
    _state = nullptr;
    zuIterator::userDeallocateFields();
}

void zuIterateObject::setTraversalName(const char* name)
{
    _traversalName = name ? zuStringRef(name) : zuStringRef();
}

zuObject* zuIterateObject::getCurrent() const { return getPathLength() ? _currentPath->getLast() : nullptr; }
zuObject* zuIterateObject::getFirst() const { return getPathLength() ? _currentPath->get(0) : nullptr; }

void zuIterateObject::keepChildLists(int count)
{
    if (!_cachedChildList || _cachedChildList->getCount() <= count) return;
    if (_state) {
        WalkState& s = *_state;
        // The runs of the dropped entries are the last ones held.
        for (size_t i = size_t(count); i < s.levels.size(); ++i)
            if (s.levels[i].count != WalkState::kInList) {
                s.held.resize(size_t(s.levels[i].first));
                break;
            }
        if (s.levels.size() > size_t(count)) s.levels.resize(size_t(count));
        // A list only the walk holds is kept for the next objects' children.
        for (int i = _cachedChildList->getCount(); i-- > count;) {
            zuObjectList* left = _cachedChildList->get(i);
            if (left && left->getRefCount() == 1 && s.spareLists.size() < kSpareListLimit) {
                s.spareLists.emplace_back(left);
                left->removeAll();
            }
        }
    }
    _cachedChildList->truncate(count);
}

void zuIterateObject::removeLastObject()
{
    _resumeAt = 0;
    int n = getPathLength();
    if (n == 0) return;
    _currentPath->truncate(n - 1);
    if (_currentIndices && _currentIndices->getCount() >= n) _currentIndices->truncate(n - 1);
    if (_cachedChildList && _cachedChildList->getCount() >= n) keepChildLists(n - 1);
}

int zuIterateObject::pathIndexOf(const zuObject* object) const
{
    int n = getPathLength();
    if (n == 0 || !_cachedChildList) return -1;
    return _currentPath->getLast() == object ? n - 1 : _currentPath->find(object);
}

zuObjectList* zuIterateObject::childListAt(int level)
{
    if (level < 0 || !_cachedChildList) return nullptr;
    if (_state) {
        if (const WalkState::Level* l = _state->heldLevel(level)) {
            // To be edited: the run becomes a list of the walk's own (none
            // for no children, as the own traversals answer).
            WalkState& s = *_state;
            zuSmartPointer<zuObjectList> list;
            if (l->count > 0) {
                if (!s.spareLists.empty()) {
                    list = std::move(s.spareLists.back());
                    s.spareLists.pop_back();
                } else {
                    list = zuAdopt(zuObjectList::_instantiate());
                }
                // Without room (the load's budget) the level is left as it
                // is held, and the walk answers no list.
                if (!list->setCapacity(l->count)) return nullptr;
                for (int i = 0; i < l->count; ++i) list->append(s.held[size_t(l->first + i)]);
            }
            s.dropRun(level);
            _cachedChildList->set(level, list);
        }
    }
    return _cachedChildList->get(level);
}

int zuIterateObject::childCountAt(int level) const
{
    if (_state)
        if (const WalkState::Level* l = _state->heldLevel(level)) return l->count;
    zuObjectList* list = _cachedChildList ? _cachedChildList->get(level) : nullptr;
    return list ? list->getCount() : 0;
}

zuObject* zuIterateObject::childAt(int level, int index) const
{
    if (_state)
        if (const WalkState::Level* l = _state->heldLevel(level))
            return index >= 0 && index < l->count ? _state->held[size_t(l->first + index)].get() : nullptr;
    zuObjectList* list = _cachedChildList ? _cachedChildList->get(level) : nullptr;
    return list ? list->get(index) : nullptr;
}

zuObjectList* zuIterateObject::getChildList(zuObject* object) { return childListAt(pathIndexOf(object)); }
int zuIterateObject::getChildCount(zuObject* object) const { return childCountAt(pathIndexOf(object)); }
zuObject* zuIterateObject::getChild(zuObject* object, int index) const
{
    return childAt(pathIndexOf(object), index);
}

bool zuIterateObject::holdOwnChildren(const zuMetaObject* itemClass, zuObject* object)
{
    const int level = getPathLength() - 1;
    WalkState& s = state();
    // Held only for the last entry (the runs follow the path's order).
    if (level < 0 || level != _cachedChildList->getCount() - 1) {
        zuSmartPointer<zuObjectList> own;
        if (!zuListOwnTraversalChildren(itemClass, object, own, true)) return false;
        if (s.heldLevel(level)) s.dropRun(level);
        _cachedChildList->set(level, own);
        return true;
    }
    if (!zuIsOwnTraversalItem(itemClass)) return false;
    if (s.heldLevel(level)) s.dropRun(level);
    s.levels.resize(size_t(level) + 1);
    if (_cachedChildList->get(level)) _cachedChildList->set(level, nullptr);
    const size_t first = s.held.size();
    zuAppendOwnTraversalChildren(itemClass, object, s.held);
    s.levels[size_t(level)] = {int(first), int(s.held.size() - first)};
    return true;
}

zuResult zuIterateObject::updateChildList()
{
    zuObject* current = getCurrent();
    if (!current || !_itemInterface) return kFailure;
    zuMetaObject* itemClass = _itemInterface->getRegisteredItemBase(_traversalName, current->getType());
    if (!itemClass) return kFailure;
    // The library's own traversals answer without an item call.
    if (holdOwnChildren(itemClass, current)) return kSuccess;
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
    const int level = getPathLength() - 1;
    if (_state && _state->heldLevel(level)) _state->dropRun(level);
    _cachedChildList->set(level, zuObjectList::dynamicCast(list));
    return kSuccess;
}

zuResult zuIterateObject::appendNewObject(zuObject* object, int index)
{
    // The path, its indices and the cached child lists grow together, or
    // none does (a growth the load's budget refused fails the step).
    const int path = _currentPath->getCount(), at = _currentIndices->getCount(),
              cached = _cachedChildList->getCount();
    if (_currentPath->append(object) < 0 || !_currentIndices->setCount(at + 1) ||
        _cachedChildList->append(nullptr) < 0) {
        _currentPath->truncate(path);
        _currentIndices->truncate(at);
        _cachedChildList->truncate(cached);
        return Qel::Core::kFailure;
    }
    // The index written in place (the generic append copies it through the
    // element size).
    _currentIndices->getData()[at] = index;
    return updateChildList();
}

zuObject* zuIterateObject::begin(zuObject* root)
{
    _currentPath->removeAll();
    _currentIndices->removeAll();
    keepChildLists(0);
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
    int index = _currentIndices->get(n - 1);
    const int movedCount = moved ? moved->getCount() : 0;
    zuMetaObject* itemClass =
        _itemInterface ? _itemInterface->getRegisteredItemBase(_traversalName, parent->getType()) : nullptr;
    const int held = zuCountOwnTraversalChildren(itemClass, parent);
    bool matches = childAt(n - 2, index) == getCurrent() && held == childCountAt(n - 2) - 1 + movedCount;
    for (int i = 0; matches && i < movedCount; ++i)
        matches = zuGetOwnTraversalChild(itemClass, parent, held - movedCount + i) == moved->get(i);
    if (!matches) {
        leaveCurrent(true);
        return;
    }
    leaveCurrent(false);
    if (zuObjectList* siblings = childListAt(n - 2))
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
        return !newObject || appendNewObject(newObject, -1) == kSuccess;
    }
    zuSmartPointer<zuObject> old = _currentPath->getLast();
    int index = _currentIndices->get(n - 1);
    removeLastObject();
    zuObjectList* siblings = getChildList(getCurrent());
    int at = siblings ? (siblings->get(index) == old ? index : siblings->find(old)) : -1;
    if (newObject) {
        if (at >= 0) siblings->set(at, newObject);
        if (appendNewObject(newObject, index) != kSuccess) return false;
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
