/*
 * Holds the light settings, matrices and node lists of a group that casts shadows onto itself.
 * updateMatrices refreshes the light's view and projection attributes, and the compute functions
 * derive texture matrices from matrices the caller passes in. Casters and receivers are walked
 * separately: dispatchCasters goes through the caster list, dispatchReceivers through the
 * children, and the common traversal uses the second. Attributes and traversal tables common to
 * the class sit in one static block, acquired in userInstantiate and released in userRelease.
 */
#include <zusg/zuSelfShadowShader.h>

#include "effectshaders.h"

namespace Qel::Sg {

using namespace Qel::Attrs;

namespace {

// Pi divided by 180, so 30 degrees becomes about 0.5236.
constexpr float kDegreesToRadians = 0.017453292f;
// Depth-ramp scale of the one-byte depth map.
constexpr float kOneByteDepthScale = 8.f;
constexpr float kLightDepthRange = 128.f;

// The class-wide attributes of the technique (their settings are never
// applied here) and the two traversal tables it would walk with.
struct SelfShadowStatics {
    zuSmartPointer<zuTraversalFunctionList> updateTravProc = zuNewAttr<zuTraversalFunctionList>();
    zuSmartPointer<zuTraversalFunctionList> shadowTravProc = zuNewAttr<zuTraversalFunctionList>();
    zuSmartPointer<zuRenderDestinationAttr> frameBufferRD = zuNewAttr<zuRenderDestinationAttr>();
    zuSmartPointer<zuLightingStateAttr> ld = zuNewAttr<zuLightingStateAttr>();
    zuSmartPointer<zuClearAttr> depthClear = zuNewAttr<zuClearAttr>();
    zuSmartPointer<zuClearAttr> alphaDepthClear = zuNewAttr<zuClearAttr>();
    // The array elements start out null and are created in the constructor, which gives each its
    // texture unit where one is needed.
    zuSmartPointer<zuTextureStateAttr> texStageOn[5];
    zuSmartPointer<zuTextureStateAttr> texStage0Off = zuNewAttr<zuTextureStateAttr>();
    zuSmartPointer<zuTextureFunctionAttr> textureFunctionReplace0 = zuNewAttr<zuTextureFunctionAttr>();
    zuSmartPointer<zuTextureFunctionAttr> textureHightLight = zuNewAttr<zuTextureFunctionAttr>();
    zuSmartPointer<zuTextureFunctionAttr> shadowTexFunc[5];
    zuSmartPointer<zuTextureCoordSourceAttr> texgenCameraXYZColor0 = zuNewAttr<zuTextureCoordSourceAttr>();
    zuSmartPointer<zuTextureCoordSourceAttr> texgenCameraXYZ[3];
    zuSmartPointer<zuTextureMatrixStateAttr> textureMatrixEnable[3];
    zuSmartPointer<zuColorMaskAttr> disableColorAndAlphaWrite = zuNewAttr<zuColorMaskAttr>();
    zuSmartPointer<zuColorMaskAttr> disableColorWrite = zuNewAttr<zuColorMaskAttr>();
    zuSmartPointer<zuColorMaskAttr> disableAlphaWrite = zuNewAttr<zuColorMaskAttr>();
    zuSmartPointer<zuAlphaStateAttr> disableAlphaTest = zuNewAttr<zuAlphaStateAttr>();
    zuSmartPointer<zuCullFaceAttr> frontFaceCulling = zuNewAttr<zuCullFaceAttr>();
    zuSmartPointer<zuStencilFunctionAttr> stencilFunction = zuNewAttr<zuStencilFunctionAttr>();
    zuSmartPointer<zuStencilStateAttr> stencilState = zuNewAttr<zuStencilStateAttr>();
    zuSmartPointer<zuBlendStateAttr> blendState = zuNewAttr<zuBlendStateAttr>();
    zuSmartPointer<zuBlendFunctionAttr> blendFunction = zuNewAttr<zuBlendFunctionAttr>();
    SelfShadowStatics()
    {
        for (int u = 0; u < 5; ++u) {
            texStageOn[u] = zuNewAttr<zuTextureStateAttr>();
            texStageOn[u]->setUnit(uint16_t(u));
            texStageOn[u]->setState(true);
            shadowTexFunc[u] = zuNewAttr<zuTextureFunctionAttr>();
        }
        for (int u = 0; u < 3; ++u) {
            texgenCameraXYZ[u] = zuNewAttr<zuTextureCoordSourceAttr>();
            // Each element is tied to its own unit, since the three are meant to be active side by
            // side with the eye-space position as their coordinate source.
            texgenCameraXYZ[u]->setUnit(uint16_t(u));
            texgenCameraXYZ[u]->setSource(Qel::Gfx::ZU_GFX_TEXTURE_COORD_SOURCE_EYE_POSITION);
            textureMatrixEnable[u] = zuNewAttr<zuTextureMatrixStateAttr>();
            textureMatrixEnable[u]->setUnit(uint16_t(u));
            textureMatrixEnable[u]->setState(true);
        }
        texgenCameraXYZColor0->setSource(Qel::Gfx::ZU_GFX_TEXTURE_COORD_SOURCE_EYE_POSITION);
        texStage0Off->setState(false);
        ld->setState(false);
        disableAlphaTest->setState(false);
        // With front faces culled, the back faces are the ones that get drawn. getCullFaceAttr
        // hands this attribute out.
        frontFaceCulling->setFace(zuCullFaceAttr::kFront);
        frontFaceCulling->setState(true);
        // The tables start as copies of the render traversal's.
        if (zuTraversalFunctionList* common = zuCommonTraversal::_getTraversalFunctions()) {
            // The entries are copied one by one, so replacing one in either table leaves the
            // render traversal's own table alone. Entries added there later do not reach the
            // copies.
            for (int i = 0, n = common->getCount(); i < n; ++i) {
                updateTravProc->append((*common)[i]);
                shadowTravProc->append((*common)[i]);
            }
        }
    }
};
using Statics = zuSharedStatics<SelfShadowStatics>;

} // namespace

// ---- light matrices shared with the projective shadow ----------------------------------------

zuMatrix44f zuShadowLightView(const zuVec3f& position, const zuVec3f& direction, const zuVec3f& up)
{
    // makeLookAt wants a point to look at, so the direction is added to the position: a light at
    // (0, 4, 0) shining along (0, -1, 0) looks at (0, 3, 0).
    zuMatrix44f view = zuMatrix44f::identity();
    // A direction parallel to the up vector or zero leaves the identity.
    if (view.makeLookAt(position, position + direction, up) != Qel::Core::kSuccess) view.makeIdentity();
    return view;
}

// The four sides matter only for the orthographic form and the cutoff only for the perspective
// one; the near and far distances serve both.
zuMatrix44f zuShadowLightProjection(bool orthographic, float left, float right, float bottom, float top,
                                    float cutoffDegrees, float zNear, float zFar)
{
    zuMatrix44f p;
    if (orthographic) {
        p.makeOrthographicProjection(left, right, bottom, top, zNear, zFar);
    } else {
        // The cutoff is measured from the axis of the cone to its edge, so the field of view is
        // twice that: 30 degrees gives 60, about 1.047 radians. The cone is round, hence equal
        // angles and an aspect of 1.
        const float fov = 2.f * cutoffDegrees * kDegreesToRadians;
        p.makePerspectiveProjectionRadians(fov, fov, 1.f, zNear, zFar);
    }
    return p;
}

// Copies position, direction and cutoff only. Near and far distances, up vector and the
// orthographic box stay as set on the node.
void zuShadowLight::takeFrom(const zuLightAttr& light)
{
    position = light.getPosition();
    direction = light.getDirection();
    cutoff = light.getCutoff();
}

// Leads from view space through world space and the light's projection to shadow map coordinates.
// Positions are row vectors, so the leftmost matrix acts first and the order of the products must
// not change.
zuMatrix44f zuViewToProjectedLight(const zuMatrix44f& viewInverse, const zuMatrix44f& lightView,
                                   const zuMatrix44f& lightProjection, float tz)
{
    zuMatrix44f flip = zuMatrix44f::identity();
    // Negates z first, for incoming positions whose z has the opposite sign to the one viewInverse
    // expects.
    flip[2][2] = -1.f;
    zuMatrix44f bias;
    // Maps the projected range -1 to 1 onto texture range 0 to 1 and turns y over: x = -1 becomes
    // 0 and x = 1 becomes 1, while y = 1 becomes 0 and y = -1 becomes 1.
    bias[0][0] = 0.5f;
    bias[1][1] = -0.5f;
    bias[3][0] = 0.5f;
    bias[3][1] = 0.5f;
    bias[3][2] = tz;
    bias[3][3] = 1.f;
    zuMatrix44f r;
    r.multiply(flip, viewInverse);
    r.postMultiply(lightView);
    r.postMultiply(lightProjection);
    r.postMultiply(bias);
    return r;
}

// ---- zuSelfShadowShader ----------------------------------------------------------------------

void zuSelfShadowShader::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    // Must be matched by the release in userRelease, which comes before the base class call there,
    // the reverse of the order here.
    Statics::acquire();
}

void zuSelfShadowShader::userRelease()
{
    Statics::release();
    zuGroup::userRelease();
}

zuAttr* zuSelfShadowShader::getCullFaceAttr()
{
    // Null while no shared block exists, so callers have to check the result. The two accessors
    // below behave the same way.
    return Statics::get() ? Statics::get()->frontFaceCulling.get() : nullptr;
}

zuTraversalFunctionList* zuSelfShadowShader::getUpdateFunction()
{
    return Statics::get() ? Statics::get()->updateTravProc.get() : nullptr;
}

zuTraversalFunctionList* zuSelfShadowShader::getSelfShadowFunction()
{
    return Statics::get() ? Statics::get()->shadowTravProc.get() : nullptr;
}

void zuSelfShadowShader::setShadowColor(const zuVec4f& c)
{
    _shadowColor = c;
    // The colour is held twice, as a field and in the attribute; writing the field alone would
    // leave the attribute with the old colour.
    _shadowColorAttr->setColor(c);
}

// The node joins both the caster list and the children, so it throws shadows and is also visited
// as a receiver. Null is ignored.
void zuSelfShadowShader::appendSelfShadowNode(zuNode* node)
{
    if (!node) return;
    _shadowCasters->append(node);
    appendChild(node);
}

ZU_TRAVERSAL_RETURN zuSelfShadowShader::dispatchCasters(zuCommonTraversal* traversal)
{
    // Walks the caster list rather than the children, so plain receivers added with appendChild
    // stay out of this pass.
    return zuDispatchNodes(traversal, _shadowCasters);
}

ZU_TRAVERSAL_RETURN zuSelfShadowShader::dispatchReceivers(zuCommonTraversal* traversal)
{
    return zuTraverseGroup(traversal, this);
}

void zuSelfShadowShader::reset()
{
    zuGroup::reset();
    if (_pShadowTexRD) _pShadowTexRD->reset();
}

void zuSelfShadowShader::postFileRead()
{
    zuGroup::postFileRead();
    // Receivers read into their own list are handed over to the children, because
    // dispatchReceivers walks the children.
    zuMoveReceiversToChildren(this, _shadowReceivers);
}

// The matrix argument is not used. An attached light overwrites position, direction and cutoff on
// each call, so values set by hand for these hold only while no light is attached.
void zuSelfShadowShader::updateMatrices(const zuMatrix44f&)
{
    if (_light) _lightSettings.takeFrom(*_light);
    _lightMVMAttr->setMatrix(_lightSettings.view());
    _lightProjAttr->setMatrix(_lightSettings.projection());
}

void zuSelfShadowShader::computeViewToProjectedLight(const zuMatrix44f& viewInverse,
                                                     const zuMatrix44f& lightView,
                                                     const zuMatrix44f& lightProjection,
                                                     zuMatrix44f& result) const
{
    // The last argument is the constant added to the third coordinate; this node adds none.
    result = zuViewToProjectedLight(viewInverse, lightView, lightProjection, 0.f);
}

// The first output coordinate over the fourth is a perspective depth. With zBias 0, zNear 1 and
// zFar 3, a point at z = -1 gives 0 / -1 = 0 and one at z = -3 gives -3 / -3 = 1.
void zuSelfShadowShader::computeDepthMatrix(const zuMatrix44f& a, const zuMatrix44f& b,
                                            zuMatrix44f& result) const
{
    const float n = _lightSettings.zNear, f = _lightSettings.zFar, zb = _zBias;
    // Needs zFar and zNear to differ, since their difference is the divisor.
    const float d = 1.f / (f - n);
    // With depthIndex 0 the second coordinate runs eight times as fast as the first, as a finer
    // ramp; with other values it stays 0.
    const float s = _depthIndex == 0 ? kOneByteDepthScale : 0.f;
    zuMatrix44f depth;
    depth[2][0] = f * d;
    depth[3][0] = (zb + n) * f * d;
    depth[2][1] = s * f * d;
    depth[3][1] = s * (zb + n) * f * d;
    depth[2][3] = 1.f;
    depth[3][3] = zb;
    result.multiply(a, b);
    result.postMultiply(depth);
}

// Writes two linear ramps into the fourth coordinate. With zBias 0, zNear 1 and zFar 3, result
// falls from 128 at z = -1 to 0 at z = -3, while second rises from 0 to 128.
void zuSelfShadowShader::computeViewToLightDepth(const zuMatrix44f& a, const zuMatrix44f& b,
                                                 zuMatrix44f& result, zuMatrix44f& second) const
{
    const float n = _lightSettings.zNear, f = _lightSettings.zFar, zb = _zBias;
    const float d = 1.f / (f - n);
    zuMatrix44f e;
    e[2][3] = kLightDepthRange * d;
    e[3][3] = kLightDepthRange * ((zb + n) * d + 1.f);
    result.multiply(a, b);
    result.postMultiply(e);
    // Clears whatever the caller's matrix held. Unlike result it is not multiplied by a and b, so
    // it applies to positions already in light space, and it leaves the bias out.
    second = zuMatrix44f();
    second[2][3] = -kLightDepthRange * d;
    second[3][3] = -kLightDepthRange * n * d;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseSelfShadowShader(zuTraversal* traversal, zuObject* node)
{
    // The result of the walk is dropped, so a stop from a receiver does not end the outer
    // traversal here.
    static_cast<zuSelfShadowShader*>(node)->dispatchReceivers(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// The default up vector is the x axis because the default light shines straight down y; an up
// vector along y would be parallel to it and reduce the light view to the identity.
ZU_CLASS(zuSelfShadowShader, zuGroup, ZU_CONCRETE, ZU_FIELD(inited).runTime(),
         ZU_SHADOW_LIGHT_FIELD(lightPosition, position).setDefaultElements<float>({0, 4, 0}),
         ZU_SHADOW_LIGHT_FIELD(lightDirection, direction).setDefaultElements<float>({0, -1, 0}),
         ZU_SHADOW_LIGHT_FIELD(cutoffAngle, cutoff).setDefault(30.0f),
         ZU_SHADOW_LIGHT_FIELD(zNear, zNear).setDefault(0.1f),
         ZU_SHADOW_LIGHT_FIELD(zFar, zFar).setDefault(1000.0f),
         ZU_SHADOW_LIGHT_FIELD(upVector, up).setDefaultElements<float>({1, 0, 0}),
         ZU_FIELD(shadowCasters).created(), ZU_FIELD(shadowReceivers),
         ZU_FIELD(lightMVMAttr).created().runTime(), ZU_FIELD(lightProjAttr).created().runTime(),
         ZU_FIELD(viewToProjectedLightTextureMatrix).created().runTime(),
         ZU_FIELD(depthTextureMatrix).created().runTime(), ZU_FIELD(zBias).setDefault(-0.1f),
         ZU_FIELD(shadowColor).setDefaultElements<float>({0.4f, 0.4f, 0.4f, 1}),
         ZU_FIELD(shadowTexW).setDefault(512), ZU_FIELD(shadowTexH).setDefault(512),
         ZU_FIELD(depthIndex).setDefault(1), ZU_FIELD(updateDepthMap).setDefault(true),
         ZU_FIELD(pShadowTexRD).created().runTime(), ZU_FIELD(pSetShadowTexRD).created().runTime(),
         ZU_FIELD(pShadowTex).created().runTime(), ZU_FIELD(pShadowTexBind0).created().runTime(),
         ZU_FIELD(pShadowTexBind1).created().runTime(), ZU_FIELD(pShadowTexBind2).created().runTime(),
         ZU_FIELD(shadowCopyBack).created().runTime(), ZU_FIELD(shadowCopyBackImage).created().runTime(),
         ZU_FIELD(shadowViewport).created().runTime(), ZU_FIELD(shadowColorPixelConstant).runTime(),
         ZU_FIELD(rampTexBind1).created().runTime(), ZU_FIELD(shadowEnvironmentColor).runTime(),
         ZU_FIELD(light), ZU_FIELD(depthToAlphaMatrix).created().runTime(),
         ZU_FIELD(depthToAlphaMatrixBiased).created().runTime(),
         ZU_FIELD(shadowColorAttr).created().runTime(), ZU_SHADOW_LIGHT_FIELD(useOrthographic, orthographic),
         ZU_SHADOW_LIGHT_FIELD(top, top).setDefault(5.0f),
         ZU_SHADOW_LIGHT_FIELD(bottom, bottom).setDefault(-5.0f),
         ZU_SHADOW_LIGHT_FIELD(right, right).setDefault(5.0f),
         ZU_SHADOW_LIGHT_FIELD(left, left).setDefault(-5.0f),
         ZU_FIELD(shadowInnerViewport).created().runTime())

} // namespace Qel::Sg
