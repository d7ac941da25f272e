/*
 * Lets objects pass their service interfaces on to one another, and routes text output through
 * whichever log service an object holds. setupInterfaced walks a per-thread cached list of
 * matching fields for the two classes and copies the values across, so the reflection scan runs
 * once per pair of classes and thread. Printing goes from zuInterfaced to the log interface, which
 * drops ordinary text unless verbose but lets warnings through. Without a log interface, ordinary
 * text is dropped and warnings go straight to stdout.
 */
#include <zuopt/zuItemInterface.h>
#include <zuopt/zuIterateField.h>
#include <zuopt/zuListeners.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuLogInterface.h>
#include <zuopt/zuMessages.h>
#include <zuopt/zuOptInterface.h>

#include <cstdarg>
#include <map>
#include <utility>
#include <vector>

namespace Qel::Opt {

// ---- zuInterfaced ------------------------------------------------------------

int zuInterfaced::printf(const char* format, ...)
{
    // Without a log interface the text is dropped and -1 returned; unlike warn, there is no
    // fallback to stdout.
    if (!_logInterface || !format) return -1;
    va_list args;
    va_start(args, format);
    int n = _logInterface->vprintf(format, args);
    va_end(args);
    return n;
}

int zuInterfaced::warn(const char* format, ...)
{
    if (!format) return -1;
    va_list args;
    va_start(args, format);
    int n = -1;
    // The log interface adds its own "warning: " prefix, so the prefix is printed here only in the
    // fallback branch.
    if (_logInterface) {
        n = _logInterface->vwarn(format, args);
    } else {
        n = std::printf("warning: ");
        n += std::vprintf(format, args);
        std::fflush(stdout);
    }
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

namespace {
// The interface fields one class hands to another: pairs of (field of the
// giving class, field of the same name and kind in the taking class), found
// once per pair of classes and thread (a registered class's fields do not
// change).
using InterfaceFieldPairs = std::vector<std::pair<zuMetaField*, zuMetaField*>>;

struct KnownInterfaceFields {
    std::map<std::pair<zuMetaObject*, zuMetaObject*>, InterfaceFieldPairs> all;
    // The pairs of classes asked most recently, looked at before the map
    // (its entries never move).
    static constexpr int kRecent = 4;
    struct Recent {
        // An unused slot has null pairs, which the lookup tests so that it cannot match.
        zuMetaObject* from = nullptr;
        zuMetaObject* to = nullptr;
        const InterfaceFieldPairs* pairs = nullptr;
    } recent[kRecent];
    int nextRecent = 0;
};

// Looks in the recent slots, then in the map, and scans the fields only when both miss. The
// returned reference points into the thread's own cache, so no lock is needed, but it must not be
// passed to another thread that may outlive this one.
const InterfaceFieldPairs& interfaceFieldPairs(zuMetaObject* from, zuMetaObject* to)
{
    thread_local KnownInterfaceFields known;
    for (const KnownInterfaceFields::Recent& r : known.recent)
        if (r.from == from && r.to == to && r.pairs) return *r.pairs;
    auto remember = [&](const InterfaceFieldPairs& pairs) -> const InterfaceFieldPairs& {
        known.recent[known.nextRecent] = {from, to, &pairs};
        // The slots are refilled in a ring: after slot 3 comes (3 + 1) % 4 = 0, replacing the
        // oldest entry.
        known.nextRecent = (known.nextRecent + 1) % KnownInterfaceFields::kRecent;
        return pairs;
    };
    auto found = known.all.find({from, to});
    if (found != known.all.end()) return remember(found->second);
    InterfaceFieldPairs pairs;
    zuMetaObject* interfaceType = zuInterface::getClassMetaSafe();
    for (int i = 0; i < from->getMetaFieldCount(); ++i) {
        zuMetaField* f = from->getIndexedMetaField(i);
        if (!f || f->getKind() != Qel::Core::zuFieldKind::ObjectRef) continue;
        zuMetaObject* ref = f->getReferencedType();
        if (!ref || !ref->isDerivedFrom(interfaceType)) continue;
        // The taking class is searched by name, so a field it lacks is skipped. The type it refers
        // to is not compared here; setupInterfaced looks at that for each value.
        zuMetaField* target = to->getMetaField(f->getName());
        if (!target || target->getKind() != Qel::Core::zuFieldKind::ObjectRef) continue;
        pairs.emplace_back(f, target);
    }
    // An empty list is stored too, so classes with nothing in common are not scanned again.
    return remember(known.all.emplace(std::make_pair(from, to), std::move(pairs)).first->second);
}
} // namespace

void zuInterfaced::setupInterfaced(zuInterfaced* other) const
{
    if (!other || other == this) return;
    for (const auto& [f, target] : interfaceFieldPairs(getType(), other->getType())) {
        // A field that already holds the interface is left as it is.
        zuObject* value = f->getObject(this);
        const zuMetaObject* refType = target->getReferencedType();
        // Null is handed over like any other value and replaces what the other object held. An
        // equal value that is not of the field's declared type still goes through setObject.
        if (target->getObject(other) == value && (!value || !refType || value->isOfType(refType))) continue;
        target->setObject(other, value);
    }
}

// ---- zuLogInterface ----------------------------------------------------------

bool zuLogInterface::fflush(FILE* stream) { return ::fflush(stream) == 0; }

int zuLogInterface::vprintf(const char* format, va_list arguments)
{
    // Silent mode returns -1, the same result as a missing format, so callers cannot tell the two
    // apart.
    if (!_verbose || !format) return -1;
    return ::vprintf(format, arguments);
}

int zuLogInterface::vwarn(const char* format, va_list arguments)
{
    if (!format) return -1;
    // Warnings are counted and printed whatever the verbose setting.
    ++_warnings;
    int n = std::printf("warning: ");
    // The result covers prefix and text: "warning: " is 9 characters, so the message "low" gives
    // 12.
    n += std::vprintf(format, arguments);
    std::fflush(stdout);
    return n;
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
