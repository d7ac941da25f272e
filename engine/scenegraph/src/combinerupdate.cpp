// The animation combiner per frame: the states' clocks, transitions, blend
// ratios and cycle matching, then one local matrix per bone.
#include <zusg/zuAnimationCombiner.h>
#include <zusg/zuQuaternionBlend.h>
#include <zusg/zuTraversal.h>

#include "mirror.h"
#include "rotationmatrices.h"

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

// The blends of the last updates, by the source of the entry blended over:
// combiners that blend the same rotations with the same weight (actors
// playing the same animations in step) compute each blend once. A memo
// answers only inputs equal bit for bit to the ones it holds.
constexpr size_t kBlendMemoSlots = 512;

zuSlerpMemo& blendMemoOf(zuSlerpMemo* memos, zuAnimationCombinerBoneInfo* above)
{
    const void* key = above->getTransformSource();
    if (!key) key = above;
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
// same entry of its stack (blends); each task with the memo that keeps its
// result (or null) and the entry whose rotation it is (or null).
struct SlerpBatch {
    struct Owner {
        zuSlerpMemo* memo;
        zuAnimationCombinerBoneInfo* entry;
        const zuTransformSequence1_5* sequence;
    };
    std::vector<zuSlerpTask> tasks;
    std::vector<Owner> owners;
    std::vector<zuQuaternionf> results;

    void clear()
    {
        tasks.clear();
        owners.clear();
    }
    // Room for `count` results: the tasks' outputs stay where they are
    // while tasks are added.
    void reserve(size_t count)
    {
        if (results.size() < count) results.resize(count);
    }
    zuSlerpTask& add()
    {
        tasks.push_back({});
        tasks.back().out = &results[tasks.size() - 1];
        return tasks.back();
    }
};

// evaluateEntry without a hint, the search of `sequence` (the entry's
// source when it was laid out) starting from `searchHint` where that gives
// the same values. A spherical interpolation of two keys is added to
// `batch`; the entry's rotation is then written when the batch has run.
void evaluateEntryFrom(zuAnimationCombinerBoneInfo* e, zuTransformSequence1_5* sequence, int32_t& searchHint,
                       int64_t time, SlerpBatch& batch)
{
    if (!sequence || e->getTransformSource() != sequence) {
        evaluateEntry(e, time, false);
        return;
    }
    zuQuaternionf q = *e->getConstantQuaternion();
    zuSlerpTask& task = batch.add();
    int hint = searchHint;
    bool deferred;
    if (e->getUseAnimationTranslation()) {
        zuVec3f v = *e->getConstantTranslation();
        deferred = sequence->evaluateFromOwnHint(q, task, &v, time, hint);
        e->setConstantTranslation(v);
    } else {
        deferred = sequence->evaluateFromOwnHint(q, task, nullptr, time, hint);
    }
    searchHint = hint;
    if (deferred) {
        batch.owners.push_back({nullptr, e, sequence});
        return;
    }
    batch.tasks.pop_back();
    e->setConstantQuaternion(zuMirrorRotation(q, e->getReflect()));
}

// Runs the batch's tasks; each result goes to its memo and, mirrored by
// its reflection, to its entry.
void runBatch(SlerpBatch& batch)
{
    zuSlerpEstimateBatch(batch.tasks.data(), batch.tasks.size());
    for (size_t i = 0; i < batch.tasks.size(); ++i) {
        const zuSlerpTask& task = batch.tasks[i];
        const SlerpBatch::Owner& owner = batch.owners[i];
        if (owner.memo) owner.memo->keep(task);
        if (owner.sequence) owner.sequence->keepRotation(task);
        if (owner.entry)
            owner.entry->setConstantQuaternion(zuMirrorRotation(*task.out, owner.entry->getReflect()));
    }
    batch.clear();
}

// Loads every cache line of an entry: the fields evaluation reads lie past
// its first line.
void prefetchWhole(const zuAnimationCombinerBoneInfo* e)
{
    constexpr size_t kLine = 64;
    const char* p = reinterpret_cast<const char*>(e);
    for (size_t at = 0; at < sizeof(zuAnimationCombinerBoneInfo); at += kLine) __builtin_prefetch(p + at);
    __builtin_prefetch(p + sizeof(zuAnimationCombinerBoneInfo) - 1);
}
} // namespace

// The storage of the blended evaluation: the blend memos, the batch of
// interpolations and the translation of every bone while its stack is
// blended.
struct zuAnimationCombiner::BlendScratch {
    zuSlerpMemo memos[kBlendMemoSlots];
    SlerpBatch batch;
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

void zuAnimationCombiner::evaluateBlended(BlendScratch& scratch)
{
    if (!_blendLayoutValid) rebuildBlendLayout();
    captureStateFrames();
    LayoutEntry* entries = _layoutEntries.data();
    const StateFrame* frames = _stateFrames.data();
    const int bones = int(_layoutBones.size());
    SlerpBatch& batch = scratch.batch;
    batch.reserve(_layoutEntries.size() + size_t(bones));
    // Every entry's key frames, the stacks' entries in order.
    int levels = 0;
    for (int b = 0; b < bones; ++b) {
        const LayoutBone bone = _layoutBones[b];
        levels = std::max(levels, int(bone.count));
        // The next bone's entries are loaded while this bone is evaluated.
        if (b + 1 < bones)
            for (int k = 0, next = _layoutBones[b + 1].first; k < _layoutBones[b + 1].count; ++k)
                prefetchWhole(entries[next + k].info);
        for (int k = 0; k < bone.count; ++k) {
            LayoutEntry& entry = entries[bone.first + k];
            const StateFrame& s = frames[entry.state];
            const bool evaluated =
                k == 0 ? s.status == State::kPlaying || s.isNew
                       : s.status == State::kPlaying || (s.isNew && s.status == State::kPaused);
            if (evaluated)
                evaluateEntryFrom(entry.info, entry.sequence, entry.searchHint, s.localTime, batch);
        }
    }
    runBatch(batch);
    // The blends, one stack level at a time over all bones: each entry above
    // the base over what lies below it, with its state's ratio.
    zuQuaternionf* rotations = _resultQuaternionArray._data;
    if (scratch.translations.size() < size_t(bones)) scratch.translations.resize(size_t(bones));
    zuVec3f* translations = scratch.translations.data();
    for (int b = 0; b < bones; ++b) {
        const LayoutBone bone = _layoutBones[b];
        if (bone.count == 0) continue;
        zuAnimationCombinerBoneInfo* e = entries[bone.first].info;
        rotations[b] = *e->getConstantQuaternion();
        translations[b] = *e->getConstantTranslation();
    }
    zuSlerpMemo* blendMemos = scratch.memos;
    for (int k = 1; k < levels; ++k) {
        for (int b = 0; b < bones; ++b) {
            const LayoutBone bone = _layoutBones[b];
            if (k >= bone.count) continue;
            const LayoutEntry& entry = entries[bone.first + k];
            const StateFrame& sa = frames[entry.state];
            if (sa.status == State::kAwaitingTransitionPoint) continue;
            zuAnimationCombinerBoneInfo* above = entry.info;
            const float w = sa.ratio;
            // zuVec3f::lerp's arithmetic, inline.
            translations[b] = translations[b] + (*above->getConstantTranslation() - translations[b]) * w;
            zuSlerpMemo& memo = blendMemoOf(blendMemos, above);
            const zuQuaternionf& top = *above->getConstantQuaternion();
            if (memo.holds(w, rotations[b], top)) {
                rotations[b] = memo.result;
                continue;
            }
            batch.tasks.push_back({rotations[b], top, w, rotations + b});
            batch.owners.push_back({&memo, nullptr, nullptr});
        }
        runBatch(batch);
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
