#include <zuoptext/zuBlendWeightRules.h>

#include <cfloat>
#include <utility>

namespace Qel::OptExtension {

void sortBlendWeightsByValue(float* weights, uint8_t* indices, int count)
{
    if (count < 2) return;
    // Exchanges of neighbours; a sweep starts one slot before the first
    // exchange of the previous sweep and the sort ends after a sweep
    // without exchange.
    int start = 0;
    for (;;) {
        int firstExchange = -1;
        for (int k = start; k + 1 < count; ++k) {
            if (weights[k] < weights[k + 1]) {
                std::swap(weights[k], weights[k + 1]);
                std::swap(indices[k], indices[k + 1]);
                if (firstExchange < 0) firstExchange = k;
            }
        }
        if (firstExchange < 0) return;
        start = firstExchange > 0 ? firstExchange - 1 : 0;
    }
}

void sortBlendWeightsByBoneDistance(float* weights, uint8_t* indices, int count,
                                    const Qel::Math::zuVec3f& position,
                                    const Qel::Math::zuVec3f* bonePositions)
{
    auto distance2 = [&](int slot) {
        if (!(weights[slot] > 0.0f)) return FLT_MAX;
        const Qel::Math::zuVec3f& b = bonePositions[indices[slot]];
        const float dx = b.x - position.x, dy = b.y - position.y, dz = b.z - position.z;
        return dx * dx + dy * dy + dz * dz;
    };
    for (int j = 0; j + 1 < count; ++j)
        for (int k = j + 1; k < count; ++k)
            if (distance2(k) < distance2(j)) {
                std::swap(weights[j], weights[k]);
                std::swap(indices[j], indices[k]);
            }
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
        weights[0] = 1.0f;
    }
}

} // namespace Qel::OptExtension
