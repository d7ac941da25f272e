/*
 * Builds an actor in place of a plain group: the base class makes the group's graph, the actor
 * manager extracts its data from that graph, and the manager's own scene graph then replaces the
 * group's node.
 */
#include <zuexp/zuImpActorBuilder.h>
#include <zuexp/zuImpBuilderUtils.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

namespace Qel::Exp {

// The chain stops at the first step that fails, so no later step runs; a missing manager also
// gives false.
bool zuImpActorBuilder::extractActor()
{
    zuImpActorManager* m = d_actorManager;
    if (!m) return false;
    return m->createAnimationDatabase(d_animationDBName.c_str()) && m->createActorDatabase(getName()) &&
           m->extractSkeleton(d_skeletonName.c_str()) && m->extractAnimation(d_animationName.c_str()) &&
           m->extractSkin(d_appearanceName.c_str()) && m->createActor(d_actorName.c_str());
}

bool zuImpActorBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    if (!zuImpGroupBuilder::createMorvaneGraph()) return false;
    // With no node or no manager the plain group result stands and counts as success.
    if (!_node || !d_actorManager) return true;
    // Must precede extractActor, which passes the manager only names, not the graph.
    d_actorManager->setSceneGraph(_node);
    if (!extractActor()) return false;
    zuSmartPointer<zuNode> actors(d_actorManager->getActorSceneGraph().get());
    resetNodes(actors);
    _node = insertShadow(actors, actors);
    if (_root) {
        _root->appendInfo(d_actorManager->getActorInfo());
        // An unset path is passed as null, not as an empty string.
        _root->appendInfo(d_actorManager->getAnimationDatabase(), d_isEnabledForExternalization,
                          d_isExternalAnimationWritten,
                          d_externalizePath.isNull() ? nullptr : d_externalizePath.c_str());
    }
    return true;
}

ZU_CLASS(zuImpActorBuilder, zuImpGroupBuilder, ZU_CONCRETE,
         ZUEXP_D_FIELD(actorName).setDefault("defaultActor"),
         ZUEXP_D_FIELD(skeletonName).setDefault("defaultSkeleton"),
         ZUEXP_D_FIELD(animationName).setDefault("defaultAnimation"),
         ZUEXP_D_FIELD(appearanceName).setDefault("defaultAppearance"),
         ZUEXP_D_FIELD(animationDBName).setDefault("defaultAnimDB"), ZUEXP_D_FIELD(actorManager).created(),
         ZUEXP_D_FIELD(externalizePath), ZUEXP_D_FIELD(isEnabledForExternalization),
         ZUEXP_D_FIELD(isExternalAnimationWritten).setDefault(true))

} // namespace Qel::Exp
