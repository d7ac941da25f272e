/*
 * Holds the per-channel data of a shader: the texture identifier, the UV set and its transform,
 * and what each special kind of channel adds. The transform lives as key frames in a transform
 * builder, where exactly one key means a static transform and more mean an animation. Shader
 * builders read the static transform and compare it to decide whether channels can share texture
 * coordinates.
 */
#include <zuexp/zuImpShaderChannel.h>

#include <zucore/zuReport.h>

#include <limits>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaEnum;

// An unset identifier reads as an empty string instead of null.
const char* zuImpShaderChannel::getTextureIdentifierText() const
{
    return _textureIdentifier ? _textureIdentifier->getString() : "";
}

// Gives identity for an animated transform as well as for none, so animated channels compare as
// equal in sameUVTransform.
zuMatrix44f zuImpShaderChannel::getUVTransform() const
{
    if (_transformBuilder && _transformBuilder->getKeyCount() == 1) return _transformBuilder->getKeyMatrix(0);
    return zuMatrix44f::identity();
}

void zuImpShaderChannel::setUVTransform(const zuMatrix44f& m)
{
    // The builder is made on demand, so channels without a transform carry none.
    if (!_transformBuilder) _transformBuilder = zuAdopt(zuImpTransformBuilder::_instantiateFromPool(nullptr));
    // An empty builder first gets a placeholder key at time 0, which the next step overwrites with
    // the matrix. Setting the transform again replaces that one key.
    if (_transformBuilder->getKeyCount() == 0) _transformBuilder->addKeyFrame(0.f, zuMatrix44f::identity());
    if (_transformBuilder->getKeyCount() == 1) {
        _transformBuilder->setKeyMatrix(0, m);
        return;
    }
    // With two or more keys the animation is kept and the new matrix is dropped.
    zuReportWarning(
        "There is already key frames on the channel shader, You cannot specify a static UV transform.");
}

bool zuImpShaderChannel::sameUVTransform(const zuMatrix44f& a, const zuMatrix44f& b)
{
    zuMatrix44f d;
    d.subtract(a, b);
    // The limit is the smallest positive normal float, about 1.18e-38, so it leaves no room for
    // rounding: a largest difference of 1e-7 already counts as different.
    return d.getMaxElement() < std::numeric_limits<float>::min();
}

// The -1 defaults mean no UV set and no coordinate set; appendChannel assigns the latter. The
// diffuse function defaults to 1, the value the shader builder also assumes when there is no
// layer.
ZU_CLASS(zuImpShaderChannel, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(textureIdentifier),
         ZU_FIELD(filterType).created(), ZU_FIELD(blendType).created(), ZU_FIELD(uvSetIndex).setDefault(-1),
         ZU_FIELD(textureCoord).setDefault(-1), ZU_FIELD(transformBuilder))
ZU_CLASS(zuImpShaderChannelList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpDiffuseShaderChannel, zuImpShaderChannel, ZU_CONCRETE, ZU_FIELD(function).setDefault(1))
ZU_CLASS(zuImpDiffuseShaderChannelList, Qel::Core::zuObjectList, ZU_CONCRETE)

// ---- environment faces --------------------------------------------------------------------

zuMetaEnum* zuImpEnvironmentChannel::getCubeFaceMetaEnum()
{
    // Names and values run in parallel, and the values serve directly as indices into the face
    // lists.
    static const char* const names[] = {"FACE_RIGHT", "FACE_LEFT",  "FACE_UP",
                                        "FACE_DOWN",  "FACE_FRONT", "FACE_BACK"};
    static const int values[] = {0, 1, 2, 3, 4, 5};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("CubeFace", names, values, 6);
    return e;
}

void zuImpEnvironmentChannel::setCubeFaceTexture(CubeFace face, zuImpStringId* id, float rotation)
{
    // A face out of range is ignored, since it would index past the lists. Texture and rotation
    // share the face index and are set together.
    if (face < 0 || face >= kFaceCount) return;
    _cubeFaceTextureList[face] = id;
    _cubeFaceRotationList[face] = rotation;
}

// Null stands for a face out of range as well as for one without a texture.
zuImpStringId* zuImpEnvironmentChannel::getFaceTextureIdentifier(CubeFace face) const
{
    return (face >= 0 && face < kFaceCount) ? _cubeFaceTextureList[face].get() : nullptr;
}

float zuImpEnvironmentChannel::getFaceRotation(CubeFace face) const
{
    return (face >= 0 && face < kFaceCount) ? _cubeFaceRotationList[face] : 0.f;
}

ZU_CLASS(zuImpEnvironmentChannel, zuImpShaderChannel, ZU_CONCRETE, ZU_FIELD(cubeFaceTextureList),
         ZU_FIELD(cubeFaceRotationList), ZU_FIELD(sphereMapId))
ZU_CLASS(zuImpReflectionShaderChannel, zuImpEnvironmentChannel, ZU_CONCRETE,
         ZU_FIELD(reflectionAmount).setDefault(1.f))

// ---- the other kinds ----------------------------------------------------------------------

ZU_CLASS(zuImpOutlineChannel, zuImpShaderChannel, ZU_CONCRETE, ZU_FIELD(featureLineOffset).setDefault(0.01f),
         ZU_FIELD(thresholdAngle), ZU_FIELD(drawFeatureLines))
ZU_CLASS(zuImpShadingChannel, zuImpShaderChannel, ZU_CONCRETE, ZU_FIELD(drawSilhouettes).setDefault(true),
         ZU_FIELD(drawLightBasedShading).setDefault(true))
ZU_CLASS(zuImpBumpShaderChannel, zuImpShaderChannel, ZU_CONCRETE, ZU_FIELD(bumpDepth))
ZU_CLASS(zuImpOpacityChannel, zuImpShaderChannel, ZU_CONCRETE)
ZU_CLASS(zuImpGlossShaderChannel, zuImpShaderChannel, ZU_CONCRETE)
ZU_CLASS(zuImpDataChannel, zuImpShaderChannel, ZU_CONCRETE, ZU_FIELD(data), ZU_FIELD(dpi))

} // namespace Qel::Exp
