/*
 * Ties an animation system, which computes bone and blend matrices, to an appearance that is drawn
 * with them. The configure and setSkeleton calls install a combiner for one skeleton, the
 * setAnimation and blendTo families fill that combiner, and traverse then updates the matrices and
 * renders. The matrices live either in the actor's own caches or in the arrays of the animation
 * system; _actorCacheUsed selects between them, so traverse sets it before it touches a matrix.
 * Names are looked up in the animation database, and the overloads that take a name fail without
 * one.
 */
#include <zusg/zuActor.h>

#include <zusg/zuCommonTraversal.h>

#include "memoryref.h"

namespace Qel::Sg {

using State = zuAnimationState;

namespace {

// n identity matrices in `ref`; false when the memory cannot be had.
bool identities(Qel::Core::zuMemoryRef<zuMatrix44f>& ref, int n)
{
    if (!zuSetMemoryRefCount(ref, n)) return false;
    for (int i = 0; i < n; ++i) ref._data[i].makeIdentity();
    return true;
}

// Whether the animation has a mirrored binding of the hierarchy.
bool hasMirror(zuAnimation* a, zuAnimationHierarchy* h)
{
    zuAnimationBinding* b = nullptr;
    // This only looks a binding up and creates none: the mirrored binding has to exist already,
    // for instance through bindReflected of the animation.
    return h && a->getReflectedBinding(h, b) >= 0 && b;
}

} // namespace

// ---- configuration --------------------------------------------------------------------------------

void zuActor::configure(zuAnimationSystem* system)
{
    _animationSystem = system;
    // Emptying both caches makes sizeCaches see a changed count, so they start again as identities
    // even when the new system has as many bones as the old one. Going from one 40-bone skeleton
    // to another would otherwise keep the old matrices.
    zuSetMemoryRefCount(_boneMatrixCacheArray, 0);
    zuSetMemoryRefCount(_blendMatrixCacheArray, 0);
    sizeCaches();
}

void zuActor::configure(zuAnimationSystem* system, zuAnimationDatabase* database)
{
    configure(system);
    _animationDatabase = database;
}

void zuActor::sizeCaches()
{
    const int bones = getBoneCount(), blends = getBlendMatrixCount();
    // An equal count keeps the matrices as they are; a different one resets all of them to
    // identity, not just the added ones.
    if (_boneMatrixCacheArray._count != bones) identities(_boneMatrixCacheArray, bones);
    if (_blendMatrixCacheArray._count != blends) identities(_blendMatrixCacheArray, blends);
}

bool zuActor::configure(const char* skeletonName)
{
    zuSkeleton* skeleton = getSkeleton(skeletonName);
    if (!skeleton) return false;
    // The combiner is set up on its own and installed only once it has accepted the skeleton, so a
    // failure leaves the previous animation system in place. Unlike setSkeletonByReference, this
    // builds a new combiner even when the skeleton is already in use.
    zuSmartPointer<zuAnimationCombiner> combiner =
        Qel::Core::zuAdopt(zuAnimationCombiner::_instantiateFromPool(getMemoryPool()));
    if (!combiner->configure(skeleton)) return false;
    configure(combiner);
    return true;
}

bool zuActor::configure(const char* skeletonName, zuAnimationDatabase* database)
{
    // The database must be stored first because the skeleton name is looked up in it. It stays
    // replaced even when the name is not found.
    _animationDatabase = database;
    return configure(skeletonName);
}

bool zuActor::setSkeletonByReference(zuSkeleton* skeleton)
{
    if (!skeleton) return false;
    // Keeping the current system for the same skeleton also keeps what it is playing. The test
    // compares addresses, so an equal copy of the skeleton still leads to a new combiner.
    if (_animationSystem && _animationSystem->getAnimationHierarchy() == skeleton) return true;
    zuSmartPointer<zuAnimationCombiner> combiner =
        Qel::Core::zuAdopt(zuAnimationCombiner::_instantiateFromPool(getMemoryPool()));
    if (!combiner->configure(skeleton)) return false;
    configure(combiner);
    return true;
}

bool zuActor::setSkeleton(const char* name)
{
    zuSkeleton* skeleton = getSkeleton(name);
    return skeleton && setSkeletonByReference(skeleton);
}

// ---- playing --------------------------------------------------------------------------------------

bool zuActor::setAnimation(zuAnimation* a)
{
    zuAnimationCombiner* c = getCombiner();
    if (!c || !a) return false;
    // The combiner is emptied first so that the new animation plays alone.
    c->removeAll();
    c->add(a, State::kOverride, State::kNone, State::kPlaying);
    return true;
}

bool zuActor::setAnimation(const char* name)
{
    zuAnimation* a = getAnimation(name);
    return a && setAnimation(a);
}

bool zuActor::setAnimationReflected(zuAnimation* a)
{
    zuAnimationCombiner* c = getCombiner();
    // The mirrored binding is checked before removeAll, so an animation without one leaves the
    // current animations playing.
    if (!c || !a || !hasMirror(a, c->getAnimationHierarchy())) return false;
    c->removeAll();
    return c->addReflected(a, State::kOverride, State::kNone, State::kPlaying);
}

bool zuActor::setAnimationReflected(const char* name)
{
    zuAnimation* a = getAnimation(name);
    return a && setAnimationReflected(a);
}

// Common body of all blendToAnimation overloads. Null `ratios` means a blend without explicit
// timing, and `duration` and `start` are then ignored.
bool zuActor::blendTo(zuAnimation* a, bool reflected, const float* ratios, int64_t duration, int64_t start)
{
    zuAnimationCombiner* c = getCombiner();
    if (!c || !a) return false;
    if (reflected && !hasMirror(a, c->getAnimationHierarchy())) return false;
    // With nothing in the combiner there is nothing to blend from, so the animation starts at once
    // as an override. The result is false because no blend began, although the animation may well
    // be playing now.
    if (c->getCurrentAnimationCount() == 0) {
        if (reflected)
            c->addReflected(a, State::kOverride, State::kNone, State::kPlaying);
        else
            c->add(a, State::kOverride, State::kNone, State::kPlaying);
        return false;
    }
    // ratios[0] is the start ratio and ratios[1] the end ratio. This path replaces with
    // kEaseInReplaceAll, the one without ratios with kEaseInReplace.
    if (ratios) {
        return reflected ? c->addDynamicReflected(a, State::kBlend, State::kEaseInReplaceAll, State::kPlaying,
                                                  ratios[0], ratios[1], duration, start)
                         : c->addDynamic(a, State::kBlend, State::kEaseInReplaceAll, State::kPlaying,
                                         ratios[0], ratios[1], duration, start);
    }
    return reflected ? c->addReflected(a, State::kBlend, State::kEaseInReplace, State::kPlaying)
                     : c->add(a, State::kBlend, State::kEaseInReplace, State::kPlaying);
}

bool zuActor::blendToAnimation(zuAnimation* a) { return blendTo(a, false, nullptr, 0, 0); }
// An unknown name gives a null animation, which blendTo turns down with false.
bool zuActor::blendToAnimation(const char* name) { return blendTo(getAnimation(name), false, nullptr, 0, 0); }
bool zuActor::blendToAnimation(zuAnimation* a, float startRatio, float endRatio, int64_t duration,
                               int64_t targetStartTime)
{
    const float ratios[2] = {startRatio, endRatio};
    return blendTo(a, false, ratios, duration, targetStartTime);
}
bool zuActor::blendToAnimationReflected(zuAnimation* a) { return blendTo(a, true, nullptr, 0, 0); }
bool zuActor::blendToAnimationReflected(const char* name)
{
    return blendTo(getAnimation(name), true, nullptr, 0, 0);
}
bool zuActor::blendToAnimationReflected(zuAnimation* a, float startRatio, float endRatio, int64_t duration,
                                        int64_t targetStartTime)
{
    const float ratios[2] = {startRatio, endRatio};
    return blendTo(a, true, ratios, duration, targetStartTime);
}

// ---- lookups --------------------------------------------------------------------------------------

zuAnimation* zuActor::getAnimation(const char* name) const
{
    return _animationDatabase ? _animationDatabase->getAnimation(name) : nullptr;
}

zuSkeleton* zuActor::getSkeleton(const char* name) const
{
    return _animationDatabase ? _animationDatabase->getSkeleton(name) : nullptr;
}

bool zuActor::setAppearanceByName(const char* name)
{
    zuAppearance* a = _animationDatabase ? _animationDatabase->getAppearance(name) : nullptr;
    // An unknown name keeps the present appearance.
    if (!a) return false;
    _appearance = a;
    return true;
}

Qel::Math::zuAABox* zuActor::getSkinBound() const
{
    return _appearance && _appearance->getSkin() ? _appearance->getSkin()->getBound() : nullptr;
}

zuMatrix44f* zuActor::getBoneMatrixCacheArray() const
{
    // The flag is the one traverse set, so callers between traversals get the same array that the
    // last update wrote to.
    if (_actorCacheUsed) return _boneMatrixCacheArray._data;
    return _animationSystem ? _animationSystem->getBoneMatrixArray() : nullptr;
}

zuMatrix44f* zuActor::getBlendMatrixCacheArray() const
{
    if (_actorCacheUsed) return _blendMatrixCacheArray._data;
    return _animationSystem ? _animationSystem->getBlendMatrixArray() : nullptr;
}

bool zuActor::getBoneMatrixInViewSpace(int i, zuMatrix44f& m) const
{
    const zuMatrix44f* bones = getBoneMatrixCacheArray();
    if (!bones || i < 0 || i >= getBoneCount()) return false;
    // Uses the model-view matrix saved by the last updating traversal, so the answer is as old as
    // that traversal. An index outside the bone count leaves `m` untouched.
    m.multiply(bones[i], _mvmWhenTraversed);
    return true;
}

bool zuActor::getBoneMatrixInWorldSpace(int i, zuMatrix44f& m) const
{
    if (!getBoneMatrixInViewSpace(i, m)) return false;
    // The inverse view matrix was saved in the same traversal as the model-view matrix, so it
    // cancels exactly the camera part of it. Values from different traversals would leave a camera
    // movement in the result.
    m.postMultiply(_inverseViewWhenTraversed);
    return true;
}

// ---- per frame ------------------------------------------------------------------------------------

zuMatrix44f* zuActor::updateAnimationSystem(zuCommonTraversal* t)
{
    return _animationSystem ? _animationSystem->update(t, this) : nullptr;
}

void zuActor::updateAnimationHierarchy(zuCommonTraversal* t, zuMatrix44f* local)
{
    zuAnimationHierarchy* h = _animationSystem ? _animationSystem->getAnimationHierarchy() : nullptr;
    if (!h || !local) return;
    // Without caches of its own, the actor writes into the arrays of the animation system, which
    // other actors may share. The first one to arrive does the work and sets the flag; later calls
    // return while it stays set. An actor with its own caches computes every time.
    if (!_actorCacheUsed) {
        if (_animationSystem->getHierarchyUpdated()) return;
        _animationSystem->setHierarchyUpdated(true);
    }
    h->update(t, this, local, getBoneMatrixCacheArray(), getBlendMatrixCacheArray(), _modifierList);
}

void zuActor::pushMatrixPalettes(zuCommonTraversal* t)
{
    // The palettes are passed as pointers to whichever arrays are in use, so each push needs its
    // pop from popMatrixPalettes.
    t->pushBoneMatrixPalette(getBoneMatrixCacheArray(), getBoneCount());
    t->pushBlendMatrixPalette(getBlendMatrixCacheArray(), getBlendMatrixCount());
}

void zuActor::popMatrixPalettes(zuCommonTraversal* t)
{
    t->popBoneMatrixPalette();
    t->popBlendMatrixPalette();
}

ZU_TRAVERSAL_RETURN zuActor::render(zuCommonTraversal* t)
{
    pushMatrixPalettes(t);
    // The result is held in `r` so that the palettes are popped whatever the appearance returns;
    // leaving early would unbalance the traversal's stacks.
    const ZU_TRAVERSAL_RETURN r = _appearance ? _appearance->traverse(t) : ZU_TRAVERSAL_CONTINUE;
    popMatrixPalettes(t);
    return r;
}

ZU_TRAVERSAL_RETURN zuActor::traverse(zuCommonTraversal* t)
{
    if (_update && _animationSystem && _animationSystem->configured()) {
        const zuMatrix44f* top = t->getTopMatrix();
        // Both matrices are copied because the view-space and world-space queries need them after
        // the traversal has moved on. A traversal without a top matrix counts as identity.
        _mvmWhenTraversed = top ? *top : zuMatrix44f::identity();
        _inverseViewWhenTraversed = t->getInverseViewMatrix();
        // This comes before sizeCaches and getBoneMatrixCacheArray, since the getter reads the
        // flag to pick the array.
        _actorCacheUsed = wantsActorCache();
        // A hierarchy that changed size since the caches were made.
        if (_actorCacheUsed) sizeCaches();
        if (zuMatrix44f* bones = getBoneMatrixCacheArray(); bones && getBoneCount() > 0) {
            // Bone 0 receives the actor's transform combined with the model-view matrix before the
            // update runs. The checks above guard this write when there is no array or no bone.
            bones[0].multiply(_transform, _mvmWhenTraversed);
            updateAnimation(t);
        }
    }
    // Rendering does not depend on the update: with _update off, the appearance is drawn with the
    // matrices left by an earlier traversal.
    return _render ? render(t) : ZU_TRAVERSAL_CONTINUE;
}

void zuActor::postFileRead()
{
    zuGroup::postFileRead();
    // An actor read without a modifier list gets an empty one, which updateAnimationHierarchy
    // hands to the hierarchy.
    if (!_modifierList) _modifierList = Qel::Core::zuAdopt(zuAnimationModifierList::_instantiate());
    sizeCaches();
}

ZU_TRAVERSAL_RETURN zuCommonTraverseActor(zuTraversal* traversal, zuObject* node)
{
    // Neither cast is checked, so this may be called only with a zuActor and a zuCommonTraversal.
    return static_cast<zuActor*>(node)->traverse(static_cast<zuCommonTraversal*>(traversal));
}

#define ZUSG_IDENTITY_MATRIX setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})

// The identity defaults stand in for the two saved matrices until a first updating traversal, and
// a new actor both updates and renders.
ZU_CLASS(zuActor, zuGroup, ZU_CONCRETE, ZU_FIELD(animationSystem), ZU_FIELD(boneMatrixCacheArray),
         ZU_FIELD(blendMatrixCacheArray), ZU_FIELD(appearance), ZU_FIELD(animationDatabase),
         ZU_FIELD(modifierList).created(), ZU_FIELD(transform).ZUSG_IDENTITY_MATRIX,
         ZU_FIELD(forceActorCacheUse).runTime(), ZU_FIELD(actorCacheUsed).runTime(),
         ZU_FIELD(mvmWhenTraversed).ZUSG_IDENTITY_MATRIX.runTime(),
         ZU_FIELD(inverseViewWhenTraversed).ZUSG_IDENTITY_MATRIX.runTime(),
         ZU_FIELD(update).setDefault(true).runTime(), ZU_FIELD(render).setDefault(true).runTime())
ZU_CLASS(zuActorList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuActorInfo, Qel::Core::zuInfo, ZU_CONCRETE, ZU_FIELD(actor), ZU_FIELD(actorList).created(),
         ZU_FIELD(animationDatabase), ZU_FIELD(combinerList).created(), ZU_FIELD(appearanceList).created())
ZU_CLASS(zuActorInfoList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
