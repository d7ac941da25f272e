#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShaderBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuMetaEnum;

zuMetaEnum* zuImpShaderBuilder::getPolygonModeMetaEnum()
{
    static const char* const names[] = {"FillPolygonMode", "LinePolygonMode", "PointPolygonMode",
                                        "DontSpecifyPolygonMode"};
    static const int values[] = {0, 1, 2, 3};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("PolygonMode", names, values, 4);
    return e;
}

zuMetaEnum* zuImpShaderBuilder::getShadingModeMetaEnum()
{
    static const char* const names[] = {"SmoothMode", "FacetedMode", "DontSpecifyShadingMode"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ShadingMode", names, values, 3);
    return e;
}

zuMetaEnum* zuImpShaderBuilder::getTextureSourceMetaEnum()
{
    static const char* const names[] = {"TextureSourceVertex", "TextureSourceCamera", "TextureSourceSphere"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("TextureSource", names, values, 3);
    return e;
}

// The shader builder base keeps no channels: no texture coordinate set
// names a UV set or has a texture matrix.
int zuImpShaderBuilder::getTextureCoordUVSet(int /*coordinate*/) const { return -1; }
bool zuImpShaderBuilder::getTextureCoordMatrix(int /*coordinate*/, zuMatrix44f& /*matrix*/) const
{
    return false;
}

ZU_CLASS(zuImpShaderBuilder, Qel::Core::zuNamedObject, ZU_ABSTRACT, ZU_FIELD(root).noRefCount(),
         ZU_FIELD(textureCoordToChannel).created(),
         ZU_FIELD(polygonMode).setEnum(&zuImpShaderBuilder::getPolygonModeMetaEnum).setDefault(3),
         ZU_FIELD(shadingMode).setEnum(&zuImpShaderBuilder::getShadingModeMetaEnum).setDefault(2),
         ZU_FIELD(createTextureMatrix))
ZU_CLASS(zuImpShaderBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Exp
