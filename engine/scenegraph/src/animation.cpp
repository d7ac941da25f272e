/*
 * Manages the tracks of an animation and binds them to bone hierarchies. A binding holds, for one
 * hierarchy, the track number of each bone or -1, and plain and mirrored bindings share one list.
 * The tables are filled by comparing bone names with track names. Track numbers are positions in
 * the track list, so addTrack and removeTrack both end in rebind, which refills the existing
 * bindings in place. The transition classes only store a base animation and timing values.
 */
#include <zusg/zuAnimation.h>
#include <zusg/zuAnimationModifier.h>
#include <zusg/zuSgEnums.h>

#include "memoryref.h"

#include <strings.h>

#include <cstring>
#include <vector>

namespace Qel::Sg {

using Qel::Core::zuAdopt;

// ---- bone hierarchy ---------------------------------------------------------

bool zuAnimationHierarchy::setBoneTranslationCount(int n)
{
    return zuSetMemoryRefCount(_boneTranslationArray, n);
}

// ---- animation ----------------------------------------------------------------

bool zuAnimation::getUseAnimationTranslationBool(int i) const
{
    // Without a mask the answer is false for every track; addTrack creates the mask with the first
    // track that uses its translation.
    return _useAnimationTransBoolArray && i >= 0 && _useAnimationTransBoolArray->isOn(unsigned(i));
}

void zuAnimation::setUseAnimationTranslationBool(int i, bool on)
{
    // Does nothing while there is no mask, so it cannot switch translation on for an animation
    // whose tracks were all added without it.
    if (_useAnimationTransBoolArray && i >= 0) _useAnimationTransBoolArray->setBit(unsigned(i), on);
}

const char* zuAnimation::getTrackName(int i) const
{
    zuAnimationTrack* t = getAnimationTrack(i);
    return t ? t->getName() : nullptr;
}

// Compares names exactly and returns the first match. Bindings are built with this lookup, so a
// track "Hip" does not bind to a bone "hip".
int zuAnimation::getTrackIndex(const char* name) const
{
    if (!name) return -1;
    for (int i = 0, n = _trackList->getCount(); i < n; ++i) {
        zuAnimationTrack* t = _trackList->get(i);
        if (t && std::strcmp(t->getName(), name) == 0) return i;
    }
    return -1;
}

zuAnimationTrack* zuAnimation::getAnimationTrack(const char* name) const
{
    if (!name) return nullptr;
    for (int i = 0, n = _trackList->getCount(); i < n; ++i) {
        zuAnimationTrack* t = _trackList->get(i);
        // Case is ignored here, unlike in getTrackIndex: "hip" finds a track "Hip" that
        // getTrackIndex("hip") would miss.
        if (t && strcasecmp(t->getName(), name) == 0) return t;
    }
    return nullptr;
}

zuAnimationTrack* zuAnimation::getAnimationTrack(int i) const
{
    // This range check is what lets callers pass the -1 of an unbound bone and get null back.
    return i >= 0 && i < _trackList->getCount() ? _trackList->get(i) : nullptr;
}

zuAnimationTrack* zuAnimation::getAnimationTrack(const zuAnimationBinding* b, int bone) const
{
    return b ? getAnimationTrack(b->getBoneTrackIndex(bone)) : nullptr;
}

zuAnimationTrack* zuAnimation::getAnimationTrack(zuAnimationHierarchy* h, int bone)
{
    zuAnimationBinding* b = nullptr;
    // The first request for a hierarchy binds it. When no bone name matches, nothing is stored, so
    // the next request tries again.
    if (getBinding(h, b) < 0 && bind(h, b) == 0) return nullptr;
    return getAnimationTrack(b, bone);
}

namespace {
int findBinding(const zuAnimationBindingList* list, const zuAnimationHierarchy* h, bool reflected,
                zuAnimationBinding*& out)
{
    out = nullptr;
    for (int i = 0, n = list->getCount(); i < n; ++i) {
        zuAnimationBinding* b = list->get(i);
        // The mirrored state is part of the key, so one hierarchy can have a plain and a mirrored
        // binding side by side. `out` is null whenever the result is -1.
        if (b && b->getHierarchy() == h && b->isReflected() == reflected) {
            out = b;
            return i;
        }
    }
    return -1;
}
} // namespace

int zuAnimation::getBinding(const zuAnimationHierarchy* h, zuAnimationBinding*& out) const
{
    return findBinding(_bindingList, h, false, out);
}

int zuAnimation::getReflectedBinding(const zuAnimationHierarchy* h, zuAnimationBinding*& out) const
{
    return findBinding(_bindingList, h, true, out);
}

int zuAnimation::addTrack(zuAnimationTrack* t, bool useTranslation)
{
    if (!t) return -1;
    const int index = _trackList->append(t);
    if (index < 0) return -1; // the load's budget refused the room
    if (_useAnimationTransBoolArray) {
        // The mask has to grow to the new track count before the bit of the new track is written.
        _useAnimationTransBoolArray->setBitCount(unsigned(_trackList->getCount()));
        _useAnimationTransBoolArray->setBit(unsigned(index), useTranslation);
    } else if (useTranslation) {
        // The mask is made only when it is first needed. After three tracks without translation, a
        // fourth with it creates a mask of four bits and sets bit 3.
        _useAnimationTransBoolArray = zuAdopt(zuBitMask::_instantiate());
        _useAnimationTransBoolArray->setBitCount(unsigned(_trackList->getCount()));
        _useAnimationTransBoolArray->setBit(unsigned(index));
    }
    // The new track may match a bone that had none so far.
    rebind();
    return index;
}

bool zuAnimation::removeTrack(int i)
{
    if (i < 0 || i >= _trackList->getCount()) return false;
    _trackList->remove(i);
    // The bit leaves together with its track, so that the later bits still line up: once track 1
    // is gone, the old track 2 is number 1. A mask shorter than the number is left alone.
    if (_useAnimationTransBoolArray && unsigned(i) < _useAnimationTransBoolArray->getBitCount())
        _useAnimationTransBoolArray->removeBit(unsigned(i));
    rebind();
    return true;
}

bool zuAnimation::removeTransitionDefinition(zuAnimationTransitionDefinition* d)
{
    return _transitionList->removeByValue(d) >= 0;
}

bool zuAnimation::hasTransitionDefinitionFrom(const zuAnimation* a) const
{
    for (int i = 0, n = _transitionList->getCount(); i < n; ++i) {
        zuAnimationTransitionDefinition* d = _transitionList->get(i);
        // Compares by address, so another animation of the same name does not count.
        if (d && d->getBaseAnimation() == a) return true;
    }
    return false;
}

// `indexes` needs room for one entry per bone. With bones root, hip, tail and tracks hip, root it
// receives 1, 0, -1 and the result is 2.
int zuAnimation::bindByName(const zuAnimationHierarchy* h, int* indexes) const
{
    int bound = 0;
    for (int i = 0, n = h->getBoneCount(); i < n; ++i) {
        indexes[i] = getTrackIndex(h->getBoneName(i));
        if (indexes[i] >= 0) ++bound;
    }
    return bound;
}

int zuAnimation::createAndAppendNewBinding(zuAnimationHierarchy* h, zuAnimationBinding*& out)
{
    out = nullptr;
    zuSmartPointer<zuAnimationBinding> b = zuAdopt(zuAnimationBinding::_instantiate());
    // configure comes first because the table written on the next line needs an entry for every
    // bone of the hierarchy.
    if (!b->configure(h)) return 0;
    const int bound = bindByName(h, b->getBoneTrackIdxArray());
    // A hierarchy without a single matching bone gets no binding: the new one is dropped and `out`
    // stays null.
    if (bound == 0) return 0;
    b->setBindCount(bound);
    _bindingList->append(b);
    out = b;
    return bound;
}

int zuAnimation::bind(zuAnimationHierarchy* h)
{
    zuAnimationBinding* out = nullptr;
    return bind(h, out);
}

int zuAnimation::bind(zuAnimationHierarchy* h, zuAnimationBinding*& out)
{
    // An existing binding is reused, so repeated calls do not add duplicates, and `out` then
    // points to the one in the list.
    if (getBinding(h, out) >= 0) return out->getBindCount();
    return createAndAppendNewBinding(h, out);
}

int zuAnimation::bindReflected(zuAnimationHierarchy* h, zuAnimationBinding*& out, ReflectionType type)
{
    // A mirrored binding that exists already is returned as it is, and `type` then has no effect.
    if (getReflectedBinding(h, out) >= 0) return out->getBindCount();
    const int bound = createAndAppendNewBinding(h, out);
    // The binding starts as a plain one filled by name and is mirrored afterwards. `out` is null
    // when no bone matched.
    if (out) out->reflect(type);
    return bound;
}

// Refills the tables of the existing binding objects instead of making new ones, so pointers to
// them stay valid. A binding stays in the list even when its count falls to 0.
void zuAnimation::rebind()
{
    std::vector<int> fresh;
    for (int i = 0, n = _bindingList->getCount(); i < n; ++i) {
        zuAnimationBinding* b = _bindingList->get(i);
        zuAnimationHierarchy* h = b ? b->getHierarchy() : nullptr;
        // A hierarchy that has changed its bone count no longer fits the table of the binding,
        // which is left as it was.
        if (!h || b->getBoneCount() != h->getBoneCount()) continue;
        fresh.assign(size_t(h->getBoneCount()), -1);
        b->setBindCount(bindByName(h, fresh.data()));
        // With a swap list the fresh numbers must go through it; writing them straight into the
        // table would undo the exchange of bones.
        if (b->getChainSwapList()) {
            b->applySwapListToBinding(fresh.data());
        } else {
            for (int j = 0; j < int(fresh.size()); ++j) b->setBoneTrackIndex(j, fresh[size_t(j)]);
        }
    }
}

void zuAnimation::reflectAllBindings(ReflectionType type)
{
    for (int i = 0, n = _bindingList->getCount(); i < n; ++i) {
        zuAnimationBinding* b = _bindingList->get(i);
        // Changes the plain bindings themselves rather than adding mirrored ones. Once a binding
        // counts as reflected, getBinding passes over it, and the next bind of that hierarchy
        // makes a new plain one.
        if (b && !b->isReflected()) b->reflect(type);
    }
}

void zuAnimation::reflectAllBindings(const char* left, const char* right, bool prefix, ReflectionType type)
{
    for (int i = 0, n = _bindingList->getCount(); i < n; ++i) {
        zuAnimationBinding* b = _bindingList->get(i);
        if (b && !b->isReflected()) b->reflect(left, right, prefix, type);
    }
}

// ---- modifiers ----------------------------------------------------------------

zuMetaEnum* zuAnimationModifier::getModifierTypeMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::AnimationModifierType);
}

// ---- transitions ----------------------------------------------------------------

void zuAnimationTransitionPoint::configure(int64_t time, float startRatio, float endRatio, int64_t duration,
                                           int64_t targetStartTime)
{
    _transitionTime = time;
    // Each call makes a new parameter object, so one that was handed out earlier keeps its values.
    _transitionParams = zuAdopt(zuAnimationTransitionParams::_instantiate());
    _transitionParams->configure(startRatio, endRatio, duration, targetStartTime);
}

// Keeps the present _params, while the overload below replaces both.
void zuAnimationTransitionDefinition::configure(zuAnimation* base) { _baseAnimation = base; }

void zuAnimationTransitionDefinition::configure(zuAnimation* base, zuAnimationTransitionParams* p)
{
    _baseAnimation = base;
    _params = p;
}

zuAnimation* zuAnimationTransitionDefinition::getBaseAnimation() const { return _baseAnimation.get(); }

// In zuAnimation, the lists marked created() are used above without a null check and must exist
// from the start; the translation mask has no such mark and is tested before each use. A new
// modifier has bone index -1, which is no valid bone.
ZU_CLASS(zuAnimationHierarchy, Qel::Core::zuNamedObject, ZU_ABSTRACT, ZU_FIELD(boneTranslationArray))
ZU_CLASS(zuAnimationTrack, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(source),
         ZU_FIELD(constantQuaternion), ZU_FIELD(constantTranslation))
ZU_CLASS(zuAnimationTrackList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimation, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(priority),
         ZU_FIELD(bindingList).created(), ZU_FIELD(trackList).created(), ZU_FIELD(transitionList).created(),
         ZU_FIELD(keyFrameTimeOffset), ZU_FIELD(startTime), ZU_FIELD(duration),
         ZU_FIELD(useAnimationTransBoolArray))
ZU_CLASS(zuAnimationList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimationModifier, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(boneIndex).setDefault(-1),
         ZU_FIELD(transform),
         ZU_FIELD(type)
             .setDefault(int(zuAnimationModifier::kOverride))
             .setEnum(&zuAnimationModifier::getModifierTypeMetaEnum))
ZU_CLASS(zuAnimationModifierList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimationTransitionParams, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(startRatio),
         ZU_FIELD(endRatio), ZU_FIELD(duration), ZU_FIELD(targetStartTime))
ZU_CLASS(zuAnimationTransitionPoint, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(transitionTime),
         ZU_FIELD(transitionParams))
ZU_CLASS(zuAnimationTransitionPointList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimationTransitionDefinition, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(baseAnimation),
         ZU_FIELD(transitionPointList).created(), ZU_FIELD(params))
ZU_CLASS(zuAnimationTransitionDefinitionList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
