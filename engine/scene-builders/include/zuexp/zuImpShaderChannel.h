// Shader channels: the inputs of a shader builder. A channel names a
// texture of the texture map builder (by identifier), how it is filtered
// and blended, which UV set of the geometry it reads (negative: none) and
// its UV transform (a transform builder: one key for a static transform,
// several for an animated one). appendChannel of the shader builder gives
// it its texture coordinate set (`_textureCoord`).
//
// The kinds tell the shader builders what the texture is for: diffuse
// layers (with their texture function), environment and reflection maps
// (six cube faces or a sphere map, turned into a cube texture by
// createCubeAttr / validate), outline and shading ramps of the cartoon
// shader, bump maps, gloss maps, opacity maps (folded into a diffuse
// texture's alpha by replaceAlpha) and data channels that hand any object
// and data pump to an interpreted shader under the channel's name.
//
// Users: the shader builders, the model loader (makes and fills the
// channels) and the builders' XML dump.
#pragma once

#include <zuexp/zuImpTextureFilter.h>
#include <zuexp/zuImpTransformBuilder.h>

#include <zucore/zuTextureAttrs.h>
#include <zucore/zuUtils.h>

namespace Qel::Exp {

class zuImpSceneGraphBuilder;
class zuImpDiffuseShaderChannel;

class zuImpShaderChannel : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpShaderChannel)
public:
    void setTextureIdentifier(zuImpStringId* id) { _textureIdentifier = id; }
    zuImpStringId* getTextureIdentifier() const { return _textureIdentifier; }
    // The identifier's text; "" without identifier.
    const char* getTextureIdentifierText() const;
    void setUVSetIndex(int i) { _uvSetIndex = i; }
    int getUVSetIndex() const { return _uvSetIndex; }
    void setTextureCoord(int k) { _textureCoord = k; }
    int getTextureCoord() const { return _textureCoord; }
    void setTransformBuilder(zuImpTransformBuilder* t) { _transformBuilder = t; }
    zuImpTransformBuilder* getTransformBuilder() const { return _transformBuilder; }
    void setFilterType(zuImpTextureFilter* f) { _filterType = f; }
    zuImpTextureFilter* getFilterType() const { return _filterType; }
    void setBlendType(zuImpBlendType* b) { _blendType = b; }
    zuImpBlendType* getBlendType() const { return _blendType; }

    // The matrix of the transform builder's only key; the identity without
    // transform builder or with zero or several keys.
    zuMatrix44f getUVTransform() const;
    // Stores a static UV transform as the single key of the transform
    // builder (made when missing; a key at time 0 when it has none). With
    // two or more keys: the warning "There is already key frames on the
    // channel shader, You cannot specify a static UV transform." and no
    // change.
    void setUVTransform(const zuMatrix44f& m);
    // Whether two UV transforms are equal: the largest element of their
    // difference is below the smallest normal float.
    static bool sameUVTransform(const zuMatrix44f& a, const zuMatrix44f& b);

    ZU_FIELD_HANDLE(ObjectRef, textureIdentifier);
    ZU_FIELD_HANDLE(ObjectRef, filterType);
    ZU_FIELD_HANDLE(ObjectRef, blendType);
    ZU_FIELD_HANDLE(Int, uvSetIndex);
    ZU_FIELD_HANDLE(Int, textureCoord);
    ZU_FIELD_HANDLE(ObjectRef, transformBuilder);

protected:
    zuSmartPointer<zuImpStringId> _textureIdentifier;
    zuSmartPointer<zuImpTextureFilter> _filterType; // created
    zuSmartPointer<zuImpBlendType> _blendType;      // created
    int32_t _uvSetIndex;
    int32_t _textureCoord;
    zuSmartPointer<zuImpTransformBuilder> _transformBuilder;
};

class zuImpShaderChannelList : public Qel::Core::zuTObjectList<zuImpShaderChannel> {
    ZU_DECLARE_CLASS(zuImpShaderChannelList)
};

// A texture layer; its texture function (0, 1 or 2; 1 the plain single
// texture) says how it combines with the layers below.
class zuImpDiffuseShaderChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpDiffuseShaderChannel)
public:
    void setFunction(int f) { _function = f; }
    int getFunction() const { return _function; }
    ZU_FIELD_HANDLE(Enum, function);

protected:
    int32_t _function;
};

class zuImpDiffuseShaderChannelList : public Qel::Core::zuTObjectList<zuImpDiffuseShaderChannel> {
    ZU_DECLARE_CLASS(zuImpDiffuseShaderChannelList)
};

class zuImpEnvironmentChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpEnvironmentChannel)
public:
    enum CubeFace {
        FACE_RIGHT = 0,
        FACE_LEFT = 1,
        FACE_UP = 2,
        FACE_DOWN = 3,
        FACE_FRONT = 4,
        FACE_BACK = 5
    };
    static Qel::Core::zuMetaEnum* getCubeFaceMetaEnum();
    static constexpr int kFaceCount = 6;
    // The prefix of the identifier of a sphere-map texture.
    static constexpr const char* kSphereMapPrefix = "SphereMap:";

    // Faces outside 0..5 are ignored.
    void setCubeFaceTexture(CubeFace face, zuImpStringId* id, float rotation);
    zuImpStringId* getFaceTextureIdentifier(CubeFace face) const;
    float getFaceRotation(CubeFace face) const;
    void setSpheremapIdentifier(zuImpStringId* id) { _sphereMapId = id; }
    zuImpStringId* getSpheremapIdentifier() const { return _sphereMapId; }

    // The cube texture of the six faces (turned by their rotations, brought
    // to face 0's pixel format, with a sphere map made from them as image
    // 0), or of the sphere map alone; null when a face or the sphere map is
    // missing, or a face cannot be turned or converted (reported).
    zuSmartPointer<Qel::Attrs::zuTextureCubeAttr> createCubeAttr(zuImpSceneGraphBuilder* builder) const;
    // Makes and pools the channel's cube texture under a new identifier
    // ("SphereMap:" and the sphere map's identifier, else the face
    // identifiers one after the other, else the channel's name). A channel
    // whose identifier already names an ordinary texture loses it with the
    // warning "Texture for channel %s is not a texture cube.".
    void validate(zuImpSceneGraphBuilder* builder);

    ZU_FIELD_HANDLE(ObjectRefArray, cubeFaceTextureList);
    ZU_FIELD_HANDLE(FloatArray, cubeFaceRotationList);
    ZU_FIELD_HANDLE(ObjectRef, sphereMapId);

protected:
    zuSmartPointer<zuImpStringId> _cubeFaceTextureList[kFaceCount];
    float _cubeFaceRotationList[kFaceCount];
    zuSmartPointer<zuImpStringId> _sphereMapId;
};

class zuImpReflectionShaderChannel : public zuImpEnvironmentChannel {
    ZU_DECLARE_CLASS(zuImpReflectionShaderChannel)
public:
    void setReflectionAmount(float a) { _reflectionAmount = a; }
    float getReflectionAmount() const { return _reflectionAmount; }
    ZU_FIELD_HANDLE(Float, reflectionAmount);

protected:
    float _reflectionAmount;
};

class zuImpOutlineChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpOutlineChannel)
public:
    float getFeatureLineOffset() const { return _featureLineOffset; }
    void setThresholdAngle(float a) { _thresholdAngle = a; }
    float getThresholdAngle() const { return _thresholdAngle; }
    void setDrawFeatureLines(bool on) { _drawFeatureLines = on; }
    bool getDrawFeatureLines() const { return _drawFeatureLines; }
    ZU_FIELD_HANDLE(Float, featureLineOffset);
    ZU_FIELD_HANDLE(Float, thresholdAngle);
    ZU_FIELD_HANDLE(Bool, drawFeatureLines);

protected:
    float _featureLineOffset;
    float _thresholdAngle;
    bool _drawFeatureLines;
};

class zuImpShadingChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpShadingChannel)
public:
    void setDrawSilhouettes(bool on) { _drawSilhouettes = on; }
    bool getDrawSilhouettes() const { return _drawSilhouettes; }
    void setDrawLightBasedShading(bool on) { _drawLightBasedShading = on; }
    bool getDrawLightBasedShading() const { return _drawLightBasedShading; }
    ZU_FIELD_HANDLE(Bool, drawSilhouettes);
    ZU_FIELD_HANDLE(Bool, drawLightBasedShading);

protected:
    bool _drawSilhouettes;
    bool _drawLightBasedShading;
};

class zuImpBumpShaderChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpBumpShaderChannel)
public:
    void setBumpDepth(float d) { _bumpDepth = d; }
    float getBumpDepth() const { return _bumpDepth; }
    ZU_FIELD_HANDLE(Float, bumpDepth);

protected:
    float _bumpDepth;
};

class zuImpOpacityChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpOpacityChannel)
public:
    // A diffuse channel whose texture is the diffuse texture (the white
    // texture, named "White Texture", without one) with this channel's
    // image in its alpha, pooled under "<diffuse name> - <opacity
    // identifier>". Without an opacity texture: `diffuse` itself. Null,
    // with a warning, when the two channels differ in UV set or UV
    // transform ("Opacity (%s) and diffuse (%s) channels do not share the
    // same UV set." / "... UV transformation."), or when the images cannot
    // be brought to one size ("Resizing of textures for opcaity failed.")
    // or format.
    zuSmartPointer<zuImpDiffuseShaderChannel> replaceAlpha(zuImpSceneGraphBuilder* builder,
                                                           zuImpDiffuseShaderChannel* diffuse) const;
};

class zuImpGlossShaderChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpGlossShaderChannel)
};

// Any object (and the data pump that animates it) handed to an interpreted
// shader under the channel's name.
class zuImpDataChannel : public zuImpShaderChannel {
    ZU_DECLARE_CLASS(zuImpDataChannel)
public:
    void setData(zuObject* d) { _data = d; }
    zuObject* getData() const { return _data; }
    void setDataPumpInterface(Qel::Utils::zuDataPumpInterface* d) { _dpi = d; }
    Qel::Utils::zuDataPumpInterface* getDataPumpInterface() const { return _dpi; }
    ZU_FIELD_HANDLE(ObjectRef, data);
    ZU_FIELD_HANDLE(ObjectRef, dpi);

protected:
    zuSmartPointer<zuObject> _data;
    zuSmartPointer<Qel::Utils::zuDataPumpInterface> _dpi;
};

} // namespace Qel::Exp
