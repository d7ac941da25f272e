/*
 * Builds the scene-graph branch for geometry with a bump-map channel by placing a zuBumpMapShader
 * above it. On the vertex-table route, configureVertexArray and validateVertexData prepare the
 * format and the tangents, and getSubGraph splices the shader above an existing node. On the other
 * route, getZUSubGraph builds the geometry itself and generates the tangents once it has a shader.
 * Both routes get their shader from createBumpMapShader, which gathers lights, material and bump
 * texture, and both go on without one when there is no bump channel.
 */
#include <zuexp/zuImpBumpMapShaderBuilder.h>
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpVertexTable.h>

#include <zusg/zuBumpMapShader.h>
#include <zusg/zuVertexArrayHelper.h>

#include <zucore/zuReport.h>

#include <algorithm>
#include <climits>

namespace Qel::Exp {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuBumpMapShader;
using Qel::Sg::zuGeometry;

// Claims the first texture set past those in the format, remembers its index and adds per-vertex
// colour. With 2 sets present, index 2 is reserved and a count of 3 is requested; at
// kMaxFormatTextureSets nothing is reserved and the remembered index stays as it was.
void zuImpBumpMapShaderBuilder::configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format)
{
    if (!format) return;
    const int sets = format->getTextureSetCount();
    if (sets < kMaxFormatTextureSets) {
        _reservedTextureCoordinate = sets;
        setTextureSetCount(format, sets + 1);
    }
    *format = zuVertexFormat(format->get() | zuVertexFormat::kColor);
    zuImpVertexGroup* group = table ? table->getVertexGroup() : nullptr;
    zuImpGeometryBuilder2* builder = table ? table->getGeometryBuilder() : nullptr;
    // The format changes above stand even when there is nowhere to attach the colours.
    if (!group || !group->getModuleList() || !builder) return;
    // White for every corner of the builder.
    auto white = zuAdopt(zuImpGeometryVertexColors::_instantiateFromPool(nullptr));
    // A single colour entry is enough, because every corner's index below points to entry 0.
    white->setCount(1);
    white->setVertexColor(0, zuVec4f(1.f, 1.f, 1.f, 1.f));
    // The product is formed in 64 bits: 1,000,000,000 entities of size 3 give 3,000,000,000, too
    // much for an int, and the call below caps it at INT_MAX. A negative product counts as 0.
    const long long corners =
        std::max(0LL, (long long)builder->getEntityCount() * (long long)builder->getEntitySize());
    if (!white->getIndexList()->setCount(int(std::min<long long>(corners, INT_MAX)))) return; // refused
    for (int i = 0; i < white->getIndexCount(); ++i) white->setIndex(i, 0);
    // Appended last, so a colour list whose index allocation was refused never reaches the group.
    group->getModuleList()->append(white);
}

void zuImpBumpMapShaderBuilder::validateVertexData(zuImpVertexTable* /*table*/, zuIndexArray* indices,
                                                   zuVertexArray* vertices)
{
    zuImpBumpShaderChannel* bump = getBumpMapChannel();
    if (!bump || bump->getTextureCoord() < 0 || !vertices) return;
    auto attr = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
    // The helper takes a geometry attribute, so the bare arrays are wrapped in a temporary one for
    // the call.
    attr->setVertexArray(vertices);
    attr->setIndexArray(indices);
    auto helper = zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(nullptr));
    helper->generateTangentsAndBinormals(attr, bump->getTextureCoord());
}

// Returns null just when there is no bump channel, and both callers use that to leave the geometry
// unshaded. A missing pool or bump texture still gives a shader, without the texture.
zuSmartPointer<zuBumpMapShader> zuImpBumpMapShaderBuilder::createBumpMapShader(zuImpTreeBuilder* tree,
                                                                               zuAttrSet* attributes)
{
    zuImpBumpShaderChannel* bump = getBumpMapChannel();
    if (!bump) return {};
    zuSmartPointer<zuBumpMapShader> shader = zuAdopt(zuBumpMapShader::_instantiateFromPool(nullptr));
    shader->setName(getName());
    int n = 0;
    for (zuImpLightBuilder* light :
         zuImpLightBuilder::lightsReaching(_root ? _root->getLightList() : nullptr, tree)) {
        // n is both the number of lights added and the index of the next intensity, so intensities
        // stay in step with addLight, and the loop stops at the shader's limit.
        if (n >= zuBumpMapShader::kMaxLights) break;
        shader->addLight(light->getLight());
        shader->setLightIntensity(n, light->getIntensity() * kLightIntensityScale);
        ++n;
    }
    shader->setLightCount(n);
    shader->setAmbient(0.f);
    const zuVec4f& diffuse = _material->getDiffuse();
    shader->setDiffuseMaterial(zuVec3f(diffuse.x, diffuse.y, diffuse.z));
    shader->setBumpStrength(bump->getBumpDepth());
    if (zuImpTextureMapBuilder* pool = textures()) {
        zuSmartPointer<Qel::Attrs::zuTextureBindAttr> bind = pool->getTexBind(bump->getTextureIdentifier());
        // The mip-map attribute belongs to the attribute set, not the shader, so it is added
        // whether or not the bump texture is set below.
        if (auto mipMap = pool->getMipMap(bump->getTextureIdentifier()); mipMap && attributes)
            attributes->appendAttr(mipMap);
        if (bind && bump->getTextureCoord() >= 0) {
            shader->setBumpTexture(bind);
            shader->setBumpTextureCoordIndex(bump->getTextureCoord());
        }
    }
    shader->setReservedTextureCoordIndex(getTextureCoordCount());
    if (!shader->isValid())
        zuReportWarning("Bumpmap shader %s uses an invalid texture format for its bump map and will not be "
                        "exported. Morvane requires 8-bit greyscale images for bump map textures.",
                        getName());
    return shader;
}

zuSmartPointer<zuNode> zuImpBumpMapShaderBuilder::getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                                              zuNode* current)
{
    if (!current || !attributes) return {};
    zuImpDiffuseShaderChannel* diffuse = firstChannel<zuImpDiffuseShaderChannel>();
    insertColorAttribute(diffuse, table, attributes);
    insertMaterialAttribute(table, attributes);
    insertPolygonMode(attributes);
    insertShadingMode(attributes);
    if (diffuse) insertDiffuseTexture(diffuse, attributes);
    zuSmartPointer<zuBumpMapShader> shader =
        createBumpMapShader(table ? table->getGeometryBuilder() : nullptr, attributes);
    // Without a bump channel the node itself is the result, with colour, material and state
    // attributes already added to the set.
    if (!shader) return zuSmartPointer<zuNode>(current);
    zuImpTreeBuilder::insertAbove(current, shader);
    return shader;
}

zuSmartPointer<zuNode> zuImpBumpMapShaderBuilder::getZUSubGraph(zuImpGeometryBuilder* builder,
                                                                const zuImpTriangleGroup* group,
                                                                const zuIntListList* vertexBones)
{
    zuSmartPointer<zuGeometry> geometry;
    // buildGeometrySet also fills geometry; the code below relies on that whenever a set comes
    // back.
    zuSmartPointer<zuAttrSet> attributes = buildGeometrySet(builder, group, vertexBones, geometry, 1);
    if (!attributes) return {};
    zuImpDiffuseShaderChannel* diffuse = firstChannel<zuImpDiffuseShaderChannel>();
    insertColorAttribute(diffuse, builder, attributes);
    insertMaterialAttribute(geometry, builder, attributes);
    builder->insertBackFace(attributes);
    builder->insertLightingState(attributes);
    insertPolygonMode(attributes);
    insertShadingMode(attributes);
    if (diffuse) insertDiffuseTexture(diffuse, attributes);
    zuSmartPointer<zuBumpMapShader> shader = createBumpMapShader(builder, attributes);
    zuSmartPointer<zuNode> result = attributes;
    if (shader) {
        shader->appendChild(attributes);
        // A non-null shader implies a bump channel, so the channel is used here without a test.
        const int set = getBumpMapChannel()->getTextureCoord();
        auto helper = zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(nullptr));
        for (int i = 0; i < geometry->getGeometryAttrCount(); ++i)
            if (auto* attr = zuGeometryAttr::dynamicCast(geometry->getAttr(i)))
                helper->generateTangentsAndBinormals(attr, set);
        geometry->updateUsageFlags(kShaderDerivedUsage, true);
        result = shader;
    }
    return insertShadow(builder, result, geometry);
}

// The default of -1 means that no texture set has been reserved yet.
ZU_CLASS(zuImpBumpMapShaderBuilder, zuImpShaderBuilder, ZU_CONCRETE,
         ZU_FIELD(reservedTextureCoordinate).setDefault(-1))

} // namespace Qel::Exp
