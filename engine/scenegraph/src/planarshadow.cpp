/*
 * Draws the children flattened onto a plane as shadows, once for each light that is on. shade
 * overrides the drawing state, computes one projection matrix per light and traverses the group
 * with that matrix worked into the projection. The fixed attributes live in one set shared by the
 * shaders, acquired in userInstantiate and released in userRelease. Lights and their matrices sit
 * in two lists matched by index.
 */
#include <zusg/zuPlanarShadowShader.h>

#include "effectshaders.h"

#include <cmath>

namespace Qel::Sg {

using namespace Qel::Attrs;

namespace {

// Codes of the attribute library used by the shadow pass.
constexpr int kStencilFunctionEqual = 2;
constexpr int kStencilKeep = 0;
constexpr int kStencilIncrement = 3;

// The attributes every planar-shadow shader pushes.
struct PlanarStatics {
    // Left as zuNewAttr delivers it, while bf_black gets its factors in the constructor.
    zuSmartPointer<zuBlendFunctionAttr> bf_blend = zuNewAttr<zuBlendFunctionAttr>();
    zuSmartPointer<zuBlendFunctionAttr> bf_black = zuNewAttr<zuBlendFunctionAttr>();
    zuSmartPointer<zuBlendStateAttr> blendEnable0 = zuNewAttr<zuBlendStateAttr>();
    zuSmartPointer<zuLightingStateAttr> lightDisable0 = zuNewAttr<zuLightingStateAttr>();
    zuSmartPointer<zuTextureStateAttr> textureDisable0 = zuNewAttr<zuTextureStateAttr>();
    zuSmartPointer<zuAlphaStateAttr> alphaDisable = zuNewAttr<zuAlphaStateAttr>();
    zuSmartPointer<zuStencilFunctionAttr> sf = zuNewAttr<zuStencilFunctionAttr>();
    zuSmartPointer<zuCullFaceAttr> cullingDisable = zuNewAttr<zuCullFaceAttr>();
    PlanarStatics()
    {
        // With both factors zero, source and destination drop out and the covered pixels turn
        // black, whatever the shadow colour is.
        bf_black->setSource(ZU_GFX_BLEND_ZERO);
        bf_black->setDestination(ZU_GFX_BLEND_ZERO);
        blendEnable0->setState(true);
        lightDisable0->setState(false);
        textureDisable0->setState(false);
        alphaDisable->setState(false);
        // A pixel is drawn while its stencil value is 0 and is then incremented, so a second
        // shadow polygon over it fails the test and does not darken it again. shade does not clear
        // the stencil between lights, so this also holds for overlapping shadows of several
        // lights.
        sf->setReference(0);
        sf->setFunction(kStencilFunctionEqual);
        sf->setFailOperation(kStencilKeep);
        sf->setDepthFailOperation(kStencilIncrement);
        sf->setPassOperation(kStencilIncrement);
        cullingDisable->setState(false);
    }
};
using Statics = zuSharedStatics<PlanarStatics>;

} // namespace

void zuPlanarShadowShader::userInstantiate(bool fromFile)
{
    zuAttrSet::userInstantiate(fromFile);
    // Must be paired with the release in userRelease, which runs in the reverse order, before the
    // base class is released.
    Statics::acquire();
}

void zuPlanarShadowShader::userRelease()
{
    Statics::release();
    zuAttrSet::userRelease();
}

zuAttr* zuPlanarShadowShader::getBlendFunction(bool useBlend)
{
    PlanarStatics* s = Statics::get();
    // Null when the shared attributes do not exist; shade draws nothing in that case.
    if (!s) return nullptr;
    return useBlend ? s->bf_blend.get() : s->bf_black.get();
}

zuAttr* zuPlanarShadowShader::getStencilFunction()
{
    return Statics::get() ? Statics::get()->sf.get() : nullptr;
}

void zuPlanarShadowShader::setShadowPlane(const zuVec3f& normal, float distance)
{
    // Scaling the distance by the normal's length lets callers pass a normal of any length. Normal
    // (0, 2, 0) with distance 3 gives (0, 2, 0, -6), which is the plane y = 3.
    const float length = std::sqrt(normal.dot(normal));
    _shadowPlane = zuVec4f(normal.x, normal.y, normal.z, -length * distance);
}

void zuPlanarShadowShader::addLight(zuLightAttr* light)
{
    _lights->append(light);
    // Adds the matrix slot for the light at the same index; computeProjectionMatrices and shade
    // depend on the two lists staying parallel.
    _mvmList->append(zuNewAttr<zuModelViewMatrixAttr>());
}

// The three lists grow together, so one index names a geometry, its matrix and its attribute.
void zuPlanarShadowShader::appendGeometry(zuGeometry* geometry, zuModelViewMatrixAttr* mvm, zuAttr* attr)
{
    _geoms->append(geometry);
    _mats->append(mvm);
    _blendmats->append(attr);
}

void zuPlanarShadowShader::configure(const Qel::Math::zuVolume* childrenBound)
{
    if (!childrenBound) {
        _savedBounds = nullptr;
        return;
    }
    zuSmartPointer<Qel::Math::zuAABox> box = zuNewAttr<Qel::Math::zuAABox>();
    // Emptied first so that the box covers the given volume and nothing else. A null volume drops
    // the saved box instead.
    box->makeEmpty();
    box->extendBy(childrenBound);
    _savedBounds = box;
}

void zuPlanarShadowShader::reset()
{
    // Clears the collected geometry and bounds here; the lights, their matrices and the plane are
    // not touched by the lines below.
    zuAttrSet::reset();
    _mats->removeAll();
    _geoms->removeAll();
    _blendmats->removeAll();
    _savedBounds = nullptr;
    _unused = nullptr;
}

zuMatrix44f zuPlanarShadowShader::shadowMatrix(const zuVec4f& plane, const zuVec4f& light)
{
    // For row vectors, a point p maps to t * p - (p . plane) * light, so points on the plane stay
    // put after the division by w. With plane (0, 1, 0, 0) and light (0, 10, 0, 1), t is 10 and
    // point (1, 5, 0, 1) becomes (10, 0, 0, 5), that is (2, 0, 0), where the ray from the light
    // meets the plane.
    const float t = plane.dot(light);
    zuMatrix44f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = (r == c ? t : 0.f) - plane[r] * light[c];
    return m;
}

zuVec4f zuPlanarShadowShader::homogeneousLight(const zuLightAttr* light)
{
    // A point light gets w = 1. Other types go by direction with w = 0, a point at infinity; the
    // sign is turned so that the vector leads towards the light.
    if (light->getType() == zuLightAttr::kPoint) {
        const zuVec3f& p = light->getPosition();
        return zuVec4f(p.x, p.y, p.z, 1.f);
    }
    const zuVec3f& d = light->getDirection();
    return zuVec4f(-d.x, -d.y, -d.z, 0.f);
}

// Runs on every shade, so changes to a light or to the plane show in the next drawing. The
// traversal argument is not used.
void zuPlanarShadowShader::computeProjectionMatrices(zuCommonTraversal*)
{
    for (int i = 0, n = _lights->getCount(); i < n; ++i) {
        zuLightAttr* light = _lights->get(i);
        zuModelViewMatrixAttr* mvm = _mvmList->get(i);
        if (light && mvm) mvm->setMatrix(shadowMatrix(_shadowPlane, homogeneousLight(light)));
    }
}

void zuPlanarShadowShader::shade(zuCommonTraversal* t)
{
    PlanarStatics* s = Statics::get();
    if (!s) return;
    // The colour and stencil fields are copied into their attributes on each call, so edits made
    // since the last one take effect.
    _shadowColorAttr->setColor(_shadowColor);
    _stencilState->setState(_shadowUseStencil);
    zuAttrStackManager* m = t->getAttrStackManager();
    zuPassState state(m);
    state.overrideWith(s->blendEnable0)
        .overrideWith(s->lightDisable0)
        .overrideWith(s->textureDisable0)
        .overrideWith(_shadowColorAttr)
        .overrideWith(s->alphaDisable)
        .overrideWith(_stencilState)
        .overrideWith(s->sf)
        .overrideWith(s->cullingDisable)
        .overrideWith(_shadowUseBlend ? s->bf_blend.get() : s->bf_black.get());
    computeProjectionMatrices(t);
    for (int i = 0, n = _lights->getCount(); i < n; ++i) {
        zuLightAttr* light = _lights->get(i);
        zuModelViewMatrixAttr* mvm = _mvmList->get(i);
        // A light that is switched off in the current state casts no shadow.
        if (!light || !mvm || !m->getLightState(light)) continue;
        // (inverse view x S x view) x projection in force.
        zuMatrix44f p;
        // The projection receives points in view space, so they go back to world space, are
        // flattened there, where plane and lights are given, and return to view space before the
        // usual projection. Working through the projection leaves the children's own model-view
        // matrices as they are.
        p.multiply(t->getInverseViewMatrix(), mvm->getMatrix());
        p.postMultiply(t->getViewMatrix());
        p.postMultiply(zuMatrixOrIdentity(t->getTopProjection()));
        t->pushProjectionMatrix(p);
        const ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, this);
        // Popped before the result is tested, so a stop cannot leave the matrix on the stack.
        t->popProjectionMatrix();
        if (r == ZU_TRAVERSAL_STOP) break;
    }
}

ZU_TRAVERSAL_RETURN zuCommonTraversePlanarShadowShader(zuTraversal* traversal, zuObject* node)
{
    static_cast<zuPlanarShadowShader*>(node)->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// By default the shadow falls on the plane y = 0 in opaque black.
ZU_CLASS(zuPlanarShadowShader, zuAttrSet, ZU_CONCRETE, ZU_FIELD(lights).created(),
         ZU_FIELD(mvmList).created(), ZU_FIELD(shadowPlane).setDefaultElements<float>({0, 1, 0, 0}),
         ZU_FIELD(shadowColor).setDefaultElements<float>({0, 0, 0, 1}), ZU_FIELD(shadowUseBlend),
         ZU_FIELD(shadowUseStencil), ZU_FIELD(mats).created().runTime(), ZU_FIELD(geoms).created().runTime(),
         ZU_FIELD(blendmats).created().runTime(), ZU_FIELD(savedBounds).runTime(), ZU_FIELD(unused).runTime(),
         ZU_FIELD(shadowColorAttr).created().runTime(), ZU_FIELD(stencilState).created().runTime())

} // namespace Qel::Sg
