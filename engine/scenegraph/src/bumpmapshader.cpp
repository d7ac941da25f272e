// The bump-map shader's data, lights, derived images and per-vertex work.
#include <zusg/zuBumpMapShader.h>

#include "bumpmapstatics.h"
#include "effectshaders.h"

#include <zucore/zuReport.h>

#include <algorithm>
#include <cmath>

namespace Qel::Sg {

using namespace Qel::Attrs;
using Qel::Gfx::zuVertexFormat;

namespace {

// The image builders below step through the height map one byte per texel, so isValid demands
// exactly this size.
constexpr int kHeightMapBytesPerTexel = 1;

// Strided access to one component of a vertex array.
template <class T> struct Column {
    // The base stays null when there is no array or the component cannot be opened. Indexing does
    // no check, so test the column first. It has no destructor that closes the component; code
    // that writes through it calls closeComponent itself.
    uint8_t* base = nullptr;
    int stride = 0;
    Column(zuVertexArray* va, int component, int mode)
    {
        if (va) base = static_cast<uint8_t*>(va->openComponent(component, mode, &stride));
    }
    explicit operator bool() const { return base != nullptr; }
    // The stride is in bytes, so the offset is added before the cast to T: with a stride of 32,
    // element 3 starts 96 bytes after the base.
    T& operator[](int i) const { return *reinterpret_cast<T*>(base + size_t(i) * size_t(stride)); }
};

// Maps -1..1 to 0..255, truncating: -1 gives 0, 0 gives 127 and 1 gives 255. The normal map and
// the light colours share this encoding, which the dot-product pass depends on.
uint8_t toSignedByte(float c) { return uint8_t(std::min(255.f, (c + 1.f) * 127.5f)); }

// Alpha is fixed at 255. For example, 255, 127 and 0 pack to 0xFFFF7F00.
uint32_t packArgb(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

zuVec3f normalizedOrZero(zuVec3f v)
{
    v.normalize();
    return v;
}

// Both are required, because the per-vertex callbacks index the tangent and binormal columns
// without testing them.
bool hasTangentFrames(uint32_t format)
{
    return (format & zuVertexFormat::kTangent) && (format & zuVertexFormat::kBinormal);
}

} // namespace

// ---- life cycle and settings -----------------------------------------------------------------

void zuBumpMapShader::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    // A shader read from a file keeps the matrix it was loaded with; just a newly made one starts
    // from identity.
    if (!fromFile) _m.makeIdentity();
    // Paired with the release in userRelease, so that the shared pass attributes exist for as long
    // as a shader uses them.
    zuBumpMapStatics::acquire();
}

void zuBumpMapShader::userRelease()
{
    zuBumpMapStatics::release();
    zuGroup::userRelease();
}

void zuBumpMapShader::reset()
{
    zuGroup::reset();
    // Geometries and matrices go together, as entry j of one belongs to entry j of the other.
    _mats->removeAll();
    _geoms->removeAll();
}

void zuBumpMapShader::setBumpTexture(zuTextureBindAttr* t)
{
    _bumpTex = t;
    // The texture's image 0 is taken as the height map. If the texture has no image yet, isValid
    // tries again before drawing.
    if (t && t->getTexture()) _bumpTexImage = t->getTexture()->getImage(0);
}

// The one place that fills both lists, which keeps them the same length. A null matrix is
// acceptable: worldMatrix treats it as identity.
void zuBumpMapShader::appendGeometry(zuGeometry* geometry, zuModelViewMatrixAttr* mvm)
{
    _geoms->append(geometry);
    _mats->append(mvm);
}

// Expects 0..1 and stores it as a truncated byte: 0.5 becomes 127, which
// computeReservedTextureCoord turns back into about 0.498.
void zuBumpMapShader::setAmbient(float a) { _ambient = uint8_t(int(a * 255.f)); }

void zuBumpMapShader::setDiffuseMaterial(const zuVec3f& c)
{
    _diffuseMaterial = c;
    // The cached one-texel texture holds the old colour. Dropping it makes createMaterialTexture
    // build a new one at the next dot-product draw.
    _materialTex = nullptr;
}

void zuBumpMapShader::setLightCount(int n)
{
    // A count out of range changes nothing, while 0 is accepted and empties both lists. Positions
    // and intensities are resized together because they share the light's index.
    if (n < 0 || n > kMaxLights) return;
    if (!_lightPositions->setCount(n)) return;
    if (!_lightIntensities->setCount(n)) return;
}

void zuBumpMapShader::setLightPosition(int i, const zuVec3f& p)
{
    if (i >= 0 && i < _lightPositions->getCount()) (*_lightPositions)[i] = p;
}

zuVec3f zuBumpMapShader::getLightPosition(int i) const
{
    return (i >= 0 && i < _lightPositions->getCount()) ? (*_lightPositions)[i] : zuVec3f(0, 0, 0);
}

// An index beyond the list is ignored, so set the light count or add the light before giving its
// intensity.
void zuBumpMapShader::setLightIntensity(int i, float intensity)
{
    if (i >= 0 && i < _lightIntensities->getCount()) (*_lightIntensities)[i] = intensity;
}

float zuBumpMapShader::getLightIntensities(int i) const
{
    return (i >= 0 && i < _lightIntensities->getCount()) ? (*_lightIntensities)[i] : 0.f;
}

// Grows the intensities to match the lights. Once the list holds a light, buildLightSet reads this
// list and no longer the positions set on the shader.
void zuBumpMapShader::addLight(zuLightAttr* light)
{
    _lights->append(light);
    if (!_lightIntensities->setCount(_lights->getCount())) return;
}

void zuBumpMapShader::setLightState(int i, bool on)
{
    if (i < 0 || i >= kMaxLights) return;
    // Light i owns bit i of the mask. Switching light 2 off in a mask of 255 clears the bit worth
    // 4 and leaves 251.
    if (on)
        _lightMask = uint8_t(_lightMask | (1u << i));
    else
        _lightMask = uint8_t(_lightMask & ~(1u << i));
}

bool zuBumpMapShader::isValid()
{
    if (!_bumpTex || _lightMask == 0 || _lightPositions->getCount() == 0) return false;
    if (!_bumpTexImage && _bumpTex->getTexture()) _bumpTexImage = _bumpTex->getTexture()->getImage(0);
    // An indexed image is refused because its bytes are palette entries, not heights, and slopes
    // taken from them would mean nothing.
    return _bumpTexImage && _bumpTexImage->getBytesPerPixel() == kHeightMapBytesPerTexel &&
           !_bumpTexImage->isIndexed();
}

void zuBumpMapShader::updateLight(zuCommonTraversal* traversal)
{
    zuAttrStackManager* m = traversal->getAttrStackManager();
    // Overwrites the mask bits of the attached lights with their state at this point of the
    // traversal. With no attached lights the mask stays as setLightState left it.
    for (int i = 0, n = std::min(kMaxLights, _lights->getCount()); i < n; ++i)
        setLightState(i, m->getLightState(_lights->get(i)));
}

// ---- derived images and textures -------------------------------------------------------------

zuSmartPointer<zuImage> zuBumpMapShader::createNormalImage(const zuImage* heightMap, float strength)
{
    if (!heightMap) return nullptr;
    const int w = heightMap->getWidth(), h = heightMap->getHeight();
    zuSmartPointer<zuImage> out = zuNewAttr<zuImage>();
    if (!out->allocateImageMemory(w, h, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24)) return out;
    // A larger strength makes z smaller and so tilts the normals further. A strength of 0 gives an
    // infinite z, which the next test replaces by a scale taken from the image's proportions: 256
    // by 128 gives (2, 1, 1).
    zuVec3f scale(1.f, 1.f, 1.f / strength);
    if (!(std::isfinite(scale.z) && scale.z != 0.f))
        scale = float(w) / float(h) >= 1.f ? zuVec3f(float(w) / float(h), 1, 1)
                                           : zuVec3f(1, float(h) / float(w), 1);
    const uint8_t* heights = heightMap->getPixels();
    const size_t inRow = heightMap->getRowSize(), outRow = out->getRowSize();
    uint8_t* pixels = out->getPixels();
    auto texel = [&](int x, int y) { return pixels + size_t(y) * outRow + size_t(x) * 3; };
    // The slopes need a neighbour on both sides, so a map under three texels in either direction
    // has no texel to compute. Its texels become (127, 127, 255).
    if (w < 3 || h < 3 || !heights) {
        // No interior texel: a flat map facing +z.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = texel(x, y);
                p[0] = p[1] = toSignedByte(0.f);
                p[2] = toSignedByte(1.f);
            }
        return out;
    }
    auto height = [&](int x, int y) { return float(heights[size_t(y) * inRow + size_t(x)]); };
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            // Central differences, negated below so that the normal leans away from rising
            // heights. With strength 1, dx of 255 and dy of 0 the vector is (-2, 0, 4), about
            // (-0.447, 0, 0.894) once normalized, stored as 70, 127, 241.
            const float dx = height(x + 1, y) - height(x - 1, y);
            const float dy = height(x, y + 1) - height(x, y - 1);
            zuVec3f n(-2.f * dx / 255.f * scale.x, -2.f * dy / 255.f * scale.y, 4.f * scale.z);
            n.normalize();
            uint8_t* p = texel(x, y);
            p[0] = toSignedByte(n.x);
            p[1] = toSignedByte(n.y);
            p[2] = toSignedByte(n.z);
        }
    // Border rows, then border columns, copied from their neighbours.
    std::copy(texel(0, 1), texel(0, 1) + size_t(w) * 3, texel(0, 0));
    // Rows come before columns: the copied rows have no valid corners yet, and the column loop
    // fills them since it runs over every row. Corner (0, 0) ends up with the value of texel (1,
    // 1).
    std::copy(texel(0, h - 2), texel(0, h - 2) + size_t(w) * 3, texel(0, h - 1));
    for (int y = 0; y < h; ++y) {
        std::copy(texel(1, y), texel(1, y) + 3, texel(0, y));
        std::copy(texel(w - 2, y), texel(w - 2, y) + 3, texel(w - 1, y));
    }
    return out;
}

zuSmartPointer<zuImage> zuBumpMapShader::createInverseImage(const zuImage* heightMap)
{
    if (!heightMap) return nullptr;
    zuSmartPointer<zuImage> out = zuNewAttr<zuImage>();
    const int w = heightMap->getWidth(), h = heightMap->getHeight();
    if (!out->allocateImageMemory(w, h, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8) || !heightMap->getPixels())
        return out;
    const size_t inRow = heightMap->getRowSize(), outRow = out->getRowSize();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = heightMap->getPixels()[size_t(y) * inRow + size_t(x)];
            out->getPixels()[size_t(y) * outRow + size_t(x)] = uint8_t((128 - v) / 2);
        }
    return out;
}

// Shifts each height right by one, so 255 becomes 127 and the result stays in the lower half of
// the byte. The source image is only read; if it has no pixels, the new image is returned
// unfilled.
zuSmartPointer<zuImage> zuBumpMapShader::createHalvedImage(const zuImage* heightMap)
{
    if (!heightMap) return nullptr;
    zuSmartPointer<zuImage> out = zuNewAttr<zuImage>();
    const int w = heightMap->getWidth(), h = heightMap->getHeight();
    if (!out->allocateImageMemory(w, h, heightMap->getFormat()) || !heightMap->getPixels()) return out;
    const size_t inRow = heightMap->getRowSize(), outRow = out->getRowSize();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out->getPixels()[size_t(y) * outRow + size_t(x)] =
                uint8_t(heightMap->getPixels()[size_t(y) * inRow + size_t(x)] >> 1);
    return out;
}

zuSmartPointer<zuTextureBindAttr> zuBumpMapShader::derivedTexture(zuImage* image, bool withMipmaps) const
{
    zuSmartPointer<zuTextureAttr> texture = zuNewAttr<zuTextureAttr>();
    texture->setImage(image);
    // Filters and wrap modes follow the bump texture, so the derived map is sampled at the same
    // places in the same way. Without a bump texture the new texture keeps its own defaults.
    if (zuTextureAttr* source = _bumpTex ? _bumpTex->getTexture() : nullptr) {
        texture->setMinFilter(source->getMinFilter());
        texture->setMagFilter(source->getMagFilter());
        texture->setWrapS(source->getWrapS());
        texture->setWrapT(source->getWrapT());
        if (withMipmaps) texture->setMipmapped(source->getMipmapped());
    }
    zuSmartPointer<zuTextureBindAttr> bind = zuNewAttr<zuTextureBindAttr>();
    bind->setTexture(texture);
    return bind;
}

void zuBumpMapShader::createNormalTexture()
{
    // Built once from the height map and the strength, then reused on later draws; a texture set
    // beforehand is kept as well.
    if (_normalTexture) return;
    _normalTexture = derivedTexture(createNormalImage(_bumpTexImage, _strength), true);
}

void zuBumpMapShader::createInverseTexture()
{
    if (_invBumpTex) return;
    _invBumpTex = derivedTexture(createInverseImage(_bumpTexImage), false);
    // The emboss passes draw a halved copy; the height map itself stays.
    if (!_bumpTex2) _bumpTex2 = derivedTexture(createHalvedImage(_bumpTexImage), false);
}

void zuBumpMapShader::createMaterialTexture()
{
    if (_materialTex) return;
    zuSmartPointer<zuImage> image = zuNewAttr<zuImage>();
    // A single texel is enough for a uniform colour. Components are expected in 0..1 and
    // truncated: 0.5 is stored as 127.
    image->allocateImageMemory(1, 1, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    image->getPixels()[0] = uint8_t(int(_diffuseMaterial.x * 255.f));
    image->getPixels()[1] = uint8_t(int(_diffuseMaterial.y * 255.f));
    image->getPixels()[2] = uint8_t(int(_diffuseMaterial.z * 255.f));
    zuSmartPointer<zuTextureAttr> texture = zuNewAttr<zuTextureAttr>();
    texture->setImage(image);
    texture->setMinFilter(0);
    texture->setMagFilter(0);
    texture->setWrapS(0);
    texture->setWrapT(0);
    _materialTex = zuNewAttr<zuTextureBindAttr>();
    _materialTex->setTexture(texture);
}

// ---- light set -------------------------------------------------------------------------------

int zuBumpMapShader::buildLightSet(zuCommonTraversal* traversal, bool transformPositions,
                                   ShadingLight* out) const
{
    zuMatrix44f transform = _m;
    if (_ts) {
        zuMatrix44f animated = zuMatrix44f::identity();
        // The animated matrix replaces _m rather than being combined with it, and does so just
        // when the source delivers one. Without a traversal the source is asked for time 0.
        if (_ts->getMatrix(animated, traversal ? traversal->getTimeAsLong() : 0)) transform = animated;
    }
    const bool fromAttrs = _lights->getCount() > 0;
    const int n = std::min(kMaxLights, fromAttrs ? _lights->getCount() : _lightPositions->getCount());
    int count = 0;
    for (int i = 0; i < n; ++i) {
        // Lights that are off are skipped and the rest packed together, so an index into `out` may
        // differ from the light's own. The intensity is therefore fetched by i before it is
        // stored.
        if (!getLightState(i)) continue;
        ShadingLight l{};
        l.intensity = getLightIntensities(i);
        if (fromAttrs) {
            zuLightAttr* a = _lights->get(i);
            if (!a) continue;
            if (a->getType() == zuLightAttr::kPoint) {
                l.positional = true;
                l.vector = transform.transformPoint(a->getPosition());
            } else {
                // The direction is negated to point from the surface towards the light, the same
                // sense as position minus vertex for positional lights. It is not turned by the
                // transform.
                l.vector = normalizedOrZero(-a->getDirection());
            }
        } else {
            l.positional = true;
            // transformPositions matters just for positions set on the shader; point lights from
            // the attribute list are transformed in either case.
            l.vector =
                transformPositions ? transform.transformPoint((*_lightPositions)[i]) : (*_lightPositions)[i];
        }
        out[count++] = l;
    }
    return count;
}

zuMatrix44f zuBumpMapShader::worldMatrix(zuCommonTraversal* traversal, int j) const
{
    zuModelViewMatrixAttr* mvm = _mats->get(j);
    zuMatrix44f m;
    // The model-view matrix contains the view, and multiplying by the inverse view matrix takes it
    // out again. Vertices then share a space with the light positions.
    m.multiply(mvm ? mvm->getMatrix() : zuMatrix44f::identity(), traversal->getInverseViewMatrix());
    return m;
}

void zuBumpMapShader::reportMissingTangents(const zuGeometryAttr* drawable)
{
    if (!_reportedDrawables) _reportedDrawables = zuNewAttr<zuNonRefCountedAttrList>();
    // Drawables already reported are remembered, so the warning appears once for each and not on
    // every draw.
    if (_reportedDrawables->find(drawable) >= 0) return;
    _reportedDrawables->append(const_cast<zuGeometryAttr*>(drawable));
    zuReportWarning("zuBumpMapShader: a geometry without tangent frames is drawn without bump mapping");
}

// ---- per-vertex work -------------------------------------------------------------------------

template <class Shade>
void zuBumpMapShader::forEachShadedDrawable(zuCommonTraversal* traversal, Shade&& shade)
{
    for (int j = 0, gn = _geoms->getCount(); j < gn; ++j) {
        // Positions by the world matrix, directions by its inverse transpose.
        const zuMatrix44f m = worldMatrix(traversal, j);
        zuMatrix44f n;
        // A matrix that cannot be inverted, such as one with a zero scale, falls back to identity,
        // so normals are used untransformed. The inverse transpose keeps normals perpendicular to
        // the surface under uneven scaling.
        if (n.invert(m) != Qel::Core::kSuccess) n.makeIdentity();
        n.transpose();
        zuGeometry* copy = getShadedGeometry(j);
        for (int d = 0, dn = copy ? copy->getAttrCount() : 0; d < dn; ++d) {
            zuVertexArray* va = getShadedVertexArray(j, d);
            if (!va) continue;
            if (!hasTangentFrames(va->getFormat())) {
                reportMissingTangents(zuGeometryAttr::dynamicCast(_geoms->get(j)->getAttr(d)));
                continue;
            }
            shade(j, m, n, va);
        }
    }
}

void zuBumpMapShader::computeColorForDot3(zuCommonTraversal* traversal)
{
    prepareShadedCopies();
    ShadingLight lights[kMaxLights];
    // Counts the lights configured, whether on or off, unlike `count` below. With two lights of
    // which one is off, the weighted branch is still taken.
    const int total =
        std::min(kMaxLights, _lights->getCount() > 0 ? _lights->getCount() : _lightPositions->getCount());
    const int count = buildLightSet(traversal, false, lights);
    float sum = 0.f;
    for (int l = 0; l < count; ++l) sum += lights[l].intensity;
    // Limits the blended vector when the intensities add up to more than 1: two lights of
    // intensity 1 give a sum of 2 and a scale of 0.5. Smaller sums are not raised.
    const float scale = sum > 1.f ? 1.f / sum : 1.f;

    forEachShadedDrawable(traversal, [&](int, const zuMatrix44f& m, const zuMatrix44f& n, zuVertexArray* va) {
        Column<zuVec3f> pos(va, zuVertexArray::kPositionComponent, zuVertexArray::kRead);
        Column<zuVec3f> nor(va, zuVertexArray::kNormalComponent, zuVertexArray::kRead);
        Column<zuVec3f> tan(va, zuVertexArray::kTangentComponent, zuVertexArray::kRead);
        Column<zuVec3f> bin(va, zuVertexArray::kBinormalComponent, zuVertexArray::kRead);
        Column<uint32_t> col(va, zuVertexArray::kColorComponent, zuVertexArray::kWrite);
        if (!pos || !col) return;
        for (int v = 0, vn = va->getVertexCount(); v < vn; ++v) {
            const zuVec3f p = m.transformPoint(pos[v]);
            const zuVec3f nn = nor ? normalizedOrZero(n.transformVector(nor[v])) : zuVec3f(0, 0, 1);
            const zuVec3f a = normalizedOrZero(n.transformVector(bin[v]));
            const zuVec3f b = normalizedOrZero(n.transformVector(tan[v]));
            zuVec3f lv(0, 0, 0);
            // A single configured light gives its plain direction, without intensity or fading. If
            // it is off, the vector stays zero and packs to 127 in each channel.
            if (total < 2) {
                if (count > 0)
                    lv = lights[0].positional ? normalizedOrZero(lights[0].vector - p) : lights[0].vector;
            } else {
                for (int l = 0; l < count; ++l) {
                    const zuVec3f dir =
                        lights[l].positional ? normalizedOrZero(lights[l].vector - p) : lights[l].vector;
                    const float e = dir.dot(nn);
                    // Fades a light in near the horizon instead of switching it on at once: a
                    // cosine of 0.25 gives a weight of 0.5, from 0.5 upwards it is 1, and below 0
                    // the light adds nothing.
                    const float f = e < 0.f ? 0.f : (e < 0.5f ? 2.f * e : 1.f);
                    lv += dir * (f * lights[l].intensity);
                }
                lv *= scale;
            }
            // The light vector is expressed in the vertex's own frame: red along the binormal,
            // green along the tangent, blue along the normal. This order has to match
            // createNormalImage, where red and green hold the slopes along image x and y.
            col[v] = packArgb(toSignedByte(lv.dot(a)), toSignedByte(lv.dot(b)), toSignedByte(lv.dot(nn)));
        }
        va->closeComponent(zuVertexArray::kColorComponent);
        va->finish();
    });
}

void zuBumpMapShader::computeReservedTextureCoord(zuCommonTraversal* traversal)
{
    prepareShadedCopies();
    ShadingLight lights[kMaxLights];
    const int count = buildLightSet(traversal, true, lights);
    const int width = _bumpTexImage ? _bumpTexImage->getWidth() : 0;
    // Turns the strength into texture units: strength 1 on a map 256 texels wide shifts by at most
    // 1 / 256, about one texel. Without an image the shift is zero.
    const float k = width > 0 ? _strength / float(width) : 0.f;
    const float ambient = float(_ambient) / 255.f;

    forEachShadedDrawable(
        traversal, [&](int j, const zuMatrix44f& m, const zuMatrix44f& n, zuVertexArray* va) {
            const bool textured = _geomHasTexture->isOn(unsigned(j));
            // A textured geometry is lit with white, leaving the colour to its texture; an
            // untextured one takes the diffuse material.
            const zuVec4f base = textured
                                     ? zuVec4f(1, 1, 1, 1)
                                     : zuVec4f(_diffuseMaterial.x, _diffuseMaterial.y, _diffuseMaterial.z, 1);
            Column<zuVec3f> pos(va, zuVertexArray::kPositionComponent, zuVertexArray::kRead);
            Column<zuVec3f> nor(va, zuVertexArray::kNormalComponent, zuVertexArray::kRead);
            Column<zuVec3f> tan(va, zuVertexArray::kTangentComponent, zuVertexArray::kRead);
            Column<zuVec3f> bin(va, zuVertexArray::kBinormalComponent, zuVertexArray::kRead);
            Column<Qel::Math::zuVec2f> bump(va, zuVertexArray::kTextureComponent0 + _bumpTexCoordIndex,
                                            zuVertexArray::kRead);
            Column<Qel::Math::zuVec2f> shifted(va, zuVertexArray::kTextureComponent0 + _reservedTexCoordIndex,
                                               zuVertexArray::kWrite);
            if (!pos || !shifted || _reservedTexCoordIndex < 0) return;
            const bool hasBump = bump && _bumpTexCoordIndex >= 0;
            for (int v = 0, vn = va->getVertexCount(); v < vn; ++v) {
                Qel::Math::zuVec2f uv = hasBump ? bump[v] : Qel::Math::zuVec2f(0, 0);
                zuVec4f colour(ambient, ambient, ambient, 1);
                const zuVec3f p = m.transformPoint(pos[v]);
                const zuVec3f nn = nor ? normalizedOrZero(n.transformVector(nor[v])) : zuVec3f(0, 0, 1);
                for (int l = 0; l < count; ++l) {
                    const zuVec3f dir =
                        lights[l].positional ? normalizedOrZero(lights[l].vector - p) : lights[l].vector;
                    const float e = dir.dot(nn);
                    // A light behind the surface adds neither shift nor colour.
                    if (e < 0.f) continue;
                    // Removing the part along the normal leaves the light's direction within the
                    // surface. It shrinks to zero when the light stands directly above, so the
                    // shift vanishes there.
                    const zuVec3f projected = dir - nn * e;
                    const float s = e < 0.5f ? 2.f * e : 1.f;
                    uv.x += k * s * projected.dot(bin[v]);
                    uv.y += k * s * projected.dot(tan[v]);
                    colour = colour + base * (e * lights[l].intensity);
                    // Clamped after each light, so several bright lights level off at 1. With
                    // ambient 0.063, a white base, cosine 0.8 and intensity 1, the channel reaches
                    // 0.863; a second such light brings it to 1.
                    colour = zuVec4f(std::min(colour.x, 1.f), std::min(colour.y, 1.f),
                                     std::min(colour.z, 1.f), std::min(colour.w, 1.f));
                }
                shifted[v] = uv;
                va->setColor(v, colour);
            }
            va->closeComponent(zuVertexArray::kTextureComponent0 + _reservedTexCoordIndex);
            va->finish();
        });
}

} // namespace Qel::Sg
