/*
 * Keeps the books of one load: counts per part on atomic counters, weighed in bytes against a cap
 * per part and a bound for the total. The first refusal by the load itself sets a flag and records
 * the counts, and takes after it fail. A Use makes a budget current on its thread, so deep code
 * can charge it without being handed it. An Optional set up on a thread catches the takes made
 * there, so running out costs that step and not the load. Working remembers temporary memory until
 * it is released.
 */
#include <zucore/zuLoadBudget.h>

#include <cstdio>
#include <limits>
#include <mutex>

namespace Qel::Core {

namespace {

// Counts stop at this ceiling instead of wrapping; a wrapped count would look small and pass the
// bound.
constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();

// Set per thread by Use: a new thread starts with null, where takes are granted and counted
// nowhere, until it has a Use of its own.
thread_local zuLoadBudget* gInUse = nullptr;
// The step the load can do without, in use on this thread (null: none).
thread_local zuLoadBudget::Optional* gStep = nullptr;

// The bound of reads outside loads (0: none) and the setting that sets it.
struct BoundOfReads {
    std::mutex mutex;
    uint64_t mostBytes = 0;
    std::string setting;
};
BoundOfReads& boundOfReads()
{
    // Not deleted, so a read during static destruction can still lock it.
    static auto* bound = new BoundOfReads();
    return *bound;
}

// Compares with the room left, so the test itself cannot overflow: kAll - 5 plus 10 gives kAll.
uint64_t saturatedSum(uint64_t a, uint64_t b) { return b > kAll - a ? kAll : a + b; }
// The test for zero keeps the division valid.
uint64_t saturatedProduct(uint64_t a, uint64_t b) { return a != 0 && b > kAll / a ? kAll : a * b; }

// What the part is called where its count is given.
const char* partName(zuLoadBudget::Part part)
{
    switch (part) {
    case zuLoadBudget::kDocumentElements: return "document elements";
    case zuLoadBudget::kDocumentNumbers: return "document numbers";
    case zuLoadBudget::kDocumentBytes: return "of parsed documents";
    case zuLoadBudget::kSceneObjects: return "scene objects";
    case zuLoadBudget::kPlaces: return "places of the scene through its shared parts";
    case zuLoadBudget::kGeometryBytes: return "of vertices, indices and other lists";
    case zuLoadBudget::kPixelBytes: return "of image pixels";
    case zuLoadBudget::kFileBytes: return "of files held";
    case zuLoadBudget::kWorkingBytes: return "of working memory of decoders and passes";
    case zuLoadBudget::kPartCount: break;
    }
    return "";
}

bool countsBytes(zuLoadBudget::Part part)
{
    return part == zuLoadBudget::kDocumentBytes || part == zuLoadBudget::kGeometryBytes ||
           part == zuLoadBudget::kPixelBytes || part == zuLoadBudget::kFileBytes ||
           part == zuLoadBudget::kWorkingBytes;
}

// 1234567 as "1,234,567".
std::string groupedDigits(uint64_t n)
{
    std::string digits = std::to_string(n);
    // Works from the right, so positions further left stay valid: 1234567 becomes 1234,567 at 4,
    // then 1,234,567 at 1.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

// Bytes as MiB, one decimal, none for whole numbers ("244.1", "768").
std::string mibText(uint64_t bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / double(zuLoadBudget::kBytesPerMiB));
    std::string out = text;
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
    return out;
}

// The parts counted, each in its own unit ("912,004 document elements,
// 12.5 MiB of image pixels"); "nothing" when none.
std::string countsText(const uint64_t (&counts)[zuLoadBudget::kPartCount])
{
    std::string text;
    for (int p = 0; p < zuLoadBudget::kPartCount; ++p) {
        const auto part = zuLoadBudget::Part(p);
        const uint64_t n = counts[p];
        if (n == 0) continue;
        if (!text.empty()) text += ", ";
        // Amounts below a tenth of a MiB are told in KiB, rounded up, so that a single byte reads
        // "1 KiB" and not zero.
        text += !countsBytes(part)                     ? groupedDigits(n)
                : n >= zuLoadBudget::kBytesPerMiB / 10 ? mibText(n) + " MiB"
                                                       : groupedDigits((n + 1023) / 1024) + " KiB";
        text += ' ';
        text += partName(part);
    }
    return text.empty() ? "nothing" : text;
}

} // namespace

zuLoadBudget::zuLoadBudget(uint64_t mostBytes, std::string settingName)
    : _most(mostBytes), _setting(std::move(settingName))
{}

// Weighs each count by the bytes of one item and adds them up, saturating. The counters are read
// one after another, so takes on other threads may fall in between.
uint64_t zuLoadBudget::takenBytes() const
{
    uint64_t total = 0;
    for (int part = 0; part < kPartCount; ++part)
        total = saturatedSum(total, saturatedProduct(count(Part(part)), kBytesPer[part]));
    return total;
}

// A cap of 0 means none. The setting's name is stored without a lock, so caps belong before other
// threads start to take.
void zuLoadBudget::setPartCap(Part part, uint64_t mostBytes, std::string settingName)
{
    if (part < 0 || part >= kPartCount) return;
    _caps[part] = mostBytes;
    _capSettings[part] = std::move(settingName);
}

// Looks at the counts as they stand, so the take must be added before. Reaching a limit exactly
// still passes; beyondCap tells the part's cap from the total.
bool zuLoadBudget::passes(Part part, bool& beyondCap) const
{
    beyondCap = _caps[part] != 0 && saturatedProduct(count(part), kBytesPer[part]) > _caps[part];
    return beyondCap || takenBytes() > _most;
}

bool zuLoadBudget::take(Part part, uint64_t n)
{
    // An unknown part counts nothing; the answer just says whether the load still goes on.
    if (part < 0 || part >= kPartCount) return !refused();
    // Inside an optional step the step does the counting, because counting here would refuse the
    // whole load.
    if (Optional* step = gStep; step && step->_budget == this) return step->take(part, n);
    std::atomic<uint64_t>& counted = _counts[part];
    uint64_t before = counted.load(std::memory_order_relaxed);
    // A plain atomic add could wrap, hence the loop; a failed exchange reloads the count and the
    // sum is made again.
    while (!counted.compare_exchange_weak(before, saturatedSum(before, n), std::memory_order_relaxed)) {}
    // The amount stays counted even when the answer is false, so a caller that gives up the memory
    // has to give the count back.
    if (refused()) return false;
    bool beyondCap = false;
    if (!passes(part, beyondCap)) return true;
    // The counts as they stood are what the refusal tells.
    bool was = false;
    if (_refused.compare_exchange_strong(was, true, std::memory_order_relaxed)) {
        // kPartCount stands for the total where no cap of a part was passed.
        _refusedPart.store(beyondCap ? part : kPartCount, std::memory_order_relaxed);
        for (int p = 0; p < kPartCount; ++p) _atRefusal[p].store(count(Part(p)), std::memory_order_relaxed);
    }
    return false;
}

// Leaves the total and an earlier refusal out of account; a part without a cap fits.
bool zuLoadBudget::wouldFitPartCap(Part part, uint64_t n) const
{
    if (part < 0 || part >= kPartCount || _caps[part] == 0) return true;
    return saturatedProduct(saturatedSum(count(part), n), kBytesPer[part]) <= _caps[part];
}

// Asks without counting. Another thread may take in between, so a yes reserves nothing.
bool zuLoadBudget::wouldFit(Part part, uint64_t n) const
{
    if (refused() || part < 0 || part >= kPartCount) return !refused();
    return wouldFitPartCap(part, n) &&
           saturatedSum(takenBytes(), saturatedProduct(n, kBytesPer[part])) <= _most;
}

void zuLoadBudget::giveBack(Part part, uint64_t n)
{
    if (part < 0 || part >= kPartCount) return;
    // The step forgets this amount as well, or its destructor would give it back a second time.
    if (Optional* step = gStep; step && step->_budget == this) step->tookBack(part, n);
    std::atomic<uint64_t>& counted = _counts[part];
    uint64_t before = counted.load(std::memory_order_relaxed);
    // Stops at zero: giving back 8 of 5 leaves 0, where a wrapped count would refuse everything
    // after it.
    while (!counted.compare_exchange_weak(before, before > n ? before - n : 0, std::memory_order_relaxed)) {}
}

// After a refusal the recorded counts are told, since the live ones change as memory is let go.
std::string zuLoadBudget::countedText() const
{
    const bool stopped = refused();
    uint64_t counts[kPartCount];
    for (int p = 0; p < kPartCount; ++p)
        counts[p] = stopped ? _atRefusal[p].load(std::memory_order_relaxed) : count(Part(p));
    return countsText(counts);
}

std::string zuLoadBudget::refusalTextOf(int part, const uint64_t (&counts)[kPartCount]) const
{
    if (part >= 0 && part < kPartCount)
        return "more than " + mibText(_caps[part]) + " MiB " + partName(Part(part)) +
               ", the most one load may take of them (" + _capSettings[part] +
               "); counted when it stopped: " + countsText(counts);
    return "more than " + mibText(_most) + " MiB, the most one load may take (" + _setting +
           "); counted when it stopped: " + countsText(counts);
}

// Meant for a budget that has refused: it reads the recorded part and counts, not the live ones.
std::string zuLoadBudget::refusalText() const
{
    uint64_t counts[kPartCount];
    for (int p = 0; p < kPartCount; ++p) counts[p] = _atRefusal[p].load(std::memory_order_relaxed);
    return refusalTextOf(_refusedPart.load(std::memory_order_relaxed), counts);
}

zuLoadBudget* zuLoadBudget::current() { return gInUse; }

bool zuLoadBudget::takeFromCurrent(Part part, uint64_t n)
{
    zuLoadBudget* budget = gInUse;
    return !budget || budget->take(part, n);
}

// True as well when just the optional step on this thread ran out, so its code stops while the
// load can go on.
bool zuLoadBudget::currentRefused()
{
    const zuLoadBudget* budget = gInUse;
    if (!budget) return false;
    const Optional* step = gStep;
    return budget->refused() || (step && step->_budget == budget && step->refused());
}

std::string zuLoadBudget::currentRefusalText()
{
    const zuLoadBudget* budget = gInUse;
    if (!budget) return {};
    // The step's own reason comes first, as it is what stopped the code asking.
    if (const Optional* step = gStep; step && step->_budget == budget && step->refused()) return step->_why;
    return budget->refused() ? budget->refusalText() : std::string();
}

void zuLoadBudget::setBoundOfReads(uint64_t mostBytes, std::string settingName)
{
    BoundOfReads& bound = boundOfReads();
    std::lock_guard<std::mutex> lock(bound.mutex);
    bound.mostBytes = mostBytes;
    bound.setting = std::move(settingName);
}

uint64_t zuLoadBudget::mostBytesOfReads()
{
    BoundOfReads& bound = boundOfReads();
    std::lock_guard<std::mutex> lock(bound.mutex);
    return bound.mostBytes;
}

// Bound and name are read under one lock, so they belong together. A later change of the setting
// leaves budgets already made as they are.
std::unique_ptr<zuLoadBudget> zuLoadBudget::makeForRead()
{
    BoundOfReads& bound = boundOfReads();
    std::lock_guard<std::mutex> lock(bound.mutex);
    if (bound.mostBytes == 0) return nullptr;
    return std::make_unique<zuLoadBudget>(bound.mostBytes, bound.setting);
}

bool zuLoadBudget::Working::take(uint64_t bytes)
{
    if (!_budget) return true;
    const bool taken = _budget->take(kWorkingBytes, bytes);
    // A count the load refused is given back at once: the memory is not
    // taken. (One that refused a step alone was never kept.)
    if (taken)
        _taken = saturatedSum(_taken, bytes);
    else if (_budget->refused())
        _budget->giveBack(kWorkingBytes, bytes);
    return taken;
}

void zuLoadBudget::Working::release()
{
    if (_budget && _taken) _budget->giveBack(kWorkingBytes, _taken);
    // Cleared so that a second release gives back nothing.
    _taken = 0;
}

// Steps nest through _previous, so they must end in the reverse order of their start, on the same
// thread.
zuLoadBudget::Optional::Optional(zuLoadBudget* budget) : _budget(budget), _previous(gStep) { gStep = this; }

zuLoadBudget::Optional::~Optional()
{
    // Restored first, so that giveBack below does not write into the step that is ending.
    gStep = _previous;
    if (_kept || !_budget) return;
    for (int p = 0; p < kPartCount; ++p)
        if (_counted[p]) _budget->giveBack(Part(p), _counted[p]);
}

// Counts on the budget's own counters, so other threads see the step's use, but a refusal here
// leaves the budget's flag alone.
bool zuLoadBudget::Optional::take(Part part, uint64_t n)
{
    if (refused() || _budget->refused()) return false;
    std::atomic<uint64_t>& counted = _budget->_counts[part];
    uint64_t before = counted.load(std::memory_order_relaxed);
    while (!counted.compare_exchange_weak(before, saturatedSum(before, n), std::memory_order_relaxed)) {}
    bool beyondCap = false;
    if (!_budget->passes(part, beyondCap)) {
        _counted[part] = saturatedSum(_counted[part], n);
        return true;
    }
    // Refused: the counts as they would have stood are what the step tells;
    // then the count is taken back, and the load has lost nothing.
    uint64_t counts[kPartCount];
    for (int p = 0; p < kPartCount; ++p) counts[p] = _budget->count(Part(p));
    _why = _budget->refusalTextOf(beyondCap ? part : kPartCount, counts);
    // Taken off the counter directly: giveBack would also reduce _counted, to which this amount
    // was not added.
    uint64_t now = counted.load(std::memory_order_relaxed);
    while (!counted.compare_exchange_weak(now, now > n ? now - n : 0, std::memory_order_relaxed)) {}
    return false;
}

void zuLoadBudget::Optional::tookBack(Part part, uint64_t n)
{
    // Stops at zero, since a step may free memory that was taken before it began.
    _counted[part] = _counted[part] > n ? _counted[part] - n : 0;
}

// A null budget switches counting off for the scope; the previous one returns at its end.
zuLoadBudget::Use::Use(zuLoadBudget* budget) : _previous(gInUse) { gInUse = budget; }
zuLoadBudget::Use::~Use() { gInUse = _previous; }

} // namespace Qel::Core
