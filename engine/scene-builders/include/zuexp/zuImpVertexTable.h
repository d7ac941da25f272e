// Vertex groups and vertex tables of the module-based geometry builder.
//
// A vertex group is a set of the builder's entities (in ascending order)
// with the modules that apply to it. Its vertex table numbers the output
// vertices: two corners share a vertex exactly when every reindexing
// module gives them the same index, and the vertices are ordered by the
// first corner that uses them.
#pragma once

#include <zuexp/zuImpGeometryModule.h>

namespace Qel::Exp {

class zuImpVertexGroup : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpVertexGroup)
public:
    void appendIndex(int entity);
    // Entity i of the group (-1 out of range).
    int getIndex(int i) const
    {
        return (_indices && i >= 0 && i < _indices->getCount()) ? _indices->get(i) : -1;
    }
    int getIndexCount() const { return _indices ? _indices->getCount() : 0; }
    zuIntList* getIndexList() const { return _indices; }
    void setIndexList(zuIntList* list) { _indices = list; }
    // The entities 0, 1, ..., n - 1.
    void makeIdentity(int n);
    void setModuleList(zuImpGeometryModuleList* modules) { _modules = modules; }
    zuImpGeometryModuleList* getModuleList() const { return _modules; }
    // Index of the first module at or after `start` of `type` or derived
    // from it; -1 when none or for a null type.
    int getModuleIndex(zuMetaObject* type, int start) const;
    // A new list of the group's modules of `type` (or derived), null when
    // none.
    zuSmartPointer<zuImpGeometryModuleList> getModuleList(zuMetaObject* type) const;

    ZU_FIELD_HANDLE(ObjectRef, modules);
    ZU_FIELD_HANDLE(ObjectRef, indices);

protected:
    zuSmartPointer<zuImpGeometryModuleList> _modules; // not persistent
    zuSmartPointer<zuIntList> _indices;               // created
};

class zuImpVertexGroupList : public Qel::Core::zuTObjectList<zuImpVertexGroup> {
    ZU_DECLARE_CLASS(zuImpVertexGroupList)
};

class zuImpVertexTable : public zuObject {
    ZU_DECLARE_CLASS(zuImpVertexTable)
public:
    // Numbers the output vertices of the group (once; nothing for a group
    // without entities). Each corner of the group is compared by its index
    // in every reindexing module.
    void reindexVertices(zuImpGeometryModuleList* reindexing);
    bool isReindexed() const { return _vertices; }
    int getVertexCount() const { return _vertices ? _vertices->getCount() : 0; }
    // Per output vertex: the corner number (entity x entity size + corner)
    // that represents it.
    zuIntList* getVertexList() const { return _vertices; }
    // Per corner of the group, in group order: its output vertex.
    zuIntList* getReverseList() const { return _reverseIndices; }
    void setReverseList(zuIntList* list) { _reverseIndices = list; }
    void setVertexGroup(zuImpVertexGroup* group) { _vertexGroup = group; }
    zuImpVertexGroup* getVertexGroup() const { return _vertexGroup; }
    void setGeometryBuilder(zuImpGeometryBuilder2* builder) { _geometryBuilder = builder; }
    zuImpGeometryBuilder2* getGeometryBuilder() const { return _geometryBuilder; }
    // The corner number of corner `c` of the group (-1 out of range).
    int getCornerNumber(int c) const;

    // Whether the group's modules include one of that kind (or derived).
    bool hasVertexColor() const;
    bool hasNormal() const;
    bool hasTextureCoordinates() const;
    // After reindexing: some module that affects transparency finds alpha
    // in the output vertices' values.
    bool hasAlpha() const;

    ZU_FIELD_HANDLE(ObjectRef, geometryBuilder);
    ZU_FIELD_HANDLE(ObjectRef, vertexGroup);
    ZU_FIELD_HANDLE(ObjectRef, vertices);
    ZU_FIELD_HANDLE(ObjectRef, reverseIndices);

protected:
    bool hasModuleOf(zuMetaObject* type) const;

    zuImpGeometryBuilder2* _geometryBuilder;       // not counted, not persistent
    zuSmartPointer<zuImpVertexGroup> _vertexGroup; // not persistent
    zuSmartPointer<zuIntList> _vertices;           // null until reindexed
    zuSmartPointer<zuIntList> _reverseIndices;
};

} // namespace Qel::Exp
