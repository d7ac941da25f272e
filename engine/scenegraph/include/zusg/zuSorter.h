// The sorter turns the geometries of a render traversal into one display
// list per frame. In immediate order a geometry's state changes and
// drawables go straight into the list; otherwise they are captured in a
// render package (the full non-default state at that moment plus the
// drawables), which getOutput sorts (by texture binding or distance),
// reduces to the minimal state changes between neighbours and assembles:
// lights, first packages, the immediate part, opaque packages, transparent
// packages, the return to the default state, the default clear attribute.
//
// Distances are squared eye distances of the bound centres. Both distance
// sorts draw the farthest package first: SORT_OPAQUE_DISTANCE_FTB too,
// whatever its name says (kept as the engine has always drawn it).
#pragma once

#include <zusg/zuAttrSet.h>
#include <zusg/zuAttrStack.h>

namespace Qel::Sg {

class zuRenderPackage;

class zuRenderPackageList : public Qel::Core::zuTNonRefCountedObjectList<zuRenderPackage> {
    ZU_DECLARE_CLASS(zuRenderPackageList)
};

class zuRenderPackage : public zuObject {
    ZU_DECLARE_CLASS(zuRenderPackage)
public:
    // Captures the state (every non-default attribute), the texture key and
    // the geometry's drawables.
    void build(zuGeometry* geometry, zuAttrStackManager* manager);
    // Applies the state, then the drawables.
    void draw(zuVisualContext* vc) const;
    int getVertexCount() const;
    float getDistance() const { return _distance; }
    void setDistance(float d) { _distance = d; }
    zuNonRefCountedAttrList* getStateAttrs() const { return _cachedStateAttrs; }
    void setStateAttrs(zuNonRefCountedAttrList* l) { _cachedStateAttrs = l; }
    zuNonRefCountedAttrList* getGeometryAttrs() const { return _geomAttrs; }
    zuRenderPackageList* getSubPackages() const { return _theMass; }
    // The texture binding in force when the package was built (null: none).
    const void* getSortingKey() const { return _sortingCache; }

    void userInstantiate(bool fromFile) override;
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, stateAttrs);
    ZU_FIELD_HANDLE(ObjectRef, cachedStateAttrs);
    ZU_FIELD_HANDLE(ObjectRef, geomAttrs);
    ZU_FIELD_HANDLE(RawRef, sortingCache);
    ZU_FIELD_HANDLE(Float, distance);
    ZU_FIELD_HANDLE(ObjectRef, theMass);

    zuSmartPointer<zuNonRefCountedAttrList> _stateAttrs;
    zuNonRefCountedAttrList* _cachedStateAttrs;
    zuSmartPointer<zuNonRefCountedAttrList> _geomAttrs;
    const void* _sortingCache;
    float _distance;
    zuSmartPointer<zuRenderPackageList> _theMass;
    // Not persistent: the package has sub-packages (read without touching
    // the sub-package list).
    bool _isCompound;
};

class zuRenderPackagePool : public zuTObjectPool<zuRenderPackage> {
    ZU_DECLARE_CLASS(zuRenderPackagePool)
};

class zuSorter : public zuObject {
    ZU_DECLARE_CLASS(zuSorter)
public:
    enum SORTER_MODE {
        START_BIT = 0,
        PACKAGE_TRANSPARENT = 1,
        PACKAGE_OPAQUE = 2,
        SORT_TRANSPARENT = 1,
        SORT_TRANSPARENT_DISTANCE = 4,
        SORT_TRANSPARENT_TEXTURE = 8,
        // Farthest first, like the transparent distance sort.
        SORT_OPAQUE_DISTANCE_FTB = 16,
        SORT_OPAQUE_TEXTURE = 32,
        SORT_OPAQUE_TEXTURE_DISTANCE_FTB = 64,
        SORT_OPAQUE = 112,
        REQUIRE_OPAQUE_RENDER_PACKAGE = 114,
        REQUIRE_TRANSPARENT_RENDER_PACKAGE = 13,
        REQUIRE_RENDER_PACKAGE = 127,
        REQUIRE_OPAQUE_DISTANCE = 80,
        REQUIRE_TRANSPARENT_DISTANCE = 4,
        REQUIRE_DISTANCE = 84,
        FORCE_TEXTURE_PAGING = 128,
        END_BIT = 128,
    };
    enum TRANSPARENCY_DRAW_MODE {
        TRANSPARENCY_DRAW_DEFAULT = 0,
        TRANSPARENCY_DRAW_NO_DEPTH_WRITE = 1,
        TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK = 2,
    };
    static zuMetaEnum* getSORTER_MODEMetaEnum();
    static zuMetaEnum* getTRANSPARENCY_DRAW_MODEMetaEnum();

    // ---- virtual operations, in slot order ----
    // Sorts, reduces and assembles the frame's list; later calls in the
    // same frame answer the same list.
    virtual Qel::Attrs::zuDisplayListAttr* getOutput(zuAttrStackManager* manager);
    // Empties the frame's lists and rewinds the package pool.
    virtual void reset();

    // ---- settings ----
    void setMode(int bits) { _mode |= bits; }
    void setMode(int bits, bool on) { on ? setMode(bits) : clearMode(bits); }
    void clearMode(int bits) { _mode &= ~bits; }
    int getMode(int bits) const { return _mode & bits; }
    int getMode() const { return _mode; }
    void setTransparencyDrawMode(int mode) { _transparencyDrawMode = mode; }
    int getTransparencyDrawMode() const { return _transparencyDrawMode; }
    void setUseZSort(bool on) { _useZSort = on; }
    bool getUseZSort() const { return _useZSort; }
    void setForceNoSeparate(bool on) { _forceNoSeparate = on; }
    bool getForceNoSeparate() const { return _forceNoSeparate; }
    void setPrintOutputState(bool on) { _printOutputState = on; }
    bool getPrintOutputState() const { return _printOutputState; }
    bool getOutputCreated() const { return _outputCreated; }

    // ---- input ----
    // Null geometry: flushes pending state changes only.
    void addGeometry(zuGeometry* geometry, zuAttrStackManager* manager);
    // The top model-view attribute and the light set's lights go to the
    // light part of the output.
    void addLightSet(zuLightSet* lightSet, zuAttrStackManager* manager);
    void flushRenderPackage(zuAttrStackManager* manager) { addGeometry(_emptyGeometry, manager); }
    void flushAttr(zuAttr* attr, zuAttrStackManager* manager);
    void resetAttrForRenderPackage(zuAttrStackManager* manager, zuMetaObject* attrClass);
    void beginCompoundRenderPackage(bool transparent, bool first);
    void endCompoundRenderPackage();
    void appendAttr(zuAttr* attr) { _dlist->append(attr); }
    void appendAttrs(const Qel::Core::zuObjectListBase* attrs);
    void appendAttrs(zuAttr* const* attrs, int count);
    void appendOpaqueRenderPackage(zuRenderPackage* p) { _opaquePackages->append(p); }
    void appendTransparentPackages(zuRenderPackage* p) { _transpPackages->append(p); }
    // The manager's pending changes go into the output.
    void closeDisplayList(zuAttrStackManager* manager);

    // ---- output ----
    Qel::Attrs::zuDisplayListAttr* getDisplayList() const { return _dlist; }
    Qel::Attrs::zuDisplayListAttr* getLightAttrs() const { return _lightAttrs; }
    zuRenderPackageList* getOpaqueRenderPackages() const { return _opaquePackages; }
    zuRenderPackageList* getTransparentRenderPackages() const { return _transpPackages; }
    zuRenderPackageList* getFirstRenderPackages() const { return _firstPackages; }
    zuRenderPackagePool* getRenderPackagePool() const { return _renderPackagePool; }
    Qel::Core::zuIntList* getOpaquePackageIndices() const { return _opaquePackageIndices; }

    // ---- sorting steps of getOutput ----
    // Texture order (ascending key) over the opaque index list.
    void quickSortCompareCachedValue();
    void internalQuickSortCompareCachedValue(int low, int high);
    void bubbleSortCompareCachedValue();
    // Writes the packages' state changes (only what differs from the
    // current state) and drawables, in index order, into `out`.
    void sequentialStateReduce(const zuRenderPackageList* packages, const Qel::Core::zuIntList* order,
                               Qel::Attrs::zuDisplayListAttr* out, zuAttrStackManager* manager);

    void userInstantiate(bool fromFile) override;
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, dlist);
    ZU_FIELD_HANDLE(Int, mode);
    ZU_FIELD_HANDLE(ObjectRef, renderPackagePool);
    ZU_FIELD_HANDLE(ObjectRef, tmpAttrs);
    ZU_FIELD_HANDLE(ObjectRef, transpPackages);
    ZU_FIELD_HANDLE(ObjectRef, opaquePackages);
    ZU_FIELD_HANDLE(ObjectRef, firstPackages);
    ZU_FIELD_HANDLE(ObjectRef, lightAttrs);
    ZU_FIELD_HANDLE(ObjectRef, firstAttrs);
    ZU_FIELD_HANDLE(ObjectRef, transpAttrs);
    ZU_FIELD_HANDLE(ObjectRef, opaqueAttrs);
    ZU_FIELD_HANDLE(ObjectRef, firstPackageIndices);
    ZU_FIELD_HANDLE(ObjectRef, transpPackageIndices);
    ZU_FIELD_HANDLE(ObjectRef, opaquePackageIndices);
    ZU_FIELD_HANDLE(ObjectRef, depthWriteDisable);
    ZU_FIELD_HANDLE(ObjectRef, cullFaceFront);
    ZU_FIELD_HANDLE(ObjectRef, cullFaceBack);
    ZU_FIELD_HANDLE(Enum, transparencyDrawMode);
    ZU_FIELD_HANDLE(ObjectRef, emptyRenderPackage);
    ZU_FIELD_HANDLE(ObjectRef, emptyRenderPackageList);
    ZU_FIELD_HANDLE(ObjectRef, emptyRenderPackageIndices);
    ZU_FIELD_HANDLE(ObjectRef, lastEmptyRenderPackageAttrs);
    ZU_FIELD_HANDLE(ObjectRef, firstEmptyRenderPackageAttrs);
    ZU_FIELD_HANDLE(ObjectRef, emptyGeometry);
    ZU_FIELD_HANDLE(ObjectRef, curList);
    ZU_FIELD_HANDLE(ObjectRef, prevList);
    ZU_FIELD_HANDLE(Bool, isCompoundPackageOpen);
    ZU_FIELD_HANDLE(Bool, isCompoundPackageTransparent);
    ZU_FIELD_HANDLE(Bool, isCompoundPackageFirst);
    ZU_FIELD_HANDLE(ObjectRef, compoundPackage);
    ZU_FIELD_HANDLE(Int, compoundPackageNestCount);
    ZU_FIELD_HANDLE(ObjectRef, cachedPackage);
    ZU_FIELD_HANDLE(Bool, outputCreated);
    ZU_FIELD_HANDLE(Bool, useZSort);
    ZU_FIELD_HANDLE(Bool, forceNoSeparate);
    ZU_FIELD_HANDLE(Bool, printOutputState);

protected:
    zuRenderPackage* allocateRenderPackage();
    void setUpFrameLayout();
    void reduceOne(zuRenderPackage* p, const zuNonRefCountedAttrList*& previousState,
                   Qel::Core::zuObjectListBase* out, zuAttrStackManager* manager);
    void reduceInto(const zuRenderPackageList* packages, const Qel::Core::zuIntList* order,
                    Qel::Core::zuObjectListBase* out, zuAttrStackManager* manager);
    void orderOpaquePackages();
    // Farthest first (ties in list order), over contiguous keys.
    void sortByDistance(Qel::Core::zuIntList* order, const zuRenderPackageList* packages);
    void orderTransparentPackages();
    void writeTransparentPackages(zuAttrStackManager* manager);

    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _dlist;
    int _mode;
    zuSmartPointer<zuRenderPackagePool> _renderPackagePool;
    zuSmartPointer<zuNonRefCountedAttrList> _tmpAttrs;
    zuSmartPointer<zuRenderPackageList> _transpPackages;
    zuSmartPointer<zuRenderPackageList> _opaquePackages;
    zuSmartPointer<zuRenderPackageList> _firstPackages;
    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _lightAttrs;
    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _firstAttrs;
    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _transpAttrs;
    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _opaqueAttrs;
    zuSmartPointer<Qel::Core::zuIntList> _firstPackageIndices;
    zuSmartPointer<Qel::Core::zuIntList> _transpPackageIndices;
    zuSmartPointer<Qel::Core::zuIntList> _opaquePackageIndices;
    zuSmartPointer<Qel::Attrs::zuDepthWriteStateAttr> _depthWriteDisable;
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _cullFaceFront;
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _cullFaceBack;
    int32_t _transparencyDrawMode;
    zuSmartPointer<zuRenderPackage> _emptyRenderPackage;
    zuSmartPointer<zuRenderPackageList> _emptyRenderPackageList;
    zuSmartPointer<Qel::Core::zuIntList> _emptyRenderPackageIndices;
    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _lastEmptyRenderPackageAttrs;
    zuSmartPointer<Qel::Attrs::zuDisplayListAttr> _firstEmptyRenderPackageAttrs;
    zuSmartPointer<zuGeometry> _emptyGeometry;
    zuSmartPointer<Qel::Core::zuIntList> _curList;
    zuSmartPointer<Qel::Core::zuIntList> _prevList;
    bool _isCompoundPackageOpen;
    bool _isCompoundPackageTransparent;
    bool _isCompoundPackageFirst;
    zuSmartPointer<zuRenderPackage> _compoundPackage;
    int _compoundPackageNestCount;
    zuRenderPackage* _cachedPackage;
    bool _outputCreated;
    bool _useZSort;
    bool _forceNoSeparate;
    bool _printOutputState;
    // Not persistent: distance-and-index keys of the distance sorts, kept
    // between frames.
    zuSmartPointer<Qel::Core::zuLongList> _sortKeys;
    // Not persistent: the compound packages closed this frame (the only
    // pooled packages with sub-packages to empty at reset).
    zuSmartPointer<zuRenderPackageList> _closedCompounds;
};

// Appends the drawables of a geometry node: its geometry set when it uses a
// render list (the set takes the node's attributes when it has none),
// otherwise each of its attributes in order.
void zuAppendGeometryDrawables(zuGeometry* geometry, Qel::Core::zuObjectListBase* out);

} // namespace Qel::Sg
