// Geometry modules of the module-based geometry builder. Each module holds
// one kind of per-corner or per-entity data with an index list: a module of
// width w maps corner c (entity x entity size + corner) to the value named
// by entry c / w of its `_indices`. At validation the modules split the
// entities into vertex groups, decide which corners share a vertex, write
// their part of the vertex array and decorate the geometry node.
#pragma once

#include <zuexp/zuImpShaderBuilder.h>

namespace Qel::Exp {

using Qel::Math::zuVec2f;
using Qel::Math::zuVec2fList;
using Qel::Math::zuVec3fList;
using Qel::Math::zuVec4fList;

class zuImpGeometryBuilder2;
class zuImpVertexGroup;
class zuImpVertexGroupList;
class zuImpVertexTable;

class zuImpGeometryModule : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpGeometryModule)
public:
    // ---- virtual operations after zuObject's, in slot order ----
    // The group split by this module, or null when the module keeps it
    // whole; the base appends the module to the group's module list.
    virtual zuSmartPointer<zuImpVertexGroupList> buildGroups(zuImpGeometryBuilder2* builder,
                                                             zuImpVertexGroup* group);
    // Checks and adjusts a group before its vertices are built.
    virtual void validateGroup(zuImpVertexTable* /*table*/) {}
    // Whether the module's indices decide which corners share a vertex.
    virtual bool reindexCompareIndices() const { return false; }
    // Adds the module's components to the vertex format.
    virtual void configureVertexArray(zuImpVertexTable* /*table*/, zuVertexFormat* /*format*/) {}
    // Writes the module's data into the vertex array.
    virtual void setVertexData(zuImpVertexTable* /*table*/, zuVertexArray* /*vertices*/) {}
    virtual void validateVertexData(zuImpVertexTable* /*table*/, zuIndexArray* /*indices*/,
                                    zuVertexArray* /*vertices*/)
    {}
    // A node of the module's own for the group, or null.
    virtual zuSmartPointer<zuNode> createGeometryNode(zuImpVertexTable* /*table*/, zuIndexArray* /*indices*/,
                                                      zuVertexArray* /*vertices*/)
    {
        return {};
    }
    // The node that replaces `current`; null ends the group's building.
    virtual zuSmartPointer<zuNode> decorateGeometryNode(zuImpVertexTable* table, zuNode* current,
                                                        zuAttrSet* attributes, zuNode* geometry);
    virtual bool affectTransparency() const { return false; }
    // Whether the values of the listed corners have alpha.
    virtual bool indicesHaveAlpha(const zuIntList* /*corners*/) const { return false; }

    // ---- indices ----
    // A width below 1 is stored as 1.
    void setWidth(int w) { _width = w < 1 ? 1 : w; }
    int getWidth() const { return _width < 1 ? 1 : _width; }
    void setIndex(int i, int value)
    {
        if (_indices && i >= 0 && i < _indices->getCount()) _indices->set(i, value);
    }
    // Entry i (-1 outside the list).
    int getIndex(int i) const
    {
        return (_indices && i >= 0 && i < _indices->getCount()) ? _indices->get(i) : -1;
    }
    int getIndexCount() const { return _indices ? _indices->getCount() : 0; }
    zuIntList* getIndexList() const { return _indices; }
    void setIndexList(zuIntList* list) { _indices = list; }
    void setInternalPosition(int p) { _position = p; }
    int getInternalPosition() const { return _position; }
    // The value index of corner number `corner` (-1 when the list does not
    // reach it).
    int getCornerIndex(int corner) const { return corner < 0 ? -1 : getIndex(corner / getWidth()); }
    // The number of values the indices name, -1 for a module whose indices
    // name no table of its own.
    virtual int getValueCount() const { return -1; }

    // A new group with a copy of `group`'s module list (and this module
    // after it when `appendSelf`) and no entities.
    zuSmartPointer<zuImpVertexGroup> createGroupAndCopyModules(zuImpVertexGroup* group, bool appendSelf);
    // Drops the null entries of the list; when one group remains, `group`
    // takes its modules and entities and the list is released.
    static void packGroups(zuSmartPointer<zuImpVertexGroupList>& list, zuImpVertexGroup* group);

    ZU_FIELD_HANDLE(Int, width);
    ZU_FIELD_HANDLE(ObjectRef, indices);
    ZU_FIELD_HANDLE(Int, position);

protected:
    int32_t _width;
    zuSmartPointer<zuIntList> _indices; // created
    int32_t _position;                  // not persistent
};

class zuImpGeometryModuleList : public Qel::Core::zuTObjectList<zuImpGeometryModule> {
    ZU_DECLARE_CLASS(zuImpGeometryModuleList)
};

class zuImpGeometryPositions : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpGeometryPositions)
public:
    bool reindexCompareIndices() const override { return true; }
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    void setVertexData(zuImpVertexTable* table, zuVertexArray* vertices) override;
    int getValueCount() const override { return getPositionCount(); }

    void setCount(int n);
    void setVertex(int i, const zuVec3f& p);
    int getPositionCount() const { return _positions ? _positions->getCount() : 0; }
    zuVec3fList* getPositions() const { return _positions; }

    ZU_FIELD_HANDLE(ObjectRef, positions);

protected:
    zuSmartPointer<zuVec3fList> _positions; // created
};

class zuImpGeometryNormals : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpGeometryNormals)
public:
    bool reindexCompareIndices() const override { return true; }
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    void setVertexData(zuImpVertexTable* table, zuVertexArray* vertices) override;
    int getValueCount() const override { return _normals ? _normals->getCount() : 0; }

    void setCount(int n);
    void setNormal(int i, const zuVec3f& n);
    zuVec3fList* getNormals() const { return _normals; }

    ZU_FIELD_HANDLE(ObjectRef, normals);

protected:
    zuSmartPointer<zuVec3fList> _normals; // created
};

class zuImpGeometryVertexColors : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpGeometryVertexColors)
public:
    bool reindexCompareIndices() const override { return true; }
    bool affectTransparency() const override { return true; }
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    void setVertexData(zuImpVertexTable* table, zuVertexArray* vertices) override;
    // True when the colour of some listed corner number has alpha below 1.
    bool indicesHaveAlpha(const zuIntList* corners) const override;
    int getValueCount() const override { return _colors ? _colors->getCount() : 0; }

    void setCount(int n);
    void setVertexColor(int i, const zuVec4f& c);
    zuVec4fList* getColors() const { return _colors; }

    ZU_FIELD_HANDLE(ObjectRef, colors);

protected:
    zuSmartPointer<zuVec4fList> _colors; // created
};

class zuImpGeometryTextureCoordinates : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpGeometryTextureCoordinates)
public:
    bool reindexCompareIndices() const override { return true; }
    // Adds one texture coordinate set, and as many as the set the module
    // writes (`_position`) needs.
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    // Writes the coordinates into texture coordinate set `_position`,
    // through the shader builder's texture matrix of that set when it has
    // one.
    void setVertexData(zuImpVertexTable* table, zuVertexArray* vertices) override;
    int getValueCount() const override { return _uv ? _uv->getCount() : 0; }

    void setCount(int n);
    void setTextureCoordinate(int i, const zuVec2f& uv);
    void setUVList(zuVec2fList* uv) { _uv = uv; }
    zuVec2fList* getUVList() const { return _uv; }
    void setUVSetIndex(int i) { _uvSetIndex = i; }
    int getUVSetIndex() const { return _uvSetIndex; }
    void setShaderBuilder(zuImpShaderBuilder* s) { _shaderBuilder = s; }
    zuImpShaderBuilder* getShaderBuilder() const { return _shaderBuilder; }

    ZU_FIELD_HANDLE(ObjectRef, uv);
    ZU_FIELD_HANDLE(Int, uvSetIndex);
    ZU_FIELD_HANDLE(ObjectRef, shaderBuilder);

protected:
    zuSmartPointer<zuVec2fList> _uv; // created
    int32_t _uvSetIndex;
    zuSmartPointer<zuImpShaderBuilder> _shaderBuilder; // not persistent
};

class zuImpGeometryFlags : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpGeometryFlags)
public:
    // Sets the geometry node's collidable (16) and invisible (32) flags;
    // answers `current`.
    zuSmartPointer<zuNode> decorateGeometryNode(zuImpVertexTable* table, zuNode* current,
                                                zuAttrSet* attributes, zuNode* geometry) override;

    void setCollidable(bool on) { _collidable = on; }
    bool getCollidable() const { return _collidable; }
    void setInvisible(bool on) { _invisible = on; }
    bool getInvisible() const { return _invisible; }

    ZU_FIELD_HANDLE(Bool, collidable);
    ZU_FIELD_HANDLE(Bool, invisible);

protected:
    bool _collidable;
    bool _invisible;
};

// The shader of each entity: `_indices` gives the entity's shader index
// (negative for none) into `_shaders`.
class zuImpGeometryShaderModule : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpGeometryShaderModule)
public:
    // Splits the group by shader index: entities without a shader first,
    // then by shader index. An index at or above the shader count is
    // reported and taken as no shader.
    zuSmartPointer<zuImpVertexGroupList> buildGroups(zuImpGeometryBuilder2* builder,
                                                     zuImpVertexGroup* group) override;
    // Gives the group the texture coordinate modules its shader reads, one
    // per texture coordinate set; a group without shader loses its texture
    // coordinate modules and this module.
    void validateGroup(zuImpVertexTable* table) override;
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    void validateVertexData(zuImpVertexTable* table, zuIndexArray* indices, zuVertexArray* vertices) override;
    zuSmartPointer<zuNode> decorateGeometryNode(zuImpVertexTable* table, zuNode* current,
                                                zuAttrSet* attributes, zuNode* geometry) override;

    void setCount(int n);
    int getShaderCount() const { return _shaders ? _shaders->getCount() : 0; }
    void setShader(int i, zuImpShaderBuilder* shader);
    zuImpShaderBuilder* getShader(int i) const { return _shaders ? _shaders->get(i) : nullptr; }
    // The shader index of an entity (-1 when the list does not reach it).
    int getEntityShaderIndex(const zuImpGeometryBuilder2* builder, int entity) const;
    // The shader builder of the table's group, null without one.
    zuImpShaderBuilder* getGroupShader(zuImpVertexTable* table) const;

    ZU_FIELD_HANDLE(ObjectRef, shaders);

protected:
    zuSmartPointer<zuImpShaderBuilderList> _shaders; // created
};

} // namespace Qel::Exp
