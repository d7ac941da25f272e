// The normalize-texture-coordinates pass over a table of meshes made in
// code: grids with wide texture spans, strips and fans beside lists,
// indexed and unindexed drawables, vertex layouts with and without normals,
// colours, further texture sets, blend data, point sizes and tangent
// frames, odd layouts (a start offset, vertices past the last triangle, an
// array shared by two drawables) and the pass's switches. Each case pins
// the triangle count and a digest of every field the pass may change: the
// drawables' layout, every vertex component in order, whether a drawable
// kept its array, the arrays the drawables held before the pass, and the
// console output. Any change of the pass's results fails a case, which
// prints the digest it got.
#include "opt_fixture.h"

#include <zuopt/zuNormalizeTextureCoord.h>

#include <zucore/zuImage.h>
#include <zucore/zuTextureAttrs.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

namespace optest {
namespace {

using namespace Qel::Attrs;
using Qel::Gfx::zuPrimLengthArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;

constexpr int kTriangles = Qel::Gfx::ZU_GFX_DRAW_TRIANGLES;
constexpr int kStrip = Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP;
constexpr int kFan = Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_FAN;
constexpr int kLines = Qel::Gfx::ZU_GFX_DRAW_LINES;

// ---- the digest ---------------------------------------------------------------------------------

// FNV-1a over the bytes of the values added (floats by their bits).
class Digest {
public:
    // Feeds the value's bytes in memory order, xor first and then multiply. The size of T counts:
    // the same number added as an int and as a uint8_t gives different digests, so a changed
    // getter return type moves the pinned values. Floats differ by bits, so 0 and -0 are told
    // apart.
    template <class T> void add(T value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) _value = (_value ^ b) * kPrime;
    }
    // Preferred over the template for a vector, since a non-template overload wins between equal
    // matches. The components go in one by one, so the digest does not depend on how the vector
    // type is laid out.
    void add(const zuVec2f& v)
    {
        add(v.x);
        add(v.y);
    }
    void add(const zuVec3f& v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    // The length goes in before the characters, so the end of the text is marked in the byte
    // stream.
    void add(const std::string& text)
    {
        add(text.size());
        for (char c : text) add(c);
    }
    uint64_t value() const { return _value; }

private:
    static constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t _value = 14695981039346656037ull;
};

// Hashes an array's header fields and then its vertices, asking the format which components exist
// before reading them. The order of the calls is part of each pinned digest; reordering them or
// adding a field means pinning the cases again.
void addVertices(Digest& d, const zuVertexArray* va)
{
    // A missing array still leaves a mark in the digest, so losing an array shows up as a change.
    if (!va) {
        d.add(-1);
        return;
    }
    const zuVertexFormat f(va->getFormat());
    d.add(va->getFormat());
    d.add(va->getVertexCount());
    d.add(va->getUsage());
    d.add(va->getStorage());
    for (int i = 0; i < va->getVertexCount(); ++i) {
        if (f.hasPosition()) d.add(va->getPosition(i));
        if (f.hasNormal()) d.add(va->getNormal(i));
        if (f.hasColor()) d.add(va->getColor(i));
        for (int s = 0; s < f.getTextureSetCount(); ++s) d.add(va->getTextureCoord(s, i));
        for (int k = 0; k < f.getWeightCount(); ++k) d.add(va->getWeight(i, k));
        for (int k = 0; k < f.getBlendIndexCount(); ++k) d.add(va->getBlendIndex(i, k));
        for (int k = 0; k < f.getPointSizeCount(); ++k) d.add(va->getPointSize(i, k));
        if (f.hasTangent()) d.add(va->getTangent(i));
        if (f.hasBinormal()) d.add(va->getBinormal(i));
    }
}

// ---- building meshes ----------------------------------------------------------------------------

// The vertex components besides position and texture set 0.
struct Layout {
    // The cases further down fill this struct by position, as in Layout{true, false, 1, 0, 0,
    // true} for normals and tangent frames. A new member therefore belongs at the end, or those
    // lists silently change meaning.
    bool normal = false;
    bool color = false;
    int textureSets = 1;
    int weights = 0; // as many blend indices
    int pointSizes = 0;
    bool frame = false; // tangent and binormal
    uint32_t format() const
    {
        // The weight count is passed twice, the second time as the number of blend indices. Point
        // sizes and the tangent frame are then added as bits of the format word.
        uint32_t f = zuVertexFormat::make(true, normal, color, textureSets, weights, weights);
        f |= uint32_t(pointSizes) << zuVertexFormat::kPointSizeShift;
        if (frame) f |= zuVertexFormat::kTangent | zuVertexFormat::kBinormal;
        return f;
    }
};

struct Corner {
    zuVec3f position;
    zuVec2f uv;
};
using Corners = std::vector<Corner>;

// An array of the corners; the other components are made from the vertex
// number so that every vertex differs.
zuSmartPointer<zuVertexArray> vertices(const Corners& corners, const Layout& layout = {})
{
    auto va = make<zuVertexArray>();
    EXPECT_TRUE(va->configure(layout.format(), int(corners.size())));
    for (int i = 0; i < int(corners.size()); ++i) {
        const float k = float(i);
        va->setPosition(i, corners[size_t(i)].position);
        va->setTextureCoord(0, i, corners[size_t(i)].uv);
        // The length stays 1 for any k: 0.36 from x plus 0.64 from the cosine and sine together.
        va->setNormal(i, zuVec3f(0.6f, 0.8f * std::cos(k), 0.8f * std::sin(k)));
        // The shift binds tighter than the or, so the scrambled vertex number fills the low 24
        // bits and the top byte stays 0xff. Vertex 1 gives 0x9e3779b1 shifted to 0x9e3779, hence
        // the colour 0xff9e3779. The product is unsigned and wraps without harm.
        va->setColor(i, 0xff000000u | uint32_t(i * 2654435761u) >> 8);
        for (int s = 1; s < layout.textureSets; ++s)
            va->setTextureCoord(s, i, zuVec2f(0.25f * k + float(s), 3.f - 0.5f * k));
        for (int w = 0; w < layout.weights; ++w) {
            // The weights vary with the vertex number modulo 3 and are not normalized: vertex 0
            // with two weights gets 1 and 0.5, vertex 1 gets 0.5 and a third.
            va->setWeight(i, w, 1.f / float(w + 1 + i % 3));
            // The index wraps at 256, so vertex 37 gets 259 - 256 = 3 for its first one.
            va->setBlendIndex(i, w, uint8_t(i * 7 + w));
        }
        for (int p = 0; p < layout.pointSizes; ++p) va->setPointSize(i, p, 1.f + k * 0.5f + float(p));
        va->setTangent(i, zuVec3f(1, 0, 0.01f * k));
        va->setBinormal(i, zuVec3f(0, 1, -0.01f * k));
    }
    va->finish();
    return va;
}

// nx by ny quads of two triangles each; corner (x, y) lies at (x, y, 0)
// with texture coordinates origin + (x cell.x, y cell.y).
Corners grid(int nx, int ny, zuVec2f cell, zuVec2f origin = {})
{
    auto at = [&](int x, int y) {
        return Corner{zuVec3f(float(x), float(y), 0),
                      zuVec2f(origin.x + float(x) * cell.x, origin.y + float(y) * cell.y)};
    };
    Corners out;
    // No corner is shared: each quad writes six, so 8 by 8 quads give 384 corners and 128
    // triangles. Both triangles of a quad turn the same way, counter-clockwise in x and y.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            out.insert(out.end(),
                       {at(x, y), at(x + 1, y), at(x, y + 1), at(x, y + 1), at(x + 1, y), at(x + 1, y + 1)});
    return out;
}

// Triangles with corners drawn at random within `spread` of texture space
// around random centres in [-range, range].
Corners scattered(int count, float range, float spread, uint32_t seed)
{
    // The same seed gives the same engine sequence on each run, which a pinned digest depends on.
    // The number and order of the draws matter too: one more call to uniform would change the
    // corners drawn after it.
    std::mt19937 engine(seed);
    auto uniform = [&](float lo, float hi) {
        // Drops the low 8 of the 32 random bits, because a float holds 24 bits exactly, and scales
        // by 1/2^24. The fraction runs from 0 to just below 1.
        return lo + (hi - lo) * float(engine() >> 8) * (1.f / 16777216.f);
    };
    Corners out;
    for (int t = 0; t < count; ++t) {
        const zuVec2f centre(uniform(-range, range), uniform(-range, range));
        for (int k = 0; k < 3; ++k)
            out.push_back(
                {zuVec3f(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)),
                 zuVec2f(centre.x + uniform(-spread, spread), centre.y + uniform(-spread, spread))});
    }
    return out;
}

// Rows of the grid as triangle strips (2 nx + 2 corners each).
Corners gridStrips(int nx, int ny, zuVec2f cell, std::vector<int>& lengths)
{
    // Each row writes its lower and upper corner in turn for x from 0 to nx. With nx = 5 that is
    // 12 corners, a strip of 10 triangles. Rows follow one another without a gap, so the lengths
    // add up to the number of corners.
    Corners out;
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x <= nx; ++x)
            for (int dy : {0, 1})
                out.push_back({zuVec3f(float(x), float(y + dy), 0),
                               zuVec2f(float(x) * cell.x, float(y + dy) * cell.y)});
        // Appends without clearing, so the caller has to pass an empty vector for the lengths to
        // match the corners.
        lengths.push_back(2 * nx + 2);
    }
    return out;
}

// The count is in primitives while the offset is in vertices: skipping two triangles of a list
// takes an offset of 6.
zuSmartPointer<zuGeometryAttr> drawable(zuVertexArray* va, int type, int count, int offset = 0)
{
    auto attr = make<zuGeometryAttr>();
    attr->setVertexArray(va);
    attr->setPrimitive(type, count, offset);
    return attr;
}

zuSmartPointer<zuGeometryAttr> list(const Corners& corners, const Layout& layout = {})
{
    // Integer division leaves out one or two corners that do not fill a triangle.
    return drawable(vertices(corners, layout), kTriangles, int(corners.size() / 3));
}

zuSmartPointer<zuGeometryAttr> strips(const Corners& corners, const std::vector<int>& lengths)
{
    // For strips the primitive count is the number of strips, and the lengths attached below tell
    // how many corners each one takes.
    zuSmartPointer<zuGeometryAttr> attr = drawable(vertices(corners), kStrip, int(lengths.size()));
    auto l = make<zuPrimLengthArray>();
    for (int n : lengths) l->append(n);
    attr->setPrimitiveLengths(l);
    return attr;
}

// A scene for the pass: geometries under texture binds, the geometries to
// compare afterwards and the arrays their drawables held before the pass.
struct Scene {
    zuSmartPointer<zuNode> root;
    std::vector<zuSmartPointer<zuGeometry>> geometries;
    // Holding these arrays keeps their addresses from being reused. If one were freed during the
    // pass, a new array could land at the same address and digest would take it for the old one.
    std::vector<zuSmartPointer<zuVertexArray>> before;
    std::vector<zuSmartPointer<Qel::Core::zuObject>> kept;

    // The returned pointer is borrowed; the geometries vector keeps the object alive for as long
    // as the scene.
    zuGeometry* geometry(std::initializer_list<zuGeometryAttr*> attrs, const char* name = "g")
    {
        auto g = make<zuGeometry>(name);
        for (zuGeometryAttr* a : attrs) g->appendAttr(a);
        geometries.push_back(g);
        return g.get();
    }
    // An attribute set binding a texture of this size above the nodes.
    zuAttrSet* textured(int width, int height, std::initializer_list<zuNode*> children,
                        const char* fileName = "textures/brick.png")
    {
        auto image = make<Qel::Gfx::zuImage>();
        EXPECT_TRUE(image->allocateImageMemory(width, height, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8));
        image->setFileName(fileName);
        auto texture = make<zuTextureAttr>();
        texture->setImage(image);
        auto bind = make<zuTextureBindAttr>();
        bind->setTexture(texture);
        auto set = make<zuAttrSet>("textured");
        set->appendAttr(bind);
        for (zuNode* c : children) set->appendChild(c);
        kept.push_back(set);
        return set.get();
    }
    // Makes `node` the root and notes the arrays held now.
    void rootAt(zuNode* node)
    {
        root = node;
        for (const auto& g : geometries)
            for (int i = 0; i < g->getAttrCount(); ++i)
                if (auto* a = zuGeometryAttr::dynamicCast(g->getAttr(i)))
                    before.push_back(a->getVertexArray());
    }
    // One geometry of these drawables under a texture of this size.
    void single(int width, int height, std::initializer_list<zuGeometryAttr*> attrs)
    {
        rootAt(textured(width, height, {geometry(attrs)}));
    }

    // Asks the drawables for their counts instead of dividing the array size, so strips, fans and
    // start offsets are counted as the drawable describes them.
    int triangleCount() const
    {
        int n = 0;
        for (const auto& g : geometries)
            for (int i = 0; i < g->getAttrCount(); ++i)
                if (auto* a = zuGeometryAttr::dynamicCast(g->getAttr(i))) n += a->getTriangleCount();
        return n;
    }
    uint64_t digest(const std::string& output) const
    {
        Digest d;
        for (const auto& g : geometries) {
            // The number of attributes goes in as well, so drawables added or removed by the pass
            // change the digest even where the rest agrees.
            d.add(g->getAttrCount());
            for (int i = 0; i < g->getAttrCount(); ++i) {
                auto* a = zuGeometryAttr::dynamicCast(g->getAttr(i));
                if (!a) continue;
                d.add(a->getPrimitiveType());
                d.add(a->getPrimitiveCount());
                d.add(a->getStartOffset());
                if (const zuPrimLengthArray* l = a->getPrimitiveLengths())
                    for (int k = 0; k < l->getCount(); ++k) d.add(l->get(k));
                if (const zuIndexArray* ia = a->getIndexArray())
                    for (int k = 0; k < ia->getCount(); ++k) d.add(ia->get(k));
                // Which array held before the drawable holds now (-1: a new one).
                const auto held = std::find_if(before.begin(), before.end(), [&](const auto& va) {
                    return va.get() == a->getVertexArray();
                });
                // An array shared by two drawables stands in before twice, and the search finds
                // the first entry, so both report the same index while they still share it.
                d.add(held == before.end() ? -1 : int(held - before.begin()));
                addVertices(d, a->getVertexArray());
            }
        }
        // Reads the old arrays again after the pass. This separates a shift written into the array
        // in place from one written into a new array, which would leave the old coordinates as
        // they were.
        for (const auto& va : before) addVertices(d, va);
        d.add(output);
        return d.value();
    }
};

// ---- the cases ----------------------------------------------------------------------------------

struct Settings {
    int threshold = 1024;
    unsigned maxSubdivision = 4;
    bool reduceUV = true;
    bool splitTriangle = true;
};

struct MeshCase {
    const char* name;
    std::function<void(Scene&)> build;
    Settings settings;
    int triangles; // after the pass
    uint64_t digest;
};
// GoogleTest finds this by argument lookup and shows the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }

// Takes the settings last so that a case can leave them out, although they come before the
// expected values in MeshCase.
MeshCase pinned(const char* name, std::function<void(Scene&)> build, int triangles, uint64_t digest,
                Settings settings = {})
{
    return {name, std::move(build), settings, triangles, digest};
}

struct NormalizeMeshes : ::testing::TestWithParam<MeshCase> {};

// Creates the pass by name through the manager, applies the switches, builds the scene, and only
// then captures the output around apply, so nothing printed while building enters the digest. The
// count is compared apart from the digest: if only the digest fails, the number of triangles held
// and some vertex, layout or message changed.
TEST_P(NormalizeMeshes, GiveThePinnedResults)
{
    const MeshCase& c = GetParam();
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuNormalizeTextureCoord");
    zuSmartPointer<zuNormalizeTextureCoord> pass = zuNormalizeTextureCoord::dynamicCast(created.get());
    ASSERT_TRUE(pass);
    // The messages are part of the digest, so verbosity has to be on before apply runs.
    pass->setVerbose();
    pass->setThreshold(c.settings.threshold);
    pass->setMaxSubdivision(c.settings.maxSubdivision);
    pass->setReduceUV(c.settings.reduceUV);
    pass->setSplitTriangle(c.settings.splitTriangle);
    Scene scene;
    c.build(scene);
    ASSERT_TRUE(scene.root);
    bool ok = false;
    const std::string output = captured([&] { ok = pass->apply(scene.root); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(scene.triangleCount(), c.triangles);
    const uint64_t digest = scene.digest(output);
    // The value is printed in hex without leading zeros: the digest pinned for SmallTexture as
    // 0x03a7... would show as 0x3a7....
    EXPECT_EQ(digest, c.digest) << "digest 0x" << std::hex << digest << "\n" << output.substr(0, 2000);
}

// A grid of nx by ny cells of this many repeats, on a texture of this size.
std::function<void(Scene&)> gridOn(int width, int height, int nx, int ny, zuVec2f cell, zuVec2f origin = {},
                                   Layout layout = {})
{
    // Captures by value because the function runs when the test does, long after the arguments are
    // gone. The drawable in the braces is a temporary that lives to the end of the statement, and
    // by then single has appended it to a geometry.
    return [=](Scene& s) { s.single(width, height, {list(grid(nx, ny, cell, origin), layout)}); };
}

const zuVec2f kThreeRepeats(3.f, 3.f);
const Layout kNormals{true};
const Layout kColours{false, true};
const Layout kNormalsAndColours{true, true};
const Layout kEverything{true, true, 3, 2, 2, true};

// The counts can be checked by hand. BlendData has 18 triangles spanning 4 repeats of 1024 texels;
// two cuts halve that to 2 and then 1, at four pieces a cut, so 18 * 16 = 288. In SmallTexture the
// shifted cells run from 0.5 to 3.5, four whole repeats of 256, which is just 1024, and the 200
// triangles stay. In SpansTooWide 90 * 256 = 23040 would still be 1440 after four halvings, and
// the 18 stay whole.
INSTANTIATE_TEST_SUITE_P(
    Grids, NormalizeMeshes,
    ::testing::Values(
        pinned("ThreeRepeatCells", gridOn(1024, 1024, 8, 8, kThreeRepeats), 17408, 0xd1c9e43845fe9d4dull),
        pinned("WithNormals", gridOn(1024, 1024, 6, 5, kThreeRepeats, {}, kNormals), 8160,
               0xc0deed6ff69d4e17ull),
        pinned("WithColours", gridOn(1024, 1024, 5, 6, kThreeRepeats, {}, kColours), 8160,
               0x32ab168af6f95c67ull),
        pinned("NormalsAndColours", gridOn(1024, 512, 7, 3, {2.5f, 4.5f}, {}, kNormalsAndColours), 3696,
               0xb60eb2064cc35f24ull),
        pinned("EveryComponent", gridOn(1024, 1024, 4, 4, {5.f, 1.5f}, {0.3f, -2.2f}, kEverything), 6320,
               0x8b2de45ef9f47858ull),
        pinned("TwoTextureSets", gridOn(512, 2048, 4, 4, {1.25f, 0.75f}, {}, Layout{false, false, 2}), 8192,
               0x37725e5124558fa5ull),
        pinned("BlendData", gridOn(1024, 1024, 3, 3, {4.f, 4.f}, {}, Layout{false, false, 1, 4}), 288,
               0xcf0b6a836f245d2aull),
        pinned("PointSizes", gridOn(1024, 1024, 3, 3, {4.f, 4.f}, {}, Layout{false, false, 1, 0, 1}), 288,
               0x652187393d565150ull),
        pinned("TangentFrames", gridOn(1024, 1024, 3, 3, {4.f, 4.f}, {}, Layout{true, false, 1, 0, 0, true}),
               288, 0xc78f972afd915607ull),
        pinned("WideTextureToTheDepthLimit", gridOn(2048, 2048, 3, 2, {0.4f, 0.3f}), 3072,
               0x21fdf14dc6f35e14ull),
        pinned("FarOrigin", gridOn(1024, 1024, 6, 6, {2.f, 3.f}, {-37.3f, 12.6f}), 11520,
               0xeec4f0eb91e81fc7ull),
        pinned("FractionalCells", gridOn(1024, 512, 16, 2, {0.37f, 1.9f}, {0.5f, 0.5f}), 1144,
               0xbab5bf5021664275ull),
        pinned("NarrowTexture", gridOn(4096, 64, 4, 4, {0.8f, 20.f}), 8192, 0x7ee77e471da68d55ull),
        pinned("SmallTexture", gridOn(256, 256, 10, 10, kThreeRepeats, {1.5f, -4.5f}), 200,
               0x03a77b063fbc17cfull),
        pinned("SpansTooWide", gridOn(256, 256, 3, 3, {90.f, 1.f}), 18, 0xafcdc9fe57e9cc1dull)),
    [](const auto& info) { return std::string(info.param.name); });

// Evaluated at start-up, in the order of definition within the file, so it has to stay below
// kThreeRepeats, whose value it copies.
const auto kShiftedGrid = gridOn(1024, 1024, 6, 6, kThreeRepeats, {5.5f, -3.25f});

// At a width of 2048 a single repeat exceeds 1024, so cutting runs to the depth limit: 32
// triangles times 4 for limit one, and 2 times 4^6 = 8192 for limit six. DepthLimitZero and
// NoThreshold share a digest because the same 32 triangles go uncut in both.
INSTANTIATE_TEST_SUITE_P(
    Switches, NormalizeMeshes,
    ::testing::Values(
        pinned("NoShift", kShiftedGrid, 9792, 0xdbe865b1abdc8ea2ull, {1024, 4, false}),
        pinned("NoCut", kShiftedGrid, 72, 0xe82f0a06b8c6c85full, {1024, 4, true, false}),
        pinned("DepthLimitZero", gridOn(1024, 1024, 4, 4, kThreeRepeats), 32, 0x70f5ed41f2c379d7ull,
               {1024, 0}),
        pinned("DepthLimitOne", gridOn(2048, 2048, 4, 4, {0.5f, 0.5f}), 128, 0xa57bb912c341b470ull,
               {1024, 1}),
        pinned("DepthLimitSix", gridOn(2048, 1024, 1, 1, {0.5f, 0.5f}), 8192, 0x5d9aca48ed807142ull,
               {1024, 6}),
        pinned("Threshold512", gridOn(1024, 1024, 4, 4, {1.5f, 1.5f}), 8192, 0x99cd51a7a6b2619dull, {512, 4}),
        pinned("Threshold4096", gridOn(1024, 1024, 4, 4, {9.f, 9.f}), 128, 0x0f18b3e14af67870ull, {4096, 4}),
        pinned("NoThreshold", gridOn(1024, 1024, 4, 4, kThreeRepeats), 32, 0x70f5ed41f2c379d7ull, {0, 4})),
    [](const auto& info) { return std::string(info.param.name); });

// ---- triangles at random, strips, fans, lines, indexed drawables ----

void wideSpread(Scene& s) { s.single(1024, 1024, {list(scattered(300, 50.f, 4.f, 1))}); }
// The height of 2048 makes even one repeat too large, so the 300 triangles are cut to depth four:
// 300 * 256 = 76800.
void narrowSpread(Scene& s) { s.single(1024, 2048, {list(scattered(300, 1000.f, 0.6f, 2))}); }
void hugeAndNotANumber(Scene& s)
{
    Corners c = scattered(12, 5.f, 3.f, 3);
    // Corners 1, 4 and 8 lie in triangles 0, 1 and 2, so three triangles get one bad value each
    // and the other nine stay ordinary.
    c[1].uv.x = 3e30f;
    c[4].uv.y = std::nanf("");
    c[8].uv.x = -std::numeric_limits<float>::infinity();
    s.single(1024, 1024, {list(c, kNormalsAndColours)});
}
void degenerateTriangles(Scene& s)
{
    Corners c = scattered(20, 5.f, 3.f, 4);
    // Steps over two triangles at a time, so every second one, ten of the twenty, has its first
    // two corners equal and no area.
    for (size_t k = 0; k < c.size(); k += 6) c[k + 1] = c[k];
    s.single(1024, 1024, {list(c)});
}
void stripRows(Scene& s)
{
    std::vector<int> lengths;
    const Corners c = gridStrips(5, 4, kThreeRepeats, lengths);
    s.single(1024, 1024, {strips(c, lengths)});
}
void stripsBesideAList(Scene& s)
{
    std::vector<int> lengths;
    const Corners c = gridStrips(3, 2, {2.f, 5.f}, lengths);
    s.single(1024, 1024, {list(grid(3, 3, kThreeRepeats)), strips(c, lengths)});
}
// The same 24 corners are drawn as one fan, as 12 lines and as a list of 8 triangles. The list
// alone accounts for 8 * 136 = 1088 of the 1089 pinned, at the average of 136 pieces per triangle
// that ThreeRepeatCells shows (17408 / 128).
void fanAndLinesBesideAList(Scene& s)
{
    const Corners c = grid(2, 2, kThreeRepeats, {4.f, 4.f});
    s.single(1024, 1024,
             {drawable(vertices(c), kFan, 1), drawable(vertices(c), kLines, int(c.size() / 2)), list(c)});
}
void indexed(Scene& s)
{
    zuGeometry* g = s.geometry({list(grid(6, 6, kThreeRepeats, {2.f, 1.f}), kNormals)});
    // Reindexing comes before rootAt, so the arrays noted are those the indexed drawable holds
    // when the pass starts.
    make<Qel::Sg::zuVertexArrayHelper>()->reindex(g);
    s.rootAt(s.textured(1024, 1024, {g}));
}
// Puts both kinds under one texture in one run. Two repeats of 1024 need one cut, so the 36
// triangles become 144.
void indexedBesideUnindexed(Scene& s)
{
    zuGeometry* welded = s.geometry({list(grid(3, 3, {2.f, 2.f}))}, "welded");
    make<Qel::Sg::zuVertexArrayHelper>()->reindex(welded);
    zuGeometry* plain = s.geometry({list(grid(3, 3, {2.f, 2.f}))}, "plain");
    s.rootAt(s.textured(1024, 1024, {welded, plain}));
}
void twoListsInOneGeometry(Scene& s)
{
    // The drawables differ in format, the second having colours. With the depth limit of 2 set for
    // this case, the 16 triangles give 16 pieces each, 256 in all.
    s.single(2048, 1024, {list(grid(2, 2, {0.5f, 0.5f})), list(grid(2, 2, {1.5f, 0.5f}), kColours)});
}

// The names become part of the test names, so they must be unique within the suite and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Drawables, NormalizeMeshes,
    ::testing::Values(pinned("ScatteredWide", wideSpread, 61080, 0x9d2fa98c0e9b04e1ull),
                      pinned("ScatteredNarrow", narrowSpread, 76800, 0x1755e63027f654deull),
                      pinned("HugeAndNotANumber", hugeAndNotANumber, 1431, 0xfab6f863baa5edceull),
                      pinned("DegenerateTriangles", degenerateTriangles, 3134, 0x4e8a933eb5d08497ull),
                      pinned("StripRows", stripRows, 5440, 0xee178da92f66a808ull),
                      pinned("StripsBesideAList", stripsBesideAList, 4368, 0xa897ef561c31c0acull),
                      pinned("FanAndLinesBesideAList", fanAndLinesBesideAList, 1089, 0x2c5bf47f677134d5ull),
                      pinned("Indexed", indexed, 9792, 0xed40ef8dbb4dbd83ull),
                      pinned("IndexedBesideUnindexed", indexedBesideUnindexed, 144, 0x89d9467d5264443bull),
                      pinned("TwoListsInOneGeometry", twoListsInOneGeometry, 256, 0xc10596188687cfbcull,
                             {1024, 2})),
    [](const auto& info) { return std::string(info.param.name); });

// ---- layouts the pass reads past: a start offset, vertices past the last
// triangle, arrays held by two drawables; textures nested, a geometry under
// two parents, many geometries ----

void startOffset(Scene& s)
{
    const Corners c = grid(3, 3, kThreeRepeats, {1.f, 1.f});
    // Draws 16 of the 18 triangles, starting at vertex 6. The pinned 2448 equals 18 * 136, the
    // count for the whole array at the usual rate for three-repeat cells.
    s.single(1024, 1024, {drawable(vertices(c), kTriangles, int(c.size() / 3) - 2, 6)});
}
void startOffsetNothingCut(Scene& s)
{
    const Corners c = grid(3, 3, {0.2f, 0.2f}, {1.f, 1.f});
    // The cells stay within one repeat, so nothing is cut and the 17 triangles drawn are still 17
    // afterwards.
    s.single(1024, 1024, {drawable(vertices(c), kTriangles, int(c.size() / 3) - 1, 3)});
}
void oneVertexPastTheTriangles(Scene& s)
{
    Corners c = grid(3, 3, kThreeRepeats);
    c.push_back({zuVec3f(9, 9, 9), zuVec2f(7.5f, 7.5f)});
    // 55 corners divided by 3 give 18 triangles, which leaves the added corner in the array but
    // outside the drawable. Its position (9, 9, 9) lies off the grid.
    s.single(1024, 1024, {drawable(vertices(c), kTriangles, int(c.size() / 3))});
}
void twoVerticesPastTheTriangles(Scene& s)
{
    Corners c = grid(2, 3, kThreeRepeats);
    c.push_back({zuVec3f(9, 9, 9), zuVec2f(7.5f, 7.5f)});
    c.push_back({zuVec3f(8, 9, 9), zuVec2f(-7.5f, 17.5f)});
    s.single(1024, 1024, {drawable(vertices(c, kNormals), kTriangles, int(c.size() / 3))});
}
void arrayOfTwoGeometries(Scene& s)
{
    // The first triangles need no cut: they are shifted in the shared array.
    Corners c = grid(2, 2, {0.3f, 0.3f}, {4.f, 4.f});
    const Corners wide = grid(2, 2, kThreeRepeats, {4.f, 4.f});
    c.insert(c.end(), wide.begin(), wide.end());
    zuSmartPointer<zuVertexArray> va = vertices(c);
    // Both drawables cover all 16 triangles of one array. The 8 narrow ones stay single and the 8
    // wide ones average 136 pieces, so each geometry ends with 1096 and the two with 2192.
    zuGeometry* a = s.geometry({drawable(va, kTriangles, int(c.size() / 3))}, "a");
    zuGeometry* b = s.geometry({drawable(va, kTriangles, int(c.size() / 3))}, "b");
    s.rootAt(s.textured(1024, 1024, {a, b}));
}
void arrayOfTwoDrawables(Scene& s)
{
    const Corners c = grid(3, 2, kThreeRepeats, {-2.f, 6.f});
    zuSmartPointer<zuVertexArray> va = vertices(c, kNormals);
    // The second drawable covers triangles 2 to 5 of the array that the first draws whole, so the
    // two overlap.
    s.single(1024, 1024, {drawable(va, kTriangles, int(c.size() / 3)), drawable(va, kTriangles, 4, 6)});
}
void innerTextureWins(Scene& s)
{
    zuGeometry* outer = s.geometry({list(grid(3, 3, kThreeRepeats))}, "outer");
    zuGeometry* inner = s.geometry({list(grid(3, 3, kThreeRepeats))}, "inner");
    // The small set becomes a child of the large one. Under 2048 texels the outer 18 triangles go
    // to the depth limit, 18 * 256 = 4608; under 256 the inner ones span 3 * 256 = 768 and stay
    // 18, which makes 4626.
    zuAttrSet* small = s.textured(256, 256, {inner}, "textures/small.png");
    s.rootAt(s.textured(2048, 2048, {outer, small}, "textures/large.png"));
}
void underTwoParents(Scene& s)
{
    // One repeat of 2048 texels is cut to the depth limit, so 18 * 256 = 4608 stands for one
    // treatment. A second visit would find pieces that still span a whole repeat and cut them
    // again.
    zuGeometry* g = s.geometry({list(grid(3, 3, {1.f, 1.f}))});
    auto a = make<zuGroup>("a");
    auto b = make<zuGroup>("b");
    a->appendChild(g);
    b->appendChild(g);
    s.kept.push_back(a);
    s.kept.push_back(b);
    s.rootAt(s.textured(2048, 1024, {a, b}));
}
void manyGeometries(Scene& s)
{
    auto group = make<zuGroup>("many");
    s.kept.push_back(group);
    // The cell width grows from 0.5 to 8.75 repeats while the height falls from 2 to 0.9, so both
    // narrow and wide spans occur. Even pieces carry colours and odd ones normals, and the columns
    // cycle through 2, 3 and 4.
    for (int i = 0; i < 12; ++i) {
        const zuVec2f cell(0.5f + 0.75f * float(i), 2.f - 0.1f * float(i));
        const Corners c = grid(2 + i % 3, 2, cell, {float(i), 0.f});
        group->appendChild(s.geometry({list(c, i % 2 ? kNormals : kColours)}, "piece"));
    }
    s.rootAt(s.textured(1024, 1024, {group}));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NormalizeMeshes,
    ::testing::Values(
        pinned("StartOffset", startOffset, 2448, 0x3cbd1e4fd3929aceull),
        pinned("StartOffsetNothingCut", startOffsetNothingCut, 17, 0x5293eab0aa2c7ee9ull),
        pinned("OneVertexPastTheTriangles", oneVertexPastTheTriangles, 2664, 0x87255c43c2efb8c9ull),
        pinned("TwoVerticesPastTheTriangles", twoVerticesPastTheTriangles, 1827, 0x065c726afb3db5b2ull),
        pinned("ArrayOfTwoGeometries", arrayOfTwoGeometries, 2192, 0xaf483f7e5c14f7faull),
        pinned("ArrayOfTwoDrawables", arrayOfTwoDrawables, 3264, 0x60f5eb824b953f77ull),
        pinned("InnerTextureWins", innerTextureWins, 4626, 0x7f93703b63184e8eull),
        pinned("UnderTwoParents", underTwoParents, 4608, 0x4890d96807ecce00ull),
        pinned("ManyGeometries", manyGeometries, 21654, 0xd12716e67b46c856ull)),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace optest
