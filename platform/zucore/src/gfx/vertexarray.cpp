// Vertex formats, vertex arrays and index arrays.
#include <zucore/zuVertexArray.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuReport.h>

#include "gfx/blocks.h"

#include <algorithm>

namespace Qel::Gfx {

using namespace Qel::Core;

namespace {
// Entry i here names the number at entry i of kDrawValues, so the two tables must stay in the same
// order and length.
const char* const kDrawNames[] = {"ZU_GFX_DRAW_POINTS",         "ZU_GFX_DRAW_LINES",
                                  "ZU_GFX_DRAW_LINE_STRIP",     "ZU_GFX_DRAW_TRIANGLES",
                                  "ZU_GFX_DRAW_TRIANGLE_STRIP", "ZU_GFX_DRAW_TRIANGLE_FAN"};
const int kDrawValues[] = {0, 1, 2, 3, 4, 5};
const char* const kSourceNames[] = {
    "ZU_GFX_TEXTURE_COORD_SOURCE_VERTEX", "ZU_GFX_TEXTURE_COORD_SOURCE_EYE_POSITION",
    "ZU_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP", "ZU_GFX_TEXTURE_COORD_SOURCE_REFLECTION"};
// The values are not the positions in the table: the fourth name goes with 4, and 3 has no name.
const int kSourceValues[] = {0, 1, 2, 4};

// The format field may hold more than 2, but at most two point sizes are stored per vertex. A
// field of 3 gives 2. Size, layout, stride and the check after reading all go through this
// function; using the raw field in one of them would put the slot offsets out of step.
int pointSizes(uint32_t f) { return std::min(2, zuVertexFormat(f).getPointSizeCount()); }
} // namespace

zuMetaEnum* getZU_GFX_DRAWMetaEnum()
{
    // Built on the first call and kept for the life of the program, so later calls return the same
    // object. The 6 must match the length of both tables.
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ZU_GFX_DRAW", kDrawNames, kDrawValues, 6);
    return e;
}

zuMetaEnum* getZU_GFX_TEXTURE_COORD_SOURCEMetaEnum()
{
    // As above, with 4 as the length of the two source tables.
    static zuMetaEnum* e =
        zuMetaEnum::createMetaEnum("ZU_GFX_TEXTURE_COORD_SOURCE", kSourceNames, kSourceValues, 4);
    return e;
}

// ---- format word ----------------------------------------------------------------------------------

uint32_t zuVertexFormat::make(bool position, bool normal, bool color, int textureSets, int weights,
                              int blendIndices)
{
    // Flags are or-ed in as bits and the counts go into their own fields. Each count is clamped to
    // 0..15 first, since a larger one would spill into the neighbouring field and a negative one
    // would set high bits: 20 texture sets become 15, -1 becomes 0.
    return (position ? uint32_t(kPosition) : 0u) | (normal ? uint32_t(kNormal) : 0u) |
           (color ? uint32_t(kColor) : 0u) | (uint32_t(std::clamp(textureSets, 0, 15)) << kTextureShift) |
           (uint32_t(std::clamp(weights, 0, 15)) << kWeightShift) |
           (uint32_t(std::clamp(blendIndices, 0, 15)) << kBlendIndexShift);
}

namespace {
// Joins two format words, keeping what both have or what either has. The counts can't be joined
// bit by bit like the flags: 1 and 2 weights would give 0 by a bitwise and, 3 by a bitwise or,
// where the right answers are 1 and 2.
uint32_t combine(uint32_t a, uint32_t b, bool both)
{
    const uint32_t flags = zuVertexFormat::kPosition | zuVertexFormat::kNormal | zuVertexFormat::kColor |
                           zuVertexFormat::kTangent | zuVertexFormat::kBinormal;
    uint32_t r = both ? (a & b & flags) : ((a | b) & flags);
    const struct {
        uint32_t mask, shift;
    } fields[] = {
        {zuVertexFormat::kWeightMask, zuVertexFormat::kWeightShift},
        {zuVertexFormat::kBlendIndexMask, zuVertexFormat::kBlendIndexShift},
        {zuVertexFormat::kTextureMask, zuVertexFormat::kTextureShift},
        {zuVertexFormat::kPointSizeMask, zuVertexFormat::kPointSizeShift},
    };
    for (const auto& f : fields) {
        uint32_t x = (a & f.mask) >> f.shift, y = (b & f.mask) >> f.shift;
        // Both counts fit the field, so their minimum or maximum does too and can be shifted back
        // without masking.
        r |= (both ? std::min(x, y) : std::max(x, y)) << f.shift;
    }
    return r;
}
} // namespace

uint32_t zuVertexFormat::AND(uint32_t a, uint32_t b) { return combine(a, b, true); }
uint32_t zuVertexFormat::OR(uint32_t a, uint32_t b) { return combine(a, b, false); }

// Bytes one vertex takes over all its components, with no padding. Blend indices take one byte
// each, weights and point sizes four, a texture set eight. Position, normal, color and one texture
// set give 12 + 12 + 4 + 8 = 36.
size_t zuVertexFormat::getVertexSize(uint32_t f)
{
    zuVertexFormat v(f);
    return (v.hasPosition() ? 12 : 0) + (v.hasNormal() ? 12 : 0) + (v.hasColor() ? 4 : 0) +
           4 * size_t(v.getWeightCount()) + size_t(v.getBlendIndexCount()) +
           8 * size_t(v.getTextureSetCount()) + 4 * size_t(pointSizes(f)) + (v.hasTangent() ? 12 : 0) +
           (v.hasBinormal() ? 12 : 0);
}

// ---- vertex arrays ----------------------------------------------------------------------------------

namespace {
// Re-lays a vertex-major block of `oldSlots` per vertex to `newSlots`.
template <class T>
bool relayout(zuMemoryRef<T>& block, int oldCount, int oldSlots, int newCount, int newSlots)
{
    // A block whose layout stays is kept as it is.
    if (oldSlots == newSlots && oldCount == newCount && block._count >= 0 &&
        size_t(block._count) == size_t(newCount) * size_t(newSlots))
        return true;
    // With the slots per vertex unchanged, each value keeps its index, so it is enough to keep the
    // front of the block.
    if (oldSlots == newSlots)
        return zuResizeBlock(block, size_t(newCount) * size_t(newSlots),
                             size_t(std::min(oldCount, newCount)) * size_t(newSlots));
    // A new slot count moves every vertex but the first: going from 2 to 4 slots, vertex 3 moves
    // from index 6 to index 12. The values are therefore copied into a second block, and the old
    // one stays whole until the copy is done.
    zuMemoryRef<T> fresh{};
    if (!zuResizeBlock(fresh, size_t(newCount) * size_t(newSlots))) return false;
    int n = std::min(oldCount, newCount), s = std::min(oldSlots, newSlots);
    // The old block is read only if it really holds the old layout; otherwise nothing is carried
    // over.
    if (block._data && block._count >= 0 && size_t(block._count) >= size_t(oldCount) * size_t(oldSlots))
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < s; ++k)
                fresh._data[size_t(i) * newSlots + k] = block._data[size_t(i) * oldSlots + k];
    zuFreeBlock(block);
    block = fresh;
    return true;
}
} // namespace

// Changes format and size in place, keeping the values of the vertices and components that are in
// both the old and the new layout. A negative count or a refused budget leaves the array
// untouched, while running out of memory empties it. Both return false, so a caller can't take
// false to mean that the old content is still there.
bool zuVertexArray::configure(uint32_t format, int count, int usage, int storage)
{
    if (count < 0) {
        zuReportError("vertex array: negative vertex count %d", count);
        return false;
    }
    zuVertexFormat of(_format), nf(format);
    const int oc = _vertexCount;
    // What the array grows by counts against the budget of the load under
    // way; growth the budget refuses is not taken (the array stays as it
    // was, and the load says why).
    const uint64_t before = uint64_t(zuVertexFormat::getVertexSize(_format)) * uint64_t(std::max(oc, 0)),
                   after = uint64_t(zuVertexFormat::getVertexSize(format)) * uint64_t(count);
    // Only the difference is taken, and before any block is touched. Going from 1000 vertices of
    // 24 bytes to 3000 of 12 asks for 36000 - 24000 = 12000 bytes; staying level or shrinking asks
    // for nothing.
    if (after > before && !zuLoadBudget::takeFromCurrent(zuLoadBudget::kGeometryBytes, after - before))
        return false;
    // Handles the components with one element per vertex: frees the block when the new format
    // lacks it, leaves it alone when nothing changes, and otherwise resizes it. Values are kept
    // only if the old format had the component.
    auto fixed = [&](auto& block, bool had, bool has) {
        if (!has) {
            zuFreeBlock(block);
            return true;
        }
        if (had && oc == count && block._count == count) return true;
        return zuResizeBlock(block, size_t(count), had ? size_t(std::min(oc, count)) : 0);
    };
    // The chain stops at the first failure, so some blocks may already have the new layout while
    // others still have the old one.
    bool ok = fixed(_positions, of.hasPosition(), nf.hasPosition()) &&
              fixed(_normals, of.hasNormal(), nf.hasNormal()) &&
              fixed(_colors, of.hasColor(), nf.hasColor()) &&
              fixed(_tangents, of.hasTangent(), nf.hasTangent()) &&
              fixed(_binormals, of.hasBinormal(), nf.hasBinormal()) &&
              relayout(_weights, oc, of.getWeightCount(), count, nf.getWeightCount()) &&
              relayout(_blendIndices, oc, of.getBlendIndexCount(), count, nf.getBlendIndexCount()) &&
              relayout(_pointSizes, oc, pointSizes(_format), count, pointSizes(format));
    // Texture coordinates can stay put only if the set count, the vertex count and the block's
    // real size all agree with the new layout.
    const bool samePlaces = nf.getTextureSetCount() == of.getTextureSetCount() && oc == count &&
                            _textureCoords._count >= 0 &&
                            size_t(_textureCoords._count) == size_t(nf.getTextureSetCount()) * size_t(count);
    if (ok && !samePlaces) {
        // Texture sets are set-major: set s of the new layout from set s of the old.
        zuMemoryRef<zuVec2f> fresh{};
        // Each set starts at set * count, so a new vertex count moves every set after the first.
        // Going from 100 to 150 vertices, set 1 moves from index 100 to 150, which is why the sets
        // are copied one at a time.
        int sets = nf.getTextureSetCount(), keepSets = std::min(sets, of.getTextureSetCount()),
            n = std::min(oc, count);
        ok = zuResizeBlock(fresh, size_t(sets) * size_t(count));
        // An old block too short for the sets to be kept is not read at all.
        if (ok && _textureCoords._data && _textureCoords._count >= 0 &&
            size_t(_textureCoords._count) >= size_t(keepSets) * size_t(oc))
            for (int s = 0; s < keepSets; ++s)
                std::copy_n(_textureCoords._data + size_t(s) * oc, n, fresh._data + size_t(s) * count);
        zuFreeBlock(_textureCoords);
        _textureCoords = fresh;
    }
    // The blocks no longer share one layout at this point, so neither the old nor the new format
    // would describe them. The array is emptied instead of being left half changed.
    if (!ok) {
        zuReportError("vertex array: out of memory for %d vertices", count);
        (void)configure(0, 0); // emptying takes nothing
        return false;
    }
    // Stored only after every block is done, since the steps above still read the old format from
    // _format.
    _format = format;
    _vertexCount = count;
    _usage = usage;
    _storage = storage;
    // Goes up on every success, even when no block had to change.
    ++_changeCount;
    return true;
}

// Null means that the array could not be made or could not be configured; a half-configured one is
// released and not handed out.
zuVertexArray* zuVertexArray::create(uint32_t format, int count, zuMemoryPool* pool)
{
    zuVertexArray* va = _instantiateFromPool(pool);
    if (va && !va->configure(format, count)) {
        va->release();
        return nullptr;
    }
    return va;
}

namespace {
// Null when the component has no block or the index is at or past its end. The accessors rely on
// this for components the format lacks.
template <class T> T* at(const zuMemoryRef<T>& b, size_t i)
{
    return (b._data && i < size_t(b._count)) ? b._data + i : nullptr;
}
} // namespace

// Reads _vertexCount, so it works only inside members of the vertex array, and it evaluates its
// argument twice. It is undefined again after the last accessor.
#define ZU_VA_INDEX_OK(i) ((i) >= 0 && (i) < _vertexCount)

// Like the other setters below, it ignores a vertex out of range or a component without a block,
// and raises the change count only when something was written.
void zuVertexArray::setPosition(int i, const zuVec3f& p)
{
    if (ZU_VA_INDEX_OK(i))
        if (auto* e = at(_positions, size_t(i))) {
            *e = p;
            ++_changeCount;
        }
}
// Out of range or without positions it returns a default vector, which the caller can't tell from
// a stored one.
zuVec3f zuVertexArray::getPosition(int i) const
{
    auto* e = ZU_VA_INDEX_OK(i) ? at(_positions, size_t(i)) : nullptr;
    return e ? *e : zuVec3f();
}
void zuVertexArray::setNormal(int i, const zuVec3f& p)
{
    if (ZU_VA_INDEX_OK(i))
        if (auto* e = at(_normals, size_t(i))) {
            *e = p;
            ++_changeCount;
        }
}
zuVec3f zuVertexArray::getNormal(int i) const
{
    auto* e = ZU_VA_INDEX_OK(i) ? at(_normals, size_t(i)) : nullptr;
    return e ? *e : zuVec3f();
}
void zuVertexArray::setTangent(int i, const zuVec3f& p)
{
    if (ZU_VA_INDEX_OK(i))
        if (auto* e = at(_tangents, size_t(i))) {
            *e = p;
            ++_changeCount;
        }
}
zuVec3f zuVertexArray::getTangent(int i) const
{
    auto* e = ZU_VA_INDEX_OK(i) ? at(_tangents, size_t(i)) : nullptr;
    return e ? *e : zuVec3f();
}
void zuVertexArray::setBinormal(int i, const zuVec3f& p)
{
    if (ZU_VA_INDEX_OK(i))
        if (auto* e = at(_binormals, size_t(i))) {
            *e = p;
            ++_changeCount;
        }
}
zuVec3f zuVertexArray::getBinormal(int i) const
{
    auto* e = ZU_VA_INDEX_OK(i) ? at(_binormals, size_t(i)) : nullptr;
    return e ? *e : zuVec3f();
}
void zuVertexArray::setColor(int i, uint32_t c)
{
    if (ZU_VA_INDEX_OK(i))
        if (auto* e = at(_colors, size_t(i))) {
            *e = c;
            ++_changeCount;
        }
}
// Packs to the ARGB word the array stores; the range check and the change count are left to the
// other overload.
void zuVertexArray::setColor(int i, const zuVec4f& c) { setColor(i, c.packColor(zuVec4f::kColorARGB)); }
uint32_t zuVertexArray::getColor(int i) const
{
    auto* e = ZU_VA_INDEX_OK(i) ? at(_colors, size_t(i)) : nullptr;
    return e ? *e : 0;
}
// Where there is no color, the word unpacked is 0.
zuVec4f zuVertexArray::getColorVec4(int i) const
{
    zuVec4f c;
    c.unpackColor(getColor(i), zuVec4f::kColorARGB);
    return c;
}

// The sets lie one after the other, so the index is set * vertex count + vertex: with 100
// vertices, vertex 5 of set 1 is element 105. The set must be checked by itself, because a bad
// vertex index could otherwise land inside another set.
void zuVertexArray::setTextureCoord(int set, int i, const zuVec2f& uv)
{
    if (ZU_VA_INDEX_OK(i) && set >= 0 && set < getTextureSetCount())
        if (auto* e = at(_textureCoords, size_t(set) * size_t(_vertexCount) + size_t(i))) {
            *e = uv;
            ++_changeCount;
        }
}
zuVec2f zuVertexArray::getTextureCoord(int set, int i) const
{
    if (!ZU_VA_INDEX_OK(i) || set < 0 || set >= getTextureSetCount()) return {};
    auto* e = at(_textureCoords, size_t(set) * size_t(_vertexCount) + size_t(i));
    return e ? *e : zuVec2f();
}

// Weights lie vertex by vertex, unlike the texture sets: with 4 per vertex, slot 2 of vertex 3 is
// element 3 * 4 + 2 = 14. Without the slot check, slot 4 would write into the next vertex.
void zuVertexArray::setWeight(int i, int slot, float w)
{
    int n = getWeightCount();
    if (ZU_VA_INDEX_OK(i) && slot >= 0 && slot < n)
        if (auto* e = at(_weights, size_t(i) * n + slot)) {
            *e = w;
            ++_changeCount;
        }
}
float zuVertexArray::getWeight(int i, int slot) const
{
    int n = getWeightCount();
    auto* e = (ZU_VA_INDEX_OK(i) && slot >= 0 && slot < n) ? at(_weights, size_t(i) * n + slot) : nullptr;
    return e ? *e : 0.0f;
}
// Same layout as the weights, but with its own count per vertex, which may differ from the weight
// count.
void zuVertexArray::setBlendIndex(int i, int slot, uint8_t v)
{
    int n = getBlendIndexCount();
    if (ZU_VA_INDEX_OK(i) && slot >= 0 && slot < n)
        if (auto* e = at(_blendIndices, size_t(i) * n + slot)) {
            *e = v;
            ++_changeCount;
        }
}
uint8_t zuVertexArray::getBlendIndex(int i, int slot) const
{
    int n = getBlendIndexCount();
    auto* e =
        (ZU_VA_INDEX_OK(i) && slot >= 0 && slot < n) ? at(_blendIndices, size_t(i) * n + slot) : nullptr;
    return e ? *e : 0;
}
// A pointer that is not null must have as many entries as the format has slots, since all of them
// are read. Null leaves that component as it is. Each slot written raises the change count by one.
void zuVertexArray::setVertexBlendData(int i, const float* w, const uint8_t* idx)
{
    for (int k = 0; w && k < getWeightCount(); ++k) setWeight(i, k, w[k]);
    for (int k = 0; idx && k < getBlendIndexCount(); ++k) setBlendIndex(i, k, idx[k]);
}
// The slot is checked against the capped count, so slot 2 and above are ignored whatever the
// format field says.
void zuVertexArray::setPointSize(int i, int slot, float s)
{
    int n = pointSizes(_format);
    if (ZU_VA_INDEX_OK(i) && slot >= 0 && slot < n)
        if (auto* e = at(_pointSizes, size_t(i) * n + slot)) {
            *e = s;
            ++_changeCount;
        }
}
float zuVertexArray::getPointSize(int i, int slot) const
{
    int n = pointSizes(_format);
    auto* e = (ZU_VA_INDEX_OK(i) && slot >= 0 && slot < n) ? at(_pointSizes, size_t(i) * n + slot) : nullptr;
    return e ? *e : 0.0f;
}
#undef ZU_VA_INDEX_OK

// Gives direct access to one component's block, with the stride in bytes from one vertex to the
// next. A component the array lacks gives null, stride 0 and count 0. The pointer leads into the
// array's own block, so it must not be used after a configure that resizes or frees that block.
void* zuVertexArray::openComponent(int c, int mode, int* stride, int* count)
{
    // Counted on opening for writing, even if the component turns out to be missing.
    if (mode & kWrite) ++_changeCount;
    void* p = nullptr;
    int s = 0;
    switch (c) {
    case kPositionComponent:
        p = _positions._data;
        s = 12;
        break;
    case kNormalComponent:
        p = _normals._data;
        s = 12;
        break;
    case kColorComponent:
        p = _colors._data;
        s = 4;
        break;
    case kWeightComponent:
        p = _weights._data;
        s = 4 * getWeightCount();
        break;
    case kBlendIndexComponent:
        p = _blendIndices._data;
        s = getBlendIndexCount();
        break;
    case kPointSizeComponent:
        p = _pointSizes._data;
        s = 4 * pointSizes(_format);
        break;
    case kTangentComponent:
        p = _tangents._data;
        s = 12;
        break;
    case kBinormalComponent:
        p = _binormals._data;
        s = 12;
        break;
    default:
        // Texture sets are numbered upwards from kTextureComponent0, and the pointer is moved to
        // the start of the wanted set. Within a set the coordinates are adjacent, hence the stride
        // of 8.
        if (c >= kTextureComponent0 && c < kTextureComponent0 + getTextureSetCount() &&
            _textureCoords._data) {
            p = _textureCoords._data + size_t(c - kTextureComponent0) * size_t(_vertexCount);
            s = 8;
        }
        break;
    }
    if (stride) *stride = p ? s : 0;
    if (count) *count = p ? _vertexCount : 0;
    return p;
}

// Raised again here because the caller writes through the pointer after the open was counted;
// someone who read the count in between would otherwise miss those writes. A component opened only
// for reading counts too.
void zuVertexArray::closeComponent(int /*component*/) { ++_changeCount; }

// The copy and reset hooks change no data themselves; they only raise the count so that users of
// it see new content.
void zuVertexArray::userCopyShallow(const zuObject* /*source*/) { ++_changeCount; }
void zuVertexArray::userCopyDeep(const zuObject* /*source*/) { ++_changeCount; }
void zuVertexArray::userResetFields(bool /*fromCreation*/) { ++_changeCount; }

// Copies the components named by `format`, which need not be the format of either array. What the
// source lacks is read as zero or a default and written over the destination's value; what the
// destination lacks is dropped by its setters. A source index out of range likewise writes
// defaults.
void zuVertexArray::copyVertex(zuVertexArray* dst, int di, const zuVertexArray* src, int si, uint32_t format)
{
    if (!dst || !src) return;
    zuVertexFormat f(format);
    if (f.hasPosition()) dst->setPosition(di, src->getPosition(si));
    if (f.hasNormal()) dst->setNormal(di, src->getNormal(si));
    if (f.hasColor()) dst->setColor(di, src->getColor(si));
    if (f.hasTangent()) dst->setTangent(di, src->getTangent(si));
    if (f.hasBinormal()) dst->setBinormal(di, src->getBinormal(si));
    for (int k = 0; k < f.getWeightCount(); ++k) dst->setWeight(di, k, src->getWeight(si, k));
    for (int k = 0; k < f.getBlendIndexCount(); ++k) dst->setBlendIndex(di, k, src->getBlendIndex(si, k));
    for (int s = 0; s < f.getTextureSetCount(); ++s) dst->setTextureCoord(s, di, src->getTextureCoord(s, si));
    for (int k = 0; k < pointSizes(format); ++k) dst->setPointSize(di, k, src->getPointSize(si, k));
}

// Checks that the blocks read fit the format and count read with them, since the strides and
// offsets used elsewhere are worked out from those two.
void zuVertexArray::postRead()
{
    zuVertexFormat f(_format);
    const size_t n = _vertexCount < 0 ? 0 : size_t(_vertexCount);
    // `per` is the elements per vertex; a flag counts as 0 or 1. With 10 vertices and 4 weights
    // the block must hold exactly 40. For a component not in the format, a stray count is accepted
    // as long as there is no data.
    auto fits = [n](const auto& block, size_t per) {
        return size_t(std::max(0, int(block._count))) == n * per || (per == 0 && !block._data);
    };
    bool ok = _vertexCount >= 0 && fits(_positions, f.hasPosition()) && fits(_normals, f.hasNormal()) &&
              fits(_colors, f.hasColor()) && fits(_tangents, f.hasTangent()) &&
              fits(_binormals, f.hasBinormal()) && fits(_weights, size_t(f.getWeightCount())) &&
              fits(_blendIndices, size_t(f.getBlendIndexCount())) &&
              fits(_textureCoords, size_t(f.getTextureSetCount())) &&
              fits(_pointSizes, size_t(pointSizes(_format)));
    if (!ok) {
        zuReportError("vertex array read from a file does not match its format and count; emptied");
        // Format and count are cleared first so that the configure below frees or empties the
        // blocks without trusting the mismatched values as the old layout.
        _format = 0;
        _vertexCount = 0;
        (void)configure(0, 0, _usage, _storage); // emptying takes nothing
    }
}

// ---- index arrays --------------------------------------------------------------------------------

bool zuIndexArray::configure(int count, int type)
{
    if (count < 0 || (type != k16Bit && type != k32Bit)) {
        zuReportError("index array: bad count %d or index type %d", count, type);
        return false;
    }
    // What the array grows by counts against the budget of the load under
    // way; growth the budget refuses is not taken (the array stays as it
    // was, and the load says why).
    const uint64_t before = uint64_t(std::max(_count, 0)) * uint64_t(getIndexType() / 8),
                   after = uint64_t(count) * uint64_t(type / 8);
    if (after > before && !zuLoadBudget::takeFromCurrent(zuLoadBudget::kGeometryBytes, after - before))
        return false;
    bool ok;
    if (type == getIndexType()) {
        ok = type == k16Bit ? zuResizeBlock(_indices16, size_t(count), size_t(count))
                            : zuResizeBlock(_indices32, size_t(count), size_t(count));
    } else if (type == k32Bit) {
        // Widening loses nothing. The 16-bit block is freed only after its values are copied, and
        // it has to go, because postRead accepts data only in the block of the current width.
        ok = zuResizeBlock(_indices32, size_t(count));
        for (int i = 0; ok && i < std::min(count, _count) && _indices16._data; ++i)
            _indices32._data[i] = _indices16._data[i];
        zuFreeBlock(_indices16);
    } else {
        ok = zuResizeBlock(_indices16, size_t(count));
        // An index too large for 16 bits is held at 65535, so 70000 becomes 65535; a plain cast
        // would wrap it to 4464 and point at an unrelated vertex. The operation still succeeds, so
        // a caller that needs exact values has to check them first.
        for (int i = 0; ok && i < std::min(count, _count) && _indices32._data; ++i)
            _indices16._data[i] = uint16_t(std::min<uint32_t>(_indices32._data[i], 0xFFFF));
        zuFreeBlock(_indices32);
    }
    // Both blocks go, since a change of width may have stopped with either one filled.
    if (!ok) {
        zuReportError("index array: out of memory for %d indices", count);
        zuFreeBlock(_indices16);
        zuFreeBlock(_indices32);
        _count = 0;
        ++_changeCount;
        return false;
    }
    _indexType = type;
    _count = count;
    ++_changeCount;
    return true;
}

zuIndexArray* zuIndexArray::create(int count, int type, zuMemoryPool* pool)
{
    zuIndexArray* ia = _instantiateFromPool(pool);
    if (ia && !ia->configure(count, type)) {
        ia->release();
        return nullptr;
    }
    return ia;
}

// Returns 0 for an index out of range or a missing block. As 0 is also a valid vertex index, the
// caller has to check the range to tell them apart.
uint32_t zuIndexArray::get(int i) const
{
    if (i < 0 || i >= _count) return 0;
    if (is32Bit()) return _indices32._data ? _indices32._data[i] : 0;
    return _indices16._data ? _indices16._data[i] : 0;
}

bool zuIndexArray::set(int i, uint32_t v)
{
    if (i < 0 || i >= _count) return false;
    if (is32Bit()) {
        if (!_indices32._data) return false;
        _indices32._data[i] = v;
        ++_changeCount;
        return true;
    }
    // Unlike the narrowing in configure, a value that doesn't fit is refused and not clamped:
    // 65535 is stored, 65536 returns false and leaves the old value.
    if (v > 0xFFFF || !_indices16._data) return false;
    _indices16._data[i] = uint16_t(v);
    ++_changeCount;
    return true;
}

void zuIndexArray::userCopyShallow(const zuObject* /*source*/) { ++_changeCount; }
void zuIndexArray::userCopyDeep(const zuObject* /*source*/) { ++_changeCount; }
void zuIndexArray::userResetFields(bool /*fromCreation*/) { ++_changeCount; }

void zuIndexArray::postRead()
{
    // The block of the current width must hold exactly the count, and the other one must have no
    // data, so that there is only one set of indices to go by.
    bool ok = _count >= 0 && (_indexType == 0 || _indexType == k16Bit || _indexType == k32Bit) &&
              (is32Bit() ? _indices32._count == _count && !_indices16._data
                         : _indices16._count == _count && !_indices32._data);
    if (!ok) {
        zuReportError("index array read from a file does not match its count; emptied");
        zuFreeBlock(_indices16);
        zuFreeBlock(_indices32);
        _count = 0;
        // An emptied array gets a valid width again, as the one read may be the very thing that
        // was wrong.
        _indexType = k16Bit;
        ++_changeCount;
    }
}

// The change count is not among the fields listed.
ZU_CLASS(zuVertexArray, zuObject, ZU_CONCRETE, ZU_FIELD(format), ZU_FIELD(vertexCount), ZU_FIELD(usage),
         ZU_FIELD(storage), ZU_FIELD(positions), ZU_FIELD(normals), ZU_FIELD(colors), ZU_FIELD(weights),
         ZU_FIELD(blendIndices), ZU_FIELD(textureCoords), ZU_FIELD(pointSizes), ZU_FIELD(tangents),
         ZU_FIELD(binormals))
bool zuVertexArray2Helper::configure(uint32_t format, int count, int usage, zuMemoryPool* pool)
{
    // Every call makes a new array in place of the one held before; nothing is carried over from
    // it. After a failure the helper holds none, and its copyVertex then does nothing.
    _array = zuAdopt(zuVertexArray2::_instantiateFromPool(pool));
    if (_array && _array->configure(format, count, usage)) return true;
    _array = nullptr;
    return false;
}

void zuVertexArray2Helper::copyVertex(int di, const zuVertexArray* source, int si)
{
    // Checks both indices here because the static copyVertex would take a bad source index as a
    // vertex of default values and overwrite the destination with it.
    if (!_array || !source || di < 0 || di >= _array->getVertexCount() || si < 0 ||
        si >= source->getVertexCount())
        return;
    // The destination's format decides what is copied, so a component that only the destination
    // has is set to its default.
    zuVertexArray::copyVertex(_array, di, source, si, _array->getFormat());
}

// Adds no fields of its own to those of zuVertexArray.
ZU_CLASS(zuVertexArray2, zuVertexArray, ZU_CONCRETE)
ZU_CLASS(zuIndexArray, zuObject, ZU_CONCRETE, ZU_FIELD(indexType).setDefault(16), ZU_FIELD(count),
         ZU_FIELD(storage), ZU_FIELD(indices16), ZU_FIELD(indices32))
ZU_CLASS(zuPrimLengthArray, zuDataList, ZU_CONCRETE)

} // namespace Qel::Gfx
