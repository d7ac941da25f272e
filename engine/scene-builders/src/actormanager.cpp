/*
 * Builds actors step by step from a scene graph and writes them to files. The steps share one
 * ActorManagerInternal, where each leaves its result for the next: first the animation database,
 * then the actor info that refers to it, then skeleton, animation and skin from the scene graph,
 * then the actors. A step returns false when something it needs has not been made. extractSkin()
 * lets go of the scene graph, so it belongs last among the extractions.
 */
#include <zuexp/zuImpActorManager.h>
#include <zuexp/zuImpBuilderUtils.h>

#include <zusg/zuSceneInfo.h>
#include <zusg/zuSkin.h>

#include <filesystem>
#include <string>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Core::zuZUBFile;
using Qel::Sg::zuActor;
using Qel::Sg::zuActorInfo;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationCombiner;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAppearance;
using Qel::Sg::zuSceneInfo;
using Qel::Sg::zuSkeleton;
using Qel::Sg::zuSkin;

// ---- private state ------------------------------------------------------------------------

void ActorManagerInternal::setObjectName(const char* name, Qel::Core::zuNamedObject* object,
                                         const Qel::Core::zuObjectListBase* list) const
{
    // A null object is ignored. With uniqueNames on, the name may get a suffix, depending on the
    // names in `list`; otherwise it is set as given, and null becomes an empty name.
    if (!object) return;
    if (uniqueNames)
        object->setName(makeUniqueName(name, object, list).c_str());
    else
        object->setName(name ? name : "");
}

bool ActorManagerInternal::makeAppearance(const char* name)
{
    if (!actorInfo) return false;
    appearance = zuAdopt(zuAppearance::_instantiateFromPool(nullptr));
    setObjectName(name, appearance, actorInfo->getAppearanceList());
    appearance->setSkin(skin);
    actorInfo->getAppearanceList()->append(appearance);
    return true;
}

bool ActorManagerInternal::makeCombiner(const char* name)
{
    if (!actorInfo || !skeleton) return false;
    combiner = zuAdopt(zuAnimationCombiner::_instantiateFromPool(nullptr));
    setObjectName(name, combiner, actorInfo->getCombinerList());
    // The combiner is set up for the skeleton held at this moment, so a skeleton extracted later
    // needs a new combiner.
    combiner->configure(skeleton);
    actorInfo->getCombinerList()->append(combiner);
    return true;
}

bool ActorManagerInternal::makeActor(const char* name)
{
    if (!actorInfo || !animation || !skeleton || !skin) return false;
    actor = zuAdopt(zuActor::_instantiateFromPool(nullptr));
    setObjectName(name, actor, actorInfo->getActorList());
    // Read back from the actor, because setObjectName() may have added a suffix. An actor named
    // bob asks for combiner_bob and appearance_bob.
    const std::string actorName = actor->getName();
    // A combiner and an appearance made for this actor only.
    const bool ownCombiner = !combiner;
    const bool ownAppearance = !appearance;
    // makeCombiner() and makeAppearance() leave their results in the shared fields, which the
    // calls below read. Those made here are cleared again at the end, so the next actor gets its
    // own pair.
    if (ownCombiner && !makeCombiner(("combiner_" + actorName).c_str())) return false;
    if (ownAppearance) makeAppearance(("appearance_" + actorName).c_str());
    actor->configure(combiner, database);
    actor->setAppearance(appearance);
    actor->setAnimation(animation);
    // The actor gets a copy of the skin's bound and does not share the box.
    if (Qel::Math::zuAABox* bound = actor->getSkinBound())
        actor->setBound(
            Qel::Math::zuVolume::dynamicCast(bound->createCopyRef(Qel::Core::kCopyShallow).get()));
    actorInfo->getActorList()->append(actor);
    if (ownCombiner) combiner = nullptr;
    if (ownAppearance) appearance = nullptr;
    return true;
}

// ---- manager ------------------------------------------------------------------------------

void zuImpActorManager::userResetFields(bool fromCreation)
{
    // A reset drops everything built so far. d_int must be null or point to a state owned here, as
    // it is deleted before the new one is made.
    zuObject::userResetFields(fromCreation);
    delete d_int;
    d_int = new ActorManagerInternal;
    d_int->manager = this;
}

void zuImpActorManager::userDeallocateFields()
{
    delete d_int;
    // With the pointer at null, later calls find no state and return false, null or an empty
    // group.
    d_int = nullptr;
    zuObject::userDeallocateFields();
}

void zuImpActorManager::setUniqueNames(bool on)
{
    if (d_int) d_int->uniqueNames = on;
}

void zuImpActorManager::setSceneGraph(zuNode* node)
{
    if (d_int) d_int->sceneGraph = node;
}

bool zuImpActorManager::createAnimationDatabase(const char* name)
{
    if (!d_int) return false;
    // An actor info made earlier keeps referring to the former database, so createActorDatabase()
    // has to follow this call.
    d_int->database = zuAdopt(zuAnimationDatabase::_instantiateFromPool(nullptr));
    d_int->database->setName(name ? name : "");
    return true;
}

bool zuImpActorManager::createActorDatabase(const char* name)
{
    if (!d_int) return false;
    d_int->actorInfo = zuAdopt(zuActorInfo::_instantiateFromPool(nullptr));
    d_int->actorInfo->setName(name ? name : "");
    d_int->actorInfo->setAnimationDatabase(d_int->database);
    return true;
}

bool zuImpActorManager::extractSkeleton(const char* name)
{
    if (!d_int || !d_int->database || !d_int->sceneGraph) return false;
    zuAnimationDatabase* database = d_int->database;
    // Skeletons that already have this name are removed first, so extracting again replaces them
    // and does not pile up duplicates. The skeleton held in d_int changes only once a new one has
    // been found.
    removeNamedObjects(database->getSkeletonList(), name);
    zuSmartPointer<zuSkeleton> skeleton;
    if (!database->extractSkeletonFromGraph(d_int->sceneGraph, skeleton, name) || !skeleton) return false;
    d_int->setObjectName(name, skeleton, database->getSkeletonList());
    d_int->skeleton = skeleton;
    return true;
}

bool zuImpActorManager::extractAnimation(const char* name)
{
    // The skeleton is required because the new animation is bound to it below.
    if (!d_int || !d_int->database || !d_int->sceneGraph || !d_int->skeleton) return false;
    zuAnimationDatabase* database = d_int->database;
    removeNamedObjects(database->getAnimationList(), name);
    zuSmartPointer<zuAnimation> animation;
    if (!database->extractAnimationFromGraph(d_int->sceneGraph, animation, name) || !animation) return false;
    d_int->setObjectName(name, animation, database->getAnimationList());
    // Bound before it is stored in d_int, so makeActor() does not pick up an unbound animation.
    animation->bind(d_int->skeleton);
    d_int->animation = animation;
    return true;
}

bool zuImpActorManager::extractSkin(const char* name)
{
    if (!d_int || !d_int->database || !d_int->sceneGraph) return false;
    zuAnimationDatabase* database = d_int->database;
    removeNamedObjects(database->getSkinList(), name);
    zuSmartPointer<zuSkin> skin;
    const bool extracted = database->extractSkinFromGraph(d_int->sceneGraph, skin, name) && skin;
    // Let go on success and on failure alike. Any further extraction needs setSceneGraph() first.
    d_int->sceneGraph = nullptr;
    if (!extracted) return false;
    d_int->setObjectName(name, skin, database->getSkinList());
    d_int->skin = skin;
    return true;
}

bool zuImpActorManager::createActor(const char* name) { return d_int && d_int->makeActor(name); }

zuAnimationDatabase* zuImpActorManager::getAnimationDatabase() const
{
    return d_int ? d_int->database.get() : nullptr;
}

zuActorInfo* zuImpActorManager::getActorInfo() const { return d_int ? d_int->actorInfo.get() : nullptr; }

zuSmartPointer<zuGroup> zuImpActorManager::getActorSceneGraph() const
{
    // A new group on each call; without an actor info it is empty, not null.
    auto group = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
    const zuActorInfo* info = getActorInfo();
    for (int i = 0; info && i < info->getActorList()->getCount(); ++i)
        group->appendChild(info->getActorList()->get(i));
    return group;
}

namespace {

zuSmartPointer<zuSceneInfo> sceneOf(zuNode* graph)
{
    auto scene = zuAdopt(zuSceneInfo::_instantiateFromPool(nullptr));
    // The graph must be set before the update calls, which work from it.
    scene->setSceneGraph(graph);
    scene->updateAnimationTime();
    scene->updateTextureList();
    scene->updateCameraList();
    return scene;
}

} // namespace

bool zuImpActorManager::saveActorDatabase(const char* file)
{
    if (!d_int || !d_int->actorInfo || !file) return false;
    auto zub = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    // The scene holds the actor made last, while the actor info carries all of them.
    zub->appendInfo(sceneOf(d_int->actor));
    zub->appendInfo(d_int->actorInfo);
    return zub->write(file) != 0;
}

bool zuImpActorManager::saveExternalAnimationDatabase(const char* file)
{
    if (!d_int || !d_int->database || !file) return false;
    // Kept even when the write fails, since the combined save below takes its file name from here.
    d_int->externalFile = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    d_int->externalFile->appendInfo(d_int->database);
    return d_int->externalFile->write(file) != 0;
}

bool zuImpActorManager::saveActorDatabaseWithExternalAnimationDatabase(const char* file)
{
    if (!d_int || !d_int->actorInfo || !d_int->database || !file) return false;
    // The animation file is written beside the actor file, under a plain name.
    std::string name = d_int->externalFile
                           ? std::filesystem::path(d_int->externalFile->getFileName()).filename().string()
                           : "";
    // An external file at out/walk.zub gives the name walk.zub. Without an external file, a
    // database named walk gives walk.zub as well.
    if (name.empty()) name = std::string(d_int->database->getName()) + ".zub";
    const std::filesystem::path plain(name);
    // A database named a/walk would give a/walk.zub and is refused here. The names . and .. have
    // no parent path, so they are tested by value.
    if (plain.has_parent_path() || name == "." || name == "..") {
        zuReportWarning("The animation database file name %s is not a plain file name; nothing is written.",
                        name.c_str());
        return false;
    }
    auto animations = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    animations->setFileName(name.c_str());
    animations->appendInfo(d_int->database);
    auto actors = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    // The animation file has only been given a name so far; as a dependent file it is left to the
    // write of the actor file.
    actors->addDependentFile(animations);
    actors->appendInfo(d_int->actorInfo);
    // Unlike saveActorDatabase(), this puts all actors of the info into the scene.
    actors->appendInfo(sceneOf(getActorSceneGraph()));
    return actors->write(file) != 0;
}

ZU_CLASS(zuImpActorManager, zuObject, ZU_CONCRETE, ZUEXP_D_FIELD(int).runTime())

} // namespace Qel::Exp
