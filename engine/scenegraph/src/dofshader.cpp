#include <zusg/zuDOFShader.h>

#include "attrlistpush.h"
#include "effectprograms.h"
#include "sharedattrs.h"

#include <cmath>
#include <iterator>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using namespace Qel::Attrs;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec4f;

bool zuDOFShader::_bNotSetup = true;
bool zuDOFShader::_bSetupOK = false;
int zuDOFShader::_instanceCount = 0;
zuClearAttr* zuDOFShader::_pFullClear = nullptr;
zuLightingStateAttr* zuDOFShader::_pLightingOff = nullptr;
zuRenderDestinationAttr* zuDOFShader::_pFrameBufferRD = nullptr;
zuRenderDestinationAttr* zuDOFShader::_pFarTexRD = nullptr;
zuRenderDestinationAttr* zuDOFShader::_pBlurredTexRD = nullptr;
zuSetRenderDestinationAttr* zuDOFShader::_pSetFrameBufferRD = nullptr;
zuSetRenderDestinationAttr* zuDOFShader::_pSetFarTexRD = nullptr;
zuSetRenderDestinationAttr* zuDOFShader::_pSetBlurredTexRD = nullptr;
zuTextureAttr* zuDOFShader::_pFarTex = nullptr;
zuTextureAttr* zuDOFShader::_pBlurredTex = nullptr;
zuTextureBindAttr* zuDOFShader::_pFarTexBind = nullptr;
zuTextureBindAttr* zuDOFShader::_pFarTexBindStage[4] = {};
zuTextureBindAttr* zuDOFShader::_pBlurredTexBind = nullptr;
zuTextureFunctionAttr* zuDOFShader::_pFarTexFunc = nullptr;
zuTextureFunctionAttr* zuDOFShader::_pBlurredTexFunc = nullptr;
zuPixelPipelineModeAttr* zuDOFShader::_pEnablePS = nullptr;
zuPixelShaderAttr* zuDOFShader::_pBlurPS = nullptr;
zuPixelShaderBindAttr* zuDOFShader::_pSetBlurPS = nullptr;
zuPixelShaderConstantAttr* zuDOFShader::_pBlurPSConstant = nullptr;
zuTextureStateAttr* zuDOFShader::_pTexStageOn[4] = {};
zuTextureStateAttr* zuDOFShader::_pTexStageOff[4] = {};
zuTextureCoordSourceAttr* zuDOFShader::_pTexStageSrc[4] = {};
zuGeometry* zuDOFShader::_pFullTexRect = nullptr;
zuGeometry* zuDOFShader::_pQuadTexRect = nullptr;
zuProjectionMatrixAttr* zuDOFShader::_pOrthoProj = nullptr;
zuProjectionMatrixAttr* zuDOFShader::_pSharpOnlyPerspProj = nullptr;
zuProjectionMatrixAttr* zuDOFShader::_pFarOnlyPerspProj = nullptr;
zuDepthStateAttr* zuDOFShader::_pDepthOn = nullptr;
zuDepthStateAttr* zuDOFShader::_pDepthOff = nullptr;
zuAlphaStateAttr* zuDOFShader::_pAlphaTestDisable = nullptr;
zuModelViewMatrixAttr* zuDOFShader::_pMVMat = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kFullRectFormat = 0x10005; // position, colour, one coordinate set
constexpr uint32_t kQuadRectFormat = 0x40005; // position, colour, four coordinate sets
constexpr int kClearColourAndDepth = 3;

// What the shared set-up was made for: it is made again when any of it changes.
struct SetupKey {
    const void* context = nullptr;
    int width = 0, height = 0;
    float blurriness = 0, focus = 0, zNear = 0, zFar = 0, hfov = 0, vfov = 0, aspect = 0;
    bool operator==(const SetupKey&) const = default;
};
SetupKey gSetupKey;
bool gSetupDone = false;

} // namespace

// What one visual context draws with (a device's targets and textures
// belong to one context): its render destinations, textures and blur quad,
// sized for its window, and the settings they were made for. The set-RD
// and texture-bind attributes are shared and pointed at the current ones.
struct zuDOFShader::ContextTargets {
    Qel::Core::zuWeakPointer<zuVisualContext> context;
    bool withContext = false;
    bool made = false;
    SetupKey key;
    bool ok = false;
    zuSmartPointer<zuRenderDestinationAttr> frameBufferRD, farTexRD, blurredTexRD;
    zuSmartPointer<zuTextureAttr> farTex, blurredTex;
    zuSmartPointer<zuGeometryAttr> quad;
};

namespace {

using ContextTargets = zuDOFShader::ContextTargets;
constexpr int kContextTargetCount = 4;
ContextTargets gContextTargets[kContextTargetCount];
int gNextContextTargets = 0;

zuSmartPointer<zuTextureAttr> renderTexture()
{
    zuSmartPointer<zuTextureAttr> texture = zuAdopt(zuTextureAttr::_instantiateFromPool(nullptr));
    texture->setImageSource(3);
    texture->setMinFilter(1);
    texture->setMipmapped(false);
    texture->setMipmapTag(0);
    return texture;
}

zuSmartPointer<zuRenderDestinationAttr> renderDestination(int destination, zuTextureAttr* texture)
{
    zuSmartPointer<zuRenderDestinationAttr> rd =
        zuAdopt(zuRenderDestinationAttr::_instantiateFromPool(nullptr));
    rd->setDestination(destination);
    if (texture) rd->setTexture(texture);
    return rd;
}

// The targets of a context: the ones it was given before, or new ones (the
// oldest set of the table is given up for them).
ContextTargets& targetsFor(zuVisualContext* vc)
{
    for (ContextTargets& kept : gContextTargets)
        if (kept.farTexRD && (vc ? kept.context.get() == vc : !kept.withContext)) return kept;
    ContextTargets& fresh = gContextTargets[gNextContextTargets];
    gNextContextTargets = (gNextContextTargets + 1) % kContextTargetCount;
    fresh = ContextTargets();
    fresh.context = vc;
    fresh.withContext = vc != nullptr;
    fresh.farTex = renderTexture();
    fresh.blurredTex = renderTexture();
    fresh.frameBufferRD = renderDestination(zuRenderDestinationAttr::kFrameBuffer, nullptr);
    fresh.farTexRD = renderDestination(zuRenderDestinationAttr::kTexture, fresh.farTex);
    fresh.blurredTexRD = renderDestination(zuRenderDestinationAttr::kTexture, fresh.blurredTex);
    fresh.quad = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
    return fresh;
}

// Six vertices (two triangles) over the unit square, white.
const zuVec3f kRectCorners[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};

Qel::Gfx::zuVertexArray* rectVertices(zuGeometry* rect, uint32_t format)
{
    zuGeometryAttr* attr =
        rect->getGeometryAttrCount() ? zuGeometryAttr::dynamicCast(rect->getGeometryAttr(0)) : nullptr;
    if (!attr) {
        zuSmartPointer<zuGeometryAttr> made = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
        rect->addGeometryAttr(made);
        attr = made;
    }
    attr->configureVertexArray(format, 6);
    attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, 2);
    Qel::Gfx::zuVertexArray* va = attr->getVertexArray();
    for (int i = 0; i < 6; ++i) {
        va->setPosition(i, kRectCorners[i]);
        va->setColor(i, zuVec4f(1, 1, 1, 1));
    }
    return va;
}

float windowAspectOf(const zuVisualContext* vc)
{
    return vc && vc->getWindowHeight() > 0 ? float(vc->getWindowWidth()) / float(vc->getWindowHeight()) : 0.f;
}

} // namespace

// ---- settings -----------------------------------------------------------------------------------

void zuDOFShader::setFocusRange(float f)
{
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
    _fAspectRatio = aspect;
    _bChanged = true;
}

int zuDOFShader::roundUpToPowerOfTwo(int size)
{
    for (int p = 2048; p >= 32; p /= 2)
        if (size > p) return p * 2;
    return 32;
}

float zuDOFShader::horizontalFromVertical(float vertical, float aspect)
{
    return 2.f * std::atan(aspect * std::tan(0.5f * vertical * kDegreesToRadians)) / kDegreesToRadians;
}

float zuDOFShader::verticalFromHorizontal(float horizontal, float aspect)
{
    return 2.f * std::atan(std::tan(0.5f * horizontal * kDegreesToRadians) / aspect) / kDegreesToRadians;
}

// ---- set-up -------------------------------------------------------------------------------------

void zuDOFShader::createSharedAttrs()
{
    zuMakeShared(_pFullClear)->setFlags(kClearColourAndDepth);
    zuMakeShared(_pLightingOff)->setState(false);
    // The render destinations and textures are each context's own
    // (useContextTargets points these at them).
    zuMakeShared(_pSetFrameBufferRD);
    zuMakeShared(_pSetFarTexRD);
    zuMakeShared(_pSetBlurredTexRD);
    zuMakeShared(_pFarTexBind);
    zuMakeShared(_pBlurredTexBind);
    zuMakeShared(_pFarTexFunc)->setFunction(0);
    zuMakeShared(_pBlurredTexFunc)->setFunction(0);
    for (int unit = 0; unit < 4; ++unit) {
        zuMakeShared(_pFarTexBindStage[unit]);
        _pFarTexBindStage[unit]->setUnit(uint16_t(unit));
        zuMakeShared(_pTexStageOn[unit])->setState(true);
        _pTexStageOn[unit]->setUnit(uint16_t(unit));
        zuMakeShared(_pTexStageOff[unit])->setState(false);
        _pTexStageOff[unit]->setUnit(uint16_t(unit));
        zuMakeShared(_pTexStageSrc[unit])->setSource(0);
        _pTexStageSrc[unit]->setCoordSet(unit);
        _pTexStageSrc[unit]->setUnit(uint16_t(unit));
    }
    zuMakeShared(_pEnablePS)->setMode(2);
    zuMakeShared(_pBlurPS)->setProgram(zuEffectPrograms::kBlurPixel.data(),
                                       int(zuEffectPrograms::kBlurPixel.size() * sizeof(uint32_t)));
    zuMakeShared(_pSetBlurPS)->setShader(_pBlurPS);
    zuMakeShared(_pBlurPSConstant)->setRegister(0);
    _pBlurPSConstant->setValue(zuVec4f(0.25f, 0.25f, 0.25f, 0.25f));
    zuMakeShared(_pDepthOn)->setState(true);
    zuMakeShared(_pDepthOff)->setState(false);
    zuMakeShared(_pAlphaTestDisable)->setState(false);
    zuMakeShared(_pOrthoProj)->getMatrix().makeOrthographicProjection(0, 1, 1, 0, -100, 100);
    zuMakeShared(_pSharpOnlyPerspProj);
    zuMakeShared(_pFarOnlyPerspProj);
    zuMakeShared(_pMVMat)->setMatrix(zuMatrix44f::identity());
    zuMakeShared(_pFullTexRect)->setName("dofFullScreenRect");
    zuMakeShared(_pQuadTexRect)->setName("dofBlurQuad");
}

void zuDOFShader::destroySharedAttrs()
{
    zuDropShared(_pFullClear);
    zuDropShared(_pLightingOff);
    zuDropShared(_pSetFrameBufferRD);
    zuDropShared(_pSetFarTexRD);
    zuDropShared(_pSetBlurredTexRD);
    zuDropShared(_pFarTexBind);
    for (auto*& a : _pFarTexBindStage) zuDropShared(a);
    zuDropShared(_pBlurredTexBind);
    zuDropShared(_pFarTexFunc);
    zuDropShared(_pBlurredTexFunc);
    zuDropShared(_pEnablePS);
    zuDropShared(_pSetBlurPS);
    zuDropShared(_pBlurPS);
    zuDropShared(_pBlurPSConstant);
    for (auto*& a : _pTexStageOn) zuDropShared(a);
    for (auto*& a : _pTexStageOff) zuDropShared(a);
    for (auto*& a : _pTexStageSrc) zuDropShared(a);
    zuDropShared(_pFullTexRect);
    zuDropShared(_pQuadTexRect);
    zuDropShared(_pOrthoProj);
    zuDropShared(_pSharpOnlyPerspProj);
    zuDropShared(_pFarOnlyPerspProj);
    zuDropShared(_pDepthOn);
    zuDropShared(_pDepthOff);
    zuDropShared(_pAlphaTestDisable);
    zuDropShared(_pMVMat);
    _pFrameBufferRD = _pFarTexRD = _pBlurredTexRD = nullptr;
    _pFarTex = _pBlurredTex = nullptr;
    for (ContextTargets& kept : gContextTargets) kept = ContextTargets();
    gNextContextTargets = 0;
    _bNotSetup = true;
    _bSetupOK = false;
    gSetupDone = false;
}

void zuDOFShader::useContextTargets(ContextTargets& kept)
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
    _pQuadTexRect->setAttrCount(0);
    _pQuadTexRect->appendAttr(kept.quad);
}

void zuDOFShader::setSmallFieldOfView(int width, int height, int& pw, int& ph)
{
    const int w = int(float(width) / _fBlurriness), h = int(float(height) / _fBlurriness);
    pw = roundUpToPowerOfTwo(w);
    ph = roundUpToPowerOfTwo(h);
    const float ratioW = w > 0 ? float(pw) / float(w) : 1.f, ratioH = h > 0 ? float(ph) / float(h) : 1.f;
    _fSmallHFOV = ratioW * _fHFOV;
    _fSmallVFOV = ratioH * _fVFOV;
}

void zuDOFShader::setRDSizes(int width, int height)
{
    int pw = 0, ph = 0;
    setSmallFieldOfView(width, height, pw, ph);
    _pFrameBufferRD->setWidth(width);
    _pFrameBufferRD->setHeight(height);
    for (zuRenderDestinationAttr* rd : {_pFarTexRD, _pBlurredTexRD}) {
        rd->setWidth(pw);
        rd->setHeight(ph);
    }
    initQuadTexRect(pw, ph);
}

void zuDOFShader::initQuadTexRect(int width, int height)
{
    rectVertices(_pFullTexRect, kFullRectFormat);
    Qel::Gfx::zuVertexArray* full =
        zuGeometryAttr::dynamicCast(_pFullTexRect->getGeometryAttr(0))->getVertexArray();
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
    if (gSetupDone && key == gSetupKey) return _bSetupOK;
    if (!_pSetFarTexRD) createSharedAttrs();
    // Each context keeps what it was set up with: back in a context whose
    // window and settings have not changed, nothing is made or sized again.
    ContextTargets& targets = targetsFor(vc);
    useContextTargets(targets);
    gSetupKey = key;
    gSetupDone = true;
    _bNotSetup = false;
    _bChanged = true;
    if (targets.made && targets.key == key) {
        int pw = 0, ph = 0;
        if (targets.ok) setSmallFieldOfView(key.width, key.height, pw, ph);
        return _bSetupOK = targets.ok;
    }
    targets.made = true;
    targets.key = key;
    targets.ok = _bSetupOK = false;
    // The clip distances and the focus between them.
    if (_fNearClip <= 0.f || _fFarClip <= _fNearClip || _fFocusRange < _fNearClip || _fFocusRange > _fFarClip)
        return false;
    // A window to draw into, and an angle to start from.
    if (!vc || key.width <= 0 || key.height <= 0) return false;
    if (_fHFOV <= 0.f && _fVFOV <= 0.f) return false;
    setRDSizes(key.width, key.height);
    targets.ok = _bSetupOK = true;
    return true;
}

void zuDOFShader::setupProjMats(float windowAspect)
{
    const float aspect = _fAspectRatio > 0.f ? _fAspectRatio : windowAspect;
    if (_fHFOV <= 0.f)
        _fHFOV = horizontalFromVertical(_fVFOV, aspect);
    else if (_fVFOV <= 0.f)
        _fVFOV = verticalFromHorizontal(_fHFOV, aspect);
    const float h = _fHFOV * kDegreesToRadians, v = _fVFOV * kDegreesToRadians;
    const float projectionAspect = std::tan(0.5f * h) / std::tan(0.5f * v);
    const float sharpFar = _fFocusRange + (_fFocusRange - _fNearClip) * _fBlurriness * 0.01f;
    _pSharpOnlyPerspProj->getMatrix().makePerspectiveProjectionRadians(h, v, projectionAspect, _fNearClip,
                                                                       sharpFar);
    _pFarOnlyPerspProj->getMatrix().makePerspectiveProjectionRadians(h, v, projectionAspect, _fFocusRange,
                                                                     _fFarClip);
    _bChanged = false;
}

// ---- drawing ------------------------------------------------------------------------------------

template <class F>
void zuDOFShader::withOverrides(zuCommonTraversal* t, std::initializer_list<zuAttr*> attrs, F draw)
{
    zuPushOverrides(t->getAttrStackManager(), attrs);
    draw();
    zuPopOverrides(t->getAttrStackManager(), attrs);
}

void zuDOFShader::shade(zuCommonTraversal* t)
{
    if (getChildCount() == 0) return;
    zuSmartPointer<zuDOFShader> hold(this);
    zuSorter* sorter = t->getSorter();
    zuAttrStackManager* m = t->getAttrStackManager();
    const bool effect = _bEnabled && _fBlurriness > 1.f && setupAttrs(t);
    if (sorter) sorter->beginCompoundRenderPackage(false, false);
    if (!effect) {
        zuTraverseGroup(t, this);
        if (sorter) sorter->endCompoundRenderPackage();
        return;
    }
    zuVisualContext* vc = t->getVisualContext();
    if (_bChanged) setupProjMats(windowAspectOf(vc));
    _pFullClear->setColor(vc->getClearColor());
    _pFullClear->setDepth(vc->getClearDepth());
    auto flush = [&] {
        if (sorter) sorter->flushRenderPackage(m);
    };
    // The far part into the far texture.
    withOverrides(t, {_pSetFarTexRD, _pFullClear, _pFarOnlyPerspProj}, [&] { zuTraverseGroup(t, this); });
    flush();
    m->fastPushOverride(_pAlphaTestDisable, zuAttrStackManager::getAttrHandle(_pAlphaTestDisable));
    const bool blur = t->getCapabilityManager() && t->getCapabilityManager()->query(kPixelShadersQuery);
    if (blur && sorter) {
        // Four shifted samples of the far image averaged into the small target.
        withOverrides(t,
                      {_pSetBlurredTexRD, _pOrthoProj, _pMVMat, _pTexStageOn[0], _pTexStageOn[1],
                       _pTexStageOn[2], _pTexStageOn[3], _pTexStageSrc[1], _pTexStageSrc[2], _pTexStageSrc[3],
                       _pFarTexBindStage[0], _pFarTexBindStage[1], _pFarTexBindStage[2], _pFarTexBindStage[3],
                       _pEnablePS, _pSetBlurPS, _pBlurPSConstant, _pDepthOff, _pLightingOff},
                      [&] { sorter->addGeometry(_pQuadTexRect, m); });
        flush();
    }
    // The (blurred) far image over the whole screen.
    if (sorter)
        withOverrides(t,
                      {_pSetFrameBufferRD, _pOrthoProj, _pMVMat, _pTexStageOn[0], _pTexStageSrc[0],
                       blur ? _pBlurredTexBind : _pFarTexBind, _pBlurredTexFunc, _pDepthOff, _pLightingOff},
                      [&] { sorter->addGeometry(_pFullTexRect, m); });
    m->fastPopOverride(_pAlphaTestDisable, zuAttrStackManager::getAttrHandle(_pAlphaTestDisable));
    flush();
    // The near part, sharp, on top.
    withOverrides(t, {_pSharpOnlyPerspProj}, [&] { zuTraverseGroup(t, this); });
    if (sorter) sorter->endCompoundRenderPackage();
}

ZU_TRAVERSAL_RETURN zuCommonTraverseDOFShader(zuTraversal* traversal, zuObject* object)
{
    static_cast<zuDOFShader*>(object)->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// ---- life cycle ---------------------------------------------------------------------------------

void zuDOFShader::reset()
{
    zuGroup::reset();
    for (zuRenderDestinationAttr* rd : {_pFrameBufferRD, _pFarTexRD, _pBlurredTexRD})
        if (rd) rd->reset();
}

void zuDOFShader::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    if (_instanceCount++ == 0 || !_pSetFarTexRD) createSharedAttrs();
}

void zuDOFShader::userRelease()
{
    if (_instanceCount > 0 && --_instanceCount == 0) destroySharedAttrs();
    zuGroup::userRelease();
}

void zuDOFCamera::activate()
{
    zuDOFShader* shader = _shader.get();
    if (!shader) return;
    shader->_bEnabled = true;
    shader->_fBlurriness = _blurriness;
    shader->_fFocusRange = _focusDistance;
    shader->_fHFOV = _horizontalFieldOfView;
    shader->_fVFOV = zuDOFShader::kNotSet;
    shader->_fNearClip = _nearPlane;
    shader->_fFarClip = _farPlane;
    shader->_fAspectRatio = zuDOFShader::kNotSet; // the window's
    shader->_bChanged = true;
}

void zuDOFCamera::deactivate()
{
    if (zuDOFShader* shader = _shader.get()) shader->_bEnabled = false;
}

ZU_CLASS(zuDOFShader, zuGroup, ZU_CONCRETE, ZU_FIELD(bEnabled), ZU_FIELD(fBlurriness).setDefault(2.f),
         ZU_FIELD(fFocusRange).setDefault(100.f), ZU_FIELD(fHFOV).setDefault(-1.f),
         ZU_FIELD(fVFOV).setDefault(-1.f), ZU_FIELD(fNearClip).setDefault(-1.f),
         ZU_FIELD(fFarClip).setDefault(-1.f), ZU_FIELD(fAspectRatio).setDefault(-1.f),
         ZU_FIELD(bChanged).setDefault(true).runTime(), ZU_FIELD(fSmallHFOV).setDefault(-1.f),
         ZU_FIELD(fSmallVFOV).setDefault(-1.f), ZU_FIELD(pTmpAttrList).created().runTime())
ZU_CLASS(zuDOFCamera, zuCamera, ZU_CONCRETE, ZU_FIELD(focusDistance).setDefault(5.f),
         ZU_FIELD(blurriness).setDefault(2.f), ZU_FIELD(shader))

} // namespace Qel::Sg
