// Animation databases: a character's animation data in a ZUB file
// (skeletons, animations, skins, appearances and combiners) found by name,
// and the information object that resolves references to them, and to the
// transform sources of the animations' tracks, from other files.
#pragma once

#include <zusg/zuAnimationCombiner.h>
#include <zusg/zuSkeleton.h>
#include <zusg/zuAppearance.h>
#include <zusg/zuSkin.h>

#include <vector>

namespace Qel::Core {
class zuDirectory;
}

namespace Qel::Sg {

class zuCompileTraversal;

// References to a track's transform source are named
// "__TS__ <animation> <track index>": the prefix, a blank, the animation's
// name (which may hold blanks), a blank and the index in decimal.
class zuAnimationDatabase : public Qel::Core::zuInfo {
    ZU_DECLARE_CLASS(zuAnimationDatabase)
public:
    static constexpr const char* kTrackSourcePrefix = "__TS__";

    zuSkeletonList* getSkeletonList() const { return _skeletonList; }
    void setSkeletonList(zuSkeletonList* l) { _skeletonList = l; }
    zuAnimationList* getAnimationList() const { return _animationList; }
    void setAnimationList(zuAnimationList* l) { _animationList = l; }
    zuSkinList* getSkinList() const { return _skinList; }
    void setSkinList(zuSkinList* l) { _skinList = l; }
    zuAppearanceList* getAppearanceList() const { return _appearanceList; }
    void setAppearanceList(zuAppearanceList* l) { _appearanceList = l; }
    zuAnimationCombinerList* getCombinerList() const { return _combinerList; }
    void setCombinerList(zuAnimationCombinerList* l) { _combinerList = l; }

    // Null outside the list.
    zuSkeleton* getSkeleton(int i) const;
    zuAnimation* getAnimation(int i) const;
    zuSkin* getSkin(int i) const;
    // The first object of exactly that name (letter case counts), or null.
    zuSkeleton* getSkeleton(const char* name) const;
    zuAnimation* getAnimation(const char* name) const;
    zuSkin* getSkin(const char* name) const;
    zuAppearance* getAppearance(const char* name) const;

    // The name of a reference to track `index` of animation `a`.
    static std::string trackSourceName(const zuAnimation* a, int index);
    // Splits a track-source reference at its last blank; false when the
    // text is not one (no prefix, no name, an index that is not a decimal
    // number of at most nine digits).
    static bool parseTrackSourceName(const char* text, std::string& animation, int& index);

    // The database for its own name; a track's source for a track-source
    // reference; else the first object of that name among the skeletons,
    // skins, animations, appearances and combiners; null when none.
    zuObject* resolve(const char* name) override;
    // Adds an external entry naming `object` (the database, an object of
    // its lists, or the source of one of its animations' tracks); false,
    // nothing added, for anything else.
    bool attemptResolve(Qel::Core::zuDirectory* directory, void* object) override;

    // ---- extraction from a character graph ----
    // Each walks `graph` with the compile traversal (its lists emptied
    // first, an identity view), makes a new object into `result` (which
    // lets go of what it held) and fills it from the walk with `name`. The
    // object joins the database only when its extraction succeeded. The
    // forms without a traversal use one of their own without a visual
    // context. Each call walks the graph again; the skin's extraction
    // changes it (transforms become bone selects, skinned attribute sets
    // blend-matrix selects), so it comes after the skeleton's and the
    // animation's. False, nothing made, for a null graph.
    bool extractSkeletonFromGraph(zuNode* graph, zuSmartPointer<zuSkeleton>& result, const char* name);
    bool extractSkeletonFromGraph(zuNode* graph, zuSmartPointer<zuSkeleton>& result, const char* name,
                                  zuCompileTraversal* t);
    bool extractAnimationFromGraph(zuNode* graph, zuSmartPointer<zuAnimation>& result, const char* name);
    bool extractAnimationFromGraph(zuNode* graph, zuSmartPointer<zuAnimation>& result, const char* name,
                                   zuCompileTraversal* t);
    bool extractSkinFromGraph(zuNode* graph, zuSmartPointer<zuSkin>& result, const char* name);
    bool extractSkinFromGraph(zuNode* graph, zuSmartPointer<zuSkin>& result, const char* name,
                              zuCompileTraversal* t);

    // ---- bone edits that keep the character together ----
    // Insert a bone into, or remove one from, a skeleton of the database
    // and renumber with it every skin's bone selects, every binding of the
    // database's animations to that skeleton (track indexes, reflections,
    // swap lists; then bound again by name) and configure again the
    // database's combiners that drive it (their states end). The new bone
    // takes index parent + 1 and drives no vertices. A bone that drives
    // vertices (it has a blend matrix) and the root of a skeleton with
    // other bones are not removed. False, nothing changed, for a skeleton
    // the database does not hold, an unknown bone or parent.
    bool insertBone(zuSkeleton* skeleton, const char* name, int parent, const zuVec3f& translation);
    bool removeBone(zuSkeleton* skeleton, int bone);
    bool removeBone(zuSkeleton* skeleton, const char* name);

    ZU_FIELD_HANDLE(ObjectRef, skeletonList);
    ZU_FIELD_HANDLE(ObjectRef, animationList);
    ZU_FIELD_HANDLE(ObjectRef, skinList);
    ZU_FIELD_HANDLE(ObjectRef, appearanceList);
    ZU_FIELD_HANDLE(ObjectRef, combinerList);

protected:
    // Bindings, skins and combiners after `skeleton`'s bones moved:
    // newIndex[i] is former bone i's index (-1 when removed); `grown` is
    // the inserted bone's index, or -1; `removed` the removed bone, or -1.
    void followBoneEdit(zuSkeleton* skeleton, const std::vector<int>& newIndex, int grown, int removed);

    zuSmartPointer<zuSkeletonList> _skeletonList;
    zuSmartPointer<zuAnimationList> _animationList;
    zuSmartPointer<zuSkinList> _skinList;
    zuSmartPointer<zuAppearanceList> _appearanceList;
    zuSmartPointer<zuAnimationCombinerList> _combinerList;
};

class zuAnimationDatabaseList : public Qel::Core::zuTObjectList<zuAnimationDatabase> {
    ZU_DECLARE_CLASS(zuAnimationDatabaseList)
};

} // namespace Qel::Sg
