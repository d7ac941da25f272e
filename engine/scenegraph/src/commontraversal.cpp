/*
 * Carries the state of a render walk over the scene graph and keeps the class-wide table that
 * assigns a traversal function to each node class matching a row. The table is filled as node
 * classes register, and instances pick it up when they are created or read from a file. Before a
 * walk, setup() or setVisualContext() gives the attribute stack its default and capability
 * managers. begin() then pushes the view matrix and the time, the walk pushes and pops attributes
 * on the same stack, and end() takes the first entries off again. getOutput() passes the stack to
 * the sorter, and reset() empties stack, sorter and pools for the next frame.
 */
#include <zusg/zuBumpMapShader.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuCartoonShader.h>
#include <zusg/zuActor.h>
#include <zusg/zuCompiledGraph.h>
#include <zusg/zuDOFShader.h>
#include <zusg/zuEnvironmentMapShader2.h>
#include <zusg/zuInverseKinematics.h>
#include <zusg/zuJoint.h>
#include <zusg/zuMorph.h>
#include <zusg/zuMultiResolutionMesh.h>
#include <zusg/zuMultiTextureShader.h>
#include <zusg/zuPlanarShadowShader.h>
#include <zusg/zuProjectiveShadowShader.h>
#include <zusg/zuSelectors.h>
#include <zusg/zuSelfShadowShader.h>
#include <zusg/zuTransform.h>
#include <zusg/zuShader.h>
#include <zusg/zuShader2.h>
#include <zusg/zuSkin.h>

#include <cmath>
#include <cstring>

namespace Qel::Sg {

using Qel::Attrs::zuClearAttr;
using Qel::Attrs::zuDisplayListAttr;
using Qel::Attrs::zuTimeAttr;

// Shared table: userRegister() creates it, userUnregister() releases it, and instances copy the
// pointer in userInstantiate() and postFileRead().
zuTraversalFunctionList* zuCommonTraversal::travProcs = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The render table, in order: the first row whose class the registered
// class is (or derives from) gives its function. Rows without a function
// belong to classes that bring theirs with them.
const zuCommonTraversal::TableRow kRenderTable[] = {
    {"zuActor", &zuCommonTraverseActor},
    {"zuProjectiveShadowShader", &zuCommonTraverseProjectiveShadowShader},
    {"zuSelfShadowShader", &zuCommonTraverseSelfShadowShader},
    {"zuDOFShader", &zuCommonTraverseDOFShader},
    {"zuSegment", &zuCommonTraverseSegment},
    {"zuEnvironmentMapShader2", &zuCommonTraverseEnvironmentMapShader2},
    {"zuInverseKinematicsHandle", &zuCommonTraverseInverseKinematicsHandle},
    {"zuInverseKinematicsSolver", &zuCommonTraverseInverseKinematicsSolver},
    {"zuInverseKinematicsJoint", &zuCommonTraverseInverseKinematicsJoint},
    {"zuMultiTextureShader", &zuCommonTraverseMultiTextureShader},
    {"zuMultiResolutionMeshInstance", &zuCommonTraverseMultiResolutionMeshInstance},
    {"zuCartoonShader", &zuCommonTraverseCartoonShader},
    {"zuBumpMapShader", &zuCommonTraverseBumpMapShader},
    {"zuJoint", &zuCommonTraverseJoint},
    {"zuMorphInstance", &zuCommonTraverseMorphInstance},
    {"zuMorphInstance2", &zuCommonTraverseMorphInstance2},
    {"zuLod", &zuCommonTraverseLod},
    {"zuLightStateSet", &zuCommonTraverseLightStateSet},
    {"zuLightSet", &zuCommonTraverseLightSet},
    {"zuGeometry", &zuCommonTraverseGeometry},
    {"zuPlanarShadowShader", &zuCommonTraversePlanarShadowShader},
    {"zuShader", &zuCommonTraverseShader},
    {"zuShader2", &zuCommonTraverseShader2},
    {"zuBlendMatrixSelect", &zuCommonTraverseBlendMatrixSelect},
    {"zuOverrideAttrSet", &zuCommonTraverseOverrideAttributeSet},
    {"zuAttrSet", &zuCommonTraverseAttributeSet},
    {"zuTransform", &zuCommonTraverseTransform},
    {"zuBillboard", &zuCommonTraverseBillboard},
    {"zuSwitch", &zuCommonTraverseSwitch},
    {"zuTransformRecorder", &zuCommonTraverseTransformRecorder},
    {"zuTimeTransform", &zuCommonTraverseTimeTransform},
    {"zuCompiledGraph", &zuCommonTraverseCompiledGraph},
    {"zuModelViewMatrixBoneSelect", &zuCommonTraverseModelViewMatrixBoneSelect},
    {"zuTimeSwitch", &zuCommonTraverseTimeSwitch},
};
// Derived from the array itself, so adding a row needs no second edit.
constexpr int kRenderTableRows = int(sizeof(kRenderTable) / sizeof(kRenderTable[0]));

// Byte-wise comparison of a stored lower-case name with `name` folded to
// lower case on the fly (no copy is made).
int compareLowered(const char* stored, const char* name)
{
    // Ends at the first difference or at a common terminator. A prefix sorts first: stored "arm"
    // against "Army" reaches 0 against 'y' and gives -1. The unsigned casts keep bytes above 127
    // positive, which std::tolower requires and which keeps the ordering consistent.
    for (;; ++stored, ++name) {
        unsigned char a = static_cast<unsigned char>(*stored);
        unsigned char b = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(*name)));
        if (a != b) return a < b ? -1 : 1;
        if (!a) return 0;
    }
}

// Pushes, pops and top queries of the model-view matrix all go through this handle, so they
// address the same stack.
int modelViewHandle() { return zuAttrStackManager::getAttrHandle(zuModelViewMatrixAttr::getClassMeta(), 0); }
int projectionHandle()
{
    return zuAttrStackManager::getAttrHandle(zuProjectionMatrixAttr::getClassMeta(), 0);
}

} // namespace

int zuCommonTraversal::getTableRowCount() { return kRenderTableRows; }
const zuCommonTraversal::TableRow& zuCommonTraversal::getTableRow(int i)
{
    // An index out of range yields a row with two null pointers. It is static so that the returned
    // reference outlives the call.
    static const TableRow none{nullptr, nullptr};
    return (i >= 0 && i < kRenderTableRows) ? kRenderTable[i] : none;
}

// ---- class-wide table ---------------------------------------------------------------------

void zuCommonTraversal::_registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass)
{
    // The base registration runs first, so a function from the render table is set after whatever
    // the base does for the class.
    zuTraversal::_registerClass(table, nodeClass);
    installFirstRow(table, nodeClass, kRenderTable, kRenderTableRows);
}

void zuCommonTraversal::installFirstRow(zuTraversalFunctionList* table, zuMetaObject* nodeClass,
                                        const TableRow* rows, int count)
{
    // Classes that are not nodes get no entry, and neither does anything registered before zuNode
    // itself has its meta object.
    if (!nodeClass || !zuNode::getClassMeta() || !nodeClass->isDerivedFrom(zuNode::getClassMeta())) return;
    for (int i = 0; i < count; ++i) {
        zuMetaObject* rowClass = zuMetaObject::findType(rows[i].className);
        // Rows whose class is not registered yet are skipped. As the first match wins, a row for a
        // derived class must stand before the row of its base, or the base's function would be
        // chosen.
        if (!rowClass || !nodeClass->isDerivedFrom(rowClass)) continue;
        if (rows[i].function) _setFunction(table, nodeClass, rows[i].function);
        // Stops at the match even if the row has no function. The class then keeps what it already
        // had, and a later, more general row cannot replace it.
        return;
    }
}

void zuCommonTraversal::userRegister()
{
    zuTraversalFunctionList::zezRegister();
    // The list class has to be registered before one can be instantiated. A table that already
    // exists is kept, with its entries.
    if (!travProcs) travProcs = zuTraversalFunctionList::_instantiate();
    zuAttr::zezRegister();
    Qel::Attrs::zuTextureBindAttr::zezRegister();
    zuModelViewMatrixAttr::zezRegister();
    Qel::Attrs::zuVertexBlendMatrixAttr::zezRegister();
    Qel::Attrs::zuTextureMatrixAttr::zezRegister();
    Qel::Attrs::zuVertexBlendStateAttr::zezRegister();
    Qel::Attrs::zuVertexBlendMatrixListAttr::zezRegister();
    zuAttrStackManager::zezRegister();
}

void zuCommonTraversal::zezRegisterUser()
{
    // The table must exist before the callback is installed, because class registrations can
    // arrive from then on.
    userRegister();
    zuMetaObject::registerClassRegistrationCallback(&zuCommonTraversal::registerClass);
}

void zuCommonTraversal::userUnregister()
{
    // Taken out in reverse order: first no more registrations come in, then the table goes.
    // Clearing the pointer lets a later userRegister() create a new one.
    zuMetaObject::unregisterClassRegistrationCallback(&zuCommonTraversal::registerClass);
    zuObject::release(travProcs);
    travProcs = nullptr;
}

// ---- life cycle ---------------------------------------------------------------------------

void zuCommonTraversal::userInstantiate(bool fromFile)
{
    zuTraversal::userInstantiate(fromFile);
    _travProcs = travProcs;
    _matrixOptimization->setState(false);
    _normalizeNormalsEnable->setState(true);
}

void zuCommonTraversal::userRelease() { zuTraversal::userRelease(); }

void zuCommonTraversal::postFileRead()
{
    zuTraversal::postFileRead();
    // An instance read from a file is pointed at the table of the running process.
    _travProcs = travProcs;
    // Stacks and pools start a new frame; the managers come from the
    // context again.
    _timeBuffered = false;
    // Needs both managers. If one is missing, the stack stays as it is until setup() or
    // setVisualContext() supplies them.
    if (_defaultManager && _capabilityManager) setup(_defaultManager, _capabilityManager);
}

void zuCommonTraversal::setup(zuAttrDefaultManager* defaults, zuCapabilityManager* capabilities)
{
    _defaultManager = defaults;
    _capabilityManager = capabilities;
    _attrStack->setup(zuAttr::getClassMeta(), defaults, capabilities);
}

void zuCommonTraversal::setVisualContext(zuVisualContext* vc)
{
    _vc = vc;
    if (vc) {
        bool missing = false;
        // Only missing managers are created; those already given, for instance through setup(),
        // are kept. If both were present, the stack is not set up again.
        if (!_defaultManager) {
            auto* m = Qel::Attrs::zuVisualContextAttrDefaultManager::_instantiateFromPool(getMemoryPool());
            m->setVisualContext(vc);
            _defaultManager = Qel::Core::zuAdopt(static_cast<zuAttrDefaultManager*>(m));
            missing = true;
        }
        if (!_capabilityManager) {
            auto* m = Qel::Gfx::zuVisualContextCapabilityManager::_instantiateFromPool(getMemoryPool());
            m->setVisualContext(vc);
            _capabilityManager = Qel::Core::zuAdopt(static_cast<zuCapabilityManager*>(m));
            missing = true;
        }
        if (!missing) return;
    } else {
        // Without a context both managers are replaced by generic ones, so attributes still have
        // defaults while begin() skips its drawing.
        _defaultManager = Qel::Core::zuAdopt(
            static_cast<zuAttrDefaultManager*>(Qel::Attrs::zuGenericAttrDefaultManager::_instantiate()));
        _capabilityManager = Qel::Core::zuAdopt(
            static_cast<zuCapabilityManager*>(Qel::Gfx::zuGenericCapabilityManager::_instantiate()));
    }
    setup(_defaultManager, _capabilityManager);
}

void zuCommonTraversal::reset()
{
    // Pending attribute changes go into the sorter's display list while the stack still holds
    // them; resetting the stack first would lose them.
    if (!_sorter->getOutputCreated())
        _attrStack->flushUpdateAttrsNoReset(_sorter->getDisplayList()->getAttrs());
    _timeBuffered = false;
    // The stack is reset before the pools that its matrix attributes came from. Pointers returned
    // by pushMatrix() or pushProjectionMatrix() should not be kept past this point. Segment
    // overrides, the view matrix and the projection matrix are untouched and carry over to the
    // next frame.
    _attrStack->reset();
    _sorter->reset();
    _matrixPool->reset();
    _timePool->reset();
    _blendMatrixPool->reset();
    _texMatPool->reset();
    _vertexBlendMatListPool->reset();
    _matrixObjectPool->reset();
    _projectionMatrixPool->reset();
    _blendMatricesAttrPool->reset();
    _boneMatrixPaletteList->removeAll();
    _blendMatrixPaletteList->removeAll();
    _blendMatrixPaletteLengths->removeAll();
}

zuDisplayListAttr* zuCommonTraversal::getOutput() { return _sorter->getOutput(_attrStack); }

zuNonRefCountedAttrList* zuCommonTraversal::flushUpdateAttrs()
{
    // The returned list is a member that is emptied on the next call, so callers must finish with
    // it before then.
    _flushedAttrs->removeAll();
    _attrStack->flushUpdateAttrsNoReset(_flushedAttrs);
    return _flushedAttrs;
}

// ---- walk -----------------------------------------------------------------------------------

void zuCommonTraversal::begin(zuNode*)
{
    // The default clear and projection attributes are drawn straight to the context, ahead of
    // anything the walk produces.
    if (_vc) {
        if (zuAttr* clear = _attrStack->getDefaultAttr(zuClearAttr::getClassMeta())) clear->draw(_vc);
        if (zuAttr* projection = _attrStack->getDefaultAttr(zuProjectionMatrixAttr::getClassMeta()))
            projection->draw(_vc);
    }
    // The view matrix becomes the bottom model-view entry that the rest of the walk builds on.
    pushMatrix(_viewMat);
    if (_userTimeState) pushTime(_timeLong);
    // Comes after pushTime(), so with user time on the attribute carries the pushed value.
    _defaultTimeAttr->setTime(getTimeAsLong());
    _attrStack->pushAttr(_defaultTimeAttr);
}

void zuCommonTraversal::end(zuNode*)
{
    // Pops whatever is on top, so the walk must have balanced its own pushes. _userTimeState must
    // also be the same as it was in begin(), or the time stack is left one entry off.
    popMatrix();
    if (_userTimeState) popTime();
    _attrStack->popAttr(_defaultTimeAttr);
}

int64_t zuCommonTraversal::getTimeAsLong()
{
    // A pushed time wins. Otherwise the time is fetched once and kept until reset(),
    // postFileRead() or setTimeAsLong() drops it, so nodes visited in one frame see the same
    // moment even though the global timer runs on.
    if (_timeStack->getCount()) return _timeStack->getTop();
    if (!_timeBuffered) {
        _timeLongBuf = _userTimeState ? _timeLong : Qel::Core::zuTimer::getGlobalTimeAsLong();
        _timeBuffered = true;
    }
    return _timeLongBuf;
}

void zuCommonTraversal::setTimeAsLong(int64_t t)
{
    // With times on the stack only the top entry changes, and the new value is gone once that
    // entry is popped. With an empty stack the value is stored, and getTimeAsLong() uses it only
    // while _userTimeState is on.
    if (_timeStack->getCount()) {
        _timeStack->set(_timeStack->getCount() - 1, t);
        return;
    }
    _timeBuffered = false;
    _timeLong = t;
}

// ---- view, projection and matrix stacks ------------------------------------------------------

void zuCommonTraversal::setViewMatrix(const zuMatrix44f& m)
{
    _viewMat = m;
    // A matrix that cannot be inverted leaves the identity as inverse rather than a stale or
    // partial result.
    if (_viewMatInv.invert(m) != Qel::Core::kSuccess) _viewMatInv = zuMatrix44f::identity();
}

void zuCommonTraversal::setFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Only stores the matrix; nothing is pushed or drawn here.
    _projMat.makePerspectiveProjection(left, right, bottom, top, zNear, zFar);
}

void zuCommonTraversal::setPerspective(float horizontal, float vertical, float aspect, float zNear,
                                       float zFar)
{
    float h = horizontal * kDegreesToRadians;
    float v = vertical * kDegreesToRadians;
    // Angles are in degrees, and aspect is width over height. A negative horizontal angle means it
    // is derived from the vertical one; otherwise the vertical argument is ignored. With
    // horizontal 90, aspect 2 and zNear 1, x is 1 and y is 0.5. With horizontal -1 and vertical
    // 90, x is 2 and y is 1.
    if (horizontal < 0)
        h = 2.0f * std::atan(std::tan(v / 2.0f) * aspect);
    else
        v = 2.0f * std::atan(std::tan(h / 2.0f) / aspect);
    const float x = zNear * std::tan(h / 2.0f);
    const float y = zNear * std::tan(v / 2.0f);
    setFrustum(-x, x, -y, y, zNear, zFar);
}

zuModelViewMatrixAttr* zuCommonTraversal::pushMatrix(const zuMatrix44f& m)
{
    // The attribute comes from the pool, so the caller does not release it. Each push needs one
    // matching popMatrix().
    zuModelViewMatrixAttr* a = _matrixPool->allocate();
    a->setMatrix(m);
    _attrStack->fastPushAttr(a, modelViewHandle());
    return a;
}

void zuCommonTraversal::popMatrix() { _attrStack->fastPopAttr(modelViewHandle()); }
void zuCommonTraversal::popMatrix(zuModelViewMatrixAttr* attr) { _attrStack->popAttr(attr); }

zuProjectionMatrixAttr* zuCommonTraversal::pushProjectionMatrix(const zuMatrix44f& m)
{
    zuProjectionMatrixAttr* a = _projectionMatrixPool->allocate();
    a->setMatrix(m);
    _attrStack->fastPushAttr(a, projectionHandle());
    return a;
}

void zuCommonTraversal::popProjectionMatrix() { _attrStack->fastPopAttr(projectionHandle()); }

const zuMatrix44f* zuCommonTraversal::getTopMatrix() const
{
    // Falls back to the default attribute when nothing is pushed, and gives null only if there is
    // none either. The pointer refers into the attribute itself, so it follows later changes to
    // that attribute.
    auto* a = static_cast<Qel::Attrs::zuMatrixAttr*>(_attrStack->getTopOrDefault(modelViewHandle()));
    return a ? &a->getMatrix() : nullptr;
}

const zuMatrix44f* zuCommonTraversal::getTopProjection() const
{
    auto* a = static_cast<Qel::Attrs::zuMatrixAttr*>(_attrStack->getTopOrDefault(projectionHandle()));
    return a ? &a->getMatrix() : nullptr;
}

zuModelViewMatrixAttr* zuCommonTraversal::getTopModelViewAttr() const
{
    // Asks for the stack's own top, without the fallback to the default that getTopMatrix() has.
    return static_cast<zuModelViewMatrixAttr*>(_attrStack->getTop(modelViewHandle()));
}

// ---- segment overrides ----------------------------------------------------------------------

int zuCommonTraversal::findSegmentName(const char* name) const
{
    const char* key = name ? name : "";
    // Binary search over names kept sorted in lower case; a null name counts as the empty one.
    int lo = 0, hi = _segmentOverrideNames->getCount();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = compareLowered((*_segmentOverrideNames)[mid].c_str(), key);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // A miss returns the insertion point encoded as a negative number, so that position 0 (-1)
    // differs from a hit at index 0. Looking for "Head" among "arm" and "leg" ends with lo at 1
    // and returns -2, which pushSegmentOverride() decodes back to 1.
    return -lo - 1;
}

void zuCommonTraversal::pushSegmentOverride(const char* name, zuNode* node)
{
    int at = findSegmentName(name);
    if (at < 0) {
        at = -at - 1;
        // Stored names must be in lower case, since compareLowered() folds only the name being
        // looked up.
        Qel::Core::zuStringObj lowered(name ? name : "");
        lowered.toLower();
        _segmentOverrideNames->insert(at, lowered);
        zuSmartPointer<zuNodeList> stack =
            Qel::Core::zuAdopt(zuNodeList::_instantiateFromPool(getMemoryPool()));
        // Names and stacks are parallel lists: both are inserted and removed at the same index, or
        // lookups would return another segment's stack.
        _segmentOverrideStacks->insert(at, stack);
    }
    (*_segmentOverrideStacks)[at]->append(node);
}

zuSmartPointer<zuNode> zuCommonTraversal::popSegmentOverride(const char* name)
{
    int at = findSegmentName(name);
    if (at < 0) return {};
    zuNodeList* stack = (*_segmentOverrideStacks)[at];
    // The smart pointer takes the node before the stack lets go of it, so the node survives to be
    // returned.
    zuSmartPointer<zuNode> node(stack->getLast());
    stack->pop();
    // A name is dropped with its last node. Every stored name therefore has a non-empty stack,
    // which lets the lookups call getLast() without checking the count.
    if (stack->getCount() == 0) {
        _segmentOverrideNames->remove(at);
        _segmentOverrideStacks->remove(at);
    }
    return node;
}

zuNode* zuCommonTraversal::getSegmentOverride(const char* name) const
{
    int at = findSegmentName(name);
    return at < 0 ? nullptr : (*_segmentOverrideStacks)[at]->getLast();
}

int zuCommonTraversal::getSegmentOverrideCount(const char* name) const
{
    int at = findSegmentName(name);
    return at < 0 ? 0 : (*_segmentOverrideStacks)[at]->getCount();
}

zuMetaEnum* zuCommonTraversal::getCOMMON_TRAVERSAL_FLAGMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::CommonTraversalFlag);
}

// Sixteen elements with ones at positions 0, 5, 10 and 15, the same whether read by rows or by
// columns.
#define ZUSG_IDENTITY_MATRIX setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})

// View, projection and joint base matrices start as identity, so a walk can begin before
// setViewMatrix() is called. The -1 in timeLongBuf is a filler that getTimeAsLong() overwrites
// before it sets timeBuffered.
ZU_CLASS(zuCommonTraversal, zuTraversal, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR,
         ZU_FIELD(attrStack).created().needed(), ZU_FIELD(transformStack).created().needed(), ZU_FIELD(vc),
         ZU_FIELD(capabilityManager), ZU_FIELD(defaultManager), ZU_FIELD(flushedAttrs).created().needed(),
         ZU_FIELD(sorter).created().needed(), ZU_FIELD(matrixPool).created().needed(),
         ZU_FIELD(timePool).created().needed(), ZU_FIELD(blendMatrixPool).created().needed(),
         ZU_FIELD(texMatPool).created().needed(), ZU_FIELD(vertexBlendMatListPool).created().needed(),
         ZU_FIELD(matrixObjectPool).created().needed(), ZU_FIELD(projectionMatrixPool).created().needed(),
         ZU_FIELD(viewMat).ZUSG_IDENTITY_MATRIX, ZU_FIELD(viewMatInv).ZUSG_IDENTITY_MATRIX,
         ZU_FIELD(modeMask).setEnum(&zuCommonTraversal::getCOMMON_TRAVERSAL_FLAGMetaEnum),
         ZU_FIELD(matrixOptimization).created().needed(), ZU_FIELD(normalizeNormalsEnable).created().needed(),
         ZU_FIELD(timeStack).created().needed(), ZU_FIELD(matrixObjectList).created().runTime(),
         ZU_FIELD(timeLongBuf).setDefault(int64_t(-1)).runTime(), ZU_FIELD(timeBuffered).runTime(),
         ZU_FIELD(boneMatrixPaletteList).created().runTime(),
         ZU_FIELD(blendMatrixPaletteList).created().runTime(),
         ZU_FIELD(blendMatrixPaletteLengths).created().runTime(),
         ZU_FIELD(segmentOverrideNames).created().runTime(),
         ZU_FIELD(segmentOverrideStacks).created().runTime(),
         ZU_FIELD(blendMatricesAttrPool).created().runTime(), ZU_FIELD(projMat).ZUSG_IDENTITY_MATRIX,
         ZU_FIELD(defaultTimeAttr).created().needed(), ZU_FIELD(jointChainCount).runTime(),
         ZU_FIELD(jointMvmBase).ZUSG_IDENTITY_MATRIX.runTime(),
         ZU_FIELD(jointMvmInverseBase).ZUSG_IDENTITY_MATRIX.runTime(),
         ZU_FIELD(jointGraphRootTraversed).runTime())

#undef ZUSG_IDENTITY_MATRIX

} // namespace Qel::Sg
