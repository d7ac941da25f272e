// The shader builder base: how the surfaces of one geometry are shaded.
// The geometry builders hand each group of a geometry to the shader builder
// of its shader index; the kinds add their render attributes and effect
// nodes through the abstract operations.
//
// A shader builder holds a material and an ordered list of channels.
// appendChannel gives each channel a texture coordinate set of the built
// geometry: channels that read the same UV set share one set when their
// UV transforms are equal, or always with `_createTextureMatrix` (texture
// matrices then apply the transforms). `_textureCoordToChannel` lists the
// owning channel of each set. The insert operations add the scene's shared
// attributes (from the scene graph builder's pools) to an attribute set;
// the kinds call them in their own order.
//
// Users: the geometry builders (getSubGraph, getZUSubGraph, the vertex
// hooks, the texture coordinate queries), the model loader (material,
// channels, modes) and the builders' XML dump.
#pragma once

#include <zuexp/zuImpMaterial.h>
#include <zuexp/zuImpShaderChannel.h>
#include <zuexp/zuImpTextureMapBuilder.h>

#include <zucore/zuVertexArray.h>

#include <zusg/zuSg.h>

namespace Qel::Exp {

using Qel::Core::zuIntList;
using Qel::Core::zuIntListList;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuNode;

class zuImpSceneGraphBuilder;
class zuImpVertexTable;
class zuImpGeometryBuilder;
class zuImpTriangleGroup;
class zuImpTreeBuilder;

class zuImpShaderBuilder : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpShaderBuilder)
public:
    enum PolygonMode : int {
        FillPolygonMode = 0,
        LinePolygonMode = 1,
        PointPolygonMode = 2,
        DontSpecifyPolygonMode = 3
    };
    enum ShadingMode : int { SmoothMode = 0, FacetedMode = 1, DontSpecifyShadingMode = 2 };
    enum TextureSource { TextureSourceVertex = 0, TextureSourceCamera = 1, TextureSourceSphere = 2 };
    static Qel::Core::zuMetaEnum* getPolygonModeMetaEnum();
    static Qel::Core::zuMetaEnum* getShadingModeMetaEnum();
    static Qel::Core::zuMetaEnum* getTextureSourceMetaEnum();
    // A texture-matrix transform animates texture matrix `_textureCoord` +
    // this number.
    static constexpr int kTextureMatrixTarget = 9;

    // ---- virtual operations after zuObject's, in slot order ----
    // The attributes and effect node of a geometry made from a vertex table.
    virtual zuSmartPointer<zuNode> getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                               zuNode* current) = 0;
    // Adds the kind's components to the vertex format; nothing here.
    virtual void configureVertexArray(zuImpVertexTable* /*table*/, zuVertexFormat* /*format*/) {}
    // Completes the vertex data once the arrays are filled; nothing here.
    virtual void validateVertexData(zuImpVertexTable* /*table*/, zuIndexArray* /*indices*/,
                                    zuVertexArray* /*vertices*/)
    {}
    // The same as getSubGraph for a triangle group of the first-generation
    // geometry builder.
    virtual zuSmartPointer<zuNode> getZUSubGraph(zuImpGeometryBuilder* builder,
                                                 const zuImpTriangleGroup* group,
                                                 const zuIntListList* vertexBones) = 0;
    // The kind's part of the builders' XML dump; nothing here.
    virtual void writeXMLFile(Qel::Core::zuFile* /*file*/) const {}
    virtual void readXMLFile(zuImpSceneGraphBuilder* /*root*/, Qel::Core::zuFile* /*file*/,
                             const char* /*folder*/)
    {}

    // ---- fields ----
    void setRoot(zuImpSceneGraphBuilder* root) { _root = root; }
    zuImpSceneGraphBuilder* getRoot() const { return _root; }
    zuImpMaterial* getMaterial() const { return _material; }
    zuImpShaderChannelList* getChannelList() const { return _channelList; }
    int getChannelCount() const { return _channelList ? _channelList->getCount() : 0; }
    zuImpShaderChannel* getChannel(int i) const { return _channelList ? _channelList->get(i) : nullptr; }
    zuIntList* getTextureCoordToChannel() const { return _textureCoordToChannel; }
    void setPolygonMode(PolygonMode m) { _polygonMode = m; }
    PolygonMode getPolygonMode() const { return PolygonMode(_polygonMode); }
    void setShadingMode(ShadingMode m) { _shadingMode = m; }
    ShadingMode getShadingMode() const { return ShadingMode(_shadingMode); }
    void setCreateTextureMatrix(bool on) { _createTextureMatrix = on; }
    bool getCreateTextureMatrix() const { return _createTextureMatrix; }

    // ---- channels and texture coordinate sets ----
    // Appends the channel and gives it its texture coordinate set (-1 for a
    // negative UV set index): the set of the first earlier set-owning
    // channel with the same UV set and (unless `_createTextureMatrix`) an
    // equal UV transform, else a new set owned by this channel.
    void appendChannel(zuImpShaderChannel* channel);
    // The number of texture coordinate sets the shader reads.
    int getTextureCoordCount() const
    {
        return _textureCoordToChannel ? _textureCoordToChannel->getCount() : 0;
    }
    // The channel that owns texture coordinate set k; null out of range.
    zuImpShaderChannel* getTextureCoordChannel(int k) const;
    // The UV set of the geometry that set k reads; -1 without owner.
    int getUVSetIndex(int k) const;
    int getTextureCoordUVSet(int k) const { return getUVSetIndex(k); }
    // The UV set index of the i-th channel; -1 out of range.
    int getUVSetIndexInShader(int i) const;
    // The static UV transform of set k to bake into the coordinates: false
    // with `_createTextureMatrix`, and when the owner's transform builder is
    // missing or does not hold exactly one key.
    bool getTextureCoordMatrix(int k, zuMatrix44f& matrix) const;
    // The UV transform of set k's owner (identity when none).
    zuMatrix44f getTextureCoordTransform(int k) const;
    // Whether channels a and b (indices in the channel list) have equal UV
    // transforms.
    bool hasSameUVTransform(int a, int b) const;
    // The first channel at or after `start` of `type` (derived types count);
    // -1 when none.
    int findChannelByType(zuMetaObject* type, int start = 0) const;

    // ---- attributes ----
    // The texture-matrix transform of a channel: made when the channel's
    // transform builder holds several keys, or at least one with
    // `_createTextureMatrix`; it animates texture matrix `_textureCoord` +
    // 9, goes below `attributes` (taking its children) and the unit's
    // texture-matrix enable joins the set. Null otherwise.
    zuSmartPointer<Qel::Sg::zuTransform> createTextureMatrixTransform(zuImpShaderChannel* channel,
                                                                      zuAttrSet* attributes, int unit);
    // The shared fill, line or point polygon mode; nothing for other modes.
    void insertPolygonMode(zuAttrSet* attributes);
    // The shared smooth or faceted shade model; nothing for other modes.
    void insertShadingMode(zuAttrSet* attributes);
    // The colour of the material; white with the material's alpha for a
    // layer of function 0. A function outside 0..2 warns "Multitexture
    // function does not exist" and keeps the diffuse colour.
    void internalInsertColor(zuImpDiffuseShaderChannel* layer, zuAttrSet* attributes);
    // internalInsertColor, only for geometry without vertex colours.
    void insertColorAttribute(zuImpDiffuseShaderChannel* layer, zuImpVertexTable* table,
                              zuAttrSet* attributes);
    void insertColorAttribute(zuImpDiffuseShaderChannel* layer, zuImpGeometryBuilder* builder,
                              zuAttrSet* attributes);
    // The layer's bind attribute, the texture enable and the vertex source
    // of its coordinate set on unit 0; nothing without a pooled texture.
    void insertDiffuseTexture(zuImpDiffuseShaderChannel* layer, zuAttrSet* attributes);
    // The coordinate source: vertex set `coordinateSet` for `unit`, or the
    // camera or sphere generator.
    void insertTextureSource(zuAttrSet* attributes, TextureSource source, int coordinateSet, int unit);
    // The material attribute of `_material`, and the tree builder's material
    // mode when the geometry has vertex colours.
    void insertMaterialAttribute(zuImpVertexTable* table, zuAttrSet* attributes);
    void insertMaterialAttribute(zuNode* node, zuImpGeometryBuilder* builder, zuAttrSet* attributes);
    // The geometry builder's geometry of a triangle group, built with this
    // shader builder.
    zuSmartPointer<Qel::Sg::zuGeometry> buildGeometry(const zuImpTriangleGroup* group,
                                                      const zuIntListList* vertexBones, int textureCoordCount,
                                                      bool forceColor, zuImpGeometryBuilder* builder);

    // ---- transparency ----
    // Image 0 has an alpha format, or is indexed with alpha in its table.
    static bool hasAlpha(const Qel::Attrs::zuTextureAttr* texture);
    // Only for a set of class zuAttrSet itself: a colour or a material
    // diffuse colour with alpha below 1, or a texture with alpha.
    static bool hasAlpha(const zuAttrSet* attributes);
    // A vertex colour with alpha below 1.
    static bool hasAlpha(const Qel::Sg::zuGeometry* geometry);
    static bool hasVertexColor(const Qel::Sg::zuGeometry* geometry);

    ZU_FIELD_HANDLE(ObjectRef, root);
    ZU_FIELD_HANDLE(ObjectRef, material);
    ZU_FIELD_HANDLE(ObjectRef, channelList);
    ZU_FIELD_HANDLE(ObjectRef, textureCoordToChannel);
    ZU_FIELD_HANDLE(Enum, polygonMode);
    ZU_FIELD_HANDLE(Enum, shadingMode);
    ZU_FIELD_HANDLE(Bool, createTextureMatrix);

protected:
    // The tree builder's shadow builder's wrapping of `node`; `node` itself
    // without one.
    static zuSmartPointer<zuNode> insertShadow(zuImpTreeBuilder* tree, zuNode* node, zuNode* shadowNode);
    // The geometry of a triangle group (with getTextureCoordCount() sets,
    // plus `extraSets` reserved ones) under a new attribute set named after
    // the builder, trigger state off; null (and no geometry) when the group
    // builds none.
    zuSmartPointer<zuAttrSet> buildGeometrySet(zuImpGeometryBuilder* builder, const zuImpTriangleGroup* group,
                                               const zuIntListList* vertexBones,
                                               zuSmartPointer<Qel::Sg::zuGeometry>& geometry,
                                               int extraSets = 0);
    // The most texture coordinate sets a vertex format counts.
    static constexpr int kMaxFormatTextureSets =
        int(zuVertexFormat::kTextureMask >> zuVertexFormat::kTextureShift);
    // The vertex-array usage flag of geometry whose vertex data an effect
    // shader derives.
    static constexpr unsigned kShaderDerivedUsage = 4;
    // Sets the format's texture coordinate set count; its other bits stay.
    static void setTextureSetCount(zuVertexFormat* format, int count);
    // The texture map pool of the root; null without root.
    zuImpTextureMapBuilder* textures() const;
    // The first channel of the class, cast; null when none.
    template <class C> C* firstChannel() const
    {
        const int i = findChannelByType(C::getClassMetaSafe());
        return i >= 0 ? static_cast<C*>(getChannel(i)) : nullptr;
    }

    zuImpSceneGraphBuilder* _root;                       // not counted
    zuSmartPointer<zuImpMaterial> _material;             // created
    zuSmartPointer<zuImpShaderChannelList> _channelList; // created
    zuSmartPointer<zuIntList> _textureCoordToChannel;    // created
    int32_t _polygonMode;
    int32_t _shadingMode;
    bool _createTextureMatrix;
};

class zuImpShaderBuilderList : public Qel::Core::zuTObjectList<zuImpShaderBuilder> {
    ZU_DECLARE_CLASS(zuImpShaderBuilderList)
};

} // namespace Qel::Exp
