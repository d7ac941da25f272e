/*
 * Holds what the parts of one load share: its budget, the location it started from, the files read
 * and the objects made from them. Files and objects are keyed by canonical location, so two
 * spellings of one place meet in one entry. One mutex guards the maps, and the bytes of kept files
 * are charged to the budget until forgetReads gives them back. A Use makes the context and its
 * budget current on a thread together.
 */
#include <zucore/zuLoadContext.h>

#include <utility>

namespace Qel::Core {

namespace {

thread_local zuLoadContext* gContextInUse = nullptr;

} // namespace

zuLoadContext::zuLoadContext(uint64_t mostBytes, std::string settingName)
    : _budget(mostBytes, std::move(settingName))
{}

zuLoadContext::~zuLoadContext() { forgetReads(); }

void zuLoadContext::setOrigin(const std::string& location)
{
    _originLocation = location;
    // The location the user named: none of the rules of a model's references.
    _origin = zuLocationTarget(location);
}

std::shared_ptr<const zuLoadContext::Read> zuLoadContext::findRead(const std::string& location) const
{
    // The key is worked out before the lock, to hold the mutex for the lookup alone.
    const std::string key = zuCanonicalLocation(location);
    std::lock_guard<std::mutex> lock(_readsMutex);
    const auto found = _reads.find(key);
    return found == _reads.end() ? nullptr : found->second;
}

std::shared_ptr<const zuLoadContext::Read> zuLoadContext::keepRead(const std::string& location, Read read)
{
    const std::string key = zuCanonicalLocation(location);
    std::lock_guard<std::mutex> lock(_readsMutex);
    // Two threads may have read the same file: the first one kept wins, the later caller gets it
    // too, and the bytes are counted once.
    if (const auto found = _reads.find(key); found != _reads.end()) return found->second;
    const uint64_t size = read.bytes.size();
    if (size > 0 && !_budget.take(zuLoadBudget::kFileBytes, size)) {
        // Not kept: the load stops, and nothing asks for it again.
        _budget.giveBack(zuLoadBudget::kFileBytes, size);
        return std::make_shared<const Read>(std::move(read));
    }
    // The sum forgetReads gives back, so it must grow by just what was counted.
    _keptBytes += size;
    auto kept = std::make_shared<const Read>(std::move(read));
    _reads.emplace(key, kept);
    return kept;
}

// The pointer is borrowed: the map's reference may go with forgetReads, so a caller that needs the
// object longer takes its own.
zuObject* zuLoadContext::findObject(ObjectKind kind, const std::string& location) const
{
    if (kind < 0 || kind >= kObjectKindCount) return nullptr;
    const std::string key = zuCanonicalLocation(location);
    std::lock_guard<std::mutex> lock(_readsMutex);
    const auto found = _objects[kind].find(key);
    return found == _objects[kind].end() ? nullptr : found->second.get();
}

void zuLoadContext::keepObject(ObjectKind kind, const std::string& location, zuObject* object)
{
    if (kind < 0 || kind >= kObjectKindCount || !object) return;
    const std::string key = zuCanonicalLocation(location);
    std::lock_guard<std::mutex> lock(_readsMutex);
    // An object already kept for the location stays; emplace does not replace it.
    _objects[kind].emplace(key, object);
}

void zuLoadContext::keepPlaces(const zuObject* object, uint64_t places)
{
    if (!object) return;
    std::lock_guard<std::mutex> lock(_readsMutex);
    // Keyed by the bare address, without a reference; a later count replaces the earlier one.
    _places[object] = places;
}

uint64_t zuLoadContext::placesOf(const zuObject* object) const
{
    std::lock_guard<std::mutex> lock(_readsMutex);
    const auto found = _places.find(object);
    // An object without a recorded count stands for one place.
    return found == _places.end() ? 1 : found->second;
}

void zuLoadContext::forgetReads()
{
    // These outlive the lock's scope below, so destructors that come back to this context do not
    // meet a mutex held by their own thread.
    std::map<std::string, std::shared_ptr<const Read>> reads;
    std::map<std::string, zuSmartPointer<zuObject>> objects[kObjectKindCount];
    {
        std::lock_guard<std::mutex> lock(_readsMutex);
        reads.swap(_reads);
        for (int kind = 0; kind < kObjectKindCount; ++kind) objects[kind].swap(_objects[kind]);
        _budget.giveBack(zuLoadBudget::kFileBytes, _keptBytes);
        _keptBytes = 0;
        // Goes together with the objects, since a freed address may later belong to another
        // object.
        _places.clear();
    }
    // The objects go outside the lock: letting a file go may let go of
    // further files.
}

std::unique_ptr<zuLoadContext> zuLoadContext::makeForRead()
{
    // This budget merely carries the bound and its setting's name; the context makes its own from
    // them.
    const std::unique_ptr<zuLoadBudget> bound = zuLoadBudget::makeForRead();
    return bound ? std::make_unique<zuLoadContext>(bound->mostBytes(), bound->settingName()) : nullptr;
}

zuLoadContext* zuLoadContext::current() { return gContextInUse; }

// A null context clears the budget too, so the two cannot disagree within the scope.
zuLoadContext::Use::Use(zuLoadContext* context)
    : _previous(gContextInUse), _budget(context ? &context->budget() : nullptr)
{
    gContextInUse = context;
}

zuLoadContext::Use::~Use() { gContextInUse = _previous; }

} // namespace Qel::Core
