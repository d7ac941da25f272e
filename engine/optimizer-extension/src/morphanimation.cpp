// The animation reflection and morph conversion passes.
#include <zuoptext/zuConvertMorphInstance.h>
#include <zuoptext/zuReflectAnimations.h>

#include <zucore/zuLoadBudget.h>
#include <zucore/zuGeometryAttrs.h>
#include <zusg/zuAnimation.h>
#include <zusg/zuAnimationDatabase.h>

namespace Qel::OptExtension {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuMorphedGeometryAttr;
using Qel::Attrs::zuVector3MorphData;
using Qel::Core::zuAdopt;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec3fList;

// ---- zuReflectAnimations ------------------------------------------------------

Qel::Core::zuMetaEnum* zuReflectAnimations::getReflectionTypeMetaEnum()
{
    // Names and values pair up by position, and the count passed below must match both arrays.
    static const char* const names[] = {"PlaneYZ", "PlaneXZ", "PlaneXY"};
    static const int values[] = {PlaneYZ, PlaneXZ, PlaneXY};
    static Qel::Core::zuMetaEnum* e =
        Qel::Core::zuMetaEnum::createMetaEnum("ReflectionType", names, values, 3);
    return e;
}

bool zuReflectAnimations::canOptimize(zuInfo* info)
{
    return Qel::Sg::zuAnimationDatabase::dynamicCast(info) != nullptr;
}

// Reflects each animation of the database in place. The result is true even when the list is
// missing or empty; false means only that the info is no animation database.
bool zuReflectAnimations::applyInfo(zuInfo* info)
{
    auto* database = Qel::Sg::zuAnimationDatabase::dynamicCast(info);
    if (!database) return false;
    // The cast carries the number over unchanged, so the field's enumeration and the binding's
    // must agree on their values.
    const auto type = Qel::Sg::zuAnimationBinding::ReflectionType(_reflectionType);
    Qel::Sg::zuAnimationList* animations = database->getAnimationList();
    for (int i = 0, n = animations ? animations->getCount() : 0; i < n; ++i) {
        Qel::Sg::zuAnimation* animation = animations->get(i);
        if (!animation) continue;
        // The identifiers work only as a pair: if either is empty, both are ignored and the
        // reflection goes by plane alone.
        if (_leftIdentString.isEmpty() || _rightIdentString.isEmpty())
            animation->reflectAllBindings(type);
        else
            animation->reflectAllBindings(_leftIdentString.c_str(), _rightIdentString.c_str(), false, type);
    }
    return true;
}

// ---- zuConvertMorphInstance ---------------------------------------------------

zuMetaObject* zuConvertMorphInstance::getNodeMeta() { return Qel::Sg::zuMorphInstance::getClassMetaSafe(); }

// Checks what replaceNode then uses untested: exactly one attribute, which is a geometry
// attribute, and an active base that has a vertex array. Each refusal prints its reason and leaves
// the instance unconverted.
bool zuConvertMorphInstance::canConvert(Qel::Sg::zuMorphInstance* instance)
{
    if (instance->getGeometryAttrCount() != 1) {
        printf("the morph instance should have only one attribute");
        return false;
    }
    if (!zuGeometryAttr::dynamicCast(instance->getGeometryAttr(0))) {
        printf("the morph instance should have one geometry attribute");
        return false;
    }
    if (!instance->activeBase() || !instance->activeBase()->getVertexArray()) {
        printf("the morph instance should have one zuMorphBase");
        return false;
    }
    return true;
}

// Spreads a sparse target, stored as index and vector pairs, into a list with one slot per vertex.
// With n = 4, indices 2, 0, end marker and vectors d0, d1, slot 2 receives d0 and slot 0 receives
// d1; slots 1 and 3 stay as setCount left them.
zuSmartPointer<zuVec3fList> zuConvertMorphInstance::denseTarget(const zuVec3fList* displacements,
                                                                const Qel::Core::zuIntList* indices, int n,
                                                                int& skipped)
{
    zuSmartPointer<zuVec3fList> dense = zuAdopt(zuVec3fList::_instantiate());
    // Empty when the load's budget refused it (the conversion then stops).
    if (!dense->setCount(n)) return dense;
    // Missing arrays count as empty, so a target without indices leaves the list as setCount made
    // it.
    const int entries = indices ? indices->getCount() : 0;
    const int vectors = displacements ? displacements->getCount() : 0;
    for (int k = 0; k < entries; ++k) {
        const int32_t vertex = indices->get(k);
        // Tested before the range check, so the marker ends the target and is not counted as a
        // skipped entry.
        if (vertex == Qel::Sg::zuMorphBase::kEndMarker) break;
        // Drops an entry that names no vertex of the base or has no displacement at its position;
        // the count goes back to the caller for one message.
        if (vertex < 0 || vertex >= n || k >= vectors) {
            ++skipped;
            continue;
        }
        // When a vertex is listed twice, the later entry wins.
        dense->set(vertex, displacements->get(k));
    }
    return dense;
}

// Builds a zuMorphInstance2 from the old instance: base positions and normals become base lists,
// and each sparse target becomes a dense one. The replacement is assigned only on the last line,
// so every early return leaves it as the caller passed it.
void zuConvertMorphInstance::replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement)
{
    auto* instance = Qel::Sg::zuMorphInstance::dynamicCast(node.get());
    if (!instance || !canConvert(instance)) return;
    Qel::Sg::zuMorphBase* base = instance->activeBase();
    const Qel::Gfx::zuVertexArray* va = base->getVertexArray();
    // The base's vertex count sizes the base lists and the dense targets, so all of them are
    // indexed by the same vertex number.
    const int n = va->getVertexCount();
    const int targets = base->getCoefficientCount();
    const bool normals = Qel::Gfx::zuVertexFormat(va->getFormat()).hasNormal();
    Qel::Core::zuMemoryPool* pool = getCreationMemoryPool();

    zuGeometryAttr* geometry = zuGeometryAttr::dynamicCast(instance->getGeometryAttr(0));
    zuSmartPointer<zuMorphedGeometryAttr> morphed =
        zuAdopt(zuMorphedGeometryAttr::_instantiateFromPool(pool));
    morphed->setGeometry(geometry);
    // Drawn over the geometry's arrays, which its update rewrites.
    morphed->setVertexArray(geometry->getVertexArray());
    morphed->setIndexArray(geometry->getIndexArray());
    morphed->setPrimitive(geometry->getPrimitiveType(), geometry->getPrimitiveCount(),
                          geometry->getStartOffset());
    morphed->setPrimitiveLengths(geometry->getPrimitiveLengths());

    zuSmartPointer<zuVector3MorphData> positions = zuAdopt(zuVector3MorphData::_instantiateFromPool(pool));
    // Created in either case, but filled and attached only when the base's format has normals.
    zuSmartPointer<zuVector3MorphData> normalData = zuAdopt(zuVector3MorphData::_instantiateFromPool(pool));
    positions->setCount(n);
    normalData->setCount(n);
    normalData->setNormalData(true);
    // A growth the load's budget refused leaves the node as it is.
    if (!positions->getBaseList()->setCount(n) || (normals && !normalData->getBaseList()->setCount(n)))
        return;
    // The base lists take the undisplaced vertices; the targets added below carry displacements
    // only.
    for (int i = 0; i < n; ++i) {
        positions->getBaseList()->set(i, va->getPosition(i));
        if (normals) normalData->getBaseList()->set(i, va->getNormal(i));
    }
    // One counter serves all targets, positions and normals alike. With a base of 8 vertices, a
    // target naming vertex 10 in both its position and its normal indices adds 2.
    int skipped = 0;
    // Targets are appended in coefficient order, so target t still belongs to coefficient t of the
    // old base.
    for (int t = 0; t < targets; ++t) {
        // A list whose growth was refused comes back without its n slots and is still appended;
        // the budget test near the end keeps such a result out of the graph.
        positions->appendTarget(
            denseTarget(base->getPositionDisplacementVec(t), base->getPositionIndexArray(t), n, skipped));
        if (normals)
            normalData->appendTarget(
                denseTarget(base->getNormalDisplacementVec(t), base->getNormalIndexArray(t), n, skipped));
    }
    if (skipped > 0)
        printf(
            "zuConvertMorphInstance: %d morph target entries name no vertex of the %d of the base; they are "
            "left out\n",
            skipped, n);
    // Positions are appended first and normals second, when there are any.
    morphed->appendMorphData(positions);
    if (normals) morphed->appendMorphData(normalData);

    zuSmartPointer<Qel::Sg::zuMorphInstance2> made =
        zuAdopt(Qel::Sg::zuMorphInstance2::_instantiateFromPool(pool));
    made->setName(instance->getName());
    made->setMorphSequence(instance->getMorphSequence());
    // The same morphed object serves as the instance's morph geometry and as its drawn attribute.
    made->setMorphGeometry(morphed);
    made->addGeometryAttr(morphed);
    // Catches refusals that happened inside denseTarget, which has no failure result of its own,
    // and gives the new instance one coefficient per target. Assigning the replacement before this
    // test could put incomplete targets into the graph.
    if (Qel::Core::zuLoadBudget::currentRefused() || !made->getCoefficient()->setCount(targets)) return;
    replacement = made;
}

ZU_CLASS(zuReflectAnimations, Qel::Opt::zuOptBase, ZU_CONCRETE, ZU_FIELD(leftIdentString).setDefault(""),
         ZU_FIELD(rightIdentString).setDefault(""),
         ZU_FIELD(reflectionType).setDefault(0).setEnum(&zuReflectAnimations::getReflectionTypeMetaEnum))
ZU_CLASS(zuConvertMorphInstance, Qel::Opt::zuOptReplaceNode, ZU_CONCRETE)

} // namespace Qel::OptExtension
