/*
 * Small rules for the bone influences of blended vertices: ordering one vertex's slots by weight
 * or by bone distance, counting the slots in use over many vertices, and scaling weights to sum to
 * one. Both orderings hand the actual sorting to libZUOpt. The functions work in place on the
 * caller's arrays and keep no state.
 */
#include <zuoptext/zuBlendWeightRules.h>

#include <zuopt/zuBlendWeightRule.h>

namespace Qel::OptExtension {

void sortBlendWeightsByValue(float* weights, uint8_t* indices, int count)
{
    // libZUOpt's rule: a stable order, highest weight first.
    Qel::Opt::zuOrderBlendInfluencesByWeight(weights, indices, count);
}

void sortBlendWeightsByBoneDistance(float* weights, uint8_t* indices, int count,
                                    const Qel::Math::zuVec3f& position,
                                    const Qel::Math::zuVec3f* bonePositions)
{
    // Squared distances give the same order as true ones and need no square root. The position
    // table is read at every slot's index, also where the weight is zero, so each index must have
    // an entry in it.
    float distances[Qel::Opt::kMaxBlendSlots];
    const int n = count < Qel::Opt::kMaxBlendSlots ? count : Qel::Opt::kMaxBlendSlots;
    for (int k = 0; k < n; ++k) {
        const Qel::Math::zuVec3f& b = bonePositions[indices[k]];
        const float dx = b.x - position.x, dy = b.y - position.y, dz = b.z - position.z;
        distances[k] = dx * dx + dy * dy + dz * dz;
    }
    // libZUOpt's rule: nearest first, slots without weight last, ties in order.
    Qel::Opt::zuOrderBlendInfluencesByDistance(weights, indices, distances, n);
}

int reducedBlendWeightCount(const float* weights, int vertexCount, int count, float threshold, int requested)
{
    int n = requested;
    for (int slot = count - 1; slot >= 0; --slot) {
        bool used = false;
        for (int v = 0; v < vertexCount && !used; ++v)
            used = weights[size_t(v) * size_t(count) + size_t(slot)] > threshold;
        if (!used && n <= count && n > 0) --n;
    }
    return n;
}

void normalizeBlendWeights(float* weights, int count)
{
    float sum = 0.0f;
    for (int k = 0; k < count; ++k) sum += weights[k];
    if (sum < -5e-7f || sum > 5e-7f) {
        const float scale = 1.0f / sum;
        for (int k = 0; k < count; ++k) weights[k] *= scale;
    } else if (count > 0) {
        // A sum this close to zero cannot be divided by, so the first slot takes full weight: {0,
        // 0, 0} becomes {1, 0, 0}, while {2, 1, 1} takes the other branch and becomes {0.5, 0.25,
        // 0.25}.
        weights[0] = 1.0f;
    }
}

} // namespace Qel::OptExtension
