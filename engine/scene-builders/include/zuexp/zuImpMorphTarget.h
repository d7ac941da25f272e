// Morph targets of the geometry builders: per target a sparse list of
// position deltas and one of normal deltas (each delta beside the index of
// the position or normal it moves), a static weight and a weight curve of
// Bezier keys by time. At build time the deltas fill a scene-graph morph
// base, the static weights the coefficients of a morph instance and the
// curves a morph sequence.
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>

#include <zusg/zuSg.h>

#include <cstdint>

namespace Qel::Exp {

using Qel::Core::zuIntList;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec3fList;

// One weight key: the value and its two Bezier control values.
class zuImpBezierKey : public zuObject {
    ZU_DECLARE_CLASS(zuImpBezierKey)
public:
    void set(float value, float cp1, float cp2)
    {
        _value = value;
        _cp1 = cp1;
        _cp2 = cp2;
    }
    float getValue() const { return _value; }
    float getCp1() const { return _cp1; }
    float getCp2() const { return _cp2; }

    ZU_FIELD_HANDLE(Float, value);
    ZU_FIELD_HANDLE(Float, cp1);
    ZU_FIELD_HANDLE(Float, cp2);

protected:
    float _value;
    float _cp1;
    float _cp2;
};

// Keys by time (seconds), ascending, one key per time.
class zuImpBezierKeyCurve : public zuImpSortedTObjectPool<zuImpBezierKey> {
    ZU_DECLARE_CLASS(zuImpBezierKeyCurve)
public:
    // Adds a key at `time`; a time already present keeps its first key.
    // Answers whether the key was added.
    bool addKey(float time, float value, float cp1, float cp2);
    // The time of key i (0 outside the curve).
    float getTime(int i) const;
};

class zuImpMorphTarget : public zuObject {
    ZU_DECLARE_CLASS(zuImpMorphTarget)
public:
    // The smallest squared length (positions of the morph module) or length
    // (first-generation builder) a stored delta must exceed.
    static constexpr float kMinDelta = 1.1754944e-38f;

    void setStaticWeight(float w) { _staticWeight = w; }
    float getStaticWeight() const { return _staticWeight; }
    // Sizes the position index and position delta lists together.
    void setDeltaCount(int n);
    void setVertexDelta(int i, const zuVec3f& delta);
    void setVertexIndex(int i, int position);
    void setNormalDeltaCount(int n);
    void setNormalDelta(int i, const zuVec3f& delta);
    void setNormalIndex(int i, int normal);
    // Adds a weight key; a time already present keeps its first key.
    void setWeightKey(float time, float value, float cp1, float cp2);

    zuIntList* getVertexIndices() const { return _vertexIndices; }
    zuVec3fList* getVertexDeltas() const { return _vertexDeltas; }
    zuIntList* getNormalIndices() const { return _normalIndices; }
    zuVec3fList* getNormalDeltas() const { return _normalDeltas; }
    zuImpBezierKeyCurve* getWeightCurve() const { return _weightCurves; }
    int getKeyCount() const { return _weightCurves ? _weightCurves->getCount() : 0; }

    // Sorts both index lists ascending, their deltas moving with them.
    void sortDisplacementMaps();
    // Drops the position entries whose index lies outside 0 .. count - 1
    // (their deltas with them); answers how many were dropped.
    int dropPositionsOutside(int count);
    // The position delta stored for `position` (searched in the sorted
    // list); false when there is none.
    bool findVertexDelta(int position, zuVec3f& delta) const;
    bool findNormalDelta(int normal, zuVec3f& delta) const;

    ZU_FIELD_HANDLE(Float, staticWeight);
    ZU_FIELD_HANDLE(ObjectRef, vertexIndices);
    ZU_FIELD_HANDLE(ObjectRef, vertexDeltas);
    ZU_FIELD_HANDLE(ObjectRef, normalIndices);
    ZU_FIELD_HANDLE(ObjectRef, normalDeltas);
    ZU_FIELD_HANDLE(ObjectRef, weightCurves);

protected:
    float _staticWeight;
    zuSmartPointer<zuIntList> _vertexIndices;          // created
    zuSmartPointer<zuVec3fList> _vertexDeltas;         // created
    zuSmartPointer<zuIntList> _normalIndices;          // created
    zuSmartPointer<zuVec3fList> _normalDeltas;         // created
    zuSmartPointer<zuImpBezierKeyCurve> _weightCurves; // created
};

class zuImpMorphTargetList : public Qel::Core::zuTObjectList<zuImpMorphTarget> {
    ZU_DECLARE_CLASS(zuImpMorphTargetList)
};

// Seconds to nanoseconds, truncated to 64 bits.
int64_t zuImpSecondsToNanoseconds(double seconds);
// The weight animation's duration in nanoseconds: the largest last-key time
// of the targets' curves (0 when no target has keys).
int64_t zuImpMorphDuration(const zuImpMorphTargetList* targets);
// Sorts the index lists of every target of the list.
void zuImpSortDisplacementMaps(zuImpMorphTargetList* targets);
// Drops, for every target, the position indices outside 0 .. positions - 1,
// with one warning per target naming the geometry.
void zuImpDropMorphPositionsOutside(zuImpMorphTargetList* targets, int positions, const char* geometry);
// The weight sequence of the targets: null unless some target's curve has
// more than one key; else a looping sequence with one channel per target,
// Bezier or linear interpolation, and the duration of zuImpMorphDuration.
zuSmartPointer<Qel::Sg::zuMorphSequence> zuImpBuildMorphSequence(const zuImpMorphTargetList* targets,
                                                                 bool bezier);

} // namespace Qel::Exp
