// Animations: named sets of tracks, one per animated bone, bound to bone
// hierarchies by track name.
#pragma once

#include <zusg/zuAnimationBinding.h>
#include <zusg/zuAnimationTransition.h>
#include <zusg/zuTransformSource.h>

namespace Qel::Sg {

using Qel::Math::zuVec4f;

class zuCompileTraversal;

// A track drives the bone of its name with a transform source, or with a
// constant rotation and translation when it has none.
class zuAnimationTrack : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuAnimationTrack)
public:
    zuTransformSource* getSource() const { return _source; }
    void setSource(zuTransformSource* s) { _source = s; }
    const zuVec4f* getConstantQuaternion() const { return &_constantQuaternion; }
    void setConstantQuaternion(const zuVec4f& q) { _constantQuaternion = q; }
    const zuVec3f* getConstantTranslation() const { return &_constantTranslation; }
    void setConstantTranslation(const zuVec3f& v) { _constantTranslation = v; }

    ZU_FIELD_HANDLE(ObjectRef, source);
    ZU_FIELD_HANDLE(Vec4f, constantQuaternion);
    ZU_FIELD_HANDLE(Vec3f, constantTranslation);

protected:
    zuSmartPointer<zuTransformSource> _source;
    zuVec4f _constantQuaternion;
    zuVec3f _constantTranslation;
};

class zuAnimationTrackList : public Qel::Core::zuTObjectList<zuAnimationTrack> {
    ZU_DECLARE_CLASS(zuAnimationTrackList)
};

class zuAnimation : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuAnimation)
public:
    using ReflectionType = zuAnimationBinding::ReflectionType;

    int getPriority() const { return _priority; }
    void setPriority(int p) { _priority = p; }
    int64_t getStartTime() const { return _startTime; }
    void setStartTime(int64_t t) { _startTime = t; }
    int64_t getKeyFrameTimeOffset() const { return _keyFrameTimeOffset; }
    void setKeyFrameTimeOffset(int64_t t) { _keyFrameTimeOffset = t; }
    int64_t getDuration() const { return _duration; }
    void setDuration(int64_t d) { _duration = d; }
    zuAnimationBindingList* getBindingList() const { return _bindingList; }
    zuAnimationTrackList* getTrackList() const { return _trackList; }
    zuAnimationTransitionDefinitionList* getTransitionDefinitionList() const { return _transitionList; }
    void setTransitionDefinitionList(zuAnimationTransitionDefinitionList* l) { _transitionList = l; }
    zuBitMask* getUseAnimationTransBoolArray() const { return _useAnimationTransBoolArray; }
    void setUseAnimationTransBoolArray(zuBitMask* m) { _useAnimationTransBoolArray = m; }
    // The mask exists and bit i is set.
    bool getUseAnimationTranslationBool(int i) const;
    // Without a mask it does nothing.
    void setUseAnimationTranslationBool(int i, bool on);

    int getTrackCount() const { return _trackList->getCount(); }
    // Null outside the list.
    const char* getTrackName(int i) const;
    // The first track of exactly that name (letter case counts), or -1.
    int getTrackIndex(const char* name) const;
    // The first track of that name ignoring letter case, or null.
    zuAnimationTrack* getAnimationTrack(const char* name) const;
    zuAnimationTrack* getAnimationTrack(int i) const;
    zuAnimationTrack* getAnimationTrack(const zuAnimationBinding* b, int bone) const;
    // Binds h first when it has no plain binding yet.
    zuAnimationTrack* getAnimationTrack(zuAnimationHierarchy* h, int bone);

    int getBinding(const zuAnimationBinding* b) const { return _bindingList->find(b); }
    int getBinding(const zuAnimationHierarchy* h, zuAnimationBinding*& out) const;
    int getReflectedBinding(const zuAnimationHierarchy* h, zuAnimationBinding*& out) const;

    // Appends t; its translation bit is `useTranslation` (a mask is created
    // when needed); the bindings are rebuilt. Answers t's index.
    int addTrack(zuAnimationTrack* t, bool useTranslation);
    // Removes track i and its translation bit, then rebuilds the bindings.
    bool removeTrack(int i);
    bool removeTransitionDefinition(zuAnimationTransitionDefinition* d);
    bool hasTransitionDefinitionFrom(const zuAnimation* a) const;
    void generateReflectedBindings(ReflectionType) {}

    // Binds h's bones to the tracks of their exact names; a binding that
    // binds nothing is not kept (out null). Answers the number bound.
    int createAndAppendNewBinding(zuAnimationHierarchy* h, zuAnimationBinding*& out);
    int bind(zuAnimationHierarchy* h);
    int bind(zuAnimationHierarchy* h, zuAnimationBinding*& out);
    int bindReflected(zuAnimationHierarchy* h, zuAnimationBinding*& out, ReflectionType type);
    // Rebuilds every binding by name and replays its swap list onto it.
    void rebind();
    void reflectAllBindings(ReflectionType type);
    void reflectAllBindings(const char* left, const char* right, bool prefix, ReflectionType type);

    // Fills the animation from the node records a compile traversal
    // gathered: one track per record, named like it. A track takes a copy
    // of the record's source; the copy loses a translation channel whose
    // keys stay within 1 % of the first key's length (else the track's
    // translation bit is set) and a scale channel whose keys stay within
    // 0.01 of 1. A record without a source gives a constant rotation. The
    // first source sets the key-frame time offset, start time and duration.
    // Earlier tracks are replaced and the bindings rebuilt.
    bool extractFromCompileTraversal(zuCompileTraversal* t, const char* name);

    ZU_FIELD_HANDLE(Int, priority);
    ZU_FIELD_HANDLE(ObjectRef, bindingList);
    ZU_FIELD_HANDLE(ObjectRef, trackList);
    ZU_FIELD_HANDLE(ObjectRef, transitionList);
    ZU_FIELD_HANDLE(Long, keyFrameTimeOffset);
    ZU_FIELD_HANDLE(Long, startTime);
    ZU_FIELD_HANDLE(Long, duration);
    ZU_FIELD_HANDLE(ObjectRef, useAnimationTransBoolArray);

protected:
    // Track indexes of h's bones by exact name; answers the number bound.
    int bindByName(const zuAnimationHierarchy* h, int* indexes) const;

    int _priority;
    zuSmartPointer<zuAnimationBindingList> _bindingList;
    zuSmartPointer<zuAnimationTrackList> _trackList;
    zuSmartPointer<zuAnimationTransitionDefinitionList> _transitionList;
    int64_t _keyFrameTimeOffset;
    int64_t _startTime;
    int64_t _duration;
    zuSmartPointer<zuBitMask> _useAnimationTransBoolArray;
};

class zuAnimationList : public Qel::Core::zuTObjectList<zuAnimation> {
    ZU_DECLARE_CLASS(zuAnimationList)
};

} // namespace Qel::Sg
