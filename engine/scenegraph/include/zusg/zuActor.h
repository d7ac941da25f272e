// Actors: the scene-graph node of an animated character. When drawn, an
// actor records the model-view and inverse view matrices, lets its
// animation system (normally a combiner) compute the local bone matrices
// for the traversal's time, has the skeleton turn them into bone and blend
// matrices, pushes those as palettes and draws its appearance. Also the
// information object of files that hold actors.
#pragma once

#include <zusg/zuAnimationDatabase.h>
#include <zusg/zuAnimationModifier.h>
#include <zusg/zuAppearance.h>

namespace Qel::Sg {

// The bone and blend matrices are the animation system's unless the actor
// uses its own cache: it does while it has a modifier or is forced to.
// Actors sharing one combiner run the skeleton once per new set of local
// matrices; an actor using its own cache runs it for itself.
class zuActor : public zuGroup {
    ZU_DECLARE_CLASS(zuActor)
public:
    // ---- virtual operations ----
    bool isTransformable() const override { return false; }
    bool isChildrenOrdered() const override { return false; }
    virtual ZU_TRAVERSAL_RETURN traverse(zuCommonTraversal* t);

    // ---- configuration ----
    // Installs the system and sizes the actor's caches by its hierarchy
    // (identity matrices). A null system empties the caches.
    void configure(zuAnimationSystem* system);
    void setAnimationSystem(zuAnimationSystem* system) { configure(system); }
    void configure(zuAnimationSystem* system, zuAnimationDatabase* database);
    // A new combiner on the database's skeleton of that name; false, the
    // actor unchanged, when there is none.
    bool configure(const char* skeleton);
    bool configure(const char* skeleton, zuAnimationDatabase* database);
    bool configured() const { return _boneMatrixCacheArray._data != nullptr; }
    // A new combiner on `skeleton` unless the current one already drives
    // it; false for a null skeleton.
    bool setSkeletonByReference(zuSkeleton* skeleton);
    bool setSkeleton(const char* name);

    // ---- playing animations (false without a combiner) ----
    // Replaces what plays by one animation.
    bool setAnimation(zuAnimation* a);
    bool setAnimation(const char* name);
    // False, and the combiner left as it was, without a mirrored binding.
    bool setAnimationReflected(zuAnimation* a);
    bool setAnimationReflected(const char* name);
    // Cross-fades to the animation; with nothing playing it simply plays
    // and the answer is false.
    bool blendToAnimation(zuAnimation* a);
    bool blendToAnimation(const char* name);
    bool blendToAnimation(zuAnimation* a, float startRatio, float endRatio, int64_t duration,
                          int64_t targetStartTime);
    bool blendToAnimationReflected(zuAnimation* a);
    bool blendToAnimationReflected(const char* name);
    bool blendToAnimationReflected(zuAnimation* a, float startRatio, float endRatio, int64_t duration,
                                   int64_t targetStartTime);

    // ---- per frame ----
    zuMatrix44f* updateAnimationSystem(zuCommonTraversal* t);
    void updateAnimationHierarchy(zuCommonTraversal* t, zuMatrix44f* local);
    void updateAnimation(zuCommonTraversal* t) { updateAnimationHierarchy(t, updateAnimationSystem(t)); }
    void pushMatrixPalettes(zuCommonTraversal* t);
    void popMatrixPalettes(zuCommonTraversal* t);
    // Draws the appearance between the palettes' push and pop.
    ZU_TRAVERSAL_RETURN render(zuCommonTraversal* t);

    // ---- access ----
    zuAnimationSystem* getAnimationSystem() const { return _animationSystem; }
    zuAnimationCombiner* getCombiner() const
    {
        return zuAnimationCombiner::dynamicCast(_animationSystem.get());
    }
    zuAnimationDatabase* getAnimationDatabase() const { return _animationDatabase; }
    void setAnimationDatabase(zuAnimationDatabase* d) { _animationDatabase = d; }
    zuAppearance* getAppearance() const { return _appearance; }
    void setAppearance(zuAppearance* a) { _appearance = a; }
    // False, the appearance kept, when the database has none of that name.
    bool setAppearanceByName(const char* name);
    zuAnimationModifierList* getModifierList() const { return _modifierList; }
    void setModifierList(zuAnimationModifierList* l) { _modifierList = l; }
    void addModifier(zuAnimationModifier* m) { _modifierList->append(m); }
    void removeModifier(zuAnimationModifier* m) { _modifierList->removeAllByValue(m); }
    void removeAllModifiers() { _modifierList->removeAll(); }
    const zuMatrix44f* getTransform() const { return &_transform; }
    void setTransform(const zuMatrix44f* m) { _transform = *m; }
    const zuMatrix44f* getMvmWhenTraversed() const { return &_mvmWhenTraversed; }
    void setMvmWhenTraversed(const zuMatrix44f* m) { _mvmWhenTraversed = *m; }
    const zuMatrix44f* getInverseViewWhenTraversed() const { return &_inverseViewWhenTraversed; }
    void setInverseViewWhenTraversed(const zuMatrix44f* m) { _inverseViewWhenTraversed = *m; }
    bool getUpdate() const { return _update; }
    void setUpdate(bool on) { _update = on; }
    bool getRender() const { return _render; }
    void setRender(bool on) { _render = on; }
    bool getActorCacheUsed() const { return _actorCacheUsed; }
    void setActorCacheUsed(bool on) { _actorCacheUsed = on; }
    bool getForceActorCacheUse() const { return _forceActorCacheUse; }
    void setForceActorCacheUse(bool on) { _forceActorCacheUse = on; }
    // Whether the actor's own cache is to be used now (a modifier, or forced).
    bool wantsActorCache() const { return _forceActorCacheUse || _modifierList->getCount() > 0; }

    int getBoneCount() const { return _animationSystem ? _animationSystem->getBoneCount() : 0; }
    int getJointCount() const { return _animationSystem ? _animationSystem->getJointCount() : 0; }
    int getBlendMatrixCount() const { return _animationSystem ? _animationSystem->getBlendMatrixCount() : 0; }
    zuAnimation* getAnimation(const char* name) const;
    zuSkeleton* getSkeleton(const char* name) const;
    // The bound of the appearance's main skin, or null.
    Qel::Math::zuAABox* getSkinBound() const;

    // The cache arrays when in use (as of the last traversal), else the
    // system's; null without either.
    zuMatrix44f* getBoneMatrixCacheArray() const;
    zuMatrix44f* getBlendMatrixCacheArray() const;
    zuMatrix44f* getBoneMatrix(unsigned int i) const { return getBoneMatrixCacheArray() + i; }
    zuMatrix44f* getBlendMatrix(unsigned int i) const { return getBlendMatrixCacheArray() + i; }
    // False for a bone outside the skeleton.
    bool getBoneMatrixInViewSpace(int i, zuMatrix44f& m) const;
    bool getBoneMatrixInWorldSpace(int i, zuMatrix44f& m) const;

    // Caches sized again for the system's hierarchy.
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, animationSystem);
    ZU_FIELD_HANDLE(MemoryRef, boneMatrixCacheArray);
    ZU_FIELD_HANDLE(MemoryRef, blendMatrixCacheArray);
    ZU_FIELD_HANDLE(ObjectRef, appearance);
    ZU_FIELD_HANDLE(ObjectRef, animationDatabase);
    ZU_FIELD_HANDLE(ObjectRef, modifierList);
    ZU_FIELD_HANDLE(Matrix44f, transform);
    ZU_FIELD_HANDLE(Bool, forceActorCacheUse);
    ZU_FIELD_HANDLE(Bool, actorCacheUsed);
    ZU_FIELD_HANDLE(Matrix44f, mvmWhenTraversed);
    ZU_FIELD_HANDLE(Matrix44f, inverseViewWhenTraversed);
    ZU_FIELD_HANDLE(Bool, update);
    ZU_FIELD_HANDLE(Bool, render);

protected:
    // Sizes the caches when they do not match the hierarchy.
    void sizeCaches();
    bool blendTo(zuAnimation* a, bool reflected, const float* dynamic, int64_t duration, int64_t start);

    zuSmartPointer<zuAnimationSystem> _animationSystem;
    Qel::Core::zuMemoryRef<zuMatrix44f> _boneMatrixCacheArray;
    Qel::Core::zuMemoryRef<zuMatrix44f> _blendMatrixCacheArray;
    zuSmartPointer<zuAppearance> _appearance;
    zuSmartPointer<zuAnimationDatabase> _animationDatabase;
    zuSmartPointer<zuAnimationModifierList> _modifierList;
    zuMatrix44f _transform;
    bool _forceActorCacheUse;
    bool _actorCacheUsed;
    zuMatrix44f _mvmWhenTraversed;
    zuMatrix44f _inverseViewWhenTraversed;
    bool _update;
    bool _render;
};

class zuActorList : public Qel::Core::zuTObjectList<zuActor> {
    ZU_DECLARE_CLASS(zuActorList)
};

// The file-level record of a scene's actors, their database, combiners and
// appearances.
class zuActorInfo : public Qel::Core::zuInfo {
    ZU_DECLARE_CLASS(zuActorInfo)
public:
    zuActor* getActor() const { return _actor; }
    void setActor(zuActor* a) { _actor = a; }
    zuActorList* getActorList() const { return _actorList; }
    void setActorList(zuActorList* l) { _actorList = l; }
    zuAnimationDatabase* getAnimationDatabase() const { return _animationDatabase; }
    void setAnimationDatabase(zuAnimationDatabase* d) { _animationDatabase = d; }
    zuAnimationCombinerList* getCombinerList() const { return _combinerList; }
    void setCombinerList(zuAnimationCombinerList* l) { _combinerList = l; }
    zuAppearanceList* getAppearanceList() const { return _appearanceList; }
    void setAppearanceList(zuAppearanceList* l) { _appearanceList = l; }

    ZU_FIELD_HANDLE(ObjectRef, actor);
    ZU_FIELD_HANDLE(ObjectRef, actorList);
    ZU_FIELD_HANDLE(ObjectRef, animationDatabase);
    ZU_FIELD_HANDLE(ObjectRef, combinerList);
    ZU_FIELD_HANDLE(ObjectRef, appearanceList);

protected:
    zuSmartPointer<zuActor> _actor;
    zuSmartPointer<zuActorList> _actorList;
    zuSmartPointer<zuAnimationDatabase> _animationDatabase;
    zuSmartPointer<zuAnimationCombinerList> _combinerList;
    zuSmartPointer<zuAppearanceList> _appearanceList;
};

class zuActorInfoList : public Qel::Core::zuTObjectList<zuActorInfo> {
    ZU_DECLARE_CLASS(zuActorInfoList)
};

// Render-traversal function: the actor's traverse.
ZU_TRAVERSAL_RETURN zuCommonTraverseActor(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
