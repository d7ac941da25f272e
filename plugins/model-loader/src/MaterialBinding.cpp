/*
 * Finds the material a primitive uses and puts it, as a shader, on the primitive's geometry
 * builder. bindMaterial leads: it appends a shader module, looks the material up by the
 * primitive's symbol, lets convertMaterial fill in colours, texture, opacity and extra flags, and
 * falls back to a palette colour if that fails. GeometryInstanceExport forms its sharing keys with
 * findMaterial, shadingOf, diffuseTexture and boundUvSet. If the conversion starts to depend on
 * anything else in the instance, the key must take it in too, or instances that need different
 * shaders would share one tree.
 */
#include "collada/MaterialBinding.h"

#include <QString>
#include <QStringList>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpMultiTextureShaderBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "DomAccess.h"
#include "collada/ColladaImporter.h"
#include "collada/GeometryExport.h"
#include "collada/MaterialRules.h"
#include "collada/TextureImport.h"

namespace collada {

namespace {

using Qel::Core::zuAdopt;
using Qel::Exp::zuImpGeometryBuilder2;
using Qel::Exp::zuImpGeometryTextureCoordinates;
using Qel::Exp::zuImpMultiTextureShaderBuilder;
using Qel::Exp::zuImpShaderBuilder;
using Qel::Math::zuVec4f;

// The order is the preference: if a technique holds several of these, shadingOf takes the first in
// this list.
constexpr const char* kShadingPreference[] = {"phong", "lambert", "blinn", "constant"};
constexpr const char* kShaderModuleName = "test_material";

zuVec4f vec(const Rgba& c) { return zuVec4f(c[0], c[1], c[2], c[3]); }

// The four values of a "color" element, when it holds them.
bool colourOf(daeElement* colour, Rgba& out)
{
    if (!colour) return false;
    const QStringList parts =
        QString::fromStdString(colour->getCharData()).simplified().split(QLatin1Char(' '));
    if (parts.size() < 4) return false;
    // The values are read into a copy, so that out keeps the caller's default if any of the four
    // is not a number. convertMaterial relies on this for its white diffuse and transparent
    // colours. Values after the fourth are ignored.
    Rgba read{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        read[std::size_t(i)] = parts[i].toFloat(&ok);
        if (!ok) return false;
    }
    out = read;
    return true;
}

// The UV set of a texture channel: its "texcoord" mapped through the
// instance material's "bind_vertex_input", then matched against the
// geometry's texture coordinate modules.
void bindUvSet(Qel::Exp::zuImpShaderChannel& channel, daeElement* texture, daeElement* instanceMaterial,
               zuImpGeometryBuilder2& geometry, zuImpShaderBuilder& shader)
{
    const int set = boundUvSet(attributeText(texture, "texcoord"), instanceMaterial);
    zuImpGeometryTextureCoordinates* chosen = nullptr;
    for (int i = 0; i < geometry.getModules()->getCount(); ++i) {
        auto* uv = zuImpGeometryTextureCoordinates::dynamicCast(geometry.getModule(i));
        if (!uv) continue;
        // The first texture coordinate module is the fallback until one with the wanted set turns
        // up. With modules for sets 0 and 2, set 2 takes the second and set 5 the first.
        // bindingKey applies the same rule and must stay in step.
        if (!chosen) chosen = uv;
        if (uv->getUVSetIndex() == set) {
            chosen = uv;
            break;
        }
    }
    if (!chosen) return;
    // The channel gets the index of the module that was chosen, which may differ from the set
    // asked for.
    channel.setUVSetIndex(chosen->getUVSetIndex());
    chosen->setShaderBuilder(&shader);
}

// The extra flags under the element's "extra" children (any profile).
void applyExtras(daeElement* owner, zuImpMultiTextureShaderBuilder& shader, zuImpGeometryBuilder2& geometry)
{
    for (daeElement* extra : childElements(owner)) {
        if (!isNamed(extra, "extra")) continue;
        for (daeElement* technique : childElements(extra)) {
            if (!isNamed(technique, "technique")) continue;
            for (daeElement* flag : childElements(technique)) {
                if (!isType(flag, "any")) continue;
                const std::optional<bool> on = booleanText(flag->getCharData());
                // Only a true flag acts. A false one does not undo what an outer element has
                // switched on.
                if (!on || !*on) continue;
                const QString name = QString::fromUtf8(flag->getElementName()).toLower();
                if (name == QLatin1String("double_sided"))
                    geometry.setFaceCulling(Qel::Exp::zuImpTreeBuilder::DisableFaceCulling);
                else if (name == QLatin1String("faceted"))
                    shader.setShadingMode(zuImpShaderBuilder::FacetedMode);
                else if (name == QLatin1String("wireframe"))
                    shader.setPolygonMode(zuImpShaderBuilder::LinePolygonMode);
            }
        }
    }
}

daeElement* firstOfType(daeElement* parent, const char* type)
{
    for (daeElement* child : childElements(parent))
        if (isType(child, type)) return child;
    return nullptr;
}

} // namespace

int boundUvSet(const std::string& texcoord, daeElement* instanceMaterial)
{
    if (texcoord.empty()) return 0;
    // Without an instance material the texture's own text is read as the number: "1" gives 1, and
    // a name such as "UVMap" gives 0.
    if (!instanceMaterial) return QString::fromStdString(texcoord).toInt();
    for (daeElement* input : childElements(instanceMaterial))
        if (isNamed(input, "bind_vertex_input") && attributeText(input, "input_semantic") == "TEXCOORD" &&
            attributeText(input, "semantic") == texcoord)
            return QString::fromStdString(attributeText(input, "input_set")).toInt();
    // An instance material that does not bind this texcoord gives set 0; the text is not read as a
    // number in that case.
    return 0;
}

MaterialShading shadingOf(daeElement* material)
{
    MaterialShading found;
    if (!material) return found;
    found.effect = resolveReference(firstChild(material, "instance_effect"), "url");
    found.profile = firstOfType(found.effect, "profile_COMMON");
    found.technique = firstChild(found.profile, "technique");
    for (const char* name : kShadingPreference)
        if ((found.shading = firstChild(found.technique, name))) {
            // The model is set together with the shading element, so code that has found a shading
            // may compare the model's name.
            found.model = name;
            break;
        }
    return found;
}

daeElement* diffuseTexture(const MaterialShading& shading)
{
    // The constant model has no diffuse part in COLLADA, so it has no diffuse texture either.
    if (!shading.shading || std::strcmp(shading.model, "constant") == 0) return nullptr;
    return firstChild(firstChild(shading.shading, "diffuse"), "texture");
}

BoundMaterial findMaterial(daeElement* bindMaterial, const std::string& symbol, daeDatabase* database)
{
    BoundMaterial bound;
    if (!symbol.empty())
        if (daeElement* common = firstChild(bindMaterial, "technique_common"))
            for (daeElement* instance : childElements(common))
                if (isNamed(instance, "instance_material") && attributeText(instance, "symbol") == symbol) {
                    bound.instanceMaterial = instance;
                    bound.material = resolveReference(instance, "target");
                    // The first instance_material with the symbol ends the search even if its
                    // target does not resolve. It stays in the result, so its vertex inputs still
                    // apply to a material found by id below.
                    break;
                }
    // With no material bound, the symbol is tried as the id of a material. An empty symbol skips
    // both searches.
    if (!bound.material && database && !symbol.empty())
        for (daeElement* e : database->idLookup(symbol))
            if (isType(e, "material")) {
                bound.material = e;
                break;
            }
    return bound;
}

bool convertMaterial(ColladaImporter& importer, zuImpMultiTextureShaderBuilder& shader,
                     const BoundMaterial& bound, zuImpGeometryBuilder2& geometry)
{
    shader.setShadingMode(zuImpShaderBuilder::SmoothMode);
    if (!bound.material) return false;
    const MaterialShading found = shadingOf(bound.material);
    daeElement* const effect = found.effect;
    daeElement* const shading = found.shading;
    if (!shading) return false;

    Qel::Exp::zuImpMaterial* material = shader.getMaterial();
    if (!material) return false;
    // These values stand where the effect gives no usable colour. The constant model keeps the
    // white ambient and diffuse, apart from the opacity set below.
    material->setAmbient(zuVec4f(1, 1, 1, 1));
    material->setDiffuse(zuVec4f(1, 1, 1, 1));
    material->setEmission(zuVec4f(0, 0, 0, 0));
    if (std::strcmp(found.model, "constant") != 0)
        if (daeElement* diffuse = firstChild(shading, "diffuse")) {
            Rgba c{1, 1, 1, 1};
            colourOf(firstChild(diffuse, "color"), c);
            zuSmartPointer<Qel::Exp::zuImpShaderChannel> channel;
            // The channel is kept only if the image is found and the channel can be made;
            // otherwise the material goes on with its colour alone. A diffuse that holds a texture
            // in place of a colour leaves c white.
            if (daeElement* texture = diffuseTexture(found))
                if (daeElement* image = findImage(effect, texture, importer.database()))
                    if ((channel = createTextureChannel(
                             importer, image, Qel::Exp::zuImpDiffuseShaderChannel::getClassMetaSafe())))
                        bindUvSet(*channel, texture, bound.instanceMaterial, geometry, shader);
            material->setDiffuse(vec(c));
            material->setAmbient(vec(c));
            if (channel) shader.appendChannel(channel);
        }
    Rgba emission{};
    if (colourOf(firstChild(firstChild(shading, "emission"), "color"), emission))
        material->setEmission(vec(emission));
    Rgba transparent{1, 1, 1, 1};
    colourOf(firstChild(firstChild(shading, "transparent"), "color"), transparent);
    float transparency = 0;
    // A missing element and text that is not a number both leave the transparency at 0; opacityOf
    // weighs it against the transparent colour.
    if (daeElement* value = firstChild(firstChild(shading, "transparency"), "float"))
        transparency = QString::fromStdString(value->getCharData()).trimmed().toFloat();
    const float opacity = opacityOf(transparent, transparency);
    material->setTransparency(opacity);
    // The opacity is also written as the diffuse alpha, replacing the one read from the colour.
    // This must follow the diffuse step above, whose setDiffuse would overwrite it.
    zuVec4f diffuse = material->getDiffuse();
    diffuse.w = opacity;
    material->setDiffuse(diffuse);
    for (daeElement* owner : {effect, found.profile, found.technique}) applyExtras(owner, shader, geometry);
    return true;
}

void bindMaterial(ColladaImporter& importer, zuImpGeometryBuilder2& geometry, daeElement* primitive,
                  daeElement* instance)
{
    // The module and the shader (the module's indices count as they are made).
    if (!importer.countBuilt(Qel::Core::zuLoadBudget::kSceneObjects, 2)) return;
    auto module = zuAdopt(Qel::Exp::zuImpGeometryShaderModule::_instantiateFromPool(nullptr));
    module->setName(kShaderModuleName);
    module->setWidth(geometry.getEntitySize());
    module->setCount(1);
    geometry.appendModule(module);
    // Each index points at shader 0, the one set at the end, so the whole geometry uses a single
    // material.
    for (int i = 0; i < module->getIndexCount(); ++i) module->setIndex(i, 0);

    auto shader = zuAdopt(zuImpMultiTextureShaderBuilder::_instantiateFromPool(nullptr));
    shader->setRoot(importer.sceneGraphBuilder());
    const BoundMaterial bound =
        findMaterial(firstChild(instance, "bind_material"), GeometryExport::primitiveMaterial(primitive),
                     importer.database());
    // A failed conversion has already changed the shader, so a new one is started and given only a
    // palette colour. This also covers a primitive for which no material was found.
    if (!convertMaterial(importer, *shader, bound, geometry)) {
        shader = zuAdopt(zuImpMultiTextureShaderBuilder::_instantiateFromPool(nullptr));
        shader->setRoot(importer.sceneGraphBuilder());
        shader->getMaterial()->setDiffuse(vec(nextPaletteColour()));
    }
    module->setShader(0, shader);
}

} // namespace collada
