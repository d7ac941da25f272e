/*
 * Hands out shared texture-coordinate sources: one for each pair of coordinate set and unit, kept
 * in a pool, and two generator sources made on first request. Callers get the shared object
 * itself, so changing it affects everyone who asked for the same one.
 */
#include <zuexp/zuImpTextureSourceBuilder.h>

namespace Qel::Exp {

using Qel::Attrs::zuTextureCoordSourceAttr;
using Qel::Core::zuAdopt;

// ---- texture-coordinate sources ----------------------------------------------------------

namespace {

zuTextureCoordSourceAttr* generatorOnce(zuSmartPointer<zuTextureCoordSourceAttr>& slot, int source)
{
    // The source value is applied just at creation; later calls return the slot's attribute as it
    // is.
    if (!slot) {
        slot = zuAdopt(zuTextureCoordSourceAttr::_instantiateFromPool(nullptr));
        slot->setSource(source);
    }
    return slot;
}

} // namespace

zuSmartPointer<zuTextureCoordSourceAttr> zuImpTextureSourceBuilder::getTextureSource(int coordinateSet,
                                                                                     int unit)
{
    // The pair as one exact number: unit x 2^32 + set (a double holds it
    // without loss).
    zuSmartPointer<zuImpDoubleId> id = zuAdopt(zuImpDoubleId::_instantiateFromPool(nullptr));
    // Unit 1 with set 2 gives 4294967298. An int set cannot reach into the next unit's range, so
    // different pairs get different keys.
    id->setValue(double(unit) * 4294967296.0 + double(coordinateSet));
    if (zuTextureCoordSourceAttr* shared = _sourcePool->get(id.get()))
        return zuSmartPointer<zuTextureCoordSourceAttr>(shared);
    zuSmartPointer<zuTextureCoordSourceAttr> a =
        zuAdopt(zuTextureCoordSourceAttr::_instantiateFromPool(nullptr));
    // The attribute takes the unit as 16 bits, so units must lie between 0 and 65535.
    a->setUnit(uint16_t(unit));
    a->setCoordSet(coordinateSet);
    a->setSource(0);
    _sourcePool->insert(a, id);
    return a;
}

zuTextureCoordSourceAttr* zuImpTextureSourceBuilder::getSphereTexGen()
{
    return generatorOnce(_sphereTexGen, 2);
}
zuTextureCoordSourceAttr* zuImpTextureSourceBuilder::getCameraTexGen()
{
    return generatorOnce(_cameraTexGen, 1);
}

ZU_CLASS(impTextureCoordSourceAttrPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpTextureSourceBuilder, zuObject, ZU_CONCRETE, ZU_FIELD(sourcePool).created(),
         ZU_FIELD(sphereTexGen), ZU_FIELD(cameraTexGen))

} // namespace Qel::Exp
