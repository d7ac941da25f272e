// What the engine's load targets share: the bound of their loads, the
// margin a load may hold beyond it, and the files their references reach.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vfuzz {

// The bound of one fuzzed load (the loader's maxModelMiB, made small so
// that a load of an input of a few MiB reaches it), and the margin the
// loader states for a load's peak beyond its bound (its README: "within the
// bound and 64 MiB"). A load whose heap grows past both is a finding.
constexpr uint64_t kLoadBoundMiB = 32;
constexpr uint64_t kLoadMarginMiB = 64;
constexpr uint64_t kBytesPerMiB = uint64_t(1) << 20;
constexpr uint64_t kLoadBoundBytes = kLoadBoundMiB * kBytesPerMiB;
constexpr uint64_t kLoadMostGrowthBytes = (kLoadBoundMiB + kLoadMarginMiB) * kBytesPerMiB;

// The processor time one fuzzed load may take, in seconds: a load that
// takes more is a slow path. Measured on the load's thread, so that a busy
// machine, which stretches the time on the clock, makes no finding of a
// load that is not slow (the fuzzer's -timeout stops one that never ends).
// The sanitizers and the coverage make a load some 5 to 10 times slower
// than a release build: 5 seconds here is well under a second there.
constexpr double kMostLoadSeconds = 5.0;

class LoadClock {
public:
    LoadClock();
    double seconds() const;
    bool exceeded() const { return seconds() > kMostLoadSeconds; }
    // "the load took 7.2 s of processor time, beyond the 5 s a load may take"
    std::string exceededText() const;

private:
    double _start;
};

// The sides of the images the references of a fuzzed model reach: an image
// whose file name holds "<width>x<height>" has that size, up to
// kMostServedSide a side (4 MiB of pixels: nine such images pass the bound,
// and an input decodes one in a few milliseconds); any other is 2 x 2.
constexpr int kMostServedSide = 1024;
constexpr int kPlainServedSide = 2;

// A PNG file of zero pixels of the size the path's file name names.
std::string servedImage(std::string_view path);

} // namespace vfuzz
