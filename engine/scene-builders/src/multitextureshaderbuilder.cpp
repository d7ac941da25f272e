/*
 * Turns the diffuse channels of a shader into either plain texture attributes on an attribute set
 * or a multi-texture shader node with one pass per channel. Both graph-building methods follow the
 * same path: collect the layers, add texture transforms and state attributes, then let
 * isSingleTexture choose the form. getSubGraph works on a node that already exists and puts the
 * shader above it, while getZUSubGraph first builds the geometry set and hangs it below the
 * shader. The XML methods carry only the texture identifiers of the layers.
 */
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpMultiTextureShaderBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShaderDump.h>
#include <zuexp/zuImpVertexTable.h>

#include <zusg/zuMultiTextureShader.h>

namespace Qel::Exp {

using Qel::Attrs::zuTextureBindAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuMultiTextureShader;

// Filters the channel list down to the diffuse ones. The place in the returned list is the number
// of the pass and of the texture transform, so channels of other types leave no gap in the
// numbering.
zuSmartPointer<zuImpDiffuseShaderChannelList> zuImpMultiTextureShaderBuilder::getDiffuseLayers() const
{
    zuSmartPointer<zuImpDiffuseShaderChannelList> layers =
        zuAdopt(zuImpDiffuseShaderChannelList::_instantiateFromPool(nullptr));
    for (int i = 0; i < getChannelCount(); ++i)
        if (auto* layer = zuImpDiffuseShaderChannel::dynamicCast(getChannel(i))) layers->append(layer);
    return layers;
}

// No layer at all counts as single, and createSingleTexture then turns texturing off. One layer
// qualifies only if its function is 1; with another function it goes through the multi-texture
// shader, which can carry that function.
bool zuImpMultiTextureShaderBuilder::isSingleTexture(const zuImpDiffuseShaderChannelList* layers)
{
    const int n = layers ? layers->getCount() : 0;
    return n == 0 || (n == 1 && layers->get(0)->getFunction() == 1);
}

void zuImpMultiTextureShaderBuilder::createSingleTexture(zuImpDiffuseShaderChannel* layer,
                                                         zuAttrSet* attributes, bool forceBlend)
{
    zuImpTextureMapBuilder* pool = textures();
    if (!attributes || !pool) return;
    // A missing layer and a layer whose texture has no binding end the same way, in the branch
    // that disables texturing.
    zuSmartPointer<zuTextureBindAttr> bind =
        layer ? pool->getTexBind(layer->getTextureIdentifier()) : nullptr;
    if (bind) {
        if (auto mipMap = pool->getMipMap(layer->getTextureIdentifier())) attributes->appendAttr(mipMap);
        attributes->appendAttr(bind);
        attributes->appendAttr(pool->getTextureEnable());
    } else {
        attributes->appendAttr(pool->getTextureDisable());
    }
    // This test comes after the texture attributes are in the set, so hasAlpha is asked about the
    // set with them included. forceBlend skips the question.
    if (!forceBlend && !hasAlpha(attributes)) return;
    zuSmartPointer<zuImpBlendType> blend(layer ? layer->getBlendType() : nullptr);
    // A layer without a blend type of its own gets a newly made one in its default state, so
    // blending is not enabled without a function.
    if (!blend) blend = zuAdopt(zuImpBlendType::_instantiateFromPool(nullptr));
    attributes->appendAttr(pool->getBlendFunction(blend));
    attributes->appendAttr(pool->getBlendEnable());
}

// Returns a shader in every case, named after this builder. Without a texture pool it has no
// passes set, and a null layer list leaves only the blend decision.
zuSmartPointer<zuMultiTextureShader>
zuImpMultiTextureShaderBuilder::createMultiTexture(const zuImpDiffuseShaderChannelList* layers,
                                                   zuAttrSet* attributes, bool forceBlend)
{
    zuImpTextureMapBuilder* pool = textures();
    zuSmartPointer<zuMultiTextureShader> shader =
        zuAdopt(zuMultiTextureShader::_instantiateFromPool(nullptr));
    shader->setName(getName());
    if (!pool) return shader;
    if (attributes && (forceBlend || hasAlpha(attributes))) attributes->appendAttr(pool->getBlendEnable());
    for (int i = 0; layers && i < layers->getCount(); ++i) {
        zuImpDiffuseShaderChannel* layer = layers->get(i);
        zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(layer->getTextureIdentifier());
        // A pass needs both a binding and a texture coordinate set of 0 or higher. The slot is set
        // to null instead of being skipped, so later layers keep their numbers: if layer 0 of 2
        // fails, the other is still pass 1.
        if (!bind || layer->getTextureCoord() < 0) {
            // The pass stays, without texture.
            shader->setTexture(i, nullptr);
            continue;
        }
        shader->setTexture(i, bind->getTexture(), pool->getMipMap(layer->getTextureIdentifier()));
        shader->setTextureCoordSource(i, layer->getTextureCoord());
        shader->setTextureFunction(i, layer->getFunction());
    }
    return shader;
}

// Returns the top node of the result: current itself for a single texture, otherwise the shader
// that insertAbove is given to place over it. Callers have to go on with the returned node. A null
// current gives an empty pointer.
zuSmartPointer<zuNode> zuImpMultiTextureShaderBuilder::getSubGraph(zuImpVertexTable* table,
                                                                   zuAttrSet* attributes, zuNode* current)
{
    if (!current) return {};
    zuSmartPointer<zuImpDiffuseShaderChannelList> layers = getDiffuseLayers();
    for (int i = 0; i < layers->getCount(); ++i) createTextureMatrixTransform(layers->get(i), attributes, i);
    insertPolygonMode(attributes);
    insertShadingMode(attributes);
    zuImpDiffuseShaderChannel* first = layers->getCount() > 0 ? layers->get(0) : nullptr;
    insertColorAttribute(first, table, attributes);
    insertMaterialAttribute(table, attributes);
    const bool forceBlend = table && table->hasAlpha();
    if (isSingleTexture(layers)) {
        createSingleTexture(first, attributes, forceBlend);
        return zuSmartPointer<zuNode>(current);
    }
    zuSmartPointer<zuMultiTextureShader> shader = createMultiTexture(layers, attributes, forceBlend);
    zuImpTreeBuilder::insertAbove(current, shader);
    return shader;
}

// Builds the geometry's attribute set and returns the node to put in the graph. An empty set from
// buildGeometrySet ends the work before builder is used further, and builder itself must not be
// null.
zuSmartPointer<zuNode> zuImpMultiTextureShaderBuilder::getZUSubGraph(zuImpGeometryBuilder* builder,
                                                                     const zuImpTriangleGroup* group,
                                                                     const zuIntListList* vertexBones)
{
    zuSmartPointer<zuGeometry> geometry;
    zuSmartPointer<zuAttrSet> attributes = buildGeometrySet(builder, group, vertexBones, geometry);
    if (!attributes) return {};
    zuSmartPointer<zuImpDiffuseShaderChannelList> layers = getDiffuseLayers();
    for (int i = 0; i < layers->getCount(); ++i) createTextureMatrixTransform(layers->get(i), attributes, i);
    builder->insertBackFace(attributes);
    builder->insertLightingState(attributes);
    insertPolygonMode(attributes);
    insertShadingMode(attributes);
    zuImpDiffuseShaderChannel* first = layers->getCount() > 0 ? layers->get(0) : nullptr;
    insertColorAttribute(first, builder, attributes);
    insertMaterialAttribute(geometry, builder, attributes);
    zuSmartPointer<zuNode> result;
    if (isSingleTexture(layers)) {
        createSingleTexture(first, attributes, hasAlpha(geometry));
        result = attributes;
    } else {
        zuSmartPointer<zuMultiTextureShader> shader = createMultiTexture(layers, attributes, false);
        // Here the attribute set becomes a child of the shader, whereas in the single case it is
        // the result itself.
        shader->appendChild(attributes);
        result = shader;
    }
    // The shadow step comes last because it is handed the finished node together with the bare
    // geometry.
    return insertShadow(builder, result, geometry);
}

void zuImpMultiTextureShaderBuilder::writeXMLFile(Qel::Core::zuFile* file) const
{
    zuSmartPointer<zuImpDiffuseShaderChannelList> layers = getDiffuseLayers();
    std::vector<const zuImpStringId*> ids;
    for (int i = 0; i < layers->getCount(); ++i) ids.push_back(layers->get(i)->getTextureIdentifier());
    zuImpWriteDumpTextures(file, ids);
}

// Appends one diffuse channel per identifier read, in the order of the list, all on UV set 0.
// Channels already present stay, and a failed read adds none.
void zuImpMultiTextureShaderBuilder::readXMLFile(zuImpSceneGraphBuilder* root, Qel::Core::zuFile* file,
                                                 const char* folder)
{
    std::vector<zuSmartPointer<zuImpStringId>> ids;
    if (!zuImpReadDumpTextures(root, file, folder, -1, ids)) return;
    for (const auto& id : ids) {
        zuSmartPointer<zuImpDiffuseShaderChannel> layer =
            zuAdopt(zuImpDiffuseShaderChannel::_instantiateFromPool(nullptr));
        layer->setTextureIdentifier(id);
        layer->setUVSetIndex(0);
        appendChannel(layer);
    }
}

ZU_CLASS(zuImpMultiTextureShaderBuilder, zuImpShaderBuilder, ZU_CONCRETE)

} // namespace Qel::Exp
