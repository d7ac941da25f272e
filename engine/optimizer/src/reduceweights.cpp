/*
 * Lowers the number of blend weights per vertex in skinned geometry and can build levels of detail
 * with fewer weights still. apply gathers the joints, then visits the attribute sets that carry a
 * blend matrix list and converts the weighted geometry below them, or only prints statistics. When
 * levels are wanted, createLevels runs after that walk, because it rearranges the children of each
 * set and takes its level count from the conversion results. The range list has to be filled by
 * then, which configure does from the text setting.
 */
#include <zuopt/zuBlendWeightRule.h>
#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuOpt.h>
#include <zuopt/zuReduceWeights.h>

#include <zucore/zuMatrixAttrs.h>
#include <zusg/zuBoundingBoxesMaker.h>
#include <zusg/zuJoint.h>
#include <zusg/zuSelectors.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>

namespace Qel::Opt {

using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuJoint;
using Qel::Sg::zuLod;
using Qel::Sg::zuNodeList;
using Qel::Utils::zuMatrixObject;
using Qel::Utils::zuMatrixObjectList;

namespace {

// The two count fields of a vertex format. The rebuild clears both and writes new counts, and the
// bits left over name the components that are copied unchanged.
constexpr uint32_t kBlendCountBits = zuVertexFormat::kWeightMask | zuVertexFormat::kBlendIndexMask;

// Stands in for a joint position that cannot be worked out, so that such a joint measures as
// farther away than one that was found.
zuVec3f farPoint() { return zuVec3f(FLT_MAX, FLT_MAX, FLT_MAX); }

// The first attribute of the set whose class is exactly the vertex-blend
// matrix list (a subclass does not count).
zuVertexBlendMatrixListAttr* findMatrixListAttr(const zuAttrSet* set)
{
    zuMetaObject* exact = zuVertexBlendMatrixListAttr::getClassMetaSafe();
    for (int i = 0, n = set->getAttrCount(); i < n; ++i) {
        Qel::Attrs::zuAttr* a = set->getAttr(i);
        if (a && a->getType() == exact) return static_cast<zuVertexBlendMatrixListAttr*>(a);
    }
    return nullptr;
}

// The geometry attribute at index k of a geometry node when it carries
// blend weights; null otherwise.
zuGeometryAttr* weightedAttr(const zuGeometry* geometry, int k)
{
    zuGeometryAttr* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(k));
    return (attr && attr->getVertexArray() && attr->getVertexArray()->getWeightCount() > 0) ? attr : nullptr;
}

// Weight slots in which at least one vertex has a weight above 0.
int usedWeightSlots(const float* weights, int weightCount, int vertexCount)
{
    bool used[kMaxBlendSlots] = {};
    int count = 0;
    // Stops early once each slot has been seen in use, since further vertices cannot change the
    // answer.
    for (int v = 0; v < vertexCount && count < weightCount; ++v) {
        const float* w = weights + size_t(v) * size_t(weightCount);
        for (int k = 0; k < weightCount; ++k)
            if (w[k] > 0.0f && !used[k]) {
                used[k] = true;
                ++count;
            }
    }
    // The slots in use need not be the first ones: the rebuild keeps the
    // first N slots, so the answer is one past the last slot in use.
    int last = 0;
    // For example, when only slots 0 and 2 hold weights, two slots are in use but the result is 3,
    // because keeping two would lose slot 2. With no weight above 0 the result is 0.
    for (int k = 0; k < weightCount; ++k)
        if (used[k]) last = k + 1;
    return last;
}

// Joint positions of the matrices of a list, looked up once per matrix on
// first use.
class JointPositionCache {
public:
    JointPositionCache(zuNodeList* joints, const zuMatrixObjectList* matrices)
        : _joints(joints), _matrices(matrices)
    {}
    const zuVec3f& get(int index)
    {
        // The index comes from a one-byte blend index, so it always fits the 256 entries. An index
        // past the end of the matrix list is looked up as a null matrix; that gives the far point,
        // and the warning appears once per index and cache instead of once per vertex.
        if (!_known[size_t(index)]) {
            const zuMatrixObject* m = (index < _matrices->getCount()) ? _matrices->get(index)
                                                                      : static_cast<zuMatrixObject*>(nullptr);
            _positions[size_t(index)] = zuReduceWeights::getJointPosition(_joints, m);
            _known[size_t(index)] = true;
        }
        return _positions[size_t(index)];
    }

private:
    zuNodeList* _joints;
    const zuMatrixObjectList* _matrices;
    std::array<zuVec3f, 256> _positions{};
    std::array<bool, 256> _known{};
};

} // namespace

// ---- meta enums and configuration -------------------------------------------------------

Qel::Core::zuMetaEnum* zuReduceWeights::getREDUCE_WEIGHT_OPT_TYPEMetaEnum()
{
    static const char* const names[] = {"USE_WEIGHT_VALUE", "USE_NEARBY_JOINT"};
    static const int values[] = {USE_WEIGHT_VALUE, USE_NEARBY_JOINT};
    static Qel::Core::zuMetaEnum* e =
        Qel::Core::zuMetaEnum::createMetaEnum("REDUCE_WEIGHT_OPT_TYPE", names, values, 2);
    return e;
}

Qel::Core::zuMetaEnum* zuReduceWeights::getREDUCE_WEIGHT_CREATE_LODMetaEnum()
{
    static const char* const names[] = {"NONE", "MAX_AND_NIM", "ALL"};
    static const int values[] = {NONE, MAX_AND_NIM, ALL};
    static Qel::Core::zuMetaEnum* e =
        Qel::Core::zuMetaEnum::createMetaEnum("REDUCE_WEIGHT_CREATE_LOD", names, values, 3);
    return e;
}

// Reads numbers separated by commas or blanks and stops at the first word that does not start with
// one. "10, 20m 30" gives 10, 20 and 30, while "10 x 30" gives only 10.
std::vector<float> zuReduceWeights::parseRanges(const std::string& text)
{
    std::string work = text;
    for (char& c : work)
        if (c == ',') c = ' ';
    std::vector<float> values;
    size_t pos = 0;
    for (;;) {
        pos = work.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string::npos) break;
        const char* first = work.data() + pos;
        const char* last = work.data() + work.size();
        // std::from_chars does not accept a leading plus sign, so it is stepped over here.
        if (*first == '+') ++first;
        float value = 0.0f;
        auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end == first) break;
        values.push_back(value);
        // On to the blank after this word (a number may run into letters).
        pos = work.find_first_of(" \t\r\n", size_t(end - work.data()));
        if (pos == std::string::npos) break;
    }
    return values;
}

// An empty text is an error only when levels of detail are asked for, and it leaves the range list
// as it was. Any other text replaces the list. An unreadable word brings a warning but not a
// failure, so the ranges before it are still used.
bool zuReduceWeights::configure(int section)
{
    const std::string text = _lodRangeListString.c_str() ? _lodRangeListString.c_str() : "";
    if (text.empty()) {
        if (_createLod != NONE) {
            printf("  WARNING : lodRangeListString is not found. No operation.\n");
            return false;
        }
        return true;
    }
    _lodRangeList->removeAll();
    const std::vector<float> ranges = parseRanges(text);
    for (float v : ranges) _lodRangeList->append(v);
    // Every word is to be a range: a word after which the reading stopped
    // is named.
    std::string words = text;
    std::replace(words.begin(), words.end(), ',', ' ');
    std::istringstream in(words);
    size_t count = 0;
    for (std::string word; in >> word;) ++count;
    // parseRanges adds at most one value per word, so fewer values than words means that it
    // stopped early. "10,abc,30" has three words but yields one range, and the warning says that
    // one range is taken.
    if (ranges.size() < count) {
        const std::string what = "holds a word that is not a number; zuReduceWeights takes the " +
                                 std::to_string(ranges.size()) + " range" + (ranges.size() == 1 ? "" : "s") +
                                 " before it";
        warnKey(section, "lodRangeListString", what.c_str());
    }
    return true;
}

// ---- one geometry attribute -------------------------------------------------------------

zuVec3f zuReduceWeights::getJointPosition(zuNodeList* joints, const zuMatrixObject* matrix)
{
    for (int i = 0, n = (joints && matrix) ? joints->getCount() : 0; i < n; ++i) {
        const zuJoint* joint = zuJoint::dynamicCast(joints->get(i));
        if (!joint || joint->getBlendingMatrix() != matrix) continue;
        Qel::Math::zuMatrix44f bind;
        if (bind.invert(*joint->getInverseTransform()) != Qel::Core::kSuccess) return farPoint();
        return bind.getTranslation();
    }
    std::printf("  WARNING : zuMatrixObject not found.\n");
    return farPoint();
}

// Returns the number of weight slots per vertex after the call, or 0 when there is nothing to
// convert or the conversion cannot be done. With joints and matrices given, the source array is
// first thresholded and reordered in place. With either one null that stage is skipped and the
// slots are cut in the order they already have, which is how createLevels calls it.
unsigned int zuReduceWeights::convertWeightGeometry(zuGeometryAttr* attr, unsigned int maxWeightCount,
                                                    zuNodeList* joints,
                                                    const zuMatrixObjectList* blendMatrices)
{
    zuVertexArray* source = attr ? attr->getVertexArray() : nullptr;
    if (!source) return 0;
    const int weightCount = source->getWeightCount();
    const int indexCount = source->getBlendIndexCount();
    const int vertexCount = source->getVertexCount();
    auto* weights = static_cast<float*>(
        source->openComponent(zuVertexArray::kWeightComponent, zuVertexArray::kReadWrite));
    auto* indices = static_cast<uint8_t*>(
        source->openComponent(zuVertexArray::kBlendIndexComponent, zuVertexArray::kReadWrite));
    if (!weights || weightCount == 0 || vertexCount <= 0) return 0;

    // Threshold and ordering, vertex by vertex.
    if (joints && blendMatrices) {
        for (int v = 0; v < vertexCount; ++v)
            zuThresholdBlendWeights(weights + size_t(v) * size_t(weightCount), weightCount, _threshold);
        if (_weightOptType != USE_WEIGHT_VALUE && _weightOptType != USE_NEARBY_JOINT) {
            printf("zuReduceWeights : bad _weightOptType.\n");
            return 0;
        }
        // Built only for ordering by distance; a null cache selects ordering by weight in the loop
        // below. It lives for one call, so each attribute looks its joints up afresh.
        std::unique_ptr<JointPositionCache> positions;
        if (_weightOptType == USE_NEARBY_JOINT)
            positions = std::make_unique<JointPositionCache>(joints, blendMatrices);
        const zuVec3f* points = static_cast<const zuVec3f*>(
            source->openComponent(zuVertexArray::kPositionComponent, zuVertexArray::kRead));
        float w[kMaxBlendSlots];
        uint8_t b[kMaxBlendSlots];
        float distance[kMaxBlendSlots];
        for (int v = 0; v < vertexCount; ++v) {
            float* vw = weights + size_t(v) * size_t(weightCount);
            uint8_t* vb = indices ? indices + size_t(v) * size_t(indexCount) : nullptr;
            // Works on copies because the array may have fewer index slots than weight slots, or
            // none. A missing index counts as 0 during the ordering and is not written back.
            for (int k = 0; k < weightCount; ++k) {
                w[k] = vw[k];
                b[k] = (vb && k < indexCount) ? vb[k] : 0;
            }
            if (positions) {
                const zuVec3f p = points ? points[v] : zuVec3f(0, 0, 0);
                // A slot without weight gets distance 0 and no lookup, so a meaningless index in
                // an unused slot causes no warning about a missing matrix.
                for (int k = 0; k < weightCount; ++k)
                    distance[k] = w[k] > 0.0f ? p.distance(positions->get(b[k])) : 0.0f;
                // Weights and indices are passed together because each pair has to stay in the
                // same slot.
                zuOrderBlendInfluencesByDistance(w, b, distance, weightCount);
            } else {
                zuOrderBlendInfluencesByWeight(w, b, weightCount);
            }
            for (int k = 0; k < weightCount; ++k) {
                vw[k] = w[k];
                if (vb && k < indexCount) vb[k] = b[k];
            }
        }
        source->closeComponent(zuVertexArray::kWeightComponent);
        source->closeComponent(zuVertexArray::kBlendIndexComponent);
    }

    const unsigned int used = unsigned(usedWeightSlots(weights, weightCount, vertexCount));
    // The array already has exactly the wanted layout, for example 4 slots, all needed, with a
    // maximum of 4. Any other combination goes through the rebuild, even if the slot count ends up
    // the same.
    if (used == maxWeightCount && maxWeightCount == unsigned(weightCount)) return used;
    // With 4 slots of which 3 are needed, a maximum of 2 keeps 2 and a maximum of 4 keeps 3. If no
    // vertex has a weight, this is 0 and the new format has neither weights nor indices.
    const int kept = int(std::min(used, maxWeightCount));

    // The rebuild: every other component copied, the first `kept` slots
    // renormalised.
    const uint32_t oldFormat = source->getFormat();
    // Weights and indices get the same count, even if the source had different counts for the two.
    const uint32_t newFormat = (oldFormat & ~kBlendCountBits) |
                               (uint32_t(kept) << zuVertexFormat::kWeightShift) |
                               (uint32_t(kept) << zuVertexFormat::kBlendIndexShift);
    zuSmartPointer<zuVertexArray> rebuilt =
        zuAdopt(zuVertexArray::create(newFormat, vertexCount, getCreationMemoryPool()));
    if (!rebuilt || rebuilt->getVertexCount() != vertexCount) return 0;
    rebuilt->setUsage(source->getUsage());
    rebuilt->setStorage(source->getStorage());
    const uint32_t otherComponents = oldFormat & ~kBlendCountBits;
    auto* newWeights =
        static_cast<float*>(rebuilt->openComponent(zuVertexArray::kWeightComponent, zuVertexArray::kWrite));
    auto* newIndices = static_cast<uint8_t*>(
        rebuilt->openComponent(zuVertexArray::kBlendIndexComponent, zuVertexArray::kWrite));
    for (int v = 0; v < vertexCount; ++v) {
        // The weights and indices are left out of this copy because their stride changes from the
        // old slot counts to the kept one; they are filled by hand below.
        zuVertexArray::copyVertex(rebuilt, v, source, v, otherComponents);
        // With nothing kept the new array has no weight or index component to write to.
        if (kept == 0) continue;
        float* nw = newWeights + size_t(v) * size_t(kept);
        std::memcpy(nw, weights + size_t(v) * size_t(weightCount), sizeof(float) * size_t(kept));
        // Dropping slots leaves a sum below 1. Weights 0.5, 0.3 and 0.2 cut to two slots leave 0.5
        // and 0.3, which become 0.625 and 0.375.
        zuRenormalizeBlendWeights(nw, kept);
        uint8_t* nb = newIndices + size_t(v) * size_t(kept);
        for (int k = 0; k < kept; ++k)
            nb[k] = (indices && k < indexCount) ? indices[size_t(v) * size_t(indexCount) + size_t(k)] : 0;
    }
    rebuilt->closeComponent(zuVertexArray::kWeightComponent);
    rebuilt->closeComponent(zuVertexArray::kBlendIndexComponent);
    rebuilt->finish();
    // Only this attribute is switched to the new array. Another attribute that refers to the
    // source array keeps the old slot count.
    attr->setVertexArray(rebuilt);
    return unsigned(kept);
}

// Counts, for each slot, the vertices with a weight above 0. High slots with low counts show how
// little a smaller maximum would lose.
void zuReduceWeights::printWeight(zuGeometryAttr* attr)
{
    const zuVertexArray* a = attr ? attr->getVertexArray() : nullptr;
    if (!a) return;
    const int weightCount = a->getWeightCount(), vertexCount = a->getVertexCount();
    for (int s = 0; s < weightCount; ++s) {
        int count = 0;
        for (int v = 0; v < vertexCount; ++v)
            if (a->getWeight(v, s) > 0.0f) ++count;
        printf("    effective weight[%d] %d/%d\n", s, count, vertexCount);
    }
}

// ---- the graph ------------------------------------------------------------------------

bool zuReduceWeights::apply(zuSmartPointer<zuNode>& root)
{
    zuSmartPointer<zuIterateGraph> walk = zuAdopt(zuIterateGraph::_instantiateFromPool(getMemoryPool()));
    // A second iterator is needed because the walk below each set runs while the outer walk over
    // the sets is still under way.
    zuSmartPointer<zuIterateGraph> below = zuAdopt(zuIterateGraph::_instantiateFromPool(getMemoryPool()));
    zuSmartPointer<zuNodeList> joints = zuAdopt(zuNodeList::_instantiateFromPool(getMemoryPool()));
    // Joints are collected from the whole graph before any conversion, since the joints that move
    // a geometry need not lie below its attribute set.
    for (zuNode* n = walk->beginOfType(root, zuJoint::getClassMetaSafe()); n;
         n = walk->getNextOfType(zuJoint::getClassMetaSafe()))
        joints->append(n);

    // These two run in parallel: largest[i] is the highest slot count that any geometry below
    // sets[i] ended up with. The smart pointers keep the sets alive until the levels are built.
    std::vector<zuSmartPointer<zuAttrSet>> sets;
    std::vector<unsigned int> largest;
    zuMetaObject* geometryType = zuGeometry::getClassMetaSafe();
    for (zuNode* n = walk->beginOfType(root, zuAttrSet::getClassMetaSafe()); n;
         n = walk->getNextOfType(zuAttrSet::getClassMetaSafe())) {
        auto* set = static_cast<zuAttrSet*>(n);
        zuVertexBlendMatrixListAttr* list = findMatrixListAttr(set);
        if (!list) continue;
        sets.emplace_back(set);
        largest.push_back(0);
        zuSmartPointer<zuMatrixObjectList> matrices =
            zuAdopt(zuMatrixObjectList::_instantiateFromPool(getMemoryPool()));
        // Keeps the order of the attribute's list, because a vertex's blend index is a position in
        // it.
        for (int i = 0; i < list->getMatrixCount(); ++i) matrices->append(list->getMatrix(i));
        for (zuNode* g = below->beginOfType(set, geometryType); g; g = below->getNextOfType(geometryType)) {
            auto* geometry = static_cast<zuGeometry*>(g);
            for (int k = 0; k < geometry->getGeometryAttrCount(); ++k) {
                zuGeometryAttr* attr = weightedAttr(geometry, k);
                if (!attr) continue;
                if (_printOnly) {
                    if (k == 0)
                        printf("  zuGeometry \"%s\"\n", geometry->getName());
                    else
                        printf("  ----\n");
                    printWeight(attr);
                } else {
                    const unsigned int n = convertWeightGeometry(attr, _maxWeightCount, joints, matrices);
                    if (n > largest.back()) largest.back() = n;
                }
            }
        }
    }
    if (_createLod == NONE || _printOnly || sets.empty()) return true;
    for (size_t i = 0; i < sets.size(); ++i)
        if (!createLevels(sets[i], largest[i])) return false;
    return true;
}

// Puts a level-of-detail node between the set and its children. Level 0 is the existing content,
// already converted by apply, and the further levels are copies with fewer weights. A set without
// children is passed over with a warning and counts as success, but a range list that is too short
// makes the whole run fail.
bool zuReduceWeights::createLevels(zuAttrSet* set, unsigned int largestWeightCount)
{
    if (set->getChildCount() == 0) {
        printf("  WARNING : zuAttrSet \"%s\" has no children. No level of detail.\n", set->getName());
        return true;
    }
    auto lacking = [this]() {
        printf("  WARNING : The element of _lodRangeList was lacking. no-optimze\n");
        return false;
    };
    if (_lodRangeList->getCount() < 1) return lacking();
    zuMemoryPool* pool = getCreationMemoryPool();
    zuSmartPointer<zuLod> lod = zuAdopt(zuLod::_instantiateFromPool(pool));
    lod->appendRange(_lodRangeList->get(0));

    // Level 0: the set's only child, or a new group holding all of them.
    zuSmartPointer<zuNode> level0;
    if (set->getChildCount() == 1) {
        level0 = set->removeChild(0);
    } else {
        // Taking child 0 each time keeps the children in their original order.
        zuSmartPointer<zuGroup> group = zuAdopt(zuGroup::_instantiateFromPool(pool));
        while (set->getChildCount() > 0) group->appendChild(set->removeChild(0));
        level0 = group;
    }
    lod->appendChild(level0);
    set->appendChild(lod);
    level0->setName("LOD_0");
    zuSmartPointer<Qel::Sg::zuBoundingBoxesMaker> boxes =
        zuAdopt(Qel::Sg::zuBoundingBoxesMaker::_instantiateFromPool(pool));
    zuSmartPointer<Qel::Math::zuAABox> box = boxes->getBoundingBox(level0);
    // The centre is the middle of the box around level 0. Without a box, or with an empty one, the
    // node keeps the centre it was created with.
    if (box && !box->isEmpty()) lod->setCenter((box->getMin() + box->getMax()) * 0.5f);

    // Levels 1 .. c keep c, c - 1, ... 1 weights: one level with a single
    // weight under MAX_AND_NIM, one level per weight dropped under ALL. A
    // set without weighted geometry gets no level.
    unsigned int c = largestWeightCount == 0 ? 0u : largestWeightCount - 1u;
    if (_createLod == MAX_AND_NIM && c > 1) c = 1;
    zuMetaObject* geometryType = zuGeometry::getClassMetaSafe();
    zuSmartPointer<zuIterateGraph> walk = zuAdopt(zuIterateGraph::_instantiateFromPool(getMemoryPool()));
    unsigned int j = 1;
    // Range j belongs to level j, so c further levels need at least c + 1 ranges, counting range 0
    // used above. If a copy fails, the loop ends and the levels made so far are kept.
    for (; j <= c; ++j) {
        zuSmartPointer<zuNode> copy = copyTreeShareAttrRef(level0);
        if (!copy) break;
        copy->setName(Qel::zuSprintf("LOD_%d", int(j)).c_str());
        // With a largest count of 4, ALL gives c = 3 and levels 1, 2 and 3 keep 3, 2 and 1
        // weights. MAX_AND_NIM cuts c to 1, so its one extra level keeps 1 weight.
        const unsigned int target = c - j + 1;
        for (zuNode* g = walk->beginOfType(copy, geometryType); g; g = walk->getNextOfType(geometryType)) {
            auto* geometry = static_cast<zuGeometry*>(g);
            // Null joints and matrices skip the ordering. The copies come from level 0, whose
            // slots apply has already put in order, so cutting from the end is enough.
            for (int k = 0; k < geometry->getGeometryAttrCount(); ++k)
                if (zuGeometryAttr* attr = weightedAttr(geometry, k))
                    convertWeightGeometry(attr, target, nullptr, nullptr);
        }
        lod->appendChild(copy);
        if (_lodRangeList->getCount() <= int(j)) return lacking();
        lod->appendRange(_lodRangeList->get(int(j)));
    }
    // j has moved one past the last level built, whether the loop ran out or broke off. One more
    // range is optional and is added after the range of the last level: with levels 0 to 3 that is
    // range 4.
    const unsigned int last = j - 1;
    if (_lodRangeList->getCount() > int(last + 1)) lod->appendRange(_lodRangeList->get(int(last + 1)));
    return true;
}

// Makes a deep copy of the tree whose attribute sets refer to the source's attributes, so a level
// of detail adds little beyond its own geometry. Returns null for a null node or a failed copy.
zuSmartPointer<zuNode> zuReduceWeights::copyTreeShareAttrRef(zuSmartPointer<zuNode> node)
{
    if (!node) return nullptr;
    zuSmartPointer<zuNode> copy(zuNode::dynamicCast(node->createCopyRef(Qel::Core::kCopyDeep).get()));
    if (!copy) return nullptr;
    zuSmartPointer<zuIterateGraph> walk = zuAdopt(zuIterateGraph::_instantiateFromPool(getMemoryPool()));
    // The copied children list their copied groups as parents.
    for (zuNode* n = walk->beginOfType(copy, zuGroup::getClassMetaSafe()); n;
         n = walk->getNextOfType(zuGroup::getClassMetaSafe())) {
        auto* group = static_cast<zuGroup*>(n);
        for (int i = 0; i < group->getChildCount(); ++i) {
            zuNode* child = group->getChild(i);
            if (!child) continue;
            bool listed = false;
            for (int p = 0; p < child->getParentCount() && !listed; ++p)
                listed = child->getParent(p) == group;
            // Added only when missing, so a child that already lists the group does not get it
            // twice.
            if (!listed) child->addParent(group);
        }
    }
    // Attribute sets other than geometry share the source's attributes.
    std::vector<zuAttrSet*> sourceSets, copySets;
    zuMetaObject* setType = zuAttrSet::getClassMetaSafe();
    for (zuNode* n = walk->beginOfType(node, setType); n; n = walk->getNextOfType(setType))
        sourceSets.push_back(static_cast<zuAttrSet*>(n));
    for (zuNode* n = walk->beginOfType(copy, setType); n; n = walk->getNextOfType(setType))
        copySets.push_back(static_cast<zuAttrSet*>(n));
    // Sets are matched by position. The copy has the same shape as the source and is walked in the
    // same way, so entry i of both lists is the same place in the tree.
    for (size_t i = 0; i < sourceSets.size() && i < copySets.size(); ++i) {
        // Geometry keeps its copied attributes, because createLevels puts smaller vertex arrays
        // into them and level 0 must not change with them.
        if (sourceSets[i]->getType() == zuGeometry::getClassMetaSafe()) continue;
        zuAttrSet* target = copySets[i];
        // The copied attributes are dropped first; otherwise the set would hold both the copies
        // and the shared originals.
        target->setAttrCount(0);
        for (int a = 0; a < sourceSets[i]->getAttrCount(); ++a) target->appendAttr(sourceSets[i]->getAttr(a));
    }
    return copy;
}

std::span<const Qel::Opt::zuFieldRange> zuReduceWeights::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // The upper limit is the largest count that the weight field of the vertex format can hold.
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::between("_maxWeightCount", 0,
                              zuVertexFormat::kWeightMask >> zuVertexFormat::kWeightShift),
        zuFieldRange::atLeast("_threshold", 0)};
    return kRanges;
}

ZU_CLASS(zuReduceWeights, zuOptBase, ZU_CONCRETE, ZU_FIELD(printOnly),
         ZU_FIELD(maxWeightCount).setDefault(4u), ZU_FIELD(threshold),
         ZU_FIELD(weightOptType).setDefault(1).setEnum(&zuReduceWeights::getREDUCE_WEIGHT_OPT_TYPEMetaEnum),
         ZU_FIELD(createLod).setEnum(&zuReduceWeights::getREDUCE_WEIGHT_CREATE_LODMetaEnum),
         ZU_FIELD(lodRangeListString), ZU_FIELD(lodRangeList).created())

} // namespace Qel::Opt
