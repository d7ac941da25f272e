/*
 * Maps the bones of a hierarchy to animation track indexes and mirrors that mapping from side to
 * side. configure() binds a hierarchy and fills the table; swap and reflect calls then exchange
 * table entries, set a reflection type per bone and append a record to a list. From that list
 * applySwapListToBinding() replays the edits, and renumberBones() carries them over to a changed
 * hierarchy. The table, the reflection mask and the list describe the same edits and have to stay
 * in step. The name-driven reflect() overloads find bone pairs by left and right words and go
 * through the same swap calls.
 */
#include <zusg/zuAnimationBinding.h>
#include <zusg/zuSgEnums.h>

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

namespace Qel::Sg {

using Qel::Core::zuIntList;
using Qel::Core::zuMemoryPool;

namespace {

constexpr int kNoTrack = -1;
constexpr int kNoReflection = -1;
// An entry is first bone, second bone, reflection type. Chain entries hold plain indexes and
// single-bone entries negative codes, so the sign of the first value tells them apart.
constexpr int kSwapEntrySize = 3;

// Single bones are stored negated and offset by one so that bone 0 is
// distinct from a chain root.
int encodeSingleBone(int bone) { return -(bone + 1); }
// Bone 0 is stored as -1 and bone 4 as -5; decoding -5 gives 5 - 1 = 4.
int decodeSingleBone(int code) { return -code - 1; }

bool startsWithIgnoreCase(const std::string& s, const std::string& word)
{
    return s.size() >= word.size() && strncasecmp(s.c_str(), word.c_str(), word.size()) == 0;
}

size_t findIgnoreCase(const std::string& s, const std::string& word)
{
    // An empty word is refused, since it would match at position 0.
    if (word.empty() || s.size() < word.size()) return std::string::npos;
    for (size_t i = 0; i + word.size() <= s.size(); ++i)
        if (strncasecmp(s.c_str() + i, word.c_str(), word.size()) == 0) return i;
    return std::string::npos;
}

int findBoneIgnoreCase(const zuAnimationHierarchy* h, const std::string& name)
{
    // Where names differ in case alone, the lowest index wins. Bones without a name are skipped.
    for (int i = 0, n = h->getBoneCount(); i < n; ++i) {
        const char* b = h->getBoneName(i);
        if (b && strcasecmp(b, name.c_str()) == 0) return i;
    }
    return -1;
}

// The name of the bone that mirrors `name` (the left word replaced by the
// right one), or "" when `name` holds no left word.
std::string mirroredName(const std::string& name, const std::string& left, const std::string& right,
                         bool prefix)
{
    // Matching ignores case but the right word goes in as given: L_Arm with l_ and r_ gives r_Arm,
    // and findBoneIgnoreCase() still finds R_Arm from it.
    if (prefix) return startsWithIgnoreCase(name, left) ? right + name.substr(left.size()) : std::string();
    size_t at = findIgnoreCase(name, left);
    if (at == std::string::npos) return std::string();
    // Replaces the first occurrence: with left and right, Arm_Left_01 becomes Arm_right_01.
    return name.substr(0, at) + right + name.substr(at + left.size());
}

bool namedWith(const std::string& name, const std::string& word, bool prefix)
{
    return prefix ? startsWithIgnoreCase(name, word) : findIgnoreCase(name, word) != std::string::npos;
}

} // namespace

zuMetaEnum* zuAnimationBinding::getReflectionTypeMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::AnimationBindingReflectionType);
}

bool zuAnimationBinding::configure(zuAnimationHierarchy* h)
{
    // A binding accepts one hierarchy; a further call is refused, as is a hierarchy without bones.
    if (!h || _hierarchy || h->getBoneCount() <= 0) return false;
    const int n = h->getBoneCount();
    // Allocated before the old table is freed, so a failed allocation leaves the binding as it
    // was.
    auto* data = static_cast<int32_t*>(zuMemoryPool::getCurrentPool()->allocate(sizeof(int32_t) * size_t(n)));
    if (!data) return false;
    for (int i = 0; i < n; ++i) data[i] = kNoTrack;
    // The block goes back to the pool that owns it, which need not be the current one.
    if (_boneTrackIdxArray._data)
        zuMemoryPool::poolOf(_boneTrackIdxArray._data)->free(_boneTrackIdxArray._data);
    _boneTrackIdxArray._data = data;
    _boneTrackIdxArray._count = n;
    _hierarchy = h;
    return true;
}

bool zuAnimationBinding::configure(zuAnimationHierarchy* h, const int* indexes)
{
    if (!configure(h)) return false;
    // No length is passed, so indexes must hold an entry for each bone. Null leaves the bones at
    // kNoTrack.
    if (indexes)
        for (int i = 0; i < _boneTrackIdxArray._count; ++i) _boneTrackIdxArray._data[i] = indexes[i];
    return true;
}

int zuAnimationBinding::getBoneTrackIndex(int bone) const
{
    // An index out of range reads the same as a bone without a track.
    return bone >= 0 && bone < _boneTrackIdxArray._count ? _boneTrackIdxArray._data[bone] : kNoTrack;
}

void zuAnimationBinding::setBoneTrackIndex(int bone, int track)
{
    if (bone >= 0 && bone < _boneTrackIdxArray._count) _boneTrackIdxArray._data[bone] = track;
}

int zuAnimationBinding::getBoneIndexOfTrack(int track) const
{
    // Bones may share a track; the lowest bone index is returned.
    for (int i = 0; i < _boneTrackIdxArray._count; ++i)
        if (_boneTrackIdxArray._data[i] == track) return i;
    return -1;
}

int zuAnimationBinding::getBoneReflectionType(int bone) const
{
    if (!_reflectTrack || bone < 0) return kNoReflection;
    // Two bits per bone hold the type plus 1, low bit first, so two clear bits mean no reflection.
    // Bone 3 uses bits 6 and 7; with just bit 7 on, the code is 2 and the type is 1.
    const unsigned code = (_reflectTrack->isOn(2u * unsigned(bone)) ? 1u : 0u) |
                          (_reflectTrack->isOn(2u * unsigned(bone) + 1u) ? 2u : 0u);
    return int(code) - 1;
}

void zuAnimationBinding::setBoneReflectionType(int bone, int type)
{
    if (bone < 0 || bone >= getBoneCount() || type < kNoReflection || type > PlaneXY) return;
    // The mask is created when a type is first set; until then getBoneReflectionType() reports no
    // reflection.
    if (!_reflectTrack) {
        _reflectTrack = Qel::Core::zuAdopt(zuBitMask::_instantiate());
        _reflectTrack->setBitCount(2u * unsigned(getBoneCount()));
    }
    const unsigned code = unsigned(type + 1);
    _reflectTrack->setBit(2u * unsigned(bone), (code & 1u) != 0);
    _reflectTrack->setBit(2u * unsigned(bone) + 1u, (code & 2u) != 0);
}

void zuAnimationBinding::addSwap(int first, int second, ReflectionType type)
{
    if (!_chainSwapList) _chainSwapList = Qel::Core::zuAdopt(zuIntList::_instantiate());
    _chainSwapList->append(first);
    _chainSwapList->append(second);
    _chainSwapList->append(int(type));
}

void zuAnimationBinding::removeSwaps()
{
    // Forgets the record alone; exchanges already made stay in the table.
    if (_chainSwapList) _chainSwapList->truncate(0);
}

void zuAnimationBinding::removeReflections()
{
    if (_reflectTrack) _reflectTrack->clearAll();
}

void zuAnimationBinding::removeSwapsAndReflections()
{
    // Releases both objects, whereas removeReflections() keeps the mask with its bits off.
    _chainSwapList = nullptr;
    _reflectTrack = nullptr;
}

void zuAnimationBinding::exchangeAndReflect(int a, int b, int type)
{
    // With a equal to b the exchange changes nothing and just the type is set, which is what
    // reflectBone() relies on. A negative type asks for the exchange alone, as the unwinding in
    // applySwapListToBinding() does.
    std::swap(_boneTrackIdxArray._data[a], _boneTrackIdxArray._data[b]);
    if (type < 0) return;
    setBoneReflectionType(a, type);
    setBoneReflectionType(b, type);
}

// Exchanges the two chains pair by pair: a bone's n-th child goes with the
// other bone's n-th child, as long as both have one. An explicit stack
// keeps deep hierarchies off the call stack.
void zuAnimationBinding::walkChains(int a, int b, int type)
{
    const int n = getBoneCount();
    std::vector<std::pair<int, int>> pending{{a, b}};
    int guard = n; // each bone is visited at most once per chain
    // The guard allows n + 1 pops, so the loop ends even if the child lists formed a cycle.
    while (!pending.empty() && guard-- >= 0) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x < 0 || x >= n || y < 0 || y >= n) continue;
        exchangeAndReflect(x, y, type);
        const int common = std::min(_hierarchy->getChildCount(x), _hierarchy->getChildCount(y));
        // Pushed from last to first, so that the first pair of children is popped first.
        for (int k = common - 1; k >= 0; --k)
            pending.emplace_back(_hierarchy->getSpecifiedChild(x, k), _hierarchy->getSpecifiedChild(y, k));
    }
}

bool zuAnimationBinding::swapAndReflectBones(int i, int j, ReflectionType type)
{
    const int n = getBoneCount();
    if (i < 0 || i >= n || j < 0 || j >= n) return false;
    // Recorded as well as applied, so that a replay can repeat it. The range check above keeps bad
    // indexes out of the list.
    addSwap(encodeSingleBone(i), encodeSingleBone(j), type);
    exchangeAndReflect(i, j, type);
    return true;
}

bool zuAnimationBinding::swapAndReflectBones(const char* a, const char* b, ReflectionType type)
{
    if (!_hierarchy || !a || !b) return false;
    return swapAndReflectBones(_hierarchy->findBoneIndex(a), _hierarchy->findBoneIndex(b), type);
}

bool zuAnimationBinding::reflectBone(int i, ReflectionType type) { return swapAndReflectBones(i, i, type); }

bool zuAnimationBinding::reflectBone(const char* name, ReflectionType type)
{
    if (!_hierarchy || !name) return false;
    return reflectBone(_hierarchy->findBoneIndex(name), type);
}

// The earlier entries are already applied, so applying the new chain pair
// on top gives what a replay onto the name-bound indexes gives.
bool zuAnimationBinding::swapAndReflectChains(int i, int j, ReflectionType type)
{
    const int n = getBoneCount();
    if (i < 0 || i >= n || j < 0 || j >= n) return false;
    addSwap(i, j, type);
    walkChains(i, j, type);
    return true;
}

bool zuAnimationBinding::swapAndReflectChains(const char* a, const char* b, ReflectionType type)
{
    if (!_hierarchy || !a || !b) return false;
    return swapAndReflectChains(_hierarchy->findBoneIndex(a), _hierarchy->findBoneIndex(b), type);
}

bool zuAnimationBinding::reflectChain(int i, ReflectionType type) { return swapAndReflectChains(i, i, type); }

bool zuAnimationBinding::reflectChain(const char* name, ReflectionType type)
{
    if (!_hierarchy || !name) return false;
    return reflectChain(_hierarchy->findBoneIndex(name), type);
}

bool zuAnimationBinding::renumberBones(const int* newIndex, int oldCount)
{
    // The hierarchy must already have its new bones while the table still has the old count.
    // newIndex maps old to new, with -1 for a removed bone: {0, -1, 1} drops bone 1 and moves bone
    // 2 to index 1. New bones start without a track.
    if (!_hierarchy || !newIndex || oldCount != _boneTrackIdxArray._count) return false;
    const int n = _hierarchy->getBoneCount();
    // The whole map is checked before anything changes, so a bad index leaves the binding intact.
    for (int i = 0; i < oldCount; ++i)
        if (newIndex[i] < -1 || newIndex[i] >= n) return false;
    auto* data = static_cast<int32_t*>(zuMemoryPool::getCurrentPool()->allocate(sizeof(int32_t) * size_t(n)));
    if (n > 0 && !data) return false;
    for (int i = 0; i < n; ++i) data[i] = kNoTrack;
    // Collects the types by new index while the old mask can still be read.
    std::vector<int> codes(size_t(n), kNoReflection);
    for (int i = 0; i < oldCount; ++i) {
        if (newIndex[i] < 0) continue;
        data[newIndex[i]] = _boneTrackIdxArray._data[i];
        codes[size_t(newIndex[i])] = getBoneReflectionType(i);
    }
    if (_boneTrackIdxArray._data)
        zuMemoryPool::poolOf(_boneTrackIdxArray._data)->free(_boneTrackIdxArray._data);
    _boneTrackIdxArray._data = data;
    _boneTrackIdxArray._count = n;
    if (_reflectTrack) {
        // Dropped so that setBoneReflectionType() makes a mask sized for the new bones. If no type
        // survives, the block below puts back an empty one, so a binding that had a mask keeps
        // having one.
        _reflectTrack = nullptr;
        for (int i = 0; i < n; ++i)
            if (codes[size_t(i)] != kNoReflection) setBoneReflectionType(i, codes[size_t(i)]);
        if (!_reflectTrack) {
            _reflectTrack = Qel::Core::zuAdopt(zuBitMask::_instantiate());
            _reflectTrack->setBitCount(2u * unsigned(n));
        }
    }
    if (!_chainSwapList) return true;
    // Bone b's new index, -1 when it is gone or was never a bone.
    auto moved = [&](int b) { return b >= 0 && b < oldCount ? newIndex[b] : -1; };
    std::vector<int32_t> kept;
    const int32_t* s = _chainSwapList->getData();
    for (int e = 0, entries = _chainSwapList->getCount() / kSwapEntrySize; e < entries; ++e) {
        const int first = s[e * kSwapEntrySize], second = s[e * kSwapEntrySize + 1];
        const bool single = first < 0;
        const int a = moved(single ? decodeSingleBone(first) : first);
        const int b = moved(single ? decodeSingleBone(second) : second);
        // An entry that lost either bone is dropped whole. Otherwise its kind is kept: code -3 is
        // bone 2, and if that bone moves to 5 the new code is -6.
        if (a < 0 || b < 0) continue;
        kept.push_back(single ? encodeSingleBone(a) : a);
        kept.push_back(single ? encodeSingleBone(b) : b);
        kept.push_back(s[e * kSwapEntrySize + 2]);
    }
    if (!_chainSwapList->setCount(int(kept.size()))) return false;
    for (size_t i = 0; i < kept.size(); ++i) (*_chainSwapList)[int(i)] = kept[i];
    return true;
}

void zuAnimationBinding::applySwapListToBinding(const int* fresh)
{
    if (!_chainSwapList || !_hierarchy) return;
    const int n = getBoneCount();
    const int entries = _chainSwapList->getCount() / kSwapEntrySize;
    const int32_t* s = _chainSwapList->getData();
    auto applyEntry = [&](int e, bool reflectToo) {
        const int first = s[e * kSwapEntrySize], second = s[e * kSwapEntrySize + 1];
        // Unwinding passes no reflection, so that it exchanges tracks without touching the mask.
        const int type = reflectToo ? s[e * kSwapEntrySize + 2] : kNoReflection;
        if (first < 0) {
            const int a = decodeSingleBone(first), b = decodeSingleBone(second);
            if (a >= 0 && a < n && b >= 0 && b < n) exchangeAndReflect(a, b, type);
        } else {
            walkChains(first, second, type);
        }
    };
    // fresh must hold a track index for each bone, before any swap is applied.
    if (fresh) {
        for (int i = 0; i < n; ++i) _boneTrackIdxArray._data[i] = fresh[i];
    } else {
        // Exchanges undo themselves: unwinding the list in reverse gives
        // back the name-bound indexes.
        for (int e = entries - 1; e >= 0; --e) applyEntry(e, false);
    }
    // Cleared first because the replay sets the types again. List order matters: a later entry
    // overwrites the type an earlier one gave the same bone.
    removeReflections();
    for (int e = 0; e < entries; ++e) applyEntry(e, true);
}

int zuAnimationBinding::reflect(const char* left, const char* right, bool prefix, ReflectionType type,
                                bool apply)
{
    if (!_hierarchy || !left || !right || !*left || !*right) return 0;
    const std::string l(left), r(right);
    const int n = getBoneCount();
    std::vector<int> partner(size_t(n), -1);
    int pairs = 0;
    for (int i = 0; i < n; ++i) {
        const char* name = _hierarchy->getBoneName(i);
        if (!name) continue;
        const std::string other = mirroredName(name, l, r, prefix);
        if (other.empty()) continue;
        const int j = findBoneIgnoreCase(_hierarchy, other);
        // A bone joins at most one pair; without the partner tests a second match would swap its
        // track again. The j == i test skips a name that mirrors to itself.
        if (j < 0 || j == i || partner[size_t(j)] >= 0 || partner[size_t(i)] >= 0) continue;
        partner[size_t(i)] = j;
        partner[size_t(j)] = i;
        ++pairs;
        if (apply) swapAndReflectBones(i, j, type);
    }
    if (apply) {
        for (int i = 0; i < n; ++i) {
            const char* name = _hierarchy->getBoneName(i);
            // An unpaired bone with the right word but not the left is reflected in place. Given
            // l_arm, r_arm and r_tool, the arms form one pair and r_tool is reflected alone.
            if (name && partner[size_t(i)] < 0 && namedWith(name, r, prefix) && !namedWith(name, l, prefix))
                reflectBone(i, type);
        }
    }
    return pairs;
}

int zuAnimationBinding::reflect(ReflectionType type)
{
    struct Convention {
        const char* left;
        const char* right;
        bool prefix;
    };
    static const Convention kConventions[] = {
        {"l_", "r_", true}, {"left", "right", false}, {"_l", "_r", false}};
    // Swapping the same pairs a second time would put the tracks back, so a reflected binding is
    // left alone.
    if (isReflected()) return 0;
    int best = -1, bestCount = 0;
    bool tie = false;
    for (int c = 0; c < int(std::size(kConventions)); ++c) {
        const int count =
            testIdentifiers(kConventions[c].left, kConventions[c].right, kConventions[c].prefix);
        // A convention must win outright. Counts of 4, 4 and 0 are a tie and nothing is changed;
        // with 4, 4 and 6 the last count clears the tie and wins.
        if (count > bestCount) {
            best = c;
            bestCount = count;
            tie = false;
        } else if (count == bestCount && count > 0) {
            tie = true;
        }
    }
    if (best < 0 || tie) return 0;
    return reflect(kConventions[best].left, kConventions[best].right, kConventions[best].prefix, type, true);
}

ZU_CLASS(zuAnimationBinding, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(hierarchy),
         ZU_FIELD(boneTrackIdxArray), ZU_FIELD(bindCount), ZU_FIELD(chainSwapList), ZU_FIELD(reflectTrack))
ZU_CLASS(zuAnimationBindingList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
