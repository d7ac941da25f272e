// Vertex data: the vertex-format word, vertex arrays (one block per
// component, persistent as memory-block fields) and 16/32-bit index arrays,
// plus the primitive-type and texture-coordinate-source enumerations.
//
// Vertex format word (zuVertexFormat):
//   value 1 position (3 floats)        value 2 normal (3 floats)
//   value 4 colour (one packed 32-bit value, 0xAARRGGBB)
//   bits 4-7   number of blend weights (one float each)
//   bits 8-11  number of blend indices (one byte each)
//   bits 16-19 number of texture-coordinate sets (2 floats each)
//   bits 20-21 point-sprite sizes: 0 none, 1 or 2 floats per vertex
//   value 0x400000 first tangent-frame vector (3 floats, the tangent)
//   value 0x800000 second tangent-frame vector (3 floats, the binormal)
//
// Components (for openComponent / closeComponent): see zuVertexArray::Component.
#pragma once

#include <zucore/zuMath.h>

namespace Qel::Gfx {

using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

// Primitive types of a geometry attribute (the numbers are stored).
enum ZU_GFX_DRAW {
    ZU_GFX_DRAW_POINTS = 0,
    ZU_GFX_DRAW_LINES = 1,
    ZU_GFX_DRAW_LINE_STRIP = 2,
    ZU_GFX_DRAW_TRIANGLES = 3,
    ZU_GFX_DRAW_TRIANGLE_STRIP = 4,
    ZU_GFX_DRAW_TRIANGLE_FAN = 5,
};
Qel::Core::zuMetaEnum* getZU_GFX_DRAWMetaEnum();

// Where texture coordinates come from.
enum ZU_GFX_TEXTURE_COORD_SOURCE {
    ZU_GFX_TEXTURE_COORD_SOURCE_VERTEX = 0,       // the vertex's coordinate set
    ZU_GFX_TEXTURE_COORD_SOURCE_EYE_POSITION = 1, // camera-space position
    ZU_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP = 2,
    ZU_GFX_TEXTURE_COORD_SOURCE_REFLECTION = 4,
};
Qel::Core::zuMetaEnum* getZU_GFX_TEXTURE_COORD_SOURCEMetaEnum();

class zuVertexFormat {
public:
    enum : uint32_t {
        kPosition = 1,
        kNormal = 2,
        kColor = 4,
        kWeightMask = 0xF0,
        kWeightShift = 4,
        kBlendIndexMask = 0xF00,
        kBlendIndexShift = 8,
        kTextureMask = 0xF0000,
        kTextureShift = 16,
        kPointSizeMask = 0x300000,
        kPointSizeShift = 20,
        kTangent = 0x400000,
        kBinormal = 0x800000,
    };
    zuVertexFormat(uint32_t f = 0) : _f(f) {}
    operator uint32_t() const { return _f; }
    uint32_t get() const { return _f; }
    bool hasPosition() const { return _f & kPosition; }
    bool hasNormal() const { return _f & kNormal; }
    bool hasColor() const { return _f & kColor; }
    bool hasTangent() const { return _f & kTangent; }
    bool hasBinormal() const { return _f & kBinormal; }
    int getWeightCount() const { return int((_f & kWeightMask) >> kWeightShift); }
    int getBlendIndexCount() const { return int((_f & kBlendIndexMask) >> kBlendIndexShift); }
    int getTextureSetCount() const { return int((_f & kTextureMask) >> kTextureShift); }
    int getPointSizeCount() const { return int((_f & kPointSizeMask) >> kPointSizeShift); } // 3 is taken as 2
    static uint32_t make(bool position, bool normal, bool color, int textureSets = 0, int weights = 0,
                         int blendIndices = 0);
    // The components of both (counts: the smaller) / of either (the larger).
    static uint32_t AND(uint32_t a, uint32_t b);
    static uint32_t OR(uint32_t a, uint32_t b);
    // Bytes one vertex takes.
    static size_t getVertexSize(uint32_t f);

private:
    uint32_t _f;
};

class zuVertexArray : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuVertexArray)
public:
    enum Component {
        kPositionComponent = 0,
        kNormalComponent = 1,
        kColorComponent = 2,
        kWeightComponent = 3,
        kBlendIndexComponent = 4,
        kPointSizeComponent = 5,
        kTangentComponent = 7,
        kBinormalComponent = 8,
        kTextureComponent0 = 16, // texture set i is component 16 + i
    };
    enum OpenMode { kRead = 1, kWrite = 2, kReadWrite = 3 };

    // Lays the array out for `format` and `count` vertices. Components of
    // both the old and the new format keep their values (for the vertices
    // both counts cover); new values are zero. False for a negative count
    // or when the growth is refused: the array then keeps its old layout
    // and values when the load's budget refused it, and is empty when
    // memory ran out.
    [[nodiscard]] bool configure(uint32_t format, int count, int usage = 0, int storage = 0);
    static zuVertexArray* create(uint32_t format, int count, Qel::Core::zuMemoryPool* pool = nullptr);

    uint32_t getFormat() const { return _format; }
    int getVertexCount() const { return _vertexCount; }
    int getWeightCount() const { return zuVertexFormat(_format).getWeightCount(); }
    int getBlendIndexCount() const { return zuVertexFormat(_format).getBlendIndexCount(); }
    int getTextureSetCount() const { return zuVertexFormat(_format).getTextureSetCount(); }
    int getUsage() const { return _usage; }
    void setUsage(int u) { _usage = u; }
    int getStorage() const { return _storage; }
    void setStorage(int s) { _storage = s; }

    // Per vertex. Setters ignore an index out of range or a component the
    // format lacks; getters answer zero then. Each setter marks the array
    // changed.
    void setPosition(int i, const zuVec3f& p);
    zuVec3f getPosition(int i) const;
    void setNormal(int i, const zuVec3f& n);
    zuVec3f getNormal(int i) const;
    void setColor(int i, uint32_t packedArgb);
    void setColor(int i, const zuVec4f& rgba);
    uint32_t getColor(int i) const;
    zuVec4f getColorVec4(int i) const;
    void setTextureCoord(int set, int i, const zuVec2f& uv);
    zuVec2f getTextureCoord(int set, int i) const;
    void setWeight(int i, int slot, float w);
    float getWeight(int i, int slot) const;
    void setBlendIndex(int i, int slot, uint8_t index);
    uint8_t getBlendIndex(int i, int slot) const;
    // All weights and blend indices of vertex i (arrays of the format's counts).
    void setVertexBlendData(int i, const float* weights, const uint8_t* indices);
    void setPointSize(int i, int slot, float s);
    float getPointSize(int i, int slot) const;
    void setTangent(int i, const zuVec3f& t);
    zuVec3f getTangent(int i) const;
    void setBinormal(int i, const zuVec3f& b);
    zuVec3f getBinormal(int i) const;

    // Direct access to one component: the first element, the bytes from one
    // vertex to the next, and the vertex count. Null when the format lacks
    // the component. Opening with kWrite in the mode marks the array
    // changed; closeComponent after writing marks it again (kept for
    // callers that expect a pairing).
    void* openComponent(int component, int mode, int* stride = nullptr, int* count = nullptr);
    void closeComponent(int component);
    // Called after writing; bumps the change counter.
    void finish() { ++_changeCount; }
    // Raised by every change of the layout or the values: configure, the
    // setters, openComponent for writing, closeComponent, finish, copying
    // or resetting the fields.
    uint32_t getChangeCount() const { return _changeCount; }
    bool getBlockChangeCount(uint32_t& count) const override
    {
        count = _changeCount;
        return true;
    }
    void userCopyShallow(const Qel::Core::zuObject* source) override;
    void userCopyDeep(const Qel::Core::zuObject* source) override;
    void userResetFields(bool fromCreation) override;

    // Copies the components of `format` (that both arrays have) of vertex
    // si of src to vertex di of dst.
    static void copyVertex(zuVertexArray* dst, int di, const zuVertexArray* src, int si, uint32_t format);

    void postRead() override; // checks the blocks against format and count

    ZU_FIELD_HANDLE(UnsignedInt, format);
    ZU_FIELD_HANDLE(Int, vertexCount);
    ZU_FIELD_HANDLE(Int, usage);
    ZU_FIELD_HANDLE(Int, storage);
    ZU_FIELD_HANDLE(MemoryRef, positions);
    ZU_FIELD_HANDLE(MemoryRef, normals);
    ZU_FIELD_HANDLE(MemoryRef, colors);
    ZU_FIELD_HANDLE(MemoryRef, weights);
    ZU_FIELD_HANDLE(MemoryRef, blendIndices);
    ZU_FIELD_HANDLE(MemoryRef, textureCoords);
    ZU_FIELD_HANDLE(MemoryRef, pointSizes);
    ZU_FIELD_HANDLE(MemoryRef, tangents);
    ZU_FIELD_HANDLE(MemoryRef, binormals);

protected:
    uint32_t _format;
    int _vertexCount;
    int _usage;
    int _storage;
    Qel::Core::zuMemoryRef<zuVec3f> _positions;
    Qel::Core::zuMemoryRef<zuVec3f> _normals;
    Qel::Core::zuMemoryRef<uint32_t> _colors;
    Qel::Core::zuMemoryRef<float> _weights;         // vertex-major, weight count per vertex
    Qel::Core::zuMemoryRef<uint8_t> _blendIndices;  // vertex-major
    Qel::Core::zuMemoryRef<zuVec2f> _textureCoords; // set-major: set s, vertex i at s x count + i
    Qel::Core::zuMemoryRef<float> _pointSizes;      // vertex-major
    Qel::Core::zuMemoryRef<zuVec3f> _tangents;
    Qel::Core::zuMemoryRef<zuVec3f> _binormals;
    uint32_t _changeCount;
};

class zuVertexArray2 : public zuVertexArray {
    ZU_DECLARE_CLASS(zuVertexArray2)
};

// Builds a zuVertexArray2: laid out by configure, filled vertex by vertex
// from other vertex arrays, then taken by the caller.
class zuVertexArray2Helper {
public:
    // A new array of `count` vertices in `format` with zeroed components;
    // false for a negative count or when the growth is refused.
    [[nodiscard]] bool configure(uint32_t format, int count, int usage = 0,
                                 Qel::Core::zuMemoryPool* pool = nullptr);
    // Copies the components of the helper's format that `source` has of
    // vertex si to vertex di (ignored out of range).
    void copyVertex(int di, const zuVertexArray* source, int si);
    zuVertexArray2* getVertexArray() const { return _array; }

private:
    Qel::Core::zuSmartPointer<zuVertexArray2> _array;
};

class zuIndexArray : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuIndexArray)
public:
    enum IndexType { k16Bit = 16, k32Bit = 32 };
    // count indices of 16 or 32 bits, zeroed; keeps the values the old and
    // new layout share. False for a bad type or count, or when the growth
    // is refused (as for vertex arrays).
    [[nodiscard]] bool configure(int count, int type = k16Bit);
    static zuIndexArray* create(int count, int type = k16Bit, Qel::Core::zuMemoryPool* pool = nullptr);
    int getCount() const { return _count; }
    int getIndexType() const { return _indexType ? _indexType : k16Bit; }
    bool is32Bit() const { return _indexType == k32Bit; }
    // Index i (0 out of range); set ignores an index out of range and
    // refuses (false) a value a 16-bit array cannot hold.
    uint32_t get(int i) const;
    bool set(int i, uint32_t value);
    // The indices in place; call finish after writing through them.
    uint16_t* getData16() const { return is32Bit() ? nullptr : _indices16._data; }
    uint32_t* getData32() const { return is32Bit() ? _indices32._data : nullptr; }
    void* getData() const
    {
        return is32Bit() ? static_cast<void*>(_indices32._data) : static_cast<void*>(_indices16._data);
    }
    int getStorage() const { return _storage; }
    void setStorage(int s) { _storage = s; }
    // Marks the indices changed after writing through the data pointers.
    void finish() { ++_changeCount; }
    // Raised by every change of the layout or the indices: configure, set,
    // finish, copying or resetting the fields.
    uint32_t getChangeCount() const { return _changeCount; }
    bool getBlockChangeCount(uint32_t& count) const override
    {
        count = _changeCount;
        return true;
    }
    void userCopyShallow(const Qel::Core::zuObject* source) override;
    void userCopyDeep(const Qel::Core::zuObject* source) override;
    void userResetFields(bool fromCreation) override;
    void postRead() override;

    ZU_FIELD_HANDLE(Int, indexType);
    ZU_FIELD_HANDLE(Int, count);
    ZU_FIELD_HANDLE(Int, storage);
    ZU_FIELD_HANDLE(MemoryRef, indices16);
    ZU_FIELD_HANDLE(MemoryRef, indices32);

protected:
    int _indexType;
    int _count;
    int _storage;
    Qel::Core::zuMemoryRef<uint16_t> _indices16;
    Qel::Core::zuMemoryRef<uint32_t> _indices32;
    uint32_t _changeCount;
};

// Per-primitive lengths of strips and fans.
using Qel::Core::zuTDataList;
ZU_DATA_LIST(zuPrimLengthArray, int32_t)

} // namespace Qel::Gfx
