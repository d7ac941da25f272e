// Morph targets of the first-generation geometry builder.
#include <zuexp/zuImpGeometryBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuMorphBase;
using Qel::Sg::zuMorphInstance;

// Resizes the target list and gives each new slot its own target object, because the setters below
// drop their call when getMorphTarget() returns null. Targets that already exist keep their data:
// going from 2 to 5 makes targets 2, 3 and 4, and going from 5 to 1 makes none.
void zuImpGeometryBuilder::setMorphTargetCount(int n)
{
    if (n < 0) return;
    if (!_morphTargetData) _morphTargetData = zuAdopt(zuImpMorphTargetList::_instantiateFromPool(nullptr));
    const int before = _morphTargetData->getCount();
    if (!_morphTargetData->setCount(n)) return; // the load's budget refused it
    for (int t = before; t < n; ++t)
        _morphTargetData->set(t, zuAdopt(zuImpMorphTarget::_instantiateFromPool(nullptr)));
    // The count changes only after the list has taken the new size, so a refused resize leaves
    // both as they were.
    _morphTargetCount = n;
}

// This setter and the per-target ones after it work alike: a number without a target makes the
// call do nothing, so setMorphTargetCount() has to come first.
void zuImpGeometryBuilder::setMorphTargetDeltaCount(int t, int n)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setDeltaCount(n);
}

void zuImpGeometryBuilder::setMorphTargetVertexDelta(int t, int i, const zuVec3f& delta)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setVertexDelta(i, delta);
}

void zuImpGeometryBuilder::setMorphTargetVertexIndex(int t, int i, int position)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setVertexIndex(i, position);
}

void zuImpGeometryBuilder::setMorphTargetNormalDeltaCount(int t, int n)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setNormalDeltaCount(n);
}

void zuImpGeometryBuilder::setMorphTargetNormalDelta(int t, int i, const zuVec3f& delta)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setNormalDelta(i, delta);
}

void zuImpGeometryBuilder::setMorphTargetNormalIndex(int t, int i, int normal)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setNormalIndex(i, normal);
}

void zuImpGeometryBuilder::setMorphWeightCoef(int t, float weight)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setStaticWeight(weight);
}

void zuImpGeometryBuilder::setMorphWeightKey(int t, float time, float value, float cp1, float cp2)
{
    if (zuImpMorphTarget* target = getMorphTarget(t)) target->setWeightKey(time, value, cp1, cp2);
}

// The drop comes before the sort and uses the vertex count of this moment, so the vertices have to
// be in place when this is called.
void zuImpGeometryBuilder::sortDisplacementMaps()
{
    zuImpDropMorphPositionsOutside(_morphTargetData, getVerticesCount(), getName());
    zuImpSortDisplacementMaps(_morphTargetData);
}

namespace {

// The four lists of one target, handed to the base once filled.
struct TargetLists {
    // Entry k of positions belongs to entry k of positionIndices, and the normals pair up in the
    // same way. The two pairs may differ in length, because add() tests the two displacements
    // separately.
    zuSmartPointer<zuVec3fList> positions = zuAdopt(zuVec3fList::_instantiateFromPool(nullptr));
    zuSmartPointer<zuIntList> positionIndices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    zuSmartPointer<zuVec3fList> normals = zuAdopt(zuVec3fList::_instantiateFromPool(nullptr));
    zuSmartPointer<zuIntList> normalIndices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));

    // Appends the displacements of vertex `id` under number `entry` when
    // their lengths are above the smallest normal float.
    void add(const zuImpInternalVertexTable& table, int id, int t, int entry)
    {
        const zuVec3f& normal = table.getNormalDisplacement(id, t);
        if (normal.length() > zuImpMorphTarget::kMinDelta) {
            normals->append(normal);
            normalIndices->append(entry);
        }
        // A vertex that moves but keeps its normal gets an entry here and none among the normals.
        const zuVec3f& position = table.getVertexDisplacement(id, t);
        if (position.length() > zuImpMorphTarget::kMinDelta) {
            positions->append(position);
            positionIndices->append(entry);
        }
    }
    // Lists that stayed empty are handed over too, so a target that moves nothing still has its
    // four lists.
    void handTo(zuMorphBase* base, int t) const
    {
        base->setPositionIndexArray(t, positionIndices);
        base->setPositionDisplacementVec(t, positions);
        base->setNormalIndexArray(t, normalIndices);
        base->setNormalDisplacementVec(t, normals);
    }
};

} // namespace

// Numbers the entries by place in the output order, to match an indexed vertex array. With an
// order of 7, 2, 9 and only vertex 9 moving in a target, the stored index is 2.
void zuImpGeometryBuilder::buildIndexedMorphGeometry(zuMorphBase* base, const zuImpInternalVertexTable& table)
{
    const int targets = getMorphTargetCount();
    base->setMaxCoefficients(targets);
    const std::vector<int>& order = table.getOutputOrder();
    for (int t = 0; t < targets; ++t) {
        TargetLists lists;
        for (size_t j = 0; j < order.size(); ++j)
            if (t < table.getDisplacementCount(order[j])) lists.add(table, order[j], t, int(j));
        lists.handTo(base, t);
    }
}

// Numbers the entries by corner, for a vertex array with one vertex per corner. Each corner holds
// a place in the output order, so a vertex used by several corners is entered once for each: with
// an order of 7, 2, 9 and corners 0, 2, 2, a moving vertex 9 gives entries 1 and 2. The corner
// values index the order directly and must lie inside it.
void zuImpGeometryBuilder::buildMorphGeometry(zuMorphBase* base, const zuImpInternalVertexTable& table,
                                              const zuIntList* corners)
{
    const int targets = getMorphTargetCount();
    base->setMaxCoefficients(targets);
    const std::vector<int>& order = table.getOutputOrder();
    for (int t = 0; t < targets; ++t) {
        TargetLists lists;
        for (int c = 0; corners && c < corners->getCount(); ++c) {
            const int id = order[size_t(corners->get(c))];
            if (t < table.getDisplacementCount(id)) lists.add(table, id, t, c);
        }
        lists.handTo(base, t);
    }
}

zuSmartPointer<zuGeometry> zuImpGeometryBuilder::makeMorphNode(zuVertexArray* vertices, zuIndexArray* indices,
                                                               int triangles,
                                                               const zuImpInternalVertexTable& table,
                                                               const zuIntList* corners)
{
    auto base = zuAdopt(zuMorphBase::_instantiateFromPool(nullptr));
    base->setVertexArray(vertices);
    base->setIndexArray(indices);
    base->configurePrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, unsigned(triangles), 0);
    // The choice must fit how the vertex array was laid out, since the stored indices are either
    // corner numbers or places in the output order.
    if (corners)
        buildMorphGeometry(base, table, corners);
    else
        buildIndexedMorphGeometry(base, table);
    auto instance = zuAdopt(zuMorphInstance::_instantiateFromPool(nullptr));
    setFlags(instance);
    instance->setTriggerState(true);
    instance->setName(getName());
    instance->setBase(base);
    // The starting coefficients are the static weights; a number without a target gets 0.
    for (int t = 0; t < getMorphTargetCount(); ++t)
        instance->setCoefficient(t, getMorphTarget(t) ? getMorphTarget(t)->getStaticWeight() : 0.f);
    if (auto sequence = zuImpBuildMorphSequence(_morphTargetData, _morphUseBezierInterpolation))
        instance->setMorphSequence(sequence);
    return zuSmartPointer<zuGeometry>(instance.get());
}

} // namespace Qel::Exp
