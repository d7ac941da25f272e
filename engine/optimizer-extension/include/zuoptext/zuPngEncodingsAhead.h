// PNG encodings of a run's images made ahead on worker threads, handed out
// in the order the run asks for them.
//
// The images are listed in the order the run will most likely save them.
// The thread that owns the images takes each image's pixels (zuPngEncoding)
// a few images ahead of the one asked for (fewer when they are large), and
// only of images whose pixels are read in place (no conversion runs ahead,
// so nothing is reported out of turn); the workers only compress. take() answers the encoding of the
// image asked for when it is one of those listed ahead, otherwise null and
// the caller encodes the image itself: the files made are the same either
// way, only the time differs. The listed images are held until the object
// goes, and must not change meanwhile.
#pragma once

#include <zucore/zuImage.h>
#include <zucore/zuPngEncoding.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Qel::OptExtension {

class zuPngEncodingsAhead {
public:
    // The pixel bytes of the images queued or encoded ahead at most (one
    // image always goes ahead).
    static constexpr size_t kDefaultBytesAhead = size_t(256) << 20;

    // `threads` workers at most (0: one per processor the process may run
    // on; none when there is at most one thread or one image), with at
    // most `bytesAhead` pixel bytes ahead.
    zuPngEncodingsAhead(const std::vector<Qel::Gfx::zuImage*>& images, unsigned threads,
                        size_t bytesAhead = kDefaultBytesAhead);
    // Waits for the workers (an encoding under way is finished, then dropped).
    ~zuPngEncodingsAhead();
    zuPngEncodingsAhead(const zuPngEncodingsAhead&) = delete;
    zuPngEncodingsAhead& operator=(const zuPngEncodingsAhead&) = delete;

    // The encoding of `image`, compressed, when it is listed at or after the
    // last image taken; images listed between are skipped. Null otherwise.
    std::unique_ptr<Qel::Gfx::zuPngEncoding> take(const Qel::Gfx::zuImage* image);

    unsigned getWorkerCount() const { return unsigned(_workers.size()); }

private:
    enum class State { kNotTaken, kQueued, kEncoding, kDone };
    struct Slot {
        Qel::Core::zuSmartPointer<Qel::Gfx::zuImage> image;
        std::unique_ptr<Qel::Gfx::zuPngEncoding> encoding;
        State state = State::kNotTaken;
        size_t bytesAhead = 0; // its pixel bytes while counted in _bytesAhead
    };

    // Takes the pixels of the listed images up to the window ahead of the
    // next one asked for, within the bytes allowed ahead, and queues them
    // for the workers (owning thread).
    void queueAhead();
    void work();

    std::vector<Slot> _slots;
    size_t _next = 0;          // the first slot not handed out or skipped
    size_t _queued = 0;        // the slots before this one were looked at by queueAhead
    size_t _window = 0;        // encodings queued or made ahead of _next at most
    size_t _bytesAhead = 0;    // pixel bytes of the slots queued or made ahead
    size_t _maxBytesAhead = 0; // at most (unless one slot alone is larger)
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _stopping = false;
    Qel::Gfx::zuPngScratch _ownerScratch; // for encodings the owning thread makes
    std::vector<std::thread> _workers;
};

} // namespace Qel::OptExtension
