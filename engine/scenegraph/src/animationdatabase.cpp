/*
 * Finds skeletons, animations, skins and appearances by number or name, and translates between
 * objects and the names under which a directory refers to them. attemptResolve registers an object
 * under a name and resolve leads from such a name back to the object, so the two must keep to the
 * same naming rules. A transform source is reached through a track that uses it, with a name made
 * of a prefix, the animation name and the track number.
 */
#include <zusg/zuAnimationDatabase.h>

#include <zucore/zuDirectory.h>

#include <cstring>
#include <string>

namespace Qel::Sg {

using Qel::Core::zuNamedObject;

namespace {
constexpr int kMaxIndexDigits = 9; // every such number fits an int

// The first named object of the list with exactly that name.
zuObject* findByName(const Qel::Core::zuObjectList* list, const char* name)
{
    // A null list counts as empty, a null name ends the loop before the first comparison, and
    // entries that are not named objects are passed over.
    for (int i = 0, n = list ? list->getCount() : 0; name && i < n; ++i) {
        auto* o = zuNamedObject::dynamicCast(list->get(i));
        if (o && std::strcmp(o->getName(), name) == 0) return o;
    }
    return nullptr;
}

zuObject* at(const Qel::Core::zuObjectList* list, int i)
{
    return list && i >= 0 && i < list->getCount() ? list->get(i) : nullptr;
}
} // namespace

zuSkeleton* zuAnimationDatabase::getSkeleton(int i) const
{
    return zuSkeleton::dynamicCast(at(_skeletonList, i));
}
zuAnimation* zuAnimationDatabase::getAnimation(int i) const
{
    // The unchecked cast relies on the list holding nothing but animations; the skeleton and skin
    // lookups check the type and give null instead.
    return static_cast<zuAnimation*>(at(_animationList, i));
}
zuSkin* zuAnimationDatabase::getSkin(int i) const { return zuSkin::dynamicCast(at(_skinList, i)); }

zuSkeleton* zuAnimationDatabase::getSkeleton(const char* name) const
{
    return zuSkeleton::dynamicCast(findByName(_skeletonList, name));
}
zuAnimation* zuAnimationDatabase::getAnimation(const char* name) const
{
    return static_cast<zuAnimation*>(findByName(_animationList, name));
}
zuSkin* zuAnimationDatabase::getSkin(const char* name) const
{
    return zuSkin::dynamicCast(findByName(_skinList, name));
}
zuAppearance* zuAnimationDatabase::getAppearance(const char* name) const
{
    return zuAppearance::dynamicCast(findByName(_appearanceList, name));
}

std::string zuAnimationDatabase::trackSourceName(const zuAnimation* a, int index)
{
    return std::string(kTrackSourcePrefix) + " " + (a ? a->getName() : "") + " " + std::to_string(index);
}

bool zuAnimationDatabase::parseTrackSourceName(const char* text, std::string& animation, int& index)
{
    const size_t prefix = std::strlen(kTrackSourcePrefix);
    // The character after the prefix is read only when the whole prefix matched, so the access
    // stays within the string.
    if (!text || std::strncmp(text, kTrackSourcePrefix, prefix) != 0 || text[prefix] != ' ') return false;
    const std::string rest(text + prefix + 1);
    // Splitting at the last blank allows blanks in animation names: "walk fast 3" gives "walk
    // fast" and 3. A blank at position 0 would mean an empty animation name and is refused.
    const size_t blank = rest.rfind(' ');
    if (blank == std::string::npos || blank == 0) return false;
    const std::string digits = rest.substr(blank + 1);
    // Nine digits give at most 999999999, which is below the int limit of 2147483647, so the loop
    // cannot overflow.
    if (digits.empty() || digits.size() > size_t(kMaxIndexDigits)) return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        // For "42" the value goes from 0 to 4 and then to 4 * 10 + 2 = 42. A sign is refused like
        // any other character that is not a digit.
        value = value * 10 + (c - '0');
    }
    // The outputs are written only after every check has passed.
    animation = rest.substr(0, blank);
    index = value;
    return true;
}

zuObject* zuAnimationDatabase::resolve(const char* name)
{
    if (!name) return nullptr;
    if (std::strcmp(getName(), name) == 0) return this;
    std::string animationName;
    int index = 0;
    // A name of this form is settled here: when the animation or track does not exist the result
    // is null, and the lists below are not searched.
    if (parseTrackSourceName(name, animationName, index)) {
        zuAnimation* a = getAnimation(animationName.c_str());
        zuAnimationTrack* track = a ? a->getAnimationTrack(index) : nullptr;
        return track ? track->getSource() : nullptr;
    }
    using List = const Qel::Core::zuObjectList*;
    // Names carry no type, so for a name used in several lists this order decides: a skeleton
    // hides a skin, and a skin hides an animation.
    for (List list : {List(_skeletonList.get()), List(_skinList.get()), List(_animationList.get()),
                      List(_appearanceList.get()), List(_combinerList.get())})
        if (zuObject* o = findByName(list, name)) return o;
    return nullptr;
}

bool zuAnimationDatabase::attemptResolve(Qel::Core::zuDirectory* directory, void* object)
{
    if (!directory || !object) return false;
    auto* o = static_cast<zuObject*>(object);
    if (o == this) return directory->addExternalEntry(this, getName(), this);
    using List = const Qel::Core::zuObjectList*;
    for (List list : {List(_animationList.get()), List(_skeletonList.get()), List(_skinList.get()),
                      List(_appearanceList.get()), List(_combinerList.get())}) {
        // Membership is tested by object, not by name. An object that is in a list but has no name
        // falls through to the track search.
        if (!list || list->find(o) < 0) continue;
        if (auto* named = zuNamedObject::dynamicCast(o))
            return directory->addExternalEntry(this, named->getName(), o);
    }
    if (!zuTransformSource::dynamicCast(o)) return false;
    for (int i = 0, n = _animationList->getCount(); i < n; ++i) {
        zuAnimation* a = _animationList->get(i);
        for (int k = 0, tracks = a ? a->getTrackCount() : 0; k < tracks; ++k) {
            zuAnimationTrack* t = a->getAnimationTrack(k);
            // A source shared by several tracks is registered under the first one found, and that
            // track leads back to the same object.
            if (t && t->getSource() == o)
                return directory->addExternalEntry(this, trackSourceName(a, k).c_str(), o);
        }
    }
    return false;
}

// attemptResolve walks the animation list without a null check, so that list has to be created
// with the database.
ZU_CLASS(zuAnimationDatabase, Qel::Core::zuInfo, ZU_CONCRETE, ZU_FIELD(skeletonList).created(),
         ZU_FIELD(animationList).created(), ZU_FIELD(skinList).created(), ZU_FIELD(appearanceList).created(),
         ZU_FIELD(combinerList).created())
ZU_CLASS(zuAnimationDatabaseList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
