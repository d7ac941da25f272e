// One model load: what every part of it is given.
//
// A load starts where a program asks for a model (the model loader's worker
// for each request, a program that reads a ZUB file with what it names) and
// makes one zuLoadContext there. What the load makes is given it where it
// is made or run, as a constructor or run argument, never set afterwards:
// the COLLADA importer and the XML input plug-in (constructor), the scene
// graph builder's validate and optimize, the optimization manager's run and
// each pass's run (zuOptBase::run, which gives it to the scripts a pass
// runs), the ZUB reader's read and the fetcher (run argument). A program or test
// that loads outside any load says so: it gives zuOutsideLoads (below) or
// makes a load of kUnbounded. It holds four things:
//
// - The budget (budget()): every byte the load holds counts against one
//   bound (zuLoadBudget.h), counted where it is allocated, with the caps of
//   its parts inside it. One rule for a refusal: a count past the bound is
//   refused and so is every count after it; the allocation that asked for it
//   fails there (a list, vertex or index array or image does not grow), the
//   load stops at its next check, lets go of what it built and says the
//   refusal, which names the setting.
//   A step that can do without what it asks for (a texture) asks wouldFit()
//   first and leaves it out, with a warning naming the setting, instead.
// - The place its references resolve against (origin()): the location the
//   load was asked for, and the target the one parser of references
//   (zuReference.h) made of it. Every reference of the load is resolved
//   against the document that names it, and that document's place comes
//   from here or from a reference resolved from here.
// - What it has read (findRead / keepRead, findObject / keepObject): the
//   outcome of every file, archive and URL the load read or fetched, by its
//   location, and the objects it made of them (a ZUB file read for a
//   reference, a decoded image), so that each is read, fetched and made once
//   per load, however many paths of the model reach it. A failure is kept as
//   well: a missing file is asked for once. What is kept counts against the
//   budget and goes with the context.
// - Its cancel (canceled(), stopped()): the flag the load's owner sets from
//   any thread; the parser, the import walk and the readers check it as they
//   go, so that a cancel ends a load within a second.
//
// The thread's current load (current(), Use) is only for the core's generic
// containers and readers: lists, vertex and index arrays and images
// (decoded, resampled, converted) count what they grow by against the
// budget of the load in use on their thread (zuLoadBudget::current()), the
// image decoders and conversions look at its cancel, and so do the core's
// one reader of named files and a ZUB file read that was given no load (a
// file an optimizer pass reads counts against the pass's). The load's owner
// puts it to use for the load's steps (the worker, the importer's run, the
// optimization manager for each pass); the loader's objects and the passes
// are given the context instead, and look at it (zuOptBase::isStopped).
//
// A context belongs to the thread of its load; only the cancel flag and the
// budget's counts are read from other threads.
#pragma once

#include <zucore/zuLoadBudget.h>
#include <zucore/zuObject.h>
#include <zucore/zuReference.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Qel::Core {

class zuLoadContext {
public:
    // The bound of a load that its maker leaves unbounded, saying so (a
    // tool that converts the files it was given, a test): only the caps of
    // its parts refuse counts.
    static constexpr uint64_t kUnbounded = UINT64_MAX;
    // A load within a budget of `mostBytes`, whose bound is set by
    // `settingName` (zuLoadBudget).
    explicit zuLoadContext(uint64_t mostBytes, std::string settingName = zuLoadBudget::kSettingKey);
    ~zuLoadContext();
    zuLoadContext(const zuLoadContext&) = delete;
    zuLoadContext& operator=(const zuLoadContext&) = delete;

    // ---- the budget
    zuLoadBudget& budget() { return _budget; }
    const zuLoadBudget& budget() const { return _budget; }

    // ---- the place references resolve against
    // The location the load was asked for (a path, a "file:" or http(s) URL,
    // a path through a ".kmz" archive), and the target made of it.
    void setOrigin(const std::string& location);
    const std::string& originLocation() const { return _originLocation; }
    const zuReferenceTarget& origin() const { return _origin; }

    // ---- the cancel
    // The flag the load's owner sets to cancel it (null: the load cannot be
    // canceled). Not owned; it must outlive the context.
    void setCancelFlag(const std::atomic<bool>* flag) { _cancel = flag; }
    bool canceled() const { return _cancel && _cancel->load(std::memory_order_acquire); }
    // Whether the load stops: canceled, or its budget refused a count.
    bool stopped() const { return canceled() || _budget.refused(); }

    // ---- what the load has read
    // The outcome of reading one location: its bytes, or why it could not
    // be read.
    struct Read {
        bool ok = false;
        std::string bytes;
        std::string whyNot;
        // A failure that may pass: the file or the server may answer at
        // another time (not there, no answer in time), so that what the
        // load makes without it is not kept as whole.
        bool mayPass = false;
    };
    // The outcome kept for the location in this load; null when it was not
    // read yet. Locations are compared in their canonical form
    // (zuCanonicalLocation).
    std::shared_ptr<const Read> findRead(const std::string& location) const;
    // Keeps the outcome of reading the location and answers what is kept:
    // the first outcome kept for it stays. The bytes kept count against the
    // budget (zuLoadBudget::kFileBytes); bytes the budget refuses are not
    // kept (the outcome is answered all the same, and the load stops).
    std::shared_ptr<const Read> keepRead(const std::string& location, Read read);

    // What the load made of what it read, by kind and location, so that a
    // second reference to it takes the same object.
    enum ObjectKind {
        kZubFile, // a ZUB file read for a reference of another
        kImage,   // a decoded image
        kObjectKindCount
    };
    zuObject* findObject(ObjectKind kind, const std::string& location) const;
    // Keeps the object (referenced until the context goes); the first
    // object kept for a location stays.
    void keepObject(ObjectKind kind, const std::string& location, zuObject* object);
    // The places a walk of the scene meets below an object read for the load
    // (counted where its file was read, so that a file that refers to it
    // counts them again at each of its places); one when not kept.
    void keepPlaces(const zuObject* object, uint64_t places);
    uint64_t placesOf(const zuObject* object) const;
    // Lets go of what the load read and made (the budget keeps its counts
    // but for the bytes kept, which it gets back).
    void forgetReads();

    // A load of the bound of reads (zuLoadBudget::setBoundOfReads), for a
    // read that a program makes outside loads; null when none is set.
    static std::unique_ptr<zuLoadContext> makeForRead();

    // ---- the thread's current load (the core's generic containers and readers only)
    static zuLoadContext* current();
    // Puts a context, with its budget, to use on this thread for its
    // lifetime (null: none), then the one in use before.
    class Use {
    public:
        explicit Use(zuLoadContext* context);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        zuLoadContext* _previous;
        zuLoadBudget::Use _budget;
    };

private:
    zuLoadBudget _budget;
    std::string _originLocation;
    zuReferenceTarget _origin;
    const std::atomic<bool>* _cancel = nullptr;
    mutable std::mutex _readsMutex;
    std::map<std::string, std::shared_ptr<const Read>> _reads;
    uint64_t _keptBytes = 0;
    std::map<std::string, zuSmartPointer<zuObject>> _objects[kObjectKindCount];
    std::unordered_map<const zuObject*, uint64_t> _places;
};

// What a program gives, in place of a load, to a step that it runs outside
// any load (a tool that converts the files it was given, a test), saying
// so: the step then runs by its own rule for such runs, which its header
// states (a ZUB read or an optimization pass within a load of its own of
// the bound of reads when one is set, an import within an unbounded load).
inline constexpr zuLoadContext* zuOutsideLoads = nullptr;

} // namespace Qel::Core
