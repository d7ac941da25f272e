// The vertex-data passes: colour scaling (shared arrays scaled once),
// component removal by flags, gathering into shared arrays of at most
// 65,536 vertices with raised indices (an unindexed attribute indexed
// first, a bad index refused), and the conversion to new-style attributes.
#include "ext_fixture.h"

#include <zucore/zuGeometryAttrs.h>

#include <set>

namespace exttest {
namespace {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuGeometryAttr1_5;
using Qel::Attrs::zuGeometryAttr2;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

// Configures a `Pass` from one section made of `keys` (each key line ends in a newline), applies
// it to `root` and returns the text captured meanwhile. The caller must hold its own reference to
// `root`, because `r` lets go of the graph when the lambda ends; a root that a pass replaced would
// be seen only in `r`.
template <class Pass> std::string runPass(const std::string& keys, zuNode* root)
{
    // Declared outside the lambda so that both outlive the pass, which is destroyed when the
    // lambda returns.
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    return captured([&] {
        auto pass = configuredPass<Pass>("[OPTIMIZATION1]\nname = x\n" + keys, manager, registry);
        // A failed assertion leaves only the lambda: `runPass` still returns the captured text and
        // the calling test goes on.
        ASSERT_TRUE(pass);
        zuSmartPointer<zuNode> r(root);
        EXPECT_TRUE(pass->apply(r));
    });
}

// A triangle-list attribute of `count` vertices whose positions tell the
// vertex (x = tag, y = vertex number), indexed 0..count-1 when `indexed`.
zuSmartPointer<zuGeometryAttr> attrOf(int count, float tag, bool indexed = true,
                                      uint32_t format = zuVertexFormat::make(true, true, true, 1))
{
    zuSmartPointer<zuGeometryAttr> a = make<zuGeometryAttr1_5>();
    a->configureVertexArray(format, count);
    for (int i = 0; i < count; ++i) {
        // Positions and texture set 0 are written whatever `format` says, so a format passed in
        // should have both. Normals, colours and further texture sets are left unwritten.
        a->getVertexArray()->setPosition(i, zuVec3f{tag, float(i), 0.0f});
        a->getVertexArray()->setTextureCoord(0, i, zuVec2f{tag, 0.5f});
    }
    // The division drops a remainder: 40000 vertices give 13333 triangles, which use 39999 of
    // them. The index array still names all 40000.
    a->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, count / 3);
    if (indexed) {
        a->configureIndexArray(count);
        for (int i = 0; i < count; ++i) a->getIndexArray()->set(i, uint32_t(i));
    }
    return a;
}

TEST(ScalePerVertexColors, ScalesRedGreenBlueOfEachArrayOnce)
{
    zuSmartPointer<zuGeometryAttr> a = attrOf(3, 1.0f);
    a->getVertexArray()->setColor(0, zuVec4f{0.3f, 0.2f, 0.1f, 0.5f});
    a->getVertexArray()->setColor(1, zuVec4f{0.6f, 0.2f, 0.1f, 0.5f});
    // The same array under a second attribute and a second node.
    zuSmartPointer<zuGeometryAttr> twin = make<zuGeometryAttr1_5>();
    // The array is now reached three times: through `a` and `twin` below `g1`, and through `twin`
    // again below `g2`. Scaling at each visit would push red from 0.3 past 1.0 instead of to 0.6.
    twin->setVertexArray(a->getVertexArray());
    zuSmartPointer<zuGeometry> g1 = make<zuGeometry>("g1"), g2 = make<zuGeometry>("g2");
    g1->addGeometryAttr(a);
    g1->addGeometryAttr(twin);
    g2->addGeometryAttr(twin);
    zuSmartPointer<zuGroup> root = make<zuGroup>("root");
    root->appendChild(g1);
    root->appendChild(g2);
    runPass<zuScalePerVertexColors>("scaleFactor = 2.0\n", root);
    const zuVec4f c0 = a->getVertexArray()->getColorVec4(0);
    // The tolerance is one step of an 8-bit channel, as the stored colours are rounded.
    EXPECT_NEAR(c0[0], 0.6f, 1.0f / 255);
    EXPECT_NEAR(c0[1], 0.4f, 1.0f / 255);
    EXPECT_NEAR(c0[2], 0.2f, 1.0f / 255);
    // Alpha is left out of the scaling; doubled, it would have become 1.0.
    EXPECT_NEAR(c0[3], 0.5f, 1.0f / 255);
    // Colours are stored with 8 bits a channel: 1.2 is kept as 1.0.
    EXPECT_FLOAT_EQ(a->getVertexArray()->getColorVec4(1)[0], 1.0f);
}

// One parameter set: `name` labels the test, `keys` are the configuration lines that switch
// removals on, and `format` is the vertex format expected afterwards.
struct ComponentCase {
    const char* name;
    const char* keys;
    uint32_t format;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the bytes of
// the struct.
void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.name; }

class RemoveVertexComponent : public testing::TestWithParam<ComponentCase> {};

TEST_P(RemoveVertexComponent, CopiesTheVerticesWithoutTheNamedComponents)
{
    const ComponentCase& c = GetParam();
    const uint32_t full = zuVertexFormat::make(true, true, true, 2);
    zuSmartPointer<zuGeometryAttr> a = attrOf(6, 4.0f, true, full);
    a->getVertexArray()->setUsage(3);
    // Keeps the original array alive after the attribute drops it. The comparisons below need its
    // contents, and while it lives the new array cannot be given the same address.
    zuSmartPointer<zuVertexArray> old(a->getVertexArray());
    zuSmartPointer<zuGeometryAttr> newStyle = make<zuGeometryAttr2>();
    newStyle->configureVertexArray(full, 3);
    zuSmartPointer<zuGeometry> g = make<zuGeometry>("g");
    g->addGeometryAttr(a);
    g->addGeometryAttr(newStyle);
    runPass<zuRemoveVertexComponent>(c.keys, g);
    const zuVertexArray* made = a->getVertexArray();
    // A new array is expected even in the "AllOff" case, where no component is removed and the
    // format stays the same.
    ASSERT_NE(made, old.get());
    EXPECT_EQ(made->getFormat(), c.format);
    EXPECT_EQ(made->getVertexCount(), 6);
    EXPECT_EQ(made->getUsage(), 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(made->getPosition(i), old->getPosition(i));
        // Without texture sets the new array is expected to answer a default `zuVec2f{}`. Only set
        // 0 is compared, since `attrOf` fills no other.
        EXPECT_EQ(made->getTextureCoord(0, i),
                  zuVertexFormat(c.format).getTextureSetCount() ? old->getTextureCoord(0, i) : zuVec2f{});
    }
    // Only old-style attributes are rewritten.
    EXPECT_EQ(newStyle->getVertexFormat(), full);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RemoveVertexComponent,
    testing::Values(ComponentCase{"AllOff", "", zuVertexFormat::make(true, true, true, 2)},
                    ComponentCase{"Normals", "normal = true\n", zuVertexFormat::make(true, false, true, 2)},
                    ComponentCase{"Colors", "color = true\n", zuVertexFormat::make(true, true, false, 2)},
                    ComponentCase{"Textures", "texture = true\n", zuVertexFormat::make(true, true, true, 0)},
                    ComponentCase{"All", "normal = true\ncolor = true\ntexture = true\n",
                                  zuVertexFormat::make(true, false, false, 0)}),
    [](const testing::TestParamInfo<ComponentCase>& i) { return std::string(i.param.name); });

// The positions an attribute draws, through its indices.
std::vector<zuVec3f> drawn(const zuGeometryAttr* a)
{
    // Needs an attribute with an index array. The order and repetition of the indices are kept, so
    // two results are equal only when the same corners are drawn in the same order.
    std::vector<zuVec3f> v;
    for (int i = 0; i < a->getIndexArray()->getCount(); ++i)
        v.push_back(a->getVertexArray()->getPosition(int(a->getIndexArray()->get(i))));
    return v;
}

TEST(GatherVertexArray, SharesArraysOfAtMost65536VerticesWithRaisedIndices)
{
    // All three together hold 90000 vertices, too many for one array. The second fits with the
    // first (60000) or with the third (50000), while the first and third do not fit together
    // (70000). Either pairing gives two arrays.
    zuSmartPointer<zuGeometryAttr> attrs[] = {attrOf(40000, 1.0f), attrOf(20000, 2.0f), attrOf(30000, 3.0f)};
    std::vector<std::vector<zuVec3f>> before;
    zuSmartPointer<zuGeometry> g = make<zuGeometry>("g");
    for (auto& a : attrs) {
        // Must be recorded before the pass runs, because `drawn` reads the attribute's current
        // arrays.
        before.push_back(drawn(a));
        g->addGeometryAttr(a);
    }
    runPass<zuGatherVertexArray>("", g);
    std::set<const zuVertexArray*> arrays;
    int raised = 0;
    for (int k = 0; k < 3; ++k) {
        const zuVertexArray* va = attrs[k]->getVertexArray();
        arrays.insert(va);
        EXPECT_LE(va->getVertexCount(), 65536);
        EXPECT_EQ(drawn(attrs[k]), before[size_t(k)]) << k;
        // Every index array starts at 0, so a first index other than 0 shows that the attribute's
        // vertices were placed behind another's.
        raised += attrs[k]->getIndexArray()->get(0) != 0;
    }
    // Two arrays come out; one attribute's indices were raised.
    EXPECT_EQ(arrays.size(), 2u);
    EXPECT_EQ(raised, 1);
}

TEST(GatherVertexArray, UnindexedAttributeIsIndexedFirstAndBadIndicesAreRefused)
{
    zuSmartPointer<zuGeometryAttr> indexed = attrOf(6, 1.0f);
    zuSmartPointer<zuGeometryAttr> unindexed = attrOf(6, 2.0f, false);
    // Two equal triangles: welded to three vertices.
    for (int i = 3; i < 6; ++i)
        unindexed->getVertexArray()->setPosition(i, zuVec3f{2.0f, float(i - 3), 0.0f});
    zuSmartPointer<zuGeometryAttr> bad = attrOf(3, 3.0f);
    // With three vertices the valid indices are 0 to 2.
    bad->getIndexArray()->set(2, 7);
    zuSmartPointer<zuVertexArray> badArray(bad->getVertexArray());
    zuSmartPointer<zuGeometry> g = make<zuGeometry>("g");
    g->addGeometryAttr(indexed);
    g->addGeometryAttr(unindexed);
    g->addGeometryAttr(bad);
    const std::string out = runPass<zuGatherVertexArray>("", g);
    // Stops the test here if no index array was made, since `drawn` below would dereference it.
    ASSERT_NE(unindexed->getIndexArray(), nullptr);
    EXPECT_EQ(unindexed->getVertexArray(), indexed->getVertexArray());
    // Six vertices of `indexed` plus three welded ones; the refused attribute adds none.
    EXPECT_EQ(indexed->getVertexArray()->getVertexCount(), 9);
    std::vector<zuVec3f> expected;
    // Welding must not change what is drawn: the y values still run 0, 1, 2, 0, 1, 2.
    for (int i = 0; i < 6; ++i) expected.push_back(zuVec3f{2.0f, float(i % 3), 0.0f});
    EXPECT_EQ(drawn(unindexed), expected);
    // The refused attribute keeps its own array, and its presence does not stop the other two from
    // being gathered.
    EXPECT_EQ(bad->getVertexArray(), badArray.get());
    EXPECT_NE(out.find("an index of an attribute reaches past its 3 vertices"), std::string::npos) << out;
}

TEST(ConvertGeometryAttr, OldStyleAttributesBecomeNewStyleAtTheirIndex)
{
    zuSmartPointer<zuGeometryAttr> old = attrOf(6, 1.0f);
    // Type, count and start offset differ from what `attrOf` set up, so the checks below show that
    // they are carried over. The count of 2 matches the two lengths appended next.
    old->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP, 2, 1);
    zuSmartPointer<Qel::Gfx::zuPrimLengthArray> lengths = make<Qel::Gfx::zuPrimLengthArray>();
    lengths->append({3, 2});
    old->setPrimitiveLengths(lengths);
    zuSmartPointer<zuGeometryAttr> already = make<zuGeometryAttr2>();
    already->configureVertexArray(zuVertexFormat::make(true, false, false), 3);
    // Old-style but without a vertex array: the pass is expected to leave this very object in
    // place.
    zuSmartPointer<zuGeometryAttr> empty = make<zuGeometryAttr1_5>();
    zuSmartPointer<zuGeometry> g = make<zuGeometry>("g");
    g->addGeometryAttr(already);
    g->addGeometryAttr(old);
    g->addGeometryAttr(empty);
    runPass<zuConvertGeometryAttr>("", g);
    EXPECT_EQ(g->getGeometryAttr(0), already.get());
    EXPECT_EQ(g->getGeometryAttr(2), empty.get());
    // The converted attribute takes slot 1, between the two untouched ones. `old` is still held
    // here, so its data can be compared.
    auto* made = zuGeometryAttr2::dynamicCast(g->getGeometryAttr(1));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(Qel::Gfx::zuVertexArray2::dynamicCast(made->getVertexArray()), nullptr);
    EXPECT_EQ(made->getVertexArray()->getFormat(), old->getVertexFormat());
    // The index array and the primitive lengths are shared with the old attribute, as the pointer
    // comparisons show; the vertices are copied into a new `zuVertexArray2`.
    EXPECT_EQ(made->getIndexArray(), old->getIndexArray());
    EXPECT_EQ(made->getPrimitiveType(), Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP);
    EXPECT_EQ(made->getPrimitiveCount(), 2);
    EXPECT_EQ(made->getStartOffset(), 1);
    EXPECT_EQ(made->getPrimitiveLengths(), lengths.get());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(made->getVertexArray()->getPosition(i), old->getVertexArray()->getPosition(i));
        EXPECT_EQ(made->getVertexArray()->getTextureCoord(0, i),
                  old->getVertexArray()->getTextureCoord(0, i));
    }
}

} // namespace
} // namespace exttest
