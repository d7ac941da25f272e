/*
 * Moves an actor's skinned graph from its skin into the actor's child list and back, so that a
 * walk over the scene graph can reach it in between. The expose optimizer appends the graph as a
 * child, and the hide optimizer later turns the children into the skin's graph again. Both use the
 * exposed-info list of the optimizer interface to track which animation databases to enable again.
 * The macro optimizer does the same round trip itself, around a nested script and for the actors
 * of the file's actor infos, with its own record of what to restore.
 */
#include <zuopt/zuActorSkinGraphs.h>
#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuOptManager.h>

#include <zucore/zuReport.h>
#include <zusg/zuAppearance.h>
#include <zusg/zuSkin.h>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Sg::zuActor;
using Qel::Sg::zuActorInfo;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuGroup;
using Qel::Sg::zuSkin;

// ---- one actor -------------------------------------------------------------------

Qel::Sg::zuSkin* zuGetActorSkin(zuActor* actor)
{
    if (!actor) return nullptr;
    zuSkin* skin = actor->getAppearance() ? actor->getAppearance()->getSkin() : nullptr;
    if (!skin)
        zuReportWarning("actor \"%s\" has no %s: its skinned graph is left alone", actor->getName(),
                        actor->getAppearance() ? "skin" : "appearance");
    return skin;
}

// The walk ends before the caller changes an actor, so adding or removing children cannot disturb
// the iterator.
std::vector<zuSmartPointer<zuActor>> zuCollectActors(zuNode* root)
{
    std::vector<zuSmartPointer<zuActor>> actors;
    zuSmartPointer<zuIterateGraph> it = zuAdopt(zuIterateGraph::_instantiate());
    for (zuNode* n = it->begin(root); n; n = it->getNext())
        if (zuActor* actor = zuActor::dynamicCast(n)) actors.emplace_back(actor);
    return actors;
}

// Without an actor, skin or graph the result is false before the actor is dereferenced, and a
// graph that is already a child is not appended twice.
bool zuExposeActorSkin(zuActor* actor)
{
    zuSkin* skin = zuGetActorSkin(actor);
    zuNode* graph = skin ? skin->getSkinnedGraph() : nullptr;
    return graph && actor->getChild(graph) < 0 && actor->appendChild(graph) > 0;
}

// A single child becomes the skinned graph directly, while three are wrapped, in order, in a new
// group from the pool. With no children the skin keeps its old graph unless the flag asks for an
// empty group. The children are removed last because the steps before read them from the actor.
void zuHideActorSkin(zuActor* actor, bool emptyGroupWhenChildless, zuMemoryPool* pool)
{
    zuSkin* skin = zuGetActorSkin(actor);
    if (!skin) return;
    int count = actor->getChildCount();
    if (count == 1) {
        skin->setSkinnedGraph(actor->getChild(0));
    } else if (count > 1 || emptyGroupWhenChildless) {
        zuSmartPointer<zuGroup> group = zuAdopt(zuGroup::_instantiateFromPool(pool));
        for (int i = 0; i < count; ++i) group->appendChild(actor->getChild(i));
        skin->setSkinnedGraph(group);
    }
    while (actor->getChildCount() > 0) actor->removeChild(0);
}

// ---- expose --------------------------------------------------------------------

bool zuExposeActorSkinGraphs::applyInfo(zuInfo* info)
{
    if (zuAnimationDatabase::dynamicCast(info)) {
        if (!_optInterface) return false;
        // A database that was disabled already stays off the list, so configure() of the hide
        // optimizer will not enable it.
        if (!_optInterface->infoIsDisabled(info)) {
            _optInterface->disableInfo(info);
            _optInterface->getExposedInfos()->append(info);
        }
        return true;
    }
    if (zuSceneInfo* scene = zuSceneInfo::dynamicCast(info)) return defaultApplySceneInfo(scene, this);
    return false;
}

bool zuExposeActorSkinGraphs::apply(zuSmartPointer<zuNode>& root)
{
    for (auto& actor : zuCollectActors(root)) zuExposeActorSkin(actor);
    return true;
}

// ---- hide ----------------------------------------------------------------------

bool zuHideActorSkinGraphs::applyInfo(zuInfo* info)
{
    zuSceneInfo* scene = zuSceneInfo::dynamicCast(info);
    return scene && defaultApplySceneInfo(scene, this);
}

bool zuHideActorSkinGraphs::canOptimize(zuInfo* info)
{
    zuSceneInfo* scene = zuSceneInfo::dynamicCast(info);
    return scene && canOptimize(scene->getSceneGraph());
}

bool zuHideActorSkinGraphs::apply(zuSmartPointer<zuNode>& root)
{
    for (auto& actor : zuCollectActors(root)) zuHideActorSkin(actor, false, getCreationMemoryPool());
    return true;
}

bool zuHideActorSkinGraphs::configure(int)
{
    if (!_optInterface) return true;
    Qel::Core::zuInfoList* exposed = _optInterface->getExposedInfos();
    // Going from the end down, a removal cannot shift entries still to be visited: three entries
    // are handled as 2, 1, 0.
    for (int i = exposed->getCount() - 1; i >= 0; --i) {
        _optInterface->enableInfo(exposed->get(i));
        exposed->remove(i);
    }
    return true;
}

// ---- expose, nested script, hide ------------------------------------------------

namespace {
// The actors of an actor info.
template <class Fn> void forEachActor(zuActorInfo* info, Fn fn)
{
    Qel::Sg::zuActorList* actors = info->getActorList();
    for (int i = 0; actors && i < actors->getCount(); ++i)
        if (zuActor* actor = actors->get(i)) fn(actor);
}
} // namespace

bool zuOptimizeActorSkinsInScenes::applyToInfos()
{
    if (!_optInterface) return false;
    zuFileInfo* file = _optInterface->getFile();
    // The file's infos as they are now (the nested script may add infos).
    std::vector<zuSmartPointer<zuInfo>> infos;
    for (int i = 0; file && file->getInfoList() && i < file->getInfoList()->getCount(); ++i)
        if (zuInfo* info = file->getInfoList()->get(i)) infos.emplace_back(info);
    // The actors this run exposes (or whose skin has no graph), to hide after.
    std::vector<zuSmartPointer<zuActor>> exposed;
    // Whether each info that is not a scene info was disabled before.
    std::vector<bool> wasDisabled(infos.size(), false);
    for (size_t i = 0; i < infos.size(); ++i) {
        if (auto* actorInfo = zuActorInfo::dynamicCast(infos[i].get()))
            forEachActor(actorInfo, [&exposed](zuActor* actor) {
                zuSkin* skin = zuGetActorSkin(actor);
                // An actor that already had the graph as a child is not recorded, so its children
                // stay in place after the run.
                if (skin && (!skin->getSkinnedGraph() || zuExposeActorSkin(actor)))
                    exposed.emplace_back(actor);
            });
        if (zuSceneInfo::dynamicCast(infos[i].get())) continue;
        // Kept per index so that the last loop enables only what this one disabled; both loops
        // pass over scene infos.
        wasDisabled[i] = _optInterface->infoIsDisabled(infos[i]);
        if (!wasDisabled[i]) _optInterface->disableInfo(infos[i]);
    }
    bool result = runNestedScript(
        [this](zuOptManager* opt) { return opt->apply(static_cast<zuInfo*>(nullptr), runLoad()); });
    // With true, an actor left childless by the script gets an empty group, where false would keep
    // the graph from before the script. This and the loop below run whatever the script returned.
    for (auto& actor : exposed) zuHideActorSkin(actor, true, getCreationMemoryPool());
    for (size_t i = 0; i < infos.size(); ++i)
        if (!zuSceneInfo::dynamicCast(infos[i].get()) && !wasDisabled[i]) _optInterface->enableInfo(infos[i]);
    return result;
}

ZU_CLASS(zuExposeActorSkinGraphs, zuOptBase, ZU_CONCRETE)
ZU_CLASS(zuHideActorSkinGraphs, zuOptBase, ZU_CONCRETE)
ZU_CLASS(zuOptimizeActorSkinsInScenes, zuMacroOpt, ZU_CONCRETE)

} // namespace Qel::Opt
