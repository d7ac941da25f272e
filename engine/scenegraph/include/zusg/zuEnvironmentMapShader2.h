// Environment-map shaders: groups whose children reflect a surrounding
// environment given as a cube texture, optionally over a diffuse texture,
// weighted by a gloss map and by a reflection amount.
//
// zuEnvironmentMapShader2 holds the settings and draws a list of passes
// (push and pop list per pass); every setter clears the configured flag and
// the next shade rebuilds the attributes and passes. zuDx8EnvironmentMapShader
// chooses the pass layout from the device's capabilities: cube mapping
// (capability 21) or a sphere map generated from the six faces, one or two
// passes (texture stages, capability 8), a one-texel scale texture for a
// partial reflection, and gloss maps in two passes, three passes
// ("use3PassGlossMap") or by pixel program (capability 16).
//
// Sphere maps: GenerateSphereMapData turns six faces into the view of a
// mirrored ball; zuCreateSphereMap makes it the cube attribute's image 0.
// Cube face numbers: 0 -X, 1 +X, 2 -Y, 3 +Y, 4 -Z, 5 +Z.
//
// The class-wide attributes of the family are one struct that lives while
// at least one shader exists; tests may drop them with destroySharedAttrs.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuCommonTraversal.h>

#include <vector>

namespace Qel::Sg {

using Qel::Attrs::zuAttrListList;
using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Attrs::zuTextureCubeAttr;
using Qel::Gfx::zuImage;

class zuEnvironmentMapShader2 : public zuGroup {
    ZU_DECLARE_CLASS(zuEnvironmentMapShader2)
public:
    enum CubeFace { kNegX = 0, kPosX = 1, kNegY = 2, kPosY = 3, kNegZ = 4, kPosZ = 5, kNoFace = -1 };
    // Mapping values of the cube attribute.
    enum { kMappingNone = 0, kMappingCube = 1, kMappingSphere = 2 };

    // ---- virtual operations added after zuGroup's, in slot order ----
    // Holds the cube (mapping 0); a cube without image 0 gets its sphere map.
    virtual void setEnvironmentMapTexture(zuTextureCubeAttr* cube);
    virtual void setDiffuseTexture(zuTextureBindAttr* bind);
    virtual void setDiffuseTextureCoordIndex(int index);
    virtual void setGlossMapTexture(zuTextureAttr* texture);
    virtual void setGlossTextureCoordIndex(int index);
    virtual void setReflectionAmount(float amount);
    virtual void setTransparencyState(bool on);
    // Configures when needed, updates, then draws the children once per
    // pass (once, plainly, without passes).
    virtual ZU_TRAVERSAL_RETURN shade(zuCommonTraversal* traversal);
    virtual void update(zuCommonTraversal*) {}
    virtual void setSelfShadowState(bool) {}
    virtual bool getSelfShadowState() { return false; }

    // ---- plain getters ----
    zuTextureCubeAttr* getEnvironmentMapTexture() const { return _envMapTexture; }
    zuTextureBindAttr* getDiffuseTexture() const { return _diffuseTextureBind; }
    int getDiffuseTextureCoordIndex() const { return _diffuseTextureCoordIndex; }
    zuTextureAttr* getGlossMapTexture() const { return _glossMapTexture; }
    int getGlossTextureCoordIndex() const { return _glossTextureCoordIndex; }
    float getReflectionAmount() const { return _reflectionAmount; }
    bool getTransparencyState() const { return _isTransparent; }
    bool isConfigured() const { return _configured; }
    bool getRenderPackageState() const { return _useRenderPackage; }
    bool getDiscardUnusedImages() const { return _discardUnusedImages; }
    int getPassCount() const { return _attrPushLists->getCount(); }
    zuAttrList* getPushList(int pass) const { return _attrPushLists->get(pass); }
    zuAttrList* getPopList(int pass) const { return _attrPopLists->get(pass); }
    zuTextureBindAttr* getEnvMapTextureBind() const { return _envMapTextureBind; }
    Qel::Attrs::zuTextureCoordSourceAttr* getEnvMapCoordSource() const { return _envMapCoordSource; }
    Qel::Attrs::zuTextureFunctionAttr* getEnvMapTextureFunc() const { return _envMapTextureFunc; }
    Qel::Attrs::zuTextureCoordSourceAttr* getDiffuseCoordSource() const { return _diffuseCoordSource; }
    Qel::Attrs::zuTextureFunctionAttr* getDiffuseTextureFunc() const { return _diffuseTextureFunc; }
    Qel::Attrs::zuBlendStateAttr* getDiffuseBlendState() const { return _diffuseBlendState; }
    zuTextureBindAttr* getGlossMapTextureBind() const { return _glossMapTextureBind; }
    Qel::Attrs::zuTextureCoordSourceAttr* getGlossMapCoordSource() const { return _glossMapCoordSource; }
    Qel::Attrs::zuTextureFunctionAttr* getGlossMapTextureFunc() const { return _glossMapTextureFunc; }

    // Shared attributes of the base class (null until the first configuration).
    static Qel::Attrs::zuTextureStateAttr* getTexEnableStage0();
    static Qel::Attrs::zuBlendStateAttr* getBlendingEnable();
    static Qel::Attrs::zuBlendStateAttr* getBlendingDisable();
    static Qel::Attrs::zuAlphaStateAttr* getAlphaTestDisable();
    // Environment-map shaders alive (of every class of the family).
    static int getInstanceCount();
    // Releases the shared attributes of the family (a shader configured
    // later makes them again).
    static void destroySharedAttrs();

    // ---- sphere maps ----
    // The face whose axis is the strictly largest component of v, else kNoFace.
    static int GetFaceID(zuVec3f& v);
    // Copies the texel of `face` that v points at into dst (the face's
    // bytes per pixel); v is used as scratch.
    static void GetSpherePixel(zuVec3f& v, zuImage* face, int& faceId, unsigned char* dst);
    // Writes width x height pixels of n bytes into out; pixels outside the
    // disc keep their bytes; inside, pixels without a face colour are filled
    // from their neighbours in the same image. Nothing happens for sizes
    // below 2 x 2 or n outside 1..4; a face whose pixel size is not n, or
    // whose memory does not hold its pixels, counts as missing.
    static void GenerateSphereMapData(int width, int height, int n, zuImage* posX, zuImage* negX,
                                      zuImage* posY, zuImage* negY, zuImage* posZ, zuImage* negZ,
                                      unsigned char* out);

    void reset() override { _configured = false; }
    bool isTransformable() const override { return false; }
    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, envMapTexture);
    ZU_FIELD_HANDLE(ObjectRef, diffuseTextureBind);
    ZU_FIELD_HANDLE(Int, diffuseTextureCoordIndex);
    ZU_FIELD_HANDLE(Float, reflectionAmount);
    ZU_FIELD_HANDLE(Bool, isTransparent);
    ZU_FIELD_HANDLE(ObjectRef, glossMapTexture);
    ZU_FIELD_HANDLE(Int, glossTextureCoordIndex);
    ZU_FIELD_HANDLE(Bool, configured);
    ZU_FIELD_HANDLE(ObjectRef, attrPushLists);
    ZU_FIELD_HANDLE(ObjectRef, attrPopLists);
    ZU_FIELD_HANDLE(Bool, useRenderPackage);
    ZU_FIELD_HANDLE(Bool, discardUnusedImages);
    ZU_FIELD_HANDLE(ObjectRef, envMapTextureBind);
    ZU_FIELD_HANDLE(ObjectRef, envMapCoordSource);
    ZU_FIELD_HANDLE(ObjectRef, envMapTextureFunc);
    ZU_FIELD_HANDLE(ObjectRef, diffuseCoordSource);
    ZU_FIELD_HANDLE(ObjectRef, diffuseTextureFunc);
    ZU_FIELD_HANDLE(ObjectRef, diffuseBlendState);
    ZU_FIELD_HANDLE(ObjectRef, glossMapTextureBind);
    ZU_FIELD_HANDLE(ObjectRef, glossMapCoordSource);
    ZU_FIELD_HANDLE(ObjectRef, glossMapTextureFunc);

protected:
    // ---- protected virtual operations, in slot order ----
    // Rebuilds the attributes, marks configured; with a cube, one sphere-map pass.
    virtual bool configure(zuCapabilityManager* capabilities);
    virtual void initStaticAttrs(zuCapabilityManager* capabilities);
    virtual void destroyStaticAttrs();
    virtual void initAttrs(zuCapabilityManager* capabilities);
    virtual void destroyAttrs();

    // Sphere mapping of the cube: mapping 2, the sphere map made when
    // missing, the faces dropped when unused images are discarded.
    void useSphereMapping();
    // Appends a pass (push and pop lists); null entries are left out.
    void appendPass(const std::vector<zuAttr*>& push, const std::vector<zuAttr*>& pop);
    void appendPass(const std::vector<zuAttr*>& pushAndPop) { appendPass(pushAndPop, pushAndPop); }

    zuSmartPointer<zuTextureCubeAttr> _envMapTexture;
    zuSmartPointer<zuTextureBindAttr> _diffuseTextureBind;
    int _diffuseTextureCoordIndex;
    float _reflectionAmount;
    bool _isTransparent;
    zuSmartPointer<zuTextureAttr> _glossMapTexture;
    int _glossTextureCoordIndex;
    bool _configured;
    zuSmartPointer<zuAttrListList> _attrPushLists;
    zuSmartPointer<zuAttrListList> _attrPopLists;
    bool _useRenderPackage;
    bool _discardUnusedImages;
    zuSmartPointer<zuTextureBindAttr> _envMapTextureBind;
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _envMapCoordSource;
    zuSmartPointer<Qel::Attrs::zuTextureFunctionAttr> _envMapTextureFunc;
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _diffuseCoordSource;
    zuSmartPointer<Qel::Attrs::zuTextureFunctionAttr> _diffuseTextureFunc;
    zuSmartPointer<Qel::Attrs::zuBlendStateAttr> _diffuseBlendState;
    zuSmartPointer<zuTextureBindAttr> _glossMapTextureBind;
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _glossMapCoordSource;
    zuSmartPointer<Qel::Attrs::zuTextureFunctionAttr> _glossMapTextureFunc;
};

class zuEnvironmentMapShader2List : public Qel::Core::zuTObjectList<zuEnvironmentMapShader2> {
    ZU_DECLARE_CLASS(zuEnvironmentMapShader2List)
};

// Makes the sphere map of the cube's six faces its image 0 (image source
// 0). The faces are brought to one format first (image 0's byte format, or
// 32-bit RGBA for palettes and packed formats); faces that are missing,
// cannot be converted, are below 2 x 2 or differ in size give no map and
// one report. True when the map was made.
bool zuCreateSphereMap(zuTextureCubeAttr* cube);

class zuDx8EnvironmentMapShader : public zuEnvironmentMapShader2 {
    ZU_DECLARE_CLASS(zuDx8EnvironmentMapShader)
public:
    // The value and its byte scale; a configured shader whose scale was not
    // 255 refreshes its scale texture in place, otherwise it is rebuilt.
    void setReflectionAmount(float amount) override;
    // With cube mapping: the texture matrix that turns view-space
    // reflection vectors into the cube's world orientation.
    void update(zuCommonTraversal* traversal) override;
    void setSelfShadowState(bool on) override { _selfShadowEnabled = on; }
    bool getSelfShadowState() override { return false; }

    // The amount clamped to 0..1, as a byte (x 255.999, truncated).
    static uint8_t reflectionScaleOf(float amount);
    void updateReflectionScale(float amount);
    void updateScaleTexture();
    bool singlePassPossible(zuCapabilityManager* capabilities);

    bool getUseCubeMap() const { return _useCubeMap; }
    uint8_t getReflectionScale() const { return _reflectionScale; }
    Qel::Attrs::zuBlendFunctionAttr* getEnvMapBlendFunc() const { return _envMapBlendFunc; }
    Qel::Attrs::zuTextureMatrixAttr* getEnvMapTextureMatrix() const { return _envMapTextureMatrix; }
    zuTextureAttr* getScaleTexture() const { return _scaleTexture; }
    zuTextureBindAttr* getScaleTextureBind() const { return _scaleTextureBind; }
    Qel::Attrs::zuTextureFunctionAttr* getScaleTextureFunc() const { return _scaleTextureFunc; }

    // The pass layouts.
    void configureNoDiffuseTextureOrScale(zuCapabilityManager* capabilities);
    void configureOnePassNoScale(zuCapabilityManager* capabilities);
    void configureNoScale(zuCapabilityManager* capabilities);
    void configureScale(zuCapabilityManager* capabilities);
    void configureGlossMap(zuCapabilityManager* capabilities);
    void configureGlossMap3Passes(zuCapabilityManager* capabilities);
    void configureGlossMapPixelShader(zuCapabilityManager* capabilities);

    // Shared attributes of the class (null until the first configuration).
    static Qel::Attrs::zuTextureMatrixStateAttr* getTextureMatrixEnable(int unit);
    static Qel::Attrs::zuTextureStateAttr* getTexEnable(int unit); // units 1 to 3
    static Qel::Attrs::zuTextureStateAttr* getTexDisableStage0();
    static Qel::Attrs::zuLightingStateAttr* getLightingDisable();
    static Qel::Attrs::zuColorMaskAttr* getAlphaColorMask();
    static Qel::Attrs::zuPixelPipelineModeAttr* getPixelShaderEnable();
    static Qel::Attrs::zuPixelShaderBindAttr* getGlossDiffusePixelShaderBind();
    static Qel::Attrs::zuPixelShaderBindAttr* getGlossPixelShaderBind();
    static Qel::Attrs::zuPixelShaderBindAttr* getGlossDiffuseShadowPixelShaderBind();
    static Qel::Attrs::zuPixelShaderBindAttr* getGlossShadowPixelShaderBind();

    void userRelease() override;

    ZU_FIELD_HANDLE(Bool, useCubeMap);
    ZU_FIELD_HANDLE(ObjectRef, envMapBlendFunc);
    ZU_FIELD_HANDLE(ObjectRef, envMapTextureMatrix);
    ZU_FIELD_HANDLE(UnsignedChar, reflectionScale);
    ZU_FIELD_HANDLE(ObjectRef, scaleTexture);
    ZU_FIELD_HANDLE(ObjectRef, scaleTextureBind);
    ZU_FIELD_HANDLE(ObjectRef, scaleTextureFunc);
    ZU_FIELD_HANDLE(Bool, selfShadowEnabled);

protected:
    bool configure(zuCapabilityManager* capabilities) override;
    void initStaticAttrs(zuCapabilityManager* capabilities) override;
    void destroyStaticAttrs() override;
    void initAttrs(zuCapabilityManager* capabilities) override;
    void destroyAttrs() override;

    // The diffuse pass that comes before the reflection (empty lists
    // without a diffuse texture): unit 0 on, then the stage in either
    // order; the pop list leaves unit 0 on, and the coordinate source
    // too unless asked.
    void appendDiffusePass(bool coordSourceFirst, bool popCoordSource);
    // The texture-matrix items of cube mapping on a unit (none without).
    zuAttr* cubeMatrixEnable(int unit) const;
    zuAttr* cubeMatrix(int unit) const;

    bool _useCubeMap;
    zuSmartPointer<Qel::Attrs::zuBlendFunctionAttr> _envMapBlendFunc;
    zuSmartPointer<Qel::Attrs::zuTextureMatrixAttr> _envMapTextureMatrix;
    uint8_t _reflectionScale;
    zuSmartPointer<zuTextureAttr> _scaleTexture;
    zuSmartPointer<zuTextureBindAttr> _scaleTextureBind;
    zuSmartPointer<Qel::Attrs::zuTextureFunctionAttr> _scaleTextureFunc;
    bool _selfShadowEnabled;
};

// The render traversal's function of environment-map shaders: no self
// shadow, shade, CONTINUE.
ZU_TRAVERSAL_RETURN zuCommonTraverseEnvironmentMapShader2(zuTraversal* traversal, zuObject* node);
// The self-shadow traversal's function of environment-map shaders: self
// shadow on, shade, CONTINUE.
ZU_TRAVERSAL_RETURN zuSelfShadowEnvironmentMapShader2(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
