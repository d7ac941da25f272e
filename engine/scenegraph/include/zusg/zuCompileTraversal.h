// The compile traversal: a render traversal that records instead of
// drawing. Every model-view matrix a transform would push becomes a new
// attribute with a record (its local matrix or animated source and the
// record of its parent), so that a compiled graph can recompute it at
// replay. Shader classes stop the compilation (their subgraph is drawn by
// the render traversal instead); actors are left out. Its function table
// is filled by class name, so classes registered later pick their rows up.
#pragma once

#include <zusg/zuCommonTraversal.h>
#include <zusg/zuCompiledGraph.h>
#include <zusg/zuEnvironmentMapShader2.h>

namespace Qel::Sg {

class zuCompileTraversal : public zuCommonTraversal {
    ZU_DECLARE_CLASS(zuCompileTraversal)
public:
    // Records entry 0 (the identity view matrix, no parent, no source) and
    // pushes it.
    void begin(zuNode* root) override;
    // Pops entry 0 and flushes the pending changes into the output.
    void end(zuNode* root) override;
    // The render traversal's reset; the recorded lists are emptied.
    void reset() override;

    Qel::Attrs::zuModelViewMatrixAttrList* getMvmList() const { return _mvmList; }
    zuCompiledTransformList* getXformInfoList() const { return _xformInfoList; }
    zuNonRefCountedTransformList* getTransformList() const { return _transformList; }
    Qel::Utils::zuNonRefCountedMatrixObjectList* getMatrixObjects() const { return _moList; }
    Qel::Attrs::zuBlendMatrixPaletteAttrList* getBmpaList() const { return _bmpaList; }
    // The environment-map shaders met while compiling (updated at replay).
    zuEnvironmentMapShader2List* getEnvironmentShaders() const { return _environmentShader2List; }
    Qel::Math::zuAABox* getBound() const { return _bound; }
    bool getContainsShader() const { return _containsShader; }
    void setContainsShader(bool on) { _containsShader = on; }
    // Set when a bone or blend select was compiled: the output needs an
    // actor's palettes.
    bool getIsSkin() const { return _isSkin; }
    void setIsSkin(bool on) { _isSkin = on; }
    void setJointBaseMvmIndex(int i) { _jointBaseMvmIndex = i; }
    int getJointBaseMvmIndex() const { return _jointBaseMvmIndex; }
    void setCurrentBoneIndex(int i) { _currentBoneIndex = i; }
    int getCurrentBoneIndex() const { return _currentBoneIndex; }
    void incrementCurrentBoneIndex() { ++_currentBoneIndex; }

    // Records a model-view matrix: a new attribute holding `local` and a
    // record whose parent is the recorded attribute on top of the stack.
    // The attribute is pushed; the caller pops it.
    zuModelViewMatrixAttr* recordMatrix(const zuMatrix44f& local, zuTransformSource* source,
                                        const char* name);
    // Records a skinning entry (not a node, no source, identity matrix)
    // with the given parent record and bone index; pushed, the caller pops it.
    zuCompiledTransform* recordSkinningMatrix(int parentIdx, int boneIndex);
    // The record of the model-view attribute on top of the stack, -1 when
    // it is not a recorded one.
    int getTopRecordIndex() const;
    // Extends the gathered bound by the box (min, max) under the recorded
    // matrices above the current one.
    void extendBound(const zuVec3f& min, const zuVec3f& max);

    // ---- class-wide table ----
    // The render table, then the compile rows by class name (first match).
    static void _registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass);
    static void registerClass(zuMetaObject* nodeClass) { _registerClass(travProcs, nodeClass); }
    static zuTraversalFunctionList* _getTraversalFunctions() { return travProcs; }
    static void _setTraversalFunctions(zuTraversalFunctionList* table) { travProcs = table; }
    static void userRegister();
    static void zezRegisterUser();
    static void userUnregister();
    static void _classDestructor() { userUnregister(); }
    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, mvmList);
    ZU_FIELD_HANDLE(ObjectRef, xformInfoList);
    ZU_FIELD_HANDLE(ObjectRef, moList);
    ZU_FIELD_HANDLE(Bool, containsShader);
    ZU_FIELD_HANDLE(ObjectRef, bound);
    ZU_FIELD_HANDLE(ObjectRef, transformList);
    ZU_FIELD_HANDLE(Bool, isSkin);
    ZU_FIELD_HANDLE(ObjectRef, environmentShader2List);
    ZU_FIELD_HANDLE(ObjectRef, bmpaList);
    ZU_FIELD_HANDLE(Int, jointBaseMvmIndex);
    ZU_FIELD_HANDLE(Int, currentBoneIndex);

protected:
    // A new attribute holding `local` with an empty record, both appended; the attribute is pushed.
    zuCompiledTransform* appendRecord(const zuMatrix44f& local);

    zuSmartPointer<Qel::Attrs::zuModelViewMatrixAttrList> _mvmList;
    zuSmartPointer<zuCompiledTransformList> _xformInfoList;
    zuSmartPointer<Qel::Utils::zuNonRefCountedMatrixObjectList> _moList;
    bool _containsShader;
    zuSmartPointer<Qel::Math::zuAABox> _bound;
    zuSmartPointer<zuNonRefCountedTransformList> _transformList;
    bool _isSkin;
    zuSmartPointer<zuEnvironmentMapShader2List> _environmentShader2List;
    zuSmartPointer<Qel::Attrs::zuBlendMatrixPaletteAttrList> _bmpaList;
    int _jointBaseMvmIndex;
    int _currentBoneIndex;

private:
    static zuTraversalFunctionList* travProcs;
};

// Records a model-view transform as a new matrix entry and walks its
// children; other targets are pushed as the render traversal does.
ZU_TRAVERSAL_RETURN zuCompileTraverseTransform(zuTraversal* traversal, zuObject* transform);

} // namespace Qel::Sg
