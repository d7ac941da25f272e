// Passes that make actors' skinned graphs reachable for graph passes and put
// them back. An actor draws the skinned graph of its appearance's skin, which
// is not among the actor's children, so graph passes do not see it:
// - zuExposeActorSkinGraphs hangs each actor's skinned graph under the actor
//   and disables the animation databases of the file (their skins are now
//   treated as scene geometry);
// - zuHideActorSkinGraphs moves the actors' children back into their skins
//   and enables again the databases that the expose pass disabled;
// - zuOptimizeActorSkinsInScenes does both around a nested optimization
//   script, for the actors of the loaded file's actor infos.
// An actor without an appearance or without a skin is skipped with a
// warning.
#pragma once

#include <zuopt/zuMacroOpt.h>
#include <zusg/zuActor.h>

#include <vector>

namespace Qel::Opt {

class zuExposeActorSkinGraphs : public zuOptBase {
    ZU_DECLARE_CLASS(zuExposeActorSkinGraphs)
public:
    // An animation database joins the optimizer interface's disabled infos
    // (and its list of infos this pass disabled) and counts as done; a
    // scene info gets the default treatment; anything else: false.
    bool applyInfo(zuInfo* info) override;
    // Appends each actor's skinned graph as the actor's last child unless
    // the actor holds it already; true.
    bool apply(zuSmartPointer<zuNode>& root) override;
    bool configure(int) override { return true; }
};

class zuHideActorSkinGraphs : public zuOptBase {
    ZU_DECLARE_CLASS(zuHideActorSkinGraphs)
public:
    // A scene info gets the default treatment; anything else: false.
    bool applyInfo(zuInfo* info) override;
    // A scene info: the test of its graph; anything else: false.
    using zuOptBase::canOptimize;
    bool canOptimize(zuInfo* info) override;
    // Each actor's only child, or a new group holding all its children in
    // order, becomes its skin's skinned graph, and the actor is left
    // without children (an actor without children keeps its skinned graph);
    // true.
    bool apply(zuSmartPointer<zuNode>& root) override;
    // Enables again the databases that the expose pass disabled, last
    // first; other disabled infos stay disabled; true.
    bool configure(int section) override;
};

class zuOptimizeActorSkinsInScenes : public zuMacroOpt {
    ZU_DECLARE_CLASS(zuOptimizeActorSkinsInScenes)
public:
    // Works only through applyToInfos.
    bool applyInfo(zuInfo*) override { return false; }
    using zuMacroOpt::canOptimize;
    bool canOptimize(zuNode*) override { return false; }
    bool canOptimize(zuInfo*) override { return false; }
    // Hangs the skinned graphs of the actor infos' actors under their actors,
    // disables every info that is not a scene info, runs the nested script
    // over the file's infos, moves the children of the actors it exposed
    // back into their skins (an actor whose skin had no graph, or whose
    // children the script removed, gets an empty group) and enables the
    // infos that were not disabled before; the nested run's result. Actors
    // whose graph already hung under them (exposed by an enclosing run) are
    // left to that run.
    bool applyToInfos() override;
};

// The skin of the actor's appearance, or null with a warning naming the
// actor.
Qel::Sg::zuSkin* zuGetActorSkin(Qel::Sg::zuActor* actor);
// The actors of the graph (derived classes count), in walk order.
std::vector<zuSmartPointer<Qel::Sg::zuActor>> zuCollectActors(zuNode* root);
// Appends the actor's skinned graph as its last child unless it holds it;
// true when it was appended.
bool zuExposeActorSkin(Qel::Sg::zuActor* actor);
// Moves the actor's children into its skin: its only child, or a new group
// (from `pool`) holding all of them, becomes the skinned graph; without
// children the skinned graph stays, unless `emptyGroupWhenChildless`.
void zuHideActorSkin(Qel::Sg::zuActor* actor, bool emptyGroupWhenChildless, zuMemoryPool* pool);

} // namespace Qel::Opt
