// A small bone hierarchy for animation tests: bones named and parented from
// a table, kept in persistent lists so that it travels in ZUB files.
#pragma once

#include "sg_test.h"

#include <cstring>
#include <utility>
#include <vector>

namespace sgtest {

// Bone i is entry i of both lists, so the lists must stay equally long; addBone keeps them so by
// appending to each. The parent list alone sets the bone count, and a parent of -1 marks a root.
class zuTestBoneHierarchy : public zuAnimationHierarchy {
    ZU_DECLARE_CLASS(zuTestBoneHierarchy)
public:
    void update(zuTraversal*, zuActor*, const zuMatrix44f*, zuMatrix44f*, zuMatrix44f*,
                zuAnimationModifierList*) override
    {}
    int getBoneCount() const override { return _parents->getCount(); }
    int getJointCount() const override { return 0; }
    const char* getBoneName(int bone) const override
    {
        return bone >= 0 && bone < getBoneCount() ? _names->get(bone).c_str() : nullptr;
    }
    int findBoneIndex(const char* name) const override
    {
        // The comparison is exact in case, and the first of two equal names wins. A null name
        // skips the loop and gives -1.
        for (int i = 0; name && i < getBoneCount(); ++i)
            if (std::strcmp(getBoneName(i), name) == 0) return i;
        return -1;
    }
    int getParent(int bone) const override
    {
        return bone >= 0 && bone < getBoneCount() ? _parents->get(bone) : -1;
    }
    // The cursor is where the search resumes: start it at 0 and hand it back untouched. For bone 0
    // of makeBody, successive calls give 1, 3 and 5, leaving the cursor at 2, 4 and 6, then -1.
    int getChild(int bone, int& cursor) const override
    {
        while (cursor < getBoneCount())
            if (_parents->get(cursor++) == bone) return cursor - 1;
        return -1;
    }
    int getChildCount(int bone) const override
    {
        int n = 0;
        for (int cursor = 0; getChild(bone, cursor) >= 0;) ++n;
        return n;
    }
    int getSpecifiedChild(int bone, int n) const override
    {
        int cursor = 0, child = -1;
        // Children are reached only in order, so the loop steps through n + 1 of them: n = 1 on
        // makeBody's root gives bone 3. A negative n skips the loop and gives -1, as does an n
        // past the last child.
        for (int k = 0; k <= n; ++k) child = getChild(bone, cursor);
        return child;
    }

    // Appends a bone; answers its index.
    int addBone(const char* name, int parent)
    {
        _names->append(Qel::Core::zuStringRef(name));
        return _parents->append(parent);
    }

    ZU_FIELD_HANDLE(ObjectRef, names);
    ZU_FIELD_HANDLE(ObjectRef, parents);

protected:
    zuSmartPointer<Qel::Core::zuStringRefList> _names;
    zuSmartPointer<Qel::Core::zuIntList> _parents;
};

inline void registerAnimationTestClasses()
{
    Qel::libZUSg_zezRegister();
    zuTestBoneHierarchy::zezRegister();
}

// Rest translations (i, 1, 0) for bone i.
inline void setTestRestTranslations(zuAnimationHierarchy* h)
{
    // The count is taken from the hierarchy as it stands, so the bones must be added before this
    // runs.
    h->setBoneTranslationCount(h->getBoneCount());
    for (int i = 0; i < h->getBoneCount(); ++i) {
        const zuVec3f rest(float(i), 1.0f, 0.0f);
        h->setBoneTranslation(i, &rest);
    }
}

// Bones by (name, parent index).
inline zuSmartPointer<zuTestBoneHierarchy>
makeHierarchy(const std::vector<std::pair<const char*, int>>& bones)
{
    registerAnimationTestClasses();
    auto h = make<zuTestBoneHierarchy>("skeleton");
    for (auto& [name, parent] : bones) h->addBone(name, parent);
    setTestRestTranslations(h);
    return h;
}

// A skeleton of bones by (name, parent index), rest translations as the
// test hierarchy's.
inline zuSmartPointer<zuSkeleton> makeSkeleton(const std::vector<std::pair<const char*, int>>& bones)
{
    registerAnimationTestClasses();
    auto s = make<zuSkeleton>("skeleton");
    for (auto& [name, parent] : bones) s->appendBone(name, parent);
    setTestRestTranslations(s);
    return s;
}

// root, a left and a right arm of two bones each, a head.
inline zuSmartPointer<zuTestBoneHierarchy> makeBody()
{
    // Position in this table is the bone index, and the tests' expected vectors rely on it: l_arm
    // is 1, r_arm 3, head 5.
    return makeHierarchy(
        {{"root", -1}, {"l_arm", 0}, {"l_hand", 1}, {"r_arm", 0}, {"r_hand", 3}, {"head", 0}});
}
inline zuSmartPointer<zuSkeleton> makeSkeletonBody()
{
    return makeSkeleton(
        {{"root", -1}, {"l_arm", 0}, {"l_hand", 1}, {"r_arm", 0}, {"r_hand", 3}, {"head", 0}});
}

inline zuSmartPointer<zuAnimationTrack> makeTrack(const char* name, float qx = 0.0f)
{
    auto t = make<zuAnimationTrack>(name);
    // qx goes into both the quaternion and the translation, so a single value tells the track
    // apart, for instance after a file round trip.
    t->setConstantQuaternion(Qel::Math::zuVec4f(qx, 0.0f, 0.0f, 1.0f));
    t->setConstantTranslation(zuVec3f(0.0f, 0.0f, qx));
    return t;
}

inline zuSmartPointer<zuAnimation> makeAnimation(const char* name, const std::vector<const char*>& tracks)
{
    auto a = make<zuAnimation>(name);
    // Tracks are indexed in the order of the names given.
    for (const char* t : tracks) a->addTrack(makeTrack(t), false);
    return a;
}

} // namespace sgtest
