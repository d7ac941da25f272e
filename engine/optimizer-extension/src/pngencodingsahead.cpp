#include <zuoptext/zuPngEncodingsAhead.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include <sched.h>

namespace Qel::OptExtension {

using Qel::Gfx::zuImage;
using Qel::Gfx::zuPngEncoding;

namespace {
// The processors this process may run on (as taskset or a container limit
// them), at least one.
unsigned processorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Encodings queued or made ahead of the one asked for, per worker: enough
// to keep every worker busy while the owning thread writes a file.
constexpr size_t kAheadPerWorker = 2;
// The working memory a worker keeps between images (large images do not
// leave theirs with every worker).
constexpr size_t kKeptScratchBytes = size_t(64) << 20;
} // namespace

zuPngEncodingsAhead::zuPngEncodingsAhead(const std::vector<zuImage*>& images, unsigned threads,
                                         size_t bytesAhead)
    : _maxBytesAhead(bytesAhead)
{
    if (threads == 0) threads = processorsAvailable();
    const size_t workers = std::min<size_t>(threads, images.size());
    if (workers <= 1) return;
    _slots.resize(images.size());
    for (size_t i = 0; i < images.size(); ++i) _slots[i].image = images[i];
    _window = workers * kAheadPerWorker;
    queueAhead();
    try {
        for (size_t i = 0; i < workers; ++i) _workers.emplace_back(&zuPngEncodingsAhead::work, this);
    } catch (const std::system_error&) {
        // Fewer threads than asked for; with none, take() answers null.
    }
}

zuPngEncodingsAhead::~zuPngEncodingsAhead()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    for (std::thread& worker : _workers) worker.join();
}

void zuPngEncodingsAhead::queueAhead()
{
    // Pixels are taken here, on the owning thread; a worker only compresses.
    std::vector<std::unique_ptr<zuPngEncoding>> made;
    const size_t from = std::max(_queued, _next), window = std::min(_slots.size(), _next + _window);
    size_t end = from;
    for (; end < window; ++end) {
        Slot& slot = _slots[end];
        if (!zuPngEncoding::readsInPlace(slot.image.get())) {
            made.push_back(nullptr);
            continue;
        }
        const size_t bytes = slot.image->getByteSize();
        if (_bytesAhead > 0 && _bytesAhead + bytes > _maxBytesAhead) break;
        _bytesAhead += slot.bytesAhead = bytes;
        made.push_back(std::make_unique<zuPngEncoding>(slot.image.get()));
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (size_t i = from; i < end; ++i)
            if (made[i - from]) {
                _slots[i].encoding = std::move(made[i - from]);
                _slots[i].state = State::kQueued;
            }
        _queued = std::max(_queued, end);
    }
    _changed.notify_all();
}

void zuPngEncodingsAhead::work()
{
    Qel::Gfx::zuPngScratch scratch;
    std::unique_lock<std::mutex> lock(_mutex);
    size_t from = 0; // every slot before is no longer queued
    for (;;) {
        while (from < _queued && _slots[from].state != State::kQueued) ++from;
        if (_stopping) return;
        if (from == _queued) {
            _changed.wait(lock);
            continue;
        }
        Slot& slot = _slots[from];
        slot.state = State::kEncoding;
        zuPngEncoding* encoding = slot.encoding.get();
        lock.unlock();
        encoding->encode(&scratch);
        if (scratch.getHeldBytes() > kKeptScratchBytes) scratch.releaseMemory();
        lock.lock();
        slot.state = State::kDone;
        _changed.notify_all();
    }
}

std::unique_ptr<zuPngEncoding> zuPngEncodingsAhead::take(const zuImage* image)
{
    if (_workers.empty() || !image) return nullptr;
    size_t at = _next;
    while (at < _slots.size() && _slots[at].image.get() != image) ++at;
    if (at == _slots.size()) return nullptr;
    std::unique_ptr<zuPngEncoding> taken;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Skipped slots still queued are dropped; one being encoded is left
        // to its worker, and goes with the object.
        for (size_t i = _next; i < at; ++i) {
            if (_slots[i].state == State::kQueued || _slots[i].state == State::kDone) {
                _slots[i].encoding.reset();
                _slots[i].state = State::kNotTaken;
            }
            _bytesAhead -= std::exchange(_slots[i].bytesAhead, 0);
        }
        _next = at + 1;
        Slot& slot = _slots[at];
        _bytesAhead -= std::exchange(slot.bytesAhead, 0);
        if (slot.state == State::kQueued) {
            // Not started yet: encoded here rather than waiting for a worker.
            slot.state = State::kNotTaken;
            taken = std::move(slot.encoding);
        } else {
            _changed.wait(lock, [&] { return slot.state != State::kEncoding; });
            taken = std::move(slot.encoding);
            slot.state = State::kNotTaken;
        }
    }
    queueAhead();
    if (taken) taken->encode(&_ownerScratch);
    return taken;
}

} // namespace Qel::OptExtension
