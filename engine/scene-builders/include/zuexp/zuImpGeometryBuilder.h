// The first-generation geometry builder: one mesh as flat tables of
// positions, normals, colours and UV sets, triangles that index into them
// and one shader builder per shader index. At delayed validation the
// triangles are grouped by shader index, equal corners of one position
// share a vertex, and each group becomes a geometry node under an attribute
// set named after the builder.
//
// Indices from outside are checked first: a triangle whose corners or UV
// records name entries outside their tables is dropped with one warning per
// builder, and triangles whose shader index is outside the shader range are
// built in a group without shader, with one warning.
#pragma once

#include <zuexp/zuImpMorphTarget.h>
#include <zuexp/zuImpSkin.h>
#include <zuexp/zuImpTreeBuilder.h>
#include <zuexp/zuImpTriangle.h>
#include <zuexp/zuImpVertex3D.h>
#include <zuexp/zuImpShaderBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuBoolList;
using Qel::Math::zuVec3fListList;
using Qel::Math::zuVec4fList;

class zuImpGeometryBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpGeometryBuilder)
public:
    // Above this many vertices a vertex array is reported; its indices are
    // then 32-bit.
    static constexpr int kMaxShortIndexedVertices = 0x10000;
    // The shader index of the group of triangles whose shader index is
    // outside the shader range.
    static constexpr int kNoShaderIndex = -1;

    // ---- virtual operations ----
    // Gives the shader builders this builder's root and queues the builder
    // on the root's delayed list.
    void validate() override;
    bool createMorvaneGraph() override;
    void delayedValidate() override;
    // Listed by the builder's light identifier (see zuImpTreeBuilder).
    void createMorvaneLighting(zuImpLightBuilder* light) override { applyOwnLightListing(light); }
    LightListBehavior isInLightList(zuImpLightBuilder* light) override { return ownLightListAnswer(light); }
    // The mesh element of the builders' XML dump: tables, triangles (the
    // first UV record of each), shaders' texture lists and the transform.
    void writeXMLFile() override;
    // Reads a mesh element into this builder and validates it; false, with
    // the dump back at the element's start, when no mesh element starts
    // there, and false at the first text that does not match.
    bool readXMLFile(zuImpSceneGraphBuilder* root, const char* folder) override;

    // ---- filling the tables ----
    // The count setters answer false when the growth was refused (the
    // load's budget: the build stops on it); the entry setters ignore an
    // index past the count.
    bool setVerticesCount(int n);
    void setVertex(int i, const zuVec3f& p);
    int getVerticesCount() const { return _vertexCache ? _vertexCache->getCount() : 0; }
    bool setNormalCount(int n);
    void setNormal(int i, const zuVec3f& n);
    bool setVertexColorCount(int n);
    void setVertexColor(int i, const zuVec4f& c);
    bool setUVSetCount(int n);
    int getUVSetCount() const { return _uvSets ? _uvSets->getCount() : 0; }
    bool setTextureCoordCount(int set, int n);
    int getTextureCoordCount(int set) const;
    void setTextureCoord(int set, int i, const zuVec3f& uv);
    // Appends the triangle; answers its index (-1 for null).
    int addTriangle(zuImpTriangle* triangle);
    int getTriangleCount() const { return _triangleCache ? _triangleCache->getCount() : 0; }
    bool setShaderCount(int n);
    int getShaderCount() const { return _shaders ? _shaders->getCount() : 0; }
    void setShader(int i, zuImpShaderBuilder* shader);
    zuImpShaderBuilder* getShader(int i) const { return _shaders ? _shaders->get(i) : nullptr; }
    void setTransparent(int i, bool on);
    // The skin (reference counted); null for none.
    void setSkin(zuImpSkin* skin) { _skin = skin; }
    zuImpSkin* getSkin() const { return _skin; }
    void setMaxMatricesPerTriangle(int n) { _maxMatricesPerTriangle = n; }
    void setMaxMatricesPerVertex(int n) { _maxMatricesPerVertex = n; }
    void setForceIndexGeometry(bool on) { _forceIndex = on; }
    void setCollidable(bool on) { _isCollidable = on; }
    void setInvisible(bool on) { _isInvisible = on; }
    bool hasVertexColor() const { return _hasColors; }
    bool hasNormal() const { return _hasNormals; }
    bool hasTextureCoordinates() const { return _hasTextureCoord; }
    // At least one UV set holds coordinates.
    bool hasTextureCoordinate() const;
    // The geometry's collidable (16) and invisible (32) flags.
    void setFlags(Qel::Sg::zuGeometry* geometry) const;

    // ---- skinning steps ----
    // Bakes a skin transform that is not the identity into the positions and
    // (when it can be inverted) the normals; the skin's transforms become
    // the identity.
    void preApplySkinTransformation();
    // Per position the bones of its largest weights (at most the blend slot
    // count), per triangle the union of its corners' bones cut to
    // `_maxMatricesPerTriangle`; the skin's weights of dropped bones become 0.
    void buildMatricesList(zuIntListList* vertexBones, zuIntListList* triangleBones);
    // Splits the group into bone groups of at most `_maxMatricesPerTriangle`
    // bones, appended to `out`.
    void buildBlendingGroups(const zuIntListList* vertexBones, const zuIntListList* triangleBones,
                             const zuImpTriangleGroup* group, zuImpTriangleGroupList* out) const;
    // Blend weights and indices per vertex: `_maxMatricesPerVertex` held in
    // the 4 bits of the vertex format (1 to 15).
    int getBlendSlotCount() const;
    // Whether the skin can be built: it has bones, and no more than blend
    // indices can name.
    bool skinIsUsable() const;

    // ---- morph targets ----
    // n targets: new ones are made, a smaller n shortens the list.
    void setMorphTargetCount(int n);
    int getMorphTargetCount() const { return _morphTargetData ? _morphTargetData->getCount() : 0; }
    zuImpMorphTarget* getMorphTarget(int t) const
    {
        return (_morphTargetData && t >= 0) ? _morphTargetData->get(t) : nullptr;
    }
    zuImpMorphTargetList* getMorphTargetList() const { return _morphTargetData; }
    void setMorphTargetDeltaCount(int t, int n);
    void setMorphTargetVertexDelta(int t, int i, const zuVec3f& delta);
    void setMorphTargetVertexIndex(int t, int i, int position);
    void setMorphTargetNormalDeltaCount(int t, int n);
    void setMorphTargetNormalDelta(int t, int i, const zuVec3f& delta);
    void setMorphTargetNormalIndex(int t, int i, int normal);
    void setMorphWeightCoef(int t, float weight);
    // A time already present keeps its first key.
    void setMorphWeightKey(int t, float time, float value, float cp1, float cp2);
    void setMorphBezierInterpolation(bool on) { _morphUseBezierInterpolation = on; }
    bool getMorphBezierInterpolation() const { return _morphUseBezierInterpolation; }
    // Drops the targets' position indices outside the position table (one
    // warning per target) and sorts every target's index lists.
    void sortDisplacementMaps();

    zuVec3fList* getVertexCache() const { return _vertexCache; }
    zuVec3fList* getNormalCache() const { return _normalCache; }
    zuVec4fList* getColorCache() const { return _colorCache; }
    zuVec3fListList* getUVSets() const { return _uvSets; }
    zuImpTriangleList* getTriangleCache() const { return _triangleCache; }
    zuImpShaderBuilderList* getShaders() const { return _shaders; }

    // ---- building steps ----
    // Indexed geometry with bones or `_forceIndex`, else one vertex per
    // corner. `textureSetCount` and `colors` ask for texture coordinate
    // sets and colours in the vertex format; `shader` bakes its texture
    // matrices into the coordinates.
    zuSmartPointer<Qel::Sg::zuGeometry> buildGeometry(const zuImpTriangleGroup* group,
                                                      const zuIntListList* vertexBones, int textureSetCount,
                                                      bool colors, zuImpShaderBuilder* shader);
    zuSmartPointer<Qel::Sg::zuGeometry> buildIndexedGeometry(const zuImpTriangleGroup* group,
                                                             const zuIntListList* vertexBones,
                                                             int textureSetCount, bool colors,
                                                             zuImpShaderBuilder* shader);
    zuSmartPointer<Qel::Sg::zuGeometry> buildNonIndexedGeometry(const zuImpTriangleGroup* group,
                                                                const zuIntListList* vertexBones,
                                                                int textureSetCount, bool colors,
                                                                zuImpShaderBuilder* shader);
    // Three output vertex indices per triangle of the group.
    zuSmartPointer<zuIntList> reIndexTriangleGroup(zuImpInternalVertexTable& table,
                                                   const zuImpTriangleGroup* group);
    // True when no UV record of the triangle names a coordinate outside its
    // UV set (a missing set holds none).
    bool uvAreOk(const zuImpTriangle* triangle) const;
    // Whether the triangle's corners name entries inside the position,
    // normal and colour tables (the last two when not empty) and its UV
    // records pass uvAreOk.
    bool triangleIsValid(const zuImpTriangle* triangle) const;

    ZU_FIELD_HANDLE(ObjectRef, vertexCache);
    ZU_FIELD_HANDLE(ObjectRef, normalCache);
    ZU_FIELD_HANDLE(ObjectRef, uvSets);
    ZU_FIELD_HANDLE(ObjectRef, colorCache);
    ZU_FIELD_HANDLE(ObjectRef, shaders);
    ZU_FIELD_HANDLE(ObjectRef, transparency);
    ZU_FIELD_HANDLE(ObjectRef, triangleCache);
    ZU_FIELD_HANDLE(ObjectRef, skin);
    ZU_FIELD_HANDLE(Int, maxMatricesPerTriangle);
    ZU_FIELD_HANDLE(Int, maxMatricesPerVertex);
    ZU_FIELD_HANDLE(Bool, hasBones);
    ZU_FIELD_HANDLE(Bool, forceIndex);
    ZU_FIELD_HANDLE(Bool, hasTextureCoord);
    ZU_FIELD_HANDLE(Bool, hasNormals);
    ZU_FIELD_HANDLE(Bool, hasColors);
    ZU_FIELD_HANDLE(Int, morphTargetCount);
    ZU_FIELD_HANDLE(ObjectRef, morphTargetData);
    ZU_FIELD_HANDLE(Bool, morphUseBezierInterpolation);
    ZU_FIELD_HANDLE(Bool, isCollidable);
    ZU_FIELD_HANDLE(Bool, isInvisible);

protected:
    // The vertex format of a group: `indexed` picks the rule for texture
    // coordinate sets.
    uint32_t vertexFormat(int textureSetCount, bool colors, bool indexed) const;
    // Reports arrays above 65536 vertices (one report site for both forms)
    // and lays the array out.
    // False when the growth was refused (the load's budget).
    [[nodiscard]] bool configureVertexArray(zuVertexArray* vertices, uint32_t format, unsigned count);
    // Writes the table's vertex `id` as vertex `next` and advances `next`.
    void addVertexToVertexArray(zuVertexArray* vertices, int& next, const zuImpInternalVertexTable& table,
                                int id, const zuImpShaderBuilder* shader,
                                const zuIntListList* vertexBones) const;
    // The blend weights (all slots but the last) and blend indices of vertex
    // `index`, from the bone list of the position it came from.
    void setVertexBlendData(int positionIndex, zuVertexArray* vertices, int index,
                            const zuIntListList* vertexBones) const;
    // The skin's vertex-blend matrix list (one matrix object per bone) and
    // the scene's vertex-blend state, appended to the set.
    void appendSkinAttributes(zuAttrSet* attributes);
    // The geometry node of a group with its flags, trigger and name: a morph
    // instance when the builder has morph targets.
    zuSmartPointer<Qel::Sg::zuGeometry> makeGeometryNode() const;
    // The morph node of a group: the base takes the vertices, the indices
    // (null for one vertex per corner) and the triangles; its targets are
    // filled per output vertex (indexed) or per corner (`corners` given).
    zuSmartPointer<Qel::Sg::zuGeometry> makeMorphNode(zuVertexArray* vertices, zuIndexArray* indices,
                                                      int triangles, const zuImpInternalVertexTable& table,
                                                      const zuIntList* corners);
    // Target t's displacements of the table's vertices into the base, one
    // entry per output vertex in output order.
    void buildIndexedMorphGeometry(Qel::Sg::zuMorphBase* base, const zuImpInternalVertexTable& table);
    // The same, one entry per corner (the corners' output vertices given).
    void buildMorphGeometry(Qel::Sg::zuMorphBase* base, const zuImpInternalVertexTable& table,
                            const zuIntList* corners);

    zuSmartPointer<zuVec3fList> _vertexCache;         // created
    zuSmartPointer<zuVec3fList> _normalCache;         // created
    zuSmartPointer<zuVec3fListList> _uvSets;          // created
    zuSmartPointer<zuVec4fList> _colorCache;          // created
    zuSmartPointer<zuImpShaderBuilderList> _shaders;  // created
    zuSmartPointer<zuBoolList> _transparency;         // created
    zuSmartPointer<zuImpTriangleList> _triangleCache; // created
    zuSmartPointer<zuImpSkin> _skin;
    int32_t _maxMatricesPerTriangle;
    int32_t _maxMatricesPerVertex;
    bool _hasBones;
    bool _forceIndex;
    bool _hasTextureCoord;
    bool _hasNormals;
    bool _hasColors;
    int32_t _morphTargetCount;
    zuSmartPointer<zuImpMorphTargetList> _morphTargetData; // made by setMorphTargetCount
    bool _morphUseBezierInterpolation;
    bool _isCollidable;
    bool _isInvisible;
};

} // namespace Qel::Exp
