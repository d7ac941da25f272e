/*
 * Gives the actors of an actor info new animation combiners built on the same hierarchies.
 * applyInfo walks the actor list, asks rebuild for a replacement the first time it meets a
 * combiner, and collects the replacements in a list that it hands to the info at the end. Actors
 * that shared a combiner before share its replacement afterwards.
 */
#include <zuopt/zuRebindActors.h>

#include <utility>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Sg::zuActor;
using Qel::Sg::zuActorInfo;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationCombiner;
using Qel::Sg::zuAnimationCombinerList;
using State = Qel::Sg::zuAnimationState;

bool zuRebindActors::canOptimize(zuInfo* info) { return zuActorInfo::dynamicCast(info) != nullptr; }

// Returns null only when configure fails. With no current animation, or no usable first state, the
// new combiner comes back without one; otherwise it plays the animation of the first state alone,
// and later states are dropped.
zuSmartPointer<zuAnimationCombiner> zuRebindActors::rebuild(zuAnimationCombiner* old)
{
    zuSmartPointer<zuAnimationCombiner> fresh =
        zuAdopt(zuAnimationCombiner::_instantiateFromPool(getCreationMemoryPool()));
    if (!fresh->configure(old->getAnimationHierarchy())) return nullptr;
    if (old->getCurrentAnimationCount() < 1) return fresh;
    const State* first = old->getAnimationStateList()->get(0);
    zuAnimation* animation = first ? first->getAnimation() : nullptr;
    if (!animation) return fresh;
    fresh->removeAll();
    // The plain add is also the fallback when addReflected reports failure.
    if (!_useReflected || !fresh->addReflected(animation, State::kOverride, State::kNone, State::kPlaying,
                                               animation->getPriority()))
        fresh->add(animation, State::kOverride, State::kNone, State::kPlaying);
    return fresh;
}

bool zuRebindActors::applyInfo(zuInfo* info)
{
    zuActorInfo* actors = zuActorInfo::dynamicCast(info);
    if (!actors) return false;
    zuSmartPointer<zuAnimationCombinerList> combiners =
        zuAdopt(zuAnimationCombinerList::_instantiateFromPool(getCreationMemoryPool()));
    // Old combiner -> its new one, in the order met.
    std::vector<std::pair<zuAnimationCombiner*, zuSmartPointer<zuAnimationCombiner>>> rebound;
    Qel::Sg::zuActorList* list = actors->getActorList();
    for (int i = 0, n = list ? list->getCount() : 0; i < n; ++i) {
        zuActor* actor = list->get(i);
        zuAnimationCombiner* old = actor ? actor->getCombiner() : nullptr;
        if (!old || !old->getAnimationHierarchy()) continue;
        auto found = rebound.begin();
        while (found != rebound.end() && found->first != old) ++found;
        if (found == rebound.end()) {
            zuSmartPointer<zuAnimationCombiner> fresh = rebuild(old);
            // The actor keeps its old combiner. Nothing is recorded, so a later actor with the
            // same combiner tries the rebuild again.
            if (!fresh) continue;
            combiners->append(fresh);
            rebound.emplace_back(old, fresh);
            found = rebound.end() - 1;
        }
        actor->setAnimationSystem(found->second);
    }
    actors->setCombinerList(combiners);
    return true;
}

ZU_CLASS(zuRebindActors, zuOptBase, ZU_CONCRETE, ZU_FIELD(useReflected))

} // namespace Qel::Opt
