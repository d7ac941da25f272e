/*
 * Draws the shadow that one set of nodes casts on another by projecting a texture. shade sets the
 * node up for the current context, takes over the light, computes the matrices and runs the
 * passes: the casters are drawn flat from the light into a shadow map, the map is blurred if
 * wanted, and the receivers are drawn with it multiplied in. The map passes return the texture
 * bind that the receiver passes read, so they have to run first. Attributes that do not vary
 * between nodes live in one shared set, held while a node exists.
 */
#include <zusg/zuProjectiveShadowShader.h>
#include <zusg/zuSelfShadowShader.h>

#include "effectshaders.h"

#include <cmath>

namespace Qel::Sg {

using namespace Qel::Attrs;
using Qel::Gfx::zuImage;

namespace {

constexpr int kTextureFunctionModulate = 1;
constexpr int kAlphaFunctionGreater = 4;
constexpr float kAlphaReference = 0.01f;
constexpr uint32_t kBlurVertexFormat = 0x10005; // position, colour, one coordinate set
constexpr int kRenderTargetImageSource = 3;     // the texture's pixels come from a render destination
// The eight offsets of the blur table times the six corners of a screen quad; the primitive count
// below is eight times two triangles. A change to the table has to change both.
constexpr int kBlurVertexCount = 48;
constexpr int kBlurPrimitiveCount = 16;
constexpr uint16_t kProjectiveCoordCount = 3;

zuSmartPointer<zuTextureStateAttr> textureState(int unit, bool on)
{
    zuSmartPointer<zuTextureStateAttr> a = zuNewAttr<zuTextureStateAttr>();
    a->setUnit(uint16_t(unit));
    a->setState(on);
    return a;
}

template <class T> zuSmartPointer<T> stateAttr(bool on)
{
    zuSmartPointer<T> a = zuNewAttr<T>();
    a->setState(on);
    return a;
}

zuSmartPointer<zuBlendFunctionAttr> blendFunction(int source, int destination)
{
    zuSmartPointer<zuBlendFunctionAttr> a = zuNewAttr<zuBlendFunctionAttr>();
    a->setSource(source);
    a->setDestination(destination);
    return a;
}

zuSmartPointer<zuClearAttr> colorClear(const zuVec4f& color)
{
    zuSmartPointer<zuClearAttr> a = zuNewAttr<zuClearAttr>();
    a->setFlags(zuVisualContext::kClearColor);
    a->setColor(color);
    return a;
}

// The class-wide attributes of the projective shadow.
struct ProjectiveStatics {
    zuSmartPointer<zuTextureBindAttr> whiteTexture = zuNewAttr<zuTextureBindAttr>();
    zuSmartPointer<zuTextureStateAttr> pTexStage0On = textureState(0, true);
    zuSmartPointer<zuTextureStateAttr> pTexStage1On = textureState(1, true);
    zuSmartPointer<zuTextureStateAttr> pTexStage0Off = textureState(0, false);
    // Source times zero plus frame times source colour multiplies the frame by the shadow map: a
    // frame value of 0.8 under a map value of 0.3 becomes 0.24, and a white texel changes nothing.
    zuSmartPointer<zuBlendFunctionAttr> pBlendFunc = blendFunction(ZU_GFX_BLEND_ZERO, ZU_GFX_BLEND_SRC_COLOR);
    // Adds each blur sample to what is already there, so the target must be cleared to zero
    // beforehand.
    zuSmartPointer<zuBlendFunctionAttr> pBlendAdd = blendFunction(ZU_GFX_BLEND_ONE, ZU_GFX_BLEND_ONE);
    zuSmartPointer<zuBlendStateAttr> pBlendOn = stateAttr<zuBlendStateAttr>(true);
    zuSmartPointer<zuBlendStateAttr> pBlendOff = stateAttr<zuBlendStateAttr>(false);
    zuSmartPointer<zuLightingStateAttr> lightingDisable = stateAttr<zuLightingStateAttr>(false);
    zuSmartPointer<zuClearAttr> pOneClear = colorClear(zuVec4f(1, 1, 1, 1));
    zuSmartPointer<zuClearAttr> pZeroClear = colorClear(zuVec4f(0, 0, 0, 0));
    zuSmartPointer<zuClearAttr> frameBufferClear = colorClear(zuVec4f(0, 0, 0, 1));
    zuSmartPointer<zuDepthStateAttr> pDepthOff = stateAttr<zuDepthStateAttr>(false);
    // The receivers' texture coordinates are made from their eye-space positions, which is why the
    // texture matrix has to begin with the inverse of the camera view.
    zuSmartPointer<zuTextureCoordSourceAttr> texgenCameraXYZ0 = zuNewAttr<zuTextureCoordSourceAttr>();
    zuSmartPointer<zuTextureCoordSourceAttr> texgenCameraXYZ1 = zuNewAttr<zuTextureCoordSourceAttr>();
    zuSmartPointer<zuTextureFunctionAttr> textureFunctionModulate0 = zuNewAttr<zuTextureFunctionAttr>();
    zuSmartPointer<zuTextureFunctionAttr> textureFunctionModulate1 = zuNewAttr<zuTextureFunctionAttr>();
    zuSmartPointer<zuTextureMatrixStateAttr> textureMatrixEnable0 = zuNewAttr<zuTextureMatrixStateAttr>();
    zuSmartPointer<zuTextureMatrixStateAttr> textureMatrixEnable1 = zuNewAttr<zuTextureMatrixStateAttr>();
    zuSmartPointer<zuAlphaFunctionAttr> pAlphaFuncGreater = zuNewAttr<zuAlphaFunctionAttr>();
    zuSmartPointer<zuAlphaStateAttr> pAlphaOn = stateAttr<zuAlphaStateAttr>(true);
    zuSmartPointer<zuAlphaStateAttr> pAlphaOff = stateAttr<zuAlphaStateAttr>(false);
    zuSmartPointer<zuRenderDestinationAttr> frameBufferRD = zuNewAttr<zuRenderDestinationAttr>();
    ProjectiveStatics()
    {
        // A 1 x 1 white texture on unit 0.
        zuSmartPointer<zuImage> white = zuNewAttr<zuImage>();
        white->allocateImageMemory(1, 1, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
        // One pixel of three bytes. White is neutral under modulation, so a receiver without a
        // texture keeps its own colour.
        for (int i = 0; i < 3; ++i) white->getPixels()[i] = 255;
        zuSmartPointer<zuTextureAttr> texture = zuNewAttr<zuTextureAttr>();
        texture->setImage(white);
        texture->setMinFilter(0);
        texture->setMagFilter(0);
        texture->setWrapS(0);
        texture->setWrapT(0);
        whiteTexture->setTexture(texture);
        texgenCameraXYZ0->setSource(Qel::Gfx::ZU_GFX_TEXTURE_COORD_SOURCE_EYE_POSITION);
        texgenCameraXYZ1->setSource(Qel::Gfx::ZU_GFX_TEXTURE_COORD_SOURCE_EYE_POSITION);
        texgenCameraXYZ1->setUnit(1);
        textureFunctionModulate0->setFunction(kTextureFunctionModulate);
        textureFunctionModulate1->setFunction(kTextureFunctionModulate);
        textureFunctionModulate1->setUnit(1);
        textureMatrixEnable0->setState(true);
        textureMatrixEnable1->setState(true);
        textureMatrixEnable1->setUnit(1);
        pAlphaFuncGreater->setFunction(kAlphaFunctionGreater);
        pAlphaFuncGreater->setReference(kAlphaReference);
    }
};
using Statics = zuSharedStatics<ProjectiveStatics>;

void sizeViewport(zuViewportAttr* v, int x, int y, int w, int h)
{
    v->setX(x);
    v->setY(y);
    v->setWidth(w);
    v->setHeight(h);
}

void setUpRenderTexture(zuRenderDestinationAttr* rd, zuSetRenderDestinationAttr* set, zuTextureAttr* texture,
                        zuTextureBindAttr* bind, zuTextureUnloadAttr* unload, int w, int h)
{
    // Ties one texture to its three uses: as the target drawn into, as the bind that reads it, and
    // as the object to unload. All three must name the same texture, so they are set together
    // whenever the textures change.
    rd->setDestination(zuRenderDestinationAttr::kTexture);
    rd->setWidth(w);
    rd->setHeight(h);
    rd->setTexture(texture);
    set->setDestination(rd);
    texture->setImageSource(kRenderTargetImageSource);
    texture->setMinFilter(1);
    texture->setMagFilter(1);
    texture->setWrapS(0);
    texture->setWrapT(0);
    bind->setTexture(texture);
    bind->setUnit(0);
    unload->setTexture(texture);
}

} // namespace

// Each column holds the odd sixteenths from 1/16 to 15/16 once, so the samples spread evenly in
// both directions with a mean of 0.5. The values are scaled by kBlurTexels before use.
const float zuProjectiveShadowShader::kBlurOffsets[kBlurSampleCount][2] = {
    {0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f}, {0.6875f, 0.8125f},
    {0.8125f, 0.1875f}, {0.9375f, 0.5625f}, {0.4375f, 0.0625f}, {0.1875f, 0.3125f},
};

void zuProjectiveShadowShader::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    // The draw methods fetch the shared set with Statics::get(), so it is acquired here and given
    // back in userRelease, one call for each.
    Statics::acquire();
}

void zuProjectiveShadowShader::userRelease()
{
    Statics::release();
    zuGroup::userRelease();
}

void zuProjectiveShadowShader::reset()
{
    zuGroup::reset();
    // Only the two render destinations are reset here; the kept context set-ups stay as they are.
    if (_pShadowTexRD) _pShadowTexRD->reset();
    if (_pBlurTexRD) _pBlurTexRD->reset();
}

void zuProjectiveShadowShader::postFileRead()
{
    zuGroup::postFileRead();
    // dispatchReceivers traverses the group itself and does not look at _shadowReceivers, so
    // receivers read from a file have to be handed over here.
    zuMoveReceiversToChildren(this, _shadowReceivers);
}

ZU_TRAVERSAL_RETURN zuProjectiveShadowShader::dispatchCasters(zuCommonTraversal* traversal)
{
    return zuDispatchNodes(traversal, _shadowCasters);
}

ZU_TRAVERSAL_RETURN zuProjectiveShadowShader::dispatchReceivers(zuCommonTraversal* traversal)
{
    return zuTraverseGroup(traversal, this);
}

// ---- matrices --------------------------------------------------------------------------------

void zuProjectiveShadowShader::updateMatrices(const zuMatrix44f& viewInverse)
{
    // The same view and projection serve the casters and the receivers' texture matrix. All three
    // attributes must be updated together, or the shadow would no longer lie under its caster.
    const zuMatrix44f view = _lightSettings.view();
    const zuMatrix44f projection = _lightSettings.projection();
    _lightMVMAttr->setMatrix(view);
    _lightProjAttr->setMatrix(projection);
    zuMatrix44f texture;
    computeViewToProjectedLight(viewInverse, view, projection, texture);
    _viewToProjectedLightTextureMatrix->setMatrix(texture);
}

void zuProjectiveShadowShader::computeViewToProjectedLight(const zuMatrix44f& viewInverse,
                                                           const zuMatrix44f& lightView,
                                                           const zuMatrix44f& lightProjection,
                                                           zuMatrix44f& result) const
{
    result = zuViewToProjectedLight(viewInverse, lightView, lightProjection, 1.f);
}

// ---- blur ------------------------------------------------------------------------------------

int zuProjectiveShadowShader::computeBlurBorder()
{
    int border = 1;
    for (const auto& offset : kBlurOffsets)
        for (float o : offset) {
            // The border grows only when a shift exceeds it, and ends up larger than every shift.
            // Example: a shift of 2.25 gives ceil(2.25) + 1 = 4, and a later shift of 3.75 leaves
            // the 4 alone. configureWith keeps the casters this far from the map's edge.
            const float shift = kBlurTexels * o;
            if (float(border) < shift) border = int(std::ceil(shift)) + 1;
        }
    return border;
}

zuSmartPointer<zuGeometryAttr> zuProjectiveShadowShader::createBlurQuads(int w, int h)
{
    // Two triangles covering the screen, as corners (x, y).
    static const float kCorners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 1}, {1, -1}};
    zuSmartPointer<zuGeometryAttr> quads = zuNewAttr<zuGeometryAttr>();
    quads->configureVertexArray(kBlurVertexFormat, kBlurVertexCount);
    quads->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, kBlurPrimitiveCount);
    zuVertexArray* va = quads->getVertexArray();
    // A size of zero or less counts as 1, which keeps the divisions below defined.
    const float sw = w > 0 ? float(w) : 1.f, sh = h > 0 ? float(h) : 1.f;
    int v = 0;
    // One screen-sized quad is made per offset, eight on top of each other. Each reads the map
    // slightly shifted and weighted by kBlurColor, and additive blending in drawBlur sums them up.
    for (const auto& offset : kBlurOffsets) {
        for (const auto& corner : kCorners) {
            const float u = corner[0] > 0 ? 1.f : 0.f, t = corner[1] > 0 ? 1.f : 0.f;
            va->setPosition(v, zuVec3f(corner[0], corner[1], 0));
            va->setColor(v, zuVec4f(kBlurColor, kBlurColor, kBlurColor, 1));
            // The shift is in texels, so it is divided by the map size; quads made for one size do
            // not fit another. The second coordinate is turned over: without a shift the bottom
            // corners (y = -1) read at 1 and the top ones at 0.
            va->setTextureCoord(0, v,
                                Qel::Math::zuVec2f(u + kBlurTexels * offset[0] / sw,
                                                   1.f - (t + kBlurTexels * offset[1] / sh)));
            ++v;
        }
    }
    return quads;
}

// ---- set-up ----------------------------------------------------------------------------------

void zuProjectiveShadowShader::initAttrs()
{
    // Fresh device-side objects for every context the node is set up in.
    configureWith(zuNewAttr<zuTextureAttr>(), zuNewAttr<zuTextureAttr>(), _shadowTexW, _shadowTexH);
}

void zuProjectiveShadowShader::setUpFor(zuVisualContext* vc)
{
    for (ContextSetUp& kept : _contextSetUps) {
        // A null context needs the flag, because a null pointer in a slot does not by itself mean
        // that the slot was set up without a context.
        const bool same = vc ? kept.context.get() == vc : !kept.withContext;
        // A slot never filled has no shadow texture and is passed over, even though its flag could
        // match a null context.
        if (!kept.shadowTex || !same) continue;
        // The kept width and height are used, not the current fields, so that viewports and blur
        // quads fit the textures they were made with.
        configureWith(kept.shadowTex, kept.blurTex, kept.width, kept.height);
        _configuredContext = vc;
        return;
    }
    initAttrs();
    _configuredContext = vc;
    ContextSetUp& slot = _contextSetUps[_nextContextSetUp];
    // Slots are filled in turn and the oldest is overwritten: with 4 slots the order is 0, 1, 2,
    // 3, 0. A context whose slot was taken gets new textures at its next draw.
    _nextContextSetUp = (_nextContextSetUp + 1) % kContextSetUpCount;
    slot.context = vc;
    slot.withContext = vc != nullptr;
    slot.shadowTex = _pShadowTex;
    slot.blurTex = _pBlurTex;
    slot.width = _shadowTexW;
    slot.height = _shadowTexH;
}

void zuProjectiveShadowShader::configureWith(zuTextureAttr* shadowTex, zuTextureAttr* blurTex, int w, int h)
{
    _pShadowTex = shadowTex;
    _pBlurTex = blurTex;
    // Emptied first, since this runs again on every change of context and the quads would
    // otherwise pile up and be summed more than once.
    _quadsGeom->setAttrCount(0);
    _quadsGeom->appendAttr(createBlurQuads(w, h));
    _quadsGeom->setFlags(zuNode::USE_RENDER_LIST, true);
    setUpRenderTexture(_pShadowTexRD, _pSetShadowTexRD, _pShadowTex, _pShadowTexBind, _unloadShadowTexRD, w,
                       h);
    setUpRenderTexture(_pBlurTexRD, _pSetBlurTexRD, _pBlurTex, _pBlurTexBind, _unloadBlurTexRD, w, h);
    // The one-pass path reads the map on unit 1 while the ordinary binds use unit 0, so it needs a
    // bind of its own.
    _pShadowTexBind1->setTexture(_pShadowTex);
    _pShadowTexBind1->setUnit(1);
    const int border = computeBlurBorder();
    sizeViewport(_shadowViewport, 0, 0, w, h);
    // Example: a border of 4 in a map of 128 puts the casters into 120 x 120 texels from (4, 4).
    // The strip around them keeps the clear colour, so shifted blur reads near the edge find no
    // shadow.
    sizeViewport(_shadowInnerViewport, border, border, w - 2 * border, h - 2 * border);
    // The box from -1 to 1 matches the corners of the blur quads. They lie at z 0, 5 in front of a
    // view placed at z 5, well within the depth range of -8 to 8.
    _blurProjAttr->getMatrix().makeOrthographicProjection(-1, 1, -1, 1, -8, 8);
    _blurMVMAttr->setMatrix(zuShadowLightView(zuVec3f(0, 0, 5), zuVec3f(0, 0, -5), zuVec3f(0, 1, 0)));
    _viewToProjectedLightTextureMatrix->setCoordCount(kProjectiveCoordCount);
    _viewToProjectedLightTextureMatrix->setEnable(true);
    // Gives updateShadowMapRenderDestination something to return when map updates are switched off
    // before the first map is drawn.
    _lastShadowBind = _blurState ? _pBlurTexBind.get() : _pShadowTexBind.get();
    _inited = 1;
}

// ---- drawing ---------------------------------------------------------------------------------

void zuProjectiveShadowShader::shade(zuCommonTraversal* t)
{
    zuVisualContext* vc = t->getVisualContext();
    // The order matters: the set-up supplies the textures and viewports, the light must be taken
    // over before the matrices are computed from it, and the passes use both.
    if (!isSetUpFor(vc)) setUpFor(vc);
    // Without a light node the settings held by this node's own light fields stay in force.
    if (_light) _lightSettings.takeFrom(*_light);
    updateMatrices(t->getInverseViewMatrix());
    shadeGeneric(t);
}

void zuProjectiveShadowShader::shadeGeneric(zuCommonTraversal* t)
{
    zuSorter* sorter = t->getSorter();
    sorter->beginCompoundRenderPackage(false, false);
    // The argument is evaluated before the call, so the map is drawn before the receivers that
    // read it. Resources are released after both, and the begin and end calls around them must
    // stay paired.
    shadeRGBModulate(t, updateShadowMapRenderDestination(t));
    releaseResource(t);
    sorter->endCompoundRenderPackage();
}

void zuProjectiveShadowShader::shadeCopyBack(zuCommonTraversal* t)
{
    zuSorter* sorter = t->getSorter();
    sorter->beginCompoundRenderPackage(false, false);
    // Same sequence as shadeGeneric, but the map is drawn in the frame area and copied into the
    // texture instead of being rendered into it.
    shadeRGBModulate(t, updateShadowMapCopyBack(t));
    releaseResource(t);
    sorter->endCompoundRenderPackage();
}

void zuProjectiveShadowShader::shadeAlphaBlend(zuCommonTraversal* t)
{
    zuSorter* sorter = t->getSorter();
    sorter->beginCompoundRenderPackage(false, false);
    zuTextureBindAttr* shadow = updateShadowMapAlphaBlend(t);
    if (_drawReceiver) dispatchReceivers(t);
    drawDarkening(t, shadow, Statics::get()->pBlendFunc);
    releaseResource(t);
    sorter->endCompoundRenderPackage();
}

void zuProjectiveShadowShader::drawCasters(zuCommonTraversal* t)
{
    ProjectiveStatics* s = Statics::get();
    zuPassState state(t->getAttrStackManager());
    // Every caster is drawn in one flat colour, so lighting and texture are off and no depth test
    // is needed: whichever caster comes last leaves the same value.
    state.push(s->lightingDisable)
        .push(s->pDepthOff)
        .push(s->pTexStage0Off)
        .push(_lightMVMAttr)
        .push(_lightProjAttr)
        .overrideWith(_shadowColor)
        .overrideWith(_shadowInnerViewport);
    dispatchCasters(t);
}

void zuProjectiveShadowShader::drawBlur(zuCommonTraversal* t)
{
    ProjectiveStatics* s = Statics::get();
    zuAttrStackManager* m = t->getAttrStackManager();
    zuPassState state(m);
    // The target must already be cleared to zero, as the sum starts from what is there. It must
    // not be the shadow texture either, because the quads read from that one.
    state.push(s->pBlendAdd)
        .push(s->pBlendOn)
        .push(s->pDepthOff)
        .push(s->pTexStage0On)
        .push(_pShadowTexBind)
        .push(s->textureFunctionModulate0)
        .push(_blurMVMAttr)
        .push(_blurProjAttr)
        .push(s->lightingDisable);
    // The quads are handed over while the pass state is still on the stack, since the sorter is
    // given that stack with them.
    t->getSorter()->addGeometry(_quadsGeom, m);
}

zuTextureBindAttr* zuProjectiveShadowShader::updateShadowMapRenderDestination(zuCommonTraversal* t)
{
    // With updates off, the last map is used again, blurred or not, as it was when last drawn.
    if (!_updateShadowMap) return _lastShadowBind ? _lastShadowBind : _pShadowTexBind.get();
    ProjectiveStatics* s = Statics::get();
    zuAttrStackManager* m = t->getAttrStackManager();
    zuSorter* sorter = t->getSorter();
    sorter->beginCompoundRenderPackage(false, false);
    // The shadow is stored as a factor on a white map: with _shadowFactor 0.3, covered texels hold
    // 0.3 and the others 1.
    _shadowColor->setColor(zuVec4f(_shadowFactor, _shadowFactor, _shadowFactor, 1));
    {
        zuPassState target(m);
        target.push(_pSetShadowTexRD).push(_shadowViewport);
        // The clear is flushed after the target is pushed, so that it acts on the shadow texture,
        // and with the full viewport, so that it also covers the border that the casters leave
        // free.
        sorter->flushAttr(s->pOneClear, m);
        drawCasters(t);
    }
    // The block above has ended, and with it the pass state of the shadow texture; the texture can
    // now be read while the blur texture is the target.
    if (_blurState) {
        zuPassState target(m);
        target.push(_pSetBlurTexRD).push(_shadowViewport);
        sorter->flushAttr(s->pZeroClear, m);
        drawBlur(t);
    }
    sorter->endCompoundRenderPackage();
    _lastShadowBind = _blurState ? _pBlurTexBind.get() : _pShadowTexBind.get();
    return _lastShadowBind;
}

zuTextureBindAttr* zuProjectiveShadowShader::updateShadowMapCopyBack(zuCommonTraversal* t)
{
    if (!_updateShadowMap) return _pShadowTexBind;
    ProjectiveStatics* s = Statics::get();
    zuAttrStackManager* m = t->getAttrStackManager();
    zuSorter* sorter = t->getSorter();
    // This package is opened with other flags than the one in updateShadowMapRenderDestination,
    // and it is nested inside the package of shadeCopyBack.
    sorter->beginCompoundRenderPackage(false, true);
    _shadowColor->setColor(zuVec4f(_shadowFactor, _shadowFactor, _shadowFactor, 1));
    _shadowCopyBack->setDestination(_pShadowTexRD);
    _shadowCopyBack->setImage(_shadowCopyBackImage);
    zuPassState target(m);
    target.push(s->frameBufferRD).push(_shadowViewport);
    sorter->flushAttr(s->pOneClear, m);
    drawCasters(t);
    // The copy has to come before the blur: drawBlur reads the shadow texture, and the clear that
    // precedes it wipes the casters from the frame.
    sorter->flushAttr(_shadowCopyBack, m);
    if (_blurState) {
        sorter->flushAttr(s->pZeroClear, m);
        drawBlur(t);
        // The blurred sum replaces the sharp map in the same texture, which is why this path
        // returns _pShadowTexBind with or without blur.
        sorter->flushAttr(_shadowCopyBack, m);
    }
    // The frame area goes back to the clear colour in force.
    if (auto* clear = zuClearAttr::dynamicCast(m->getTopOrDefault(zuClearAttr::getClassMeta())))
        sorter->flushAttr(clear, m);
    // The target is popped by hand so that its state is gone before the package is closed; the
    // clear above still needed it.
    target.popAll();
    sorter->endCompoundRenderPackage();
    return _pShadowTexBind;
}

zuTextureBindAttr* zuProjectiveShadowShader::updateShadowMapAlphaBlend(zuCommonTraversal* t)
{
    ProjectiveStatics* s = Statics::get();
    zuAttrStackManager* m = t->getAttrStackManager();
    // Here the shadow's strength goes into alpha over a map cleared to zero: a factor of 0.3 gives
    // black with alpha 0.7.
    _shadowColor->setColor(zuVec4f(0, 0, 0, 1.f - _shadowFactor));
    zuPassState target(m);
    target.push(_pSetShadowTexRD).push(_shadowViewport);
    t->getSorter()->flushAttr(s->pZeroClear, m);
    drawCasters(t);
    return _pShadowTexBind;
}

void zuProjectiveShadowShader::shadeRGBModulate(zuCommonTraversal* t, zuTextureBindAttr* shadow)
{
    zuCapabilityManager* caps = t->getCapabilityManager();
    // Without a capability manager a single texture unit is assumed, which leads to the path with
    // two draws.
    const int units = caps ? caps->query(zuCapabilityManager::kTextureStages, 1) : 1;
    // The one-pass path draws the receivers' own colours along with the shadow, so it fits only
    // when this node is to draw them; otherwise just the darkening is wanted.
    if (_drawReceiver && units > 1)
        shadeRGBModulateOnePass(t, shadow);
    else
        shadeRGBModulateMultiPass(t, shadow);
}

void zuProjectiveShadowShader::shadeRGBModulateOnePass(zuCommonTraversal* t, zuTextureBindAttr* shadow)
{
    ProjectiveStatics* s = Statics::get();
    // `shadow` may be the sharp or the blurred map and is bound to unit 0, so only its texture is
    // moved over to the bind for unit 1.
    _pShadowTexBind1->setTexture(shadow ? shadow->getTexture() : _pShadowTex.get());
    // The matrix attribute is shared with drawDarkening, which sets unit 0, so each path sets the
    // unit anew before using it.
    _viewToProjectedLightTextureMatrix->setUnit(1);
    zuPassState state(t->getAttrStackManager());
    // Everything on unit 1 is an override, to hold against the receivers' own attributes. Unit 0
    // is only pushed, so a receiver's own texture can take the place of the white one.
    state.overrideWith(s->pTexStage1On)
        .overrideWith(_pShadowTexBind1)
        .overrideWith(s->texgenCameraXYZ1)
        .overrideWith(s->textureFunctionModulate1)
        .overrideWith(_viewToProjectedLightTextureMatrix)
        .overrideWith(s->textureMatrixEnable1)
        .push(s->pTexStage0On)
        .push(s->whiteTexture);
    dispatchReceivers(t);
}

void zuProjectiveShadowShader::drawDarkening(zuCommonTraversal* t, zuTextureBindAttr* shadow, zuAttr* blend)
{
    ProjectiveStatics* s = Statics::get();
    // Set back to unit 0, as a one-pass draw may have left it at 1.
    _viewToProjectedLightTextureMatrix->setUnit(0);
    zuPassState state(t->getAttrStackManager());
    // The receivers are drawn over themselves with the map as their texture, and `blend` decides
    // how it meets the colours already in the frame.
    state.overrideWith(s->pTexStage0On)
        .overrideWith(shadow)
        .overrideWith(s->texgenCameraXYZ0)
        .overrideWith(s->textureFunctionModulate0)
        .overrideWith(_viewToProjectedLightTextureMatrix)
        .overrideWith(s->textureMatrixEnable0)
        .overrideWith(s->pBlendOn)
        .overrideWith(blend)
        .overrideWith(s->pAlphaOff);
    dispatchReceivers(t);
}

void zuProjectiveShadowShader::shadeRGBModulateMultiPass(zuCommonTraversal* t, zuTextureBindAttr* shadow)
{
    // The receivers' normal colours must be in the frame first, because the darkening pass
    // multiplies what it finds there.
    if (_drawReceiver) dispatchReceivers(t);
    drawDarkening(t, shadow, Statics::get()->pBlendFunc);
}

void zuProjectiveShadowShader::releaseResource(zuCommonTraversal* t)
{
    // Called by the shade methods after the receivers are drawn, since the unload attributes name
    // the textures those draws read.
    if (!_releaseRenderDestinationAfterDraw) return;
    zuSorter* sorter = t->getSorter();
    sorter->flushAttr(_unloadShadowTexRD, t->getAttrStackManager());
    sorter->flushAttr(_unloadBlurTexRD, t->getAttrStackManager());
}

ZU_TRAVERSAL_RETURN zuCommonTraverseProjectiveShadowShader(zuTraversal* traversal, zuObject* node)
{
    // shade dispatches casters and receivers itself, and its passes drop their return values, so
    // the traversal goes on in every case.
    static_cast<zuProjectiveShadowShader*>(node)->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// The drawing code uses the attributes marked created() without testing for null, so a new one
// needs the mark as well; `light` has none and is tested in shade. The light fields supply the
// view and projection when no light is set. The map size is read when a context is first set up,
// so changing it does not resize textures already kept.
ZU_CLASS(zuProjectiveShadowShader, zuGroup, ZU_CONCRETE,
         ZU_SHADOW_LIGHT_FIELD(lightPos, position).setDefaultElements<float>({0, 4, 0}),
         ZU_SHADOW_LIGHT_FIELD(lightDir, direction).setDefaultElements<float>({0, -1, 0}),
         ZU_SHADOW_LIGHT_FIELD(cutoff, cutoff).setDefault(30.0f), ZU_FIELD(shadowCasters).created(),
         ZU_FIELD(shadowReceivers), ZU_FIELD(shadowFactor).setDefault(0.3f),
         ZU_FIELD(shadowTexW).setDefault(128), ZU_FIELD(shadowTexH).setDefault(128),
         ZU_FIELD(shadowLightness).setDefault(0.5f),
         ZU_FIELD(viewToProjectedLightTextureMatrixpAttrList).created().runTime(),
         ZU_FIELD(lightMVMAttr).created().runTime(), ZU_FIELD(lightProjAttr).created().runTime(),
         ZU_FIELD(blurMVMAttr).created().runTime(), ZU_FIELD(blurProjAttr).created().runTime(),
         ZU_FIELD(inited), ZU_FIELD(quadsGeom).created().runTime(), ZU_FIELD(unused).runTime(),
         ZU_FIELD(shadowColor).created().runTime(), ZU_FIELD(blurState).setDefault(true),
         ZU_SHADOW_LIGHT_FIELD(zNear, zNear).setDefault(0.1f),
         ZU_SHADOW_LIGHT_FIELD(zFar, zFar).setDefault(1000.0f),
         ZU_SHADOW_LIGHT_FIELD(upVector, up).setDefaultElements<float>({1, 0, 0}),
         ZU_FIELD(viewToProjectedLightTextureMatrix).created().runTime(),
         ZU_FIELD(drawReceiver).setDefault(true), ZU_FIELD(updateShadowMap).setDefault(true),
         ZU_FIELD(pShadowTexRD).created().runTime(), ZU_FIELD(pSetShadowTexRD).created().runTime(),
         ZU_FIELD(pShadowTex).created().runTime(), ZU_FIELD(pShadowTexBind).created().runTime(),
         ZU_FIELD(pBlurTexRD).created().runTime(), ZU_FIELD(pSetBlurTexRD).created().runTime(),
         ZU_FIELD(pBlurTex).created().runTime(), ZU_FIELD(pBlurTexBind).created().runTime(),
         ZU_FIELD(shadowCopyBack).created().runTime(), ZU_FIELD(shadowCopyBackImage).created().runTime(),
         ZU_FIELD(shadowViewport).created().runTime(), ZU_FIELD(shadowInnerViewport).created().runTime(),
         ZU_FIELD(light), ZU_FIELD(pShadowTexBind1).created().runTime(),
         ZU_SHADOW_LIGHT_FIELD(useOrthographic, orthographic),
         ZU_SHADOW_LIGHT_FIELD(top, top).setDefault(5.0f),
         ZU_SHADOW_LIGHT_FIELD(bottom, bottom).setDefault(-5.0f),
         ZU_SHADOW_LIGHT_FIELD(right, right).setDefault(5.0f),
         ZU_SHADOW_LIGHT_FIELD(left, left).setDefault(-5.0f), ZU_FIELD(unloadShadowTexRD).created().runTime(),
         ZU_FIELD(unloadBlurTexRD).created().runTime(), ZU_FIELD(releaseRenderDestinationAfterDraw))

} // namespace Qel::Sg
