// Depth of field: zuDOFShader draws the part of its scene beyond the focus
// distance into a texture, blurs it into a smaller power-of-two target
// (a four-tap pixel program; without pixel programs the far image is only
// drawn back), lays it over the screen and draws the near part sharply on
// top. zuDOFCamera switches its shader on and feeds it when activated.
//
// The render targets, textures, rectangles and attributes are shared by
// every shader (one struct, made with the first shader and released with
// the last). Their set-up follows the
// visual context: it is redone when the context, its window size or the
// drawn shader's settings change, and a failed set-up is tried again at
// the next change. A missing angle comes from the other and the shader's
// own aspect ratio; without an aspect ratio both angles must be set, else
// the set-up fails and the children are drawn plainly. The projection
// aspect is the ratio of the tangents of the half angles.
#pragma once

#include <zucore/zuAttr.h>
#include <zucore/zuWeakPointer.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuSceneInfo.h>

#include <optional>

namespace Qel::Sg {

class zuDOFShader : public zuGroup {
    ZU_DECLARE_CLASS(zuDOFShader)
public:
    static constexpr int kPixelShadersQuery = 16;
    static constexpr float kNotSet = -1.f;

    // ---- virtual operation added after zuGroup's ----
    virtual void appendGeometry(zuGeometry*, zuModelViewMatrixAttr*) {}

    bool getState() const { return _bEnabled; }
    void setState(bool on) { _bEnabled = on; }
    float getBlurriness() const { return _fBlurriness; }
    void setBlurriness(float b) { _fBlurriness = b; }
    float getFocusRange() const { return _fFocusRange; }
    void setFocusRange(float f);
    void getFieldOfView(float* h, float* v) const;
    void setFieldOfView(float h, float v);
    void getNearFarClip(float* zNear, float* zFar) const;
    void setNearFarClip(float zNear, float zFar);
    float getAspectRatio() const { return _fAspectRatio; }
    void setAspectRatio(float aspect);
    bool getChanged() const { return _bChanged; }
    float getSmallHFOV() const { return _fSmallHFOV; }
    float getSmallVFOV() const { return _fSmallVFOV; }

    // The power of two a blur-target side rounds up to (32 to 4096).
    static int roundUpToPowerOfTwo(int size);
    // The missing angle (degrees) from the other and the aspect, through
    // the tangents of the half angles.
    static float horizontalFromVertical(float vertical, float aspect);
    static float verticalFromHorizontal(float horizontal, float aspect);
    // The horizontal and vertical angles (degrees) a set-up draws with.
    struct FieldOfView {
        float horizontal;
        float vertical;
    };
    // Both angles from the settings (an angle or aspect ratio of 0 or
    // less is not set): both as given, or the missing one from the other
    // and the aspect ratio; none when neither is set, or when one is
    // missing and the aspect ratio too.
    static std::optional<FieldOfView> resolveFieldOfView(float horizontal, float vertical, float aspect);

    // Draws the children with the effect (plainly when it is off, the
    // blurriness is at most 1 or the set-up fails).
    void shade(zuCommonTraversal* traversal);
    // The shared set-up for this shader in the traversal's visual context;
    // false when the settings or the context do not allow it.
    bool setupAttrs(zuCommonTraversal* traversal);
    // Both angles (the missing one derived) and the two perspective
    // projections (near part, far part).
    void setupProjMats();

    // ---- shared state (tests) ----
    // The shared attributes, the one-time set-up flags and each visual
    // context's targets live in one struct, made with the first instance
    // and released with the last; the getters answer null without it.
    struct SharedAttrs;
    static int getInstanceCount();
    static bool getSetupOK();
    // Releases the shared attributes now (a shader drawn later makes them again).
    static void destroySharedAttrs();
    static Qel::Attrs::zuRenderDestinationAttr* getFarTarget();
    static Qel::Attrs::zuRenderDestinationAttr* getBlurredTarget();
    static Qel::Attrs::zuRenderDestinationAttr* getFrameBufferTarget();
    static Qel::Attrs::zuSetRenderDestinationAttr* getSetFarTarget();
    static Qel::Attrs::zuSetRenderDestinationAttr* getSetBlurredTarget();
    static Qel::Attrs::zuSetRenderDestinationAttr* getSetFrameBufferTarget();
    static Qel::Attrs::zuProjectionMatrixAttr* getSharpProjection();
    static Qel::Attrs::zuProjectionMatrixAttr* getFarProjection();
    static Qel::Attrs::zuProjectionMatrixAttr* getOrthoProjection();
    static Qel::Attrs::zuPixelShaderBindAttr* getBlurProgram();
    static zuGeometry* getFullScreenRect();
    static zuGeometry* getQuadRect();

    // Releases the render destinations (their textures load again).
    void reset() override;
    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    ZU_FIELD_HANDLE(Bool, bEnabled);
    ZU_FIELD_HANDLE(Float, fBlurriness);
    ZU_FIELD_HANDLE(Float, fFocusRange);
    ZU_FIELD_HANDLE(Float, fHFOV);
    ZU_FIELD_HANDLE(Float, fVFOV);
    ZU_FIELD_HANDLE(Float, fNearClip);
    ZU_FIELD_HANDLE(Float, fFarClip);
    ZU_FIELD_HANDLE(Float, fAspectRatio);
    ZU_FIELD_HANDLE(Bool, bChanged);
    ZU_FIELD_HANDLE(Float, fSmallHFOV);
    ZU_FIELD_HANDLE(Float, fSmallVFOV);
    ZU_FIELD_HANDLE(ObjectRef, pTmpAttrList);

protected:
    friend class zuDOFCamera;
    // The small angles for a window of that size; answers the sides of the
    // blur targets (powers of two).
    void setSmallFieldOfView(int width, int height, const FieldOfView& angles, int& targetWidth,
                             int& targetHeight);
    void setRDSizes(int width, int height, const FieldOfView& angles);
    // Pushes the attributes as overrides, runs `draw`, pops them.
    template <class F> void withOverrides(zuCommonTraversal* t, std::initializer_list<zuAttr*> attrs, F draw);

    bool _bEnabled;
    float _fBlurriness;
    float _fFocusRange;
    float _fHFOV;
    float _fVFOV;
    float _fNearClip;
    float _fFarClip;
    float _fAspectRatio;
    bool _bChanged;
    float _fSmallHFOV;
    float _fSmallVFOV;
    zuSmartPointer<Qel::Attrs::zuNonRefCountedAttrList> _pTmpAttrList;
};

// A camera that switches its depth-of-field shader on while it is active.
// The shader is watched, not held: when it goes, the camera forgets it.
class zuDOFCamera : public zuCamera {
    ZU_DECLARE_CLASS(zuDOFCamera)
public:
    // The aspect ratio an active camera gives its shader.
    static constexpr float kShaderAspectRatio = 4.f / 3.f;

    // The shader takes the camera's focus, blurriness, horizontal angle and
    // clip distances and the aspect ratio kShaderAspectRatio; the vertical
    // angle comes from the two.
    void activate() override;
    void deactivate() override;

    zuDOFShader* getShader() const { return _shader.get(); }
    void setShader(zuDOFShader* shader) { _shader = shader; }
    float getFocusDistance() const { return _focusDistance; }
    void setFocusDistance(float d) { _focusDistance = d; }
    float getBlurriness() const { return _blurriness; }
    void setBlurriness(float b) { _blurriness = b; }
    void postRead() override { _shader.attach(); }

    ZU_FIELD_HANDLE(Float, focusDistance);
    ZU_FIELD_HANDLE(Float, blurriness);
    ZU_FIELD_HANDLE(ObjectRef, shader);

protected:
    float _focusDistance;
    float _blurriness;
    Qel::Core::zuWeakPointer<zuDOFShader> _shader;
};

// The render traversal's function of depth-of-field shaders: shade, CONTINUE.
ZU_TRAVERSAL_RETURN zuCommonTraverseDOFShader(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
