/*
 * Collects timed keys, as matrices and as optional translation, rotation and scale channels, and
 * turns them into a scene-graph transform. One key matrix gives a fixed transform; two or more
 * also give it an animation sequence. The key matrices lead: they set the number of keys and their
 * times, and the channels are used only if they agree with them. The tree builder's
 * validateTransform runs the conversion and then extends the root's animation time to cover the
 * sequence, so the keys must be added before it is called.
 */
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpTransformBuilder.h>

#include <zucore/zuReport.h>

#include <algorithm>
#include <cmath>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaEnum;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;
using Qel::Utils::zuMatrixObject;
using Qel::Utils::zuVec3fObject;

namespace {

// Seconds to nanoseconds, truncated.
int64_t toNanoseconds(double seconds)
{
    return int64_t(seconds * zuImpTransformBuilder::kNanosecondsPerSecond);
}

// Nanoseconds to seconds: whole seconds first, so that large times keep
// their precision.
double toSeconds(int64_t nanoseconds)
{
    // 5250000000 ns gives 5 whole seconds plus 250000000 x 1e-9, which is 5.25.
    const int64_t perSecond = 1000000000;
    return double(nanoseconds / perSecond) + double(nanoseconds % perSecond) * 1e-9;
}

float timeOf(const zuImpSortedObjectPool* pool, int i)
{
    // The cast needs pools whose keys are zuImpFloatId, which is what the two methods that add key
    // frames insert. A missing key reads as time 0.
    const auto* id = static_cast<const zuImpFloatId*>(pool ? pool->getIdentifier(i) : nullptr);
    return id ? id->getValue() : 0.f;
}

const zuVec3f& vectorOf(const impVec3fPool* pool, int i)
{
    // Static, because the function returns a reference that must stay valid when there is no such
    // key.
    static const zuVec3f zero;
    const zuVec3fObject* v = pool ? pool->get(i) : nullptr;
    return v ? v->getValue() : zero;
}

// The key pools are created on use, so a null pool simply means a channel without keys.
int countOf(const zuImpSortedObjectPool* pool) { return pool ? pool->getCount() : 0; }

} // namespace

zuMetaEnum* zuImpTransformBuilder::getAnimationTypeMetaEnum()
{
    // Names and values pair up by position, so the two arrays must keep the same order and length.
    // The default of 1 set in the class table below is kRepeat.
    static const char* const names[] = {"kLoop", "kRepeat", "kBounce", "kClamp"};
    static const int values[] = {0, 1, 2, 3};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("AnimationType", names, values, 4);
    return e;
}

// ---- keys ---------------------------------------------------------------------------------

void zuImpTransformBuilder::addKeyFrame(float time, const zuMatrix44f& m)
{
    if (!_keyPool) _keyPool = zuAdopt(impMatrixPool::_instantiateFromPool(getMemoryPool()));
    if (!_keyPool) return;
    auto id = zuImpMakeFloatId(time);
    // The first key at a given time wins and a later one is ignored, so no two keys share a time.
    // The pool is sorted by this id, which makes key 0 the earliest; getTransform depends on that
    // for the start matrix and the duration.
    if (_keyPool->contains(id)) return;
    auto key = zuAdopt(zuMatrixObject::_instantiateFromPool(nullptr));
    key->setMatrix(m);
    _keyPool->insert(key, id);
}

void zuImpTransformBuilder::addVectorKeyFrame(zuSmartPointer<impVec3fPool>& pool, float time,
                                              const zuVec3f& v)
{
    // The pool is passed by reference, so a pool made here lands in the caller's own pointer. This
    // lets one method serve the value and control-point pools alike.
    if (!pool) pool = zuAdopt(impVec3fPool::_instantiateFromPool(getMemoryPool()));
    if (!pool) return;
    auto id = zuImpMakeFloatId(time);
    if (pool->contains(id)) return;
    auto key = zuAdopt(zuVec3fObject::_instantiateFromPool(nullptr));
    key->setValue(v);
    pool->insert(key, id);
}

float zuImpTransformBuilder::getKeyTime(int i) const { return timeOf(_keyPool, i); }

zuMatrix44f zuImpTransformBuilder::getKeyMatrix(int i) const
{
    const zuMatrixObject* key = _keyPool ? _keyPool->get(i) : nullptr;
    return key ? key->getMatrix() : zuMatrix44f::identity();
}

void zuImpTransformBuilder::setKeyMatrix(int i, const zuMatrix44f& m)
{
    // Changes the matrix but not the time, so the key keeps its place in the order. An index
    // without a key is ignored.
    if (zuMatrixObject* key = _keyPool ? _keyPool->get(i) : nullptr) key->setMatrix(m);
}

bool zuImpTransformBuilder::hasNegativeScaling() const
{
    // Just the first key is tested. A negative determinant means mirroring: scaling by (-1, 1, 1)
    // gives -1 and counts, while (-1, -1, 1) gives 1 and is a plain rotation.
    return getKeyCount() > 0 && getKeyMatrix(0).determinant() < 0.f;
}

float zuImpTransformBuilder::distance(const zuMatrix44f& a, const zuMatrix44f& b)
{
    // The origin and the three unit points are enough to tell two affine matrices apart, as
    // together they show the translation and all three axes.
    static const zuVec3f points[] = {zuVec3f(0, 0, 0), zuVec3f(1, 0, 0), zuVec3f(0, 1, 0), zuVec3f(0, 0, 1)};
    float largest = 0.f;
    for (const zuVec3f& point : points) {
        const zuVec3f p = a.transformPoint(point);
        const zuVec3f q = b.transformPoint(point);
        const zuVec3f d(q.x - p.x, q.y - p.y, q.z - p.z);
        // Each shift is measured relative to the size of a's point, and the added 1 keeps the
        // divisor above zero. From the identity to a move of 0.1 along x, the origin gives 0.01 /
        // 1 and the unit points give 0.01 / 2, so the result is the root of 0.01, or 0.1. Because
        // the divisor uses a alone, swapping the arguments can change the result.
        largest = std::max(largest, d.lengthSquared() / (p.lengthSquared() + 1.f));
    }
    return std::sqrt(largest);
}

int zuImpTransformBuilder::playModeOf(int animationType)
{
    switch (animationType) {
    case kLoop: return zuTransformSequence::LOOP;
    case kBounce: return zuTransformSequence::BOUNCE;
    case kClamp: return zuTransformSequence::CLAMP;
    // Covers kRepeat and also any value outside the enum.
    default: return zuTransformSequence::REPEAT;
    }
}

// ---- transform ----------------------------------------------------------------------------

bool zuImpTransformBuilder::channelsMatchKeys() const
{
    const int n = getKeyCount();
    // A channel matches when it holds one key per key matrix, at the key
    // matrices' times, and (for Bezier) both control points per key.
    auto matches = [&](const impVec3fPool* keys, const impVec3fPool* cp1, const impVec3fPool* cp2,
                       int method) {
        // An empty channel is not used at all, so it cannot conflict with the key matrices.
        if (countOf(keys) == 0) return true;
        if (countOf(keys) != n) return false;
        // Times are compared exactly, so the channel keys must be added with the very same float
        // values. Matrices at 0 and 1 with translations at 0 and 1.5 do not match.
        for (int i = 0; i < n; ++i)
            if (timeOf(keys, i) != getKeyTime(i)) return false;
        return method != zuTransformSequence::BEZIER || (countOf(cp1) == n && countOf(cp2) == n);
    };
    // For a rotation that is not Euler, SLERP is passed in place of the real method. Its values
    // come from the key matrices, so no control points are asked for.
    return matches(_keyTranslationPool, _keyTranslationCp1Pool, _keyTranslationCp2Pool,
                   _translationInterpolationMethod) &&
           matches(_keyRotationPool, _keyRotationCp1Pool, _keyRotationCp2Pool,
                   _isEulerRotation ? _rotationInterpolationMethod : zuTransformSequence::SLERP) &&
           matches(_keyScalePool, _keyScaleCp1Pool, _keyScaleCp2Pool, _scaleInterpolationMethod);
}

void zuImpTransformBuilder::setChannelKeys(zuTransformSequence1_5* sequence, int n) const
{
    const bool translation = countOf(_keyTranslationPool) > 0;
    const bool rotation = countOf(_keyRotationPool) > 0;
    // The two rotation forms exclude each other, so at most one rotation bit enters the channel
    // mask.
    const bool euler = rotation && _isEulerRotation;
    const bool quaternion = rotation && !_isEulerRotation;
    const bool scale = countOf(_keyScalePool) > 0;
    unsigned char channels = 0;
    if (translation) channels |= zuTransformSequence::TRANSLATION;
    if (euler) channels |= zuTransformSequence::EULER_ROTATION;
    if (quaternion) channels |= zuTransformSequence::QUATERNION_ROTATION;
    if (scale) channels |= zuTransformSequence::SCALE;
    sequence->setComponentChannels(channels);
    using Method = zuTransformSequence::INTERPOLATION_METHOD;
    if (translation)
        sequence->setInterpolationMethod(zuTransformSequence::TRANSLATION,
                                         Method(_translationInterpolationMethod));
    if (euler)
        sequence->setInterpolationMethod(zuTransformSequence::EULER_ROTATION,
                                         Method(_rotationInterpolationMethod));
    if (quaternion)
        sequence->setInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION,
                                         Method(_rotationInterpolationMethod));
    if (scale)
        sequence->setInterpolationMethod(zuTransformSequence::SCALE, Method(_scaleInterpolationMethod));

    for (int i = 0; i < n; ++i) {
        // The channel keys stand at the key matrices' times (checked first).
        sequence->setTime(i, toNanoseconds(getKeyTime(i)));
        if (quaternion) {
            // The rotation is taken from the key matrix. In this form the keys in _keyRotationPool
            // serve just to switch the channel on and to have their times checked; their vectors
            // are not read.
            Qel::Math::zuQuaternionf q;
            getKeyMatrix(i).getRotation(q);
            sequence->setQuaternion(i, &q);
        }
        if (translation) {
            sequence->setTranslation(i, &vectorOf(_keyTranslationPool, i));
            // Control points are matched to keys by index. channelsMatchKeys has checked that
            // there are n of each, but it does not compare their times.
            if (_translationInterpolationMethod == zuTransformSequence::BEZIER)
                sequence->setInterpolationData(i, zuTransformSequence::TRANSLATION,
                                               vectorOf(_keyTranslationCp1Pool, i),
                                               vectorOf(_keyTranslationCp2Pool, i));
        }
        if (euler) {
            sequence->setEulerRotation(i, &vectorOf(_keyRotationPool, i));
            if (_rotationInterpolationMethod == zuTransformSequence::BEZIER)
                sequence->setInterpolationData(i, zuTransformSequence::EULER_ROTATION,
                                               vectorOf(_keyRotationCp1Pool, i),
                                               vectorOf(_keyRotationCp2Pool, i));
        }
        if (scale) {
            sequence->setScale(i, &vectorOf(_keyScalePool, i));
            if (_scaleInterpolationMethod == zuTransformSequence::BEZIER)
                sequence->setInterpolationData(i, zuTransformSequence::SCALE, vectorOf(_keyScaleCp1Pool, i),
                                               vectorOf(_keyScaleCp2Pool, i));
        }
    }
}

// The transform is both input and output: one that is passed in gets updated, and an empty pointer
// is filled if a node is needed. Without key matrices it is left as it was, even if channel keys
// exist.
void zuImpTransformBuilder::getTransform(zuSmartPointer<Qel::Sg::zuTransform>& transform)
{
    const int n = getKeyCount();
    if (n == 0) return;
    if (!transform) {
        // This shortcut applies just to a lone key when the caller has no transform yet. Removing
        // the key leaves the builder empty, so a later call returns at the check above and
        // hasNegativeScaling reports false.
        if (n == 1 && distance(zuMatrix44f::identity(), getKeyMatrix(0)) < kIdentityDistance) {
            // A key that is nearly the identity makes no node.
            _keyPool->remove(0);
            return;
        }
        transform = zuAdopt(Qel::Sg::zuTransform::_instantiateFromPool(nullptr));
    }
    if (hasName()) transform->setName(getName());
    const zuMatrix44f first = getKeyMatrix(0);
    // The earliest key is also the fixed matrix of an animated transform.
    transform->setMatrix(&first);
    transform->setTarget(_animationTarget);
    // A single key has nothing to animate, so no sequence is made.
    if (n < 2) return;

    auto sequence = zuAdopt(zuTransformSequence1_5::_instantiateFromPool(nullptr));
    sequence->setKeyFrameCount(n);
    sequence->setCenterOfRotation(_centerOfRotation);
    // Zero stands for a duration that was not set, and the span of the keys is used: keys at 0.5
    // and 2.5 give 2 seconds. The result is stored in the field, so a later call takes it as
    // given.
    if (_animationDuration == 0.f) _animationDuration = getKeyTime(n - 1) - getKeyTime(0);
    sequence->setDuration(uint64_t(toNanoseconds(_animationDuration)));
    transform->setTransformSource(sequence);

    const bool hasChannels =
        countOf(_keyTranslationPool) > 0 || countOf(_keyRotationPool) > 0 || countOf(_keyScalePool) > 0;
    // The choice is all or nothing: one channel that does not match makes the whole sequence use
    // the key matrices, even if the other channels are fine.
    if (hasChannels && channelsMatchKeys()) {
        setChannelKeys(sequence, n);
    } else {
        if (hasChannels)
            zuReportWarning(
                "Transform \"%s\": the translation, rotation or scale keys do not match its %d key "
                "matrices; the key matrices are used.",
                getName(), n);
        for (int i = 0; i < n; ++i) {
            sequence->setTime(i, toNanoseconds(getKeyTime(i)));
            const zuMatrix44f m = getKeyMatrix(i);
            sequence->setMatrix(i, &m);
        }
    }
    sequence->setPlayMode(playModeOf(_animationType));
    // Comes last, when all times, values and the play mode are in place.
    sequence->validateKeyframes();
}

void zuImpTreeBuilder::validateTransform()
{
    if (!_transformBuilder) return;
    // Must run first, as it may create the transform that is examined below. It can also leave it
    // empty, for example for a lone key close to the identity.
    _transformBuilder->getTransform(_transform);
    if (!_transform || !_root) return;
    auto* sequence = zuTransformSequence::dynamicCast(_transform->getTransformSource());
    // A fixed transform has no sequence and adds nothing to the animation time.
    if (!sequence) return;
    for (int i = 0; i < sequence->getKeyFrameCount(); ++i)
        _root->extendAnimationTime(toSeconds(sequence->getTime(i)));
    auto* sequence15 = zuTransformSequence1_5::dynamicCast(sequence);
    // The duration may run past the last key, so the end is also taken as the first key's time
    // plus the duration. Keys at 0.5 and 2 with a duration of 4 end at 4.5 seconds, although the
    // keys alone reach just 2.
    if (sequence15 && sequence15->getKeyFrameCount() > 1)
        _root->extendAnimationTime(
            toSeconds(sequence15->getTimeAsLong(0) + int64_t(sequence15->getDuration())));
}

// The key pools are created on use, which is why the code above tests them for null. Rotation keys
// count as Euler angles unless isEulerRotation is turned off.
ZU_CLASS(zuImpTransformBuilder, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(animationDuration),
         ZU_FIELD(animationType).setEnum(&zuImpTransformBuilder::getAnimationTypeMetaEnum).setDefault(1),
         ZU_FIELD(animationTarget), ZU_FIELD(keyPool).createdOnUse(),
         ZU_FIELD(keyTranslationPool).createdOnUse(), ZU_FIELD(keyTranslationCp1Pool).createdOnUse(),
         ZU_FIELD(keyTranslationCp2Pool).createdOnUse(), ZU_FIELD(keyRotationPool).createdOnUse(),
         ZU_FIELD(keyRotationCp1Pool).createdOnUse(), ZU_FIELD(keyRotationCp2Pool).createdOnUse(),
         ZU_FIELD(keyScalePool).createdOnUse(), ZU_FIELD(keyScaleCp1Pool).createdOnUse(),
         ZU_FIELD(keyScaleCp2Pool).createdOnUse(), ZU_FIELD(centerOfRotation),
         ZU_FIELD(isEulerRotation).setDefault(true),
         ZU_FIELD(translationInterpolationMethod)
             .setEnum(&zuTransformSequence::getINTERPOLATION_METHODMetaEnum)
             .setDefault(1),
         ZU_FIELD(rotationInterpolationMethod)
             .setEnum(&zuTransformSequence::getINTERPOLATION_METHODMetaEnum)
             .setDefault(3),
         ZU_FIELD(scaleInterpolationMethod)
             .setEnum(&zuTransformSequence::getINTERPOLATION_METHODMetaEnum)
             .setDefault(1))

} // namespace Qel::Exp
