// Compiled graphs: a group whose subgraph is rendered once into a flat list
// of attributes and from then on replayed each frame instead of walked.
// Every model-view matrix of the list is a slot refilled at replay from a
// table of transform records (a fixed local matrix or an animated source,
// and the record of the parent), so animated transforms move without a
// new compilation. Attributes that reset state to defaults become slots
// that take the state in force where the graph is drawn, as the prior-state
// usage says.
//
// The compiled form is run-time data: only the prior-state usage is stored
// in files. Slots are kept as indices into the compiled list. A failed
// compilation is remembered and the graph is drawn through its children
// until reset.
//
// Skinning: joints record their matrix objects, which replay recomputes and
// hands to the palettes that vertex-blend matrix lists became. A skin (bone
// and blend selects) is replayed with the bone and blend palettes of the
// actor it is drawn in; drawn where those do not serve, replay answers
// kSkinGraphEncountered for that frame and the children are walked. A skin
// that also holds vertex-blend matrix lists does not compile
// (kSkinGraphEncountered).
#pragma once

#include <zucore/zuMatrixAttrs.h>
#include <zucore/zuStateAttrs.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuAttrStack.h>
#include <zusg/zuEnvironmentMapShader2.h>
#include <zusg/zuGroup.h>
#include <zusg/zuTransformSource.h>
#include <zusg/zuTraversal.h>

namespace Qel::Sg {

class zuCommonTraversal;
class zuCompileTraversal;

// One record per recorded model-view matrix.
//
// Kinds of records: a transform node's (a node: local matrix or source,
// parent record; a joint's also names its inverse bind matrix and matrix
// object); skinning entries, not nodes: a bone select's (_boneIndex = its
// bone), a vertex-blended geometry's (_boneIndex -1: the first bone matrix
// inside an actor, else the parent's matrix) and a geometry's under a
// vertex-blend matrix list (_parentIdx kIdentityParent: identity).
class zuCompiledTransform : public zuObject {
    ZU_DECLARE_CLASS(zuCompiledTransform)
public:
    // The parent of an entry that stays the identity.
    static constexpr int kIdentityParent = -2;

    int getParentIndex() const { return _parentIdx; }
    zuTransformSource* getSource() const { return _source; }
    int getMatrixObjectIndex() const { return _moIdx; }
    const zuMatrix44f* getInverseJoint() const { return _invJoint; }
    const char* getName() const { return _name.c_str(); }
    bool isNode() const { return _isNode; }
    bool isJointChainStart() const { return _isJointChainStart; }
    int getBoneIndex() const { return _boneIndex; }

    ZU_FIELD_HANDLE(Int, parentIdx);
    ZU_FIELD_HANDLE(ObjectRef, source);
    ZU_FIELD_HANDLE(Int, moIdx);
    ZU_FIELD_HANDLE(RawRef, invJoint);
    ZU_FIELD_HANDLE(String, name);
    ZU_FIELD_HANDLE(Bool, isNode);
    ZU_FIELD_HANDLE(Bool, isJointChainStart);
    ZU_FIELD_HANDLE(Int, boneIndex);
    ZU_FIELD_HANDLE(ObjectRef, joint);

    // The index of the parent's record, negative for none.
    int32_t _parentIdx;
    zuSmartPointer<zuTransformSource> _source;
    int32_t _moIdx;
    const zuMatrix44f* _invJoint;
    Qel::Core::zuStringRef _name;
    bool _isNode;
    bool _isJointChainStart;
    int32_t _boneIndex;
    // Holds the node that owns _invJoint.
    zuSmartPointer<zuNode> _joint;
};

class zuCompiledTransformList : public Qel::Core::zuTObjectList<zuCompiledTransform> {
    ZU_DECLARE_CLASS(zuCompiledTransformList)
};

// A blend-palette slot of the compiled list.
class zuBlendListRecord : public zuObject {
    ZU_DECLARE_CLASS(zuBlendListRecord)
public:
    ZU_FIELD_HANDLE(ObjectRef, attr);
    ZU_FIELD_HANDLE(Int, fwdPtr);

    zuSmartPointer<Qel::Attrs::zuBlendMatrixPaletteAttr> _attr;
    // The slot's index in the compiled list.
    int32_t _fwdPtr;
};

class zuBlendListRecordList : public Qel::Core::zuTObjectList<zuBlendListRecord> {
    ZU_DECLARE_CLASS(zuBlendListRecordList)
};

class zuCompiledGraph : public zuGroup {
    ZU_DECLARE_CLASS(zuCompiledGraph)
public:
    enum zuCompileError {
        kNone = 0,
        kNothingToCompile = 1,
        kVertexBlendMatrixListUnknownMatrixObject = 2,
        kShaderEncountered = 3,
        kNoOutputGenerated = 4,
        kSkinGraphEncountered = 5,
    };
    enum PriorStateUsage { kNotUsed = 0, kUsed = 1, kUsedAndRestored = 2 };
    static zuMetaEnum* getzuCompileErrorMetaEnum();
    static zuMetaEnum* getPriorStateUsageMetaEnum();

    // Whether compiled graphs get a bound from compilation (settings key
    // "generateCompileGraphBounds" of the scene-graph section, read by each
    // new graph).
    static bool _generateBound;

    // Renders the children once into the compiled list (resetting an
    // earlier compilation first). The result is also kept as the last one.
    zuCompileError compile(zuVisualContext* vc);
    // Each frame: answers a failed compilation at once, compiles when
    // needed, then refreshes the slots for the traversal's state and time.
    zuCompileError traverse(zuCommonTraversal* t);
    bool compiled() const { return list()->getCount() > 0; }
    // The environment-map shaders of the compiled list, updated at every replay.
    zuEnvironmentMapShader2List* getEnvironmentShaders() const { return _environmentShader2List; }
    zuCompileError getLastCompileResult() const { return zuCompileError(_lastCompileResult); }
    int getPriorStateUsage() const { return _priorStateUsage; }
    void setPriorStateUsage(int usage) { _priorStateUsage = usage; }

    // Recorded matrices: the fixed ones can be read and set (false for an
    // index out of range or a record with a source); sources by record.
    int getTransformCount() const { return _xformInfoList->getCount(); }
    bool getTransform(int i, zuMatrix44f*& m) const;
    bool setTransform(int i, const zuMatrix44f* m);
    bool getTransformSource(int i, zuTransformSource*& source) const;
    bool setTransformSource(int i, zuTransformSource* source);

    Qel::Attrs::zuAttrList* getCompiledList() const { return list(); }
    // The compiled list as one display-list attribute, as replay hands it on.
    Qel::Attrs::zuDisplayListAttr* getCompiledDisplayList() const { return _compiledList; }
    Qel::Core::zuIntList* getModelViewSlots() const { return _destMvmAttrPtr; }
    Qel::Core::zuIntList* getModelViewSlotSources() const { return _srcMvmAttrIdx; }
    Qel::Core::zuIntList* getRestoreSlots() const { return _destRestoreAttrPtr; }
    zuCompiledTransformList* getTransformRecords() const { return _xformInfoList; }
    Qel::Attrs::zuModelViewMatrixAttrList* getModelViewList() const { return _mvmList; }
    int getMatrixObjectCount() const { return _moCount; }
    // Whether the compiled list holds bone or blend selects: it is replayed
    // with the palettes of the actor it is drawn in.
    bool isSkin() const { return _isSkin; }

    // Forgets the compiled form and the last result.
    void reset() override;
    void userConstruct() override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, compiledList);
    ZU_FIELD_HANDLE(ObjectRef, srcMvmAttrIdx);
    ZU_FIELD_HANDLE(ObjectRef, destMvmAttrPtr);
    ZU_FIELD_HANDLE(ObjectRef, instMvmAttrPtr);
    ZU_FIELD_HANDLE(ObjectRef, bRecList);
    ZU_FIELD_HANDLE(Enum, priorStateUsage);
    ZU_FIELD_HANDLE(ObjectRef, destRestoreAttrPtr);
    ZU_FIELD_HANDLE(ObjectRef, restoreAttrs);
    ZU_FIELD_HANDLE(ObjectRef, dupDefaultAttrs);
    ZU_FIELD_HANDLE(ObjectRef, mvmList);
    ZU_FIELD_HANDLE(ObjectRef, xformInfoList);
    ZU_FIELD_HANDLE(Int, moCount);
    ZU_FIELD_HANDLE(Enum, lastCompileResult);
    ZU_FIELD_HANDLE(ObjectRef, matOptStateAttr);
    ZU_FIELD_HANDLE(ObjectRef, environmentShader2List);
    ZU_FIELD_HANDLE(Bool, isSkin);

protected:
    // Appends attr, expanding nested display lists in place.
    void appendDisplayListAttr(Qel::Attrs::zuAttr* attr, const Qel::Attrs::zuAttr* skip);
    // Drops or turns into restore slots the default attributes of `stacks`.
    void processDefaultAttrs(const zuAttrStackManager* stacks);
    // Notes the slots of every recorded model-view attribute.
    void processMvms(const zuCompileTraversal* t);
    // Vertex-blend matrix lists become palettes of recorded matrix objects.
    zuCompileError convertVbmlas(const zuCompileTraversal* t);
    // Whether the traversal's palettes hold every bone and blend matrix a
    // skin's records name.
    bool palettesServe(const zuCommonTraversal* t) const;
    // Replaces slot `i` of the compiled list.
    void setSlot(int i, Qel::Attrs::zuAttr* attr) { list()->set(i, attr); }
    Qel::Attrs::zuAttrList* list() const { return _compiledList->getAttrs(); }
    void freeResources();

    // One display list holding the flat list (reference-holding: it
    // outlives the traversal that made it). Replay hands it on whole; a list
    // still held by an earlier output is copied before its slots change.
    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _compiledList;
    zuSmartPointer<Qel::Core::zuIntList> _srcMvmAttrIdx;
    // Slot indices into _compiledList.
    zuSmartPointer<Qel::Core::zuIntList> _destMvmAttrPtr;
    zuSmartPointer<Qel::Attrs::zuNonRefCountedAttrList> _instMvmAttrPtr;
    zuSmartPointer<zuBlendListRecordList> _bRecList;
    int32_t _priorStateUsage;
    zuSmartPointer<Qel::Core::zuIntList> _destRestoreAttrPtr;
    zuSmartPointer<Qel::Attrs::zuNonRefCountedAttrList> _restoreAttrs;
    zuSmartPointer<Qel::Attrs::zuAttrList> _dupDefaultAttrs;
    zuSmartPointer<Qel::Attrs::zuModelViewMatrixAttrList> _mvmList;
    zuSmartPointer<zuCompiledTransformList> _xformInfoList;
    int _moCount;
    int32_t _lastCompileResult;
    zuSmartPointer<Qel::Attrs::zuMatrixOptStateAttr> _matOptStateAttr;
    zuSmartPointer<zuEnvironmentMapShader2List> _environmentShader2List;
    bool _isSkin;
};

// The render traversal's function of compiled graphs: replays the compiled
// list, or walks the children when compilation failed.
ZU_TRAVERSAL_RETURN zuCommonTraverseCompiledGraph(zuTraversal* traversal, zuObject* graph);

} // namespace Qel::Sg
