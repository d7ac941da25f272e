// The animation combiner per frame: the states' clocks, transitions, blend
// ratios and cycle matching, then one local matrix per bone.
#include <zusg/zuAnimationCombiner.h>
#include <zusg/zuTraversal.h>

#include "mirror.h"
#include "rotationmatrices.h"
#include "slerpestimate.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Qel::Sg {

namespace {
using State = zuAnimationState;

// The definition of `incoming` whose base is `base`, or null.
zuAnimationTransitionDefinition* definitionFrom(const zuAnimation* incoming, const zuAnimation* base)
{
    if (!incoming || !base) return nullptr;
    zuAnimationTransitionDefinitionList* list = incoming->getTransitionDefinitionList();
    for (int i = 0, n = list ? list->getCount() : 0; i < n; ++i) {
        zuAnimationTransitionDefinition* d = list->get(i);
        if (d && d->getBaseAnimation() == base) return d;
    }
    return nullptr;
}

// Blend fields of a state: from the parameters, or without them a fade
// from 0 to 1 over a third of the animation.
void applyBlendParams(State* s, const zuAnimationTransitionParams* p)
{
    if (p) {
        s->setAnimationStartTime(p->getTargetStartTime());
        s->setBlendStartRatio(p->getStartRatio());
        s->setBlendRatioRange(p->getEndRatio() - p->getStartRatio());
        s->setBlendDuration(p->getDuration());
    } else {
        s->setAnimationStartTime(0);
        s->setBlendStartRatio(0.f);
        s->setBlendRatioRange(1.f);
        s->setBlendDuration(s->getAnimationDuration() / 3);
    }
}

// The state's animation starts its blend at t.
void startBlend(State* s, int64_t t)
{
    s->setAnimationTime(s->getAnimationStartTime(), t);
    s->updateLocalTime(t);
    s->setBlendStartTime(t);
    s->setStatus(State::kPlaying);
}

void pauseBaseOfTween(State* s)
{
    if (s->getCombineMode() == State::kTween && s->getBaseState())
        s->getBaseState()->setStatus(State::kPaused);
}

// The next transition point of the base's cycle: the smallest time at or
// after the base's key-frame time in its current cycle, else the smallest
// time in the next cycle (the first in list order among equal times).
// Answers the point and the base's local time at which it comes.
zuAnimationTransitionPoint* nextTransitionPoint(const zuAnimationTransitionDefinition* def, const State* base,
                                                int64_t& baseLocalTime)
{
    zuAnimationTransitionPointList* points = def->getTransitionPointList();
    uint64_t cycle = 0, duration = 0;
    const int64_t keyTime = base->getLocalKeyframeTime(cycle, duration);
    zuAnimationTransitionPoint* ahead = nullptr;
    zuAnimationTransitionPoint* first = nullptr;
    for (int i = 0, n = points->getCount(); i < n; ++i) {
        zuAnimationTransitionPoint* p = points->get(i);
        if (!p) continue;
        const int64_t T = p->getTransitionTime();
        if (!first || T < first->getTransitionTime()) first = p;
        if (T >= keyTime && (!ahead || T < ahead->getTransitionTime())) ahead = p;
    }
    zuAnimationTransitionPoint* chosen = ahead;
    if (!chosen) {
        chosen = first;
        ++cycle;
    }
    if (!chosen) return nullptr;
    const zuAnimation* a = base->getAnimation();
    const int64_t offset = a ? a->getKeyFrameTimeOffset() : 0;
    baseLocalTime = int64_t(cycle) * int64_t(duration) + offset + chosen->getTransitionTime();
    return chosen;
}

// Evaluates a source entry at `time` into its rotation (mirrored by its
// reflection) and, when it takes the animation's translation, translation.
// With `hinted` the entry's key-frame hint is used and kept.
void evaluateEntry(zuAnimationCombinerBoneInfo* e, int64_t time, bool hinted)
{
    zuTransformSource* source = e->getTransformSource();
    if (!source) return;
    zuQuaternionf q = *e->getConstantQuaternion();
    if (e->getUseAnimationTranslation()) {
        zuVec3f v = *e->getConstantTranslation();
        if (hinted) {
            int hint = e->getLastKeyframe();
            source->getQuaternionAndTranslation(q, v, time, hint, nullptr);
            e->setLastKeyframe(hint);
        } else {
            source->getQuaternionAndTranslation(q, v, time);
        }
        e->setConstantTranslation(v);
    } else if (hinted) {
        int hint = e->getLastKeyframe();
        source->getQuaternion(q, time, hint, nullptr);
        e->setLastKeyframe(hint);
    } else {
        source->getQuaternion(q, time);
    }
    e->setConstantQuaternion(zuMirrorRotation(q, e->getReflect()));
}

// The blends of the last updates, by the layout sequence of the entry
// blended over (or the entry without one): combiners that blend the same
// rotations with the same weight (actors playing the same animations in
// step) compute each blend once. A memo answers only inputs equal bit for
// bit to the ones it holds, so the slot chosen changes no result.
constexpr size_t kBlendMemoSlots = 512;

template <class Entry> zuSlerpMemo& blendMemoOf(zuSlerpMemo* memos, const Entry& above)
{
    const void* key = above.sequence;
    if (!key) key = above.info;
    const auto bits = reinterpret_cast<uintptr_t>(key);
    return memos[((bits >> 4) ^ (bits >> 13)) % kBlendMemoSlots];
}

// The entry's source as a plain key-frame sequence whose key times
// increase, or null.
zuTransformSequence1_5* increasingSequenceOf(zuAnimationCombinerBoneInfo* e)
{
    zuTransformSource* source = e->getTransformSource();
    if (!source || source->getType() != zuTransformSequence1_5::getClassMeta()) return nullptr;
    auto* sequence = static_cast<zuTransformSequence1_5*>(source);
    const Qel::Core::zuLongList* times = sequence->getTimeList();
    if (!times) return nullptr;
    const int64_t* t = times->getData();
    for (int i = 1, n = times->getCount(); i < n; ++i)
        if (t[i] < t[i - 1]) return nullptr;
    return sequence;
}

// The spherical interpolations of one update, run together once every
// entry has been evaluated (key frames) or once every bone has reached the
// same entry of its stack (blends). Room for every task is made before an
// update, so the tasks' outputs stay where they are.
struct SlerpBatch {
    // The layout entry whose key rotation a task is, and the reflection of
    // its bone info.
    struct KeyOwner {
        int32_t entry;
        int32_t reflect;
    };
    std::vector<zuSlerpTask> tasks;
    // Per task: its key-frame owner, or the memo that keeps a blend's
    // result.
    std::vector<KeyOwner> keyOwners;
    std::vector<zuSlerpMemo*> memos;
    size_t count = 0;

    void reserve(size_t n)
    {
        if (tasks.size() < n) {
            tasks.resize(n);
            keyOwners.resize(n);
            memos.resize(n);
        }
    }
};

// The update's copy of every layout entry's rotation and translation, in
// layout order: the blends read it instead of the entries.
struct EntryValues {
    std::vector<zuQuaternionf> rotations;
    std::vector<zuVec3f> translations;

    void reserve(size_t n)
    {
        if (rotations.size() < n) {
            rotations.resize(n);
            translations.resize(n);
        }
    }
};

// Loads every cache line of `size` bytes at `object`.
void prefetchBytes(const void* object, size_t size)
{
    constexpr size_t kLine = 64;
    const char* p = static_cast<const char*>(object);
    for (size_t at = 0; at < size; at += kLine) __builtin_prefetch(p + at);
    __builtin_prefetch(p + size - 1);
}

// Loads every cache line of an entry: the fields evaluation reads lie past
// its first line.
void prefetchWhole(const zuAnimationCombinerBoneInfo* e)
{
    prefetchBytes(e, sizeof(zuAnimationCombinerBoneInfo));
}
// The stages of loading ahead what an entry's evaluation reads, in bones
// ahead of the one evaluated (see prefetchKeyStage).
constexpr int kKeyLoadStages = 3;

// Loads one stage ahead of an entry's evaluation: at 3 bones ahead its bone
// info and sequence, at 2 the sequence's time, rotation and translation
// lists, at 1 the keys around its search hint (with the first and last key
// times). Loads read only what the earlier stages brought in;
// loading never changes a value.
template <class Entry> void prefetchKeyStage(const Entry& entry, int ahead)
{
    zuTransformSequence1_5* sequence = entry.sequence;
    if (ahead == 3) {
        prefetchWhole(entry.info);
        if (sequence) prefetchBytes(sequence, sizeof(zuTransformSequence1_5));
        return;
    }
    if (!sequence) return;
    const Qel::Core::zuLongList* times = sequence->getTimeList();
    const zuQuaternionfList* rotations = sequence->zuTransformSequence::getQuaternionList();
    const zuVec3fList* translations = sequence->zuTransformSequence1_5::getTranslationList();
    if (ahead == 2) {
        for (const void* list : {static_cast<const void*>(times), static_cast<const void*>(rotations),
                                 static_cast<const void*>(translations)})
            if (list) __builtin_prefetch(list);
        return;
    }
    if (!times || times->getCount() < 2) return;
    const int n = times->getCount();
    const int key = std::clamp(int(entry.searchHint), 1, n - 1);
    const int64_t* t = times->getData();
    for (const int64_t* p : {t, t + key - 1, t + key, t + n - 1}) __builtin_prefetch(p);
    if (rotations && key < rotations->getCount()) {
        __builtin_prefetch(rotations->getData() + key - 1);
        __builtin_prefetch(rotations->getData() + key);
    }
    if (translations && key < translations->getCount()) {
        __builtin_prefetch(translations->getData() + key - 1);
        __builtin_prefetch(translations->getData() + key);
    }
}
} // namespace

// The storage of the blended evaluation: the blend memos, the batch of
// interpolations and the translation of every bone while its stack is
// blended.
struct zuAnimationCombiner::BlendScratch {
    zuSlerpMemo memos[kBlendMemoSlots];
    SlerpBatch batch;
    EntryValues values;
    std::vector<zuVec3f> translations;
    // The bones whose stacks are not empty.
    std::vector<int> filledBones;
    // Set while an evaluation uses the storage.
    bool busy = false;
};

// ---- transitions ------------------------------------------------------------------------------

zuAnimationState* zuAnimationCombiner::determineBase(zuAnimationState* s,
                                                     zuAnimationTransitionDefinition** out)
{
    zuAnimationState* chosen = nullptr;
    int chosenPriority = 0;
    for (int b = 0, n = _boneInfoListList->getCount(); s && b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int count = list->getCount();
        const int base = b < _boneInfoListBase->getCount() ? _boneInfoListBase->get(b) : 0;
        if (count == 0 || count - 1 < base) continue;
        bool below = false;
        for (int k = count - 1; k >= base && k >= 0; --k) {
            zuAnimationCombinerBoneInfo* e = list->get(k);
            if (!below) {
                below = e->getAnimationState() == s;
                continue;
            }
            const int p = e->getPriority();
            if (chosen && chosenPriority >= p) break;
            zuAnimationState* es = e->getAnimationState();
            if (zuAnimationTransitionDefinition* d =
                    definitionFrom(s->getAnimation(), es ? es->getAnimation() : nullptr)) {
                if (out) *out = d;
                chosen = es;
                chosenPriority = p;
                break;
            }
        }
    }
    return chosen;
}

void zuAnimationCombiner::finishAllBaseStates(zuAnimationState* s)
{
    for (int b = 0, n = _boneInfoListList->getCount(); b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int k = findEntry(list, s);
        for (int i = 0; i < k; ++i)
            if (zuAnimationState* below = list->get(i)->getAnimationState())
                below->setStatus(State::kFinished);
    }
    s->setCombineMode(State::kOverride);
    s->setBaseState(nullptr);
    recomputeBoneListBases();
}

bool zuAnimationCombiner::startTransition(zuAnimationState* s, int64_t t)
{
    if (s->getBlendStartTime() != 0) {
        // Explicit blend parameters (the dynamic and manual forms).
        startBlend(s, t);
        if (s->getCombineMode() == State::kTween) {
            if (zuAnimationState* base = determineBase(s, nullptr)) {
                s->setBaseState(base);
                base->setStatus(State::kPaused);
            } else {
                s->setCombineMode(State::kBlend);
            }
        }
        return true;
    }
    zuAnimationTransitionDefinition* def = nullptr;
    zuAnimationState* base = determineBase(s, &def);
    if (!base || !def) {
        applyBlendParams(s, nullptr);
        startBlend(s, t);
        return false; // its ratio is first computed at the next update
    }
    s->setBaseState(base);
    if (def->getTransitionPointList()->getCount() == 0) {
        applyBlendParams(s, def->getParams());
        startBlend(s, t);
        pauseBaseOfTween(s);
        return true;
    }
    s->setStatus(State::kAwaitingTransitionPoint);
    int64_t when = 0;
    zuAnimationTransitionPoint* p = nextTransitionPoint(def, base, when);
    s->setBaseTransitionTime(when);
    applyBlendParams(s, p ? p->getTransitionParams() : nullptr);
    return true;
}

void zuAnimationCombiner::updateBlendRatio(zuAnimationState* s, int64_t t)
{
    long double f = 1.0L;
    if (s->getBlendDuration() != 0)
        f = (long double)(t - s->getBlendStartTime()) / (long double)s->getBlendDuration();
    if (f > 1.0L) f = 1.0L;
    if (f < 0.0L) f = 0.0L; // a clock set back stays at the blend's start
    float r = s->getBlendStartRatio() + s->getBlendRatioRange() * float(f);
    const TransitionMode tm = s->getTransitionMode();
    if (tm == State::kEaseOut) {
        r = 1.f - r;
        if (r <= 0.f) {
            s->setStatus(State::kFinished);
            s->setBaseState(nullptr);
        }
    } else if (r >= 1.f) {
        if (tm == State::kEaseIn) {
            s->setCombineMode(State::kOverride);
            recomputeBoneListBases();
            s->setBaseState(nullptr);
        } else if (tm == State::kEaseInReplace) {
            if (zuAnimationState* base = s->getBaseState()) {
                s->setCombineMode(State::kOverride);
                recomputeBoneListBases();
                base->setStatus(State::kFinished);
                s->setBaseState(nullptr);
            } else {
                finishAllBaseStates(s);
            }
        } else if (tm == State::kEaseInReplaceAll) {
            finishAllBaseStates(s);
        }
    }
    s->setCurrentBlendRatio(r);
}

int zuAnimationCombiner::updateAnimStates(int64_t t)
{
    const int n = _animationStateList->getCount();
    if (n == 0) return 0;
    // The clocks of running and new states.
    for (int i = 0; i < n; ++i) {
        zuAnimationState* s = _animationStateList->get(i);
        if (s->getStatus() == State::kPlaying || s->getNew()) s->updateLocalTime(t);
    }
    // Transitions and blend ratios.
    for (int i = 0; i < n; ++i) {
        zuAnimationState* s = _animationStateList->get(i);
        const CombineMode cm = s->getCombineMode();
        const TransitionMode tm = s->getTransitionMode();
        if (cm == State::kOverride || s->getStatus() == State::kFinished || tm == State::kManual ||
            tm == State::kNone) {
            if (s->getStatus() == State::kAwaitingTransitionPoint) s->setStatus(State::kPlaying);
            continue;
        }
        if (s->getNew() && !startTransition(s, t)) continue;
        if (s->getStatus() == State::kAwaitingTransitionPoint) {
            zuAnimationState* base = s->getBaseState();
            if (!base || base->getLocalTime() >= s->getBaseTransitionTime()) {
                startBlend(s, t);
                pauseBaseOfTween(s);
            }
        }
        if (s->getStatus() == State::kPlaying) updateBlendRatio(s, t);
    }
    // The common cycle length of each cycle-match target.
    for (int i = 0; i < n; ++i) {
        zuAnimationState* s = _animationStateList->get(i);
        if (s->getIsCycleMatchTarget() && !s->getManualCycleMatch())
            s->setCycleMatchTargetDuration(
                s->getCycleMatchBaseDuration() +
                int64_t(double(s->getCycleMatchDurationRange()) * double(s->getCurrentBlendRatio())));
    }
    // Finished states go; the others play at their matched speeds. A
    // target duration of 0 leaves the speed as it is.
    for (int i = 0; i < _animationStateList->getCount();) {
        zuAnimationState* s = _animationStateList->get(i);
        if (s->getStatus() == State::kFinished) {
            remove(s);
            continue;
        }
        const zuAnimationState* target = s->getIsCycleMatchTarget() ? s : s->getCycleMatchTargetState();
        if (target && target->getCycleMatchTargetDuration() != 0)
            s->setPlaySpeed(float((long double)s->getAnimationDuration() /
                                  (long double)target->getCycleMatchTargetDuration()),
                            t);
        ++i;
    }
    return n;
}

// ---- cycle matching ------------------------------------------------------------------------------

bool zuAnimationCombiner::makeCycleMatchTarget(zuAnimationState* s)
{
    if (!s) return true;
    s->setIsCycleMatchTarget(true);
    s->setCycleMatchDisable(false);
    const int64_t own = s->getAnimationDuration();
    int64_t base = own, range = 0, widest = 0;
    for (int b = 0, n = _boneInfoListList->getCount(); b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int k = findEntry(list, s);
        for (int i = 0; i < k; ++i) {
            zuAnimationState* x = list->get(i)->getAnimationState();
            if (!x || x == s || x->getIsCycleMatchTarget() || x->getCycleMatchTargetState() ||
                x->getCycleMatchDisable())
                continue;
            x->setCycleMatchTargetState(s);
            const int64_t d = x->getAnimationDuration();
            const int64_t diff = std::llabs(d - own);
            if (diff > widest) {
                widest = diff;
                base = d;
                range = own - d;
            }
        }
    }
    s->setCycleMatchBaseDuration(base);
    s->setCycleMatchDurationRange(range);
    return true;
}

bool zuAnimationCombiner::endCycleMatchTarget(zuAnimationState* s)
{
    for (int b = 0, n = _boneInfoListList->getCount(); s && b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int k = findEntry(list, s);
        for (int i = 0; i < k; ++i) {
            zuAnimationState* x = list->get(i)->getAnimationState();
            if (x && x->getCycleMatchTargetState() == s) x->setCycleMatchTargetState(nullptr);
        }
    }
    return true;
}

// ---- evaluation -------------------------------------------------------------------------------------

void zuAnimationCombiner::evaluateSingleState(zuAnimationState* s)
{
    if (!s || !(s->getNew() || s->getStatus() == State::kPlaying)) return;
    const int64_t time = s->getLocalTime();
    for (int b = 0, n = _boneInfoListList->getCount(); b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        if (list->getCount() == 0) continue;
        zuAnimationCombinerBoneInfo* e = list->get(0);
        evaluateEntry(e, time, true);
        zuWriteLocalMatrix(_animationCacheMatrixArray._data[b], *e->getConstantQuaternion(),
                           *e->getConstantTranslation());
    }
}

void zuAnimationCombiner::rebuildBlendLayout()
{
    _layoutEntries.clear();
    _layoutBones.clear();
    _layoutStates.clear();
    for (int b = 0, n = _boneInfoListList->getCount(); b < n; ++b) {
        zuAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int count = list->getCount();
        if (count == 0) {
            _layoutBones.push_back({int32_t(_layoutEntries.size()), 0});
            continue;
        }
        int base = _boneInfoListBase->get(b);
        if (base < 0 || base >= count) {
            base = baseIndexOf(list);
            _boneInfoListBase->set(b, base);
        }
        _layoutBones.push_back({int32_t(_layoutEntries.size()), int32_t(count - base)});
        for (int k = base; k < count; ++k) {
            zuAnimationCombinerBoneInfo* e = list->get(k);
            const zuAnimationState* s = e->getAnimationState();
            int32_t index = 0;
            while (index < int32_t(_layoutStates.size()) && _layoutStates[index] != s) ++index;
            if (index == int32_t(_layoutStates.size())) _layoutStates.push_back(s);
            _layoutEntries.push_back({e, index, increasingSequenceOf(e)});
        }
    }
    _stateFrames.resize(_layoutStates.size());
    _blendLayoutValid = true;
}

void zuAnimationCombiner::captureStateFrames()
{
    for (size_t i = 0; i < _layoutStates.size(); ++i) {
        const State* s = _layoutStates[i];
        // An entry without a state keeps its constant values and blends
        // with ratio 0.
        _stateFrames[i] =
            s ? StateFrame{s->getLocalTime(), s->getCurrentBlendRatio(), s->getStatus(), s->getNew()}
              : StateFrame{0, 0.f, State::kPaused, false};
    }
}

void zuAnimationCombiner::evaluateBlended()
{
    thread_local BlendScratch scratch;
    if (scratch.busy) {
        // An evaluation inside another one (a source that updates a
        // combiner): storage of its own.
        auto nested = std::make_unique<BlendScratch>();
        evaluateBlended(*nested);
        return;
    }
    scratch.busy = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{scratch.busy};
    evaluateBlended(scratch);
}

// The key frames of every layout entry whose state is evaluated, in
// layout order, the rotation and translation of every entry to `values`.
// An entry whose source is its layout sequence searches from its own hint
// and leaves a spherical interpolation the sequence's memo does not hold
// to `batch`; its rotation is then written when the batch has run.
void zuAnimationCombiner::evaluateKeyFrames(BlendScratch& scratch)
{
    LayoutEntry* entries = _layoutEntries.data();
    const StateFrame* frames = _stateFrames.data();
    const int bones = int(_layoutBones.size());
    SlerpBatch& batch = scratch.batch;
    zuQuaternionf* rotations = scratch.values.rotations.data();
    zuVec3f* translations = scratch.values.translations.data();
    batch.count = 0;
    for (int b = 0; b < bones; ++b) {
        const LayoutBone bone = _layoutBones[b];
        // What the entries of the next bones read is loaded while this bone
        // is evaluated: three bones ahead their bone infos and sequences, two
        // ahead the key lists, one ahead the keys around each hint.
        for (int ahead = 1; ahead <= kKeyLoadStages; ++ahead) {
            if (b + ahead >= bones) break;
            const LayoutBone later = _layoutBones[b + ahead];
            for (int k = 0; k < later.count; ++k) prefetchKeyStage(entries[later.first + k], ahead);
        }
        for (int k = 0; k < bone.count; ++k) {
            const int i = bone.first + k;
            LayoutEntry& entry = entries[i];
            zuAnimationCombinerBoneInfo* e = entry.info;
            const StateFrame& s = frames[entry.state];
            const bool evaluated =
                k == 0 ? s.status == State::kPlaying || s.isNew
                       : s.status == State::kPlaying || (s.isNew && s.status == State::kPaused);
            bool deferred = false;
            if (!evaluated) {
                // The entry keeps its values.
            } else if (entry.sequence && e->getTransformSource() == entry.sequence) {
                zuQuaternionf q;
                zuVec3f v;
                zuVec3f* translation = e->getUseAnimationTranslation() ? &v : nullptr;
                zuSlerpTask& task = batch.tasks[batch.count];
                if (!entry.sequence->evaluateInsideHint(q, task, translation, s.localTime, entry.searchHint,
                                                        deferred))
                    deferred = entry.sequence->evaluateFromOwnHint(q, task, translation, s.localTime,
                                                                   entry.searchHint);
                if (translation) e->setConstantTranslation(v);
                if (deferred) {
                    task.out = rotations + i;
                    batch.keyOwners[batch.count++] = {i, e->getReflect()};
                } else {
                    e->setConstantQuaternion(zuMirrorRotation(q, e->getReflect()));
                }
            } else {
                evaluateEntry(e, s.localTime, false);
            }
            if (!deferred) rotations[i] = *e->getConstantQuaternion();
            translations[i] = *e->getConstantTranslation();
        }
    }
    // The interpolations left to the batch; each result goes to its
    // sequence's memo and, mirrored by its reflection, to its entry.
    zuSlerpEstimateBatch(batch.tasks.data(), batch.count);
    for (size_t n = 0; n < batch.count; ++n) {
        const SlerpBatch::KeyOwner owner = batch.keyOwners[n];
        entries[owner.entry].sequence->keepRotation(batch.tasks[n]);
        rotations[owner.entry] = zuMirrorRotation(rotations[owner.entry], owner.reflect);
        entries[owner.entry].info->setConstantQuaternion(rotations[owner.entry]);
    }
}

void zuAnimationCombiner::evaluateBlended(BlendScratch& scratch)
{
    if (!_blendLayoutValid) rebuildBlendLayout();
    captureStateFrames();
    const LayoutEntry* entries = _layoutEntries.data();
    const StateFrame* frames = _stateFrames.data();
    const int bones = int(_layoutBones.size());
    SlerpBatch& batch = scratch.batch;
    batch.reserve(_layoutEntries.size() + size_t(bones));
    scratch.values.reserve(_layoutEntries.size());
    evaluateKeyFrames(scratch);
    const zuQuaternionf* values = scratch.values.rotations.data();
    const zuVec3f* valueTranslations = scratch.values.translations.data();
    // The blends, one stack level at a time over all bones: each entry above
    // the base over what lies below it, with its state's ratio.
    zuQuaternionf* rotations = _resultQuaternionArray._data;
    if (scratch.translations.size() < size_t(bones)) scratch.translations.resize(size_t(bones));
    zuVec3f* translations = scratch.translations.data();
    int levels = 0;
    for (int b = 0; b < bones; ++b) {
        const LayoutBone bone = _layoutBones[b];
        levels = std::max(levels, int(bone.count));
        if (bone.count == 0) continue;
        rotations[b] = values[bone.first];
        translations[b] = valueTranslations[bone.first];
    }
    zuSlerpMemo* blendMemos = scratch.memos;
    for (int k = 1; k < levels; ++k) {
        batch.count = 0;
        for (int b = 0; b < bones; ++b) {
            const LayoutBone bone = _layoutBones[b];
            if (k >= bone.count) continue;
            const int i = bone.first + k;
            const LayoutEntry& entry = entries[i];
            const StateFrame& sa = frames[entry.state];
            if (sa.status == State::kAwaitingTransitionPoint) continue;
            const float w = sa.ratio;
            // zuVec3f::lerp's arithmetic, inline.
            translations[b] = translations[b] + (valueTranslations[i] - translations[b]) * w;
            zuSlerpMemo& memo = blendMemoOf(blendMemos, entry);
            const zuQuaternionf& top = values[i];
            if (memo.holds(w, rotations[b], top)) {
                rotations[b] = memo.result;
                continue;
            }
            batch.tasks[batch.count] = {rotations[b], top, w, rotations + b};
            batch.memos[batch.count++] = &memo;
        }
        zuSlerpEstimateBatch(batch.tasks.data(), batch.count);
        for (size_t n = 0; n < batch.count; ++n) batch.memos[n]->keep(batch.tasks[n]);
    }
    std::vector<int>& filled = scratch.filledBones;
    filled.clear();
    for (int b = 0; b < bones; ++b)
        if (_layoutBones[b].count > 0) filled.push_back(b);
    zuWriteLocalMatrices(_animationCacheMatrixArray._data, rotations, translations, filled.data(),
                         filled.size());
}

zuMatrix44f* zuAnimationCombiner::update(zuTraversal* traversal, zuActor*)
{
    if (!configured()) return nullptr;
    // A hierarchy that gained or lost bones since (an edit made through a
    // database that does not list this combiner): configured again, its
    // states end, as the database's edit does for its own combiners.
    if (_boneInfoListList->getCount() != _animHierarchy->getBoneCount() && !configure(_animHierarchy))
        return nullptr;
    const int64_t t = traversal ? traversal->getTimeAsLong() : 0;
    if (_cacheValid && t == _cacheTime) return _animationCacheMatrixArray._data;
    if (updateAnimStates(t) == 0) return _animationCacheMatrixArray._data;
    const int states = _animationStateList->getCount();
    if (states == 1) {
        zuAnimationState* single = nullptr;
        for (int b = 0, n = _boneInfoListList->getCount(); !single && b < n; ++b)
            if (_boneInfoListList->get(b)->getCount() > 0)
                single = _boneInfoListList->get(b)->get(0)->getAnimationState();
        evaluateSingleState(single);
    } else if (states > 1) {
        evaluateBlended();
    }
    // Every state has now been started and evaluated once.
    for (int i = 0; i < states; ++i) _animationStateList->get(i)->setNew(false);
    _cacheTime = t;
    _cacheValid = true;
    setHierarchyUpdated(false);
    return _animationCacheMatrixArray._data;
}

} // namespace Qel::Sg
