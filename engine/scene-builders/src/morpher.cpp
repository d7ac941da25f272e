/*
 * Collects morph targets and builds the morph node that blends them over a base geometry. Setters
 * address a target by index, and the target count must be set first, since an index past it is
 * ignored. createGeometryNode prepares the base vertices, buildIndexedMorphGeometry translates the
 * deltas from position indices to base vertices, and a sequence made from the weight keys is
 * attached if there is one. Whether the builder is indexed must be read alike in both steps, as it
 * fixes how the base vertices are numbered.
 */
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpMorpher.h>

#include <zusg/zuVertexArrayHelper.h>

namespace Qel::Exp {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuMorphBase;
using Qel::Sg::zuMorphInstance;
using Qel::Sg::zuMorphSequence;

void zuImpMorpher::setTargetCount(int n)
{
    if (_targetData && n >= 0)
        (void)_targetData->setCount(n); // targets past the count are refused by the getter
}

// Makes the target on first use, so a slot stays null until a setter touches it. With a count of
// 3, index 2 gives a target while -1 and 3 give null, and the setters below then drop their value.
zuImpMorphTarget* zuImpMorpher::getTargetData(int t)
{
    if (!_targetData || t < 0 || t >= _targetData->getCount()) return nullptr;
    if (!_targetData->get(t)) _targetData->set(t, zuAdopt(zuImpMorphTarget::_instantiateFromPool(nullptr)));
    return _targetData->get(t);
}

void zuImpMorpher::setTargetDeltaCount(int t, int n)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setDeltaCount(n);
}

void zuImpMorpher::setTargetVertexDelta(int t, int i, const zuVec3f& delta)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setVertexDelta(i, delta);
}

void zuImpMorpher::setTargetVertexIndex(int t, int i, int position)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setVertexIndex(i, position);
}

void zuImpMorpher::setTargetNormalDeltaCount(int t, int n)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setNormalDeltaCount(n);
}

void zuImpMorpher::setTargetNormalDelta(int t, int i, const zuVec3f& delta)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setNormalDelta(i, delta);
}

void zuImpMorpher::setTargetNormalIndex(int t, int i, int position)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setNormalIndex(i, position);
}

void zuImpMorpher::setWeightCoef(int t, float weight)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setStaticWeight(weight);
}

void zuImpMorpher::setWeightKey(int t, float time, float value)
{
    // Both control values equal the key's own value, so the curve is given no rise or fall around
    // the key.
    setWeightKey(t, time, value, value, value);
}

void zuImpMorpher::setWeightKey(int t, float time, float value, float cp1, float cp2)
{
    if (zuImpMorphTarget* target = getTargetData(t)) target->setWeightKey(time, value, cp1, cp2);
}

// The result may be empty; createGeometryNode tests it before attaching it.
zuSmartPointer<zuMorphSequence> zuImpMorpher::buildMorphSequence() const
{
    return zuImpBuildMorphSequence(_targetData, _useBezierInterpolation);
}

zuSmartPointer<zuMorphInstance> zuImpMorpher::buildIndexedMorphGeometry(zuMorphBase* base,
                                                                        zuImpVertexTable* table)
{
    zuImpGeometryBuilder2* builder = table ? table->getGeometryBuilder() : nullptr;
    zuImpVertexGroup* group = table ? table->getVertexGroup() : nullptr;
    const char* name = builder ? builder->getName() : "";
    // A missing group gives the same -1 as a group without a positions module, so both end in the
    // error below.
    const int at = group ? group->getModuleIndex(zuImpGeometryPositions::getClassMetaSafe(), 0) : -1;
    auto* positions =
        at >= 0 ? zuImpGeometryPositions::dynamicCast(group->getModuleList()->get(at)) : nullptr;
    if (!base || !positions) {
        zuReportError("Morpher without positions in %s", name);
        return {};
    }
    _indices = positions->getIndexList();
    const int targets = getTargetCount();
    base->setMaxCoefficients(targets);
    // Clearing out and sorting the targets comes before the loop, which looks up deltas by
    // position index in them.
    zuImpDropMorphPositionsOutside(_targetData, positions->getPositionCount(), name);
    zuImpSortDisplacementMaps(_targetData);

    // With forced indices the base holds one vertex per output vertex, else
    // one per corner of the group.
    const bool indexed = builder && builder->getIndexed();
    const zuIntList* firstCorners = table->getVertexList();
    const zuIntList* reverse = table->getReverseList();
    // Without forced indices the reverse list has one entry per corner, which matches the base
    // made by deindex. Without that list there are no entries, and the targets get empty arrays.
    const int entries = indexed ? table->getVertexCount() : (reverse ? reverse->getCount() : 0);
    for (int t = 0; t < targets; ++t) {
        const zuImpMorphTarget* target = _targetData->get(t);
        auto positionDeltas = zuAdopt(zuVec3fList::_instantiateFromPool(nullptr));
        auto positionIndices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
        auto normalDeltas = zuAdopt(zuVec3fList::_instantiateFromPool(nullptr));
        auto normalIndices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
        for (int m = 0; target && m < entries; ++m) {
            const int vertex = indexed ? m : reverse->get(m);
            // Goes from base vertex to output vertex, then to that vertex's corner, then to its
            // position index. Without forced indices, if m is 4, reverse[4] is 2, firstCorners[2]
            // is 7 and corner 7 uses position 5, then the deltas filed under 5 are stored for base
            // vertex 4.
            const int key = positions->getCornerIndex(firstCorners->get(vertex));
            zuVec3f delta;
            // The normal delta is looked up with the position index too. kMinDelta is compared
            // with the squared length, and the lookup comes first in the condition so that delta
            // is not read unless it was found.
            if (target->findNormalDelta(key, delta) && delta.dot(delta) > zuImpMorphTarget::kMinDelta) {
                normalDeltas->append(delta);
                normalIndices->append(m);
            }
            if (target->findVertexDelta(key, delta) && delta.dot(delta) > zuImpMorphTarget::kMinDelta) {
                positionDeltas->append(delta);
                positionIndices->append(m);
            }
        }
        // Set for each target, even a null one, which gets empty lists. Target t thus keeps the
        // same number here and in the coefficients below.
        base->setPositionDisplacementVec(t, positionDeltas);
        base->setPositionIndexArray(t, positionIndices);
        base->setNormalDisplacementVec(t, normalDeltas);
        base->setNormalIndexArray(t, normalIndices);
    }
    auto instance = zuAdopt(zuMorphInstance::_instantiateFromPool(nullptr));
    instance->setBase(base);
    instance->setTriggerState(true);
    instance->setName(getName());
    for (int t = 0; t < targets; ++t)
        instance->setCoefficient(t, _targetData->get(t) ? _targetData->get(t)->getStaticWeight() : 0.f);
    return instance;
}

zuSmartPointer<zuNode> zuImpMorpher::createGeometryNode(zuImpVertexTable* table, zuIndexArray* indices,
                                                        zuVertexArray* vertices)
{
    zuImpGeometryBuilder2* builder = table ? table->getGeometryBuilder() : nullptr;
    zuImpVertexGroup* group = table ? table->getVertexGroup() : nullptr;
    if (!builder || !group) return {};
    const Qel::Gfx::ZU_GFX_DRAW primitive = builder->getDrawPrimitive();
    auto base = zuAdopt(zuMorphBase::_instantiateFromPool(nullptr));
    // An indexed builder can use the arrays as they are, since its deltas are numbered by output
    // vertex.
    if (builder->getIndexed()) {
        base->setVertexArray(vertices);
        base->setIndexArray(indices);
    } else {
        auto attr = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
        attr->setVertexArray(vertices);
        attr->setIndexArray(indices);
        // The primitive and its count are set before deindex, because the attribute is all the
        // helper is given to work from.
        attr->setPrimitive(primitive, group->getIndexCount(), 0);
        auto helper = zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(nullptr));
        helper->deindex(attr.get());
        // Only the expanded vertices are taken over; this base gets no index array.
        base->setVertexArray(attr->getVertexArray());
    }
    // The group's entities (the builder's whole count when it has one group).
    base->configurePrimitive(primitive, unsigned(group->getIndexCount()), 0);
    zuSmartPointer<zuMorphInstance> instance = buildIndexedMorphGeometry(base, table);
    if (!instance) return {};
    // The sequence is optional. Without it the instance keeps the static weights already set as
    // coefficients.
    if (zuSmartPointer<zuMorphSequence> sequence = buildMorphSequence()) instance->setMorphSequence(sequence);
    return zuSmartPointer<zuNode>(instance.get());
}

ZU_CLASS(zuImpMorpher, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(targetData).created(),
         ZU_FIELD(useBezierInterpolation).setDefault(true))

} // namespace Qel::Exp
