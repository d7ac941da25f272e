/*
 * Builds the scene-graph branch for cartoon shading: a zuCartoonShader with an outline texture, a
 * shade texture and at most one light, placed above the geometry. configureVertexArray reserves
 * texture sets for the two channels, and createCartoonShader prefers those indices to the ones
 * stored in the channels. getSubGraph splices the shader above an existing node, while
 * getZUSubGraph builds the geometry itself and can add a second branch of feature lines beside the
 * shaded one.
 */
#include <zuexp/zuImpCartoonShaderBuilder.h>
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpVertexTable.h>

#include <zusg/zuCartoonShader.h>
#include <zusg/zuVertexArrayHelper.h>

#include <string>

namespace Qel::Exp {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuCartoonShader;
using Qel::Sg::zuGeometry;

namespace {

// Clamps the bind's texture in both directions.
void clampTexture(zuTextureBindAttr* bind)
{
    // The wrap mode is set on the texture, not on the bind; a null bind or one without a texture
    // is passed over.
    if (Qel::Attrs::zuTextureAttr* texture = bind ? bind->getTexture() : nullptr) {
        texture->setWrapS(0);
        texture->setWrapT(0);
    }
}

} // namespace

// Takes up to two new texture sets, the outline's first. With 1 set in the format and both
// channels present, the outline gets index 1, the shading index 2 and the requested count is 3. If
// there is room for one more only, the outline takes it and the shading index stays as it was.
void zuImpCartoonShaderBuilder::configureVertexArray(zuImpVertexTable* /*table*/, zuVertexFormat* format)
{
    if (!format) return;
    int n = format->getTextureSetCount();
    if (findChannelByType(zuImpOutlineChannel::getClassMetaSafe()) >= 0 && n < kMaxFormatTextureSets)
        _outlineTextureCoord = n++;
    if (findChannelByType(zuImpShadingChannel::getClassMetaSafe()) >= 0 && n < kMaxFormatTextureSets)
        _shadingTextureCoord = n++;
    setTextureSetCount(format, n);
}

// Always returns a shader, which both callers rely on by using it without a test. Where the pool,
// a channel, a bind or a usable coordinate is missing, the texture concerned is simply not set.
zuSmartPointer<zuCartoonShader> zuImpCartoonShaderBuilder::createCartoonShader(zuImpTreeBuilder* tree,
                                                                               zuAttrSet* /*attributes*/)
{
    zuSmartPointer<zuCartoonShader> shader = zuAdopt(zuCartoonShader::_instantiateFromPool(nullptr));
    shader->setLightPosition(_lightPosition);
    shader->setTransformSource(_transformSource);
    shader->setName(getName());
    zuImpTextureMapBuilder* pool = textures();
    if (auto* outline = firstChannel<zuImpOutlineChannel>(); outline && pool) {
        zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(outline->getTextureIdentifier());
        // An index reserved by configureVertexArray wins; at -1 the channel's own coordinate is
        // used, and if that is negative too, the outline texture is skipped.
        const int coord = _outlineTextureCoord >= 0 ? _outlineTextureCoord : outline->getTextureCoord();
        if (bind && coord >= 0) {
            clampTexture(bind);
            shader->setOutlineTexture(bind);
            shader->setOutlineTextureCoordIndex(coord);
        }
    }
    if (auto* shading = firstChannel<zuImpShadingChannel>(); shading && pool) {
        // With light-based shading switched off, the pool's white texture takes the place of the
        // channel's own.
        zuSmartPointer<zuTextureBindAttr> bind = shading->getDrawLightBasedShading()
                                                     ? pool->getTexBind(shading->getTextureIdentifier())
                                                     : pool->getWhiteTexture();
        const int coord = _shadingTextureCoord >= 0 ? _shadingTextureCoord : shading->getTextureCoord();
        if (bind && coord >= 0) {
            shader->setShadeTexture(bind);
            shader->setShadeTextureCoordIndex(coord);
            clampTexture(bind);
        }
    }
    const std::vector<zuImpLightBuilder*> lights =
        zuImpLightBuilder::lightsReaching(_root ? _root->getLightList() : nullptr, tree);
    // Just the first light that reaches this tree is used. With none, the shader is left with the
    // light position set at the top.
    if (!lights.empty()) shader->setLight(lights.front()->getLight());
    return shader;
}

zuSmartPointer<zuNode> zuImpCartoonShaderBuilder::getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                                              zuNode* current)
{
    if (!current || !attributes) return {};
    // No diffuse channel is handed over, since no diffuse texture is bound for this shader.
    insertColorAttribute(nullptr, table, attributes);
    insertMaterialAttribute(table, attributes);
    insertPolygonMode(attributes);
    insertShadingMode(attributes);
    zuSmartPointer<zuCartoonShader> shader =
        createCartoonShader(table ? table->getGeometryBuilder() : nullptr, attributes);
    zuImpTreeBuilder::insertAbove(current, shader);
    return shader;
}

// Collects the edges of each geometry attribute in a new geometry, named after the source with a
// prefix. The channel's offset and threshold angle steer the extraction. The result is null when
// no attribute yields edges, so the caller adds no empty branch.
zuSmartPointer<zuGeometry> zuImpCartoonShaderBuilder::createFeatureLines(zuImpGeometryBuilder* builder,
                                                                         const zuImpOutlineChannel* outline,
                                                                         zuGeometry* geometry)
{
    auto lines = zuAdopt(zuGeometry::_instantiateFromPool(nullptr));
    lines->setName((std::string(kFeatureLinePrefix) + geometry->getName()).c_str());
    builder->setFlags(lines);
    auto helper = zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(nullptr));
    for (int i = 0; i < geometry->getGeometryAttrCount(); ++i) {
        auto* attr = zuGeometryAttr::dynamicCast(geometry->getAttr(i));
        if (!attr) continue;
        zuSmartPointer<zuGeometryAttr> edges =
            helper->extractEdges(attr, outline->getFeatureLineOffset(), outline->getThresholdAngle());
        if (edges) lines->addGeometryAttr(edges);
    }
    if (lines->getGeometryAttrCount() == 0) return {};
    return lines;
}

zuSmartPointer<zuNode> zuImpCartoonShaderBuilder::getZUSubGraph(zuImpGeometryBuilder* builder,
                                                                const zuImpTriangleGroup* group,
                                                                const zuIntListList* vertexBones)
{
    zuSmartPointer<zuGeometry> geometry;
    zuSmartPointer<zuAttrSet> attributes = buildGeometrySet(builder, group, vertexBones, geometry);
    if (!attributes) return {};
    // geometry is used without a test, on the strength of buildGeometrySet having filled it along
    // with the set.
    geometry->updateUsageFlags(kShaderDerivedUsage, true);
    insertColorAttribute(nullptr, builder, attributes);
    insertMaterialAttribute(geometry, builder, attributes);
    builder->insertBackFace(attributes);
    insertPolygonMode(attributes);
    insertShadingMode(attributes);
    zuSmartPointer<zuCartoonShader> shader = createCartoonShader(builder, attributes);
    shader->appendChild(attributes);
    zuSmartPointer<zuNode> result = shader;
    const auto* outline = firstChannel<zuImpOutlineChannel>();
    // The lines are optional: without an outline channel, with line drawing off or with no edges
    // found, the shader alone stays the result.
    if (outline && outline->getDrawFeatureLines()) {
        if (zuSmartPointer<zuGeometry> lines = createFeatureLines(builder, outline, geometry)) {
            // The shaded branch once, then the lines without texture and
            // lighting.
            auto plain = zuAdopt(zuAttrSet::_instantiateFromPool(nullptr));
            if (zuImpTextureMapBuilder* pool = textures()) plain->appendAttr(pool->getTextureDisable());
            auto unlit = zuAdopt(Qel::Attrs::zuLightingStateAttr::_instantiateFromPool(nullptr));
            unlit->setState(false);
            plain->appendAttr(unlit);
            plain->appendChild(lines);
            // The two branches are siblings under a plain group, so the disabled texture and
            // lighting act on the lines and leave the shaded branch alone.
            auto both = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
            both->appendChild(shader);
            both->appendChild(plain);
            result = both;
        }
    }
    // The shadow step gets the top of the whole branch but the original geometry, not the feature
    // lines.
    return insertShadow(builder, result, geometry);
}

// For both coordinates -1 means not reserved, which sends createCartoonShader to the channel's own
// value.
ZU_CLASS(zuImpCartoonShaderBuilder, zuImpShaderBuilder, ZU_CONCRETE,
         ZU_FIELD(outlineTextureCoord).setDefault(-1), ZU_FIELD(shadingTextureCoord).setDefault(-1),
         ZU_FIELD(lightPosition).setDefault(zuVec4f(3.f, 3.f, 3.f, 1.f)), ZU_FIELD(transformSource))

} // namespace Qel::Exp
