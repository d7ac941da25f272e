// The key data of the animation benchmark, shared by the engine's
// sequences and the reference: 10,000 tracks of 30 keys (translation and
// rotation) spanning the 1,000 frames of forward playback, and the times
// asked for in forward and random order.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <time.h>
#include <vector>

namespace animbench {

constexpr int kTracks = 10000;
constexpr int kKeys = 30;
constexpr int kFrames = 1000;
constexpr double kFrameSeconds = 1.0 / 60;
// The last key lies just after the last frame.
constexpr double kSpanSeconds = kFrames * kFrameSeconds + 0.01;

struct Key {
    double seconds;
    float t[3]; // translation
    float q[4]; // rotation (x, y, z, w), unit length
};

struct Track {
    std::vector<Key> keys;
};

inline std::vector<Track> makeTracks(int tracks = kTracks, int keys = kKeys)
{
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<Track> out(static_cast<size_t>(tracks));
    for (Track& track : out) {
        track.keys.resize(size_t(keys));
        float previous[4] = {0, 0, 0, 1};
        for (int k = 0; k < keys; ++k) {
            Key& key = track.keys[size_t(k)];
            // Evenly spread with jitter; the first at 0 and the last at the span.
            double s = kSpanSeconds * k / (keys - 1);
            if (k > 0 && k < keys - 1) s += jitter(rng) * kSpanSeconds / (keys - 1);
            key.seconds = s;
            for (float& c : key.t) c = 10 * unit(rng);
            float q[4] = {unit(rng), unit(rng), unit(rng), unit(rng)};
            float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            if (len < 1e-3f) q[3] = len = 1;
            float dot = 0;
            for (int c = 0; c < 4; ++c) dot += q[c] * previous[c];
            for (int c = 0; c < 4; ++c) key.q[c] = previous[c] = (dot < 0 ? -q[c] : q[c]) / len;
        }
    }
    return out;
}

// CPU time of the calling thread in nanoseconds (the machine is shared, so
// the per-evaluation figures count this thread's time only).
inline double threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Frame f of forward playback.
inline double forwardSeconds(int frame) { return frame * kFrameSeconds; }

// kFrames times spread at random over the span.
inline std::vector<double> randomSeconds()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0, kSpanSeconds);
    std::vector<double> out(kFrames);
    for (double& s : out) s = d(rng);
    return out;
}

} // namespace animbench
