// The module-based geometry builder: a number of entities (points, lines or
// triangles) of one size and an ordered list of geometry modules. At
// delayed validation the modules split the entities into vertex groups;
// each group's corners are merged into output vertices, every module writes
// its part of the group's vertex array, one geometry node per group is made
// (indexed, then de-indexed unless forced) and decorated.
//
// Indices from outside are checked first: an entity that names a value
// outside a module's table, or that a module's index list does not reach,
// is dropped with one warning per builder.
#pragma once

#include <zuexp/zuImpTreeBuilder.h>
#include <zuexp/zuImpVertexTable.h>

namespace Qel::Exp {

class zuImpGeometryBuilder2 : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpGeometryBuilder2)
public:
    // Above this many vertices a vertex array is reported; its indices are
    // then 32-bit.
    static constexpr int kMaxShortIndexedVertices = 0x10000;

    // Queues the builder on its scene-graph builder's delayed list.
    void validate() override;
    void delayedValidate() override;
    bool createMorvaneGraph() override;
    // Listed by the builder's light identifier (see zuImpTreeBuilder).
    void createMorvaneLighting(zuImpLightBuilder* light) override { applyOwnLightListing(light); }
    LightListBehavior isInLightList(zuImpLightBuilder* light) override { return ownLightListAnswer(light); }
    void writeXMLFile() override {}
    bool readXMLFile(zuImpSceneGraphBuilder* /*root*/, const char* /*folder*/) override { return true; }

    void setEntityCount(int n) { _entityCount = n; }
    int getEntityCount() const { return _entityCount; }
    void setEntitySize(int n) { _entitySize = n; }
    int getEntitySize() const { return _entitySize; }
    void setForceIndexed(bool on) { _forceIndex = on; }
    bool getIndexed() const { return _forceIndex; }
    zuImpGeometryModuleList* getModules() const { return _modules; }

    // Sizes the module's index list to entity size x entity count / width
    // and appends it; answers its index (-1 for a null module).
    int appendModule(zuImpGeometryModule* module);
    zuImpGeometryModule* getModule(int i) const { return _modules ? _modules->get(i) : nullptr; }
    int getModuleIndex(zuMetaObject* type, int start) const { return getModuleIndex(_modules, type, start); }
    static int getModuleIndex(const zuImpGeometryModuleList* list, zuMetaObject* type, int start);
    // A new list of the modules of `type` (or derived), null when none.
    static zuSmartPointer<zuImpGeometryModuleList> getModuleList(const zuImpGeometryModuleList* list,
                                                                 zuMetaObject* type);
    // Points, lines or triangles for entity sizes 1, 2 and 3; points with a
    // warning for other sizes.
    Qel::Gfx::ZU_GFX_DRAW getDrawPrimitive() const;

    // ---- building steps ----
    // The vertex groups made by the modules from the entities that passed
    // the index checks.
    zuSmartPointer<zuImpVertexGroupList> buildGroups();
    // validateGroup of every module of the table's group, over a copy of the
    // group's module list.
    void validateVertexGroup(zuImpVertexTable* table);
    zuSmartPointer<zuVertexArray> configureVertexArray(zuImpVertexTable* table);
    zuSmartPointer<zuNode> createGeometryNode(zuImpVertexTable* table, zuVertexArray* vertices);
    zuSmartPointer<zuNode> decorateNode(zuImpVertexTable* table, zuNode* geometry);
    // Whether every corner of an entity is reached by the index lists of
    // the modules that read them and names a value inside their tables.
    bool entityIsValid(int entity) const;

    ZU_FIELD_HANDLE(Int, entityCount);
    ZU_FIELD_HANDLE(Int, entitySize);
    ZU_FIELD_HANDLE(ObjectRef, modules);
    ZU_FIELD_HANDLE(Bool, forceIndex);

protected:
    int32_t _entityCount;
    int32_t _entitySize;
    zuSmartPointer<zuImpGeometryModuleList> _modules; // created
    bool _forceIndex;
};

class zuImpGeometryBuilder2List : public Qel::Core::zuTObjectList<zuImpGeometryBuilder2> {
    ZU_DECLARE_CLASS(zuImpGeometryBuilder2List)
};

} // namespace Qel::Exp
