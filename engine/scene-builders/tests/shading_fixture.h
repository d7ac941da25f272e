// Textures, channels and shaders made in code for the shading tests.
#pragma once

#include "geometry_fixture.h"

namespace exptest {

using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Gfx::zuImage;

// An image of width x height in `format` whose pixels come from RGBA
// (x * 16, y * 16, seed, alpha); null when the format cannot be made.
zuSmartPointer<zuImage> testImage(int width, int height, int format, int seed, int alpha = 255);
// The image as a texture of `pool` under `id`; answers the identifier.
zuSmartPointer<zuImpStringId> addTexture(zuImpTextureMapBuilder* pool, const char* id, zuImage* image);
// The pooled image under `id` (null when none).
zuImage* pooledImage(zuImpTextureMapBuilder* pool, const zuImpStringId* id);
// A channel of class C on `uvSet` with the texture `id` (none when null).
template <class C> zuSmartPointer<C> channel(const char* name, int uvSet, zuImpStringId* id = nullptr)
{
    auto c = make<C>(name);
    c->setUVSetIndex(uvSet);
    c->setTextureIdentifier(id);
    return c;
}
// A shader builder of kind S named `name` with `root`.
template <class S> zuSmartPointer<S> shaderOf(zuImpSceneGraphBuilder* root, const char* name)
{
    auto s = make<S>(name);
    s->setRoot(root);
    return s;
}
// A transform builder with a key per translation (x, 0, 0) at times 0, 1, ...
zuSmartPointer<zuImpTransformBuilder> uvKeys(const std::vector<float>& translations);
// Whether the set holds an attribute of class T (and the first one).
template <class T> T* attrOf(Qel::Sg::zuAttrSet* set)
{
    for (int i = 0; set && i < set->getAttrCount(); ++i)
        if (T* a = T::dynamicCast(set->getAttr(i))) return a;
    return nullptr;
}
template <class T> int countOf(Qel::Sg::zuAttrSet* set)
{
    int n = 0;
    for (int i = 0; set && i < set->getAttrCount(); ++i) n += T::dynamicCast(set->getAttr(i)) != nullptr;
    return n;
}
// A module builder of two triangles (positions 0..5) with one UV set and
// optional vertex colours (alpha `alpha`), a shader module of `shaders`
// entries and the entity shader indices `perEntity`.
zuSmartPointer<zuImpGeometryBuilder2> texturedStrip(const char* name, bool colours, float alpha, int shaders,
                                                    const std::vector<int>& perEntity);

} // namespace exptest
