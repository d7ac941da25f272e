// The row kernels of the filtered resampling: one source row filtered
// horizontally, and one destination row filtered vertically from rows that
// were filtered horizontally. Every sum is taken in double precision in
// contributor order and rounded to the nearest byte (floor of sum + 0.5,
// clamped to 0 .. 255), so all kernels give the same bytes; the AVX2 kernels
// (chosen at run time) only handle several channels at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qel::Opt::resample {

// The contributors of every destination position of one axis, flattened:
// position i uses entries first[i] .. first[i + 1] - 1 of `pixel` and
// `weight`. `checkSame[i]` is set when the weights of i do not sum to about
// 1, so that a run of equal pixels could be rounded to another value: only
// then is the rule that equal contributors give that pixel unchanged tested
// pixel by pixel (otherwise the sum itself rounds to that pixel).
struct Contributions {
    std::vector<size_t> first{0};
    std::vector<int> pixel;
    std::vector<double> weight;
    std::vector<uint8_t> checkSame;

    void add(int pixelIndex, double w);
    // Closes the position whose entries were added since the last close.
    void close();
    size_t positions() const { return first.size() - 1; }
};

// `count` bytes as doubles.
void widenRow(const uint8_t* bytes, size_t count, double* out);

// One row of `bpp`-channel pixels (as doubles, `source`) filtered along the
// row into `columns.positions()` pixels, each channel rounded to a byte and
// kept as a double in `out`.
void filterRowHorizontally(const double* source, const Contributions& columns, int bpp, double* out);

// Destination row `y` of `rows` (the vertical contributions): the rows of
// `cached` (rounded values as doubles, `width` pixels of `bpp` channels)
// named by the contributors of y, `cached[k]` for contributor k, filtered
// into `out` as bytes.
void filterRowVertically(const double* const* cached, const Contributions& rows, size_t y, size_t width,
                         int bpp, uint8_t* out);

} // namespace Qel::Opt::resample
