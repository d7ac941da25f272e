/*
 * Counts how a scene graph uses its nodes and attributes, grouped by class, and prints the result.
 * apply resets both sets of records, walks the graph from the root and passes each visit to the
 * record of the object's class, then prints the attributes and the nodes. Each object met also
 * carries its own use count and mean depth in run-time fields, reached through gNodeFields and
 * gAttrFields. enableStatistics adds those fields and has to run first, since apply refuses to
 * work without it.
 */
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuOptManager.h>
#include <zuopt/zuStatistics.h>

#include <zucore/ZezCore.h>
#include <zucore/zuAttr.h>
#include <zucore/zuRegistry.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuSg.h>

#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuFieldKind;
using Qel::Core::zuObjectListBase;

namespace {

// The three run-time fields of one family (nodes or attributes).
struct RunTimeFields {
    // Null until enableStatistics has run. meet tests this pointer alone before it uses all three,
    // so the fields of a family have to be added together.
    Qel::Core::zuIntMetaField* instance = nullptr;
    Qel::Core::zuFloatMetaField* average = nullptr;
    Qel::Core::zuFloatMetaField* variance = nullptr;
};
RunTimeFields gNodeFields;
RunTimeFields gAttrFields;
// Set once and never cleared; it keeps enableStatistics from adding the fields a second time.
bool gEnabled = false;

template <class Field> Field* appendField(zuMetaObject* owner, const char* name, size_t offset)
{
    // The caller gets a raw pointer that holds no reference, so it relies on the owner class
    // keeping the field after this smart pointer is gone.
    zuSmartPointer<Field> field = zuAdopt(Field::_instantiateFromPool(zuMemoryPool::getDefaultPool()));
    field->setName(name);
    field->setOffset(offset);
    // Built through the field's own value type, so the int field gets an int zero and the float
    // fields a float zero.
    field->setDefault(typename Field::ValueType(0));
    return owner->appendRunTimeField(field) ? field.get() : nullptr;
}

// Appends the family's fields (instance number, depth average, depth
// variance, in that order at `offset`) to `owner` and its derived classes.
RunTimeFields appendFields(zuMetaObject* owner, size_t offset, const char* prefix)
{
    std::string p(prefix);
    RunTimeFields f;
    // The values lie 4 bytes apart, 12 bytes in all, and the class must have that much room at
    // `offset`. With the prefix "node" the first field is named nodeInstanceNumber.
    f.instance = appendField<Qel::Core::zuIntMetaField>(owner, (p + "InstanceNumber").c_str(), offset);
    f.average = appendField<Qel::Core::zuFloatMetaField>(owner, (p + "DepthAverage").c_str(), offset + 4);
    f.variance = appendField<Qel::Core::zuFloatMetaField>(owner, (p + "DepthVariance").c_str(), offset + 8);
    return f;
}

int compareByAddress(const zuObject* a, const zuObject* b)
{
    // std::less orders pointers to unrelated objects consistently, which a plain < does not
    // promise. The instance lists are thus sorted by address, so the order of their lines can
    // differ from one run to the next.
    return std::less<const zuObject*>()(a, b) ? -1 : (std::less<const zuObject*>()(b, a) ? 1 : 0);
}

// One meeting of `object` at `depth` for a record (its list of distinct
// objects, use count and mean depth) and for the object's own fields.
void meet(zuObjectListBase* instances, int& uses, float& meanDepth, const zuObject* object, int depth,
          const RunTimeFields& fields)
{
    // Running mean over the uses counted so far, so it must be worked out before the count goes
    // up. With 2 uses at mean depth 3, a meeting at depth 6 gives (2 * 3 + 6) / 3 = 4.
    double n = uses;
    meanDepth = float((n * meanDepth + depth) / (n + 1.0));
    ++uses;
    auto* o = const_cast<zuObject*>(object);
    int at = instances->sortedFind(o, compareByAddress);
    // A negative result holds the insertion point: -1 means position 0, -3 means position 2.
    // Inserting there keeps the list sorted for the next search. A first meeting also zeroes the
    // object's own fields, which may still hold values from an earlier pass.
    if (at < 0) {
        instances->insert(-at - 1, o);
        if (fields.instance) {
            fields.instance->set(o, 0);
            fields.average->set(o, 0.f);
            fields.variance->set(o, 0.f);
        }
    }
    if (fields.instance) {
        // The same running mean, kept in the object itself, with k the number of earlier meetings.
        // Depths 2 and then 4 give (0 * 0 + 2) / 1 = 2 and then (1 * 2 + 4) / 2 = 3.
        double k = fields.instance->get(o);
        float average = fields.average->get(o);
        fields.average->set(o, float((k * average + depth) / (k + 1.0)));
        fields.instance->set(o, int(k) + 1);
    }
}

// Index of the record of `type` in a list sorted by class name, or
// -(insertion point) - 1 when the class has none.
template <class List, class TypeOf> int findRecord(const List* list, const zuMetaObject* type, TypeOf typeOf)
{
    // An empty list skips the loop and gives -1, insertion point 0. For classes A and C, a search
    // for B moves lo to 1, then hi to 0, and returns -2, so B goes in at position 1.
    int lo = 0, hi = list->getCount() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const zuMetaObject* t = typeOf(list->get(mid));
        // The same class object matches without a string comparison. Two class objects with equal
        // names also match and would share a record.
        int c = t == type ? 0 : std::strcmp(t->getName(), type->getName());
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The extra -1 keeps "insert at 0" apart from "found at 0".
    return -lo - 1;
}

// The class line of a record.
void reportClassLine(zuOptInterface* out, const zuMetaObject* type, int distinct, int uses, float depth)
{
    out->printf("\t%-20s: %5d (used %5d) (depth %3.1f)\n", type ? type->getName() : "", distinct, uses,
                double(depth));
    out->fflush(stdout);
}

} // namespace

// ---- records -----------------------------------------------------------------

void zuGenericNodeStatistics::appendNode(const zuNode* node, int depth)
{
    // The record's own use count and mean depth cover the visits to objects of its class, while
    // the fields in gNodeFields cover this one node.
    if (node) meet(_instanceList, _instance, _depth, node, depth, gNodeFields);
}

void zuGenericNodeStatistics::reportStatistics(int level, zuOptInterface* out) const
{
    if (!out) return;
    reportClassLine(out, _nodeType, _instanceList->getCount(), _instance, _depth);
    // LEVEL1 stops after the class line; LEVEL2 goes on with a line for each distinct object.
    if (level < zuStatistics::LEVEL2) return;
    for (int i = 0; i < _instanceList->getCount(); ++i) {
        const zuNode* node = _instanceList->get(i);
        // The number printed first is the position in the address-sorted list, not an identity
        // that lasts between runs. The use count and depth come from the node's own run-time
        // fields.
        out->printf("\t\tnode %5d: (used %5d) (depth %3.1f) %s", i, zuStatistics::getNodeInstanceNumber(node),
                    double(zuStatistics::getNodeDepthAverage(node)), node->getName());
        if (auto* geometry = Qel::Sg::zuGeometry::dynamicCast(node))
            out->printf(" (tris %4d)", int(geometry->getTotalTriangles()));
        out->printf("\n");
    }
    out->fflush(stdout);
}

// The node that holds the attribute plays no part in the count, hence the unnamed parameter.
void zuGenericAttrStatistics::appendAttr(const zuAttr* attr, const zuNode*, int depth)
{
    if (attr) meet(_instanceList, _instance, _depth, attr, depth, gAttrFields);
}

void zuGenericAttrStatistics::reportStatistics(int level, zuOptInterface* out) const
{
    if (!out) return;
    reportClassLine(out, _attrType, _instanceList->getCount(), _instance, _depth);
    if (level < zuStatistics::LEVEL2) return;
    for (int i = 0; i < _instanceList->getCount(); ++i) {
        const zuAttr* attr = _instanceList->get(i);
        out->printf("\t\tattr %5d: (push %5d) (depth %3.1f)\n", i, zuStatistics::getAttrInstanceNumber(attr),
                    double(zuStatistics::getAttrDepthAverage(attr)));
    }
    out->fflush(stdout);
}

// ---- per-class record lists ----------------------------------------------------

namespace {
// These overloads give both record classes one spelling, so that the templates below can serve
// nodes and attributes alike.
const zuMetaObject* recordType(const zuGenericNodeStatistics* r) { return r->getNodeType(); }
const zuMetaObject* recordType(const zuGenericAttrStatistics* r) { return r->getAttrType(); }
void setRecordType(zuGenericNodeStatistics* r, zuMetaObject* t) { r->setNodeType(t); }
void setRecordType(zuGenericAttrStatistics* r, zuMetaObject* t) { r->setAttrType(t); }

// The record of `type` in a list sorted by class name, made (in `pool`)
// and inserted in order when the class has none.
template <class Record, class List> Record* recordOf(List* list, zuMetaObject* type, zuMemoryPool* pool)
{
    auto typeOf = [](const Record* r) { return recordType(r); };
    int at = findRecord(list, type, typeOf);
    if (at < 0) {
        zuSmartPointer<Record> record = zuAdopt(Record::_instantiateFromPool(pool));
        // The type has to be set before the record goes into the list, because later searches read
        // the class name from it.
        setRecordType(record.get(), type);
        // Turns findRecord's answer back into a position, for example -3 into 2.
        at = -at - 1;
        list->insert(at, record);
    }
    return list->get(at);
}

// Looks a record up without making one. A null type is answered with null before the search, which
// would read its name.
template <class Record, class List> Record* existingRecord(const List* list, const zuMetaObject* type)
{
    auto typeOf = [](const Record* r) { return recordType(r); };
    int at = type ? findRecord(list, type, typeOf) : -1;
    return at >= 0 ? list->get(at) : nullptr;
}

// "NODE TYPE: " or "ATTR TYPE: " with the number of classes, then each
// record's report.
template <class List> void reportRecords(const List* list, const char* family, int level, zuOptInterface* out)
{
    if (!out) return;
    out->printf("%s TYPE: %4d \n", family, list->getCount());
    for (int i = 0; i < list->getCount(); ++i) list->get(i)->reportStatistics(level, out);
}
} // namespace

void zuAllNodeStatistics::appendNode(const zuNode* node, int depth)
{
    // The record is chosen by the node's actual class, so a derived class gets a line of its own
    // and is not added to its base class.
    if (node)
        recordOf<zuGenericNodeStatistics>(_nodeStatisticsList.get(), node->getType(), getMemoryPool())
            ->appendNode(node, depth);
}

zuGenericNodeStatistics* zuAllNodeStatistics::find(const zuMetaObject* type) const
{
    return existingRecord<zuGenericNodeStatistics>(_nodeStatisticsList.get(), type);
}

void zuAllNodeStatistics::reportStatistics(int level, zuOptInterface* out) const
{
    reportRecords(_nodeStatisticsList.get(), "NODE", level, out);
}

void zuAllAttrStatistics::appendAttr(const zuAttr* attr, const zuNode* node, int depth)
{
    // Null entries of attribute lists end here, so countAttributes can pass them on untested.
    if (attr)
        recordOf<zuGenericAttrStatistics>(_attrStatisticsList.get(), attr->getType(), getMemoryPool())
            ->appendAttr(attr, node, depth);
}

zuGenericAttrStatistics* zuAllAttrStatistics::find(const zuMetaObject* type) const
{
    return existingRecord<zuGenericAttrStatistics>(_attrStatisticsList.get(), type);
}

void zuAllAttrStatistics::reportStatistics(int level, zuOptInterface* out) const
{
    reportRecords(_attrStatisticsList.get(), "ATTR", level, out);
}

// ---- the pass ------------------------------------------------------------------

Qel::Core::zuMetaEnum* zuStatistics::getSTATISTICS_VERBOSEMetaEnum()
{
    // The two arrays are matched by position and their length is passed by hand, so a new level
    // needs a name, a value and a higher count. The enum object is made on the first call and then
    // reused.
    static const char* const names[] = {"LEVEL1", "LEVEL2"};
    static const int values[] = {LEVEL1, LEVEL2};
    static Qel::Core::zuMetaEnum* e =
        Qel::Core::zuMetaEnum::createMetaEnum("STATISTICS_VERBOSE", names, values, 2);
    return e;
}

void zuStatistics::zezRegisterUser() { userZezRegister(); }

void zuStatistics::userZezRegister()
{
    // Statistics stay off unless the registry, the section and the "stats" key are all there and
    // the value is true.
    const Qel::Core::zuRegistry* settings = Qel::Core::ZezCore::getGlobalRegistry();
    int section = settings ? settings->findSection(zuOptManager::scriptSectionName) : -1;
    bool stats = false;
    if (section >= 0 && settings->getValue(section, "stats", stats, false, false) && stats)
        enableStatistics();
}

void zuStatistics::enableStatistics()
{
    if (gEnabled) return;
    gEnabled = true;
    // Each library is registered before its base class is given the run-time fields, so that its
    // classes are known by then.
    Qel::libZUSg_zezRegister();
    gNodeFields = appendFields(zuNode::getClassMetaSafe(), zuNode::getRunTimeFieldOffset(), "node");
    Qel::libZUAttrs_zezRegister();
    gAttrFields = appendFields(zuAttr::getClassMetaSafe(), zuAttr::getRunTimeFieldOffset(), "attr");
}

bool zuStatistics::isEnabled() { return gEnabled; }

// Gives the number of times the latest pass that reached this node met it; a later pass that does
// not reach it leaves the value alone. The answer is 0 for a null node or while the field has not
// been added.
int zuStatistics::getNodeInstanceNumber(const zuNode* node)
{
    return node && gNodeFields.instance ? gNodeFields.instance->get(node) : 0;
}

float zuStatistics::getNodeDepthAverage(const zuNode* node)
{
    return node && gNodeFields.average ? gNodeFields.average->get(node) : 0.f;
}

int zuStatistics::getAttrInstanceNumber(const zuAttr* attr)
{
    return attr && gAttrFields.instance ? gAttrFields.instance->get(attr) : 0;
}

float zuStatistics::getAttrDepthAverage(const zuAttr* attr)
{
    return attr && gAttrFields.average ? gAttrFields.average->get(attr) : 0.f;
}

// Refuses the pass while statistics are off and prints the setting that turns them on; the section
// number is not needed.
bool zuStatistics::configure(int)
{
    if (isEnabled()) return true;
    printf("To use the statistics, you should have the following in you Morvane.ini:\n[OPTIMIZE]\nstats = "
           "true\n");
    return false;
}

bool zuStatistics::apply(zuSmartPointer<zuNode>& root)
{
    if (!isEnabled()) return false;
    // An empty graph counts as success, but it prints nothing and leaves the records of an earlier
    // pass as they were.
    if (!root) return true;
    // meet only adds to the counts, so both sets of records are reset before a new walk.
    _nodeStatistics->reset();
    _attrStatistics->reset();
    // Depths count from 1 at the root.
    createStatitics(root, 1);
    reportStatistics(STATISTICS_VERBOSE(_level), _optInterface);
    return true;
}

void zuStatistics::countAttributes(const zuObject* value, const zuNode* node, int depth)
{
    // `value` must not be null; both callers in this file test it first. It may be a single
    // attribute, a list of attributes or a list of such lists, and other objects are ignored.
    if (const zuAttr* attr = zuAttr::dynamicCast(value)) {
        _attrStatistics->appendAttr(attr, node, depth);
        return;
    }
    // This test is what makes the static_cast to zuObjectListBase below valid.
    if (!value->isOfType(Qel::Core::zuObjectList::getClassMetaSafe()) &&
        !value->isOfType(Qel::Core::zuNonRefCountedObjectList::getClassMetaSafe()))
        return;
    // The list's element class decides what happens next, without a look at the entries. A list
    // that names none is skipped.
    const zuMetaObject* element = value->getType()->getElementType();
    if (!element) return;
    const auto* list = static_cast<const zuObjectListBase*>(value);
    if (element->isDerivedFrom(zuAttr::getClassMetaSafe())) {
        for (int i = 0; i < list->getCount(); ++i)
            _attrStatistics->appendAttr(zuAttr::dynamicCast(list->get(i)), node, depth);
    } else if (element->isDerivedFrom(Qel::Core::zuObjectList::getClassMetaSafe()) ||
               element->isDerivedFrom(Qel::Core::zuNonRefCountedObjectList::getClassMetaSafe())) {
        // Lists of lists: the nesting is bounded by the element classes.
        for (int i = 0; i < list->getCount(); ++i)
            if (const zuObject* inner = list->get(i)) countAttributes(inner, node, depth);
    }
}

void zuStatistics::createStatitics(const zuNode* start, int startDepth)
{
    // There is no record of visited nodes, so a node is counted once for each path that leads to
    // it, and so is what lies below it. A child of two groups at depths 2 and 3 is met at depths 3
    // and 4: two uses, average 3.5. The graph must be free of cycles for the walk to end.
    if (!start) return;
    // The persistent object-reference fields of each class met.
    std::unordered_map<const zuMetaObject*, std::vector<const zuMetaField*>> referenceFields;
    // An explicit stack instead of recursion, so a deep graph does not use up the call stack.
    std::vector<std::pair<const zuNode*, int>> pending{{start, startDepth}};
    while (!pending.empty()) {
        // The entry is copied, not bound by reference, because pop_back destroys it.
        auto [node, depth] = pending.back();
        pending.pop_back();
        _nodeStatistics->appendNode(node, depth);
        const zuMetaObject* type = node->getType();
        auto known = referenceFields.find(type);
        // The fields are picked out once per class and walk, which spares a scan of the whole
        // field table for each node of that class.
        if (known == referenceFields.end()) {
            std::vector<const zuMetaField*> fields;
            for (int i = 0; i < type->getMetaFieldCount(); ++i) {
                const zuMetaField* f = type->getIndexedMetaField(i);
                if (f->isPersistent() && f->isReference()) fields.push_back(f);
            }
            known = referenceFields.emplace(type, std::move(fields)).first;
        }
        // A list of nodes found this way adds nothing, as its element class is no attribute class;
        // children are followed through the group below.
        for (const zuMetaField* f : known->second)
            for (int i = 0; i < f->getArrayCount(); ++i)
                if (const zuObject* value = f->getObject(node, i)) countAttributes(value, node, depth);
        // Children are pushed last to first, so child 0 comes off the stack first and the nodes
        // are visited in child order, parents before children.
        if (const auto* group = Qel::Sg::zuGroup::dynamicCast(node))
            for (int i = group->getChildCount() - 1; i >= 0; --i)
                if (const zuNode* child = group->getChild(i)) pending.emplace_back(child, depth + 1);
    }
}

void zuStatistics::reportStatistics(STATISTICS_VERBOSE level, zuOptInterface* out) const
{
    // With a null `out` both calls return without printing.
    _attrStatistics->reportStatistics(level, out);
    _nodeStatistics->reportStatistics(level, out);
}

// The code above uses the fields marked created() without null tests, so it relies on these
// objects being made along with their owner.
ZU_CLASS(zuGenericNodeStatistics, zuObject, ZU_CONCRETE, ZU_FIELD(nodeType).setting2(),
         ZU_FIELD(instanceList).created(), ZU_FIELD(instance), ZU_FIELD(depth))
ZU_CLASS(zuGenericAttrStatistics, zuObject, ZU_CONCRETE, ZU_FIELD(attrType).setting2(),
         ZU_FIELD(instanceList).created(), ZU_FIELD(instance), ZU_FIELD(depth))
ZU_CLASS(zuGenericNodeStatisticsList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuGenericAttrStatisticsList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAllNodeStatistics, zuObject, ZU_CONCRETE, ZU_FIELD(nodeStatisticsList).created())
ZU_CLASS(zuAllAttrStatistics, zuObject, ZU_CONCRETE, ZU_FIELD(attrStatisticsList).created())
ZU_CLASS(zuStatistics, zuOptBase, ZU_CONCRETE | Qel::Core::ZU_USER_HOOK, ZU_FIELD(nodeStatistics).created(),
         ZU_FIELD(attrStatistics).created(),
         ZU_FIELD(level)
             .setDefault(int(zuStatistics::LEVEL1))
             .setEnum(&zuStatistics::getSTATISTICS_VERBOSEMetaEnum))

} // namespace Qel::Opt
