// The effect processors of simple shaders. Each keeps the state of one
// effect and rewrites, every frame, attributes that the passes push (the
// processor's object fields are the very attributes of the passes):
// billboard model-view, cartoon shading texture matrix, planar-shadow
// matrices, projective texture matrix and the cells of a texture movie.
// Matrices are row-vector matrices (point x matrix, translation in row 3).
#pragma once

#include <zucore/zuShaderAttrs.h>
#include <zucore/zuTextureAttrs.h>
#include <zusg/zuShaderProcessor.h>

namespace Qel::Sg {

using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureMatrixAttr;
using Qel::Attrs::zuVectorConstantAttr;
using Qel::Math::zuVec4f;

class zuBillboardProcessor : public zuShaderProcessor {
    ZU_DECLARE_CLASS(zuBillboardProcessor)
public:
    enum BillboardMode { ABOUT_UP = 0, ABOUT_AXIS = 1, ABOUT_POINT_WORLD_UP = 2, ABOUT_POINT_EYE_UP = 3 };
    static zuMetaEnum* getBillboardModeMetaEnum();

    bool configure(zuSimpleShader*, zuCapabilityManager*) override { return true; }
    // The model-view attribute becomes billboard x view, the billboard
    // computed from the model-view in force and the inverse view.
    void update(zuSimpleShader* shader, zuCommonTraversal* traversal) override;
    void computeTransform(zuMatrix44f& out, const zuMatrix44f& world, const zuMatrix44f& inverseView) const;

    zuModelViewMatrixAttr* getModelViewMatrix() const { return _modelViewMatrix; }
    void setModelViewMatrix(zuModelViewMatrixAttr* a) { _modelViewMatrix = a; }
    void setMode(int mode) { _mode = mode; }
    void setAxis(const zuVec3f& a) { _axis = a; }
    void setOrigin(const zuVec3f& o) { _origin = o; }

    ZU_FIELD_HANDLE(Enum, mode);
    ZU_FIELD_HANDLE(Vec3f, axis);
    ZU_FIELD_HANDLE(Vec3f, origin);
    ZU_FIELD_HANDLE(ObjectRef, modelViewMatrix);

protected:
    int _mode;
    zuVec3f _axis;
    zuVec3f _origin;
    zuSmartPointer<zuModelViewMatrixAttr> _modelViewMatrix;
};

class zuCartoonShaderProcessor : public zuShaderProcessor {
    ZU_DECLARE_CLASS(zuCartoonShaderProcessor)
public:
    // Takes the shader's first active light; needs the ramp texture (image
    // 0 of one byte per pixel, converted as a copy the processor owns) and
    // the texture matrix.
    bool configure(zuSimpleShader* shader, zuCapabilityManager* capabilities) override;
    // Writes the matrix mapping normals to (light term, eye term).
    void update(zuSimpleShader* shader, zuCommonTraversal* traversal) override;

    void setCartoonTextureMatrix(zuTextureMatrixAttr* a) { _cartoonTextureMatrix = a; }
    void setCartoonTexture(zuTextureAttr* t) { _cartoonTexture = t; }
    void setLightDirection(const zuVec3f& d) { _lightDirection = d; }
    const zuVec3f& getEyeDirection() const { return _eyeDirection; }
    zuLightAttr* getLight() const { return _light; }

    ZU_FIELD_HANDLE(ObjectRef, cartoonTextureMatrix);
    ZU_FIELD_HANDLE(ObjectRef, cartoonTexture);
    ZU_FIELD_HANDLE(Vec3f, lightDirection);
    ZU_FIELD_HANDLE(ObjectRef, light);
    ZU_FIELD_HANDLE(Vec3f, eyeDirection);
    ZU_FIELD_HANDLE(ObjectRef, convertedImage);

protected:
    zuSmartPointer<zuTextureMatrixAttr> _cartoonTextureMatrix;
    zuSmartPointer<zuTextureAttr> _cartoonTexture;
    zuVec3f _lightDirection;
    zuSmartPointer<zuLightAttr> _light;
    zuVec3f _eyeDirection;
    zuSmartPointer<Qel::Gfx::zuImage> _convertedImage; // run-time
};

class zuPlanarShadowProcessor : public zuShaderProcessor {
    ZU_DECLARE_CLASS(zuPlanarShadowProcessor)
public:
    bool configure(zuSimpleShader* shader, zuCapabilityManager* capabilities) override;
    // Flattens onto the shadow plane from the light, in eye space.
    void update(zuSimpleShader* shader, zuCommonTraversal* traversal) override;
    // The shadow matrix of a plane (a, b, c, d) and a homogeneous light.
    static zuMatrix44f shadowMatrix(const zuVec4f& plane, const zuVec4f& light);

    void setModelViewMatrix(zuModelViewMatrixAttr* a) { _modelViewMatrix = a; }
    void setProjectionMatrix(zuProjectionMatrixAttr* a) { _projectionMatrix = a; }
    void setShadowPlane(const zuVec4f& p) { _shadowPlane = p; }
    void setLightPosition(const zuVec3f& p) { _lightPosition = p; }
    void setLightDirection(const zuVec3f& d) { _lightDirection = d; }
    void setPerspective(bool on) { _isPerspective = on; }

    ZU_FIELD_HANDLE(ObjectRef, modelViewMatrix);
    ZU_FIELD_HANDLE(ObjectRef, projectionMatrix);
    ZU_FIELD_HANDLE(Vec4f, shadowPlane);
    ZU_FIELD_HANDLE(Vec3f, lightPosition);
    ZU_FIELD_HANDLE(Vec3f, lightDirection);
    ZU_FIELD_HANDLE(Bool, isPerspective);
    ZU_FIELD_HANDLE(ObjectRef, light);

protected:
    zuSmartPointer<zuModelViewMatrixAttr> _modelViewMatrix;
    zuSmartPointer<zuProjectionMatrixAttr> _projectionMatrix;
    zuVec4f _shadowPlane;
    zuVec3f _lightPosition;
    zuVec3f _lightDirection;
    bool _isPerspective;
    zuSmartPointer<zuLightAttr> _light;
};

class zuProjectiveTextureProcessor : public zuShaderProcessor {
    ZU_DECLARE_CLASS(zuProjectiveTextureProcessor)
public:
    // Needs the texture matrix and the light map (image 0 of one byte per
    // pixel, converted as a copy the processor owns).
    bool configure(zuSimpleShader* shader, zuCapabilityManager* capabilities) override;
    // Texture matrix = flip x inverse view x light look-at x projection x bias.
    void update(zuSimpleShader* shader, zuCommonTraversal* traversal) override;

    const zuVec3f& getUpVector() const { return _upVector; }
    void setUpVector(const zuVec3f& v) { _upVector = v; }
    float getZNear() const { return _zNear; }
    void setZNear(float z) { _zNear = z; }
    float getZFar() const { return _zFar; }
    void setZFar(float z) { _zFar = z; }
    void setTextureMatrix(zuTextureMatrixAttr* a) { _textureMatrix = a; }
    void setLightMapTexture(zuTextureAttr* t) { _lightMapTexture = t; }
    void setLightPosition(const zuVec3f& p) { _lightPosition = p; }
    void setLightDirection(const zuVec3f& d) { _lightDirection = d; }
    void setCutOffAngle(float degrees) { _cutOffAngle = degrees; }

    ZU_FIELD_HANDLE(ObjectRef, textureMatrix);
    ZU_FIELD_HANDLE(Vec3f, lightPosition);
    ZU_FIELD_HANDLE(Vec3f, lightDirection);
    ZU_FIELD_HANDLE(Float, cutOffAngle);
    ZU_FIELD_HANDLE(Float, zNear);
    ZU_FIELD_HANDLE(Float, zFar);
    ZU_FIELD_HANDLE(Vec3f, upVector);
    ZU_FIELD_HANDLE(Bool, isPerspective);
    ZU_FIELD_HANDLE(ObjectRef, light);
    ZU_FIELD_HANDLE(ObjectRef, lightMapTexture);
    ZU_FIELD_HANDLE(ObjectRef, convertedImage);

protected:
    zuSmartPointer<zuTextureMatrixAttr> _textureMatrix;
    zuVec3f _lightPosition;
    zuVec3f _lightDirection;
    float _cutOffAngle;
    float _zNear;
    float _zFar;
    zuVec3f _upVector;
    bool _isPerspective;
    zuSmartPointer<zuLightAttr> _light;
    zuSmartPointer<zuTextureAttr> _lightMapTexture;
    zuSmartPointer<Qel::Gfx::zuImage> _convertedImage; // run-time
};

// Shows the cells of a sheet of _cellCountX x _cellCountY frames one after
// the other, top row first, left to right.
class zuTextureTransformMovieProcessor : public zuShaderProcessor {
    ZU_DECLARE_CLASS(zuTextureTransformMovieProcessor)
public:
    bool configure(zuSimpleShader* shader, zuCapabilityManager* capabilities) override;
    void update(zuSimpleShader* shader, zuCommonTraversal* traversal) override;
    // ---- virtual operation added after shade ----
    // The cell at `time` (ns), the next cell and the blend between them;
    // the state of this call becomes the previous state.
    virtual void getAnimationCells(const int64_t& time, int* cell, int* nextCell, float* blend);

    // The field's change callback: seconds per frame and per cycle.
    static void frameRateChanged(zuObject* object);
    void getCellLocationFromCellIndex(int cell, int* column, int* row) const;
    // Sets the translation of m to the cell's place in the sheet.
    void computeTextureTransform(int cell, zuMatrix44f* m) const;

    void setFramesPerSecond(float fps);
    void setCellCounts(int x, int y, int total);
    void setCurrentTextureMatrix(zuTextureMatrixAttr* a) { _currentTextureMatrix = a; }
    void setNextTextureMatrix(zuTextureMatrixAttr* a) { _nextTextureMatrix = a; }
    void setInterpolateFrames(bool on) { _interpolateFrames = on; }
    void setBlendFactor(zuVectorConstantAttr* a) { _blendFactor = a; }

    ZU_FIELD_HANDLE(Float, framesPerSecond);
    ZU_FIELD_HANDLE(Int, cellCountX);
    ZU_FIELD_HANDLE(Int, cellCountY);
    ZU_FIELD_HANDLE(Int, totalCellCount);
    ZU_FIELD_HANDLE(ObjectRef, currentTextureMatrix);
    ZU_FIELD_HANDLE(ObjectRef, nextTextureMatrix);
    ZU_FIELD_HANDLE(Bool, interpolateFrames);
    ZU_FIELD_HANDLE(ObjectRef, blendFactor);
    ZU_FIELD_HANDLE(Float, secondsPerFrame);
    ZU_FIELD_HANDLE(Float, secondsPerCycle);
    ZU_FIELD_HANDLE(Float, scaleX);
    ZU_FIELD_HANDLE(Float, scaleY);
    ZU_FIELD_HANDLE(Float, previousCycleTime);
    ZU_FIELD_HANDLE(Long, previousFrameTime);
    ZU_FIELD_HANDLE(Int, previousCell);
    ZU_FIELD_HANDLE(Float, previousBlendFactor);
    ZU_FIELD_HANDLE(Long, carriedTime);

protected:
    float _framesPerSecond;
    int _cellCountX;
    int _cellCountY;
    int _totalCellCount;
    zuSmartPointer<zuTextureMatrixAttr> _currentTextureMatrix;
    zuSmartPointer<zuTextureMatrixAttr> _nextTextureMatrix;
    bool _interpolateFrames;
    zuSmartPointer<zuVectorConstantAttr> _blendFactor;
    float _secondsPerFrame;
    float _secondsPerCycle;
    float _scaleX;
    float _scaleY;
    float _previousCycleTime;
    int64_t _previousFrameTime;
    int _previousCell;
    float _previousBlendFactor;
    // The part of the elapsed time below one step of 2^18 ns, carried into
    // the next update.
    int64_t _carriedTime;
};

} // namespace Qel::Sg
