/*
 * Collects skeleton roots, joints and skins by opaque handles, then creates one builder per joint
 * and ties skin geometries to the actor of their skeleton. The handles are kept in sorted lists
 * that are searched by bisection, with companion lists holding the data at the same place. Roots,
 * joints and skins are added first, createJointBuilders runs once after that, and
 * bindSkinsToActors follows when the skin geometries are set.
 */
#include <zuexp/zuImpSkeletonManager.h>

#include <cstdint>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

// Compares addresses as integers, because ordering unrelated pointers directly is unspecified, and
// a difference might not fit an int.
int zuImpSkeletonManager::compareHandles(const void* a, const void* b)
{
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Returns the index of the first equal entry, or -place - 1 where the handle would be inserted. In
// a list ordered 10, 20, 30, handle 20 gives 1, while 25 belongs at place 2 and gives -3. The
// extra 1 keeps place 0 apart from a match at index 0. The list must have been sorted with the
// same comparison.
int zuImpSkeletonManager::findHandle(const zuPointerList* list, const void* handle, CompareFunction compare)
{
    int lo = 0, hi = list ? list->getCount() : 0;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(list->get(mid), handle) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (list && lo < list->getCount() && compare(list->get(lo), handle) == 0) return lo;
    return -lo - 1;
}

// Gives the place after the last equal entry: in 10, 20, 20, 30 the handle 20 gives 3. Equal
// entries therefore stay in the order they were added.
int zuImpSkeletonManager::upperBound(const zuPointerList* list, const void* handle, CompareFunction compare)
{
    int lo = 0, hi = list ? list->getCount() : 0;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(list->get(mid), handle) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void zuImpSkeletonManager::addSkeletonRootNode(const void* root, zuPointerList* joints)
{
    const int at = findHandle(_rootNodes, root, jointCompare());
    // The first joint list given for a root stays; a later one is ignored.
    if (at >= 0) return;
    // Undoes the encoding of findHandle: -3 becomes place 2. Inserting there keeps the list
    // sorted.
    const int place = -at - 1;
    void* handle = const_cast<void*>(root);
    _rootNodes->insertElement(place, &handle);
    _rootJointNodes->insert(place, joints);
}

// The first inverse matrix given for a joint stays. The three joint lists are inserted at the same
// place, or handles would point to another joint's data.
void zuImpSkeletonManager::addUniqueJointMatrix(const void* joint, const zuMatrix44f& inverse)
{
    const int at = findHandle(_jointNodes, joint, jointCompare());
    if (at >= 0) return;
    const int place = -at - 1;
    void* handle = const_cast<void*>(joint);
    _jointNodes->insertElement(place, &handle);
    _jointInverseMatrices->insertElement(place, &inverse);
    // The empty slot keeps the builder list in step until createJointBuilders fills it.
    _jointBuilders->insert(place, nullptr);
}

void zuImpSkeletonManager::addSkin(const void* skin, const void* root)
{
    // Skins are not made unique: an equal handle gets another entry after the existing ones, and
    // findHandle then yields the first added.
    const int place = upperBound(_skinNodes, skin, skinCompare());
    void* handle = const_cast<void*>(skin);
    void* rootHandle = const_cast<void*>(root);
    _skinNodes->insertElement(place, &handle);
    _skinRootNodes->insertElement(place, &rootHandle);
    _skinGeometries->insert(place, nullptr);
}

// The skin must have been added before; an unknown skin or a null geometry changes nothing.
void zuImpSkeletonManager::setSkinGeometry(const void* skin, zuImpGeometryBuilder2* geometry)
{
    if (!geometry) return;
    const int at = findHandle(_skinNodes, skin, skinCompare());
    if (at >= 0) _skinGeometries->set(at, geometry);
}

int zuImpSkeletonManager::getJointCount(const void* root) const
{
    const int at = findHandle(_rootNodes, root, jointCompare());
    // An unknown root gives -1, which keeps it apart from a known root without joints, which gives
    // 0.
    if (at < 0) return -1;
    const zuPointerList* joints = _rootJointNodes->get(at);
    return joints ? joints->getCount() : 0;
}

zuImpJointBuilder* zuImpSkeletonManager::getJointBuilder(const void* joint) const
{
    const int at = findHandle(_jointNodes, joint, jointCompare());
    return at >= 0 ? _jointBuilders->get(at) : nullptr;
}

// The index is the joint's position in its root's joint list, not its place in the sorted list. It
// is -1 until createJointBuilders has made the builder.
int zuImpSkeletonManager::getJointIndex(const void* joint) const
{
    const zuImpJointBuilder* builder = getJointBuilder(joint);
    return builder ? builder->getIndex() : -1;
}

const void* zuImpSkeletonManager::getSkeletonRootNode(const void* skin) const
{
    const int at = findHandle(_skinNodes, skin, skinCompare());
    return at >= 0 ? _skinRootNodes->get(at) : nullptr;
}

// True as soon as the joint is added, even before it has a builder.
bool zuImpSkeletonManager::isNodeInJointList(const void* joint) const
{
    return findHandle(_jointNodes, joint, jointCompare()) >= 0;
}

const void* zuImpSkeletonManager::getSkinNode(int i) const
{
    return (i >= 0 && i < getSkinCount()) ? _skinNodes->get(i) : nullptr;
}

zuImpGeometryBuilder2* zuImpSkeletonManager::getSkinGeometry(int i) const
{
    return (i >= 0 && i < getSkinCount()) ? _skinGeometries->get(i) : nullptr;
}

// Goes through each root's joint list and makes one builder per joint. An error stops the work at
// once with false, leaving the builders made so far in place.
bool zuImpSkeletonManager::createJointBuilders()
{
    if (_built) {
        zuReportWarning("createJointBuilders already called!");
        return false;
    }
    const CompareFunction compare = jointCompare();
    for (int r = 0; r < getRootCount(); ++r) {
        const void* root = _rootNodes->get(r);
        // The root is a joint of its skeleton, at identity when new.
        const int rootAt = findHandle(_jointNodes, root, compare);
        // Inserting the root moves later entries up, so places found earlier no longer hold; the
        // loop below looks up each joint afresh.
        if (rootAt < 0) addUniqueJointMatrix(root, zuMatrix44f::identity());
        const zuPointerList* joints = _rootJointNodes->get(r);
        // Position 0 becomes the actor, so the root has to stand first in its own list.
        if (!joints || joints->getCount() == 0 || compare(joints->get(0), root) != 0) {
            zuReportError("First joint in the joint list is not the root node!");
            return false;
        }
        for (int j = 0; j < joints->getCount(); ++j) {
            const int at = findHandle(_jointNodes, joints->get(j), compare);
            if (at < 0) {
                zuReportError("Joint not found in joint node list");
                return false;
            }
            // A filled slot means the joint was reached before, through another root or twice in
            // one list. A joint has a single builder and index, so it can't serve both.
            if (_jointBuilders->get(at)) {
                zuReportError("Joint builder already constructed, a joint node has several root nodes!");
                return false;
            }
            zuSmartPointer<zuImpJointBuilder> builder;
            if (j == 0) {
                // The root's builder is an actor builder, which carries the animation export
                // settings for the whole skeleton; the other joints get plain joint builders.
                auto actor = zuAdopt(zuImpActorBuilder2::_instantiateFromPool(nullptr));
                actor->setEnableForExternalization(_extract);
                actor->setWriteExternalAnimation(_write);
                actor->setAnimationDatabasePath(_path.isNull() ? nullptr : _path.c_str());
                builder = actor;
            } else {
                builder = zuAdopt(zuImpJointBuilder::_instantiateFromPool(nullptr));
            }
            builder->setIndex(j);
            builder->setInverseTransformMatrix(_jointInverseMatrices->get(at));
            _jointBuilders->set(at, builder);
        }
    }
    // Set after the last root succeeded, so a failed run doesn't count as built.
    _built = true;
    return true;
}

// Needs the builders from createJointBuilders, since the actors don't exist earlier. Skins without
// geometry, or whose root isn't a known joint, are passed over.
void zuImpSkeletonManager::bindSkinsToActors()
{
    for (int i = 0; i < getSkinCount(); ++i) {
        zuImpGeometryBuilder2* geometry = _skinGeometries->get(i);
        if (!geometry) continue;
        const int at = findHandle(_jointNodes, _skinRootNodes->get(i), jointCompare());
        if (at < 0) continue;
        // The cast selects actors: a skin whose root handle is an inner joint finds a plain joint
        // builder and is not bound.
        if (auto* actor = zuImpActorBuilder2::dynamicCast(_jointBuilders->get(at)))
            actor->addGeometryBuilder(geometry);
    }
}

// The lists form three groups that share places: roots with their joint lists, skins with root and
// geometry, joints with inverse matrix and builder. A list added to a group needs its own insert
// at the same place in the matching add method.
ZU_CLASS(zuImpSkeletonManager, zuObject, ZU_CONCRETE, ZU_FIELD(rootNodes).created(),
         ZU_FIELD(rootJointNodes).created(), ZU_FIELD(skinNodes).created(), ZU_FIELD(skinRootNodes).created(),
         ZU_FIELD(skinGeometries).created(), ZU_FIELD(jointNodes).created(),
         ZU_FIELD(jointInverseMatrices).created(), ZU_FIELD(jointBuilders).created(), ZU_FIELD(path),
         ZU_FIELD(extract), ZU_FIELD(write), ZU_FIELD(built))

} // namespace Qel::Exp
