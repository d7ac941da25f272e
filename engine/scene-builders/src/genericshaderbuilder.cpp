/*
 * Puts an interpreted shader node over geometry and hands it its inputs through a map from names
 * to objects. There are two ways in: getSubGraph places the shader above a node that already
 * exists, while getZUSubGraph first builds the geometry and then hangs it below the shader. Both
 * rely on createInterpretedShader, which turns the builder's channels into map entries. A builder
 * without a shader name gives a warning and the plain, unshaded node, so the geometry is not lost.
 */
#include <zuexp/zuImpGenericShaderBuilder.h>
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpVertexTable.h>

#include <zusg/zuShader2.h>

#include <zucore/zuReport.h>

#include <string>

namespace Qel::Exp {

using Qel::Attrs::zuTextureBindAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuInterpretedShader;
using Qel::Sg::zuInterpretedShaderData;
using Qel::Utils::zuDataPumpInfo;
using Qel::Utils::zuIntObject;

zuSmartPointer<zuInterpretedShader> zuImpGenericShaderBuilder::createInterpretedShader()
{
    zuSmartPointer<zuInterpretedShader> shader = zuAdopt(zuInterpretedShader::_instantiateFromPool(nullptr));
    shader->setName(getName());
    zuInterpretedShaderData* data = shader->getInterpretedData();
    // Without shader data or a root builder the shader comes back with just its name set. The root
    // is needed for the factory pool and for registering data pump infos.
    if (!data || !_root) return shader;
    data->setFactory(_root->getShaderFactoryPool()->getFactory(getShaderName()));
    Qel::Core::zuObjectStringMap* mappings = data->getObjectMappings();
    zuImpTextureMapBuilder* pool = textures();
    for (int i = 0; mappings && i < getChannelCount(); ++i) {
        zuImpShaderChannel* channel = getChannel(i);
        // A null channel gets an empty name and is skipped by the next test, so the code below may
        // use channel without another check.
        const std::string name = channel ? channel->getName() : "";
        if (name.empty()) continue;
        if (auto* dataChannel = zuImpDataChannel::dynamicCast(channel)) {
            if (!dataChannel->getData()) continue;
            mappings->add(name.c_str(), dataChannel->getData());
            if (Qel::Utils::zuDataPumpInterface* pump = dataChannel->getDataPumpInterface()) {
                // The pump is a second entry beside the data: a channel "wind" yields "wind" and
                // "wind_dataPump". An info with the same name is appended to the root, so the two
                // strings must stay equal.
                const std::string pumpName = name + "_dataPump";
                zuSmartPointer<zuDataPumpInfo> info = zuAdopt(zuDataPumpInfo::_instantiateFromPool(nullptr));
                info->setName(pumpName.c_str());
                _root->appendInfo(info);
                mappings->add(pumpName.c_str(), pump);
            }
            // A data channel ends here and does not reach the texture lookup.
            continue;
        }
        zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(channel->getTextureIdentifier());
        if (!bind || !bind->getTexture()) continue;
        mappings->add(name.c_str(), bind->getTexture());
        // A negative coordinate index adds no entry. A channel "base" with index 1 maps "base" to
        // the texture and "base_coordIndex" to an integer object holding 1.
        if (channel->getTextureCoord() >= 0) {
            zuSmartPointer<zuIntObject> index = zuAdopt(zuIntObject::_instantiateFromPool(nullptr));
            index->setValue(channel->getTextureCoord());
            mappings->add((name + "_coordIndex").c_str(), index);
        }
    }
    return shader;
}

zuSmartPointer<zuNode> zuImpGenericShaderBuilder::getSubGraph(zuImpVertexTable* table,
                                                              zuAttrSet* /*attributes*/, zuNode* current)
{
    if (!current) return {};
    // Looks at the first character, so the name may be empty but not null. The check comes before
    // createInterpretedShader because the factory is looked up by this name.
    if (!getShaderName()[0]) {
        const zuImpTreeBuilder* tree = table ? table->getGeometryBuilder() : nullptr;
        zuReportWarning("Generic shader on %s has no name", tree ? tree->getName() : "");
        return zuSmartPointer<zuNode>(current);
    }
    zuSmartPointer<zuInterpretedShader> shader = createInterpretedShader();
    // The shader is now the top of the subgraph, so callers must go on with the returned node
    // instead of current.
    zuImpTreeBuilder::insertAbove(current, shader);
    return shader;
}

zuSmartPointer<zuNode> zuImpGenericShaderBuilder::getZUSubGraph(zuImpGeometryBuilder* builder,
                                                                const zuImpTriangleGroup* group,
                                                                const zuIntListList* vertexBones)
{
    zuSmartPointer<Qel::Sg::zuGeometry> geometry =
        buildGeometry(group, vertexBones, getTextureCoordCount(), false, builder);
    // An empty result makes zuImpGeometryBuilder::delayedValidate leave this group out.
    if (!geometry) return {};
    if (!getShaderName()[0]) {
        zuReportWarning("Generic shader on %s has no name", builder->getName());
        return geometry;
    }
    zuSmartPointer<zuInterpretedShader> shader = createInterpretedShader();
    shader->appendChild(geometry);
    return shader;
}

ZU_CLASS(zuImpGenericShaderBuilder, zuImpShaderBuilder, ZU_CONCRETE, ZU_FIELD(shaderName))

} // namespace Qel::Exp
