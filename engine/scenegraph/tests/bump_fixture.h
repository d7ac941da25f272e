// Fixtures of the bump-map tests: height maps and flat quads with tangent
// frames built in code, and a render traversal with its capability table.
#pragma once

#include "render_fixture.h"

#include <zusg/zuBumpMapShader.h>

namespace sgtest {

using Qel::Gfx::zuVertexFormat;

// A height map of 8-bit texels (image format 1), rows top to bottom.
inline zuSmartPointer<zuImage> heightMap(int w, int h, std::initializer_list<int> heights)
{
    zuSmartPointer<zuImage> image = make<zuImage>();
    std::vector<uint8_t> bytes;
    for (int v : heights) bytes.push_back(uint8_t(v));
    bytes.resize(size_t(w) * size_t(h));
    image->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8, w, h, bytes.data(), 1);
    return image;
}

inline zuSmartPointer<zuTextureBindAttr> bindOf(zuImage* image)
{
    zuSmartPointer<zuTextureAttr> texture = make<zuTextureAttr>();
    texture->setImage(image);
    zuSmartPointer<zuTextureBindAttr> bind = make<zuTextureBindAttr>();
    bind->setTexture(texture);
    return bind;
}

// A 10 x 10 quad in the plane z = 0 facing +z (vertices (0,0), (10,0),
// (0,10), (10,10)), tangent +x, binormal +y, coordinate set 0 = position / 10.
inline zuSmartPointer<zuGeometry> flatQuad(bool tangents = true, const char* name = "quad")
{
    uint32_t format =
        zuVertexFormat::kPosition | zuVertexFormat::kNormal | (1u << zuVertexFormat::kTextureShift);
    if (tangents) format |= zuVertexFormat::kTangent | zuVertexFormat::kBinormal;
    auto drawable = make<zuGeometryAttr>();
    drawable->configureVertexArray(format, 4);
    drawable->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP, 1);
    zuVertexArray* va = drawable->getVertexArray();
    const zuVec3f corners[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
    for (int i = 0; i < 4; ++i) {
        va->setPosition(i, corners[i]);
        va->setNormal(i, {0, 0, 1});
        va->setTangent(i, {1, 0, 0});
        va->setBinormal(i, {0, 1, 0});
        va->setTextureCoord(0, i, Qel::Math::zuVec2f(corners[i].x / 10, corners[i].y / 10));
    }
    auto g = make<zuGeometry>(name);
    g->appendAttr(drawable);
    return g;
}

struct BumpFixture : TraversalFixture {
    zuSmartPointer<zuImage> heights = heightMap(3, 3, {0, 0, 0, 0, 100, 200, 0, 50, 0});
    zuSmartPointer<zuBumpMapShader> shader = make<zuBumpMapShader>();
    zuSmartPointer<zuGeometry> quad = flatQuad();

    void SetUp() override
    {
        TraversalFixture::SetUp();
        shader->setBumpTexture(bindOf(heights));
        shader->setBumpTextureCoordIndex(0);
        shader->appendChild(quad);
    }
    // Positional lights of the position list: (position, intensity, on).
    struct Light {
        zuVec3f position;
        float intensity;
        bool on;
    };
    void setLights(std::initializer_list<Light> lights)
    {
        shader->setLightCount(int(lights.size()));
        int i = 0;
        for (const Light& l : lights) {
            shader->setLightPosition(i, l.position);
            shader->setLightIntensity(i, l.intensity);
            shader->setLightState(i, l.on);
            ++i;
        }
    }
    void capability(int which, int value) { t->getCapabilityManager()->setCapability(which, value); }
    // Colour channels of vertex v of the shader's copy of gathered geometry j.
    std::array<int, 3> shadedColor(int v, int j = 0) const
    {
        zuVertexArray* va = shader->getShadedVertexArray(j, 0);
        if (!va) return {-1, -1, -1};
        uint32_t c = va->getColor(v);
        return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
    }
    void nameStatics(std::initializer_list<const char*> statics)
    {
        for (const char* s : statics) names[zuBumpMapShader::getStaticAttr(s)] = s;
    }
};

} // namespace sgtest
