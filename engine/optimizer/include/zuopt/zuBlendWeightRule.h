// The rule that reduces the blend influences of one skinned vertex: weights
// below a threshold are zeroed, the influences (weight and blend index per
// slot) are ordered by importance, and the weights kept are renormalised so
// that they add up to 1. Every function works on the values of one vertex
// only (arrays of `count` slots); passes apply it vertex by vertex.
#pragma once

#include <cstdint>
#include <limits>

namespace Qel::Opt {

// The largest number of weight slots a vertex format can name (4 bits).
constexpr int kMaxBlendSlots = 15;

// Sets every weight strictly below `threshold` to 0; nothing when the
// threshold is not above 0.
inline void zuThresholdBlendWeights(float* weights, int count, float threshold)
{
    if (!(threshold > 0.0f)) return;
    for (int k = 0; k < count; ++k)
        if (weights[k] < threshold) weights[k] = 0.0f;
}

// Orders the slots so that `before(a, b)` holds for no later slot a and
// earlier slot b: a stable insertion sort that moves weights and blend
// indices (and the keys) together. `key` holds one value per slot.
template <class Before>
inline void zuOrderBlendInfluences(float* weights, uint8_t* indices, float* key, int count, Before before)
{
    for (int i = 1; i < count; ++i) {
        const float w = weights[i], k = key[i];
        const uint8_t b = indices[i];
        int j = i;
        for (; j > 0 && before(k, key[j - 1]); --j) {
            weights[j] = weights[j - 1];
            indices[j] = indices[j - 1];
            key[j] = key[j - 1];
        }
        weights[j] = w;
        indices[j] = b;
        key[j] = k;
    }
}

// Strongest influence first; equal weights keep their order.
inline void zuOrderBlendInfluencesByWeight(float* weights, uint8_t* indices, int count)
{
    float key[kMaxBlendSlots];
    for (int k = 0; k < count && k < kMaxBlendSlots; ++k) key[k] = weights[k];
    zuOrderBlendInfluences(weights, indices, key, count < kMaxBlendSlots ? count : kMaxBlendSlots,
                           [](float a, float b) { return a > b; });
}

// Nearest joint first: `distances` holds, per slot, the distance from the
// vertex to the joint of that slot's blend index. Slots without weight go
// last whatever their distance; equal distances keep their order. The
// distances are reordered with the slots.
inline void zuOrderBlendInfluencesByDistance(float* weights, uint8_t* indices, float* distances, int count)
{
    const int n = count < kMaxBlendSlots ? count : kMaxBlendSlots;
    for (int k = 0; k < n; ++k)
        if (!(weights[k] > 0.0f)) distances[k] = std::numeric_limits<float>::infinity();
    zuOrderBlendInfluences(weights, indices, distances, n, [](float a, float b) { return a < b; });
}

// Makes the first `kept` weights add up to 1: a sum below 1 (and above 0)
// scales each weight w to w + w (1 - sum) / sum; a sum of 1 or more is left
// as it is. A sum of 0 cannot be scaled: slot 0 then gets 1.0 and the other
// kept slots 0, so the vertex follows its first influence.
inline void zuRenormalizeBlendWeights(float* weights, int kept)
{
    if (kept <= 0) return;
    float sum = 0.0f;
    for (int k = 0; k < kept; ++k) sum += weights[k];
    if (sum == 0.0f) {
        weights[0] = 1.0f;
        for (int k = 1; k < kept; ++k) weights[k] = 0.0f;
        return;
    }
    if (!(sum < 1.0f)) return;
    const float scale = (1.0f - sum) / sum;
    for (int k = 0; k < kept; ++k) weights[k] = weights[k] + weights[k] * scale;
}

} // namespace Qel::Opt
