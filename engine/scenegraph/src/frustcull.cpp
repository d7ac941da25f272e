/*
 * Culls scene nodes against the view frustum while they are rendered. The class-wide table maps
 * node types to functions; the usual one tests the node's bound in clip space, then skips the
 * node, renders it, or renders its subgraph with the plain render table so that nothing below is
 * tested again. The clip matrix is modelview times projection, cached on the traversal and rebuilt
 * when either changes. userRegister has to run before instances are made, since they copy the
 * table pointer.
 */
#include <zusg/zuFrustCullTraversal.h>

#include <cstring>

namespace Qel::Sg {

using Qel::Math::zuAABox;
using Qel::Math::zuVec4f;

zuTraversalFunctionList* zuFrustCullTraversal::travProcs = nullptr;

namespace {

int modelViewHandle() { return zuAttrStackManager::getAttrHandle(zuModelViewMatrixAttr::getClassMeta(), 0); }
int projectionHandle()
{
    return zuAttrStackManager::getAttrHandle(zuProjectionMatrixAttr::getClassMeta(), 0);
}

const zuMatrix44f* visibleMatrix(const zuAttrStackManager* stacks, int handle)
{
    auto* a = static_cast<Qel::Attrs::zuMatrixAttr*>(stacks->getTopOrDefault(handle));
    return a ? &a->getMatrix() : nullptr;
}

bool sameValue(const zuMatrix44f& a, const zuMatrix44f& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

// Bits of the six clip planes a clip-space point lies inside.
inline unsigned planeCode(float x, float y, float z, float w)
{
    // The comparisons are strict, so a point on a plane is not inside it. For (0.5, 0, 2, 1) only
    // z < w fails, which gives 31. With w at or below zero no point can have all six bits.
    return unsigned(x > -w) | unsigned(x < w) << 1 | unsigned(y > -w) << 2 | unsigned(y < w) << 3 |
           unsigned(z > -w) << 4 | unsigned(z < w) << 5;
}

constexpr unsigned kAllPlanes = 63;

} // namespace

// ---- box classification ------------------------------------------------------------------

int zuFrustCullTraversal::testBox(const zuVec3f& min, const zuVec3f& max, const zuMatrix44f& m,
                                  float outerFactor)
{
    // Corner (0,0,0) and the three edge vectors in clip space; every corner
    // is the first plus a choice of the edges.
    const zuVec3f e = max - min;
    // Points are row vectors and row 3 holds the translation, so an edge needs one scaled matrix
    // row and no translation. Corner 5 (binary 101) is then base + ex + ez.
    float base[4], ex[4], ey[4], ez[4];
    for (int c = 0; c < 4; ++c) {
        base[c] = min.x * m.m[0][c] + min.y * m.m[1][c] + min.z * m.m[2][c] + m.m[3][c];
        ex[c] = e.x * m.m[0][c];
        ey[c] = e.y * m.m[1][c];
        ez[c] = e.z * m.m[2][c];
    }
    float corner[8][4];
    for (int i = 0; i < 8; ++i) {
        // Corner order (0,0,0), (0,0,z), (0,y,0), (0,y,z), (x,0,0), ...
        const float fx = (i & 4) ? 1.f : 0.f, fy = (i & 2) ? 1.f : 0.f, fz = (i & 1) ? 1.f : 0.f;
        for (int c = 0; c < 4; ++c) corner[i][c] = base[c] + fx * ex[c] + fy * ey[c] + fz * ez[c];
    }
    unsigned behind = 0, any = 0, all = kAllPlanes;
    for (const auto& p : corner) {
        behind += unsigned(std::signbit(p[3]));
        const unsigned code = planeCode(p[0], p[1], p[2], p[3]);
        any |= code;
        all &= code;
    }
    if (behind == 8) return kBoxOutside;
    // A bit missing from any means that all eight corners lie outside that one plane, so the box
    // cannot reach into the frustum. A box that misses the frustum only diagonally, past several
    // planes, is not caught here and gets drawn.
    if (any != kAllPlanes) return kBoxOutside;
    if (all == kAllPlanes) return kBoxInside;
    if (outerFactor == 1.0f) return kBoxCrossing;
    // Shrinking x, y and z but not w tests against a frustum enlarged by the outer scale. With a
    // scale of 1.25 the factor is 0.8, so a corner at x = 1.1, w = 1 becomes 0.88 and counts as
    // inside.
    unsigned outer = kAllPlanes;
    for (const auto& p : corner)
        outer &= planeCode(p[0] * outerFactor, p[1] * outerFactor, p[2] * outerFactor, p[3]);
    return outer == kAllPlanes ? kBoxInsideOuterFrustum : kBoxCrossing;
}

// ---- composite matrix --------------------------------------------------------------------

void zuFrustCullTraversal::computeCompositeMatrix(const zuMatrix44f* modelView, const zuMatrix44f* projection)
{
    const zuMatrix44f identity = zuMatrix44f::identity();
    // The values are copied as well as the pointers because a matrix can change in place at the
    // same address; isCompositeMatrixCurrent compares both.
    _curMVValue = modelView ? *modelView : identity;
    _curProjectionValue = projection ? *projection : identity;
    _compMat.multiply(_curMVValue, _curProjectionValue);
    _curMVMat = modelView;
    _curProjectionMat = projection;
}

bool zuFrustCullTraversal::isCompositeMatrixCurrent(const zuMatrix44f* modelView,
                                                    const zuMatrix44f* projection) const
{
    // A null matrix is never current, so the composite is rebuilt on each update while either one
    // is absent.
    if (!modelView || !projection || modelView != _curMVMat || projection != _curProjectionMat) return false;
    return sameValue(*modelView, _curMVValue) && sameValue(*projection, _curProjectionValue);
}

const zuMatrix44f& zuFrustCullTraversal::updateCompositeMatrix()
{
    const zuMatrix44f* mv = visibleMatrix(_attrStack, modelViewHandle());
    const zuMatrix44f* projection = visibleMatrix(_attrStack, projectionHandle());
    if (!isCompositeMatrixCurrent(mv, projection)) computeCompositeMatrix(mv, projection);
    return _compMat;
}

// ---- scales --------------------------------------------------------------------------------

bool zuFrustCullTraversal::setOuterFrustCullScale(float s)
{
    // The negated test also rejects NaN. The rule is 1 <= cull scale < scissor scale, so when
    // raising both, set the scissor scale first: from 1 and 2, a cull scale of 2.5 is refused
    // until the scissor scale is, say, 3.
    if (!(s >= 1.0f && s < _outerScissorWindowScale)) return false;
    _outerFrustCullScale = s;
    _outerFactor = 1.0f / s;
    return true;
}

bool zuFrustCullTraversal::setOuterScissorWindowScale(float s)
{
    if (!(s >= 1.0f && s > _outerFrustCullScale)) return false;
    _outerScissorWindowScale = s;
    return true;
}

// ---- life cycle ----------------------------------------------------------------------------

void zuFrustCullTraversal::reset()
{
    zuCommonTraversal::reset();
    invalidateCompositeMatrix();
}

void zuFrustCullTraversal::userInstantiate(bool fromFile)
{
    zuCommonTraversal::userInstantiate(fromFile);
    _travProcs = travProcs;
    setMode(FRUST_CULL);
    _cd->setState(false);
    _outerFactor = 1.0f;
}

void zuFrustCullTraversal::postFileRead()
{
    zuCommonTraversal::postFileRead();
    _travProcs = travProcs;
    invalidateCompositeMatrix();
    // A stored scale outside its rule falls back to the defaults.
    if (!(_outerFrustCullScale >= 1.0f && _outerFrustCullScale < _outerScissorWindowScale)) {
        // Stored scales of 3 and 2 become 1 and 2. Stored scales of 1 and 0.5 also become 1 and 2,
        // as the scissor scale is replaced only when it does not exceed 1.
        _outerFrustCullScale = 1.0f;
        if (!(_outerScissorWindowScale > 1.0f)) _outerScissorWindowScale = 2.0f;
    }
    _outerFactor = 1.0f / _outerFrustCullScale;
}

// ---- class-wide table ------------------------------------------------------------------------

void zuFrustCullTraversal::_registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass)
{
    zuCommonTraversal::_registerClass(table, nodeClass);
    if (!nodeClass || !zuNode::getClassMeta() || !nodeClass->isDerivedFrom(zuNode::getClassMeta())) return;
    zuMetaObject* planar = zuMetaObject::findType("zuPlanarShadowShader");
    _setFunction(table, nodeClass,
                 planar && nodeClass->isDerivedFrom(planar) ? &zuFrustCullPlanarShadowShader
                                                            : &zuFrustCullNode);
}

void zuFrustCullTraversal::userRegister()
{
    zuTraversalFunctionList::zezRegister();
    if (!travProcs) travProcs = zuTraversalFunctionList::_instantiate();
    Qel::Attrs::zuClippingStateAttr::zezRegister();
    Qel::Math::zuAABox::zezRegister();
}

void zuFrustCullTraversal::zezRegisterUser()
{
    userRegister();
    zuMetaObject::registerClassRegistrationCallback(&zuFrustCullTraversal::registerClass);
}

void zuFrustCullTraversal::userUnregister()
{
    // The callback is removed first, so that no later class registration calls into this class
    // once its table is gone.
    zuMetaObject::unregisterClassRegistrationCallback(&zuFrustCullTraversal::registerClass);
    zuObject::release(travProcs);
    travProcs = nullptr;
}

// ---- node functions --------------------------------------------------------------------------

ZU_TRAVERSAL_RETURN zuFrustCullPlanarShadowShader(zuTraversal* traversal, zuObject* node)
{
    // No bound is tested here, so the node is rendered even when its box lies outside the frustum.
    zuTraversalFunction render =
        zuTraversal::_getFunction(zuCommonTraversal::_getTraversalFunctions(), node->getType());
    return render ? render(traversal, node) : ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuFrustCullNode(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuFrustCullTraversal*>(traversal);
    auto* node = static_cast<zuNode*>(object);
    zuTraversalFunctionList* renderTable = zuCommonTraversal::_getTraversalFunctions();
    zuTraversalFunction render = zuTraversal::_getFunction(renderTable, node->getType());
    if (!render) return ZU_TRAVERSAL_CONTINUE;
    Qel::Math::zuVolume* bound = node->getBound();
    if (!t->getMode(zuFrustCullTraversal::FRUST_CULL) || !bound) return render(t, node);

    const zuAABox* box =
        bound->getType() == zuAABox::getClassMeta() ? static_cast<const zuAABox*>(bound) : nullptr;
    if (!box) {
        // The scratch box is shared by the whole traversal and reused by nodes visited below, so
        // box must not be read after render runs. It is emptied first because extendBy only grows
        // it.
        zuAABox* scratch = t->getScratchBox();
        scratch->makeEmpty();
        scratch->extendBy(bound);
        box = scratch;
    }
    // An empty bound holds nothing to draw.
    if (box->isEmpty()) return ZU_TRAVERSAL_CONTINUE;
    const int test = zuFrustCullTraversal::testBox(box->getMin(), box->getMax(), t->updateCompositeMatrix(),
                                                   t->getOuterFactor());
    ZU_TRAVERSAL_RETURN r;
    switch (test) {
    case zuFrustCullTraversal::kBoxInside:
    case zuFrustCullTraversal::kBoxInsideOuterFrustum: {
        // The subgraph is walked with the plain render functions.
        zuTraversalFunctionList* culling = t->getTraversalFunctions();
        // The switch has to be undone after render, or nodes visited after this one would go
        // untested.
        t->setTraversalFunctions(renderTable);
        r = render(t, node);
        t->setTraversalFunctions(culling);
        break;
    }
    case zuFrustCullTraversal::kBoxCrossing: r = render(t, node); break;
    default: return ZU_TRAVERSAL_CONTINUE;
    }
    // Only a stop is passed up; any other result of the subgraph becomes continue.
    return r == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
}

zuMetaEnum* zuFrustCullTraversal::getFRUST_CULL_TRAVERSAL_FLAGMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::FrustCullTraversalFlag);
}

#define ZUSG_IDENTITY_MATRIX setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})

ZU_CLASS(zuFrustCullTraversal, zuCommonTraversal, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR,
         ZU_FIELD(compMat).ZUSG_IDENTITY_MATRIX, ZU_FIELD(curMVMat), ZU_FIELD(curProjectionMat),
         ZU_FIELD(cd).created(), ZU_FIELD(outerFrustCullScale).setDefault(1.0f),
         ZU_FIELD(outerScissorWindowScale).setDefault(2.0f), ZU_FIELD(boundingBox).created(),
         ZU_FIELD(outerFactor).setDefault(1.0f).runTime(), ZU_FIELD(curMVValue).runTime(),
         ZU_FIELD(curProjectionValue).runTime())

#undef ZUSG_IDENTITY_MATRIX

} // namespace Qel::Sg
