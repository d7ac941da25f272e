/*
 * Keeps a bone hierarchy as a flat list in which parents stand before their children, and turns
 * local bone matrices into posed bone and blend matrices. The per-frame update relies on that
 * order: one walk from bone 1 finds each parent already computed. Inverse joint matrices lie in a
 * separate array, packed in bone order for the bones that drive a blend matrix. A skeleton is
 * filled from a compile traversal or read from a file, after which its indices are checked and
 * repaired. Inserting or removing a bone renumbers the parents and keeps one rest translation per
 * bone.
 */
#include <zusg/zuSkeleton.h>

#include <zusg/zuAnimationModifier.h>
#include <zusg/zuAnimationSequence.h>
#include <zusg/zuCompileTraversal.h>

#include "memoryref.h"
#include "noderecords.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Qel::Sg {

namespace {

constexpr int kIsDynamicFlag = 64;

// W changed by one modifier's matrix M.
void applyModifier(zuMatrix44f& w, const zuMatrix44f& m, int type)
{
    // Several modifiers may act on w in turn, each on the result of the one before. A type not
    // listed leaves w unchanged.
    switch (type) {
    case zuAnimationModifier::kPre: w.multiply(m); break;
    case zuAnimationModifier::kPost: w.postMultiply(m); break;
    case zuAnimationModifier::kOverride: w = m; break;
    case zuAnimationModifier::kOverrideOrientation: {
        // The bone's own translation is saved before w is overwritten and put back afterwards, so
        // the modifier supplies everything except the position.
        const zuVec3f own = w.getTranslation();
        w = m;
        w.setTranslation(own);
        break;
    }
    default: break;
    }
}

} // namespace

// ---- hierarchy questions ------------------------------------------------------------------------

const char* zuSkeleton::getBoneName(int bone) const
{
    zuSkeletonBoneInfo* info = _boneInfoList->get(bone);
    return info ? info->getName() : nullptr;
}

// Ignores case and returns the first match, so of two bones with the same name the later one is
// not found. A null or unknown name gives -1.
int zuSkeleton::findBoneIndex(const char* name) const
{
    if (!name) return -1;
    for (int i = 0, n = getBoneCount(); i < n; ++i)
        if (strcasecmp((*_boneInfoList)[i]->getName(), name) == 0) return i;
    return -1;
}

int zuSkeleton::getParent(int bone) const
{
    zuSkeletonBoneInfo* info = _boneInfoList->get(bone);
    return info ? info->getParentIndex() : -1;
}

// Start with a cursor of 0 and pass the same variable on until -1 comes back. The cursor is moved
// past a bone before that bone is tested, so the next call resumes behind it. Example: parents
// (-1, 0, 0, 1) and parent 0 give 1, then 2, then -1.
int zuSkeleton::getChild(int parent, int& cursor) const
{
    if (cursor < 0) cursor = 0;
    while (cursor < getBoneCount()) {
        const int taken = cursor++;
        if ((*_boneInfoList)[taken]->getParentIndex() == parent) return taken;
    }
    return -1;
}

int zuSkeleton::getChildCount(int parent) const
{
    int n = 0;
    for (int cursor = 0; getChild(parent, cursor) >= 0;) ++n;
    return n;
}

// n counts from 0: the first n children are skipped and the following one is returned, or -1 if
// there are too few.
int zuSkeleton::getSpecifiedChild(int parent, int n) const
{
    if (n < 0) return -1;
    int cursor = 0;
    for (int k = 0; k < n; ++k)
        if (getChild(parent, cursor) < 0) return -1;
    return getChild(parent, cursor);
}

// The parent is not checked here, but update() passes over a bone whose parent does not stand
// before it. Rest translations and inverse joints are not extended; the caller sizes those arrays.
int zuSkeleton::appendBone(const char* name, int parent, int blendMatrixIndex, int flags)
{
    zuSmartPointer<zuSkeletonBoneInfo> info =
        Qel::Core::zuAdopt(zuSkeletonBoneInfo::_instantiateFromPool(getMemoryPool()));
    info->setName(name ? name : "");
    info->setParentIndex(parent);
    info->setBlendMatrixIndex(blendMatrixIndex);
    info->setFlags(flags);
    return _boneInfoList->append(info);
}

bool zuSkeleton::allocateInverseJointArray(int n)
{
    if (!zuSetMemoryRefCount(_invJointArray, n)) return false;
    // Set after the array has been resized, so a failure leaves the old count. The new matrices
    // still have to be filled in.
    _jointCount = n;
    return true;
}

// ---- per frame ----------------------------------------------------------------------------------

int zuSkeleton::getBlendMatrixCount() const
{
    int count = std::max(_jointCount, 0);
    const zuSkeletonBoneInfo* const* infos = _boneInfoList ? _boneInfoList->getData() : nullptr;
    for (int i = 0, n = getBoneCount(); infos && i < n; ++i) {
        const int bm = infos[i] ? infos[i]->getBlendMatrixIndex() : -1;
        if (bm >= 0 && bm <= kMaxBlendMatrixIndex) count = std::max(count, bm + 1);
    }
    return count;
}

void zuSkeleton::update(zuTraversal* t, zuActor*, const zuMatrix44f* local, zuMatrix44f* bones,
                        zuMatrix44f* blend, zuAnimationModifierList* modifiers)
{
    const int n = getBoneCount();
    // Bone 0 is the root and gets no matrix here, so a skeleton with fewer than two bones has
    // nothing to compute.
    if (n < 2 || !local || !bones) return;
    const bool modify = modifiers && modifiers->getCount() > 0;
    const int64_t time = (modify && t) ? t->getTimeAsLong() : 0;
    // The smaller of the two counts, so that the array is not read past its end.
    const int joints = std::min(_jointCount, _invJointArray._count);
    const int blendCount = getBlendMatrixCount();
    const zuSkeletonBoneInfo* const* infos = _boneInfoList->getData();
    int k = 0;
    bool skipped = false;
    for (int i = 1; i < n; ++i) {
        const zuSkeletonBoneInfo* info = infos[i];
        const int p = info->getParentIndex();
        // A parent at or after the bone has no matrix for this frame yet. The bone is left out and
        // its entries keep their old contents.
        if (p < 0 || p >= i) {
            skipped = true;
            continue;
        }
        if (!modify) {
            // Children of the root take their local matrix as it is; bones[0] is neither read nor
            // written.
            if (p == 0)
                bones[i] = local[i];
            else
                bones[i].multiplyAligned(local[i], bones[p]);
        } else {
            // Modifiers work on a copy, so the caller's local pose stays as it was. A local
            // variable need not have the alignment the fast multiply expects, hence
            // multiplyUnaligned below.
            zuMatrix44f w = local[i];
            for (int m = 0, count = modifiers->getCount(); m < count; ++m) {
                zuAnimationModifier* mod = (*modifiers)[m];
                if (!mod || mod->getBoneIndex() != i || !mod->getTransform()) continue;
                // The transform is brought to the current time before its matrix is read; the
                // other order would apply the previous frame's value.
                mod->getTransform()->update(time);
                applyModifier(w, *mod->getTransform()->getMatrix(), mod->getType());
            }
            if (p == 0)
                bones[i] = w;
            else
                bones[i].multiplyUnaligned(w, bones[p]);
        }
        const int bm = info->getBlendMatrixIndex();
        // -1 means that the bone drives no vertices. It has no inverse joint either, so k stays
        // where it is.
        if (bm == -1) continue;
        if (bm < 0 || bm >= blendCount || k >= joints || !blend) {
            skipped = true;
            continue;
        }
        // k counts the bones that have a blend matrix and is independent of bm. Example: bones 1
        // to 3 with indices 4, -1, 2 fill blend[4] from joint 0 and blend[2] from joint 1. The
        // inverse joint stands on the left, so a vertex first goes into the bone's space and then
        // into the pose.
        blend[bm].multiplyAligned(_invJointArray._data[k++], bones[i]);
    }
    // Warns once rather than on each frame. Editing, extracting or reading the skeleton clears the
    // flag.
    if (skipped && !_reported) {
        _reported = true;
        zuReportWarning("skeleton \"%s\": bones whose parent or blend matrix lies outside the skeleton are "
                        "left as they are",
                        getName());
    }
}

// ---- edits --------------------------------------------------------------------------------------

bool zuSkeleton::removeBone(int bone)
{
    const int n = getBoneCount();
    // The root can be removed only when it is the last bone left, as the others need it as their
    // ancestor.
    if (bone < 0 || bone >= n || (bone == 0 && n > 1)) return false;
    const int q = (*_boneInfoList)[bone]->getParentIndex();
    _boneInfoList->remove(bone);
    for (int i = 0, count = getBoneCount(); i < count; ++i) {
        zuSkeletonBoneInfo* info = (*_boneInfoList)[i];
        // Orphans go to the removed bone's parent q, and indices behind the gap move down by one.
        // As q lies before the bone, the second test does not shift it. Example: removing bone 1
        // from parents (-1, 0, 1, 2) gives (-1, 0, 1).
        if (info->getParentIndex() == bone) info->setParentIndex(q);
        if (info->getParentIndex() > bone) info->setParentIndex(info->getParentIndex() - 1);
    }
    // The translations that stay are gathered before the array is resized and copied back
    // unchanged; those of the orphans are not combined with that of the removed bone.
    std::vector<zuVec3f> kept;
    for (int i = 0; i < _boneTranslationArray._count; ++i)
        if (i != bone) kept.push_back(_boneTranslationArray._data[i]);
    if (!setBoneTranslationCount(int(kept.size()))) return false;
    std::copy(kept.begin(), kept.end(), _boneTranslationArray._data);
    _reported = false;
    return true;
}

bool zuSkeleton::removeBone(const char* name)
{
    const int bone = findBoneIndex(name);
    return bone >= 0 && removeBone(bone);
}

// Puts the new bone between `parent` and all of its present children. It stands directly behind
// the parent, which keeps parents before children. An empty skeleton has no parent to offer, so
// the result there is false.
bool zuSkeleton::insertBone(const char* name, int parent, const zuVec3f& translation)
{
    const int n = getBoneCount();
    if (parent < 0 || parent >= n) return false;
    const int at = parent + 1;
    std::vector<zuVec3f> moved(_boneTranslationArray._data,
                               _boneTranslationArray._data + _boneTranslationArray._count);
    // Brings the list to one entry per bone first, so that the insert position exists even if
    // translations were absent.
    moved.resize(size_t(n), zuVec3f(0, 0, 0));
    moved.insert(moved.begin() + at, translation);
    if (!setBoneTranslationCount(n + 1)) return false;
    std::copy(moved.begin(), moved.end(), _boneTranslationArray._data);
    // Done before the new bone joins the list, or its own parent index would be changed to point
    // at itself. The else matters too: a child just moved to `at` would otherwise be shifted
    // again. Example: inserting under bone 0 of parents (-1, 0, 1, 0) gives (-1, 0, 1, 2, 1).
    for (int i = 0; i < n; ++i) {
        zuSkeletonBoneInfo* info = (*_boneInfoList)[i];
        if (info->getParentIndex() == parent)
            info->setParentIndex(at);
        else if (info->getParentIndex() > parent)
            info->setParentIndex(info->getParentIndex() + 1);
    }
    // No blend matrix is set, so the default -1 applies and the pairing of bones with inverse
    // joints is undisturbed.
    zuSmartPointer<zuSkeletonBoneInfo> info =
        Qel::Core::zuAdopt(zuSkeletonBoneInfo::_instantiateFromPool(getMemoryPool()));
    info->setName(name ? name : "");
    info->setParentIndex(parent);
    _boneInfoList->insert(at, info);
    _reported = false;
    return true;
}

// ---- extraction ---------------------------------------------------------------------------------

namespace {

// The rest translation a record's source gives, (0, 0, 0) when its
// channels hold no translation.
zuVec3f sourceTranslation(zuTransformSource* source)
{
    if (auto* seq = zuTransformSequence::dynamicCast(source)) {
        if ((seq->getComponentChannels() & zuTransformSequence::TRANSLATION) &&
            seq->getTranslationCount() > 0)
            return *seq->getTranslation(0);
        return zuVec3f(0, 0, 0);
    }
    if (auto* seq = zuAnimationSequence::dynamicCast(source)) {
        if ((seq->getComponentChannels() & zuAnimationSequence::TRANSLATION) &&
            seq->getTranslationCount() > 0)
            return *seq->getTranslation(0);
        return zuVec3f(0, 0, 0);
    }
    // A source of another kind is asked for its matrix at time 0, starting from the identity.
    zuMatrix44f m = zuMatrix44f::identity();
    source->getMatrix(m, 0);
    return m.getTranslation();
}

} // namespace

bool zuSkeleton::extractFromCompileTraversal(zuCompileTraversal* t, const char* name)
{
    if (!t) return false;
    if (name) setName(name);
    zuCompiledTransformList* records = t->getXformInfoList();
    Qel::Attrs::zuModelViewMatrixAttrList* mvms = t->getMvmList();
    zuNonRefCountedTransformList* transforms = t->getTransformList();
    // A kept entry's position is the new bone index, while its `record` member is the index into
    // the traversal's lists; the two differ once a record has been left out.
    const std::vector<zuNodeRecord> kept = zuNodeRecordsOf(records);
    const int bones = int(kept.size());
    const int joints = t->getMatrixObjects()->getCount();
    _boneInfoList->removeAll();
    // The arrays get their full size now because the loop writes straight into them. The old bones
    // are already gone at this point, so false leaves a skeleton without bones.
    if (!allocateInverseJointArray(joints) || !setBoneTranslationCount(bones)) return false;
    int nextJoint = 0;
    for (int i = 0; i < bones; ++i) {
        zuCompiledTransform* record = records->get(kept[size_t(i)].record);
        zuVec3f translation(0, 0, 0);
        // A record without a source takes its rest position from its model-view matrix, or zero if
        // there is none.
        if (!record->getSource()) {
            if (zuModelViewMatrixAttr* mvm = mvms->get(kept[size_t(i)].record))
                translation = mvm->getMatrix().getTranslation();
        } else {
            translation = sourceTranslation(record->getSource());
        }
        _boneTranslationArray._data[i] = translation;
        int bm = -1;
        // Joints are stored in the order in which the bones are visited, which is the order
        // update() reads them in.
        if (record->getInverseJoint() && nextJoint < joints) {
            bm = record->getMatrixObjectIndex();
            _invJointArray._data[nextJoint++] = *record->getInverseJoint();
        }
        int flags = kIsDynamicFlag;
        if (i > 0) {
            // The transform list has no entry for the root, so bone i belongs to entry i - 1. The
            // root gets the dynamic flag instead; a bone without a node gets 0.
            zuTransform* node = transforms ? transforms->get(i - 1) : nullptr;
            flags = node ? int(node->getFlags()) : 0;
        }
        appendBone(record->getName(), kept[size_t(i)].parent, bm, flags);
    }
    _reported = false;
    return true;
}

// ---- files --------------------------------------------------------------------------------------

void zuSkeleton::postFileRead()
{
    zuAnimationHierarchy::postFileRead();
    if (!_boneInfoList) _boneInfoList = Qel::Core::zuAdopt(zuSkeletonBoneInfoList::_instantiate());
    const char* who = getName();
    // A joint count below the number of matrices is accepted; a negative or larger one is replaced
    // by that number.
    if (_jointCount < 0 || _jointCount > _invJointArray._count) {
        zuReportWarning("skeleton \"%s\": joint count %d does not match its %d inverse joint matrices", who,
                        _jointCount, _invJointArray._count);
        _jointCount = _invJointArray._count;
    }
    for (int i = 0; i < _boneInfoList->getCount(); ++i) {
        zuSkeletonBoneInfo* info = (*_boneInfoList)[i];
        if (!info) {
            zuReportWarning("skeleton \"%s\": bone %d is missing; an empty bone stands in", who, i);
            zuSmartPointer<zuSkeletonBoneInfo> filler =
                Qel::Core::zuAdopt(zuSkeletonBoneInfo::_instantiateFromPool(getMemoryPool()));
            filler->setParentIndex(i > 0 ? 0 : -1);
            _boneInfoList->set(i, filler);
            info = filler;
        }
        // Restores the order that update() depends on. Bone 3 naming 3, 5 or -1 as its parent
        // would be passed over there, so it is attached to bone 0.
        if (i > 0 && (info->getParentIndex() < 0 || info->getParentIndex() >= i)) {
            zuReportWarning("skeleton \"%s\": bone %d names parent %d; it is attached to the root", who, i,
                            info->getParentIndex());
            info->setParentIndex(0);
        }
        const int bm = info->getBlendMatrixIndex();
        if (bm != -1 && (bm < 0 || bm > kMaxBlendMatrixIndex)) {
            zuReportWarning("skeleton \"%s\": bone %d names blend matrix %d, outside 0 to %d; it drives no "
                            "vertices",
                            who, i, bm, kMaxBlendMatrixIndex);
            info->setBlendMatrixIndex(-1);
        }
    }
    const int bones = getBoneCount();
    if (_boneTranslationArray._count != bones) {
        zuReportWarning("skeleton \"%s\": %d rest translations for %d bones", who,
                        _boneTranslationArray._count, bones);
        // Existing translations keep their places: surplus ones are cut off, absent ones become
        // zero.
        std::vector<zuVec3f> old(_boneTranslationArray._data,
                                 _boneTranslationArray._data + _boneTranslationArray._count);
        old.resize(size_t(bones), zuVec3f(0, 0, 0));
        if (setBoneTranslationCount(bones)) std::copy(old.begin(), old.end(), _boneTranslationArray._data);
    }
    _reported = false;
}

ZU_CLASS(zuSkeletonBoneInfo, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(parentIdx),
         ZU_FIELD(bmIdx).setDefault(-1), ZU_FIELD(flags))
ZU_CLASS(zuSkeletonBoneInfoList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuSkeleton, zuAnimationHierarchy, ZU_CONCRETE, ZU_FIELD(boneInfoList).created(),
         ZU_FIELD(invJointArray), ZU_FIELD(jointCount))
ZU_CLASS(zuSkeletonList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
