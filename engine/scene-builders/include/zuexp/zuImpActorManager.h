// The older actor manager: extracts a skeleton, an animation and a skin by
// name from an already built scene graph into an animation database, makes
// actors of them under an actor info, and saves the actor database (with or
// without an external animation database) as ZUB files.
#pragma once

#include <zuexp/zuImpTreeBuilder.h>

#include <zusg/zuActor.h>
#include <zusg/zuAnimationCombiner.h>
#include <zusg/zuAnimationDatabase.h>
#include <zusg/zuAppearance.h>

#include <zucore/zuDirectory.h>

// A field entry of a member named d_<name> (the older builders' members).
#define ZUEXP_D_FIELD(name)                                                                                  \
    ::Qel::Core::zuFieldEntry::make(&_zuX::k_##name, &_zuX::d_##name, "d_" #name, ZU_OFFSETOF(_zuX, d_##name))

namespace Qel::Exp {

class zuImpActorManager;

// The manager's private state.
struct ActorManagerInternal {
    zuImpActorManager* manager = nullptr;
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> database;
    zuSmartPointer<Qel::Sg::zuAnimation> animation;
    zuSmartPointer<Qel::Sg::zuSkeleton> skeleton;
    zuSmartPointer<Qel::Sg::zuSkin> skin;
    zuSmartPointer<zuNode> sceneGraph;
    zuSmartPointer<Qel::Sg::zuActor> actor;
    zuSmartPointer<Qel::Sg::zuActorInfo> actorInfo;
    zuSmartPointer<Qel::Sg::zuAnimationCombiner> combiner;
    zuSmartPointer<Qel::Sg::zuAppearance> appearance;
    zuSmartPointer<Qel::Core::zuZUBFile> externalFile;
    // Extracted objects and actors get names unique in their lists.
    bool uniqueNames = false;

    // The name, made unique against `list` when names are to be unique.
    void setObjectName(const char* name, Qel::Core::zuNamedObject* object,
                       const Qel::Core::zuObjectListBase* list) const;
    bool makeAppearance(const char* name);
    bool makeCombiner(const char* name);
    bool makeActor(const char* name);
};

class zuImpActorManager : public zuObject {
    ZU_DECLARE_CLASS(zuImpActorManager)
public:
    void setSceneGraph(zuNode* node);
    bool createAnimationDatabase(const char* name);
    bool createActorDatabase(const char* name);
    // Each removes the database's objects of that name first; false, with
    // nothing added, when the database or the scene graph (and for the
    // animation the skeleton) is missing or the extraction fails.
    bool extractSkeleton(const char* name);
    bool extractAnimation(const char* name);
    bool extractSkin(const char* name);
    bool createActor(const char* name);
    Qel::Sg::zuAnimationDatabase* getAnimationDatabase() const;
    Qel::Sg::zuActorInfo* getActorInfo() const;
    // A new group of every actor of the actor info.
    zuSmartPointer<zuGroup> getActorSceneGraph() const;
    // The last actor under a scene info, with the actor info; false without
    // an actor info or when the file cannot be written.
    bool saveActorDatabase(const char* file);
    bool saveExternalAnimationDatabase(const char* file);
    // The actor info and a scene of every actor, with the animation database
    // in a file of its own beside it (named after the external file last
    // saved, else after the database).
    bool saveActorDatabaseWithExternalAnimationDatabase(const char* file);
    void setUniqueNames(bool on);
    ActorManagerInternal* getInternal() const { return d_int; }

    void userResetFields(bool fromCreation) override;
    void userDeallocateFields() override;

    ZU_FIELD_HANDLE(RawRef, int);

protected:
    ActorManagerInternal* d_int; // not persistent
};

} // namespace Qel::Exp
