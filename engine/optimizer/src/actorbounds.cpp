/*
 * Gives actors a bounding box that encloses the places their bones reach while the animations
 * play. Actor infos and animation databases arrive one at a time through applyInfo; each is paired
 * at once with the infos of the other kind met so far and then remembered, so the order of arrival
 * does not matter. For a pair, a temporary combiner poses the actor at fixed time steps, and the
 * bone positions extend the box held as the actor's bound. configure empties both memories and has
 * to run before the first info of a run.
 */
#include <zuopt/zuCreateActorBounds.h>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Math::zuAABox;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;
using Qel::Sg::zuActor;
using Qel::Sg::zuActorInfo;
using Qel::Sg::zuActorInfoList;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationCombiner;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAnimationDatabaseList;
using Qel::Sg::zuAnimationSystem;

namespace {

// The actor's box; a new empty one (any point extends it) when it has none
// or a bound of another kind.
zuAABox* boxOf(zuActor* actor)
{
    // A bound that is already a box goes on growing, which lets several animations add up in one
    // box. The new box starts inside out, its minimum at 1e20 and its maximum at -1e20, so the
    // first point sets both corners.
    if (zuAABox* box = zuAABox::dynamicCast(actor->getBound())) return box;
    zuSmartPointer<zuAABox> box = zuAdopt(zuAABox::_instantiateFromPool(actor->getMemoryPool()));
    box->set(zuVec3f(1e20f, 1e20f, 1e20f), zuVec3f(-1e20f, -1e20f, -1e20f));
    actor->setBound(box);
    return box;
}

// Every actor of the info's actor list.
template <class F> void forEachActor(zuActorInfo* info, F&& f)
{
    if (!info) return;
    if (Qel::Sg::zuActorList* actors = info->getActorList())
        for (int i = 0, n = actors->getCount(); i < n; ++i)
            if (zuActor* actor = actors->get(i)) f(actor);
}

} // namespace

// Seconds become whole nanoseconds, cut towards zero: the default 0.2f gives 200000002, and a rate
// of 1e-10 gives 0.
int64_t zuCreateActorBounds::sampleStep(float sampleRate) { return int64_t(double(sampleRate) * 1e9); }

bool zuCreateActorBounds::canOptimize(zuInfo* info)
{
    return zuAnimationDatabase::dynamicCast(info) || zuActorInfo::dynamicCast(info);
}

bool zuCreateActorBounds::configure(int)
{
    // A step of 0 would keep the sampling loop at time 0 for good, so such a rate is refused here
    // and tested once more before sampling.
    if (sampleStep(_sampleRate) < 1) {
        printf("  ERROR : sampleRate %g is below one nanosecond. No operation.\n", double(_sampleRate));
        return false;
    }
    _traversal = zuAdopt(Qel::Sg::zuCommonTraversal::_instantiateFromPool(getCreationMemoryPool()));
    _actorInfoList->removeAll();
    _animationDatabaseList->removeAll();
    return true;
}

bool zuCreateActorBounds::applyInfo(zuInfo* info)
{
    // Pairing comes before remembering. With database D1, actors A and database D2 arriving in
    // that order, A meets D1 on its own arrival and D2 on that of D2, so both pairs are handled
    // once.
    if (zuAnimationDatabase* database = zuAnimationDatabase::dynamicCast(info)) {
        applyAnimDBToAllActors(database, _actorInfoList);
        _animationDatabaseList->append(database);
        return true;
    }
    if (zuActorInfo* actors = zuActorInfo::dynamicCast(info)) {
        // Old bounds go before the first animation is applied; otherwise the new boxes would also
        // enclose whatever the old ones did.
        removeBounds(actors);
        applyActorToAllAnimDBs(actors, _animationDatabaseList);
        _actorInfoList->append(actors);
        return true;
    }
    return false;
}

void zuCreateActorBounds::removeBounds(zuActorInfo* info)
{
    forEachActor(info, [](zuActor* actor) { actor->setBound(nullptr); });
}

void zuCreateActorBounds::applyAnimDBToAllActors(zuAnimationDatabase* database, zuActorInfoList* infos)
{
    if (!database || !infos) return;
    Qel::Sg::zuAnimationList* animations = database->getAnimationList();
    for (int i = 0, n = infos->getCount(); i < n; ++i)
        forEachActor(infos->get(i), [&](zuActor* actor) {
            for (int a = 0, count = animations->getCount(); a < count; ++a)
                if (zuAnimation* animation = animations->get(a))
                    extendActorBoundByAnimation(actor, animation);
        });
}

void zuCreateActorBounds::applyActorToAllAnimDBs(zuActorInfo* info, zuAnimationDatabaseList* databases)
{
    if (!info || !databases) return;
    for (int d = 0, n = databases->getCount(); d < n; ++d) {
        zuAnimationDatabase* database = databases->get(d);
        if (!database) continue;
        Qel::Sg::zuAnimationList* animations = database->getAnimationList();
        for (int a = 0, count = animations->getCount(); a < count; ++a)
            if (zuAnimation* animation = animations->get(a))
                forEachActor(info, [&](zuActor* actor) { extendActorBoundByAnimation(actor, animation); });
    }
}

void zuCreateActorBounds::extendActorBoundByAnimation(zuActor* actor, zuAnimation* animation)
{
    if (!actor || !animation) return;
    zuAABox* box = boxOf(actor);
    // The smart pointer keeps the actor's own animation system alive while the temporary combiner
    // stands in its place; system and cache flag are put back after sampling.
    zuSmartPointer<zuAnimationSystem> kept = actor->getAnimationSystem();
    const bool keptCacheUsed = actor->getActorCacheUsed();
    const int64_t step = sampleStep(_sampleRate);
    Qel::Sg::zuAnimationHierarchy* hierarchy = kept ? kept->getAnimationHierarchy() : nullptr;
    if (!_traversal)
        _traversal = zuAdopt(Qel::Sg::zuCommonTraversal::_instantiateFromPool(getCreationMemoryPool()));

    zuSmartPointer<zuAnimationCombiner> combiner =
        zuAdopt(zuAnimationCombiner::_instantiateFromPool(getCreationMemoryPool()));
    if (hierarchy && step >= 1 && combiner->configure(hierarchy)) {
        // Installing the combiner sizes the actor's caches (identity); the
        // combiner starts each bone at its rest pose, so that bones the
        // animation does not drive stay in place.
        actor->setAnimationSystem(combiner);
        actor->setAnimation(animation);
        const int64_t duration = animation->getDuration();
        // Samples lie at 0, step, 2 * step and so on below the duration. One second at the default
        // rate gives five, the last at 800000008 ns; a duration of 0 gives none.
        for (int64_t t = 0; t < duration; t += step) {
            actor->setActorCacheUsed(false);
            _traversal->setUserTimeState(true);
            _traversal->setTimeAsLong(t);
            actor->updateAnimation(_traversal);
            const zuMatrix44f* bones = actor->getBoneMatrixCacheArray();
            // Bone 0 adds no point. The points are bone origins, not skin vertices, so skin
            // reaching beyond the bones needs a scale factor above 1.
            for (int b = 1, n = actor->getBoneCount(); bones && b < n; ++b)
                box->extendBy(bones[b].getTranslation());
        }
        actor->setAnimationSystem(kept);
        actor->setActorCacheUsed(keptCacheUsed);
    }
    // Both corners are multiplied, so the box is scaled about the origin and not about its centre:
    // with factor 1.5, -1..3 becomes -1.5..4.5.
    box->set(box->getMin() * _scaleFactor, box->getMax() * _scaleFactor);
}

std::span<const Qel::Opt::zuFieldRange> zuCreateActorBounds::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::above("_sampleRate", 0),
                                               zuFieldRange::above("_scaleFactor", 0)};
    return kRanges;
}

// The two lists are made together with the object, so configure can empty them without a null
// test; the traversal is not, hence the test before sampling.
ZU_CLASS(zuCreateActorBounds, zuOptBase, ZU_CONCRETE, ZU_FIELD(traversal), ZU_FIELD(actorInfoList).created(),
         ZU_FIELD(animationDatabaseList).created(), ZU_FIELD(sampleRate).setDefault(0.2f),
         ZU_FIELD(scaleFactor).setDefault(1.0f))

} // namespace Qel::Opt
