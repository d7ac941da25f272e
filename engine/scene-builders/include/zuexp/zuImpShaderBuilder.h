// The shader builder base: how the surfaces of one geometry are shaded.
// The geometry builders hand each group of a geometry to the shader builder
// of its shader index; the kinds add their render attributes and effect
// nodes through the abstract operations. The texture coordinate sets a
// shader builder reads are listed in `_textureCoordToChannel`.
#pragma once

#include <zuexp/zuImpId.h>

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

class zuImpShaderBuilder : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpShaderBuilder)
public:
    enum PolygonMode {
        FillPolygonMode = 0,
        LinePolygonMode = 1,
        PointPolygonMode = 2,
        DontSpecifyPolygonMode = 3
    };
    enum ShadingMode { SmoothMode = 0, FacetedMode = 1, DontSpecifyShadingMode = 2 };
    enum TextureSource { TextureSourceVertex = 0, TextureSourceCamera = 1, TextureSourceSphere = 2 };
    static Qel::Core::zuMetaEnum* getPolygonModeMetaEnum();
    static Qel::Core::zuMetaEnum* getShadingModeMetaEnum();
    static Qel::Core::zuMetaEnum* getTextureSourceMetaEnum();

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
    zuIntList* getTextureCoordToChannel() const { return _textureCoordToChannel; }
    // The number of texture coordinate sets the shader reads.
    int getTextureCoordCount() const
    {
        return _textureCoordToChannel ? _textureCoordToChannel->getCount() : 0;
    }
    // The UV set of the geometry that texture coordinate set `coordinate`
    // reads; -1 when no channel names one.
    int getTextureCoordUVSet(int coordinate) const;
    // The texture matrix of a texture coordinate set: false when it has none.
    bool getTextureCoordMatrix(int coordinate, zuMatrix44f& matrix) const;
    void setPolygonMode(PolygonMode m) { _polygonMode = m; }
    PolygonMode getPolygonMode() const { return PolygonMode(_polygonMode); }
    void setShadingMode(ShadingMode m) { _shadingMode = m; }
    ShadingMode getShadingMode() const { return ShadingMode(_shadingMode); }
    void setCreateTextureMatrix(bool on) { _createTextureMatrix = on; }
    bool getCreateTextureMatrix() const { return _createTextureMatrix; }

    ZU_FIELD_HANDLE(ObjectRef, root);
    ZU_FIELD_HANDLE(ObjectRef, textureCoordToChannel);
    ZU_FIELD_HANDLE(Enum, polygonMode);
    ZU_FIELD_HANDLE(Enum, shadingMode);
    ZU_FIELD_HANDLE(Bool, createTextureMatrix);

protected:
    zuImpSceneGraphBuilder* _root;                    // not counted
    zuSmartPointer<zuIntList> _textureCoordToChannel; // created
    int32_t _polygonMode;
    int32_t _shadingMode;
    bool _createTextureMatrix;
};

class zuImpShaderBuilderList : public Qel::Core::zuTObjectList<zuImpShaderBuilder> {
    ZU_DECLARE_CLASS(zuImpShaderBuilderList)
};

} // namespace Qel::Exp
