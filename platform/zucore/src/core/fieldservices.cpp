// The services of zuObject that the field table drives: reset, copy
// (shallow and deep, with the copy in progress), compare and traversal.
#include "metainternal.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Qel::Core {

// ---- copy context ----------------------------------------------------------------------

namespace {
// Carries out reset, copy, comparison and traversal by walking the meta object's field list;
// reset, copy and comparison skip fields that are not persistent. A copy or deep comparison in
// progress is kept in a thread-local context, so calls made from inside a field join the running
// operation. The outermost call creates that context and has to clear it before returning. A deep
// copy first creates the objects it can reach and then fills them, while a deep comparison works
// through a list of pairs; neither needs recursion along a long chain of objects.
struct CopyContext {
    bool deep = false;
    // Original to copy. In a deep copy each entry owns one reference, which endCopy releases.
    std::unordered_map<const zuObject*, zuObject*> copies;
};
// Null means that no copy is running on this thread, which is how a call knows it is the
// outermost.
thread_local CopyContext* t_copy = nullptr;

// Ends the outermost copy: the context held one reference to each copy it made.
void endCopy()
{
    for (auto& kv : t_copy->copies) kv.second->release();
    delete t_copy;
    t_copy = nullptr;
}
} // namespace

bool zuCopyIsDeep() { return t_copy && t_copy->deep; }

// Outside a deep copy the original itself is returned. Inside one, an object met twice gives the
// same copy, so shared references stay shared. The caller does not own the result and must take
// its own reference before the copy ends.
zuObject* zuCopyReference(zuObject* referenced)
{
    if (!referenced || !t_copy || !t_copy->deep) return referenced;
    auto it = t_copy->copies.find(referenced);
    if (it != t_copy->copies.end()) return it->second;
    zuObject* c = referenced->createCopy(kCopyDeep); // registers itself in the map
    if (c) c->release();                             // the map's owner holds it now
    return c;
}

// Unlike zuCopyReference this makes no copy: a reference to an object outside the copied graph
// keeps pointing to the original.
zuObject* copyLookup(zuObject* referenced)
{
    if (!referenced || !t_copy || !t_copy->deep) return referenced;
    auto it = t_copy->copies.find(referenced);
    return it != t_copy->copies.end() ? it->second : referenced;
}

// ---- reset, copy, compare, traverse -------------------------------------------------------------

void zuObject::resetFields()
{
    if (!_zuMeta) return;
    // Dropping a field's reference may drop the last one to this object.
    zuSmartPointer<zuObject> keep(this);
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i) {
        zuMetaField* f = _zuMeta->getIndexedMetaField(i);
        if (!f->isPersistent()) continue;
        f->destroyValue(this);
        f->initValue(this);
    }
    userResetFields(false);
}

void zuObject::copyFrom(const zuObject* source, int method)
{
    if (!source || source == this || !_zuMeta) return;
    // The source may be of a derived class. Its field list starts with the inherited fields, so
    // this object's fields are found in it and the extra ones are left out.
    if (!source->isOfType(_zuMeta)) {
        zuReportError("cannot copy an object of class %s into one of class %s",
                      source->_zuMeta ? source->_zuMeta->getName() : "?", _zuMeta->getName());
        return;
    }
    // Inside a running copy the context decides between deep and shallow, and `method` has no
    // effect.
    bool outer = t_copy == nullptr;
    if (outer) {
        t_copy = new CopyContext();
        t_copy->deep = method == kCopyDeep;
    }
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i) {
        zuMetaField* f = _zuMeta->getIndexedMetaField(i);
        if (!f->isPersistent()) continue;
        f->copyValueRaw(f->getValueAddress(this), f->getValueAddress(source));
    }
    if (t_copy->deep)
        userCopyDeep(source);
    else
        userCopyShallow(source);
    if (outer) endCopy();
}

zuObject* zuObject::createCopy(int method) const
{
    if (!_zuMeta) return nullptr;
    // Only the outermost deep copy walks the graph. Nested calls, and those under an outermost
    // copyFrom, take the shorter path below.
    if (method == kCopyDeep && t_copy == nullptr) {
        // A whole graph: every object reachable through counting references
        // is made first, then each is filled; no recursion along the graph.
        t_copy = new CopyContext();
        t_copy->deep = true;
        std::vector<zuObject*> order;
        std::vector<zuObject*> stack{const_cast<zuObject*>(this)};
        std::unordered_set<const zuObject*> seen{this};
        using WalkState = std::pair<std::vector<zuObject*>*, std::unordered_set<const zuObject*>*>;
        WalkState walk(&stack, &seen);
        while (!stack.empty()) {
            zuObject* o = stack.back();
            stack.pop_back();
            order.push_back(o);
            zuDirectory::forEachReference(
                o,
                [](zuObject* r, void* d) {
                    auto* w = static_cast<WalkState*>(d);
                    // Marked when pushed, not when popped, so an object reached by two paths is
                    // queued once. For A and B referring to each other the order is A, B and the
                    // walk ends.
                    if (r && w->second->insert(r).second) w->first->push_back(r);
                },
                &walk);
        }
        // All instances exist before any is filled, so a field copied later finds its target in
        // the map even in a cycle. A class that gives no instance gets no entry.
        for (zuObject* o : order)
            if (zuObject* c = o->_zuMeta->createInstance(o->_zuPool)) t_copy->copies[o] = c;
        for (zuObject* o : order) {
            auto it = t_copy->copies.find(o);
            if (it != t_copy->copies.end()) it->second->copyFrom(o, kCopyDeep);
        }
        auto self = t_copy->copies.find(this);
        zuObject* copy = self == t_copy->copies.end() ? nullptr : self->second;
        // Taken for the caller before endCopy drops the map's reference, which may be the last
        // one.
        if (copy) copy->ref();
        endCopy();
        return copy;
    }
    bool outer = t_copy == nullptr;
    if (outer) {
        t_copy = new CopyContext();
        t_copy->deep = method == kCopyDeep;
    }
    zuObject* copy = _zuMeta->createInstance(_zuPool);
    if (copy) {
        if (t_copy->deep) {
            // Entered before the fields are copied, so a reference leading back to this object
            // finds the copy instead of starting another.
            t_copy->copies[this] = copy;
            copy->ref();
        } // the map holds one
        copy->copyFrom(this, method);
    }
    if (outer) endCopy();
    return copy;
}

zuSmartPointer<zuObject> zuObject::createCopyRef(int method) const { return zuAdopt(createCopy(method)); }

bool zuObject::isAlikeShallow(const zuObject* other) const
{
    if (other == this) return true;
    // Both must be of exactly the same class; a derived class does not count as alike.
    if (!other || other->_zuMeta != _zuMeta || !_zuMeta) return false;
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i) {
        zuMetaField* f = _zuMeta->getIndexedMetaField(i);
        if (f->isPersistent() && !f->isAlikeValue(this, other, false)) return false;
    }
    return userIsAlikeShallow(other);
}

namespace {
struct PairHash {
    size_t operator()(const std::pair<const zuObject*, const zuObject*>& p) const
    {
        // The first pointer is multiplied, so a pair and its swapped form usually hash
        // differently.
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};
struct AlikeContext {
    // Pairs stay in `seen` after they leave the queue, so none is compared twice.
    std::unordered_set<std::pair<const zuObject*, const zuObject*>, PairHash> seen;
    std::vector<std::pair<const zuObject*, const zuObject*>> queue;
};
thread_local AlikeContext* t_alikeDeep = nullptr;
} // namespace

bool zuObject::isAlikeDeep(const zuObject* other) const
{
    if (other == this) return true;
    if (!other || other->_zuMeta != _zuMeta || !_zuMeta) return false;
    // Inside a comparison the pair joins the work list (a pair met before
    // counts as alike, which closes cycles); the outermost call decides.
    if (t_alikeDeep) {
        // True here means only "not yet found different". The pair is judged later by the
        // outermost loop, so a nested result must not be taken as final.
        if (t_alikeDeep->seen.insert({this, other}).second) t_alikeDeep->queue.push_back({this, other});
        return true;
    }
    AlikeContext ctx;
    t_alikeDeep = &ctx;
    ctx.seen.insert({this, other});
    ctx.queue.push_back({this, other});
    bool result = true;
    while (result && !ctx.queue.empty()) {
        auto [a, b] = ctx.queue.back();
        ctx.queue.pop_back();
        zuMetaObject* m = a->_zuMeta;
        for (int i = 0; i < m->getMetaFieldCount() && result; ++i) {
            zuMetaField* f = m->getIndexedMetaField(i);
            if (f->isPersistent() && !f->isAlikeValue(a, b, true)) result = false;
        }
        if (result) result = a->userIsAlikeDeep(b);
    }
    // The context lives on this stack frame; left set, the pointer would dangle and the next
    // comparison would join a dead one.
    t_alikeDeep = nullptr;
    return result;
}

int zuObject::traverseFields(FieldCallback callback, void* data)
{
    if (!_zuMeta || !callback) return 0;
    // Visits fields that are not persistent too. A callback result of 1 stops the walk and is
    // passed on; other values let it continue.
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i)
        if (callback(this, _zuMeta->getIndexedMetaField(i), data) == 1) return 1;
    return 0;
}

} // namespace Qel::Core
