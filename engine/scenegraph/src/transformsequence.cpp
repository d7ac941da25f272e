// Key-frame sequences: classes, key matrices, channel management and
// editing, the older-form conversion. Evaluation is in keyframes.cpp, the
// packed forms in compressedsequence.cpp.
#include <zusg/zuAnimationSequence.h>
#include <zusg/zuTransformSource.h>

#include <cmath>
#include <limits>

#include "listrelease.h"

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Core::zuLongList;
using Qel::Math::kDegToRad;
using Qel::Math::kRadToDeg;

namespace {

// The caller receives the reference and hands it to zuAdopt. Since the result may be null, a
// channel bit can be set while its list is missing, so code that uses the lists tests the pointer
// too.
template <class List> List* newList(zuObject* owner, int count)
{
    // Null when the growth was refused (the load's budget).
    List* l = List::_instantiateFromPool(owner->getMemoryPool());
    if (l && !l->setCount(count)) {
        // No smart pointer holds the list yet, so it has to be released by hand here.
        l->release();
        return nullptr;
    }
    return l;
}

// Points into the list's own storage, so the result is good only until the list is resized or
// released. A missing list or an index out of range gives null, which the callers take as an
// absent component.
template <class List, class T> const T* entryOf(const List* l, int i)
{
    return (l && i >= 0 && i < l->getCount()) ? &l->getData()[i] : nullptr;
}

// Never grows the list: a write outside the current count is dropped without notice, so
// setKeyFrameCount has to make room first.
template <class List, class T> void setEntry(List* l, int i, const T* v)
{
    if (l && v && i >= 0 && i < l->getCount()) l->set(i, *v);
}

// Nanoseconds from seconds, truncated toward zero, held at the range ends.
int64_t nanosecondsFromSeconds(double seconds)
{
    long double ns = (long double)seconds * 1e9L;
    if (std::isnan(ns)) return 0;
    // Both ends are tested before the cast, since converting a value outside the 64-bit range is
    // undefined. 0.5 seconds passes through as 500000000.
    if (ns >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
    if (ns <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
    return int64_t(ns);
}

// Key matrix: rotation R about the pivot c, then the translation added,
// the scale applied first.
void composeKeyMatrix(zuMatrix44f& m, const zuMatrix44f* rotation, const zuVec3f& pivot,
                      const zuVec3f* translation, const zuVec3f* scale)
{
    if (rotation) {
        m = *rotation;
        // The offset c - cR keeps the pivot in place. If R turns (1,0,0) into (0,1,0) and that
        // first point is the pivot, the offset is (1,-1,0), which brings (0,1,0) back to (1,0,0).
        m.setTranslation(pivot - m.transformVector(pivot));
    } else {
        m.makeIdentity();
    }
    // Added to the pivot offset already in the matrix; setting it outright would lose that offset.
    if (translation) m.setTranslation(m.getTranslation() + *translation);
    if (scale) m.preScale(*scale);
}

// Splits m into translation, scale (row lengths, all negated on a negative
// determinant) and the rotation left once the scale is divided out.
void decomposeKeyMatrix(const zuMatrix44f& m, zuVec3f& translation, zuVec3f& scale, zuQuaternionf& rotation,
                        bool divideScale)
{
    translation = m.getTranslation();
    scale = m.getScale();
    // Negating three rows flips the sign of the determinant, so what remains after the division is
    // a proper rotation. A mirror in x, diag(-1,1,1), gives scale (-1,-1,-1) and leaves
    // diag(1,-1,-1), a half turn about x.
    if (m.determinant() < 0) scale = -scale;
    zuMatrix44f r = m;
    if (divideScale) {
        zuVec3f inverse;
        // A row of zero length is left as it is instead of being divided by zero.
        for (int k = 0; k < 3; ++k) inverse[k] = scale[k] != 0 ? 1.0f / scale[k] : 1.0f;
        r.preScale(inverse);
    }
    rotation.setMatrix(r);
}

} // namespace

// ---- zuTransformSource -------------------------------------------------------------------

bool zuTransformSource::getMatrix(zuMatrix44f& m, int64_t time, int&, zuTransformSourceParameters*)
{
    // Sources that need no search hint or parameters supply only the two-argument form; this one
    // drops the extras and forwards.
    return getMatrix(m, time);
}

// Derived from the full matrix, so a source that supplies only getMatrix answers rotation queries
// as well. The matrix goes to the quaternion as it is, with no scale divided out first.
bool zuTransformSource::getQuaternion(zuQuaternionf& q, int64_t time, int& hint,
                                      zuTransformSourceParameters* p)
{
    zuMatrix44f m;
    getMatrix(m, time, hint, p);
    q.setMatrix(m);
    return true;
}

bool zuTransformSource::getQuaternion(zuQuaternionf& q, int64_t time)
{
    zuMatrix44f m;
    getMatrix(m, time);
    q.setMatrix(m);
    return true;
}

// One evaluation yields both parts, so rotation and translation belong to the same moment and the
// matrix is built once.
bool zuTransformSource::getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time, int& hint,
                                                    zuTransformSourceParameters* p)
{
    zuMatrix44f m;
    getMatrix(m, time, hint, p);
    q.setMatrix(m);
    v = m.getTranslation();
    return true;
}

bool zuTransformSource::getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time)
{
    zuMatrix44f m;
    getMatrix(m, time);
    q.setMatrix(m);
    v = m.getTranslation();
    return true;
}

// ---- zuTransformSequence -----------------------------------------------------------------

zuMetaEnum* zuTransformSequence::getDRIVEN_CHANNELMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::TransformSequenceDrivenChannel);
}
zuMetaEnum* zuTransformSequence::getINTERPOLATION_METHODMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::TransformSequenceInterpolationMethod);
}
zuMetaEnum* zuTransformSequence::getPLAY_MODEMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::TransformSequencePlayMode);
}

// Only a pivot at the origin qualifies, because transform folds any other pivot into the key
// translations and then drops it, which changes the path between the keys.
bool zuTransformSequence::isTransformable() const { return _centerOfRotation == zuVec3f(0, 0, 0); }

// Rewrites each key as its matrix followed by m. Keys go through getMatrix and setMatrix, so a
// component that has no list to be stored in is not kept.
void zuTransformSequence::transform(const zuMatrix44f& m)
{
    for (int i = 0, n = getKeyFrameCount(); i < n; ++i) {
        zuMatrix44f k = zuMatrix44f::identity();
        getMatrix(i, &k);
        k.postMultiply(m);
        setMatrix(i, &k);
    }
    // Cleared only after the last key: the base getMatrix reads the pivot for every key, and
    // setMatrix stores its effect as part of the translation. Clearing it earlier would drop the
    // offset from the remaining keys.
    _centerOfRotation = zuVec3f(0, 0, 0);
}

// Each missing component counts as neutral, so a key with no entry in any list gives the identity
// when the index is out of range or the lists are absent.
void zuTransformSequence::getMatrix(int i, zuMatrix44f* m) const
{
    if (!m) return;
    const zuQuaternionf* q = entryOf<zuQuaternionfList, zuQuaternionf>(_quatList, i);
    zuMatrix44f r;
    if (q) q->getMatrix(r);
    composeKeyMatrix(*m, q ? &r : nullptr, _centerOfRotation, entryOf<zuVec3fList, zuVec3f>(_xlateList, i),
                     entryOf<zuVec3fList, zuVec3f>(_scaleList, i));
}

void zuTransformSequence::setMatrix(int i, const zuMatrix44f* m)
{
    if (!m) return;
    zuVec3f t, s;
    zuQuaternionf q;
    // The scale is divided out only when this key has a scale entry to store it in.
    decomposeKeyMatrix(*m, t, s, q, entryOf<zuVec3fList, zuVec3f>(_scaleList, i) != nullptr);
    setEntry(_xlateList.get(), i, &t);
    setEntry(_scaleList.get(), i, &s);
    setEntry(_quatList.get(), i, &q);
}

// ---- zuTransformSequence1_5: key values ----------------------------------------------------

int zuTransformSequence1_5::getKeyFrameCount() const { return keyCount(); }

void zuTransformSequence1_5::setTranslation(int i, const zuVec3f* v) { setEntry(_xlateList.get(), i, v); }
int zuTransformSequence1_5::getTranslationCount() const { return _xlateList ? _xlateList->getCount() : 0; }
const zuVec3f* zuTransformSequence1_5::getTranslation(int i) const
{
    return entryOf<zuVec3fList, zuVec3f>(_xlateList, i);
}

void zuTransformSequence1_5::setQuaternion(int i, const zuQuaternionf* q) { setEntry(_quatList.get(), i, q); }
const zuQuaternionf* zuTransformSequence1_5::getQuaternion(int i) const
{
    return entryOf<zuQuaternionfList, zuQuaternionf>(_quatList, i);
}

// Euler angles, in degrees as setMatrix writes them, share the list with quaternions and leave the
// fourth component 0. Nothing in an entry tells the two apart; only _drivenChannels says how to
// read it.
void zuTransformSequence1_5::setEulerRotation(int i, const zuVec3f* angles)
{
    if (!angles) return;
    const zuQuaternionf q(angles->x, angles->y, angles->z, 0);
    setEntry(_quatList.get(), i, &q);
}

// Relies on x, y and z being the first members of zuQuaternionf. A null entry stays null, and the
// pointer lasts only as long as the list's storage.
const zuVec3f* zuTransformSequence1_5::getEulerRotation(int i) const
{
    // The first three components of the rotation entry.
    return reinterpret_cast<const zuVec3f*>(getQuaternion(i));
}

void zuTransformSequence1_5::setScale(int i, const zuVec3f* s) { setEntry(_scaleList.get(), i, s); }
const zuVec3f* zuTransformSequence1_5::getScale(int i) const
{
    return entryOf<zuVec3fList, zuVec3f>(_scaleList, i);
}
int zuTransformSequence1_5::getScaleCount() const { return _scaleList ? _scaleList->getCount() : 0; }

void zuTransformSequence1_5::setTimeAsLong(int i, int64_t t) { setEntry(_timeListLong.get(), i, &t); }
int64_t zuTransformSequence1_5::getTimeAsLong(int i) const
{
    const int64_t* t = entryOf<zuLongList, int64_t>(_timeListLong, i);
    // A missing key also reads as 0, so a caller that must tell it from a real time of 0 has to
    // check the index itself.
    return t ? *t : 0;
}

// ---- key matrices --------------------------------------------------------------------------

void zuTransformSequence1_5::getMatrix(int i, zuMatrix44f* m) const
{
    // Both ends of the interpolation are key i with fraction 0, so the key's matrix comes from the
    // same routine as the in-between ones.
    if (m) constructInterpolatedMatrix(*m, i, i, 0.f);
}

void zuTransformSequence1_5::setMatrix(int i, const zuMatrix44f* m)
{
    if (!m) return;
    zuVec3f t, s;
    zuQuaternionf q;
    // Only a driven scale channel can hold the scale, so only then is it taken out of the
    // rotation.
    decomposeKeyMatrix(*m, t, s, q, (_drivenChannels & SCALE) != 0);
    if (_drivenChannels & TRANSLATION) setTranslation(i, &t);
    if (_drivenChannels & SCALE) setScale(i, &s);
    // Both rotation forms write to the same list, so just one may be stored; the quaternion wins
    // if both bits are set.
    if (_drivenChannels & QUATERNION_ROTATION) {
        setQuaternion(i, &q);
    } else if (_drivenChannels & EULER_ROTATION) {
        zuVec3f e;
        q.getRotationRadians(e);
        // The quaternion yields radians while the list holds degrees: a quarter turn goes from
        // about 1.5708 to 90.
        e *= kRadToDeg;
        setEulerRotation(i, &e);
    }
}

// ---- channels ------------------------------------------------------------------------------

void zuTransformSequence1_5::setComponentChannels(unsigned char channels)
{
    // The old bits and the key count are read before anything changes, as they decide which lists
    // are new and how long they must be.
    const unsigned char before = _drivenChannels;
    const int n = getKeyFrameCount();
    constexpr unsigned char kRotation = QUATERNION_ROTATION | EULER_ROTATION;
    _drivenChannels = channels;
    if (channels & TRANSLATION) {
        _interpolationMethod[0] = LINEAR;
        if (!(before & TRANSLATION)) _xlateList = zuAdopt(newList<zuVec3fList>(this, n));
    } else {
        _xlateList = nullptr;
    }
    // Dropped whether or not the channel stays: the method has just been reset to one that uses no
    // control points. The same holds for rotation and scale below.
    _interpolationDataTranslation = nullptr;
    if (channels & kRotation) {
        if (!(before & kRotation)) _quatList = zuAdopt(newList<zuQuaternionfList>(this, n));
        _interpolationMethod[1] = (channels & QUATERNION_ROTATION) ? SLERP : LINEAR;
    } else {
        _quatList = nullptr;
    }
    _interpolationDataRotation = nullptr;
    if (channels & SCALE) {
        _interpolationMethod[2] = LINEAR;
        if (!(before & SCALE)) _scaleList = zuAdopt(newList<zuVec3fList>(this, n));
    } else {
        _scaleList = nullptr;
    }
    _interpolationDataScale = nullptr;
}

// Slots 0, 1 and 2 of the method array stand for translation, rotation and scale. Exactly one
// channel flag is expected; a combination of flags falls to the default and changes nothing.
void zuTransformSequence1_5::setInterpolationMethod(DRIVEN_CHANNEL channel, INTERPOLATION_METHOD method)
{
    zuSmartPointer<zuVec3fList>* controls = nullptr;
    switch (channel) {
    case TRANSLATION:
        _interpolationMethod[0] = uint8_t(method);
        controls = &_interpolationDataTranslation;
        break;
    case QUATERNION_ROTATION:
        _interpolationMethod[1] = uint8_t(method);
        // Quaternion keys get no control points under any method, so a list left from Euler angles
        // is dropped and the function ends here.
        _interpolationDataRotation = nullptr;
        return;
    case EULER_ROTATION:
        _interpolationMethod[1] = uint8_t(method);
        controls = &_interpolationDataRotation;
        break;
    case SCALE:
        _interpolationMethod[2] = uint8_t(method);
        controls = &_interpolationDataScale;
        break;
    default: return;
    }
    // Two control points per key, so 10 keys need 20 entries. Choosing BEZIER again replaces the
    // list, so earlier control points are lost and must be set anew.
    if (method == BEZIER)
        *controls = zuAdopt(newList<zuVec3fList>(this, 2 * getKeyFrameCount()));
    else
        *controls = nullptr;
}

int zuTransformSequence1_5::getInterpolationMethod(DRIVEN_CHANNEL channel)
{
    switch (channel) {
    case TRANSLATION: return _interpolationMethod[0];
    case QUATERNION_ROTATION:
    case EULER_ROTATION: return _interpolationMethod[1];
    case SCALE: return _interpolationMethod[2];
    // Also the answer for a combination of flags, since each case matches a single one.
    default: return -1;
    }
}

// Key i owns entries 2i and 2i+1, so key 3 uses 6 and 7. Nothing is stored unless
// setInterpolationMethod has made the list for this channel.
void zuTransformSequence1_5::setInterpolationData(int i, DRIVEN_CHANNEL channel, const zuVec3f& c0,
                                                  const zuVec3f& c1)
{
    zuVec3fList* controls = nullptr;
    if (channel == TRANSLATION)
        controls = _interpolationDataTranslation;
    else if (channel == QUATERNION_ROTATION || channel == EULER_ROTATION)
        controls = _interpolationDataRotation;
    else if (channel == SCALE)
        controls = _interpolationDataScale;
    if (!controls || i < 0) return;
    // A list made while the sequence had no keys is empty, so it is sized here on first use.
    if (controls->getCount() == 0 && !controls->setCount(2 * getKeyFrameCount())) return;
    if (2 * i + 1 >= controls->getCount()) return;
    controls->set(2 * i, c0);
    controls->set(2 * i + 1, c1);
}

void zuTransformSequence1_5::addTranslationChannel()
{
    // An existing channel keeps its keys, method and control points, unlike in
    // setComponentChannels, which resets the last two.
    if (_drivenChannels & TRANSLATION) return;
    _drivenChannels |= TRANSLATION;
    _xlateList = zuAdopt(newList<zuVec3fList>(this, getKeyFrameCount()));
    _interpolationMethod[0] = LINEAR;
    _interpolationDataTranslation = nullptr;
}

void zuTransformSequence1_5::removeTranslationChannel()
{
    // Bit and list go together, because some code tests the bit and some only the pointer.
    _drivenChannels &= uint8_t(~TRANSLATION);
    _xlateList = nullptr;
}

void zuTransformSequence1_5::removeScaleChannel()
{
    _drivenChannels &= uint8_t(~SCALE);
    _scaleList = nullptr;
}

// ---- editing -------------------------------------------------------------------------------

namespace {

template <class List> void duplicateEntry(List* l, int i)
{
    // The copy goes in at i and the old entry moves to i + 1; both hold the same value until one
    // is edited.
    if (l && i >= 0 && i < l->getCount()) l->insert(i, l->get(i));
}

template <class List> void removeEntry(List* l, int i)
{
    if (l && i >= 0 && i < l->getCount()) l->remove(i);
}

void duplicateControlPoints(zuVec3fList* l, int i)
{
    if (!l || i < 0 || 2 * i + 1 >= l->getCount()) return;
    // Both are copied out first because the inserts shift the entries they come from.
    const zuVec3f c0 = l->get(2 * i), c1 = l->get(2 * i + 1);
    // Inserting the second point first and then the first one at the same index leaves them in
    // order. For i = 1, entries 2 and 3 become c0, c1, c0, c1 at 2 to 5.
    l->insert(2 * i, c1);
    l->insert(2 * i, c0);
}

void removeControlPoints(zuVec3fList* l, int i)
{
    if (!l || i < 0 || 2 * i + 1 >= l->getCount()) return;
    // The higher index goes first, so that removing it does not move the other.
    l->remove(2 * i + 1);
    l->remove(2 * i);
}

} // namespace

// Doubles key i in every list, for the caller to edit afterwards: times 0, 10, 20 with i = 1
// become 0, 10, 10, 20. The index must name an existing key, so this can neither append past the
// end nor start an empty sequence.
void zuTransformSequence1_5::insertKeyFrame(int i)
{
    if (i < 0 || i >= getKeyFrameCount()) return;
    duplicateEntry(_timeListLong.get(), i);
    if (_drivenChannels & TRANSLATION) duplicateEntry(_xlateList.get(), i);
    if (_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION)) duplicateEntry(_quatList.get(), i);
    if (_drivenChannels & SCALE) duplicateEntry(_scaleList.get(), i);
    duplicateControlPoints(_interpolationDataTranslation, i);
    duplicateControlPoints(_interpolationDataRotation, i);
    duplicateControlPoints(_interpolationDataScale, i);
}

void zuTransformSequence1_5::removeKeyFrame(int i)
{
    if (i < 0 || i >= getKeyFrameCount()) return;
    removeEntry(_timeListLong.get(), i);
    if (_drivenChannels & TRANSLATION) removeEntry(_xlateList.get(), i);
    if (_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION)) removeEntry(_quatList.get(), i);
    if (_drivenChannels & SCALE) removeEntry(_scaleList.get(), i);
    // The control points of the segment that started at key i go with it,
    // so every list stays aligned with the keys.
    removeControlPoints(_interpolationDataTranslation, i);
    removeControlPoints(_interpolationDataRotation, i);
    removeControlPoints(_interpolationDataScale, i);
}

// Resizes the time list and the lists of driven channels to n keys, with a negative n taken as 0.
// A refused growth ends the call at that list, so lengths may differ afterwards; entryOf and
// setEntry therefore check against each list's own count.
void zuTransformSequence1_5::setKeyFrameCount(int n)
{
    if (n < 0) n = 0;
    if (_timeListLong && !_timeListLong->setCount(n)) return;
    if ((_drivenChannels & TRANSLATION) && _xlateList && !_xlateList->setCount(n)) return;
    if ((_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION)) && _quatList && !_quatList->setCount(n))
        return;
    if ((_drivenChannels & SCALE) && _scaleList && !_scaleList->setCount(n)) return;
}

// q and -q are the same rotation, but interpolating from one to the other would swing through
// rotations that neither key asks for. Neighbours that are nearly exact opposites are given the
// same sign; other pairs with a negative dot product are left alone.
void zuTransformSequence1_5::validateKeyframes()
{
    if (!(_drivenChannels & QUATERNION_ROTATION) || !_quatList) return;
    zuQuaternionf* q = _quatList->getData();
    // Runs forward because each test uses the neighbour as already corrected: for q, -q, q the
    // second key is flipped to q, and the third then matches it and stays.
    for (int i = 0, n = _quatList->getCount(); i + 1 < n; ++i)
        if (q[i].dot(q[i + 1]) < -0.99999f) q[i + 1] = {-q[i + 1].x, -q[i + 1].y, -q[i + 1].z, -q[i + 1].w};
}

bool zuTransformSequence1_5::isTransformable() const
{
    // transform rewrites the keys but not the control points, so a sequence that has any would end
    // up with curves that no longer fit its keys.
    return zuTransformSequence::isTransformable() && !_interpolationDataTranslation &&
           !_interpolationDataRotation && !_interpolationDataScale;
}

// ---- comparisons ---------------------------------------------------------------------------

bool zuTransformSequence1_5::compareTranslations(const zuVec3f* a, const zuVec3f* b, float tolerance)
{
    if (!a || !b) return false;
    for (int k = 0; k < 3; ++k) {
        float d = (*a)[k] - (*b)[k];
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

bool zuTransformSequence1_5::compareQuaternions(const zuQuaternionf* a, const zuQuaternionf* b,
                                                float tolerance)
{
    if (!a || !b) return false;
    float dot = a->dot(*b);
    // For unit quaternions 1 - dot is one minus the cosine of half the angle between them, so
    // rotations 2 degrees apart give about 0.00015. The sign counts: q and -q are reported as
    // different although they turn alike.
    return dot >= 0 && 1 - dot <= tolerance;
}

bool zuTransformSequence1_5::compareTimes(int64_t a, int64_t b, int64_t tolerance)
{
    // Compared without overflow: the difference as an unsigned magnitude.
    uint64_t d = a > b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
    // A negative tolerance matches nothing; without the first test its unsigned form would be huge
    // and accept almost any difference.
    return tolerance >= 0 && d <= uint64_t(tolerance);
}

// True means two separate lists with matching contents. False does not prove a difference: it is
// also the answer for the same sequence, a list both already share, or a channel that either side
// does not drive.
bool zuTransformSequence1_5::compareTranslationLists(zuTransformSequence1_5* other, float tolerance)
{
    if (!other || other == this || !(_drivenChannels & TRANSLATION) ||
        !(other->_drivenChannels & TRANSLATION))
        return false;
    if (!_xlateList || !other->_xlateList || _xlateList == other->_xlateList) return false;
    const int n = _xlateList->getCount();
    if (n != other->_xlateList->getCount()) return false;
    for (int i = 0; i < n; ++i)
        if (!compareTranslations(&(*_xlateList)[i], &(*other->_xlateList)[i], tolerance)) return false;
    return true;
}

// Follows the rules of compareTranslationLists, for quaternion channels only; sequences that hold
// Euler angles give false.
bool zuTransformSequence1_5::compareQuaternionLists(zuTransformSequence1_5* other, float tolerance)
{
    if (!other || other == this || !(_drivenChannels & QUATERNION_ROTATION) ||
        !(other->_drivenChannels & QUATERNION_ROTATION))
        return false;
    if (!_quatList || !other->_quatList || _quatList == other->_quatList) return false;
    const int n = _quatList->getCount();
    if (n != other->_quatList->getCount()) return false;
    for (int i = 0; i < n; ++i)
        if (!compareQuaternions(&(*_quatList)[i], &(*other->_quatList)[i], tolerance)) return false;
    return true;
}

bool zuTransformSequence1_5::compareTimeLists(zuTransformSequence1_5* other, int64_t tolerance)
{
    if (!other || other == this || !_timeListLong || !other->_timeListLong) return false;
    // A shared list gives false, as in the other list comparisons. Times belong to no channel, so
    // no bits are tested here.
    if (_timeListLong == other->_timeListLong) return false;
    const int n = _timeListLong->getCount();
    if (n != other->_timeListLong->getCount()) return false;
    for (int i = 0; i < n; ++i)
        if (!compareTimes((*_timeListLong)[i], (*other->_timeListLong)[i], tolerance)) return false;
    return true;
}

// Compares two keys of this sequence by value, in the driven channels only; their times play no
// part. A key out of range fails on the first driven channel, while a sequence that drives no
// channel gives true.
bool zuTransformSequence1_5::compareKeyFrames(int a, int b, float translationTolerance,
                                              double rotationTolerance, float eulerTolerance,
                                              float scaleTolerance)
{
    if (_drivenChannels & TRANSLATION) {
        if (!compareTranslations(getTranslation(a), getTranslation(b), translationTolerance)) return false;
    }
    if (_drivenChannels & QUATERNION_ROTATION) {
        const zuQuaternionf* qa = getQuaternion(a);
        const zuQuaternionf* qb = getQuaternion(b);
        if (!qa || !qb) return false;
        const float dot = qa->dot(*qb);
        // The absolute value is needed because rounding can push the dot product of unit
        // quaternions slightly above 1.
        if (dot < 0 || std::fabs(1.0 - double(dot)) > rotationTolerance) return false;
    } else if (_drivenChannels & EULER_ROTATION) {
        if (!compareTranslations(getEulerRotation(a), getEulerRotation(b), eulerTolerance)) return false;
    }
    if (_drivenChannels & SCALE) {
        if (!compareTranslations(getScale(a), getScale(b), scaleTolerance)) return false;
    }
    return true;
}

// ---- packed copy -----------------------------------------------------------------------------

void zuTransformSequence1_5::releaseChannelLists(bool keepRotation)
{
    for (zuVec3fList* l : {_xlateList.get(), _scaleList.get()})
        if (l) releaseList(l);
    if (_quatList && !keepRotation) releaseList(_quatList);
}

void zuTransformSequence1_5::releaseCompressedData() { _compressedDataObject = nullptr; }

void zuTransformSequence1_5::releaseUncompressedData() { releaseChannelLists(false); }

bool zuTransformSequence1_5::compress(bool releaseUncompressed)
{
    // An existing packed copy is not refreshed. To pack edited keys again, call
    // releaseCompressedData first.
    if (_compressedDataObject) return false;
    _compressedDataObject =
        zuAdopt(zuCompressedTransformSequence1_5Data::_instantiateFromPool(getMemoryPool()));
    _compressedDataObject->compress(this, releaseUncompressed);
    return true;
}

bool zuTransformSequence1_5::uncompress(bool releaseCompressed)
{
    if (!_compressedDataObject) return false;
    _compressedDataObject->uncompress(this, false);
    // Dropped only after uncompress has read from it, as this may be the last reference.
    if (releaseCompressed) _compressedDataObject = nullptr;
    return true;
}

// ---- life cycle ------------------------------------------------------------------------------

void zuTransformSequence1_5::postFileRead()
{
    zuTransformSequence::postFileRead();
    const int n = getKeyFrameCount();
    // A duration of -1 is the field default and means none was stored; it becomes the span of the
    // keys, so times from 1 to 3 seconds give 2000000000. A single key gives 0, and an empty
    // sequence keeps -1.
    if (_animationDuration == -1 && n > 0) _animationDuration = getTimeAsLong(n - 1) - getTimeAsLong(0);
}

// Turns an object read as the older class into this one, moving its times from seconds to the
// nanosecond list that the rest of the class uses.
void zuTransformSequence1_5::makeConcrete(zuMetaObject* storedType)
{
    if (storedType == zuTransformSequence::getClassMeta()) {
        if (!_timeListLong) _timeListLong = zuAdopt(zuLongList::_instantiateFromPool(getMemoryPool()));
        if (_timeList) {
            for (int i = 0, n = _timeList->getCount(); i < n; ++i)
                _timeListLong->append(nanosecondsFromSeconds(_timeList->get(i)));
            // Emptied once converted, so the times are held in one form only and a second call
            // could not append them again.
            _timeList->truncate(0);
        }
        // A negative start time, such as the default -1, means none was given, so the offset keeps
        // its value.
        if (_startTime >= 0) _keyframeTimeOffset = nanosecondsFromSeconds(_startTime);
    }
    // The older class has no field for interpolation methods, so these are set to the values
    // setComponentChannels gives translation, quaternion and scale.
    _interpolationMethod[0] = LINEAR;
    _interpolationMethod[1] = SLERP;
    _interpolationMethod[2] = LINEAR;
}

void zuTransformSequence1_5::zezRegisterUser()
{
    zuMetaObject* meta = getClassMeta();
    // The inherited list of times in seconds is not made with the object:
    // the list of nanoseconds replaces it.
    int index = meta->getMetaFieldIndex("_timeList");
    // The flag is changed on a copy, so the field description obtained from the lookup, which is
    // inherited, is not itself altered.
    if (index >= 0) {
        zuSmartPointer<Qel::Core::zuMetaField> copy = zuAdopt(meta->getIndexedMetaField(index)->createCopy());
        copy->setCreated(false);
        meta->validateAndSetMetaField(index, copy);
    }
    // Files that hold the older abstract class are read as this class.
    zuTransformSequence::getClassMeta()->setConcreteType(meta);
}

// Some defaults are tested in the code above: makeConcrete takes a negative startTime as not
// given, and postFileRead computes the duration only when animationDuration is -1. Changing either
// default means changing its test as well.
ZU_CLASS(zuTransformSourceParameters, zuObject, ZU_ABSTRACT)
ZU_CLASS(zuTransformSource, zuObject, ZU_ABSTRACT)
ZU_CLASS(zuTransformSequence, zuTransformSource, ZU_ABSTRACT, ZU_FIELD(xlateList).created(),
         ZU_FIELD(quatList).created(), ZU_FIELD(scaleList).created(), ZU_FIELD(timeList).created(),
         ZU_FIELD(startTime).setDefault(-1.0), ZU_FIELD(uniformTimeEnabled),
         ZU_FIELD(playMode).setDefault(0).setEnum(&zuMetaEnum::getGenericMetaEnum),
         ZU_FIELD(lastTime).setDefault(1).runTime(), ZU_FIELD(centerOfRotation))
ZU_CLASS(zuTransformSequence1_5, zuTransformSequence, ZU_CONCRETE | ZU_USER_HOOK,
         ZU_FIELD(timeListLong).created(), ZU_FIELD(interpolationDataTranslation),
         ZU_FIELD(interpolationDataRotation), ZU_FIELD(interpolationDataScale),
         ZU_FIELD(drivenChannels).setDefault(11),
         ZU_FIELD(interpolationMethod).setDefaultElements<uint8_t>({1, 3, 1}), ZU_FIELD(keyframeTimeOffset),
         ZU_FIELD(animationDuration).setDefault(int64_t(-1)), ZU_FIELD(compressedDataObject))

} // namespace Qel::Sg
