/*
 * Builds the inputs of shading tests in memory: pictures, pooled textures, UV key frames and a
 * small textured mesh. An image from testImage goes to addTexture, which wraps it in a texture and
 * a binding and hands back the pool key; pooledImage follows that key the other way to the image.
 * texturedStrip starts from moduleStrip and appends its UV, colour and shader modules in that
 * order.
 */
#include "shading_fixture.h"

namespace exptest {

zuSmartPointer<zuImage> testImage(int width, int height, int format, int seed, int alpha)
{
    std::vector<uint8_t> p(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // The casts keep the low 8 bits, so the gradients repeat after 16 pixels: x = 15 gives
            // 240, x = 16 gives 256 and thus 0.
            q[0] = uint8_t(x * 16), q[1] = uint8_t(y * 16), q[2] = uint8_t(seed), q[3] = uint8_t(alpha);
        }
    auto image = make<zuImage>("face");
    image->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, width, height, p.data(), 4);
    if (format != Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 && !image->convert(format)) return {};
    return image;
}

zuSmartPointer<zuImpStringId> addTexture(zuImpTextureMapBuilder* pool, const char* id, zuImage* image)
{
    auto texture = make<zuTextureAttr>();
    texture->setImage(image, 0);
    auto bind = make<zuTextureBindAttr>();
    bind->setTexture(texture);
    zuSmartPointer<zuImpStringId> key = zuImpMakeStringId(id);
    pool->addTextureMap(bind, key);
    return key;
}

zuImage* pooledImage(zuImpTextureMapBuilder* pool, const zuImpStringId* id)
{
    zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(id);
    // An unknown key and a binding without a texture both end in null; only image 0, the one
    // addTexture sets, is looked at.
    return (bind && bind->getTexture()) ? bind->getTexture()->getImage(0) : nullptr;
}

zuSmartPointer<zuImpTransformBuilder> uvKeys(const std::vector<float>& translations)
{
    auto t = make<zuImpTransformBuilder>("uv");
    for (size_t i = 0; i < translations.size(); ++i)
        t->addKeyFrame(float(i), translation(translations[i], 0.f, 0.f));
    return t;
}

zuSmartPointer<zuImpGeometryBuilder2> texturedStrip(const char* name, bool colours, float alpha, int shaders,
                                                    const std::vector<int>& perEntity)
{
    auto b = moduleStrip(name, 2, 3, 6);
    auto uv = make<zuImpGeometryTextureCoordinates>("uv");
    uv->setCount(6);
    for (int i = 0; i < 6; ++i) uv->setTextureCoordinate(i, zuVec2f(0.1f * float(i), 0.5f));
    uv->setUVSetIndex(0);
    b->appendModule(uv);
    for (int c = 0; c < 6; ++c) uv->setIndex(c, c);
    if (colours) {
        auto v = make<zuImpGeometryVertexColors>("colours");
        // One colour serves the whole strip: all six corners index entry 0.
        v->setCount(1);
        v->setVertexColor(0, zuVec4f(1.f, 0.5f, 0.25f, alpha));
        b->appendModule(v);
        for (int c = 0; c < 6; ++c) v->setIndex(c, 0);
    }
    if (shaders > 0) shaderModule(b, shaders, perEntity);
    return b;
}

} // namespace exptest
