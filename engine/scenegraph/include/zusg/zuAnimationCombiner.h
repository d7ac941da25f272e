// Animation systems and the animation combiner: several animations played
// at once, one priority-ordered stack of bone infos per bone, blended into
// one local matrix per bone for a traversal's time.
#pragma once

#include <zusg/zuAnimationState.h>

#include <vector>

namespace Qel::Sg {

class zuActor;
class zuTraversal;

// Drives a bone hierarchy: one local matrix per bone for a time.
class zuAnimationSystem : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuAnimationSystem)
public:
    // ---- virtual operations added after zuObject's, in slot order ----
    virtual bool configured() const { return _animHierarchy != nullptr; }
    virtual zuMatrix44f* update(zuTraversal* traversal, zuActor* actor) = 0;
    virtual bool getHierarchyUpdated() const = 0;
    virtual void setHierarchyUpdated(bool on) = 0;
    virtual zuMatrix44f* getBoneMatrixArray() = 0;
    virtual zuMatrix44f* getBoneMatrix(unsigned int i) = 0;
    virtual zuMatrix44f* getBlendMatrixArray() = 0;
    virtual zuMatrix44f* getBlendMatrix(unsigned int i) = 0;

    zuAnimationHierarchy* getAnimationHierarchy() const { return _animHierarchy; }
    zuAnimationHierarchy* getSkeleton() const { return _animHierarchy; }
    // 0 without a hierarchy.
    int getBoneCount() const { return _animHierarchy ? _animHierarchy->getBoneCount() : 0; }
    int getJointCount() const { return _animHierarchy ? _animHierarchy->getJointCount() : 0; }
    // The size of the blend-matrix arrays (0 without a hierarchy).
    int getBlendMatrixCount() const { return _animHierarchy ? _animHierarchy->getBlendMatrixCount() : 0; }

    ZU_FIELD_HANDLE(ObjectRef, animHierarchy);

protected:
    zuSmartPointer<zuAnimationHierarchy> _animHierarchy;
};

// One state's contribution to one bone: a track's source (or a constant
// rotation and translation), the priority in the bone's stack and the
// reflection of the binding (-1 none, else a ReflectionType).
class zuAnimationCombinerBoneInfo : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationCombinerBoneInfo)
public:
    // A track with a source.
    void configure(zuAnimationState* state, zuTransformSource* source, int priority,
                   bool useAnimationTranslation);
    // A constant track: copies of the rotation and translation; the source
    // and the translation flag are left as they are.
    void configure(zuAnimationState* state, const zuQuaternionf* rotation, const zuVec3f* translation,
                   int priority);

    zuAnimationState* getAnimationState() const { return _animationState; }
    void setAnimationState(zuAnimationState* s) { _animationState = s; }
    zuTransformSource* getTransformSource() const { return _transformSource; }
    void setTransformSource(zuTransformSource* s) { _transformSource = s; }
    zuQuaternionf* getConstantQuaternion() { return &_constantQuaternion; }
    void setConstantQuaternion(const zuQuaternionf& q) { _constantQuaternion = q; }
    zuVec3f* getConstantTranslation() { return &_constantTranslation; }
    void setConstantTranslation(const zuVec3f& v) { _constantTranslation = v; }
    void setConstantTranslation(float x, float y, float z) { _constantTranslation = zuVec3f(x, y, z); }
    int getPriority() const { return _priority; }
    void setPriority(int p) { _priority = p; }
    bool getUseAnimationTranslation() const { return _useAnimationTranslation; }
    void setUseAnimationTranslation(bool on) { _useAnimationTranslation = on; }
    int getLastKeyframe() const { return _lastKeyframe; }
    void setLastKeyframe(int k) { _lastKeyframe = k; }
    int getReflect() const { return _reflect; }
    void setReflect(int r) { _reflect = r; }

    ZU_FIELD_HANDLE(ObjectRef, animationState);
    ZU_FIELD_HANDLE(ObjectRef, transformSource);
    ZU_FIELD_HANDLE(Vec4f, constantQuaternion);
    ZU_FIELD_HANDLE(Vec3f, constantTranslation);
    ZU_FIELD_HANDLE(Int, priority);
    ZU_FIELD_HANDLE(Bool, useAnimationTranslation);
    ZU_FIELD_HANDLE(Int, lastKeyframe);
    ZU_FIELD_HANDLE(Int, reflect);

protected:
    zuSmartPointer<zuAnimationState> _animationState;
    zuSmartPointer<zuTransformSource> _transformSource;
    zuQuaternionf _constantQuaternion;
    zuVec3f _constantTranslation;
    int32_t _priority;
    bool _useAnimationTranslation;
    int32_t _lastKeyframe;
    int32_t _reflect;
};

// One bone's stack, in ascending priority (equal priorities in the order
// they were added).
class zuAnimationCombinerBoneInfoList : public Qel::Core::zuTObjectList<zuAnimationCombinerBoneInfo> {
    ZU_DECLARE_CLASS(zuAnimationCombinerBoneInfoList)
};

class zuAnimationCombinerBoneInfoListList : public Qel::Core::zuTObjectList<zuAnimationCombinerBoneInfoList> {
    ZU_DECLARE_CLASS(zuAnimationCombinerBoneInfoListList)
};

class zuAnimationCombinerBoneInfoPool : public zuTObjectPool<zuAnimationCombinerBoneInfo> {
    ZU_DECLARE_CLASS(zuAnimationCombinerBoneInfoPool)
};

// For every bone the topmost entry whose state overrides (kOverride) is the
// bone's base (its index in `_boneInfoListBase`); every entry above it is
// blended over the result with its state's ratio (slerp of the rotation,
// lerp of the translation). States and bone infos come from the class-wide
// pools and go back to them.
class zuAnimationCombiner : public zuAnimationSystem {
    ZU_DECLARE_CLASS(zuAnimationCombiner)
public:
    using CombineMode = zuAnimationState::CombineMode;
    using TransitionMode = zuAnimationState::TransitionMode;
    using Status = zuAnimationState::Status;
    using ReflectionType = zuAnimationBinding::ReflectionType;

    static zuSmartPointer<zuAnimationStatePool> statePool;
    static zuSmartPointer<zuAnimationCombinerBoneInfoPool> boneInfoPool;
    // Makes both pools (releasing earlier ones).
    static void userRegister();
    static void userUnregister();
    static void zezRegisterUser() { userRegister(); }
    static void _classDestructor() { userUnregister(); }

    // ---- virtual operations ----
    bool configured() const override { return _animationCacheMatrixArray._data != nullptr; }
    // The per-bone local matrices for the traversal's time (null before
    // configure).
    zuMatrix44f* update(zuTraversal* traversal, zuActor* actor) override;
    bool getHierarchyUpdated() const override { return _hierarchyUpdated; }
    void setHierarchyUpdated(bool on) override { _hierarchyUpdated = on; }
    zuMatrix44f* getBoneMatrixArray() override { return _boneMatrixArray._data; }
    zuMatrix44f* getBoneMatrix(unsigned int i) override { return _boneMatrixArray._data + i; }
    zuMatrix44f* getBlendMatrixArray() override { return _blendMatrixArray._data; }
    zuMatrix44f* getBlendMatrix(unsigned int i) override { return _blendMatrixArray._data + i; }

    // Prepares the combiner for h: one empty stack per bone (replacing the
    // stacks and states of an earlier configuration), the base indexes, the
    // cache and result arrays (each cache matrix starts as the bone's rest
    // translation without rotation), the bone and blend matrix arrays.
    // False, nothing changed, for a null hierarchy or one without bones.
    bool configure(zuAnimationHierarchy* h);

    // ---- adding animations ----
    // Priorities: the animation's own, one value for every bone, or an
    // array of `count` values, one per bone that receives a bone info (in
    // bone order) when `perBone` is set, else its first entry. An array
    // too short for the bones it must serve refuses the add (false,
    // nothing added).
    bool add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st);
    bool add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, int priority);
    bool add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities, int count);
    bool add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities, int count,
             bool perBone);
    // The core form: the binding is given (it must belong to `a` and to the
    // combiner's hierarchy).
    bool add(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities, int count,
             bool perBone, const zuAnimationBinding* binding);
    // Mirrored: through the animation's reflected binding of the hierarchy;
    // false when it has none (none is made).
    bool addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, bool perBone = false);
    bool addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, int priority);
    bool addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities,
                      int count);
    bool addReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities,
                      int count, bool perBone);
    // Explicit blend parameters for the state added.
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                    const zuAnimationTransitionParams* p);
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, int priority,
                    const zuAnimationTransitionParams* p);
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities,
                    int count, const zuAnimationTransitionParams* p);
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities,
                    int count, bool perBone, const zuAnimationTransitionParams* p);
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, float startRatio,
                    float endRatio, int64_t duration, int64_t targetStartTime);
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, int priority,
                    float startRatio, float endRatio, int64_t duration, int64_t targetStartTime);
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities,
                    int count, float startRatio, float endRatio, int64_t duration, int64_t targetStartTime);
    bool addDynamic(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const int* priorities,
                    int count, bool perBone, float startRatio, float endRatio, int64_t duration,
                    int64_t targetStartTime);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                             const zuAnimationTransitionParams* p);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, int priority,
                             const zuAnimationTransitionParams* p);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                             const int* priorities, int count, const zuAnimationTransitionParams* p);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                             const int* priorities, int count, bool perBone,
                             const zuAnimationTransitionParams* p);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, float startRatio,
                             float endRatio, int64_t duration, int64_t targetStartTime);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, int priority,
                             float startRatio, float endRatio, int64_t duration, int64_t targetStartTime);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                             const int* priorities, int count, float startRatio, float endRatio,
                             int64_t duration, int64_t targetStartTime);
    bool addDynamicReflected(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st,
                             const int* priorities, int count, bool perBone, float startRatio, float endRatio,
                             int64_t duration, int64_t targetStartTime);
    // kBlend, kManual, ratios 0, duration 0, the animation starting at
    // `targetStartTime`.
    bool addManual(zuAnimation* a, Status st, int64_t targetStartTime);
    bool addManual(zuAnimation* a, Status st, int priority, int64_t targetStartTime);
    bool addManual(zuAnimation* a, Status st, const int* priorities, int count, int64_t targetStartTime);
    bool addManual(zuAnimation* a, Status st, const int* priorities, int count, bool perBone,
                   int64_t targetStartTime);
    bool addManualReflected(zuAnimation* a, Status st, int64_t targetStartTime);
    bool addManualReflected(zuAnimation* a, Status st, int priority, int64_t targetStartTime);
    bool addManualReflected(zuAnimation* a, Status st, const int* priorities, int count,
                            int64_t targetStartTime);
    bool addManualReflected(zuAnimation* a, Status st, const int* priorities, int count, bool perBone,
                            int64_t targetStartTime);

    // Inserts `info` into bone's stack after the entries of lower or equal
    // priority and keeps the bone's base index.
    void addBoneInfo(zuAnimationCombinerBoneInfo* info, int bone);

    // ---- removing ----
    // False for a state the combiner does not hold.
    bool remove(zuAnimationState* state);
    // Removes the first state playing `a`.
    bool remove(zuAnimation* a);
    // False with no states.
    bool removeAll();

    // ---- queries ----
    zuAnimationState* getAnimationState(zuAnimation* a) const;
    zuAnimationStateList* getAnimationStateList() const { return _animationStateList; }
    zuAnimationStateList* getAnimStateList() const { return _animationStateList; }
    int getCurrentAnimationCount() const { return _animationStateList->getCount(); }
    zuAnimationCombinerBoneInfoListList* getBoneInfoListList() const { return _boneInfoListList; }
    zuAnimationCombinerBoneInfoList* getBoneInfoList(int bone) const { return _boneInfoListList->get(bone); }
    int getBoneListBase(int bone) const { return _boneInfoListBase->get(bone); }
    void setBoneListBase(int bone, int index);
    void recomputeBoneListBases();
    zuAnimationTrack* getAnimationTrack(zuAnimation* a, int bone);

    // ---- transitions and cycle matching ----
    // The state `s` transitions from, and its definition, or null.
    zuAnimationState* determineBase(zuAnimationState* s, zuAnimationTransitionDefinition** out);
    bool makeCycleMatchTarget(zuAnimationState* s);
    bool endCycleMatchTarget(zuAnimationState* s);
    // Advances every state to global time t (transitions, ratios, cycle
    // matching, removal of finished states). Answers the number of states
    // before removals.
    int updateAnimStates(int64_t t);

    // ---- cache ----
    int64_t getCacheTime() const { return _cacheTime; }
    void setCacheTime(int64_t t) { _cacheTime = t; }
    bool getCacheValid() const { return _cacheValid; }
    void setCacheValid(bool on) { _cacheValid = on; }
    zuMatrix44f* getAnimationCacheMatrixArray() const { return _animationCacheMatrixArray._data; }
    int getAnimationCacheMatrixArrayLength() const { return getBoneCount(); }
    zuMatrix44f* getAnimationCacheMatrix(int i) const { return _animationCacheMatrixArray._data + i; }
    void setAnimationCacheMatrix(int i, const zuMatrix44f* m) { _animationCacheMatrixArray._data[i] = *m; }
    zuQuaternionf* getResultQuaternion(int i) const { return _resultQuaternionArray._data + i; }
    void setResultQuaternion(int i, const zuQuaternionf* q) { _resultQuaternionArray._data[i] = *q; }

    // Rest translations for entries that take theirs from the hierarchy;
    // stacks, bases and arrays checked against the hierarchy (entries whose
    // state the combiner does not hold are dropped).
    void postFileRead() override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, boneInfoListList);
    ZU_FIELD_HANDLE(ObjectRef, boneInfoListBase);
    ZU_FIELD_HANDLE(ObjectRef, animationStateList);
    ZU_FIELD_HANDLE(MemoryRef, resultQuaternionArray);
    ZU_FIELD_HANDLE(MemoryRef, animationCacheMatrixArray);
    ZU_FIELD_HANDLE(Long, cacheTime);
    ZU_FIELD_HANDLE(Bool, cacheValid);
    ZU_FIELD_HANDLE(Bool, hierarchyUpdated);
    ZU_FIELD_HANDLE(MemoryRef, boneMatrixArray);
    ZU_FIELD_HANDLE(MemoryRef, blendMatrixArray);

protected:
    struct Priorities {
        enum Kind { kFromAnimation, kSingle, kArray } kind;
        int single;
        const int* values;
        int count;
        bool perBone;
    };
    struct BlendFields {
        float startRatio, endRatio;
        int64_t duration, targetStartTime;
    };
    static Priorities animationPriority() { return {Priorities::kFromAnimation, 0, nullptr, 0, false}; }
    static Priorities onePriority(int p) { return {Priorities::kSingle, p, nullptr, 0, false}; }
    static Priorities priorityArray(const int* v, int n, bool perBone)
    {
        return {Priorities::kArray, 0, v, n, perBone};
    }
    static BlendFields blendOf(const zuAnimationTransitionParams* p);

    // Finds (plain: or makes) the binding, adds, then writes the blend
    // fields when given.
    bool addWith(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const Priorities& p,
                 bool reflected, const BlendFields* blend);
    bool addBound(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st, const Priorities& p,
                  const zuAnimationBinding* binding);
    void finishAllBaseStates(zuAnimationState* s);
    // Index of `s`'s entry in the stack, or -1.
    static int findEntry(const zuAnimationCombinerBoneInfoList* list, const zuAnimationState* s);
    // The topmost kOverride entry of the stack, or 0.
    static int baseIndexOf(const zuAnimationCombinerBoneInfoList* list);
    // Starts a new state's transition (step b of the state update); false
    // when the state is done for this update.
    bool startTransition(zuAnimationState* s, int64_t t);
    void updateBlendRatio(zuAnimationState* s, int64_t t);
    void evaluateSingleState(zuAnimationState* s);
    // The blended evaluation with the calling thread's storage (a separate
    // call, so that the storage's address is taken once).
    struct BlendScratch;
    void evaluateBlended();
    [[gnu::noinline]] void evaluateBlended(BlendScratch& scratch);
    // The first step of the blended evaluation: the key frames of every
    // entry, and the copy of every entry's values the blends read.
    void evaluateKeyFrames(BlendScratch& scratch);
    void releaseToPools(zuAnimationState* s);

    // The blend layout read by the blended evaluation: for every bone the
    // run of its stack from the base up (the base first), each entry with
    // the index of its state among the layout's states; and this update's
    // fields of those states. Rebuilt, reusing its storage, whenever a stack
    // or a base index changes.
    struct LayoutEntry {
        zuAnimationCombinerBoneInfo* info;
        int32_t state;
        // The entry's key-frame sequence when its key times increase (null
        // otherwise), and where its segment search starts.
        zuTransformSequence1_5* sequence = nullptr;
        int32_t searchHint = 1;
    };
    struct LayoutBone {
        int32_t first, count; // count 0: an empty stack
    };
    struct StateFrame {
        int64_t localTime;
        float ratio;
        Status status;
        bool isNew;
    };
    void invalidateBlendLayout() { _blendLayoutValid = false; }
    void rebuildBlendLayout();
    // Copies every layout state's time, ratio and status for this update.
    void captureStateFrames();

    zuSmartPointer<zuAnimationCombinerBoneInfoListList> _boneInfoListList;
    zuSmartPointer<Qel::Core::zuIntList> _boneInfoListBase;
    zuSmartPointer<zuAnimationStateList> _animationStateList;
    Qel::Core::zuMemoryRef<zuQuaternionf> _resultQuaternionArray;
    Qel::Core::zuMemoryRef<zuMatrix44f> _animationCacheMatrixArray;
    int64_t _cacheTime;
    bool _cacheValid;
    bool _hierarchyUpdated;
    Qel::Core::zuMemoryRef<zuMatrix44f> _boneMatrixArray;
    Qel::Core::zuMemoryRef<zuMatrix44f> _blendMatrixArray;

    std::vector<LayoutEntry> _layoutEntries;
    std::vector<LayoutBone> _layoutBones;
    std::vector<const zuAnimationState*> _layoutStates;
    std::vector<StateFrame> _stateFrames;
    bool _blendLayoutValid = false;
};

class zuAnimationCombinerList : public Qel::Core::zuTObjectList<zuAnimationCombiner> {
    ZU_DECLARE_CLASS(zuAnimationCombinerList)
};

} // namespace Qel::Sg
