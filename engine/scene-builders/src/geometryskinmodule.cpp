/*
 * Keeps a skin as one list of weights per bone and turns it into the weights and blend indices of
 * a vertex array. The weight setters make a bone's list on first use, sized to the position count,
 * so the positions have to be set before the weights. validateBlendData() then scales the weights
 * and ranks the bones of each position into influence slots, which setVertexData() reads, so it
 * has to run before the vertices are filled. The bind transform is applied to the finished
 * vertices in a separate step.
 */
#include <zuexp/zuImpBuilderUtils.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGeometrySkin.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

namespace {

// A bind transform this close to a determinant of 1 has no scaling.
constexpr float kDeterminantTolerance = 1.0f / float(1 << 21);

} // namespace

void zuImpGeometrySkin::userResetFields(bool fromCreation)
{
    zuImpGeometryModule::userResetFields(fromCreation);
    _transform.makeIdentity();
    _inverseTransform.makeIdentity();
}

// ---- weights ------------------------------------------------------------------------------

void zuImpGeometrySkin::setGeometryPositions(zuImpGeometryPositions* positions)
{
    _positions = positions;
    // Without positions the count is -1: new lists then come out empty, and the loop over
    // positions in validateBlendData() does not run. Lists made earlier keep their old length.
    _vertexCount = positions ? positions->getPositionCount() : -1;
}

void zuImpGeometrySkin::setBoneCount(int n)
{
    if (_weights && n >= 0) (void)_weights->setCount(n); // bones past the count are refused by the getter
}

// Returns the weight list of a bone and makes it, filled with zeros, on the first request. The
// result is null for a bone outside the list or when the memory for it is refused, and callers
// have to test for that.
zuFloatList* zuImpGeometrySkin::getBoneWeightList(int bone)
{
    if (!_weights || bone < 0 || bone >= _weights->getCount()) return nullptr;
    if (!_weights->get(bone)) {
        auto list = zuAdopt(zuFloatList::_instantiateFromPool(nullptr));
        if (!list->setCount(std::max(0, int(_vertexCount)))) return nullptr; // the load's budget refused it
        for (int p = 0; p < list->getCount(); ++p) list->set(p, 0.f);
        _weights->set(bone, list);
    }
    return _weights->get(bone);
}

void zuImpGeometrySkin::setWeight(int bone, int position, float w)
{
    zuFloatList* list = getBoneWeightList(bone);
    if (list && position >= 0 && position < list->getCount()) list->set(position, w);
}

// Adds to what is there, where setWeight() replaces it: 0.25 followed by 0.5 for the same bone and
// position gives 0.75.
void zuImpGeometrySkin::addWeight(int bone, int position, float w)
{
    zuFloatList* list = getBoneWeightList(bone);
    if (list && position >= 0 && position < list->getCount()) list->set(position, list->get(position) + w);
}

// Reads without making a list, so a bone that was never given a weight simply reads as 0.
float zuImpGeometrySkin::getWeight(int bone, int position) const
{
    const zuFloatList* list =
        (_weights && bone >= 0 && bone < _weights->getCount()) ? _weights->get(bone) : nullptr;
    return (list && position >= 0 && position < list->getCount()) ? list->get(position) : 0.f;
}

// Clears the values but keeps the lists and their lengths. Bones without a list are passed over,
// since they read as 0 already.
void zuImpGeometrySkin::resetWeight()
{
    for (int b = 0; _weights && b < _weights->getCount(); ++b)
        if (zuFloatList* list = _weights->get(b))
            for (int p = 0; p < list->getCount(); ++p) list->set(p, 0.f);
}

// Scaling is only reported; the matrices are stored either way. A uniform scale of 2, for example,
// has a determinant of 8 and gives the warning. The inverse is taken as passed in, so it must
// belong to the transform: validateVertexData() derives the normals from it.
void zuImpGeometrySkin::setTransform(const zuMatrix44f& transform, const zuMatrix44f& inverse)
{
    const float determinant = transform.determinant();
    if (determinant < 1.f - kDeterminantTolerance || determinant > 1.f + kDeterminantTolerance)
        zuReportWarning(
            "Initial transformation for skinning has some scaling (determinant=%f). Skinning will "
            "probably render incorrectly.",
            double(determinant));
    _transform = transform;
    _inverseTransform = inverse;
}

void zuImpGeometrySkin::getTransform(zuMatrix44f& transform, zuMatrix44f& inverse) const
{
    transform = _transform;
    inverse = _inverseTransform;
}

// Appends slots until the wanted one exists, each filled with -1, which stands for no bone.
zuIntList* zuImpGeometrySkin::getInfluenceBoneList(int slot)
{
    if (!_influenceBones || slot < 0) return nullptr;
    while (_influenceBones->getCount() <= slot) {
        auto list = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
        if (!list->setCount(std::max(0, int(_vertexCount)))) return nullptr; // the load's budget refused it
        for (int p = 0; p < list->getCount(); ++p) list->set(p, -1);
        if (_influenceBones->append(list) < 0) return nullptr;
    }
    return _influenceBones->get(slot);
}

// Anything out of range gives -1 as well, so setVertexData() can pass on the -1 that positionOf()
// returns for an unknown vertex.
int zuImpGeometrySkin::getInfluenceBone(int slot, int position) const
{
    const zuIntList* list = (_influenceBones && slot >= 0 && slot < _influenceBones->getCount())
                                ? _influenceBones->get(slot)
                                : nullptr;
    return (list && position >= 0 && position < list->getCount()) ? list->get(position) : -1;
}

// Ranks the bones of each position by weight, so that slot 0 names the strongest. The slot lists
// are started anew, so a second run leaves nothing behind from the first.
void zuImpGeometrySkin::validateBlendData()
{
    _influenceBones = zuAdopt(zuIntListList::_instantiateFromPool(nullptr));
    const int bones = getBoneCount();
    const int slots = std::clamp(int(_maxMatricesPerVertex), 0, kMaxSlots);
    // Direct pointers spare a list lookup for each bone and position. A list shorter than the
    // position count gets no pointer and counts as weightless, which keeps the reads below inside
    // the array.
    std::vector<float*> columns(size_t(bones), nullptr);
    for (int b = 0; b < bones; ++b)
        if (zuFloatList* list = _weights->get(b); list && list->getCount() >= _vertexCount)
            columns[size_t(b)] = list->getData();
    std::vector<float> weights;
    std::vector<int> order;
    for (int p = 0; p < _vertexCount; ++p) {
        weights.clear();
        order.clear();
        float sum = 0.f;
        for (int b = 0; b < bones; ++b) {
            const float w = columns[size_t(b)] ? columns[size_t(b)][p] : 0.f;
            if (w > kWeightThreshold) {
                weights.push_back(w);
                order.push_back(b);
                sum += w;
            }
        }
        // Every weight at the position divided by the sum, once.
        if (sum > 0.f) {
            // With weights of 0.6 and 0.2 the sum is 0.8 and the scale 1.25, which gives 0.75 and
            // 0.25. The skin's own lists are scaled too, because setVertexData() reads the weights
            // from there.
            const float scale = 1.f / sum;
            for (int b = 0; b < bones; ++b)
                if (columns[size_t(b)]) columns[size_t(b)][p] *= scale;
            for (float& w : weights) w *= scale;
        }
        if (order.empty()) {
            zuReportWarning(
                "The vertex %d/%d is influenced by no bone (no weight), skinning will probably look "
                "wrong.",
                p, int(_vertexCount));
            // The slots of this position stay at -1, and the sort below is spared an empty range.
            continue;
        }
        sortFloatKeys(weights.data(), order.data(), 0, int(weights.size()) - 1);
        const int m = std::min(int(order.size()), slots);
        // The sort is ascending, so the strongest bone is last: bones ordered 2, 6, 4 put 4 into
        // slot 0 and 6 into slot 1. Slot lists are made on demand, so there are no more of them
        // than the busiest position needs.
        for (int k = 0; k < m; ++k) getInfluenceBoneList(k)->set(p, order[order.size() - 1 - size_t(k)]);
    }
}

// ---- module -------------------------------------------------------------------------------

void zuImpGeometrySkin::validateGroup(zuImpVertexTable* table)
{
    zuImpVertexGroup* group = table ? table->getVertexGroup() : nullptr;
    zuImpGeometryModuleList* modules = group ? group->getModuleList() : nullptr;
    if (!modules) return;
    const int at = modules->find(this);
    // Nothing to do when the skin is not in the list or is already its last module.
    if (at < 0 || at == modules->getCount() - 1) return;
    // This reference keeps the module alive between its removal and its return to the list, which
    // may have held the last one.
    zuSmartPointer<zuImpGeometryModule> self(this);
    modules->remove(at);
    modules->append(self);
}

void zuImpGeometrySkin::configureVertexArray(zuImpVertexTable*, zuVertexFormat* format)
{
    if (!format) return;
    const int slots = std::min(getInfluenceSlotCount(), kMaxSlots);
    // Both counts are cleared before the new ones are put in, since combining an old 1 with a new
    // 2 bit by bit would give 3. The other parts of the format stay as they are.
    uint32_t f = format->get() & ~(zuVertexFormat::kWeightMask | zuVertexFormat::kBlendIndexMask);
    f |= uint32_t(slots) << zuVertexFormat::kWeightShift;
    f |= uint32_t(slots) << zuVertexFormat::kBlendIndexShift;
    *format = zuVertexFormat(f);
}

// Goes from a vertex to the first corner that uses it and from there to the corner's position. The
// result is -1 when a step has nothing to offer.
int zuImpGeometrySkin::positionOf(zuImpVertexTable* table, int vertex) const
{
    const zuIntList* firstCorners = table ? table->getVertexList() : nullptr;
    if (!_positions || !firstCorners || vertex < 0 || vertex >= firstCorners->getCount()) return -1;
    return _positions->getCornerIndex(firstCorners->get(vertex));
}

void zuImpGeometrySkin::setVertexData(zuImpVertexTable* table, zuVertexArray* vertices)
{
    if (!vertices) return;
    // Taking the smallest of the three keeps the writes within what the array has room for.
    const int slots =
        std::min({getInfluenceSlotCount(), vertices->getWeightCount(), vertices->getBlendIndexCount()});
    int refused = 0;
    for (int j = 0; j < vertices->getVertexCount(); ++j) {
        const int p = positionOf(table, j);
        for (int i = 0; i < slots; ++i) {
            int bone = getInfluenceBone(i, p);
            // A bone that an 8-bit blend index cannot name, or without weights,
            // does not blend.
            if (bone >= kMaxBones || bone >= getBoneCount()) {
                ++refused;
                bone = -1;
            }
            // An empty slot gets weight 0 and index 0, so it names a valid place without adding to
            // the blend.
            vertices->setWeight(j, i, bone < 0 ? 0.f : zuImpBlendWeight(getWeight(bone, p)));
            vertices->setBlendIndex(j, i, uint8_t(bone < 0 ? 0 : bone));
        }
    }
    if (refused > 0)
        zuReportWarning(
            "%d influences of skin %s name bones that blend indices cannot hold (at most %d bones); "
            "they are left out.",
            refused, getName(), kMaxBones);
}

// Applies the bind transform to the finished vertices. The stored transform is not reset
// afterwards, so this must run once per vertex array; a second run would move the vertices again.
void zuImpGeometrySkin::validateVertexData(zuImpVertexTable*, zuIndexArray*, zuVertexArray* vertices)
{
    if (!vertices || zuImpIsIdentityTransform(_transform)) return;
    const zuVertexFormat format(vertices->getFormat());
    zuMatrix44f normalMatrix = _inverseTransform;
    normalMatrix.transpose();
    for (int i = 0; i < vertices->getVertexCount(); ++i) {
        if (format.hasPosition())
            vertices->setPosition(i, _transform.transformPoint(vertices->getPosition(i)));
        if (format.hasNormal())
            vertices->setNormal(i, zuImpTransformNormal(normalMatrix, vertices->getNormal(i)));
    }
}

// Adds the blend state to the attributes and remembers the node as one that belongs to this skin.
// It makes no node of its own and returns an empty pointer.
zuSmartPointer<zuNode> zuImpGeometrySkin::decorateGeometryNode(zuImpVertexTable* table, zuNode* current,
                                                               zuAttrSet* attributes, zuNode*)
{
    zuImpGeometryBuilder2* builder = table ? table->getGeometryBuilder() : nullptr;
    zuImpSceneGraphBuilder* root = builder ? builder->getSceneGraphBuilder() : nullptr;
    if (attributes && root) attributes->appendAttr(root->getAttributePool()->getVertexBlendEnable());
    if (current && _skinGraphs) _skinGraphs->append(current);
    return {};
}

// The influence bones are not created here because validateBlendData() makes them. A vertex count
// of -1 means that no positions are set.
ZU_CLASS(
    zuImpGeometrySkin, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(positions),
    ZU_FIELD(vertexCount).setDefault(-1), ZU_FIELD(weights).created(), ZU_FIELD(influenceBones),
    ZU_FIELD(maxMatricesPerVertex).setDefault(4), ZU_FIELD(skinGraphs).created(),
    ZU_FIELD(transform).setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
    ZU_FIELD(inverseTransform).setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))

} // namespace Qel::Exp
