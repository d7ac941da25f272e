// The older actor builder: a group builder whose built graph (joints and
// skinned geometry) is handed to an actor manager, which extracts the
// skeleton, the animation and the skin by name and makes the actor; the
// builder's node becomes the manager's actor scene graph.
#pragma once

#include <zuexp/zuImpActorManager.h>

namespace Qel::Exp {

class zuImpActorBuilder : public zuImpGroupBuilder {
    ZU_DECLARE_CLASS(zuImpActorBuilder)
public:
    bool createMorvaneGraph() override;
    // The databases, the extractions and the actor through the manager.
    bool extractActor();

    void setActorName(const char* n) { d_actorName = n ? zuStringRef(n) : zuStringRef(); }
    void setSkeletonName(const char* n) { d_skeletonName = n ? zuStringRef(n) : zuStringRef(); }
    void setAnimationName(const char* n) { d_animationName = n ? zuStringRef(n) : zuStringRef(); }
    void setAppearanceName(const char* n) { d_appearanceName = n ? zuStringRef(n) : zuStringRef(); }
    void setAnimationDBName(const char* n) { d_animationDBName = n ? zuStringRef(n) : zuStringRef(); }
    void setAnimationDatabasePath(const char* p) { d_externalizePath = p ? zuStringRef(p) : zuStringRef(); }
    void setEnableForExternalization(bool on) { d_isEnabledForExternalization = on; }
    void setWriteExternalAnimation(bool on) { d_isExternalAnimationWritten = on; }
    const char* getActorName() const { return d_actorName.c_str(); }
    zuImpActorManager* getActorManager() const { return d_actorManager; }

    ZU_FIELD_HANDLE(String, actorName);
    ZU_FIELD_HANDLE(String, skeletonName);
    ZU_FIELD_HANDLE(String, animationName);
    ZU_FIELD_HANDLE(String, appearanceName);
    ZU_FIELD_HANDLE(String, animationDBName);
    ZU_FIELD_HANDLE(ObjectRef, actorManager);
    ZU_FIELD_HANDLE(String, externalizePath);
    ZU_FIELD_HANDLE(Bool, isEnabledForExternalization);
    ZU_FIELD_HANDLE(Bool, isExternalAnimationWritten);

protected:
    zuStringRef d_actorName;
    zuStringRef d_skeletonName;
    zuStringRef d_animationName;
    zuStringRef d_appearanceName;
    zuStringRef d_animationDBName;
    zuSmartPointer<zuImpActorManager> d_actorManager; // created
    zuStringRef d_externalizePath;
    bool d_isEnabledForExternalization;
    bool d_isExternalAnimationWritten;
};

} // namespace Qel::Exp
