// Light builders: one light of the scene and the trees it lights or spares.
//
// A light builder is a tree builder whose node is a light set holding one
// light attribute. Its node list names trees by their light identifiers;
// `_listBehavior` says how the list reads: kInclude, the light reaches only
// the listed trees; kExclude, it reaches every tree but the listed ones;
// kAll, it reaches everything. validate makes the light attribute from the
// builder's fields and its material's colours and enters the builder into
// the root's light list, which the root's lighting step walks.
//
// Users: the root builder's lighting step, the group and geometry builders
// (isInLightList, light states), the planar-shadow, bump-map and cartoon
// shader builders (admits), the model loader.
#pragma once

#include <zuexp/zuImpMaterial.h>
#include <zuexp/zuImpTreeBuilder.h>

#include <zucore/zuLightAttrs.h>

#include <vector>

namespace Qel::Exp {

class zuImpLightBuilderList;

class zuImpLightBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpLightBuilder)
public:
    enum LightType { kDirectional = 0, kSpot = 1, kPoint = 2 };
    enum listBehavior { kInclude = 0, kExclude = 1, kAll = 2 };
    static Qel::Core::zuMetaEnum* getLightTypeMetaEnum();
    static Qel::Core::zuMetaEnum* getlistBehaviorMetaEnum();
    // The widest cut-off a spot light keeps (degrees).
    static constexpr float kMaxSpotCutoff = 90.f;

    // ---- light ----
    void setType(LightType t) { _type = t; }
    LightType getType() const { return LightType(_type); }
    void setPosition(const zuVec3f& p) { _position = p; }
    const zuVec3f& getPosition() const { return _position; }
    void setDirection(const zuVec3f& d) { _direction = d; }
    const zuVec3f& getDirection() const { return _direction; }
    void setAttenuation(const zuVec3f& a) { _attenuation = a; }
    const zuVec3f& getAttenuation() const { return _attenuation; }
    void setCutOff(float degrees) { _cutoff = degrees; }
    float getCutOff() const { return _cutoff; }
    void setFallOff(float f) { _falloff = f; }
    float getFallOff() const { return _falloff; }
    void setIntensity(float i) { _intensity = i; }
    float getIntensity() const { return _intensity; }
    void setProduceShadow(bool on) { _shadowProducer = on; }
    bool getProduceShadow() const { return _shadowProducer; }
    void setShadowProducer(bool on) { _shadowProducer = on; }
    bool getShadowProducer() const { return _shadowProducer; }
    // The light's colours live in its material.
    void setAmbient(const zuVec4f& c);
    void setDiffuse(const zuVec4f& c);
    void setSpecular(const zuVec4f& c);
    void setShininess(float s);
    zuImpMaterial* getMaterial() const { return _material; }
    // The light attribute that validate made (null before).
    Qel::Attrs::zuLightAttr* getLight() const { return _light; }
    void setLight(Qel::Attrs::zuLightAttr* light) { _light = light; }
    Qel::Sg::zuLightSet* getLightNode() const { return _lightNode; }

    // ---- node list ----
    void listInclude() { _listBehavior = kInclude; }
    void listExclude() { _listBehavior = kExclude; }
    void listAll() { _listBehavior = kAll; }
    void setListBehavior(listBehavior b) { _listBehavior = b; }
    listBehavior getListBehavior() const { return listBehavior(_listBehavior); }
    // The trees listed for the light, by their light identifiers (the
    // elements are null).
    impTreePool* getTreePool() const { return _treePool; }
    // Lists a tree identifier (sorted; an equal identifier is kept once).
    void addNode(zuImpId* id)
    {
        if (id && _treePool) _treePool->insert(nullptr, id);
    }
    bool isInNodeList(const zuImpId* id) const { return id && _treePool && _treePool->contains(id); }
    // Whether the light reaches `tree` by its list: kInclude, the tree's
    // light identifier is listed; kExclude, the tree has none or it is not
    // listed; any other behaviour, always.
    bool admits(const zuImpTreeBuilder* tree) const;
    bool isTreeLighted(const zuImpTreeBuilder* tree) const { return admits(tree); }
    // The validated lights of `lights` that reach `tree`, in list order.
    static std::vector<zuImpLightBuilder*> lightsReaching(const zuImpLightBuilderList* lights,
                                                          const zuImpTreeBuilder* tree);

    // Makes the light attribute (directional, spot with the cut-off limited
    // to 90 degrees, or point) from the fields and the material's colours,
    // binds the material's data pumps to it in a data-pump info named after
    // the builder, puts it into the light set, which becomes `_node`, and
    // enters the builder into the root's light list. A second call keeps the
    // light made by the first.
    void validate() override;

    ZU_FIELD_HANDLE(Enum, type);
    ZU_FIELD_HANDLE(Enum, listBehavior);
    ZU_FIELD_HANDLE(ObjectRef, light);
    ZU_FIELD_HANDLE(ObjectRef, lightNode);
    ZU_FIELD_HANDLE(ObjectRef, treePool);
    ZU_FIELD_HANDLE(ObjectRef, material);
    ZU_FIELD_HANDLE(Float, cutoff);
    ZU_FIELD_HANDLE(Float, falloff);
    ZU_FIELD_HANDLE(Float, intensity);
    ZU_FIELD_HANDLE(Vec3f, attenuation);
    ZU_FIELD_HANDLE(Vec3f, position);
    ZU_FIELD_HANDLE(Vec3f, direction);
    ZU_FIELD_HANDLE(Bool, shadowProducer);

protected:
    int32_t _type;
    int32_t _listBehavior;
    zuSmartPointer<Qel::Attrs::zuLightAttr> _light;
    zuSmartPointer<Qel::Sg::zuLightSet> _lightNode; // created
    zuSmartPointer<impTreePool> _treePool;          // created
    zuSmartPointer<zuImpMaterial> _material;        // created
    float _cutoff;
    float _falloff;
    float _intensity;
    zuVec3f _attenuation;
    zuVec3f _position;
    zuVec3f _direction;
    bool _shadowProducer;
};

class zuImpLightBuilderList : public Qel::Core::zuTObjectList<zuImpLightBuilder> {
    ZU_DECLARE_CLASS(zuImpLightBuilderList)
};

} // namespace Qel::Exp
