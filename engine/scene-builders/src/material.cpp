/*
 * Holds material settings with optional data pumps per field, and turns them into material
 * attributes. A material without pumps is looked up by value in a sorted pool, so equal materials
 * share one attribute. A material with pumps gets an attribute of its own, and its pumps are
 * gathered in a single info that is registered with the root once. zuImpMaterialId supplies the
 * equality and the order the pool needs.
 */
#include <zuexp/zuImpMaterial.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

namespace Qel::Exp {

using Qel::Attrs::zuMaterialAttr;
using Qel::Core::zuAdopt;
using Qel::Utils::zuDataPump;
using Qel::Utils::zuDataPumpInfo;
using Qel::Utils::zuDataPumpInterface;

namespace {

// -1, 0 or 1 comparing the components x, y, z, w in turn.
int compareColors(const zuVec4f& a, const zuVec4f& b)
{
    const float x[4] = {a.x, a.y, a.z, a.w};
    const float y[4] = {b.x, b.y, b.z, b.w};
    // The first component that differs decides: (0, 1, 5, 1) against (0, 2, 0, 1) ties on x and
    // gives -1 on y, so z is not looked at.
    for (int i = 0; i < 4; ++i) {
        if (x[i] < y[i]) return -1;
        if (y[i] < x[i]) return 1;
    }
    return 0;
}

bool equalColors(const zuVec4f& a, const zuVec4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Makes a new pump for each target, so one source interface can feed several attributes.
zuSmartPointer<zuDataPump> bindPump(zuDataPumpInterface* source, zuObject* target, const char* field)
{
    zuSmartPointer<zuDataPump> pump = zuAdopt(zuDataPump::_instantiateFromPool(nullptr));
    pump->setInterface(source);
    pump->setDestination(target, field);
    return pump;
}

} // namespace

// ---- the material -------------------------------------------------------------------------

void zuImpMaterial::insertDatapump(const char* fieldName, zuDataPumpInterface* pump)
{
    if (!fieldName || !pump) return;
    // The pool is made with the first pump, so the other methods take a null pool to mean that
    // there are none.
    if (!_datapumpPool) _datapumpPool = zuAdopt(impDatapumpPool::_instantiateFromPool(nullptr));
    zuSmartPointer<zuImpStringId> id = zuImpMakeStringId(fieldName);
    _datapumpPool->insert(pump, id);
}

zuDataPumpInterface* zuImpMaterial::getDatapump(const char* fieldName) const
{
    if (!_datapumpPool || !fieldName || !_testId) return nullptr;
    // _testId is a scratch key that each lookup overwrites, which spares a new id per call.
    // Lookups on one material must therefore not overlap.
    _testId->setString(fieldName);
    return _datapumpPool->get(_testId.get());
}

void zuImpMaterial::appendToInfo(zuDataPumpInfo* info, zuObject* target) const
{
    if (!_datapumpPool || !info) return;
    for (int i = 0; i < _datapumpPool->getCount(); ++i) {
        // The cast relies on insertDatapump, which files pumps under string ids. The key doubles
        // as the name of the field to drive on the target.
        auto* name = static_cast<zuImpStringId*>(_datapumpPool->getIdentifier(i));
        info->appendDataPump(bindPump(_datapumpPool->get(i), target, name->getString()));
    }
}

// Binds a single pump, for targets whose field has another name than the material's. When no pump
// is filed under the name, nothing is appended.
void zuImpMaterial::appendToInfo(zuDataPumpInfo* info, zuObject* target, const char* name,
                                 const char* destinationField) const
{
    if (!info || !destinationField) return;
    if (zuDataPumpInterface* source = getDatapump(name))
        info->appendDataPump(bindPump(source, target, destinationField));
}

ZU_CLASS(impDatapumpPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpMaterial, zuObject, ZU_CONCRETE, ZU_FIELD(shininess).setDefault(20.f),
         ZU_FIELD(transparency).setDefault(1.f), ZU_FIELD(diffuse).setDefaultElements<float>({0, 0, 0, 1}),
         ZU_FIELD(ambient).setDefaultElements<float>({0, 0, 0, 1}),
         ZU_FIELD(specular).setDefaultElements<float>({0, 0, 0, 1}),
         ZU_FIELD(emission).setDefaultElements<float>({0, 0, 0, 1}), ZU_FIELD(datapumpPool),
         ZU_FIELD(testId).created().runTime())

// ---- the material as a key ----------------------------------------------------------------

bool zuImpMaterialId::equalsTo(const zuImpId* other) const
{
    const zuImpMaterial* a = _material;
    const zuImpMaterial* b = static_cast<const zuImpMaterialId*>(other)->_material;
    // Two empty keys are equal, and an empty key differs from a filled one. The pointers are
    // compared only in this case; otherwise the values decide.
    if (!a || !b) return a == b;
    return equalColors(a->getAmbient(), b->getAmbient()) && equalColors(a->getDiffuse(), b->getDiffuse()) &&
           equalColors(a->getEmission(), b->getEmission()) &&
           equalColors(a->getSpecular(), b->getSpecular()) && a->getShininess() == b->getShininess() &&
           a->getTransparency() == b->getTransparency();
}

// Must look at the same fields as equalsTo, or two unequal keys could look equivalent to the
// sorted pool. An empty key sorts before a filled one, and two empty keys are not less than each
// other.
bool zuImpMaterialId::lessThan(const zuImpId* other) const
{
    const zuImpMaterial* a = _material;
    const zuImpMaterial* b = static_cast<const zuImpMaterialId*>(other)->_material;
    if (!a || !b) return !a && b;
    for (auto colour : {&zuImpMaterial::getAmbient, &zuImpMaterial::getDiffuse, &zuImpMaterial::getSpecular,
                        &zuImpMaterial::getEmission})
        if (int c = compareColors((a->*colour)(), (b->*colour)())) return c < 0;
    if (a->getShininess() < b->getShininess()) return true;
    if (b->getShininess() < a->getShininess()) return false;
    return a->getTransparency() < b->getTransparency();
}

ZU_CLASS(zuImpMaterialId, zuImpId, ZU_CONCRETE, ZU_FIELD(material))
ZU_CLASS(impMaterialAttrPool, zuImpSortedObjectPool, ZU_CONCRETE)

// ---- the material builder -----------------------------------------------------------------

zuDataPumpInfo* zuImpDataPumpInfoOnce(zuSmartPointer<zuDataPumpInfo>& slot, const char* name,
                                      zuImpSceneGraphBuilder* root)
{
    // Only the first call uses the name and the root. Later calls return the same info, so pumps
    // from many materials collect there and the root receives it once.
    if (!slot) {
        slot = zuAdopt(zuDataPumpInfo::_instantiateFromPool(nullptr));
        slot->setName(name);
        if (root) root->appendInfo(slot);
    }
    return slot;
}

// The material must not be null. Its transparency is not written to the attribute, although it is
// part of the pool key.
zuSmartPointer<zuMaterialAttr> zuImpMaterialBuilder::createMaterial(const zuImpMaterial* m)
{
    zuSmartPointer<zuMaterialAttr> a = zuAdopt(zuMaterialAttr::_instantiateFromPool(nullptr));
    a->setDiffuse(m->getDiffuse());
    a->setAmbient(m->getAmbient());
    a->setSpecular(m->getSpecular());
    a->setShininess(m->getShininess());
    a->setEmission(m->getEmission());
    return a;
}

zuSmartPointer<zuMaterialAttr> zuImpMaterialBuilder::getMaterial(zuImpMaterial* material)
{
    if (!material) return {};
    // An attribute driven by pumps must not be shared, since its pumps would change the look of
    // the other users too.
    if (material->hasDataPump()) {
        zuSmartPointer<zuMaterialAttr> a = createMaterial(material);
        material->appendToInfo(zuImpDataPumpInfoOnce(_dataPumps, "zuMaterialAttr", _root), a);
        return a;
    }
    _testId->setMaterial(material);
    zuSmartPointer<zuMaterialAttr> shared(_materialPool->get(_testId.get()));
    // Emptied again so that the scratch key does not go on referring to the caller's material.
    _testId->setMaterial(nullptr);
    // The caller receives the pooled attribute itself, so a change made to it shows wherever an
    // equal material is used.
    if (shared) return shared;
    zuSmartPointer<zuMaterialAttr> a = createMaterial(material);
    zuSmartPointer<zuImpMaterialId> id = zuAdopt(zuImpMaterialId::_instantiateFromPool(nullptr));
    // The key holds a copy: later changes to the caller's material must not
    // move a key inside the sorted pool.
    id->setMaterial(zuAdopt(static_cast<zuImpMaterial*>(material->createCopy(Qel::Core::kCopyShallow))));
    _materialPool->insert(a, id);
    return a;
}

ZU_CLASS(zuImpMaterialBuilder, zuObject, ZU_CONCRETE, ZU_FIELD(root), ZU_FIELD(dataPumps),
         ZU_FIELD(materialPool).created(), ZU_FIELD(testId).created().runTime())

} // namespace Qel::Exp
