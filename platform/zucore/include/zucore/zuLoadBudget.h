// What one load of a model may build, counted as it is built.
//
// A load (a COLLADA document converted with the documents it refers to, a
// ZUB file read with the images and files it names) makes one budget and
// puts it to use on its thread (zuLoadBudget::Use); every step of the load
// that builds something counts it against that budget: the elements and
// numbers of the parsed documents, the scene objects made or read, the
// places a walk of the scene meets through shared parts, the bytes of
// vertices and indices, the pixels of decoded images. Each part weighs a
// number of bytes (kBytesPer), so that one bound covers them all; counts
// are 64-bit and saturate rather than wrap.
//
// A count that takes the total past the bound is refused, and so is every
// count after it: the step that asked stops, lets go of what it built, and
// the load ends with refusalText(), which names the setting that sets the
// bound. Counts of a part that the load let go again (a parsed document
// freed once walked) may be given back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Qel::Core {

class zuLoadBudget {
public:
    enum Part {
        kDocumentElements, // elements of the parsed documents
        kDocumentNumbers,  // numbers of the documents' number lists
        kDocumentBytes,    // bytes the parser and the documents' elements, attributes and texts take
        kSceneObjects,     // scene builders made, objects read from files
        kPlaces,           // places a walk meets, a shared part once per place
        kGeometryBytes,    // bytes of vertices, indices and other lists and blocks
        kPixelBytes,       // bytes of decoded image pixels
        kFileBytes,        // bytes of files the load holds: read (zuLoadContext.h), parsed or written
        kWorkingBytes,     // bytes a decoder or a pass holds only while it works (Working)
        kPartCount
    };
    // What one of each part weighs: about the memory it takes (a place takes
    // none, but a walk of the scene visits it).
    // An element weighs what the document keeps of it beside the bytes its
    // reader counts for it (kDocumentBytes): the database's entry, its place
    // in its parent and the importer's record of it.
    static constexpr uint64_t kBytesPer[kPartCount] = {256, 8, 1, 384, 4, 1, 1, 1, 1};

    // The settings key of the bound, in MiB, and its default: every model a
    // user loads (a document of a million triangles, a model of 300,000
    // nodes) stays well within it.
    static constexpr const char* kSettingKey = "maxModelMiB";
    static constexpr uint64_t kDefaultMostMiB = 1024;
    static constexpr uint64_t kBytesPerMiB = uint64_t(1) << 20;

    // A budget of `mostBytes`, whose bound is set by `settingName` (named in
    // refusalText, for example "the importer setting maxModelMiB").
    explicit zuLoadBudget(uint64_t mostBytes, std::string settingName = kSettingKey);
    zuLoadBudget(const zuLoadBudget&) = delete;
    zuLoadBudget& operator=(const zuLoadBudget&) = delete;

    // A cap of one part inside the bound, set by a setting of its own (the
    // pixels a model's images decode to: the importer setting
    // maxTextureMiB): a count that takes the part's weighted count past its
    // cap is refused as one past the bound is, and the refusal names that
    // setting. Set before counting starts; 0 takes the cap away.
    void setPartCap(Part part, uint64_t mostBytes, std::string settingName);
    uint64_t partCap(Part part) const { return part >= 0 && part < kPartCount ? _caps[part] : 0; }

    // Counts `count` more of the part; false when the total passes the
    // bound with them, or the part its cap, or either passed before
    // (refused() is then true).
    bool take(Part part, uint64_t count);
    // Whether `count` more of the part would stay within the bound and the
    // part's cap (a step asks before it takes memory that others count as it
    // is taken, or leaves out what it can do without).
    bool wouldFit(Part part, uint64_t count) const;
    // Whether they would stay within the part's cap (true without one).
    bool wouldFitPartCap(Part part, uint64_t count) const;
    // Takes back counts of a part that the load let go of.
    void giveBack(Part part, uint64_t count);
    bool refused() const { return _refused.load(std::memory_order_relaxed); }

    uint64_t count(Part part) const { return _counts[part].load(std::memory_order_relaxed); }
    // The weighted total counted now, and the bound.
    uint64_t takenBytes() const;
    uint64_t mostBytes() const { return _most; }
    const std::string& settingName() const { return _setting; }
    const std::string& partCapSettingName(Part part) const { return _capSettings[part]; }

    // "more than 1024 MiB, the most one load may take (the importer setting
    // maxModelMiB); counted when it stopped: 912,004 document elements, ..."
    // (each part counted, in its own unit); for a part's cap "more than 512
    // MiB of image pixels, the most one load may take of them (the importer
    // setting maxTextureMiB); counted ...".
    std::string refusalText() const;
    // The parts counted (when it stopped, once refused), as refusalText
    // lists them ("nothing" when none).
    std::string countedText() const;

    // The budget in use on this thread (null: none), and a count against it
    // (true without a budget).
    static zuLoadBudget* current();
    static bool takeFromCurrent(Part part, uint64_t count);
    // Whether the budget in use on this thread has refused a count, or
    // refused the step of it in use on the thread (Optional).
    static bool currentRefused();
    // Why, as refusalText() says it (the step's refusal first); "" when
    // nothing was refused.
    static std::string currentRefusalText();

    // The bound of a ZUB file read that no load has put within a budget: a
    // program that reads files outside loads (an optimizer, whose passes
    // read further files) sets it once, and each such read, with the images
    // and files it names, then counts against a budget of its own of that
    // bound. Without it such reads are bound by their file's size alone.
    static void setBoundOfReads(uint64_t mostBytes, std::string settingName);
    // That bound (0: none set).
    static uint64_t mostBytesOfReads();
    // A new budget of that bound; null when none is set.
    static std::unique_ptr<zuLoadBudget> makeForRead();

    // Memory a step holds only while it works (an image decoder's buffers,
    // the copies a pass makes of what it rebuilds): counted as kWorkingBytes
    // against the budget in use on the thread where it is made, before the
    // memory is taken, and given back when the step ends.
    class Working {
    public:
        Working() : _budget(current()) {}
        ~Working() { release(); }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;
        // Counts `bytes` more; false when the budget refuses them (the
        // step then stops and takes nothing; the load says the refusal).
        bool take(uint64_t bytes);
        // Gives back all that was counted.
        void release();
        uint64_t taken() const { return _taken; }
        zuLoadBudget* budget() const { return _budget; }

    private:
        zuLoadBudget* _budget;
        uint64_t _taken = 0;
    };

    // A step of the load that the load can do without (a texture): while it
    // is in use on the thread, a count against `budget` that would pass the
    // bound or a part's cap refuses the step alone, not the load. The step
    // then stops (the counts of this thread say refused, currentRefused()),
    // and the load goes on without what it built. When it ends, what the
    // step counted is given back, unless it kept it.
    class Optional {
    public:
        explicit Optional(zuLoadBudget* budget);
        ~Optional();
        Optional(const Optional&) = delete;
        Optional& operator=(const Optional&) = delete;
        // What the step counted stays counted (it is kept in the load).
        void keep() { _kept = true; }
        bool refused() const { return !_why.empty(); }
        // "more than 256 MiB, the most one load may take (...); counted ..."
        const std::string& whyRefused() const { return _why; }

    private:
        friend class zuLoadBudget;
        bool take(Part part, uint64_t count);
        void tookBack(Part part, uint64_t count);

        zuLoadBudget* _budget;
        Optional* _previous;
        bool _kept = false;
        std::string _why;
        uint64_t _counted[kPartCount] = {};
    };

    // Puts a budget to use on this thread for its lifetime (null: none),
    // then the one in use before.
    class Use {
    public:
        explicit Use(zuLoadBudget* budget);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        zuLoadBudget* _previous;
    };

private:
    // Whether the counts, with `count` more of the part counted already,
    // pass the part's cap (`beyondCap`) or the bound.
    bool passes(Part part, bool& beyondCap) const;
    // refusalText() of a refusal by the part's cap (kPartCount: the bound)
    // with the counts given.
    std::string refusalTextOf(int part, const uint64_t (&counts)[kPartCount]) const;

    uint64_t _most;
    std::string _setting;
    std::atomic<uint64_t> _counts[kPartCount] = {};
    std::atomic<bool> _refused{false};
    std::atomic<uint64_t> _atRefusal[kPartCount] = {}; // set by the count refused first
    uint64_t _caps[kPartCount] = {};
    std::string _capSettings[kPartCount];
    std::atomic<int> _refusedPart{kPartCount}; // the part whose cap refused first; kPartCount: the bound
};

} // namespace Qel::Core
