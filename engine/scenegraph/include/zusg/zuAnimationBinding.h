// Bindings of an animation's tracks to the bones of one hierarchy, with
// mirroring (left and right bones exchanged and their rotations reflected).
#pragma once

#include <zusg/zuAnimationHierarchy.h>
#include <zusg/zuGroup.h>

namespace Qel::Sg {

class zuAnimation;

// Per bone of the hierarchy, the index of its track in the animation, or -1.
//
// Reflection codes: bone j's reflection lives in bits 2j (low) and 2j+1
// (high) of `_reflectTrack` as the reflection type + 1 (0 none, 1 PlaneYZ,
// 2 PlaneXZ, 3 PlaneXY). No mask: the binding is not reflected.
//
// Swap list: triples (first, second, type). A pair of single bones i and j
// is stored as (-(i+1), -(j+1), type), so that bone 0 can be named; their
// track indexes are exchanged and both are reflected with type. Otherwise
// first and second are the roots of two bone chains that are exchanged and
// reflected bone by bone, walking the children of both in step.
class zuAnimationBinding : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationBinding)
public:
    enum ReflectionType { PlaneYZ = 0, PlaneXZ = 1, PlaneXY = 2 };
    static zuMetaEnum* getReflectionTypeMetaEnum();

    // False when h is null or has no bones, or the binding already has a
    // hierarchy; otherwise holds h and gives every bone the index -1.
    bool configure(zuAnimationHierarchy* h);
    // As configure(h), then copies one index per bone.
    bool configure(zuAnimationHierarchy* h, const int* indexes);

    int getBoneCount() const { return _hierarchy ? _hierarchy->getBoneCount() : 0; }
    // -1 for a bone outside the hierarchy.
    int getBoneTrackIndex(int bone) const;
    void setBoneTrackIndex(int bone, int track);
    // The first bone bound to `track`, or -1.
    int getBoneIndexOfTrack(int track) const;
    int getBindCount() const { return _bindCount; }
    void setBindCount(int n) { _bindCount = n; }
    zuAnimationHierarchy* getHierarchy() const { return _hierarchy; }
    int* getBoneTrackIdxArray() const { return _boneTrackIdxArray._data; }
    Qel::Core::zuIntList* getChainSwapList() const { return _chainSwapList; }

    // -1 without a mask or for code 0, else the stored code - 1.
    int getBoneReflectionType(int bone) const;
    bool isReflected() const { return _reflectTrack != nullptr; }
    // Creates the mask on first use; type -1 stores code 0. Ignores a bone
    // outside the hierarchy.
    void setBoneReflectionType(int bone, int type);

    void addSwap(int first, int second, ReflectionType type);
    void removeSwaps();
    void removeReflections();
    void removeSwapsAndReflections();

    // Single bones: records (-(i+1), -(j+1), type), exchanges the two track
    // indexes and reflects both. False (nothing changed) for an unknown bone.
    bool swapAndReflectBones(int i, int j, ReflectionType type);
    bool swapAndReflectBones(const char* a, const char* b, ReflectionType type);
    bool reflectBone(int i, ReflectionType type);
    bool reflectBone(const char* name, ReflectionType type);
    // Chains: records (i, j, type) and replays the swap list.
    bool swapAndReflectChains(int i, int j, ReflectionType type);
    bool swapAndReflectChains(const char* a, const char* b, ReflectionType type);
    bool reflectChain(int i, ReflectionType type);
    bool reflectChain(const char* name, ReflectionType type);
    // Replays the swap list onto the track indexes `fresh` (one per bone, as
    // bound by name), clearing the reflections first; the result replaces
    // this binding's indexes. Without `fresh` the binding is rebuilt from
    // `animation`'s track names when given, else from its current indexes.
    void applySwapListToBinding(const int* fresh = nullptr);
    // After bones were inserted into or removed from the hierarchy:
    // `newIndex` gives each of the `oldCount` former bones its new index
    // (-1 for a removed bone). Track indexes and reflections move with
    // their bones and new bones are unbound; swap-list entries naming a
    // removed bone are dropped, the others renumbered. False (nothing
    // changed) without a hierarchy or when `oldCount` is not the binding's
    // former size or an index lies outside the hierarchy.
    bool renumberBones(const int* newIndex, int oldCount);

    // Counts the left/right bone pairs (prefix: names start with the words,
    // ignoring case; else the words stand anywhere with the same text
    // around them) and, when `apply`, exchanges and reflects them; an
    // unpaired bone named with `right` alone is reflected in place.
    int reflect(const char* left, const char* right, bool prefix, ReflectionType type, bool apply);
    int reflect(const char* left, const char* right, bool prefix, ReflectionType type)
    {
        return reflect(left, right, prefix, type, true);
    }
    int testIdentifiers(const char* left, const char* right, bool prefix)
    {
        return reflect(left, right, prefix, PlaneYZ, false);
    }
    // 0 when already reflected; else applies whichever of "l_"/"r_",
    // "left"/"right" and "_l"/"_r" pairs strictly the most bones (0 on a tie
    // for the most or when none pairs).
    int reflect(ReflectionType type);

    ZU_FIELD_HANDLE(ObjectRef, hierarchy);
    ZU_FIELD_HANDLE(MemoryRef, boneTrackIdxArray);
    ZU_FIELD_HANDLE(Int, bindCount);
    ZU_FIELD_HANDLE(ObjectRef, chainSwapList);
    ZU_FIELD_HANDLE(ObjectRef, reflectTrack);

protected:
    void exchangeAndReflect(int a, int b, int type);
    void walkChains(int a, int b, int type);

    zuSmartPointer<zuAnimationHierarchy> _hierarchy;
    Qel::Core::zuMemoryRef<int32_t> _boneTrackIdxArray;
    int _bindCount;
    zuSmartPointer<Qel::Core::zuIntList> _chainSwapList;
    zuSmartPointer<zuBitMask> _reflectTrack;
};

class zuAnimationBindingList : public Qel::Core::zuTObjectList<zuAnimationBinding> {
    ZU_DECLARE_CLASS(zuAnimationBindingList)
};

} // namespace Qel::Sg
