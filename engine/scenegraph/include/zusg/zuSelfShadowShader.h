// The self-shadow shader: an effect group that keeps the settings of a
// depth-map self-shadowing technique (light, projection, depth map, shadow
// colour), its shared render attributes and the light and depth matrices.
// Its depth-map and shading passes are empty: drawing the node draws its
// receivers (the children) unchanged.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuShadowLight.h>

namespace Qel::Sg {

using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

class zuSelfShadowShader : public zuGroup {
    ZU_DECLARE_CLASS(zuSelfShadowShader)
public:
    // ---- light and projection ----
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
    void setZNear(float n) { _lightSettings.zNear = n; }
    float getZNear() const { return _lightSettings.zNear; }
    void setZFar(float f) { _lightSettings.zFar = f; }
    float getZFar() const { return _lightSettings.zFar; }
    void setZBias(float b) { _zBias = b; }
    float getZBias() const { return _zBias; }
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

    // ---- depth map ----
    void setShadowTextureWidth(int w) { _shadowTexW = w; }
    int getShadowTextureWidth() const { return _shadowTexW; }
    void setShadowTextureHeight(int h) { _shadowTexH = h; }
    int getShadowTextureHeight() const { return _shadowTexH; }
    // Bytes of depth per texel (stored as bytes - 1).
    void setDepthByteCount(int n) { _depthIndex = n - 1; }
    int getDepthByteCount() const { return _depthIndex + 1; }
    void setUpdateDepthMap(bool on) { _updateDepthMap = on; }
    bool getUpdateDepthMap() const { return _updateDepthMap; }
    void setShadowColor(const zuVec4f& c);
    void getShadowColor(zuVec4f& c) const { c = _shadowColor; }

    // ---- casters and receivers ----
    void appendShadowCaster(zuNode* node) { _shadowCasters->append(node); }
    zuNodeList* getShadowCasters() const { return _shadowCasters; }
    zuNodeList* getShadowReceivers() const { return _shadowReceivers; }
    void appendShadowReceiver(zuNode* node) { appendChild(node); }
    // A caster that also receives: appended to the casters and as a child.
    void appendSelfShadowNode(zuNode* node);
    ZU_TRAVERSAL_RETURN dispatchCasters(zuCommonTraversal* traversal);
    ZU_TRAVERSAL_RETURN dispatchReceivers(zuCommonTraversal* traversal);

    // ---- shared attributes ----
    static zuAttr* getCullFaceAttr();
    // The pixel-program binding; none in this library.
    static zuAttr* getPixelShaderBindAttr() { return nullptr; }
    static zuTraversalFunctionList* getUpdateFunction();
    static zuTraversalFunctionList* getSelfShadowFunction();

    // ---- matrices (row vectors) ----
    // The light view and projection into their attributes (`viewInverse`
    // is not used).
    void updateMatrices(const zuMatrix44f& viewInverse);
    // F x V x L x P x B: eye space (z negated) to the light's texture space.
    void computeViewToProjectedLight(const zuMatrix44f& viewInverse, const zuMatrix44f& lightView,
                                     const zuMatrix44f& lightProjection, zuMatrix44f& result) const;
    // A x B x D with the depth-ramp matrix D of the depth settings.
    void computeDepthMatrix(const zuMatrix44f& a, const zuMatrix44f& b, zuMatrix44f& result) const;
    // A x B x E and the second ramp matrix.
    void computeViewToLightDepth(const zuMatrix44f& a, const zuMatrix44f& b, zuMatrix44f& result,
                                 zuMatrix44f& second) const;
    void computeViewToShadowBuffer() const {}

    zuModelViewMatrixAttr* getLightViewAttr() const { return _lightMVMAttr; }
    zuProjectionMatrixAttr* getLightProjectionAttr() const { return _lightProjAttr; }

    // Draws the receivers (the depth-map passes below are empty).
    ZU_TRAVERSAL_RETURN shade(zuCommonTraversal* traversal) { return dispatchReceivers(traversal); }
    void updateDepthMap(zuCommonTraversal*) {}
    void updateDepthMapRenderDestination(zuCommonTraversal*) {}
    void updateDepthMapCopyBack(zuCommonTraversal*) {}
    void updateDepthMapRampTexture(zuCommonTraversal*) {}
    void shadeRampTexture(zuCommonTraversal*) {}
    void shadeShadowBuffer(zuCommonTraversal*) {}
    void shadeAlphaHighLight(zuCommonTraversal*) {}

    void reset() override;
    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    // Receivers read into the receiver list become children.
    void postFileRead() override;

    ZU_FIELD_HANDLE(Bool, inited);
    ZU_FIELD_HANDLE(Vec3f, lightPosition);
    ZU_FIELD_HANDLE(Vec3f, lightDirection);
    ZU_FIELD_HANDLE(Float, cutoffAngle);
    ZU_FIELD_HANDLE(Float, zNear);
    ZU_FIELD_HANDLE(Float, zFar);
    ZU_FIELD_HANDLE(Vec3f, upVector);
    ZU_FIELD_HANDLE(ObjectRef, shadowCasters);
    ZU_FIELD_HANDLE(ObjectRef, shadowReceivers);
    ZU_FIELD_HANDLE(ObjectRef, lightMVMAttr);
    ZU_FIELD_HANDLE(ObjectRef, lightProjAttr);
    ZU_FIELD_HANDLE(ObjectRef, viewToProjectedLightTextureMatrix);
    ZU_FIELD_HANDLE(ObjectRef, depthTextureMatrix);
    ZU_FIELD_HANDLE(Float, zBias);
    ZU_FIELD_HANDLE(Vec4f, shadowColor);
    ZU_FIELD_HANDLE(Int, shadowTexW);
    ZU_FIELD_HANDLE(Int, shadowTexH);
    ZU_FIELD_HANDLE(Int, depthIndex);
    ZU_FIELD_HANDLE(Bool, updateDepthMap);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTexRD);
    ZU_FIELD_HANDLE(ObjectRef, pSetShadowTexRD);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTex);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTexBind0);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTexBind1);
    ZU_FIELD_HANDLE(ObjectRef, pShadowTexBind2);
    ZU_FIELD_HANDLE(ObjectRef, shadowCopyBack);
    ZU_FIELD_HANDLE(ObjectRef, shadowCopyBackImage);
    ZU_FIELD_HANDLE(ObjectRef, shadowViewport);
    ZU_FIELD_HANDLE(ObjectRef, shadowColorPixelConstant);
    ZU_FIELD_HANDLE(ObjectRef, rampTexBind1);
    ZU_FIELD_HANDLE(ObjectRef, shadowEnvironmentColor);
    ZU_FIELD_HANDLE(ObjectRef, light);
    ZU_FIELD_HANDLE(ObjectRef, depthToAlphaMatrix);
    ZU_FIELD_HANDLE(ObjectRef, depthToAlphaMatrixBiased);
    ZU_FIELD_HANDLE(ObjectRef, shadowColorAttr);
    ZU_FIELD_HANDLE(Bool, useOrthographic);
    ZU_FIELD_HANDLE(Float, top);
    ZU_FIELD_HANDLE(Float, bottom);
    ZU_FIELD_HANDLE(Float, right);
    ZU_FIELD_HANDLE(Float, left);
    ZU_FIELD_HANDLE(ObjectRef, shadowInnerViewport);

protected:
    bool _inited;
    // The persistent fields _lightPosition, _lightDirection, _cutoffAngle,
    // _zNear, _zFar, _upVector, _useOrthographic, _top, _bottom, _right
    // and _left.
    zuShadowLight _lightSettings;
    zuSmartPointer<zuNodeList> _shadowCasters;
    zuSmartPointer<zuNodeList> _shadowReceivers;
    zuSmartPointer<zuModelViewMatrixAttr> _lightMVMAttr;
    zuSmartPointer<zuProjectionMatrixAttr> _lightProjAttr;
    zuSmartPointer<Qel::Attrs::zuTextureMatrixAttr> _viewToProjectedLightTextureMatrix;
    zuSmartPointer<Qel::Attrs::zuTextureMatrixAttr> _depthTextureMatrix;
    float _zBias;
    zuVec4f _shadowColor;
    int _shadowTexW;
    int _shadowTexH;
    int _depthIndex;
    bool _updateDepthMap;
    zuSmartPointer<Qel::Attrs::zuRenderDestinationAttr> _pShadowTexRD;
    zuSmartPointer<Qel::Attrs::zuSetRenderDestinationAttr> _pSetShadowTexRD;
    zuSmartPointer<Qel::Attrs::zuTextureAttr> _pShadowTex;
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> _pShadowTexBind0;
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> _pShadowTexBind1;
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> _pShadowTexBind2;
    zuSmartPointer<Qel::Attrs::zuCopyRenderDestinationAttr> _shadowCopyBack;
    zuSmartPointer<Qel::Gfx::zuImage> _shadowCopyBackImage;
    zuSmartPointer<Qel::Attrs::zuViewportAttr> _shadowViewport;
    zuSmartPointer<Qel::Attrs::zuVectorConstantAttr> _shadowColorPixelConstant;
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> _rampTexBind1;
    zuSmartPointer<zuAttr> _shadowEnvironmentColor;
    zuSmartPointer<zuLightAttr> _light;
    zuSmartPointer<Qel::Attrs::zuTexGenMatrixAttr> _depthToAlphaMatrix;
    zuSmartPointer<Qel::Attrs::zuTexGenMatrixAttr> _depthToAlphaMatrixBiased;
    zuSmartPointer<Qel::Attrs::zuColorAttr> _shadowColorAttr;
    zuSmartPointer<Qel::Attrs::zuViewportAttr> _shadowInnerViewport;
};

// The render traversal's function of self-shadow shaders: draws the
// receivers, CONTINUE.
ZU_TRAVERSAL_RETURN zuCommonTraverseSelfShadowShader(zuTraversal* traversal, zuObject* node);

// F x V x L x P x B with F = diag(1, 1, -1, 1) and B the scale (0.5, -0.5,
// 0) with translation (0.5, 0.5, tz).
zuMatrix44f zuViewToProjectedLight(const zuMatrix44f& viewInverse, const zuMatrix44f& lightView,
                                   const zuMatrix44f& lightProjection, float tz);

} // namespace Qel::Sg
