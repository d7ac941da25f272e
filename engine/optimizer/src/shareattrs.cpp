#include "objectitemcall.h"

#include <zuopt/zuCompareAttr.h>
#include <zuopt/zuItemInterface.h>
#include <zuopt/zuIterateObject.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuObjectProperty.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuReplaceAttr.h>
#include <zuopt/zuShareAttrs.h>
#include <zuopt/zuTraversalItems.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Attrs::zuAttrList;

namespace {

const char* const kCompareItem = "zuCompareAttr";
const char* const kPropertyItem = "zuObjectProperty";
const char* const kAttrTraversalItem = "zuAttrTraversal";
const char* const kReplaceAttrItem = "zuReplaceAttr";

// Attribute classes that attribute sets do not hold; they and their
// derived classes are never shared.
const char* const kRefusedAttrTypes[] = {"zuLightStateAttr", "zuLightAttr", "zuGeometryAttr",
                                         "zuGeometrySetAttr", "zuParticleAttr"};

// The item names as pooled strings, made once (a lookup by name then
// searches no string pool).
struct ItemNames {
    zuStringRef compare{kCompareItem};
    zuStringRef property{kPropertyItem};
    zuStringRef attrTraversal{kAttrTraversalItem};
    zuStringRef replaceAttr{kReplaceAttrItem};
};
const ItemNames& itemNames()
{
    static const ItemNames names;
    return names;
}

// Whether any entry of `attrs` is of `type`.
bool holdsAttrOfType(const zuAttrList& attrs, const zuMetaObject* type)
{
    for (int i = 0; i < attrs.getCount(); ++i)
        if (attrs.get(i) && attrs.get(i)->isOfType(type)) return true;
    return false;
}

zuShareAttrs* gRunningPass = nullptr;

// Makes a pass the running one for a scope and puts the previous one back
// on every way out.
class RunningPassScope {
public:
    explicit RunningPassScope(zuShareAttrs* pass) : _previous(gRunningPass) { gRunningPass = pass; }
    ~RunningPassScope() { gRunningPass = _previous; }
    RunningPassScope(const RunningPassScope&) = delete;
    RunningPassScope& operator=(const RunningPassScope&) = delete;

private:
    zuShareAttrs* _previous;
};

// The list comparison: 0 (equal) when the running pass finds the two alike.
int compareThroughRunningPass(const zuObject* entry, const zuObject* candidate)
{
    auto* a = zuAttr::dynamicCast(const_cast<zuObject*>(entry));
    auto* b = zuAttr::dynamicCast(const_cast<zuObject*>(candidate));
    return gRunningPass && gRunningPass->isAttrAlike(a, b) ? 0 : 1;
}

// A hash of the plain values of an attribute: its class and every
// persistent field compared byte by byte in the core's shallow likeness
// (strings by text). References, memory blocks and compound records are
// left out, so alike attributes always hash the same.
uint64_t plainValueHash(const zuAttr* a)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const zuMetaObject* type = a->getType();
    mix(&type, sizeof type);
    for (int i = 0; i < type->getMetaFieldCount(); ++i) {
        const zuMetaField* f = type->getIndexedMetaField(i);
        if (!f->isPersistent()) continue;
        switch (f->getKind()) {
        case zuFieldKind::Compound:
        case zuFieldKind::ObjectRef:
        case zuFieldKind::ObjectRefArray:
        case zuFieldKind::MemoryRef:
        case zuFieldKind::RawRef: break;
        case zuFieldKind::String: {
            const char* text = static_cast<const zuStringRef*>(f->getValueAddress(a))->c_str();
            if (text) mix(text, std::strlen(text));
            mix("", 1);
            break;
        }
        default: mix(f->getValueAddress(a), f->getSize());
        }
    }
    return h;
}

} // namespace

// The pass's run-time tables: the shared list's entries by plain-value
// hash, in list order per hash, and what it learnt of classes.
struct zuShareAttrs::SharedIndex {
    const zuAttrList* list = nullptr;
    int indexed = 0; // entries looked at so far
    std::unordered_map<uint64_t, std::vector<int>> entries;
    // Per attribute class: whether its likeness item is one of the library's.
    std::unordered_map<const zuMetaObject*, bool> indexable;
    // The last object class asked about and whether the attribute traversal
    // lists entries for its objects (a fact of the class tree).
    const zuMetaObject* lastObjectClass = nullptr;
    bool lastClassHoldsEntries = false;
    bool holdsEntries(const zuMetaObject* type)
    {
        if (type != lastObjectClass) {
            lastObjectClass = type;
            lastClassHoldsEntries = zuAttrTraversalListsEntriesOf(type);
        }
        return lastClassHoldsEntries;
    }
};

bool isHeldOutsideAttrSets(const zuMetaObject* type)
{
    for (const char* name : kRefusedAttrTypes) {
        const zuMetaObject* refused = zuMetaObject::findType(name);
        if (type && refused && type->isDerivedFrom(refused)) return true;
    }
    return false;
}

zuShareAttrs* zuShareAttrs::getRunningPass() { return gRunningPass; }

void zuShareAttrs::userDeallocateFields()
{
    delete _index;
    _index = nullptr;
    zuOptBase::userDeallocateFields();
}

bool zuShareAttrs::configure(int)
{
    if (!_attributeType) {
        printf("ERROR: There is no registered attr type for the promotion\n");
        return false;
    }
    if (isHeldOutsideAttrSets(_attributeType)) {
        printf("ERROR: The attribute %s can't be shared since it is not defined in zuAttrSet\n",
               _attributeType->getName());
        return false;
    }
    return true;
}

bool zuShareAttrs::apply(zuSmartPointer<zuNode>& root)
{
    if (!root || !_attributeType) return false;
    RunningPassScope running(this);
    zuSmartPointer<zuIterateObject> it = zuAdopt(zuIterateObject::_instantiateFromPool(getMemoryPool()));
    if (_itemInterface) it->setItemInterface(_itemInterface);
    it->setTraversalName(_traversalName.c_str());
    it->setVisitOnce(true);
    for (zuObject* next = it->begin(root.get()); next;) {
        zuSmartPointer<zuObject> current(next);
        // The walk moves on first, so edits on the current object cannot disturb it.
        next = it->getNext();
        if (isStopped()) return false;
        shareAttrs(current, _attributeType, _attributeList);
    }
    return true;
}

void zuShareAttrs::shareAttrs(zuObject* object, zuMetaObject* type, zuAttrList* shared)
{
    if (!object || !shared || !type) return;
    // The attribute list is read first, quietly: an object that holds no
    // attribute of the class is done without asking its lock and property
    // (most objects of a graph hold none). When the list cannot be read,
    // the questions come in their usual order with their messages.
    zuSmartPointer<zuAttrList> attrs;
    if (!readOwnAttrListHolding(object, type, attrs)) {
        bool none = false;
        attrs = getAttrList(object, true, &none);
        if (none) return;
        if (attrs && !holdsAttrOfType(*attrs, type)) return;
    } else if (!attrs) {
        return;
    }
    if (_lockInterface && _lockInterface->isLocked(object)) return;
    if (!canEditAttrList(object)) return;
    if (!attrs) attrs = getAttrList(object, false);
    if (!attrs) return;
    for (int i = 0; i < attrs->getCount(); ++i) {
        zuAttr* a = attrs->get(i);
        if (!a || !a->isOfType(type)) continue;
        zuAttr* found = findOrAppendShared(a, shared);
        if (found && found != a) replaceAttr(object, a, found);
    }
}

bool zuShareAttrs::readOwnAttrListHolding(zuObject* object, const zuMetaObject* type,
                                          zuSmartPointer<zuAttrList>& attrs)
{
    attrs = nullptr;
    zuItemInterface* items = getItemInterface();
    zuMetaObject* itemClass =
        items ? items->getRegisteredItemBase(itemNames().attrTraversal, object->getType()) : nullptr;
    // The entries are looked at in place; a list is made only for an object
    // that holds the class. Objects of a class the library's attribute
    // traversal lists nothing for are not counted.
    if (!_index) _index = new SharedIndex();
    if (itemClass == zuAttrTraversal::getClassMeta() && !_index->holdsEntries(object->getType())) return true;
    const int count = zuCountOwnTraversalChildren(itemClass, object);
    if (count < 0) return false;
    bool holdsType = false;
    for (int i = 0; i < count && !holdsType; ++i) {
        const zuObject* entry = zuGetOwnTraversalChild(itemClass, object, i);
        holdsType = entry && entry->isOfType(type);
    }
    if (!holdsType) return true;
    zuSmartPointer<zuObjectList> own;
    if (!zuListOwnTraversalChildren(itemClass, object, own)) return false;
    attrs = zuAttrList::dynamicCast(own.get());
    return true;
}

zuShareAttrs::SharedIndex* zuShareAttrs::sharedIndex(zuAttrList* shared)
{
    if (!_index) _index = new SharedIndex();
    // Another list, or one that shrank since: indexed again from its start.
    if (_index->list != shared || _index->indexed > shared->getCount()) {
        _index->list = shared;
        _index->indexed = 0;
        _index->entries.clear();
    }
    return _index;
}

zuAttr* zuShareAttrs::findOrAppendShared(zuAttr* a, zuAttrList* shared)
{
    RunningPassScope running(this);
    SharedIndex* index = sharedIndex(shared);
    auto indexable = [&](const zuAttr* attr) {
        auto known = index->indexable.find(attr->getType());
        if (known != index->indexable.end()) return known->second;
        const zuMetaObject* item =
            _itemInterface ? _itemInterface->getRegisteredItemBase(itemNames().compare, attr->getType())
                           : nullptr;
        const bool own =
            item == zuCompareAttr::getClassMeta() || item == zuCompareAttrForTexture::getClassMeta();
        index->indexable.emplace(attr->getType(), own);
        return own;
    };
    if (!indexable(a)) {
        // Likeness of an item of its own: the whole list is searched.
        int at = shared->appendUnique(a, &compareThroughRunningPass);
        return at >= 0 ? shared->get(at) : nullptr;
    }
    for (; index->indexed < shared->getCount(); ++index->indexed) {
        const zuAttr* entry = shared->get(index->indexed);
        if (entry && indexable(entry)) index->entries[plainValueHash(entry)].push_back(index->indexed);
    }
    std::vector<int>& candidates = index->entries[plainValueHash(a)];
    for (int at : candidates) {
        zuAttr* entry = shared->get(at);
        if (entry == a || isAttrAlike(entry, a)) return entry;
    }
    const int at = shared->append(a);
    if (at < 0) return nullptr;
    candidates.push_back(at);
    index->indexed = shared->getCount();
    return a;
}

bool zuShareAttrs::isAttrAlike(zuAttr* a, zuAttr* b) { return attrsAlikeByItem(this, a, b); }

bool zuShareAttrs::canEditAttrList(zuObject* object)
{
    // The library's own property items answer without an item call.
    zuItemInterface* items = getItemInterface();
    bool canReplace = false;
    if (items &&
        zuReadOwnObjectProperty(items->getRegisteredItemBase(itemNames().property, object->getType()), object,
                                "_canReplaceAttr", canReplace))
        return canReplace;
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    zuSmartPointer<zuParameterSet> output = callObjectItem(
        this, kPropertyItem, kMissingItemInterface, kPropertyItem, "getProperty", object, "_object", input);
    if (output) output->getFieldValue("_canReplaceAttr", canReplace);
    return canReplace;
}

zuSmartPointer<zuAttrList> zuShareAttrs::getAttrList(zuObject* object, bool quiet, bool* none)
{
    // The library's own attribute traversal answers without an item call
    // (and, asked for `none`, without making a list for an empty one).
    if (zuItemInterface* items = getItemInterface()) {
        zuMetaObject* itemClass = items->getRegisteredItemBase(itemNames().attrTraversal, object->getType());
        zuSmartPointer<zuObjectList> own;
        if (zuListOwnTraversalChildren(itemClass, object, own, none != nullptr)) {
            if (none) *none = !own;
            return zuAttrList::dynamicCast(own.get());
        }
    }
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    zuSmartPointer<zuParameterSet> output =
        callObjectItem(this, kAttrTraversalItem, kMissingItemTraversal, _traversalName.c_str(),
                       "getChildList", object, "_container", input, quiet);
    zuObject* list = nullptr;
    if (output) output->getFieldValue("_childList", list);
    return zuAttrList::dynamicCast(list);
}

void zuShareAttrs::replaceAttr(zuObject* object, zuAttr* oldAttr, zuAttr* newAttr)
{
    // The library's own replace item answers without an item call; any
    // other item, and a replacement it would refuse, goes through the item.
    zuItemInterface* items = getItemInterface();
    if (items &&
        zuReplaceAttrDirectly(items->getRegisteredItemBase(itemNames().replaceAttr, object->getType()),
                              object, oldAttr, newAttr))
        return;
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    input->setFieldValue("_newAttr", static_cast<zuObject*>(newAttr));
    input->setFieldValue("_oldAttr", static_cast<zuObject*>(oldAttr));
    callObjectItem(this, kReplaceAttrItem, kMissingItemInterface, kReplaceAttrItem, "replaceAttr", object,
                   "_container", input);
}

ZU_CLASS(zuShareAttrs, zuOptBase, ZU_CONCRETE, ZU_FIELD(attributeType).setting2(),
         ZU_FIELD(attributeList).created(), ZU_FIELD(traversalName).setDefault("zuNodeTraversal"))

} // namespace Qel::Opt
