/*
 * Builds the scene-graph branch for geometry with a cubic environment map, under a shader that
 * carries reflection, diffuse and gloss textures. getSubGraph splices the shader above an existing
 * node, while getZUSubGraph builds the geometry itself. Both run insertStates first, then
 * createEnvironmentMapShader, and call makeTransparent where they find alpha; if no shader can be
 * made, the branch goes on without one. writeXMLFile and readXMLFile save and restore the face
 * textures of the reflection channel.
 */
#include <zuexp/zuImpCubicEnvironmentMapShaderBuilder.h>
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShaderDump.h>
#include <zuexp/zuImpVertexTable.h>

#include <zusg/zuEnvironmentMapShader2.h>

namespace Qel::Exp {

using Qel::Attrs::zuTextureBindAttr;
using Qel::Attrs::zuTextureCubeAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuEnvironmentMapShader2;
using Qel::Sg::zuGeometry;

namespace {

// The first channel of class C with a pooled texture, and its bind.
template <class C>
C* firstPooled(const zuImpShaderBuilder* builder, zuImpTextureMapBuilder* pool,
               zuSmartPointer<zuTextureBindAttr>& bind)
{
    // bind has meaning only with a non-null result: after a miss it may be null or still hold what
    // the caller had in it.
    for (int i = 0; i < builder->getChannelCount(); ++i) {
        C* c = C::dynamicCast(builder->getChannel(i));
        if (c && (bind = pool->getTexBind(c->getTextureIdentifier()))) return c;
    }
    return nullptr;
}

bool facesPooled(const zuImpReflectionShaderChannel* reflection, zuImpTextureMapBuilder* pool)
{
    // One face without an identifier or a pooled texture is enough to fail the whole set.
    for (int i = 0; i < zuImpEnvironmentChannel::kFaceCount; ++i) {
        const zuImpStringId* id = reflection->getFaceTextureIdentifier(zuImpEnvironmentChannel::CubeFace(i));
        if (!id || !pool->getTextureMap(id)) return false;
    }
    return true;
}

} // namespace

// Returns null without a texture pool, or when a reflection channel has neither all its faces nor
// its sphere map in the pool. Without a reflection channel there is still a shader, just with no
// environment texture.
zuSmartPointer<zuEnvironmentMapShader2> zuImpCubicEnvironmentMapShaderBuilder::createEnvironmentMapShader()
{
    zuImpTextureMapBuilder* pool = textures();
    if (!pool) return {};
    zuSmartPointer<zuEnvironmentMapShader2> shader =
        zuAdopt(Qel::Sg::zuDx8EnvironmentMapShader::_instantiateFromPool(nullptr));
    shader->setName(getName());
    shader->setTransparencyState(false);

    if (auto* reflection = firstChannel<zuImpReflectionShaderChannel>()) {
        const zuImpStringId* sphere = reflection->getSpheremapIdentifier();
        if (!facesPooled(reflection, pool) && !(sphere && pool->getTextureMap(sphere))) return {};
        // validate can build the cube texture and set the channel's texture identifier, so the
        // identifier must be read after it.
        reflection->validate(_root);
        zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(reflection->getTextureIdentifier());
        // A texture that is not a cube becomes null in the cast, so the shader never receives a
        // flat one.
        shader->setEnvironmentMapTexture(zuTextureCubeAttr::dynamicCast(bind ? bind->getTexture() : nullptr));
        shader->setReflectionAmount(reflection->getReflectionAmount());
    }
    zuSmartPointer<zuTextureBindAttr> bind;
    if (auto* diffuse = firstPooled<zuImpDiffuseShaderChannel>(this, pool, bind)) {
        shader->setDiffuseTextureCoordIndex(diffuse->getTextureCoord());
        shader->setDiffuseTexture(bind);
        // This sets the shader's state alone; the blend attributes come from makeTransparent,
        // which the callers run on their own alpha tests.
        if (hasAlpha(bind->getTexture())) shader->setTransparencyState(true);
    }
    if (auto* gloss = firstPooled<zuImpGlossShaderChannel>(this, pool, bind)) {
        shader->setGlossTextureCoordIndex(gloss->getTextureCoord());
        shader->setGlossMapTexture(bind->getTexture());
    }
    return shader;
}

// A copy of the material, made white when there is a diffuse channel so that the material colour
// does not tint the texture. Alpha is kept: a diffuse of (0.5, 0.2, 0.1, 0.4) becomes (1, 1, 1,
// 0.4).
zuSmartPointer<zuImpMaterial>
zuImpCubicEnvironmentMapShaderBuilder::shadingMaterial(const zuImpDiffuseShaderChannel* diffuse) const
{
    zuSmartPointer<zuImpMaterial> m = zuAdopt(static_cast<zuImpMaterial*>(_material->createCopy()));
    if (diffuse) m->setDiffuse(zuVec4f(1.f, 1.f, 1.f, _material->getDiffuse().w));
    return m;
}

void zuImpCubicEnvironmentMapShaderBuilder::insertStates(zuImpDiffuseShaderChannel* diffuse,
                                                         zuImpVertexTable* table,
                                                         zuImpGeometryBuilder* builder, zuNode* geometry,
                                                         zuAttrSet* attributes)
{
    // The insert calls take no material argument, so the altered copy is passed through the
    // member. own keeps the original alive until it is put back; a return added in between would
    // leave the copy in place for good.
    zuSmartPointer<zuImpMaterial> own = _material;
    _material = shadingMaterial(diffuse);
    // getZUSubGraph passes a builder and its geometry, getSubGraph passes a table and null for
    // both; the builder decides which set of calls is used.
    if (builder) {
        insertColorAttribute(diffuse, builder, attributes);
        insertMaterialAttribute(geometry, builder, attributes);
        builder->insertBackFace(attributes);
    } else {
        insertColorAttribute(diffuse, table, attributes);
        insertMaterialAttribute(table, attributes);
    }
    _material = own;
    insertPolygonMode(attributes);
    insertShadingMode(attributes);
}

// Needs a texture pool. The callers come here only with a shader, and createEnvironmentMapShader
// makes none without a pool. The blend function is added only when the diffuse channel names a
// blend type; blending itself is enabled in either case.
void zuImpCubicEnvironmentMapShaderBuilder::makeTransparent(zuEnvironmentMapShader2* shader,
                                                            zuImpDiffuseShaderChannel* diffuse,
                                                            zuAttrSet* attributes)
{
    zuImpTextureMapBuilder* pool = textures();
    if (diffuse && diffuse->getBlendType())
        attributes->appendAttr(pool->getBlendFunction(diffuse->getBlendType()));
    attributes->appendAttr(pool->getBlendEnable());
    shader->setTransparencyState(true);
}

zuSmartPointer<zuNode> zuImpCubicEnvironmentMapShaderBuilder::getSubGraph(zuImpVertexTable* table,
                                                                          zuAttrSet* attributes,
                                                                          zuNode* current)
{
    if (!current || !attributes) return {};
    zuImpDiffuseShaderChannel* diffuse = firstChannel<zuImpDiffuseShaderChannel>();
    insertStates(diffuse, table, nullptr, nullptr, attributes);
    zuSmartPointer<zuEnvironmentMapShader2> shader = createEnvironmentMapShader();
    // The states are already in the attribute set at this point, so the node goes back unshaded
    // but with its attributes.
    if (!shader) return zuSmartPointer<zuNode>(current);
    if (table && table->hasAlpha()) makeTransparent(shader, diffuse, attributes);
    zuImpTreeBuilder::insertAbove(current, shader);
    return shader;
}

zuSmartPointer<zuNode> zuImpCubicEnvironmentMapShaderBuilder::getZUSubGraph(zuImpGeometryBuilder* builder,
                                                                            const zuImpTriangleGroup* group,
                                                                            const zuIntListList* vertexBones)
{
    zuSmartPointer<zuGeometry> geometry;
    zuSmartPointer<zuAttrSet> attributes = buildGeometrySet(builder, group, vertexBones, geometry);
    if (!attributes) return {};
    const bool alpha = hasAlpha(geometry);
    zuImpDiffuseShaderChannel* diffuse = firstChannel<zuImpDiffuseShaderChannel>();
    insertStates(diffuse, nullptr, builder, geometry, attributes);
    zuSmartPointer<zuEnvironmentMapShader2> shader = createEnvironmentMapShader();
    zuSmartPointer<zuNode> result = attributes;
    if (shader) {
        shader->appendChild(attributes);
        // Alpha may come from the geometry or from the attribute set, which is tested only now
        // that insertStates has filled it.
        if (alpha || hasAlpha(attributes.get())) makeTransparent(shader, diffuse, attributes);
        result = shader;
    }
    return insertShadow(builder, result, geometry);
}

void zuImpCubicEnvironmentMapShaderBuilder::writeXMLFile(Qel::Core::zuFile* file) const
{
    const auto* reflection = firstChannel<zuImpReflectionShaderChannel>();
    if (!reflection) return;
    std::vector<const zuImpStringId*> ids;
    // Identifiers are listed in face order, with an unset face keeping its place, because
    // readXMLFile takes the position as the face.
    for (int i = 0; i < zuImpEnvironmentChannel::kFaceCount; ++i)
        ids.push_back(reflection->getFaceTextureIdentifier(zuImpEnvironmentChannel::CubeFace(i)));
    zuImpWriteDumpTextures(file, ids);
}

void zuImpCubicEnvironmentMapShaderBuilder::readXMLFile(zuImpSceneGraphBuilder* root, Qel::Core::zuFile* file,
                                                        const char* folder)
{
    std::vector<zuSmartPointer<zuImpStringId>> ids;
    // A failed read ends here, before a channel is created, so the builder never gets a partly
    // filled one.
    if (!zuImpReadDumpTextures(root, file, folder, kMaxDumpFaces, ids, true)) return;
    zuSmartPointer<zuImpReflectionShaderChannel> reflection =
        zuAdopt(zuImpReflectionShaderChannel::_instantiateFromPool(nullptr));
    for (size_t i = 0; i < ids.size(); ++i)
        reflection->setCubeFaceTexture(zuImpEnvironmentChannel::CubeFace(i), ids[i], 0.f);
    appendChannel(reflection);
}

ZU_CLASS(zuImpCubicEnvironmentMapShaderBuilder, zuImpShaderBuilder, ZU_CONCRETE)

} // namespace Qel::Exp
