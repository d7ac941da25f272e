// The bump-map shader: an effect group whose geometry is drawn bump-mapped
// from a height map, lit by at most 8 lights, by the dot-product technique
// (per-vertex light vectors in the tangent frame as colours, combined with
// a normal map) or by embossing (the height map drawn again with its
// coordinates shifted toward the light, and subtracted), as the device's
// capabilities allow.
//
// The per-vertex results go into the shader's own copies of the vertex
// arrays of the gathered geometry; the derived textures (normal map,
// inverse height map, material colour) are the shader's own too, so the
// geometry and the height map of other users never change.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuTransformSource.h>

namespace Qel::Sg {

using Qel::Attrs::zuTextureBindAttr;
using Qel::Attrs::zuTextureCoordSourceAttr;
using Qel::Gfx::zuImage;
using Qel::Gfx::zuVertexArray;
using Qel::Math::zuVec3f;

class zuBumpMapShader : public zuGroup {
    ZU_DECLARE_CLASS(zuBumpMapShader)
public:
    static constexpr int kMaxLights = 8;

    // ---- virtual operations added after the group's, in slot order ----
    // Stores the height-map binding and takes image 0 of its texture.
    virtual void setBumpTexture(zuTextureBindAttr* t);
    virtual void setBumpTextureCoordIndex(int i) { _bumpTexCoordIndex = i; }
    virtual void setReservedTextureCoordIndex(int i) { _reservedTexCoordIndex = i; }
    virtual void setInverseBumpTexture(zuTextureBindAttr* t) { _invBumpTex = t; }
    virtual void appendGeometry(zuGeometry* geometry, zuModelViewMatrixAttr* mvm);

    zuTextureBindAttr* getBumpTexture() const { return _bumpTex; }
    zuTextureBindAttr* getInverseBumpTexture() const { return _invBumpTex; }
    void setNormalTexture(zuTextureBindAttr* t) { _normalTexture = t; }
    zuTextureBindAttr* getNormalTexture() const { return _normalTexture; }
    zuTextureBindAttr* getMaterialTexture() const { return _materialTex; }
    int getBumpTextureCoordIndex() const { return _bumpTexCoordIndex; }
    int getReservedTextureCoordIndex() const { return _reservedTexCoordIndex; }
    void setBumpStrength(float s) { _strength = s; }
    float getBumpStrength() const { return _strength; }
    void setAmbient(float a);
    float getAmbient() const { return float(_ambient) * (1.f / 255.f); }
    void setDiffuse(float d) { _diffuseMaterial = zuVec3f(d, d, d); }
    float getDiffuse() const { return _diffuseMaterial.x; }
    // Drops the material texture so that it is made again.
    void setDiffuseMaterial(const zuVec3f& c);
    const zuVec3f& getDiffuseMaterial() const { return _diffuseMaterial; }
    void setTransform(const zuMatrix44f* m)
    {
        if (m) _m = *m;
    }
    const zuMatrix44f& getTransform() const { return _m; }
    void setTransformSource(zuTransformSource* ts) { _ts = ts; }
    zuTransformSource* getTransformSource() const { return _ts; }

    // ---- lights ----
    // Ignored above 8; otherwise both the positions and the intensities get n entries.
    void setLightCount(int n);
    int getLightCount() const { return _lightPositions->getCount(); }
    void setLightPosition(int i, const zuVec3f& p);
    zuVec3f getLightPosition(int i) const;
    void setLightIntensity(int i, float intensity);
    float getLightIntensities(int i) const;
    void addLight(zuLightAttr* light);
    void appendLightAttr(zuLightAttr* light) { addLight(light); }
    Qel::Attrs::zuLightList* getLights() const { return _lights; }
    // Ignored for i > 7.
    void setLightState(int i, bool on);
    bool getLightState(int i) const { return i >= 0 && i < kMaxLights && (_lightMask >> i) & 1; }
    uint8_t getLightStates() const { return _lightMask; }
    zuBitMask* getTextureFlags() const { return _geomHasTexture; }
    zuGeometryList* getGeometries() const { return _geoms; }
    Qel::Attrs::zuModelViewMatrixAttrList* getGeometryMatrices() const { return _mats; }

    // A height map is set, a light is on, there are light positions, and
    // the height map has one byte per texel.
    bool isValid();
    // The light mask from the attribute stack's light states.
    void updateLight(zuCommonTraversal* traversal);

    // ---- derived images and textures ----
    // The normal map of a height map (format 5, same size); null in, null out.
    static zuSmartPointer<zuImage> createNormalImage(const zuImage* heightMap, float strength);
    // (128 - h) / 2 of every height, wrapped to a byte (format 0).
    static zuSmartPointer<zuImage> createInverseImage(const zuImage* heightMap);
    // A copy of the height map with every height halved (for the inverse-emboss passes).
    static zuSmartPointer<zuImage> createHalvedImage(const zuImage* heightMap);
    void createNormalTexture();
    void createInverseTexture();
    void createMaterialTexture();

    // ---- per-vertex work (into the shader's own vertex arrays) ----
    void computeColorForDot3(zuCommonTraversal* traversal);
    void computeReservedTextureCoord(zuCommonTraversal* traversal);
    // The vertex array the shader draws gathered geometry j's drawable i
    // with (null when it has none).
    zuVertexArray* getShadedVertexArray(int geometry, int drawable) const;
    // The node the shader draws in place of gathered geometry j.
    zuGeometry* getShadedGeometry(int j) const;

    // ---- drawing ----
    void shade(zuCommonTraversal* traversal);
    void collectGeometries(zuCommonTraversal* traversal);
    void shadeDotProduct(zuCommonTraversal* traversal);
    void shadeDxOgl(zuCommonTraversal* traversal);
    void shadeDefault(zuCommonTraversal* traversal);
    void shadeInverseBump(zuCommonTraversal* traversal);
    // The shared render attributes (null while no instance lives).
    static zuAttr* getStaticAttr(const char* name);

    // Empties the gathered geometry.
    void reset() override;
    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, bumpTex);
    ZU_FIELD_HANDLE(ObjectRef, invBumpTex);
    ZU_FIELD_HANDLE(ObjectRef, mats);
    ZU_FIELD_HANDLE(ObjectRef, geoms);
    ZU_FIELD_HANDLE(Int, bumpTexCoordIndex);
    ZU_FIELD_HANDLE(Int, reservedTexCoordIndex);
    ZU_FIELD_HANDLE(ObjectRef, lightPositions);
    ZU_FIELD_HANDLE(ObjectRef, lightIntensities);
    ZU_FIELD_HANDLE(UnsignedChar, lightMask);
    ZU_FIELD_HANDLE(Float, strength);
    ZU_FIELD_HANDLE(UnsignedChar, ambient);
    ZU_FIELD_HANDLE(Float, diffuse);
    ZU_FIELD_HANDLE(Matrix44f, m);
    ZU_FIELD_HANDLE(ObjectRef, ts);
    ZU_FIELD_HANDLE(ObjectRef, lights);
    ZU_FIELD_HANDLE(Vec3f, diffuseMaterial);
    ZU_FIELD_HANDLE(ObjectRef, bumpTexImage);
    ZU_FIELD_HANDLE(ObjectRef, bumpTex1);
    ZU_FIELD_HANDLE(ObjectRef, unused);
    ZU_FIELD_HANDLE(ObjectRef, materialTex);
    ZU_FIELD_HANDLE(ObjectRef, bumpTextureCoordSource);
    ZU_FIELD_HANDLE(ObjectRef, shiftedTextureCoordSource);
    ZU_FIELD_HANDLE(ObjectRef, geomHasTexture);
    ZU_FIELD_HANDLE(ObjectRef, bumpTex2);
    ZU_FIELD_HANDLE(ObjectRef, normalTexture);

protected:
    // One light of the shading set: a position (positional) or a unit
    // direction toward the light, and its intensity.
    struct ShadingLight {
        zuVec3f vector;
        bool positional;
        float intensity;
    };
    // The lights that are on, at most 8; positions of the position list
    // are transformed by the light transform when `transformPositions`.
    int buildLightSet(zuCommonTraversal* traversal, bool transformPositions, ShadingLight* out) const;
    // Geometry j's model-view times the inverse view (its world matrix).
    zuMatrix44f worldMatrix(zuCommonTraversal* traversal, int j) const;
    // The shader's copy of every gathered geometry, brought up to date.
    void prepareShadedCopies();
    // The three emboss passes on one texture unit, in one compound package.
    void shadeSingleUnitEmboss(zuCommonTraversal* traversal, zuTextureBindAttr* heights,
                               zuTextureBindAttr* shiftedHeights, zuAttr* subtract);
    // Draws the children with the shaded copies in place of the geometry.
    void drawChildren(zuCommonTraversal* traversal);
    // Calls shade(j, world, normal matrix, vertex array) for every drawable
    // of the shader's copies that has tangent frames; the others are
    // reported and left as they are.
    template <class Shade> void forEachShadedDrawable(zuCommonTraversal* traversal, Shade&& shade);
    // Reports a drawable without tangent frames (once per drawable).
    void reportMissingTangents(const Qel::Attrs::zuGeometryAttr* drawable);
    // A texture binding of `image` with the height map's settings.
    zuSmartPointer<zuTextureBindAttr> derivedTexture(zuImage* image, bool withFilters) const;

    zuSmartPointer<zuTextureBindAttr> _bumpTex;
    zuSmartPointer<zuTextureBindAttr> _invBumpTex;
    zuSmartPointer<Qel::Attrs::zuModelViewMatrixAttrList> _mats;
    zuSmartPointer<zuGeometryList> _geoms;
    int _bumpTexCoordIndex;
    int _reservedTexCoordIndex;
    zuSmartPointer<Qel::Math::zuVec3fList> _lightPositions;
    zuSmartPointer<Qel::Core::zuFloatList> _lightIntensities;
    uint8_t _lightMask;
    float _strength;
    uint8_t _ambient;
    float _diffuse;
    zuMatrix44f _m;
    zuSmartPointer<zuTransformSource> _ts;
    zuSmartPointer<Qel::Attrs::zuLightList> _lights;
    zuVec3f _diffuseMaterial;
    zuSmartPointer<zuImage> _bumpTexImage;
    zuSmartPointer<zuTextureBindAttr> _bumpTex1;
    zuSmartPointer<zuTextureBindAttr> _unused;
    zuSmartPointer<zuTextureBindAttr> _materialTex;
    zuSmartPointer<zuTextureCoordSourceAttr> _bumpTextureCoordSource;
    zuSmartPointer<zuTextureCoordSourceAttr> _shiftedTextureCoordSource;
    zuSmartPointer<zuBitMask> _geomHasTexture;
    zuSmartPointer<zuTextureBindAttr> _bumpTex2;
    zuSmartPointer<zuTextureBindAttr> _normalTexture;
    // Not persistent: the shaded copies parallel to `_geoms`, the
    // drawables already reported, and the next copy a drawing walk takes.
    zuSmartPointer<zuGeometryList> _shadedCopies;
    zuSmartPointer<Qel::Attrs::zuNonRefCountedAttrList> _reportedDrawables;
    int _nextShadedCopy;
};

// The render traversal's function of bump-map shaders: shade, CONTINUE.
ZU_TRAVERSAL_RETURN zuCommonTraverseBumpMapShader(zuTraversal* traversal, zuObject* node);
// The bump-map collector: appends the geometry with the model-view in force
// to the current bump-map shader, one texture flag per geometry, and marks
// the geometry's usage (bit 4).
ZU_TRAVERSAL_RETURN zuCommonTraverseBumpMapCollector(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
