// The rules of the blend-weight passes, as functions of values: one
// vertex's weights and blend indices (arrays of `count` slots), or the
// weights of a whole array (vertex-major, `count` slots per vertex).
#pragma once

#include <zucore/zuMath.h>

#include <cstdint>

namespace Qel::OptExtension {

// Orders the (weight, index) pairs from the highest weight to the lowest;
// equal weights keep their order.
void sortBlendWeightsByValue(float* weights, uint8_t* indices, int count);

// Orders the pairs from the nearest bone to the farthest (equal distances
// keep their order); a slot whose weight is not above 0 goes last.
// `bonePositions` holds one position per blend index (256 entries).
void sortBlendWeightsByBoneDistance(float* weights, uint8_t* indices, int count,
                                    const Qel::Math::zuVec3f& position,
                                    const Qel::Math::zuVec3f* bonePositions);

// The weight count that remains of `requested` when every slot (from the
// last down) in which no vertex has a weight above `threshold` lowers it by
// one, not below 0. Arrays without vertices count every slot as negligible.
int reducedBlendWeightCount(const float* weights, int vertexCount, int count, float threshold, int requested);

// Scales one vertex's weights to sum 1. A sum within [-5e-7, 5e-7] cannot be
// scaled: slot 0 becomes 1.0 and the other weights stay.
void normalizeBlendWeights(float* weights, int count);

} // namespace Qel::OptExtension
