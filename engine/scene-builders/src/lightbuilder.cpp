/*
 * Turns light settings into a light attribute on a node and decides which trees a light reaches.
 * The colour setters write to a material, and validate copies that material and the other settings
 * into the attribute, then enters the builder in the root's light list. lightsReaching skips
 * lights that have no attribute yet, so the lights must be validated before they are asked for.
 */
#include <zuexp/zuImpLightBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <zucore/zuUtils.h>

namespace Qel::Exp {

using Qel::Attrs::zuLightAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuMetaEnum;

zuMetaEnum* zuImpLightBuilder::getLightTypeMetaEnum()
{
    static const char* const names[] = {"kDirectional", "kSpot", "kPoint"};
    static const int values[] = {kDirectional, kSpot, kPoint};
    // The static pointer is filled on the first call and shared by later ones. The two arrays are
    // matched by position, so the names, the values and the count 3 must change together.
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("LightType", names, values, 3);
    return e;
}

zuMetaEnum* zuImpLightBuilder::getlistBehaviorMetaEnum()
{
    static const char* const names[] = {"kInclude", "kExclude", "kAll"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("listBehavior", names, values, 3);
    return e;
}

// This setter and the three below drop the value when there is no material. They change the
// material only: a light already made by validate has copied its colours and keeps them.
void zuImpLightBuilder::setAmbient(const zuVec4f& c)
{
    if (_material) _material->setAmbient(c);
}
void zuImpLightBuilder::setDiffuse(const zuVec4f& c)
{
    if (_material) _material->setDiffuse(c);
}
void zuImpLightBuilder::setSpecular(const zuVec4f& c)
{
    if (_material) _material->setSpecular(c);
}
void zuImpLightBuilder::setShininess(float s)
{
    if (_material) _material->setShininess(s);
}

// A null tree counts as not listed, so it is refused under kInclude and admitted under kExclude.
// Other behaviours, kAll among them, ignore the list.
bool zuImpLightBuilder::admits(const zuImpTreeBuilder* tree) const
{
    const bool listed = tree && isInNodeList(tree->getLightIdentifier());
    switch (_listBehavior) {
    case kInclude: return listed;
    case kExclude: return !listed;
    default: return true;
    }
}

// Keeps the order of the list and returns raw pointers that own nothing, so the builders must
// outlive the result. A null list gives an empty vector.
std::vector<zuImpLightBuilder*> zuImpLightBuilder::lightsReaching(const zuImpLightBuilderList* lights,
                                                                  const zuImpTreeBuilder* tree)
{
    std::vector<zuImpLightBuilder*> out;
    for (int i = 0; lights && i < lights->getCount(); ++i) {
        zuImpLightBuilder* light = lights->get(i);
        if (light && light->getLight() && light->admits(tree)) out.push_back(light);
    }
    return out;
}

void zuImpLightBuilder::validate()
{
    // The light is made once: a second call keeps it (and its info and place
    // in the root's light list).
    if (_light && _lightNode && _node == _lightNode) return;
    _node = _lightNode;
    zuSmartPointer<zuLightAttr> light = zuAdopt(zuLightAttr::_instantiateFromPool(nullptr));
    switch (_type) {
    case kDirectional: light->setType(zuLightAttr::kDirectional); break;
    case kSpot:
        // The clamp changes the builder's own _cutoff, which is what setCutoff receives further
        // down. Other light types pass their cutoff on unclamped.
        if (_cutoff > kMaxSpotCutoff) _cutoff = kMaxSpotCutoff;
        light->setType(zuLightAttr::kSpot);
        break;
    // Takes kPoint and also any value outside the enum.
    default: light->setType(zuLightAttr::kPoint); break;
    }
    _light = light;
    if (_material) {
        light->setDiffuse(_material->getDiffuse());
        light->setAmbient(_material->getAmbient());
        light->setSpecular(_material->getSpecular());
        // Copying the colours fixes them at their present values. A material with pumps also binds
        // each pump to the same named field of the light, and the root receives them as one info
        // under the light's name. Without a root no pumps are bound.
        if (_material->hasDataPump() && _root) {
            auto info = zuAdopt(Qel::Utils::zuDataPumpInfo::_instantiateFromPool(nullptr));
            info->setName(getName());
            _material->appendToInfo(info, light);
            _root->appendInfo(info, false, true, nullptr);
        }
    }
    light->setPosition(_position);
    light->setDirection(_direction);
    light->setCutoff(_cutoff);
    light->setFalloff(_falloff);
    light->setAttenuation(_attenuation);
    light->setIntensity(_intensity);
    if (_lightNode) {
        _lightNode->appendLightAttr(light);
        _lightNode->setName(getName());
    }
    // Comes last, so the root receives a builder whose light is already filled in and attached.
    if (_root) _root->appendLightAttr(this);
}

ZU_CLASS(zuImpLightBuilder, zuImpTreeBuilder, ZU_CONCRETE,
         ZU_FIELD(type).setEnum(&zuImpLightBuilder::getLightTypeMetaEnum).setDefault(2),
         ZU_FIELD(listBehavior).setEnum(&zuImpLightBuilder::getlistBehaviorMetaEnum),
         ZU_FIELD(light).runTime(), ZU_FIELD(lightNode).created().runTime(), ZU_FIELD(treePool).created(),
         ZU_FIELD(material).created(), ZU_FIELD(cutoff).setDefault(180.f), ZU_FIELD(falloff),
         ZU_FIELD(intensity).setDefault(1.f), ZU_FIELD(attenuation).setDefault(zuVec3f(1.f, 0.f, 0.f)),
         ZU_FIELD(position), ZU_FIELD(direction).setDefault(zuVec3f(1.f, 0.f, 0.f)),
         ZU_FIELD(shadowProducer).setDefault(true))
ZU_CLASS(zuImpLightBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Exp
