// The projective-shadow shader: an effect group that renders its caster
// nodes from a light into a shadow texture (white where lit, grey where a
// caster is), optionally softens it with an 8-sample blur, and draws its
// children (the receivers) with that texture projected onto them from the
// light.
#pragma once

#include <zucore/zuAttr.h>
#include <zucore/zuWeakPointer.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuShadowLight.h>

namespace Qel::Sg {

using Qel::Math::zuVec3f;

class zuProjectiveShadowShader : public zuGroup {
    ZU_DECLARE_CLASS(zuProjectiveShadowShader)
public:
    // ---- light ----
    void setLightPosition(const zuVec3f& p) { _lightSettings.position = p; }
    const zuVec3f& getLightPosition() const { return _lightSettings.position; }
    void setLightDirection(const zuVec3f& d) { _lightSettings.direction = d; }
    const zuVec3f& getLightDirection() const { return _lightSettings.direction; }
    void setCutoffAngle(float degrees) { _lightSettings.cutoff = degrees; }
    float getCutoffAngle() const { return _lightSettings.cutoff; }
    void setUpVector(const zuVec3f& up) { _lightSettings.up = up; }
    const zuVec3f& getUpVector() const { return _lightSettings.up; }
    void setLight(zuLightAttr* light) { _light = light; }
    zuLightAttr* getLight() const { return _light; }

    // ---- projection ----
    void setZNear(float n) { _lightSettings.zNear = n; }
    float getZNear() const { return _lightSettings.zNear; }
    void setZFar(float f) { _lightSettings.zFar = f; }
    float getZFar() const { return _lightSettings.zFar; }
    void setUseOrthographic(bool on) { _lightSettings.orthographic = on; }
    bool getUseOrthographic() const { return _lightSettings.orthographic; }
    void setTop(float v) { _lightSettings.top = v; }
    float getTop() const { return _lightSettings.top; }
    void setBottom(float v) { _lightSettings.bottom = v; }
    float getBottom() const { return _lightSettings.bottom; }
    void setRight(float v) { _lightSettings.right = v; }
    float getRight() const { return _lightSettings.right; }
    void setLeft(float v) { _lightSettings.left = v; }
    float getLeft() const { return _lightSettings.left; }

    // ---- shadow texture (sizes take effect at the set-up of a context) ----
    void setShadowTextureWidth(int w) { _shadowTexW = w; }
    int getShadowTextureWidth() const { return _shadowTexW; }
    void setShadowTextureHeight(int h) { _shadowTexH = h; }
    int getShadowTextureHeight() const { return _shadowTexH; }
    void setShadowFactor(float f) { _shadowFactor = f; }
    float getShadowFactor() const { return _shadowFactor; }
    void setBlurState(bool on) { _blurState = on; }
    bool getBlurState() const { return _blurState; }
    void setUpdateShadowMap(bool on) { _updateShadowMap = on; }
    bool getUpdateShadowMap() const { return _updateShadowMap; }
    void setDrawReceiver(bool on) { _drawReceiver = on; }
    bool getDrawReceiver() const { return _drawReceiver; }
    void setReleaseRenderDestinationAfterDraw(bool on) { _releaseRenderDestinationAfterDraw = on; }
    bool getReleaseRenderDestinationAfterDraw() const { return _releaseRenderDestinationAfterDraw; }

    // ---- casters and receivers ----
    void appendShadowCaster(zuNode* node) { _shadowCasters->append(node); }
    zuNodeList* getShadowCasters() const { return _shadowCasters; }
    zuNodeList* getShadowReceivers() const { return _shadowReceivers; }
    void appendShadowReceiver(zuNode* node) { appendChild(node); }
    ZU_TRAVERSAL_RETURN dispatchCasters(zuCommonTraversal* traversal);
    ZU_TRAVERSAL_RETURN dispatchReceivers(zuCommonTraversal* traversal);

    // ---- matrices (row vectors) ----
    void updateMatrices(const zuMatrix44f& viewInverse);
    void computeViewToProjectedLight(const zuMatrix44f& viewInverse, const zuMatrix44f& lightView,
                                     const zuMatrix44f& lightProjection, zuMatrix44f& result) const;
    zuModelViewMatrixAttr* getLightViewAttr() const { return _lightMVMAttr; }
    zuProjectionMatrixAttr* getLightProjectionAttr() const { return _lightProjAttr; }
    Qel::Attrs::zuTextureMatrixAttr* getViewToLightTextureMatrix() const
    {
        return _viewToProjectedLightTextureMatrix;
    }

    // ---- blur ----
    // The 8 sample offsets (fractions of the 6-texel blur step).
    static constexpr int kBlurSampleCount = 8;
    static const float kBlurOffsets[kBlurSampleCount][2];
    static constexpr float kBlurTexels = 6.f;
    static constexpr float kBlurColor = 0.12625f;
    // The texels the inner viewport keeps free on every side: 1 + the
    // rounded-up largest blur shift (7).
    static int computeBlurBorder();
    // The 8 full-screen quads sampling the texture of size w x h.
    static zuSmartPointer<Qel::Attrs::zuGeometryAttr> createBlurQuads(int w, int h);

    // ---- drawing ----
    // Sets up the node for the traversal's visual context on its first
    // draw there, takes over the light attribute, updates the matrices and
    // draws (shadeGeneric).
    void shade(zuCommonTraversal* traversal);
    void shadeGeneric(zuCommonTraversal* traversal);
    void shadeCopyBack(zuCommonTraversal* traversal);
    void shadeAlphaBlend(zuCommonTraversal* traversal);
    void shadeRGBModulate(zuCommonTraversal* traversal, Qel::Attrs::zuTextureBindAttr* shadow);
    void shadeRGBModulateOnePass(zuCommonTraversal* traversal, Qel::Attrs::zuTextureBindAttr* shadow);
    void shadeRGBModulateMultiPass(zuCommonTraversal* traversal, Qel::Attrs::zuTextureBindAttr* shadow);
    // The texture binding the receivers are drawn with.
    Qel::Attrs::zuTextureBindAttr* updateShadowMapRenderDestination(zuCommonTraversal* traversal);
    Qel::Attrs::zuTextureBindAttr* updateShadowMapCopyBack(zuCommonTraversal* traversal);
    Qel::Attrs::zuTextureBindAttr* updateShadowMapAlphaBlend(zuCommonTraversal* traversal);
    void releaseResource(zuCommonTraversal* traversal);
    // The per-node set-up (render destinations, viewports, blur camera and
    // quads) with fresh textures of the current size; `_inited` is set.
    void initAttrs();
    int getInited() const { return _inited; }
    bool isSetUpFor(const zuVisualContext* vc) const { return _inited && _configuredContext.get() == vc; }
    // Sets the node up for a visual context: a context it was set up for
    // before takes back its own textures and size, a new one gets fresh
    // ones. The last kContextSetUpCount contexts are kept.
    void setUpFor(zuVisualContext* vc);
    static constexpr int kContextSetUpCount = 4;

    Qel::Attrs::zuViewportAttr* getShadowViewport() const { return _shadowViewport; }
    Qel::Attrs::zuViewportAttr* getShadowInnerViewport() const { return _shadowInnerViewport; }
    Qel::Attrs::zuTextureBindAttr* getShadowTextureBind() const { return _pShadowTexBind; }
    Qel::Attrs::zuTextureBindAttr* getBlurTextureBind() const { return _pBlurTexBind; }
    zuGeometry* getBlurGeometry() const { return _quadsGeom; }
    // The colour the casters are drawn in.
    Qel::Attrs::zuColorAttr* getShadowColorAttr() const { return _shadowColor; }

    // Passes a reset to both render destinations.
    void reset() override;
    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    // Receivers read into the receiver list become children.
    void postFileRead() override;

    ZU_FIELD_HANDLE(Vec3f, lightPos);
    ZU_FIELD_HANDLE(Vec3f, lightDir);
    ZU_FIELD_HANDLE(Float, cutoff);
    ZU_FIELD_HANDLE(ObjectRef, shadowCasters);
    ZU_FIELD_HANDLE(ObjectRef, shadowReceivers);
    ZU_FIELD_HANDLE(Float, shadowFactor);
    ZU_FIELD_HANDLE(Int, shadowTexW);
    ZU_FIELD_HANDLE(Int, shadowTexH);
    ZU_FIELD_HANDLE(Float, shadowLightness);
    ZU_FIELD_HANDLE(ObjectRef, viewToProjectedLightTextureMatrixpAttrList);
    ZU_FIELD_HANDLE(ObjectRef, lightMVMAttr);
    ZU_FIELD_HANDLE(ObjectRef, lightProjAttr);
    ZU_FIELD_HANDLE(ObjectRef, blurMVMAttr);
    ZU_FIELD_HANDLE(ObjectRef, blurProjAttr);
    ZU_FIELD_HANDLE(Int, inited);
    ZU_FIELD_HANDLE(ObjectRef, quadsGeom);
    ZU_FIELD_HANDLE(ObjectRef, unused);
    ZU_FIELD_HANDLE(ObjectRef, shadowColor);
    ZU_FIELD_HANDLE(Bool, blurState);
    ZU_FIELD_HANDLE(Float, zNear);
    ZU_FIELD_HANDLE(Float, zFar);
    ZU_FIELD_HANDLE(Vec3f, upVector);
    ZU_FIELD_HANDLE(ObjectRef, viewToProjectedLightTextureMatrix);
    ZU_FIELD_HANDLE(Bool, drawReceiver);
    ZU_FIELD_HANDLE(Bool, updateShadowMap);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTexRD);
    ZU_FIELD_HANDLE(ObjectRef, pSetShadowTexRD);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTex);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTexBind);
    ZU_FIELD_HANDLE(ObjectRef, pBlurTexRD);
    ZU_FIELD_HANDLE(ObjectRef, pSetBlurTexRD);
    ZU_FIELD_HANDLE(ObjectRef, pBlurTex);
    ZU_FIELD_HANDLE(ObjectRef, pBlurTexBind);
    ZU_FIELD_HANDLE(ObjectRef, shadowCopyBack);
    ZU_FIELD_HANDLE(ObjectRef, shadowCopyBackImage);
    ZU_FIELD_HANDLE(ObjectRef, shadowViewport);
    ZU_FIELD_HANDLE(ObjectRef, shadowInnerViewport);
    ZU_FIELD_HANDLE(ObjectRef, light);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTexBind1);
    ZU_FIELD_HANDLE(Bool, useOrthographic);
    ZU_FIELD_HANDLE(Float, top);
    ZU_FIELD_HANDLE(Float, bottom);
    ZU_FIELD_HANDLE(Float, right);
    ZU_FIELD_HANDLE(Float, left);
    ZU_FIELD_HANDLE(ObjectRef, unloadShadowTexRD);
    ZU_FIELD_HANDLE(ObjectRef, unloadBlurTexRD);
    ZU_FIELD_HANDLE(Bool, releaseRenderDestinationAfterDraw);

protected:
    // The caster drawing of both shadow-map forms: the light's view and
    // projection, lighting, depth and texturing off, the caster colour and
    // the inner viewport.
    void drawCasters(zuCommonTraversal* traversal);
    // The blur quads drawn additively from the shadow texture into the
    // render destination in force.
    void drawBlur(zuCommonTraversal* traversal);
    // The receivers drawn again with the shadow multiplied into the frame.
    void drawDarkening(zuCommonTraversal* traversal, Qel::Attrs::zuTextureBindAttr* shadow,
                       zuAttr* blendFunction);

    // The persistent fields _lightPos, _lightDir, _cutoff, _zNear, _zFar,
    // _upVector, _useOrthographic, _top, _bottom, _right and _left.
    zuShadowLight _lightSettings;
    zuSmartPointer<zuNodeList> _shadowCasters;
    zuSmartPointer<zuNodeList> _shadowReceivers;
    float _shadowFactor;
    int _shadowTexW;
    int _shadowTexH;
    float _shadowLightness;
    zuSmartPointer<zuNonRefCountedAttrList> _viewToProjectedLightTextureMatrixpAttrList;
    zuSmartPointer<zuModelViewMatrixAttr> _lightMVMAttr;
    zuSmartPointer<zuProjectionMatrixAttr> _lightProjAttr;
    zuSmartPointer<zuModelViewMatrixAttr> _blurMVMAttr;
    zuSmartPointer<zuProjectionMatrixAttr> _blurProjAttr;
    int _inited;
    zuSmartPointer<zuGeometry> _quadsGeom;
    zuSmartPointer<Qel::Attrs::zuGeometryAttr> _unused;
    zuSmartPointer<Qel::Attrs::zuColorAttr> _shadowColor;
    bool _blurState;
    zuSmartPointer<Qel::Attrs::zuTextureMatrixAttr> _viewToProjectedLightTextureMatrix;
    bool _drawReceiver;
    bool _updateShadowMap;
    zuSmartPointer<Qel::Attrs::zuRenderDestinationAttr> _pShadowTexRD;
    zuSmartPointer<Qel::Attrs::zuSetRenderDestinationAttr> _pSetShadowTexRD;
    zuSmartPointer<Qel::Attrs::zuTextureAttr> _pShadowTex;
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> _pShadowTexBind;
    zuSmartPointer<Qel::Attrs::zuRenderDestinationAttr> _pBlurTexRD;
    zuSmartPointer<Qel::Attrs::zuSetRenderDestinationAttr> _pSetBlurTexRD;
    zuSmartPointer<Qel::Attrs::zuTextureAttr> _pBlurTex;
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> _pBlurTexBind;
    zuSmartPointer<Qel::Attrs::zuCopyRenderDestinationAttr> _shadowCopyBack;
    zuSmartPointer<Qel::Gfx::zuImage> _shadowCopyBackImage;
    zuSmartPointer<Qel::Attrs::zuViewportAttr> _shadowViewport;
    zuSmartPointer<Qel::Attrs::zuViewportAttr> _shadowInnerViewport;
    zuSmartPointer<zuLightAttr> _light;
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> _pShadowTexBind1;
    zuSmartPointer<Qel::Attrs::zuTextureUnloadAttr> _unloadShadowTexRD;
    zuSmartPointer<Qel::Attrs::zuTextureUnloadAttr> _unloadBlurTexRD;
    bool _releaseRenderDestinationAfterDraw;
    // Not persistent: the visual context the set-up was made for, and the
    // binding last drawn into (kept when the shadow map is not redrawn).
    Qel::Core::zuWeakPointer<zuVisualContext> _configuredContext;
    Qel::Attrs::zuTextureBindAttr* _lastShadowBind;
    // The set-up of each context the node was drawn in.
    struct ContextSetUp {
        Qel::Core::zuWeakPointer<zuVisualContext> context;
        bool withContext;
        zuSmartPointer<Qel::Attrs::zuTextureAttr> shadowTex;
        zuSmartPointer<Qel::Attrs::zuTextureAttr> blurTex;
        int width;
        int height;
    };
    ContextSetUp _contextSetUps[kContextSetUpCount];
    int _nextContextSetUp;
    // The set-up with the given textures and size.
    void configureWith(Qel::Attrs::zuTextureAttr* shadowTex, Qel::Attrs::zuTextureAttr* blurTex, int w,
                       int h);
};

// The render traversal's function of projective-shadow shaders: shade,
// CONTINUE.
ZU_TRAVERSAL_RETURN zuCommonTraverseProjectiveShadowShader(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
