/*
 * Turns weighted contributor lists into resized pixel rows in two passes. A Contributions is built
 * first, with add for each entry and close after each position. filterRowHorizontally then makes
 * rows of rounded doubles, and filterRowVertically combines several such rows into one row of
 * bytes. Both choose per call between a scalar kernel and an AVX2 one, and positions flagged in
 * checkSame go through filterPixel, which can compare the contributors before summing.
 */
#include "resamplerows.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZU_RESAMPLE_AVX2 1
#else
#define ZU_RESAMPLE_AVX2 0
#endif

namespace Qel::Opt::resample {

namespace {

// How far the weights of a position may sum from 1 before equal pixels
// could round to another value: 255 x this stays well under half a level.
constexpr double kWeightSumTolerance = 1e-3;
constexpr double kMaxLevel = 255.0;

// Halves go up and the result is clamped: 127.5 gives 128, -3.2 gives floor(-2.7) = -3 and then 0,
// and 260 gives 255. Filters with negative weights can leave the range at either end.
inline double roundedLevel(double sum)
{
    const double v = std::floor(sum + 0.5);
    return v < 0.0 ? 0.0 : (v > kMaxLevel ? kMaxLevel : v);
}

// Whether the `bpp` values at each of `count` places are those at the first.
inline bool sameValues(const double* const* places, size_t count, int bpp)
{
    // Starting at 1 makes a single contributor count as equal to itself. With checkSame set, one
    // pixel of 200 with weight 0.5 therefore stays 200 instead of becoming 100.
    for (size_t k = 1; k < count; ++k)
        for (int ch = 0; ch < bpp; ++ch)
            if (places[k][ch] != places[0][ch]) return false;
    return true;
}

// One destination pixel from `count` contributors at `places` with weights.
inline void filterPixel(const double* const* places, const double* weights, size_t count, int bpp,
                        bool checkSame, double* out)
{
    // A position without contributors gives zeros; the test on count comes first because places[0]
    // does not exist then.
    if (count == 0 || (checkSame && sameValues(places, count, bpp))) {
        for (int ch = 0; ch < bpp; ++ch) out[ch] = count ? places[0][ch] : 0.0;
        return;
    }
    // Room for four channels, so bpp must not exceed 4.
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    for (size_t k = 0; k < count; ++k) {
        const double w = weights[k];
        for (int ch = 0; ch < bpp; ++ch) sum[ch] += w * places[k][ch];
    }
    for (int ch = 0; ch < bpp; ++ch) out[ch] = roundedLevel(sum[ch]);
}

// The pixel of position x of a horizontal pass, contributors gathered.
inline void filterColumnPixel(const double* source, const Contributions& columns, size_t x, int bpp,
                              double* out)
{
    const size_t from = columns.first[x], count = columns.first[x + 1] - from;
    // Up to 64 contributors use this stack array; the vector allocates only for longer lists,
    // which keeps the usual pixel free of heap work.
    const double* places[64];
    std::vector<const double*> many;
    const double** p = places;
    if (count > sizeof(places) / sizeof(places[0])) {
        many.resize(count);
        p = many.data();
    }
    // Contributor indices count pixels while source counts channel values: pixel 3 of a 4-channel
    // row starts at value 12.
    for (size_t k = 0; k < count; ++k) p[k] = source + size_t(columns.pixel[from + k]) * size_t(bpp);
    filterPixel(p, columns.weight.data() + from, count, bpp, columns.checkSame[x] != 0, out);
}

void horizontalBaseline(const double* source, const Contributions& columns, int bpp, double* out)
{
    const size_t n = columns.positions();
    for (size_t x = 0; x < n; ++x) filterColumnPixel(source, columns, x, bpp, out + x * size_t(bpp));
}

void verticalBaseline(const double* const* cached, const Contributions& rows, size_t y, size_t width, int bpp,
                      uint8_t* out)
{
    const size_t from = rows.first[y], count = rows.first[y + 1] - from;
    const double* weights = rows.weight.data() + from;
    const bool checkSame = rows.checkSame[y] != 0;
    std::vector<const double*> places(count);
    double pixel[4];
    for (size_t x = 0; x < width; ++x) {
        const size_t at = x * size_t(bpp);
        // Only the offset along the row changes with x; the weights belong to y and serve the
        // whole row.
        for (size_t k = 0; k < count; ++k) places[k] = cached[k] + at;
        filterPixel(places.data(), weights, count, bpp, checkSame, pixel);
        // The cast loses nothing: the values are whole and within 0 .. 255, being either rounded
        // here or copied from rows rounded by the horizontal pass.
        for (int ch = 0; ch < bpp; ++ch) out[at + size_t(ch)] = uint8_t(pixel[ch]);
    }
}

#if ZU_RESAMPLE_AVX2
// Compiled for AVX2 whatever the build flags, so it may run only after hasAvx2 returned true.
// Floor of sum + 0.5 is used because rounding half to even would turn 126.5 into 126, where the
// scalar kernel gives 127.
[[gnu::target("avx2")]] inline __m256d roundedLevels(__m256d sum)
{
    const __m256d v = _mm256_floor_pd(_mm256_add_pd(sum, _mm256_set1_pd(0.5)));
    return _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(kMaxLevel));
}

// Four channels a pixel: one vector per destination pixel.
[[gnu::target("avx2")]] void horizontalAvx2Rgba(const double* source, const Contributions& columns,
                                                double* out)
{
    constexpr int kChannels = 4;
    const size_t n = columns.positions();
    const int* pixel = columns.pixel.data();
    const double* weight = columns.weight.data();
    for (size_t x = 0; x < n; ++x) {
        // Flagged positions need the comparison of contributors, so they take the scalar path.
        // Empty positions land here too, since their weight sum of 0 sets the flag.
        if (columns.checkSame[x]) {
            filterColumnPixel(source, columns, x, kChannels, out + x * kChannels);
            continue;
        }
        // Multiply and add stay separate steps: a fused multiply-add rounds once instead of twice
        // and could give a different byte from the scalar kernel.
        __m256d sum = _mm256_setzero_pd();
        for (size_t k = columns.first[x], end = columns.first[x + 1]; k < end; ++k)
            sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(weight[k]),
                                                   _mm256_loadu_pd(source + size_t(pixel[k]) * kChannels)));
        _mm256_storeu_pd(out + x * kChannels, roundedLevels(sum));
    }
}

// Sixteen channel values at a time, whatever the pixel size.
[[gnu::target("avx2")]] void verticalAvx2(const double* const* cached, const Contributions& rows, size_t y,
                                          size_t width, int bpp, uint8_t* out)
{
    constexpr size_t kBlock = 16;
    const size_t from = rows.first[y], count = rows.first[y + 1] - from;
    const double* weights = rows.weight.data() + from;
    const size_t values = width * size_t(bpp);
    size_t i = 0;
    // Channels are independent here, so blocks may cut through a pixel. A row of 5 pixels with 4
    // channels has 20 values: one block of 16, then 4 in the tail loop.
    for (; i + kBlock <= values; i += kBlock) {
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        for (size_t k = 0; k < count; ++k) {
            const __m256d w = _mm256_set1_pd(weights[k]);
            const double* r = cached[k] + i;
            s0 = _mm256_add_pd(s0, _mm256_mul_pd(w, _mm256_loadu_pd(r)));
            s1 = _mm256_add_pd(s1, _mm256_mul_pd(w, _mm256_loadu_pd(r + 4)));
            s2 = _mm256_add_pd(s2, _mm256_mul_pd(w, _mm256_loadu_pd(r + 8)));
            s3 = _mm256_add_pd(s3, _mm256_mul_pd(w, _mm256_loadu_pd(r + 12)));
        }
        // The 128-bit packs keep the order s0, s1, s2, s3. Their saturation changes nothing, as
        // the levels are already within 0 .. 255.
        const __m128i low =
            _mm_packs_epi32(_mm256_cvttpd_epi32(roundedLevels(s0)), _mm256_cvttpd_epi32(roundedLevels(s1)));
        const __m128i high =
            _mm_packs_epi32(_mm256_cvttpd_epi32(roundedLevels(s2)), _mm256_cvttpd_epi32(roundedLevels(s3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    for (; i < values; ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < count; ++k) sum += weights[k] * cached[k][i];
        out[i] = uint8_t(roundedLevel(sum));
    }
}

bool hasAvx2()
{
    // The processor is asked once, on the first call; later calls read the stored answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

// The entry belongs to the position still open and becomes reachable through first only once close
// is called.
void Contributions::add(int pixelIndex, double w)
{
    pixel.push_back(pixelIndex);
    weight.push_back(w);
}

// Two entries of weight 0.5 added to an empty object give first = {0, 2} and checkSame = {0}.
// Closing without entries is allowed and makes an empty position.
void Contributions::close()
{
    double sum = 0.0;
    for (size_t k = first.back(); k < weight.size(); ++k) sum += weight[k];
    // Written as a negated <= so that a NaN sum also sets the flag.
    checkSame.push_back(!(std::fabs(sum - 1.0) <= kWeightSumTolerance));
    first.push_back(weight.size());
}

void widenRow(const uint8_t* bytes, size_t count, double* out)
{
    for (size_t i = 0; i < count; ++i) out[i] = double(bytes[i]);
}

void filterRowHorizontally(const double* source, const Contributions& columns, int bpp, double* out)
{
#if ZU_RESAMPLE_AVX2
    // Only four-channel pixels fill a 256-bit vector of doubles exactly; other sizes use the
    // scalar kernel.
    if (bpp == 4 && hasAvx2()) return horizontalAvx2Rgba(source, columns, out);
#endif
    horizontalBaseline(source, columns, bpp, out);
}

void filterRowVertically(const double* const* cached, const Contributions& rows, size_t y, size_t width,
                         int bpp, uint8_t* out)
{
#if ZU_RESAMPLE_AVX2
    // The flag holds for the whole row y, so one test decides for all its pixels; verticalAvx2 has
    // no comparison of contributors.
    if (!rows.checkSame[y] && hasAvx2()) return verticalAvx2(cached, rows, y, width, bpp, out);
#endif
    verticalBaseline(cached, rows, y, width, bpp, out);
}

} // namespace Qel::Opt::resample
