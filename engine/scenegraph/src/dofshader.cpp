/*
 * Draws the children of a group with depth of field: the part beyond the focus distance goes into
 * a small texture, is blurred where pixel shaders exist and is spread over the window, then the
 * near part is drawn sharp on top. Drawing starts in shade, where setupAttrs checks the settings
 * and selects the current context's targets, and setupProjMats then splits the view at the focus.
 * One SharedAttrs serves the shader objects together and reflects the last one set up, so a
 * differing key makes the next shader rebuild what it needs. The camera class copies its lens
 * settings into a shader and switches it on or off.
 */
#include <zusg/zuDOFShader.h>

#include "attrlistpush.h"
#include "effectprograms.h"
#include "effectshaders.h"

#include <cmath>
#include <iterator>
#include <optional>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using namespace Qel::Attrs;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec4f;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kFullRectFormat = 0x10005; // position, colour, one coordinate set
constexpr uint32_t kQuadRectFormat = 0x40005; // position, colour, four coordinate sets
constexpr int kClearColourAndDepth = 3;

// What the shared set-up was made for: it is made again when any of it changes.
struct SetupKey {
    // Compared by address; the context is not reached through this pointer.
    const void* context = nullptr;
    int width = 0, height = 0;
    float blurriness = 0, focus = 0, zNear = 0, zFar = 0, hfov = 0, vfov = 0, aspect = 0;
    // Floats are compared exactly, so even a tiny change of a setting counts as a new set-up.
    bool operator==(const SetupKey&) const = default;
};

// What one visual context draws with (a device's targets and textures
// belong to one context): its render destinations, textures and blur quad,
// sized for its window, and the settings they were made for. The set-RD
// and texture-bind attributes are shared and pointed at the current ones.
struct ContextTargets {
    Qel::Core::zuWeakPointer<zuVisualContext> context;
    // Tells a set made without a context from one whose context has since gone, as the weak
    // pointer may be null in both cases.
    bool withContext = false;
    // Says that a set-up was tried for the key, while ok says whether it succeeded. A failure is
    // therefore remembered too and is not tried again for the same settings.
    bool made = false;
    SetupKey key;
    bool ok = false;
    // The references are held here. SharedAttrs has plain pointers to the current set, so
    // useContextTargets must run after a slot has been refilled.
    zuSmartPointer<zuRenderDestinationAttr> frameBufferRD, farTexRD, blurredTexRD;
    zuSmartPointer<zuTextureAttr> farTex, blurredTex;
    // Kept per context because its texture coordinates depend on the size of the small target.
    zuSmartPointer<zuGeometryAttr> quad;
};
constexpr int kContextTargetCount = 4;
constexpr int kTextureUnits = 4;

zuSmartPointer<zuTextureAttr> renderTexture()
{
    zuSmartPointer<zuTextureAttr> texture = zuNewAttr<zuTextureAttr>();
    texture->setImageSource(3);
    texture->setMinFilter(1);
    texture->setMipmapped(false);
    texture->setMipmapTag(0);
    return texture;
}

zuSmartPointer<zuRenderDestinationAttr> renderDestination(int destination, zuTextureAttr* texture)
{
    zuSmartPointer<zuRenderDestinationAttr> rd = zuNewAttr<zuRenderDestinationAttr>();
    rd->setDestination(destination);
    // The frame buffer destination comes with a null texture and is left without one.
    if (texture) rd->setTexture(texture);
    return rd;
}

template <class T> zuSmartPointer<T> onUnit(zuSmartPointer<T> attr, int unit)
{
    attr->setUnit(uint16_t(unit));
    return attr;
}

} // namespace

// Everything the shaders share: the once-per-process set-up flags and what
// the set-up was made for, each visual context's targets, and the
// attributes every shader draws with. The render destinations and
// textures named here are the current context's (held by its targets).
struct zuDOFShader::SharedAttrs {
    // While this is true setupAttrs does not trust setupKey, which still holds its defaults.
    bool _bNotSetup = true;
    bool _bSetupOK = false;
    // Belongs to the last set-up, whichever shader asked for it; _bSetupOK is the result for this
    // key.
    SetupKey setupKey;
    ContextTargets contextTargets[kContextTargetCount];
    // The slot to fill next, going round 0, 1, 2, 3 and back to 0.
    int nextContextTargets = 0;

    zuSmartPointer<zuClearAttr> _pFullClear = zuNewAttr<zuClearAttr>();
    zuSmartPointer<zuLightingStateAttr> _pLightingOff = zuNewAttr<zuLightingStateAttr>();
    // These plain pointers are null until the first useContextTargets, which is why reset tests
    // them.
    zuRenderDestinationAttr* _pFrameBufferRD = nullptr;
    zuRenderDestinationAttr* _pFarTexRD = nullptr;
    zuRenderDestinationAttr* _pBlurredTexRD = nullptr;
    zuSmartPointer<zuSetRenderDestinationAttr> _pSetFrameBufferRD = zuNewAttr<zuSetRenderDestinationAttr>();
    zuSmartPointer<zuSetRenderDestinationAttr> _pSetFarTexRD = zuNewAttr<zuSetRenderDestinationAttr>();
    zuSmartPointer<zuSetRenderDestinationAttr> _pSetBlurredTexRD = zuNewAttr<zuSetRenderDestinationAttr>();
    zuTextureAttr* _pFarTex = nullptr;
    zuTextureAttr* _pBlurredTex = nullptr;
    zuSmartPointer<zuTextureBindAttr> _pFarTexBind = zuNewAttr<zuTextureBindAttr>();
    // The same far texture bound to units 0 to 3, so that one blur pass can sample it with four
    // different coordinate sets.
    zuSmartPointer<zuTextureBindAttr> _pFarTexBindStage[kTextureUnits];
    zuSmartPointer<zuTextureBindAttr> _pBlurredTexBind = zuNewAttr<zuTextureBindAttr>();
    zuSmartPointer<zuTextureFunctionAttr> _pFarTexFunc = zuNewAttr<zuTextureFunctionAttr>();
    zuSmartPointer<zuTextureFunctionAttr> _pBlurredTexFunc = zuNewAttr<zuTextureFunctionAttr>();
    zuSmartPointer<zuPixelPipelineModeAttr> _pEnablePS = zuNewAttr<zuPixelPipelineModeAttr>();
    zuSmartPointer<zuPixelShaderAttr> _pBlurPS = zuNewAttr<zuPixelShaderAttr>();
    zuSmartPointer<zuPixelShaderBindAttr> _pSetBlurPS = zuNewAttr<zuPixelShaderBindAttr>();
    zuSmartPointer<zuPixelShaderConstantAttr> _pBlurPSConstant = zuNewAttr<zuPixelShaderConstantAttr>();
    zuSmartPointer<zuTextureStateAttr> _pTexStageOn[kTextureUnits];
    zuSmartPointer<zuTextureStateAttr> _pTexStageOff[kTextureUnits];
    zuSmartPointer<zuTextureCoordSourceAttr> _pTexStageSrc[kTextureUnits];
    zuSmartPointer<zuGeometry> _pFullTexRect = zuNewAttr<zuGeometry>();
    zuSmartPointer<zuGeometry> _pQuadTexRect = zuNewAttr<zuGeometry>();
    zuSmartPointer<zuProjectionMatrixAttr> _pOrthoProj = zuNewAttr<zuProjectionMatrixAttr>();
    zuSmartPointer<zuProjectionMatrixAttr> _pSharpOnlyPerspProj = zuNewAttr<zuProjectionMatrixAttr>();
    zuSmartPointer<zuProjectionMatrixAttr> _pFarOnlyPerspProj = zuNewAttr<zuProjectionMatrixAttr>();
    zuSmartPointer<zuDepthStateAttr> _pDepthOn = zuNewAttr<zuDepthStateAttr>();
    zuSmartPointer<zuDepthStateAttr> _pDepthOff = zuNewAttr<zuDepthStateAttr>();
    zuSmartPointer<zuAlphaStateAttr> _pAlphaTestDisable = zuNewAttr<zuAlphaStateAttr>();
    zuSmartPointer<zuModelViewMatrixAttr> _pMVMat = zuNewAttr<zuModelViewMatrixAttr>();

    SharedAttrs()
    {
        _pFullClear->setFlags(kClearColourAndDepth);
        _pLightingOff->setState(false);
        _pFarTexFunc->setFunction(0);
        _pBlurredTexFunc->setFunction(0);
        for (int unit = 0; unit < kTextureUnits; ++unit) {
            _pFarTexBindStage[unit] = onUnit(zuNewAttr<zuTextureBindAttr>(), unit);
            _pTexStageOn[unit] = onUnit(zuNewAttr<zuTextureStateAttr>(), unit);
            _pTexStageOn[unit]->setState(true);
            _pTexStageOff[unit] = onUnit(zuNewAttr<zuTextureStateAttr>(), unit);
            _pTexStageOff[unit]->setState(false);
            _pTexStageSrc[unit] = onUnit(zuNewAttr<zuTextureCoordSourceAttr>(), unit);
            _pTexStageSrc[unit]->setSource(0);
            // Unit n reads coordinate set n, which is where initQuadTexRect stores tap n.
            _pTexStageSrc[unit]->setCoordSet(unit);
        }
        _pEnablePS->setMode(2);
        _pBlurPS->setProgram(zuEffectPrograms::kBlurPixel.data(),
                             int(zuEffectPrograms::kBlurPixel.size() * sizeof(uint32_t)));
        _pSetBlurPS->setShader(_pBlurPS);
        _pBlurPSConstant->setRegister(0);
        // Four weights of 0.25 add up to 1, so the average keeps the brightness of the far image.
        _pBlurPSConstant->setValue(zuVec4f(0.25f, 0.25f, 0.25f, 0.25f));
        _pDepthOn->setState(true);
        _pDepthOff->setState(false);
        _pAlphaTestDisable->setState(false);
        // The 0 to 1 range on both axes matches kRectCorners, so that the rectangles fill the
        // target whatever its size in pixels.
        _pOrthoProj->getMatrix().makeOrthographicProjection(0, 1, 1, 0, -100, 100);
        _pMVMat->setMatrix(zuMatrix44f::identity());
        _pFullTexRect->setName("dofFullScreenRect");
        _pQuadTexRect->setName("dofBlurQuad");
    }

    // The targets of a context: the ones it was given before, or new ones
    // (the oldest set of the table is given up for them).
    ContextTargets& targetsFor(zuVisualContext* vc)
    {
        // A slot counts as filled once it has a far destination. A null context matches a set made
        // without one, not a set whose context has gone.
        for (ContextTargets& kept : contextTargets)
            if (kept.farTexRD && (vc ? kept.context.get() == vc : !kept.withContext)) return kept;
        // Slots are reused in the order they were filled, not by last use: with four contexts in
        // the table, a fifth takes slot 0.
        ContextTargets& fresh = contextTargets[nextContextTargets];
        nextContextTargets = (nextContextTargets + 1) % kContextTargetCount;
        // Clears made and ok as well as the old references, so that setupAttrs sizes the new
        // targets instead of taking them for finished ones.
        fresh = ContextTargets();
        fresh.context = vc;
        fresh.withContext = vc != nullptr;
        fresh.farTex = renderTexture();
        fresh.blurredTex = renderTexture();
        fresh.frameBufferRD = renderDestination(zuRenderDestinationAttr::kFrameBuffer, nullptr);
        fresh.farTexRD = renderDestination(zuRenderDestinationAttr::kTexture, fresh.farTex);
        fresh.blurredTexRD = renderDestination(zuRenderDestinationAttr::kTexture, fresh.blurredTex);
        fresh.quad = zuNewAttr<zuGeometryAttr>();
        return fresh;
    }

    // Points the shared attributes at one context's targets.
    void useContextTargets(ContextTargets& kept)
    {
        _pFrameBufferRD = kept.frameBufferRD;
        _pFarTexRD = kept.farTexRD;
        _pBlurredTexRD = kept.blurredTexRD;
        _pFarTex = kept.farTex;
        _pBlurredTex = kept.blurredTex;
        _pSetFrameBufferRD->setDestination(_pFrameBufferRD);
        _pSetFarTexRD->setDestination(_pFarTexRD);
        _pSetBlurredTexRD->setDestination(_pBlurredTexRD);
        _pFarTexBind->setTexture(_pFarTex);
        for (zuTextureBindAttr* stage : _pFarTexBindStage) stage->setTexture(_pFarTex);
        _pBlurredTexBind->setTexture(_pBlurredTex);
        // The rectangle must hold just the current context's quad, at index 0, because
        // rectVertices rewrites whatever it finds there.
        _pQuadTexRect->setAttrCount(0);
        _pQuadTexRect->appendAttr(kept.quad);
    }

    void initQuadTexRect(int width, int height);
};

namespace {

using Shared = zuSharedStatics<zuDOFShader::SharedAttrs>;

// Six vertices (two triangles) over the unit square, white.
const zuVec3f kRectCorners[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};

// Fills the first geometry attribute of the rectangle with the six corners and returns its vertex
// array, leaving the texture coordinates to the caller. An attribute already there is reused, so
// repeated sizing does not pile up geometry.
Qel::Gfx::zuVertexArray* rectVertices(zuGeometry* rect, uint32_t format)
{
    zuGeometryAttr* attr =
        rect->getGeometryAttrCount() ? zuGeometryAttr::dynamicCast(rect->getGeometryAttr(0)) : nullptr;
    // The full-screen rectangle gets its attribute here on the first call; the blur quad normally
    // has the one from useContextTargets.
    if (!attr) {
        zuSmartPointer<zuGeometryAttr> made = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
        rect->addGeometryAttr(made);
        attr = made;
    }
    attr->configureVertexArray(format, 6);
    // Two triangles of three vertices each use up the six configured above.
    attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, 2);
    Qel::Gfx::zuVertexArray* va = attr->getVertexArray();
    for (int i = 0; i < 6; ++i) {
        va->setPosition(i, kRectCorners[i]);
        va->setColor(i, zuVec4f(1, 1, 1, 1));
    }
    return va;
}

} // namespace

// ---- settings -----------------------------------------------------------------------------------

void zuDOFShader::setFocusRange(float f)
{
    // The flag makes shade rebuild the projections. The targets need no flag, as setupAttrs
    // notices the new value through its key.
    _fFocusRange = f;
    _bChanged = true;
}

void zuDOFShader::getFieldOfView(float* h, float* v) const
{
    if (h) *h = _fHFOV;
    if (v) *v = _fVFOV;
}

void zuDOFShader::setFieldOfView(float h, float v)
{
    _fHFOV = h;
    _fVFOV = v;
    _bChanged = true;
}

void zuDOFShader::getNearFarClip(float* zNear, float* zFar) const
{
    if (zNear) *zNear = _fNearClip;
    if (zFar) *zFar = _fFarClip;
}

void zuDOFShader::setNearFarClip(float zNear, float zFar)
{
    _fNearClip = zNear;
    _fFarClip = zFar;
    _bChanged = true;
}

void zuDOFShader::setAspectRatio(float aspect)
{
    // Matters while one of the two angles is missing; with both set, resolveFieldOfView does not
    // look at it.
    _fAspectRatio = aspect;
    _bChanged = true;
}

// Finds the largest step below the size and returns its double, so an exact power is kept: 384 is
// above 256 and gives 512, and 512 gives 512 too. Results stay within 32 and 4096; sizes above
// 2048 give 4096.
int zuDOFShader::roundUpToPowerOfTwo(int size)
{
    for (int p = 2048; p >= 32; p /= 2)
        if (size > p) return p * 2;
    return 32;
}

// The aspect ratio scales the tangent of the half angle, not the angle itself: 90 degrees vertical
// at 4:3 gives 2 * atan(1.333), about 106.3 degrees.
float zuDOFShader::horizontalFromVertical(float vertical, float aspect)
{
    return 2.f * std::atan(aspect * std::tan(0.5f * vertical * kDegreesToRadians)) / kDegreesToRadians;
}

// The inverse of horizontalFromVertical: 90 degrees horizontal at 4:3 gives 2 * atan(0.75), about
// 73.7 degrees. The aspect ratio must not be zero, which resolveFieldOfView checks beforehand.
float zuDOFShader::verticalFromHorizontal(float horizontal, float aspect)
{
    return 2.f * std::atan(std::tan(0.5f * horizontal * kDegreesToRadians) / aspect) / kDegreesToRadians;
}

// An angle that is not above 0 counts as missing. Two given angles are taken as they are, one is
// completed with the aspect ratio, and the result is empty if both are missing or the aspect ratio
// needed is not positive.
std::optional<zuDOFShader::FieldOfView> zuDOFShader::resolveFieldOfView(float horizontal, float vertical,
                                                                        float aspect)
{
    const bool hasHorizontal = horizontal > 0.f, hasVertical = vertical > 0.f;
    if (hasHorizontal && hasVertical) return FieldOfView{horizontal, vertical};
    if (!(hasHorizontal || hasVertical) || aspect <= 0.f) return std::nullopt;
    if (hasVertical) return FieldOfView{horizontalFromVertical(vertical, aspect), vertical};
    return FieldOfView{horizontal, verticalFromHorizontal(horizontal, aspect)};
}

// ---- set-up -------------------------------------------------------------------------------------

void zuDOFShader::destroySharedAttrs() { Shared::drop(); }

int zuDOFShader::getInstanceCount() { return Shared::instances(); }

// False before the shared attributes exist; afterwards the result of the last set-up, which may
// have been another shader's.
bool zuDOFShader::getSetupOK() { return Shared::get() && Shared::get()->_bSetupOK; }

// Gives the destination of the context set up last, so a caller should not keep the pointer across
// a change of context.
zuRenderDestinationAttr* zuDOFShader::getFarTarget() { return Shared::member(&SharedAttrs::_pFarTexRD); }

zuRenderDestinationAttr* zuDOFShader::getBlurredTarget()
{
    return Shared::member(&SharedAttrs::_pBlurredTexRD);
}

zuRenderDestinationAttr* zuDOFShader::getFrameBufferTarget()
{
    return Shared::member(&SharedAttrs::_pFrameBufferRD);
}

// Unlike the destination itself, this attribute stays the same object when the context changes;
// useContextTargets just points it elsewhere.
zuSetRenderDestinationAttr* zuDOFShader::getSetFarTarget()
{
    return Shared::member(&SharedAttrs::_pSetFarTexRD);
}

zuSetRenderDestinationAttr* zuDOFShader::getSetBlurredTarget()
{
    return Shared::member(&SharedAttrs::_pSetBlurredTexRD);
}

zuSetRenderDestinationAttr* zuDOFShader::getSetFrameBufferTarget()
{
    return Shared::member(&SharedAttrs::_pSetFrameBufferRD);
}

zuProjectionMatrixAttr* zuDOFShader::getSharpProjection()
{
    return Shared::member(&SharedAttrs::_pSharpOnlyPerspProj);
}

zuProjectionMatrixAttr* zuDOFShader::getFarProjection()
{
    return Shared::member(&SharedAttrs::_pFarOnlyPerspProj);
}

zuProjectionMatrixAttr* zuDOFShader::getOrthoProjection()
{
    return Shared::member(&SharedAttrs::_pOrthoProj);
}

zuPixelShaderBindAttr* zuDOFShader::getBlurProgram() { return Shared::member(&SharedAttrs::_pSetBlurPS); }

zuGeometry* zuDOFShader::getFullScreenRect() { return Shared::member(&SharedAttrs::_pFullTexRect); }

zuGeometry* zuDOFShader::getQuadRect() { return Shared::member(&SharedAttrs::_pQuadTexRect); }

// Divides the window by the blurriness, rounds up to powers of two and widens the angles by the
// same ratios. For 1024 x 768 at blurriness 2, 512 x 384 becomes 512 x 512, so a vertical angle of
// 45 degrees becomes 45 * 512 / 384 = 60.
void zuDOFShader::setSmallFieldOfView(int width, int height, const FieldOfView& angles, int& pw, int& ph)
{
    const int w = int(float(width) / _fBlurriness), h = int(float(height) / _fBlurriness);
    pw = roundUpToPowerOfTwo(w);
    ph = roundUpToPowerOfTwo(h);
    // A tiny window can give a size of 0 after the division; the ratio is then 1 instead of a
    // division by zero.
    const float ratioW = w > 0 ? float(pw) / float(w) : 1.f, ratioH = h > 0 ? float(ph) / float(h) : 1.f;
    _fSmallHFOV = ratioW * angles.horizontal;
    _fSmallVFOV = ratioH * angles.vertical;
}

// Needs the current context's targets in place, so setupAttrs calls useContextTargets first.
void zuDOFShader::setRDSizes(int width, int height, const FieldOfView& angles)
{
    SharedAttrs& a = *Shared::get();
    int pw = 0, ph = 0;
    setSmallFieldOfView(width, height, angles, pw, ph);
    a._pFrameBufferRD->setWidth(width);
    a._pFrameBufferRD->setHeight(height);
    for (zuRenderDestinationAttr* rd : {a._pFarTexRD, a._pBlurredTexRD}) {
        rd->setWidth(pw);
        rd->setHeight(ph);
    }
    // The tap offsets are fractions of the target size, so the quad has to follow every resize.
    a.initQuadTexRect(pw, ph);
}

void zuDOFShader::SharedAttrs::initQuadTexRect(int width, int height)
{
    rectVertices(_pFullTexRect, kFullRectFormat);
    Qel::Gfx::zuVertexArray* full =
        zuGeometryAttr::dynamicCast(_pFullTexRect->getGeometryAttr(0))->getVertexArray();
    // The corner doubles as texture coordinate, which stretches the whole image over the
    // rectangle. These values do not depend on the size, so the contexts can share this rectangle.
    for (int i = 0; i < 6; ++i) full->setTextureCoord(0, i, zuVec2f(kRectCorners[i].x, kRectCorners[i].y));
    // Four taps around each texel of the blurred target (1.35, not 1.25, in the last).
    static const float kTaps[4][2] = {{0.75f, 0.5f}, {0.25f, 1.5f}, {1.75f, 0.5f}, {1.35f, 1.5f}};
    Qel::Gfx::zuVertexArray* quad = rectVertices(_pQuadTexRect, kQuadRectFormat);
    for (int set = 0; set < 4; ++set)
        for (int i = 0; i < 6; ++i)
            quad->setTextureCoord(set, i,
                                  zuVec2f(kRectCorners[i].x + kTaps[set][0] / float(width),
                                          kRectCorners[i].y + kTaps[set][1] / float(height)));
}

// Returns whether the effect can be drawn, by one of three routes: the key of the last call gives
// the stored result, a context returning with its old key gets its own targets back, and otherwise
// the settings are checked and the targets sized.
bool zuDOFShader::setupAttrs(zuCommonTraversal* traversal)
{
    zuVisualContext* vc = traversal->getVisualContext();
    SetupKey key;
    key.context = vc;
    if (vc) vc->getCurrentWindowSize(key.width, key.height);
    key.blurriness = _fBlurriness;
    key.focus = _fFocusRange;
    key.zNear = _fNearClip;
    key.zFar = _fFarClip;
    key.hfov = _fHFOV;
    key.vfov = _fVFOV;
    key.aspect = _fAspectRatio;
    SharedAttrs& a = *Shared::ensure();
    // The usual route from frame to frame, taken while the same context, window and settings come
    // back.
    if (!a._bNotSetup && key == a.setupKey) return a._bSetupOK;
    // Each context keeps what it was set up with: back in a context whose
    // window and settings have not changed, nothing is made or sized again.
    ContextTargets& targets = a.targetsFor(vc);
    a.useContextTargets(targets);
    // Recorded before the checks below, so that settings that fail are refused at once on the next
    // call.
    a.setupKey = key;
    a._bNotSetup = false;
    // The shared projections may still hold another shader's view, so they must be rebuilt even if
    // this shader's own settings are unchanged.
    _bChanged = true;
    // Both angles, the missing one from the other and the shader's own
    // aspect ratio.
    const std::optional<FieldOfView> angles = resolveFieldOfView(_fHFOV, _fVFOV, _fAspectRatio);
    // The small angles belong to this shader object and not to the context, so they are worked out
    // again although the targets are reused; pw and ph are not needed here.
    if (targets.made && targets.key == key) {
        int pw = 0, ph = 0;
        if (targets.ok && angles) setSmallFieldOfView(key.width, key.height, *angles, pw, ph);
        return a._bSetupOK = targets.ok;
    }
    targets.made = true;
    targets.key = key;
    // Stays false on each early return below and turns true once the targets have been sized.
    targets.ok = a._bSetupOK = false;
    // The clip distances and the focus between them.
    if (_fNearClip <= 0.f || _fFarClip <= _fNearClip || _fFocusRange < _fNearClip || _fFocusRange > _fFarClip)
        return false;
    if (!angles) return false;
    // A window to draw into.
    if (!vc || key.width <= 0 || key.height <= 0) return false;
    setRDSizes(key.width, key.height, *angles);
    targets.ok = a._bSetupOK = true;
    return true;
}

void zuDOFShader::setupProjMats()
{
    const std::optional<FieldOfView> angles = resolveFieldOfView(_fHFOV, _fVFOV, _fAspectRatio);
    // Drawn only after a set-up that took these settings.
    if (!angles) return;
    // Storing the completed pair alters the key, so the next shade goes through the set-up once
    // more and then settles. From then on the aspect ratio has no effect until an angle is cleared
    // again.
    _fHFOV = angles->horizontal;
    _fVFOV = angles->vertical;
    const float h = _fHFOV * kDegreesToRadians, v = _fVFOV * kDegreesToRadians;
    // Taken from the angles and not from _fAspectRatio, which may be unset when both angles were
    // given.
    const float projectionAspect = std::tan(0.5f * h) / std::tan(0.5f * v);
    // Reaches a little past the focus, so that the sharp part overlaps the far part: near 1, focus
    // 100 and blurriness 2 give 100 + 99 * 2 * 0.01 = 101.98.
    const float sharpFar = _fFocusRange + (_fFocusRange - _fNearClip) * _fBlurriness * 0.01f;
    SharedAttrs& a = *Shared::ensure();
    a._pSharpOnlyPerspProj->getMatrix().makePerspectiveProjectionRadians(h, v, projectionAspect, _fNearClip,
                                                                         sharpFar);
    a._pFarOnlyPerspProj->getMatrix().makePerspectiveProjectionRadians(h, v, projectionAspect, _fFocusRange,
                                                                       _fFarClip);
    _bChanged = false;
}

// ---- drawing ------------------------------------------------------------------------------------

template <class F>
void zuDOFShader::withOverrides(zuCommonTraversal* t, std::initializer_list<zuAttr*> attrs, F draw)
{
    // The same list is pushed and popped, so the overrides last exactly as long as the draw call
    // between them.
    zuPushOverrides(t->getAttrStackManager(), attrs);
    draw();
    zuPopOverrides(t->getAttrStackManager(), attrs);
}

void zuDOFShader::shade(zuCommonTraversal* t)
{
    if (getChildCount() == 0) return;
    // Keeps the shader alive should the traversal of the children drop the last other reference to
    // it.
    zuSmartPointer<zuDOFShader> hold(this);
    zuSorter* sorter = t->getSorter();
    zuAttrStackManager* m = t->getAttrStackManager();
    // At a blurriness of 1 or less the target would not be smaller than the window, so the set-up
    // is not even tried.
    const bool effect = _bEnabled && _fBlurriness > 1.f && setupAttrs(t);
    // Opened before the choice of route, so both the plain and the effect route have to close it.
    if (sorter) sorter->beginCompoundRenderPackage(false, false);
    if (!effect) {
        zuTraverseGroup(t, this);
        if (sorter) sorter->endCompoundRenderPackage();
        return;
    }
    // Not null here, as setupAttrs fails without a context.
    zuVisualContext* vc = t->getVisualContext();
    // Has to come after setupAttrs, which may set the flag itself.
    if (_bChanged) setupProjMats();
    SharedAttrs& a = *Shared::get();
    // Read anew for each draw, because the attribute is shared while the clear colour belongs to
    // the context.
    a._pFullClear->setColor(vc->getClearColor());
    a._pFullClear->setDepth(vc->getClearDepth());
    auto flush = [&] {
        if (sorter) sorter->flushRenderPackage(m);
    };
    // The far part into the far texture.
    withOverrides(t, {a._pSetFarTexRD, a._pFullClear, a._pFarOnlyPerspProj},
                  [&] { zuTraverseGroup(t, this); });
    // The next pass reads the far texture, so the sorted geometry must have been drawn into it by
    // now.
    flush();
    zuAlphaStateAttr* alphaOff = a._pAlphaTestDisable;
    m->fastPushOverride(alphaOff, zuAttrStackManager::getAttrHandle(alphaOff));
    // Without pixel shaders the blur pass is skipped and the far texture itself goes on the
    // screen, softened just by its smaller size.
    const bool blur = t->getCapabilityManager() && t->getCapabilityManager()->query(kPixelShadersQuery);
    if (blur && sorter) {
        // Four shifted samples of the far image averaged into the small target.
        withOverrides(t,
                      {a._pSetBlurredTexRD, a._pOrthoProj, a._pMVMat, a._pTexStageOn[0], a._pTexStageOn[1],
                       a._pTexStageOn[2], a._pTexStageOn[3], a._pTexStageSrc[1], a._pTexStageSrc[2],
                       a._pTexStageSrc[3], a._pFarTexBindStage[0], a._pFarTexBindStage[1],
                       a._pFarTexBindStage[2], a._pFarTexBindStage[3], a._pEnablePS, a._pSetBlurPS,
                       a._pBlurPSConstant, a._pDepthOff, a._pLightingOff},
                      [&] { sorter->addGeometry(a._pQuadTexRect, m); });
        // The blurred texture must be complete before the full-screen pass reads it.
        flush();
    }
    // The (blurred) far image over the whole screen.
    if (sorter)
        withOverrides(t,
                      {a._pSetFrameBufferRD, a._pOrthoProj, a._pMVMat, a._pTexStageOn[0], a._pTexStageSrc[0],
                       blur ? a._pBlurredTexBind : a._pFarTexBind, a._pBlurredTexFunc, a._pDepthOff,
                       a._pLightingOff},
                      [&] { sorter->addGeometry(a._pFullTexRect, m); });
    // Popped before the near part, so that the children get their own alpha test back.
    m->fastPopOverride(alphaOff, zuAttrStackManager::getAttrHandle(alphaOff));
    flush();
    // The near part, sharp, on top.
    withOverrides(t, {a._pSharpOnlyPerspProj}, [&] { zuTraverseGroup(t, this); });
    if (sorter) sorter->endCompoundRenderPackage();
}

// Neither cast is checked, so this may be called just for a zuDOFShader and a common traversal.
ZU_TRAVERSAL_RETURN zuCommonTraverseDOFShader(zuTraversal* traversal, zuObject* object)
{
    static_cast<zuDOFShader*>(object)->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// ---- life cycle ---------------------------------------------------------------------------------

void zuDOFShader::reset()
{
    zuGroup::reset();
    if (SharedAttrs* a = Shared::get())
        for (zuRenderDestinationAttr* rd : {a->_pFrameBufferRD, a->_pFarTexRD, a->_pBlurredTexRD})
            if (rd) rd->reset();
}

void zuDOFShader::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    Shared::acquire();
}

void zuDOFShader::userRelease()
{
    // Undoes userInstantiate in reverse: the shared attributes are let go before the base class is
    // released.
    Shared::release();
    zuGroup::userRelease();
}

// Writes the fields directly and sets the changed flag once at the end. A camera without a shader
// does nothing.
void zuDOFCamera::activate()
{
    zuDOFShader* shader = _shader.get();
    if (!shader) return;
    shader->_bEnabled = true;
    shader->_fBlurriness = _blurriness;
    shader->_fFocusRange = _focusDistance;
    shader->_fHFOV = _horizontalFieldOfView;
    // Replaces a vertical angle that setupProjMats stored for an earlier view, which would
    // otherwise be used as it stands.
    shader->_fVFOV = zuDOFShader::kNotSet;
    shader->_fNearClip = _nearPlane;
    shader->_fFarClip = _farPlane;
    shader->_fAspectRatio = kShaderAspectRatio;
    shader->_bChanged = true;
}

// The settings stay in the shader; shade just draws the children plainly while the flag is off.
void zuDOFCamera::deactivate()
{
    if (zuDOFShader* shader = _shader.get()) shader->_bEnabled = false;
}

// The clip distances start at -1, which setupAttrs refuses, so a new shader draws its children
// plainly until they and at least one angle are set.
ZU_CLASS(zuDOFShader, zuGroup, ZU_CONCRETE, ZU_FIELD(bEnabled), ZU_FIELD(fBlurriness).setDefault(2.f),
         ZU_FIELD(fFocusRange).setDefault(100.f), ZU_FIELD(fHFOV).setDefault(-1.f),
         ZU_FIELD(fVFOV).setDefault(-1.f), ZU_FIELD(fNearClip).setDefault(-1.f),
         ZU_FIELD(fFarClip).setDefault(-1.f), ZU_FIELD(fAspectRatio).setDefault(-1.f),
         ZU_FIELD(bChanged).setDefault(true).runTime(), ZU_FIELD(fSmallHFOV).setDefault(-1.f),
         ZU_FIELD(fSmallVFOV).setDefault(-1.f), ZU_FIELD(pTmpAttrList).created().runTime())
ZU_CLASS(zuDOFCamera, zuCamera, ZU_CONCRETE, ZU_FIELD(focusDistance).setDefault(5.f),
         ZU_FIELD(blurriness).setDefault(2.f), ZU_FIELD(shader))

} // namespace Qel::Sg
