// The render traversal: walks a graph with a stack of render attributes,
// the view and projection matrices, one traversal time per walk, the matrix
// palettes of skinned geometry and the segment overrides of actors, and
// hands every visible geometry with its state to a sorter, whose output is
// the frame's display list.
//
// Per frame: reset, apply(root), getOutput. Pooled attributes handed out
// during a walk stay valid until the next reset. One traversal walks one
// graph on one thread at a time; the class's function table is shared by
// every render traversal (setFunction changes it for all of them).
#pragma once

#include <zusg/zuSorter.h>
#include <zusg/zuTransform.h>
#include <zusg/zuTraversal.h>

namespace Qel::Sg {

using Qel::Attrs::zuModelViewMatrixAttr;
using Qel::Attrs::zuProjectionMatrixAttr;

class zuCommonTraversal : public zuTraversal {
    ZU_DECLARE_CLASS(zuCommonTraversal)
public:
    enum COMMON_TRAVERSAL_FLAG {
        START_BIT = 0,
        TEX0 = 1,
        TEX1 = 2,
        TEX2 = 4,
        TEX3 = 8,
        TEX4 = 16,
        TEX5 = 32,
        TEX6 = 64,
        TEX7 = 128,
        ALL_TEX = 255,
        TIME_UPDATE_ONLY = 256,
        END_BIT = 8,
    };
    static zuMetaEnum* getCOMMON_TRAVERSAL_FLAGMetaEnum();

    // ---- virtual operations added after zuTraversal's, in slot order ----
    // Creates the context's default and capability managers (generic ones
    // without a context) and sets up the attribute stacks.
    virtual void setVisualContext(zuVisualContext* vc);
    virtual void setSorter(zuSorter* sorter) { _sorter = sorter; }
    virtual Qel::Attrs::zuDisplayListAttr* getOutput();
    virtual void reset();
    virtual void pushTime(int64_t t) { _timeStack->push(t); }
    virtual void popTime()
    {
        if (_timeStack->getCount()) _timeStack->pop();
    }

    void begin(zuNode* root) override;
    void end(zuNode* root) override;
    // The top of the time stack, else the time sampled once per walk.
    int64_t getTimeAsLong() override;
    void setTimeAsLong(int64_t t) override;

    // ---- view and projection ----
    void setViewMatrix(const zuMatrix44f& m);
    const zuMatrix44f& getViewMatrix() const { return _viewMat; }
    const zuMatrix44f& getInverseViewMatrix() const { return _viewMatInv; }
    void setProjectionMatrix(const zuMatrix44f& m) { _projMat = m; }
    const zuMatrix44f& getProjectionMatrix() const { return _projMat; }
    void setFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // Angles in degrees; a negative horizontal angle is derived from the
    // vertical one, otherwise the vertical from the horizontal.
    void setPerspective(float horizontal, float vertical, float aspect, float zNear, float zFar);

    // ---- matrix stacks ----
    zuModelViewMatrixAttr* pushMatrix(const zuMatrix44f& m);
    void popMatrix();
    void popMatrix(zuModelViewMatrixAttr* attr);
    zuProjectionMatrixAttr* pushProjectionMatrix(const zuMatrix44f& m);
    void popProjectionMatrix();
    // The visible matrix of the stack (override, top, default).
    const zuMatrix44f* getTopMatrix() const;
    const zuMatrix44f* getTopProjection() const;
    // The top entry alone (null on an empty stack).
    zuModelViewMatrixAttr* getTopModelViewAttr() const;

    // ---- modes ----
    void setMode(int bits) { _modeMask |= bits; }
    void setMode(int bits, bool on) { on ? setMode(bits) : clearMode(bits); }
    void clearMode(int bits) { _modeMask &= ~bits; }
    int getMode(int bits) const { return _modeMask & bits; }
    int getMode() const { return _modeMask; }

    // ---- time ----
    Qel::Core::zuLongStack* getTimeStack() const { return _timeStack; }

    // ---- output and managers ----
    zuSorter* getSorter() const { return _sorter; }
    // The attribute changes since the last flush (not reset).
    zuNonRefCountedAttrList* flushUpdateAttrs();
    zuVisualContext* getVisualContext() const { return _vc; }
    void setup(zuAttrDefaultManager* defaults, zuCapabilityManager* capabilities);
    zuAttrDefaultManager* getDefaultManager() const { return _defaultManager; }
    void setDefaultManager(zuAttrDefaultManager* m) { _defaultManager = m; }
    zuCapabilityManager* getCapabilityManager() const { return _capabilityManager; }
    void setCapabilityManager(zuCapabilityManager* m) { _capabilityManager = m; }
    zuAttrStackManager* getAttrStackManager() const { return _attrStack; }

    // ---- palettes ----
    // `length` is the number of bones of the palette, -1 when not known.
    void pushBoneMatrixPalette(zuMatrix44f* palette, int length = -1)
    {
        _boneMatrixPaletteList->push(palette);
        if (!_boneMatrixPaletteLengths)
            _boneMatrixPaletteLengths = Qel::Core::zuAdopt(Qel::Core::zuIntList::_instantiate());
        // Without room the palette's length is not known (-1).
        if (_boneMatrixPaletteLengths->setCount(_boneMatrixPaletteList->getCount() - 1))
            _boneMatrixPaletteLengths->push(length);
    }
    void popBoneMatrixPalette()
    {
        if (_boneMatrixPaletteList->getCount()) _boneMatrixPaletteList->pop();
    }
    // The bone count given with the current bone palette, -1 when none was.
    int getCurrentBoneMatrixPaletteLength() const
    {
        const int n = _boneMatrixPaletteList->getCount();
        return n && _boneMatrixPaletteLengths && _boneMatrixPaletteLengths->getCount() >= n
                   ? (*_boneMatrixPaletteLengths)[n - 1]
                   : -1;
    }
    zuMatrix44f* getCurrentBoneMatrixPalette() const
    {
        return _boneMatrixPaletteList->getCount()
                   ? static_cast<zuMatrix44f*>(_boneMatrixPaletteList->getTop())
                   : nullptr;
    }
    void pushBlendMatrixPalette(zuMatrix44f* palette, int length)
    {
        _blendMatrixPaletteList->push(palette);
        _blendMatrixPaletteLengths->push(length);
    }
    void popBlendMatrixPalette()
    {
        if (!_blendMatrixPaletteList->getCount()) return;
        _blendMatrixPaletteList->pop();
        _blendMatrixPaletteLengths->pop();
    }
    zuMatrix44f* getCurrentBlendMatrixPalette() const
    {
        return _blendMatrixPaletteList->getCount()
                   ? static_cast<zuMatrix44f*>(_blendMatrixPaletteList->getTop())
                   : nullptr;
    }
    int getCurrentBlendMatrixPaletteLength() const
    {
        return _blendMatrixPaletteLengths->getCount() ? _blendMatrixPaletteLengths->getTop() : -1;
    }
    Qel::Core::zuPointerList* getBoneMatrixPaletteList() const { return _boneMatrixPaletteList; }
    Qel::Core::zuPointerList* getBlendMatrixPaletteList() const { return _blendMatrixPaletteList; }

    // ---- joint chains ----
    void setJointChainCount(int n) { _jointChainCount = n; }
    int getJointChainCount() const { return _jointChainCount; }
    void incrementJointChainCount() { ++_jointChainCount; }
    void decrementJointChainCount() { --_jointChainCount; }
    void setJointMvmBase(const zuMatrix44f& m) { _jointMvmBase = m; }
    const zuMatrix44f& getJointMvmBase() const { return _jointMvmBase; }
    void setJointMvmInverseBase(const zuMatrix44f& m) { _jointMvmInverseBase = m; }
    const zuMatrix44f& getJointMvmInverseBase() const { return _jointMvmInverseBase; }
    void setJointGraphRootTraversed(bool on) { _jointGraphRootTraversed = on; }
    bool getJointGraphRootTraversed() const { return _jointGraphRootTraversed; }

    // ---- segment overrides (names compared lower-cased, byte by byte) ----
    void pushSegmentOverride(const char* name, zuNode* node);
    // The node removed from the top of the name's stack (reference held),
    // or null when the name has none.
    zuSmartPointer<zuNode> popSegmentOverride(const char* name);
    zuNode* getSegmentOverride(const char* name) const;
    int getSegmentOverrideCount(const char* name) const;

    // ---- pools and state attributes ----
    zuModelViewMatrixAttrPool* getModelViewMatrixAttrPool() const { return _matrixPool; }
    zuTimeAttrPool* getTimeAttrPool() const { return _timePool; }
    zuVertexBlendMatrixAttrPool* getVertexBlendMatrixAttrPool() const { return _blendMatrixPool; }
    zuTextureMatrixAttrPool* getTextureMatrixAttrPool() const { return _texMatPool; }
    zuVertexBlendMatrixListAttrPool* getVertexBlendMatrixListAttrPool() const
    {
        return _vertexBlendMatListPool;
    }
    zuMatrixObjectPool* getMatrixObjectPool() const { return _matrixObjectPool; }
    zuProjectionMatrixAttrPool* getProjectionMatrixAttrPool() const { return _projectionMatrixPool; }
    zuBlendMatricesAttrPool* getBlendMatricesAttrPool() const { return _blendMatricesAttrPool; }
    Qel::Attrs::zuMatrixOptStateAttr* getMatrixOptAttr() const { return _matrixOptimization; }
    Qel::Attrs::zuNormalizeNormalsStateAttr* getNormalizeNormalsEnable() const
    {
        return _normalizeNormalsEnable;
    }
    Qel::Utils::zuNonRefCountedMatrixObjectList* getMatrixObjectList() const { return _matrixObjectList; }

    // ---- class-wide table ----
    // Base rule, then the first row of the render table whose class the
    // new class is (or derives from).
    static void _registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass);
    static void registerClass(zuMetaObject* nodeClass) { _registerClass(travProcs, nodeClass); }
    static zuTraversalFunctionList* _getTraversalFunctions() { return travProcs; }
    static void _setTraversalFunctions(zuTraversalFunctionList* table) { travProcs = table; }
    // The render table: class names with their functions, in order (null
    // for rows whose functions come with their classes).
    struct TableRow {
        const char* className;
        zuTraversalFunction function;
    };
    static int getTableRowCount();
    static const TableRow& getTableRow(int i);
    // Installs the function of the first row whose class the node class is
    // (or derives from); a row without a function leaves the entry as it is.
    static void installFirstRow(zuTraversalFunctionList* table, zuMetaObject* nodeClass, const TableRow* rows,
                                int count);

    static void userRegister();
    static void zezRegisterUser();
    static void userUnregister();
    static void _classDestructor() { userUnregister(); }
    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, attrStack);
    ZU_FIELD_HANDLE(ObjectRef, transformStack);
    ZU_FIELD_HANDLE(ObjectRef, vc);
    ZU_FIELD_HANDLE(ObjectRef, capabilityManager);
    ZU_FIELD_HANDLE(ObjectRef, defaultManager);
    ZU_FIELD_HANDLE(ObjectRef, flushedAttrs);
    ZU_FIELD_HANDLE(ObjectRef, sorter);
    ZU_FIELD_HANDLE(ObjectRef, matrixPool);
    ZU_FIELD_HANDLE(ObjectRef, timePool);
    ZU_FIELD_HANDLE(ObjectRef, blendMatrixPool);
    ZU_FIELD_HANDLE(ObjectRef, texMatPool);
    ZU_FIELD_HANDLE(ObjectRef, vertexBlendMatListPool);
    ZU_FIELD_HANDLE(ObjectRef, matrixObjectPool);
    ZU_FIELD_HANDLE(ObjectRef, projectionMatrixPool);
    ZU_FIELD_HANDLE(Matrix44f, viewMat);
    ZU_FIELD_HANDLE(Matrix44f, viewMatInv);
    ZU_FIELD_HANDLE(Int, modeMask);
    ZU_FIELD_HANDLE(ObjectRef, matrixOptimization);
    ZU_FIELD_HANDLE(ObjectRef, normalizeNormalsEnable);
    ZU_FIELD_HANDLE(ObjectRef, timeStack);
    ZU_FIELD_HANDLE(ObjectRef, matrixObjectList);
    ZU_FIELD_HANDLE(Long, timeLongBuf);
    ZU_FIELD_HANDLE(Bool, timeBuffered);
    ZU_FIELD_HANDLE(ObjectRef, boneMatrixPaletteList);
    ZU_FIELD_HANDLE(ObjectRef, blendMatrixPaletteList);
    ZU_FIELD_HANDLE(ObjectRef, blendMatrixPaletteLengths);
    ZU_FIELD_HANDLE(ObjectRef, segmentOverrideNames);
    ZU_FIELD_HANDLE(ObjectRef, segmentOverrideStacks);
    ZU_FIELD_HANDLE(ObjectRef, blendMatricesAttrPool);
    ZU_FIELD_HANDLE(Matrix44f, projMat);
    ZU_FIELD_HANDLE(ObjectRef, defaultTimeAttr);
    ZU_FIELD_HANDLE(Int, jointChainCount);
    ZU_FIELD_HANDLE(Matrix44f, jointMvmBase);
    ZU_FIELD_HANDLE(Matrix44f, jointMvmInverseBase);
    ZU_FIELD_HANDLE(Bool, jointGraphRootTraversed);

protected:
    // Index of the lower-cased name, or -(insertion point) - 1.
    int findSegmentName(const char* lowerName) const;

    zuSmartPointer<zuAttrStackManager> _attrStack;
    // Carried with the traversal; the operations here do not use it.
    zuSmartPointer<zuTransformStack> _transformStack;
    zuSmartPointer<zuVisualContext> _vc;
    zuSmartPointer<zuCapabilityManager> _capabilityManager;
    zuSmartPointer<zuAttrDefaultManager> _defaultManager;
    zuSmartPointer<zuNonRefCountedAttrList> _flushedAttrs;
    zuSmartPointer<zuSorter> _sorter;
    zuSmartPointer<zuModelViewMatrixAttrPool> _matrixPool;
    zuSmartPointer<zuTimeAttrPool> _timePool;
    zuSmartPointer<zuVertexBlendMatrixAttrPool> _blendMatrixPool;
    zuSmartPointer<zuTextureMatrixAttrPool> _texMatPool;
    zuSmartPointer<zuVertexBlendMatrixListAttrPool> _vertexBlendMatListPool;
    zuSmartPointer<zuMatrixObjectPool> _matrixObjectPool;
    zuSmartPointer<zuProjectionMatrixAttrPool> _projectionMatrixPool;
    zuMatrix44f _viewMat;
    zuMatrix44f _viewMatInv;
    int _modeMask;
    zuSmartPointer<Qel::Attrs::zuMatrixOptStateAttr> _matrixOptimization;
    zuSmartPointer<Qel::Attrs::zuNormalizeNormalsStateAttr> _normalizeNormalsEnable;
    zuSmartPointer<Qel::Core::zuLongStack> _timeStack;
    zuSmartPointer<Qel::Utils::zuNonRefCountedMatrixObjectList> _matrixObjectList;
    int64_t _timeLongBuf;
    bool _timeBuffered;
    zuSmartPointer<Qel::Core::zuPointerList> _boneMatrixPaletteList;
    zuSmartPointer<Qel::Core::zuPointerList> _blendMatrixPaletteList;
    zuSmartPointer<Qel::Core::zuIntList> _blendMatrixPaletteLengths;
    // Bone counts beside _boneMatrixPaletteList (run-time, made on first use).
    zuSmartPointer<Qel::Core::zuIntList> _boneMatrixPaletteLengths;
    zuSmartPointer<Qel::Core::zuStringObjList> _segmentOverrideNames;
    zuSmartPointer<zuNodeListList> _segmentOverrideStacks;
    zuSmartPointer<zuBlendMatricesAttrPool> _blendMatricesAttrPool;
    zuMatrix44f _projMat;
    zuSmartPointer<Qel::Attrs::zuTimeAttr> _defaultTimeAttr;
    int _jointChainCount;
    zuMatrix44f _jointMvmBase;
    zuMatrix44f _jointMvmInverseBase;
    bool _jointGraphRootTraversed;

private:
    static zuTraversalFunctionList* travProcs;
};

// ---- render-traversal functions of the node classes of this library ----
ZU_TRAVERSAL_RETURN zuCommonTraverseSegment(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseLod(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseLightStateSet(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseLightSet(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseGeometry(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseOverrideAttributeSet(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseAttributeSet(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseBillboard(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
