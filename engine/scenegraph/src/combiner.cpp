// The animation combiner's set-up: configuration, the add family, bone-info
// stacks, removal, the class-wide pools and the state after a file read.
#include <zusg/zuAnimationCombiner.h>

#include "memoryref.h"
#include "mirror.h"

namespace Qel::Sg {

using Qel::Core::zuAdopt;

// Keeps one stack of bone infos per bone of a hierarchy, sorted by rising priority, plus the list
// of animation states those infos point to. The add forms reduce their arguments to a priority
// choice and optional blend values; addWith then finds the binding, and addBound makes one state
// and one info per animated bone. A base index per bone marks the entry where blending starts, and
// it must follow every insertion, removal and change to override. configure has to succeed before
// anything can be added. Changes to the stacks clear the cached result and the blend layout, so
// the next update evaluates again.
zuSmartPointer<zuAnimationStatePool> zuAnimationCombiner::statePool;
// Both pools are static, so all combiners share them. They are null before userRegister and after
// userUnregister, which is why the helpers below test them before use.
zuSmartPointer<zuAnimationCombinerBoneInfoPool> zuAnimationCombiner::boneInfoPool;

// ---- bone infos -------------------------------------------------------------------------

void zuAnimationCombinerBoneInfo::configure(zuAnimationState* state, zuTransformSource* source, int priority,
                                            bool useAnimationTranslation)
{
    // The constant rotation and translation are left alone here. addBound sets the constant
    // translation afterwards when the track's own translation is not used.
    _animationState = state;
    _transformSource = source;
    _priority = priority;
    _useAnimationTranslation = useAnimationTranslation;
}

// Sets up an entry whose value does not change over time. A null rotation or translation leaves
// the present value in place. The transform source is not written either, so an info that had one
// would keep it and still be evaluated from it.
void zuAnimationCombinerBoneInfo::configure(zuAnimationState* state, const zuQuaternionf* rotation,
                                            const zuVec3f* translation, int priority)
{
    _animationState = state;
    if (rotation) _constantQuaternion = *rotation;
    if (translation) _constantTranslation = *translation;
    _priority = priority;
}

// ---- pools -------------------------------------------------------------------------------

void zuAnimationCombiner::userRegister()
{
    // userRegister makes both pools in one go, so whichever of takeState and takeBoneInfo comes
    // first also provides for the other.
    boneInfoPool = zuAdopt(zuAnimationCombinerBoneInfoPool::_instantiateFromPool(nullptr));
    statePool = zuAdopt(zuAnimationStatePool::_instantiateFromPool(nullptr));
}

void zuAnimationCombiner::userUnregister()
{
    // After this, giveBack no longer returns anything to a pool, while the next takeState or
    // takeBoneInfo creates the pools again.
    boneInfoPool = nullptr;
    statePool = nullptr;
}

namespace {
zuAnimationState* takeState()
{
    // Creates the pools on demand, so an add works even when userRegister has not run yet.
    if (!zuAnimationCombiner::statePool) zuAnimationCombiner::userRegister();
    return zuAnimationCombiner::statePool->allocate();
}

zuAnimationCombinerBoneInfo* takeBoneInfo()
{
    if (!zuAnimationCombiner::boneInfoPool) zuAnimationCombiner::userRegister();
    return zuAnimationCombiner::boneInfoPool->allocate();
}

// Objects the pools did not hand out (read from a file) are only let go.
void giveBack(zuAnimationCombinerBoneInfo* info)
{
    // Without a pool the info is simply dropped by the list that holds it.
    if (!zuAnimationCombiner::boneInfoPool) return;
    // The key-frame cursor is run-time: the pool's field reset leaves it.
    info->setLastKeyframe(1);
    // Comes last, because the info may be handed out again once the pool has it back.
    zuAnimationCombiner::boneInfoPool->deallocate(info);
}

void giveBack(zuAnimationState* state)
{
    if (zuAnimationCombiner::statePool) zuAnimationCombiner::statePool->deallocate(state);
}

} // namespace

// ---- configuration ----------------------------------------------------------------------------

bool zuAnimationCombiner::configure(zuAnimationHierarchy* h)
{
    // Refused before anything is touched, so a failed call with a null or empty hierarchy leaves
    // the present configuration and its states as they were.
    if (!h || h->getBoneCount() <= 0) return false;
    const int n = h->getBoneCount();
    const int m = h->getBlendMatrixCount();
    // Must run while the old stacks still exist, since it walks them to return each info to its
    // pool. Replacing the stacks first would leave it nothing to walk.
    removeAll();
    _animHierarchy = h;
    _boneInfoListList->removeAll();
    for (int i = 0; i < n; ++i)
        _boneInfoListList->append(
            zuAdopt(zuAnimationCombinerBoneInfoList::_instantiateFromPool(getMemoryPool())).get());
    if (!_boneInfoListBase->setCount(n)) return false;
    // Base 0 suits an empty stack, and addBoneInfo sets it again when the first entry arrives.
    for (int i = 0; i < n; ++i) _boneInfoListBase->set(i, 0);
    invalidateBlendLayout();
    zuSetMemoryRefCount(_animationCacheMatrixArray, n);
    zuSetMemoryRefCount(_resultQuaternionArray, n);
    // Rest translations are used here only when the hierarchy has one for each bone. With 10 bones
    // and 9 translations, every matrix starts as plain identity. addBound is finer and decides
    // bone by bone.
    const bool rest = h->getBoneTranslationCount() >= n;
    for (int i = 0; i < n; ++i) {
        // The update skips bones with an empty stack, so a bone that no animation has driven keeps
        // the matrix written here. That makes this the bone's resting pose and not just a
        // placeholder.
        zuMatrix44f& c = _animationCacheMatrixArray._data[i];
        c.makeIdentity();
        if (rest) {
            const zuVec3f* t = h->getBoneTranslation(i);
            // The translation sits in the fourth row of the matrix.
            c.m[3][0] = t->x;
            c.m[3][1] = t->y;
            c.m[3][2] = t->z;
        }
        _resultQuaternionArray._data[i].makeIdentity();
    }
    // Both arrays go to length 0 first, so nothing computed for the former hierarchy is carried
    // over. It also leaves the blend matrices empty when the new hierarchy has none, because the
    // later call is then skipped.
    zuSetMemoryRefCount(_boneMatrixArray, 0);
    zuSetMemoryRefCount(_blendMatrixArray, 0);
    zuSetMemoryRefCount(_boneMatrixArray, n);
    if (m > 0) zuSetMemoryRefCount(_blendMatrixArray, m);
    // Otherwise an update at the same time as the last one would return early without evaluating.
    _cacheValid = false;
    return true;
}

// ---- adding -----------------------------------------------------------------------------------

zuAnimationCombiner::BlendFields zuAnimationCombiner::blendOf(const zuAnimationTransitionParams* p)
{
    // Null parameters mean from 0 to 1 over duration 0. updateBlendRatio takes a zero duration as
    // already complete, so the ratio is 1 at once. This differs from a state added without any
    // blend fields, which fades in over a third of its animation when no transition definition is
    // found.
    if (!p) return {0.f, 1.f, 0, 0};
    return {p->getStartRatio(), p->getEndRatio(), p->getDuration(), p->getTargetStartTime()};
}

bool zuAnimationCombiner::addWith(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                                  const Priorities& p, bool reflected, const BlendFields* blend)
{
    if (!a || !configured()) return false;
    zuAnimationBinding* b = nullptr;
    // A plain add creates the binding for this hierarchy if the animation has none yet, and fails
    // only if that creation answers 0. A reflected add depends wholly on getReflectedBinding.
    // Either way b is what addBound receives, and addBound refuses a null one.
    if (reflected) {
        if (a->getReflectedBinding(_animHierarchy, b) < 0) return false;
    } else if (a->getBinding(_animHierarchy, b) < 0 && a->createAndAppendNewBinding(_animHierarchy, b) == 0) {
        return false;
    }
    if (!addBound(a, cm, tm, st, p, b)) return false;
    if (blend) {
        // addBound appends exactly one state when it succeeds, so the last state in the list is
        // the one just made. Setting its blend fields after stacking is early enough, as they are
        // first read in an update.
        zuAnimationState* s = _animationStateList->getLast();
        s->setBlendStartRatio(blend->startRatio);
        // The range is stored instead of the end ratio. Going from 0.25 to 1 gives a range of
        // 0.75, and halfway through the blend updateBlendRatio computes 0.25 + 0.75 * 0.5 = 0.625.
        s->setBlendRatioRange(blend->endRatio - blend->startRatio);
        s->setBlendDuration(blend->duration);
        s->setAnimationStartTime(blend->targetStartTime);
        // addBound left 0 here. Any other value makes startTransition skip the search for a
        // transition definition, and startBlend then overwrites the mark with the real start time.
        s->setBlendStartTime(1); // marks explicit blend parameters
    }
    return true;
}

// All add forms end here. Every check is made before the first change, so a refused add leaves the
// state list and the stacks untouched.
bool zuAnimationCombiner::addBound(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                                   const Priorities& p, const zuAnimationBinding* binding)
{
    // A binding maps the bones of one hierarchy to tracks, so one made for another hierarchy would
    // pair bones with the wrong tracks.
    if (!a || !binding || !configured() || binding->getHierarchy() != _animHierarchy) return false;
    const int n = getBoneCount();
    // The stacks are indexed by the binding's bone numbers below, so binding, combiner and stack
    // list must agree on the number of bones.
    if (binding->getBoneCount() != n || _boneInfoListList->getCount() != n) return false;
    // The bones that receive an info, to check the priorities first.
    auto trackOf = [&](int bone) -> zuAnimationTrack* {
        // A negative index means that the animation has no track for this bone. Such a bone gets
        // no info, and its stack stays as it is.
        const int t = binding->getBoneTrackIndex(bone);
        return t < 0 ? nullptr : a->getAnimationTrack(t);
    };
    // A per-bone array holds one value for each animated bone, not for each bone of the hierarchy.
    // If bones 1, 3 and 4 out of 5 have tracks, three values are needed, and those bones take
    // values[0], values[1] and values[2]. Without perBone a single value is enough and serves all
    // of them.
    if (p.kind == Priorities::kArray) {
        int needed = 1;
        if (p.perBone) {
            needed = 0;
            for (int j = 0; j < n; ++j)
                if (trackOf(j)) ++needed;
        }
        if (!p.values || p.count < needed) return false;
    }
    _cacheValid = false;
    // The first state has nothing beneath it to blend with, so the caller's mode is replaced by
    // override. The transition mode stays as passed, but updateAnimStates does not run transitions
    // for an override state.
    if (_animationStateList->getCount() == 0) cm = zuAnimationState::kOverride;
    zuAnimationState* s = takeState();
    s->configure(a, cm, tm, st);
    // Zero marks a state without explicit blend parameters, for which startTransition searches the
    // stacks for a transition definition. addWith changes it when the caller supplied blend
    // values.
    s->setBlendStartTime(0);
    _animationStateList->append(s);

    // Read only for the array kind. For the other kinds it may be null, and the choice below never
    // dereferences it then.
    const int* next = p.values;
    for (int j = 0; j < n; ++j) {
        zuAnimationTrack* track = trackOf(j);
        if (!track) continue;
        const int priority = p.kind == Priorities::kFromAnimation ? a->getPriority()
                             : p.kind == Priorities::kSingle      ? p.single
                                                                  : *next;
        const bool useTranslation = a->getUseAnimationTranslationBool(binding->getBoneTrackIndex(j));
        const int reflect = binding->getBoneReflectionType(j);
        // Null when the hierarchy has no rest translation for this bone, so both branches below
        // must test it.
        const zuVec3f* rest =
            j < _animHierarchy->getBoneTranslationCount() ? _animHierarchy->getBoneTranslation(j) : nullptr;
        zuAnimationCombinerBoneInfo* info = takeBoneInfo();
        // With a source the info is evaluated again while its state plays. If the track's
        // translation is not wanted, the rest translation is stored once here, and evaluation then
        // leaves it alone.
        if (zuTransformSource* source = track->getSource()) {
            info->configure(s, source, priority, useTranslation);
            // Only noted here, because evaluation mirrors each rotation it reads from the source.
            // -1 stands for no reflection and is already the field's default.
            if (reflect != -1) info->setReflect(reflect);
            if (!useTranslation && rest) info->setConstantTranslation(*rest);
        } else {
            const zuVec4f& c = *track->getConstantQuaternion();
            zuQuaternionf q(c.x, c.y, c.z, c.w);
            // Evaluation returns at once for an info without a source, so a constant rotation has
            // to be mirrored now or it would never be.
            if (reflect != -1) q = zuMirrorRotation(q, reflect);
            const zuVec3f none;
            // The order of choice is the track's constant translation if the animation's
            // translation is used, then the bone's rest translation, then a default vector.
            const zuVec3f* translation =
                useTranslation ? track->getConstantTranslation() : (rest ? rest : &none);
            info->configure(s, &q, translation, priority);
        }
        addBoneInfo(info, j);
        // Bones without a track have already left the loop body, so the cursor moves only past
        // values that were used. This matches the way the needed values were counted.
        if (p.kind == Priorities::kArray && p.perBone) ++next;
    }
    return true;
}

// The plain forms pass no blend fields, so their transition is worked out at the state's first
// update from the animations' transition definitions.
bool zuAnimationCombiner::add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st)
{
    return addWith(a, cm, tm, st, animationPriority(), false, nullptr);
}
bool zuAnimationCombiner::add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, int priority)
{
    return addWith(a, cm, tm, st, onePriority(priority), false, nullptr);
}
// Without the flag, the array is read as one priority per animated bone.
bool zuAnimationCombiner::add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                              const int* priorities, int count)
{
    return addWith(a, cm, tm, st, priorityArray(priorities, count, true), false, nullptr);
}
bool zuAnimationCombiner::add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                              const int* priorities, int count, bool perBone)
{
    return addWith(a, cm, tm, st, priorityArray(priorities, count, perBone), false, nullptr);
}
// The caller supplies the binding, so none is looked up or created, and addBound checks that it
// belongs to this hierarchy.
bool zuAnimationCombiner::add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                              const int* priorities, int count, bool perBone,
                              const zuAnimationBinding* binding)
{
    return addBound(a, cm, tm, st, priorityArray(priorities, count, perBone), binding);
}
bool zuAnimationCombiner::addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, bool)
{
    return addWith(a, cm, tm, st, animationPriority(), true, nullptr);
}
bool zuAnimationCombiner::addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                                       int priority)
{
    return addWith(a, cm, tm, st, onePriority(priority), true, nullptr);
}
bool zuAnimationCombiner::addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                                       const int* priorities, int count)
{
    return addWith(a, cm, tm, st, priorityArray(priorities, count, true), true, nullptr);
}
bool zuAnimationCombiner::addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                                       const int* priorities, int count, bool perBone)
{
    return addWith(a, cm, tm, st, priorityArray(priorities, count, perBone), true, nullptr);
}

// Stamps out eight overloads for a name. Priorities come from the animation, one number, an array,
// or an array with the perBone flag, and each of these exists with a parameter object and with
// loose numbers. Since a blend is always passed on, states added this way always count as having
// explicit blend parameters.
#define ZUSG_DYNAMIC_FORMS(Name, reflectedForm)                                                              \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,             \
                                   const zuAnimationTransitionParams* p)                                     \
    {                                                                                                        \
        const BlendFields b = blendOf(p);                                                                    \
        return addWith(a, cm, tm, st, animationPriority(), reflectedForm, &b);                               \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,             \
                                   int priority, const zuAnimationTransitionParams* p)                       \
    {                                                                                                        \
        const BlendFields b = blendOf(p);                                                                    \
        return addWith(a, cm, tm, st, onePriority(priority), reflectedForm, &b);                             \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,             \
                                   const int* priorities, int count, const zuAnimationTransitionParams* p)   \
    {                                                                                                        \
        const BlendFields b = blendOf(p);                                                                    \
        return addWith(a, cm, tm, st, priorityArray(priorities, count, true), reflectedForm, &b);            \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,             \
                                   const int* priorities, int count, bool perBone,                           \
                                   const zuAnimationTransitionParams* p)                                     \
    {                                                                                                        \
        const BlendFields b = blendOf(p);                                                                    \
        return addWith(a, cm, tm, st, priorityArray(priorities, count, perBone), reflectedForm, &b);         \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, float s0,   \
                                   float s1, int64_t d, int64_t start)                                       \
    {                                                                                                        \
        const BlendFields b{s0, s1, d, start};                                                               \
        return addWith(a, cm, tm, st, animationPriority(), reflectedForm, &b);                               \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,             \
                                   int priority, float s0, float s1, int64_t d, int64_t start)               \
    {                                                                                                        \
        const BlendFields b{s0, s1, d, start};                                                               \
        return addWith(a, cm, tm, st, onePriority(priority), reflectedForm, &b);                             \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,             \
                                   const int* priorities, int count, float s0, float s1, int64_t d,          \
                                   int64_t start)                                                            \
    {                                                                                                        \
        const BlendFields b{s0, s1, d, start};                                                               \
        return addWith(a, cm, tm, st, priorityArray(priorities, count, true), reflectedForm, &b);            \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,             \
                                   const int* priorities, int count, bool perBone, float s0, float s1,       \
                                   int64_t d, int64_t start)                                                 \
    {                                                                                                        \
        const BlendFields b{s0, s1, d, start};                                                               \
        return addWith(a, cm, tm, st, priorityArray(priorities, count, perBone), reflectedForm, &b);         \
    }
// The second argument decides which binding addWith looks up. Apart from it, the two families
// behave alike.
ZUSG_DYNAMIC_FORMS(addDynamic, false)
ZUSG_DYNAMIC_FORMS(addDynamicReflected, true)
#undef ZUSG_DYNAMIC_FORMS

#define ZUSG_MANUAL_FORMS(Name, reflectedForm)                                                               \
    bool zuAnimationCombiner::Name(zuAnimation* a, Status st, int64_t start)                                 \
    {                                                                                                        \
        const BlendFields b{0.f, 0.f, 0, start};                                                             \
        return addWith(a, zuAnimationState::kBlend, zuAnimationState::kManual, st, animationPriority(),      \
                       reflectedForm, &b);                                                                   \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, Status st, int priority, int64_t start)                   \
    {                                                                                                        \
        const BlendFields b{0.f, 0.f, 0, start};                                                             \
        return addWith(a, zuAnimationState::kBlend, zuAnimationState::kManual, st, onePriority(priority),    \
                       reflectedForm, &b);                                                                   \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, Status st, const int* priorities, int count,              \
                                   int64_t start)                                                            \
    {                                                                                                        \
        const BlendFields b{0.f, 0.f, 0, start};                                                             \
        return addWith(a, zuAnimationState::kBlend, zuAnimationState::kManual, st,                           \
                       priorityArray(priorities, count, true), reflectedForm, &b);                           \
    }                                                                                                        \
    bool zuAnimationCombiner::Name(zuAnimation* a, Status st, const int* priorities, int count,              \
                                   bool perBone, int64_t start)                                              \
    {                                                                                                        \
        const BlendFields b{0.f, 0.f, 0, start};                                                             \
        return addWith(a, zuAnimationState::kBlend, zuAnimationState::kManual, st,                           \
                       priorityArray(priorities, count, perBone), reflectedForm, &b);                        \
    }
ZUSG_MANUAL_FORMS(addManual, false)
ZUSG_MANUAL_FORMS(addManualReflected, true)
#undef ZUSG_MANUAL_FORMS

// ---- bone-info stacks ------------------------------------------------------------------------

void zuAnimationCombiner::addBoneInfo(zuAnimationCombinerBoneInfo* info, int bone)
{
    // Also covers a base list shorter than the stack list. An info refused here joins no stack.
    if (!info || bone < 0 || bone >= _boneInfoListList->getCount() || bone >= _boneInfoListBase->getCount())
        return;
    zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(bone);
    int base = _boneInfoListBase->get(bone);
    const int oldBase = base;
    int at = list->getCount();
    // An emptied stack may still have the base of its former entries, so the first entry sets it
    // back to 0.
    if (at == 0) {
        list->append(info);
        base = 0;
        _cacheValid = false;
    } else {
        // The test is strictly greater, so a new info goes above those of equal priority. With
        // priorities 1, 3, 3, 5 a new 3 is inserted at index 3, just below the 5. If no entry is
        // greater, it goes on top.
        for (int k = 0; k < list->getCount(); ++k)
            if (list->get(k)->getPriority() > info->getPriority()) {
                at = k;
                break;
            }
        list->insert(at, info);
        // Keeps the base on the same entry when something is inserted at or below it. With base 2,
        // an insertion at 0 moves it to 3, while one at 3 leaves it.
        if (base >= at) ++base;
    }
    zuAnimationState* s = info->getAnimationState();
    const bool overrides = s && s->getCombineMode() == zuAnimationState::kOverride;
    // An override hides all that lies below it, so one that lands above the base becomes the new
    // base. In a stack of priorities 1, 3, 5 with base 1, an override of priority 3 lands at index
    // 2 and the base becomes 2. One that lands below the base changes nothing visible.
    if (overrides && base < at) base = at;
    if (overrides || base != oldBase) _cacheValid = false;
    _boneInfoListBase->set(bone, base);
    invalidateBlendLayout();
}

// Answers the index of the state's first entry, or -1 for a null list or no match. Callers that
// loop over the entries below that index then simply do nothing.
int zuAnimationCombiner::findEntry(const zuAnimationCombinerBoneInfoList* list, const zuAnimationState* s)
{
    for (int k = 0, n = list ? list->getCount() : 0; k < n; ++k)
        if (list->get(k)->getAnimationState() == s) return k;
    return -1;
}

// Searches from the top, because the highest override is the one that counts. For override, blend,
// override, blend the answer is 2. Without any override the lowest entry serves as the base.
int zuAnimationCombiner::baseIndexOf(const zuAnimationCombinerBoneInfoList* list)
{
    for (int k = list ? list->getCount() - 1 : -1; k >= 0; --k) {
        zuAnimationState* s = list->get(k)->getAnimationState();
        if (s && s->getCombineMode() == zuAnimationState::kOverride) return k;
    }
    return 0;
}

// The index is stored unchecked. When the blend layout is rebuilt, a base outside the stack is
// replaced by the one baseIndexOf finds.
void zuAnimationCombiner::setBoneListBase(int bone, int index)
{
    _boneInfoListBase->set(bone, index);
    _cacheValid = false;
    invalidateBlendLayout();
}

// Needed after a state's combine mode changes while its infos are already stacked, for example
// when an ease-in completes and becomes an override. Only insertion and removal adjust the bases
// by themselves.
void zuAnimationCombiner::recomputeBoneListBases()
{
    for (int b = 0, n = _boneInfoListList->getCount(); b < n && b < _boneInfoListBase->getCount(); ++b)
        _boneInfoListBase->set(b, baseIndexOf(_boneInfoListList->get(b)));
    _cacheValid = false;
    invalidateBlendLayout();
}

// ---- removing ----------------------------------------------------------------------------------

void zuAnimationCombiner::releaseToPools(zuAnimationState* s)
{
    // Other states let go of it before it is reset and handed out again.
    for (int i = 0, n = _animationStateList->getCount(); i < n; ++i) {
        // remove has already taken s off the list, so this loop visits only the states that stay.
        zuAnimationState* o = _animationStateList->get(i);
        if (o->getBaseState() == s) o->setBaseState(nullptr);
        if (o->getCycleMatchTargetState() == s) o->setCycleMatchTargetState(nullptr);
    }
    giveBack(s);
}

bool zuAnimationCombiner::remove(zuAnimationState* state)
{
    const int at = state ? _animationStateList->find(state) : -1;
    if (at < 0) return false;
    // The stacks and the state list drop their references below, yet the state is still needed for
    // releaseToPools at the end.
    zuSmartPointer<zuAnimationState> keep(state);
    // Must come before the entries are taken out. endCycleMatchTarget finds the matched states by
    // looking below this state's own entries, and without those it would find none.
    if (state->getIsCycleMatchTarget()) endCycleMatchTarget(state);
    for (int b = 0, n = _boneInfoListList->getCount(); b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int k = findEntry(list, state);
        if (k < 0) continue;
        // Holds the info between its removal from the stack and its return to the pool.
        zuSmartPointer<zuAnimationCombinerBoneInfo> info(list->get(k));
        list->remove(k);
        giveBack(info);
        // Removal can shift the base or take away the override it stood on, so it is searched for
        // again. An empty stack is skipped, as addBoneInfo resets its base.
        if (list->getCount() > 0 && b < _boneInfoListBase->getCount())
            _boneInfoListBase->set(b, baseIndexOf(list));
    }
    _animationStateList->remove(at);
    invalidateBlendLayout();
    releaseToPools(state);
    // A lone state has nothing left to blend over. As an override it is also left out of
    // transitions, in line with update, which evaluates a single state without using its blend
    // ratio.
    if (_animationStateList->getCount() == 1) {
        _animationStateList->get(0)->setCombineMode(zuAnimationState::kOverride);
        recomputeBoneListBases();
    }
    _cacheValid = false;
    return true;
}

// Removes only the first state that plays this animation. One that was added twice needs two
// calls.
bool zuAnimationCombiner::remove(zuAnimation* a) { return remove(getAnimationState(a)); }

bool zuAnimationCombiner::removeAll()
{
    // The lists may be gone already when a graph is taken apart.
    if (!_animationStateList || _animationStateList->getCount() == 0) return false;
    _cacheValid = false;
    invalidateBlendLayout();
    for (int b = 0, n = _boneInfoListList ? _boneInfoListList->getCount() : 0; b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        if (!list) continue;
        // The infos are returned while the list still holds them, and only then is the list
        // cleared.
        for (int k = 0; k < list->getCount(); ++k) giveBack(list->get(k));
        list->removeAll();
    }
    // No references between states need clearing as in releaseToPools, since every state goes at
    // once.
    for (int i = 0; i < _animationStateList->getCount(); ++i) giveBack(_animationStateList->get(i));
    _animationStateList->removeAll();
    return true;
}

void zuAnimationCombiner::userRelease()
{
    // States and bone infos go back to the pools before the fields go.
    removeAll();
    zuAnimationSystem::userRelease();
}

// ---- queries -------------------------------------------------------------------------------------

zuAnimationState* zuAnimationCombiner::getAnimationState(zuAnimation* a) const
{
    // Searches in the order of adding, so the oldest state wins when an animation was added more
    // than once.
    for (int i = 0, n = _animationStateList->getCount(); i < n; ++i)
        if (_animationStateList->get(i)->getAnimation() == a) return _animationStateList->get(i);
    return nullptr;
}

zuAnimationTrack* zuAnimationCombiner::getAnimationTrack(zuAnimation* a, int bone)
{
    return a && _animHierarchy ? a->getAnimationTrack(_animHierarchy, bone) : nullptr;
}

// ---- after a file read ------------------------------------------------------------------------

void zuAnimationCombiner::postFileRead()
{
    zuAnimationSystem::postFileRead();
    invalidateBlendLayout();
    // The loops over states elsewhere use each entry without a null test.
    _animationStateList->removeAllByValue(nullptr);
    const int n = getBoneCount();
    if (n <= 0) {
        // Nothing to drive: no stacks.
        _boneInfoListList->removeAll();
        _boneInfoListBase->truncate(0);
        return;
    }
    // One stack per bone; entries of states the combiner does not hold are
    // dropped, each stack is put back in priority order.
    while (_boneInfoListList->getCount() > n) _boneInfoListList->remove(_boneInfoListList->getCount() - 1);
    for (int b = 0; b < n; ++b) {
        if (b >= _boneInfoListList->getCount())
            _boneInfoListList->append(
                zuAdopt(zuAnimationCombinerBoneInfoList::_instantiateFromPool(getMemoryPool())).get());
        else if (!_boneInfoListList->get(b))
            _boneInfoListList->set(
                b, zuAdopt(zuAnimationCombinerBoneInfoList::_instantiateFromPool(getMemoryPool())).get());
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        // Runs from the top down, so a removal does not shift the entries still to be visited. It
        // also drops repeated entries of one state: with the same state at 0 and 3, findEntry
        // answers 0 for both, so 3 goes and 0 stays.
        for (int k = list->getCount() - 1; k >= 0; --k) {
            zuAnimationCombinerBoneInfo* e = list->get(k);
            if (!e || !e->getAnimationState() || _animationStateList->find(e->getAnimationState()) < 0 ||
                findEntry(list, e->getAnimationState()) != k)
                list->remove(k);
        }
        // Rising order is what addBoneInfo relies on to find the place for a new entry.
        list->sort([](const zuObject* x, const zuObject* y) {
            const int px = static_cast<const zuAnimationCombinerBoneInfo*>(x)->getPriority();
            const int py = static_cast<const zuAnimationCombinerBoneInfo*>(y)->getPriority();
            return px < py ? -1 : (px > py ? 1 : 0);
        });
        const bool rest = b < _animHierarchy->getBoneTranslationCount();
        for (int k = 0; k < list->getCount(); ++k) {
            zuAnimationCombinerBoneInfo* e = list->get(k);
            // Anything outside -1 to 2 is not a known reflection type and is treated as none.
            if (e->getReflect() < -1 || e->getReflect() > 2) e->setReflect(-1);
            // Evaluation never writes the translation of such an entry, so it is taken afresh from
            // the hierarchy, as addBound does. The value that was read might not match the
            // hierarchy's rest pose.
            if (rest && e->getTransformSource() && !e->getUseAnimationTranslation())
                e->setConstantTranslation(*_animHierarchy->getBoneTranslation(b));
        }
    }
    if (!_boneInfoListBase->setCount(n)) return; // refused: the read stops on it
    // The bases that were read are not relied on. They are derived again, because dropping and
    // sorting entries may have moved the overrides.
    recomputeBoneListBases();
    // An array of the right length keeps the matrices it was read with. Only one of another length
    // is resized and set to identity.
    if (_animationCacheMatrixArray._count != n) {
        zuSetMemoryRefCount(_animationCacheMatrixArray, n);
        for (int i = 0; i < n; ++i) _animationCacheMatrixArray._data[i].makeIdentity();
    }
    if (_resultQuaternionArray._count != n) {
        zuSetMemoryRefCount(_resultQuaternionArray, n);
        for (int i = 0; i < n; ++i) _resultQuaternionArray._data[i].makeIdentity();
    }
    if (_boneMatrixArray._count != n) zuSetMemoryRefCount(_boneMatrixArray, n);
    const int m = getBlendMatrixCount();
    if (m > 0 && _blendMatrixArray._count != m) zuSetMemoryRefCount(_blendMatrixArray, m);
    // The flag is itself a stored field and may have been read as true, which would let update
    // return the stored matrices without evaluating.
    _cacheValid = false;
}

// The defaults in these tables are relied on above: addBound sets a reflection only when it is not
// -1, and giveBack restores lastKeyframe to its default of 1 by hand.
ZU_CLASS(zuAnimationSystem, Qel::Core::zuNamedObject, ZU_ABSTRACT, ZU_FIELD(animHierarchy))
ZU_CLASS(zuAnimationCombinerBoneInfo, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(animationState).setting2(),
         ZU_FIELD(transformSource).setting2(), ZU_FIELD(constantQuaternion), ZU_FIELD(constantTranslation),
         ZU_FIELD(priority), ZU_FIELD(useAnimationTranslation),
         ZU_FIELD(lastKeyframe).setDefault(1).runTime(), ZU_FIELD(reflect).setDefault(-1))
ZU_CLASS(zuAnimationCombinerBoneInfoList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimationCombinerBoneInfoListList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimationCombinerBoneInfoPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuAnimationCombiner, zuAnimationSystem, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR,
         ZU_FIELD(boneInfoListList).created().needed(), ZU_FIELD(boneInfoListBase).created().needed(),
         ZU_FIELD(animationStateList).created().needed(), ZU_FIELD(resultQuaternionArray),
         ZU_FIELD(animationCacheMatrixArray), ZU_FIELD(cacheTime), ZU_FIELD(cacheValid),
         ZU_FIELD(hierarchyUpdated).runTime(), ZU_FIELD(boneMatrixArray), ZU_FIELD(blendMatrixArray))
ZU_CLASS(zuAnimationCombinerList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
