// Skinning steps of the first-generation geometry builder: the bind
// transform baked into the tables, bone lists per position and triangle,
// bone groups, blend data and the blend-matrix list.
#include <zuexp/zuImpBuilderUtils.h>
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <algorithm>
#include <vector>

namespace Qel::Exp {

using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;

namespace {

// Weights at or below this do not count as an influence.
constexpr float kWeightThreshold = 0.0001f;
// The largest score a bone can lose with when a triangle has too many.
constexpr float kScoreStart = 100000.0f;

// Stopping at the first match is enough for the position lists, because buildMatricesList() puts a
// bone into each of them at most once.
void removeFirst(zuIntList* list, int value)
{
    if (!list) return;
    for (int i = 0; i < list->getCount(); ++i)
        if (list->get(i) == value) {
            list->remove(i);
            return;
        }
}

// A null list contains nothing, so the last pass of buildMatricesList() clears all weights of a
// position that has no list.
bool contains(const zuIntList* list, int value)
{
    for (int i = 0; list && i < list->getCount(); ++i)
        if (list->get(i) == value) return true;
    return false;
}

} // namespace

// A setting of 0 still gives one slot, and a setting of 20 gives 15.
int zuImpGeometryBuilder::getBlendSlotCount() const { return std::clamp(int(_maxMatricesPerVertex), 1, 15); }

bool zuImpGeometryBuilder::skinIsUsable() const
{
    return _skin && _skin->getBoneCount() > 0 && _skin->getBoneCount() <= zuImpSkin::kMaxBones;
}

// Moves the bind transform out of the skin and into the cached positions and normals. It has to
// run before vertices are made from those caches.
void zuImpGeometryBuilder::preApplySkinTransformation()
{
    if (!_skin) return;
    const zuMatrix44f transform = _skin->getTransform();
    if (zuImpIsIdentityTransform(transform)) return;
    for (int i = 0; i < getVerticesCount(); ++i)
        _vertexCache->set(i, transform.transformPoint(_vertexCache->get(i)));
    // Normals go through the transposed inverse so that they stay perpendicular under uneven
    // scaling: a scale of 2 along x halves the x part of a normal. A transform that cannot be
    // inverted leaves the normals unchanged.
    zuMatrix44f normalMatrix;
    if (normalMatrix.invert(transform) == Qel::Core::kSuccess) {
        normalMatrix.transpose();
        for (int i = 0; _normalCache && i < _normalCache->getCount(); ++i)
            _normalCache->set(i, zuImpTransformNormal(normalMatrix, _normalCache->get(i)));
    }
    // With the transform now in the tables, the skin must hold the identity, or
    // appendSkinAttributes() would pass it on and it would apply twice.
    _skin->setTransform(zuMatrix44f::identity(), zuMatrix44f::identity());
}

// Fills both lists and then brings the skin's weights into line with them. The order of the passes
// matters: triangles gather their bones from the finished position lists, and cutting a triangle
// shortens those lists again before the weights are cleared.
void zuImpGeometryBuilder::buildMatricesList(zuIntListList* vertexBones, zuIntListList* triangleBones)
{
    if (!_skin || !vertexBones || !triangleBones) return;
    const int bones = _skin->getBoneCount();
    const int positions = getVerticesCount();
    const int slots = getBlendSlotCount();
    std::vector<float> weights;
    std::vector<int> order;
    // The bones of each position's largest weights, largest first.
    for (int p = 0; p < positions && p < vertexBones->getCount(); ++p) {
        weights.clear();
        order.clear();
        for (int b = 0; b < bones; ++b) {
            const float w = _skin->getWeight(b, p);
            if (w > kWeightThreshold) {
                weights.push_back(w);
                order.push_back(b);
            }
        }
        // The sort is ascending and moves the bone numbers along with the weights, so the loop
        // after it reads from the end. Weights of 0.2, 0.7 and 0.1 for bones 3, 5 and 8 sort the
        // bones to 8, 3, 5, and two slots then keep 5 and 3. The upper bound is inclusive, hence
        // the test for an empty array.
        if (!weights.empty()) sortFloatKeys(weights.data(), order.data(), 0, int(weights.size()) - 1);
        auto list = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
        for (size_t k = order.size(); k-- > 0 && list->getCount() < slots;) list->append(order[k]);
        vertexBones->set(p, list);
    }
    // Per triangle the union of its corners' bones, cut to the limit by
    // dropping the bone of the smallest largest weight.
    for (int t = 0; t < getTriangleCount() && t < triangleBones->getCount(); ++t) {
        const zuImpTriangle* triangle = _triangleCache->get(t);
        auto list = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
        // Stored before it is filled, so that an invalid triangle ends up with an empty list and
        // not with none.
        triangleBones->set(t, list);
        if (!triangleIsValid(triangle)) continue;
        int corners[3];
        for (int k = 0; k < 3; ++k) {
            corners[k] = triangle->getPointIndex(k);
            const zuIntList* cornerBones = vertexBones->get(corners[k]);
            for (int i = 0; cornerBones && i < cornerBones->getCount(); ++i)
                if (!contains(list, cornerBones->get(i))) list->append(cornerBones->get(i));
        }
        // A bone's score is its largest weight at the three corners, so a bone that matters to one
        // corner survives even if the others ignore it. With scores of 0.9, 0.05 and 0.4 and a
        // limit of 2, the bone at 0.05 goes. On a tie the earlier bone goes, and a limit of 0 or
        // less empties the list.
        while (list->getCount() > std::max(0, int(_maxMatricesPerTriangle))) {
            int weakest = 0;
            float weakestScore = kScoreStart;
            for (int i = 0; i < list->getCount(); ++i) {
                float score = 0.f;
                for (int k = 0; k < 3; ++k)
                    score = std::max(score, _skin->getWeight(list->get(i), corners[k]));
                if (score < weakestScore) {
                    weakestScore = score;
                    weakest = i;
                }
            }
            const int bone = list->get(weakest);
            list->remove(weakest);
            // The corners are shared with other triangles. Later triangles gather from the
            // shortened lists, while an earlier one may still list a bone that its corner has now
            // lost.
            for (int k = 0; k < 3; ++k) removeFirst(vertexBones->get(corners[k]), bone);
        }
    }
    // Weights of bones that no longer influence a position become 0.
    for (int p = 0; p < positions && p < vertexBones->getCount(); ++p)
        for (int b = 0; b < bones; ++b)
            if (!contains(vertexBones->get(p), b)) _skin->setWeight(b, p, 0.f);
}

// Splits one triangle group into groups whose bones fit the limit together. Each pass opens a
// group and offers it the triangles still waiting; those it refuses wait for the next pass. The
// first `placed` entries of the work array are the triangles that already have a group.
void zuImpGeometryBuilder::buildBlendingGroups(const zuIntListList* /*vertexBones*/,
                                               const zuIntListList* triangleBones,
                                               const zuImpTriangleGroup* group,
                                               zuImpTriangleGroupList* out) const
{
    if (!group || !out) return;
    std::vector<int> work(size_t(group->getCount()));
    for (int i = 0; i < group->getCount(); ++i) work[size_t(i)] = group->get(i);
    size_t placed = 0;
    while (placed < work.size()) {
        auto blended = zuAdopt(zuImpBlendedTriangleGroup::_instantiateFromPool(nullptr));
        blended->setShaderIndex(group->getShaderIndex());
        blended->setMaxInfluenceCount(_maxMatricesPerTriangle);
        for (size_t i = placed; i < work.size(); ++i) {
            const int t = work[i];
            const zuIntList* bones =
                (triangleBones && t >= 0 && t < triangleBones->getCount()) ? triangleBones->get(t) : nullptr;
            // A triangle without a bone list needs no matrices and fits into any group.
            bool accepted = bones ? blended->addMatrices(bones) : true;
            // A group always takes its first triangle, so grouping ends.
            if (!accepted && blended->getCount() == 0) {
                // The limit is raised just for this triangle and then put back. A triangle with 6
                // bones under a limit of 4 would otherwise be refused by each new group, and the
                // outer loop would not end.
                blended->setMaxInfluenceCount(bones->getCount());
                accepted = blended->addMatrices(bones);
                blended->setMaxInfluenceCount(_maxMatricesPerTriangle);
            }
            if (!accepted) continue;
            blended->addTriangle(t);
            // Swapping keeps the waiting triangles together at the end. If 4, 7, 9 are waiting and
            // 7 is refused, the array becomes 4, 9, 7 with two placed, and the next group starts
            // with 7.
            std::swap(work[i], work[placed]);
            ++placed;
        }
        out->append(blended);
    }
}

// A position outside the lists counts as one without bones, so the weights written for it are 0
// and its blend indices are 0.
void zuImpGeometryBuilder::setVertexBlendData(int positionIndex, zuVertexArray* vertices, int index,
                                              const zuIntListList* vertexBones) const
{
    const zuIntList* bones = (vertexBones && positionIndex >= 0 && positionIndex < vertexBones->getCount())
                                 ? vertexBones->get(positionIndex)
                                 : nullptr;
    const int count = bones ? bones->getCount() : 0;
    const int slots = std::min(getBlendSlotCount(), vertices->getWeightCount());
    const int boneCount = _skin ? _skin->getBoneCount() : 0;
    for (int j = 0; j + 1 < slots; ++j) {
        const float w = j < count ? _skin->getWeight(bones->get(j), positionIndex) : 0.f;
        vertices->setWeight(index, j, zuImpBlendWeight(w));
    }
    for (int j = 0; j < std::min(getBlendSlotCount(), vertices->getBlendIndexCount()); ++j) {
        const int bone = j < count ? bones->get(j) : 0;
        // Every blend index names a matrix of the skin's list.
        vertices->setBlendIndex(index, j, uint8_t(bone >= 0 && bone < boneCount ? bone : 0));
    }
}

// Matrices are listed in bone order, because the blend indices written by setVertexBlendData() are
// bone numbers and pick their matrix by that place.
void zuImpGeometryBuilder::appendSkinAttributes(zuAttrSet* attributes)
{
    if (!_skin || !attributes) return;
    const int bones = _skin->getBoneCount();
    auto list = zuAdopt(zuVertexBlendMatrixListAttr::_instantiateFromPool(nullptr));
    list->setMatrixCount(bones);
    int missing = 0;
    for (int b = 0; b < bones; ++b) {
        zuImpJointBuilder* joint = _skin->getBone(b);
        zuSmartPointer<Qel::Utils::zuMatrixObject> matrix = joint ? joint->getMatrixObject() : nullptr;
        if (!matrix) {
            // A bone without a joint blends with a fixed identity matrix.
            ++missing;
            matrix = zuAdopt(Qel::Utils::zuMatrixObject::_instantiateFromPool(nullptr));
        }
        list->setMatrix(b, matrix);
    }
    if (missing > 0)
        zuReportWarning(
            "%d of %d bones of the skin of geometry %s have no joint; they blend with the identity.", missing,
            bones, getName());
    list->setSkeletonTransform(_skin->getTransform());
    attributes->appendAttr(list);
    if (_root) attributes->appendAttr(_root->getAttributePool()->getVertexBlendEnable());
}

} // namespace Qel::Exp
