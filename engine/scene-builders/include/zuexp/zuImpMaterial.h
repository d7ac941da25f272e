// Exporter-side materials and their sharing.
//
// A zuImpMaterial holds four colours, shininess, transparency and,
// optionally, data pumps that animate some of its fields (by field name:
// "_diffuse", "_ambient", "_specular", "_emission"). The material builder
// of a scene turns materials into zuMaterialAttr render attributes: equal
// materials (every colour component, shininess and transparency equal)
// share one attribute, found through a zuImpMaterialId; a material with
// data pumps gets a new attribute at every call, bound to its pumps in the
// scene's "zuMaterialAttr" data-pump info.
//
// Users: the shader builders (getMaterial through the scene graph builder's
// getMaterialPool), the light builders (material colours), the model loader
// and the builders' XML dump (the field accessors).
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>

#include <zucore/zuRasterAttrs.h>
#include <zucore/zuUtils.h>

namespace Qel::Exp {

class zuImpSceneGraphBuilder;

// Data pumps by field name (zuImpStringId keys).
class impDatapumpPool : public zuImpSortedTObjectPool<Qel::Utils::zuDataPumpInterface> {
    ZU_DECLARE_CLASS(impDatapumpPool)
};

class zuImpMaterial : public zuObject {
    ZU_DECLARE_CLASS(zuImpMaterial)
public:
    float getShininess() const { return _shininess; }
    void setShininess(float s) { _shininess = s; }
    // Kept with the material; not copied into the render attribute.
    float getTransparency() const { return _transparency; }
    void setTransparency(float t) { _transparency = t; }
    const zuVec4f& getDiffuse() const { return _diffuse; }
    void setDiffuse(const zuVec4f& c) { _diffuse = c; }
    const zuVec4f& getAmbient() const { return _ambient; }
    void setAmbient(const zuVec4f& c) { _ambient = c; }
    const zuVec4f& getSpecular() const { return _specular; }
    void setSpecular(const zuVec4f& c) { _specular = c; }
    const zuVec4f& getEmission() const { return _emission; }
    void setEmission(const zuVec4f& c) { _emission = c; }

    // Enters the pump under the field name (the pool is made on first use);
    // a name already present keeps its first pump. Null arguments are
    // ignored.
    void insertDatapump(const char* fieldName, Qel::Utils::zuDataPumpInterface* pump);
    void setDiffuseDatapump(Qel::Utils::zuDataPumpInterface* p) { insertDatapump("_diffuse", p); }
    void setAmbientDatapump(Qel::Utils::zuDataPumpInterface* p) { insertDatapump("_ambient", p); }
    void setSpecularDatapump(Qel::Utils::zuDataPumpInterface* p) { insertDatapump("_specular", p); }
    void setEmissionDatapump(Qel::Utils::zuDataPumpInterface* p) { insertDatapump("_emission", p); }
    bool hasDataPump() const { return _datapumpPool != nullptr; }
    bool hasDataPump(const char* fieldName) const { return getDatapump(fieldName) != nullptr; }
    // The pump stored under the field name; null when none.
    Qel::Utils::zuDataPumpInterface* getDatapump(const char* fieldName) const;
    impDatapumpPool* getDatapumpPool() const { return _datapumpPool; }

    // Binds every pump, in pool order, to the field of its name on `target`.
    void appendToInfo(Qel::Utils::zuDataPumpInfo* info, zuObject* target) const;
    // Binds the pump stored under `name` to `destinationField` on `target`;
    // nothing when there is no such pump.
    void appendToInfo(Qel::Utils::zuDataPumpInfo* info, zuObject* target, const char* name,
                      const char* destinationField) const;
    void appendToInfo(Qel::Utils::zuDataPumpInfo* info, zuObject* target, const char* name) const
    {
        appendToInfo(info, target, name, name);
    }

    ZU_FIELD_HANDLE(Float, shininess);
    ZU_FIELD_HANDLE(Float, transparency);
    ZU_FIELD_HANDLE(Vec4f, diffuse);
    ZU_FIELD_HANDLE(Vec4f, ambient);
    ZU_FIELD_HANDLE(Vec4f, specular);
    ZU_FIELD_HANDLE(Vec4f, emission);
    ZU_FIELD_HANDLE(ObjectRef, datapumpPool);
    ZU_FIELD_HANDLE(ObjectRef, testId);

protected:
    float _shininess;
    float _transparency;
    zuVec4f _diffuse;
    zuVec4f _ambient;
    zuVec4f _specular;
    zuVec4f _emission;
    zuSmartPointer<impDatapumpPool> _datapumpPool; // made on first insert
    zuSmartPointer<zuImpStringId> _testId;         // created, not persistent
};

// A material as a key: equal when every colour component, the shininess
// and the transparency are equal (float ==); ordered lexicographically by
// ambient, diffuse, specular, emission (x, y, z, w each), shininess, then
// transparency.
class zuImpMaterialId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpMaterialId)
public:
    void setMaterial(zuImpMaterial* m) { _material = m; }
    zuImpMaterial* getMaterial() const { return _material; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(ObjectRef, material);

protected:
    zuSmartPointer<zuImpMaterial> _material;
};

class impMaterialAttrPool : public zuImpSortedTObjectPool<Qel::Attrs::zuMaterialAttr> {
    ZU_DECLARE_CLASS(impMaterialAttrPool)
};

class zuImpMaterialBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpMaterialBuilder)
public:
    void setRoot(zuImpSceneGraphBuilder* root) { _root = root; }
    zuImpSceneGraphBuilder* getRoot() const { return _root; }
    // The material attribute of `material`: shared by every equal material
    // without data pumps; a new attribute bound to the pumps of an animated
    // material (the "zuMaterialAttr" info is made once and appended to the
    // root's infos). Null for a null material.
    zuSmartPointer<Qel::Attrs::zuMaterialAttr> getMaterial(zuImpMaterial* material);
    // Null until an animated material was met.
    Qel::Utils::zuDataPumpInfo* getDataPumps() const { return _dataPumps; }
    impMaterialAttrPool* getMaterialAttrPool() const { return _materialPool; }

    ZU_FIELD_HANDLE(ObjectRef, root);
    ZU_FIELD_HANDLE(ObjectRef, dataPumps);
    ZU_FIELD_HANDLE(ObjectRef, materialPool);
    ZU_FIELD_HANDLE(ObjectRef, testId);

protected:
    // A new attribute with the material's diffuse, ambient, specular,
    // shininess and emission (not its transparency).
    static zuSmartPointer<Qel::Attrs::zuMaterialAttr> createMaterial(const zuImpMaterial* material);

    zuImpSceneGraphBuilder* _root; // not counted
    zuSmartPointer<Qel::Utils::zuDataPumpInfo> _dataPumps;
    zuSmartPointer<impMaterialAttrPool> _materialPool; // created
    zuSmartPointer<zuImpMaterialId> _testId;           // created, not persistent
};

// Makes the named data-pump info of a builder once and appends it to the
// root's infos; answers it.
Qel::Utils::zuDataPumpInfo* zuImpDataPumpInfoOnce(zuSmartPointer<Qel::Utils::zuDataPumpInfo>& slot,
                                                  const char* name, zuImpSceneGraphBuilder* root);

} // namespace Qel::Exp
