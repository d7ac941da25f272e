// Render attributes: field tables and defaults, copies, files, units and
// defaults per capability, geometry queries, and what the recording visual
// context writes down.
#include <zucore/zuAttr.h>
#include "../zub_roundtrip.h"
#include <zucore/zuReport.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Attrs;
using namespace Qel::Gfx;
using Qel::Math::zuAABox;
using Qel::Math::zuRay;

namespace {

// Swallows reports while a test provokes a failure on purpose.
int quiet(int, const char*) { return 0; }

// Each row makes a fresh instance through its metaobject and compares one field's text, so a
// changed default shows up as a changed string.
TEST(AttrFields, DefaultsTable)
{
    struct Case {
        // A pointer to the getter, not its result, so the metaobject is fetched when the row runs.
        zuMetaObject* (*meta)();
        const char* field;
        const char* text;
    };
    // The text is what the field itself writes: some enum fields give a symbolic name, others such
    // as _type or _face a plain number. The stencil mask must read 4294967295, all 32 bits set,
    // and not -1.
    const Case cases[] = {
        {&zuColorAttr::getClassMetaSafe, "_color", "1 1 1 1"},
        {&zuMaterialAttr::getClassMetaSafe, "_diffuse", "0.8 0.8 0.8 1"},
        {&zuMaterialAttr::getClassMetaSafe, "_ambient", "0.2 0.2 0.2 1"},
        {&zuLightAttr::getClassMetaSafe, "_type", "1"},
        {&zuLightAttr::getClassMetaSafe, "_direction", "0 0 -1"},
        {&zuLightAttr::getClassMetaSafe, "_attenuation", "1 0 0"},
        {&zuLightAttr::getClassMetaSafe, "_cutoff", "180"},
        {&zuLightStateAttr::getClassMetaSafe, "_enabled", "true"},
        {&zuBlendFunctionAttr::getClassMetaSafe, "_source", "ZU_GFX_BLEND_ONE"},
        {&zuBlendFunctionAttr::getClassMetaSafe, "_destination", "ZU_GFX_BLEND_ZERO"},
        {&zuTextureAttr::getClassMetaSafe, "_minFilter", "ZU_GFX_TEXTURE_FILTER_LINEAR"},
        {&zuTextureAttr::getClassMetaSafe, "_wrapS", "1"},
        {&zuGeometryAttr::getClassMetaSafe, "_primitiveType", "ZU_GFX_DRAW_TRIANGLES"},
        {&zuCullFaceAttr::getClassMetaSafe, "_face", "1"},
        {&zuCullFaceAttr::getClassMetaSafe, "_state", "true"},
        {&zuClearAttr::getClassMetaSafe, "_depth", "1"},
        {&zuShadeModelAttr::getClassMetaSafe, "_model", "1"},
        {&zuTextureMatrixAttr::getClassMetaSafe, "_coordCount", "2"},
        {&zuVertexBlendMatrixAttr::getClassMetaSafe, "_unit", "1"},
        {&zuModelViewMatrixAttr::getClassMetaSafe, "_m", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {&zuStencilFunctionAttr::getClassMetaSafe, "_mask", "4294967295"},
    };
    for (const Case& c : cases) {
        zuMetaObject* m = c.meta();
        // Names the class and field in a failure, since all rows share the same check.
        SCOPED_TRACE(std::string(m->getName()) + "." + c.field);
        zuSmartPointer<zuObject> o = m->createInstanceRef();
        zuMetaField* f = m->getMetaField(c.field);
        // An assertion, because the next line uses the field; one unknown field name ends the
        // whole table.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getAsText(o), c.text);
    }
}

// Follows one light through copying, comparing, placing in the world and the two kinds of reset,
// then sets enum fields by text and compares shallow with deep copies.
TEST(AttrFields, SetCopyCompareReset)
{
    zuSmartPointer<zuLightAttr> l = zuAdopt(zuLightAttr::_instantiate());
    l->setType(zuLightAttr::kSpot);
    l->setPosition({1, 2, 3});
    l->setCutoff(30);
    l->setWorldPosition({9, 9, 9}); // run-time: not part of likeness or files
    zuSmartPointer<zuObject> c = l->createCopyRef();
    auto* copy = static_cast<zuLightAttr*>(c.get());
    EXPECT_EQ(copy->getType(), zuLightAttr::kSpot);
    EXPECT_EQ(copy->getPosition(), Qel::Math::zuVec3f(1, 2, 3));
    // The copy is alike although the original was given a world position. One changed field, the
    // cutoff going from 30 to 31, is enough to end the likeness below.
    EXPECT_TRUE(copy->isAlikeShallow(l));
    copy->setCutoff(31);
    EXPECT_FALSE(copy->isAlikeShallow(l));
    zuMatrix44f place;
    // The quarter turn about z takes the position (1, 2, 3) to (-2, 1, 3), and the translation by
    // 10 in x then makes it (8, 1, 3).
    place.makeRotation(90, {0, 0, 1});
    place.setTranslation(10, 0, 0);
    // Length 2 on purpose: the turn gives (0, 2, 0), but the world direction is expected as (0, 1,
    // 0), so updateWorld must normalise it and leave the translation out.
    l->setDirection({2, 0, 0});
    l->updateWorld(place);
    EXPECT_TRUE(l->getWorldPosition().equals({8, 1, 3}, 1e-5f));
    EXPECT_TRUE(l->getWorldDirection().equals({0, 1, 0}, 1e-6f));
    // reset releases device state only; resetFields gives the defaults back.
    l->reset();
    // The spot type survives reset, which shows that the fields were not touched; after
    // resetFields the type and the cutoff are back at the values in the defaults table.
    EXPECT_EQ(l->getType(), zuLightAttr::kSpot);
    l->resetFields();
    EXPECT_EQ(l->getType(), zuLightAttr::kPoint);
    EXPECT_EQ(l->getCutoff(), 180.0f);

    // Values by field name, as scripts and data pumps set them.
    zuSmartPointer<zuBlendFunctionAttr> b = zuAdopt(zuBlendFunctionAttr::_instantiate());
    ASSERT_TRUE(zuBlendFunctionAttr::k_source->setFromText(b, "ZU_GFX_BLEND_SRC_ALPHA"));
    // Enum fields take a number as well as a name: 5 must land on the same value as
    // ZU_GFX_BLEND_ONE_MINUS_SRC_ALPHA.
    ASSERT_TRUE(zuBlendFunctionAttr::k_destination->setFromText(b, "5"));
    EXPECT_EQ(b->getSource(), ZU_GFX_BLEND_SRC_ALPHA);
    EXPECT_EQ(b->getDestination(), ZU_GFX_BLEND_ONE_MINUS_SRC_ALPHA);

    // A shallow copy shares referenced objects, a deep copy copies them.
    zuSmartPointer<zuTextureAttr> t = zuAdopt(zuTextureAttr::_instantiate());
    zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiate());
    bind->setTexture(t);
    bind->setUnit(2);
    zuSmartPointer<zuObject> shallow = bind->createCopyRef(kCopyShallow);
    zuSmartPointer<zuObject> deep = bind->createCopyRef(kCopyDeep);
    // Pointers are compared here, not contents: the shallow copy refers to the very same texture,
    // while the deep copy has one of its own and still carries the plain unit value.
    EXPECT_EQ(static_cast<zuTextureBindAttr*>(shallow.get())->getTexture(), t.get());
    EXPECT_NE(static_cast<zuTextureBindAttr*>(deep.get())->getTexture(), t.get());
    EXPECT_EQ(static_cast<zuTextureBindAttr*>(deep.get())->getUnit(), 2);
}

// Builds one display list holding a cube texture, a geometry and a blend matrix list, writes it to
// bytes, reads it back and checks a telling value in each part. Shared references, arrays and
// matrices all have to survive.
TEST(AttrFields, GraphOfAttributesRoundTripsThroughZub)
{
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    const uint8_t px[4] = {1, 2, 3, 4};
    // One pixel of four bytes, the smallest image that still has data to store.
    img->loadBuffer(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 1, 1, px);
    img->setName("pixel");
    zuSmartPointer<zuTextureCubeAttr> cube = zuAdopt(zuTextureCubeAttr::_instantiate());
    cube->setImage(img, 0);
    cube->setCubeImage(zuTextureCubeAttr::kUp, img); // shared
    cube->setMapping(2);
    zuSmartPointer<zuGeometryAttr> g = zuAdopt(zuGeometryAttr::_instantiate());
    g->configureVertexArray(zuVertexFormat::make(true, false, false), 3);
    // The last vertex and the first index get values that an array of zeros would not show by
    // chance.
    g->getVertexArray()->setPosition(2, {1, 1, 1});
    g->configureIndexArray(3);
    g->getIndexArray()->set(0, 2);
    g->setPrimitive(ZU_GFX_DRAW_TRIANGLES, 1);
    zuSmartPointer<zuDisplayListAttr> dl = zuAdopt(zuDisplayListAttr::_instantiate());
    dl->append(cube);
    dl->append(g);
    zuSmartPointer<zuVertexBlendMatrixListAttr> vb = zuAdopt(zuVertexBlendMatrixListAttr::_instantiate());
    vb->setMatrixCount(2);
    // The second matrix is the one changed, so the check after reading also proves that the order
    // within the list was kept.
    vb->getMatrixPointer(1)->makeTranslation(0, 5, 0);
    dl->append(vb);

    // The display list is the sole root handed over; the writer has to find everything else by
    // following references.
    zuSmartPointer<zuZUBFile> r = zutest::zubRead(zutest::zubBytes({dl}), zuAttr::getClassMeta());
    // Checked before getRoot(0) is used, and the reader's own error text is added to a failure.
    ASSERT_EQ(r->getRootCount(), 1) << r->getLastError();
    auto* back = zuDisplayListAttr::dynamicCast(r->getRoot(0));
    ASSERT_NE(back, nullptr);
    // The children are fetched by position below, so both their number and their order matter.
    ASSERT_EQ(back->getCount(), 3);
    auto* cb = zuTextureCubeAttr::dynamicCast(back->get(0));
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->getMapping(), 2);
    // Both slots must hold the same pointer. Two images with equal pixels would fail here, since
    // sharing is what is being tested.
    EXPECT_EQ(cb->getImage(0), cb->getCubeImage(zuTextureCubeAttr::kUp)); // still one image
    EXPECT_STREQ(cb->getImage(0)->getName(), "pixel");
    auto* gb = zuGeometryAttr::dynamicCast(back->get(1));
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(gb->getVertexArray()->getPosition(2), Qel::Math::zuVec3f(1, 1, 1));
    EXPECT_EQ(gb->getIndexArray()->get(0), 2u);
    auto* vbb = zuVertexBlendMatrixListAttr::dynamicCast(back->get(2));
    ASSERT_NE(vbb, nullptr);
    EXPECT_EQ(vbb->getMatrixCount(), 2);
    EXPECT_EQ(vbb->getMatrixPointer(1)->getTranslation(), Qel::Math::zuVec3f(0, 5, 0));
}

// Unit counts come from the capabilities passed in, so the test changes those first and then asks
// for the count of each attribute type.
TEST(AttrUnits, CountsFollowTheCapabilities)
{
    zuSmartPointer<zuCapabilityManager> caps = zuAdopt(zuCapabilityManager::_instantiate());
    EXPECT_EQ(caps->query(zuCapabilityManager::kTextureStages), 4);
    // An id that is not known returns the caller's fallback, here -7.
    EXPECT_EQ(caps->query(99, -7), -7);
    // Raised from the default 4 to 8, so a count that ignored the passed capabilities would show
    // up as 4 in the texture rows below.
    caps->setCapability(zuCapabilityManager::kTextureStages, 8);
    caps->setCapability(zuCapabilityManager::kCubeTextures, 0);
    EXPECT_FALSE(caps->isSupported(zuCapabilityManager::kCubeTextures));

    zuSmartPointer<zuAttrDefaultManager> defaults = zuAdopt(zuAttrDefaultManager::_instantiate());
    struct Case {
        zuMetaObject* type;
        int units;
    };
    // The three texture types follow the 8 stages set above, and the blend matrix type has 9
    // units. A type without units counts 1, and a class that is not an attribute counts 0.
    const Case cases[] = {
        {zuTextureBindAttr::getClassMetaSafe(), 8},  {zuTextureCoordSourceAttr::getClassMetaSafe(), 8},
        {zuTextureStateAttr::getClassMetaSafe(), 8}, {zuVertexBlendMatrixAttr::getClassMetaSafe(), 9},
        {zuColorAttr::getClassMetaSafe(), 1},        {zuImage::getClassMetaSafe(), 0}, // not an attribute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->getName());
        EXPECT_EQ(defaults->getUnitCount(c.type, caps), c.units);
    }
    // Defaults are held per type and unit: asking twice for unit 3 gives the same object, already
    // set to that unit, while unit 0 has another one.
    zuAttr* d3 = defaults->getDefaultAttr(zuTextureBindAttr::getClassMeta(), 3);
    ASSERT_NE(d3, nullptr);
    EXPECT_EQ(d3->getUnit(), 3);
    EXPECT_EQ(defaults->getDefaultAttr(zuTextureBindAttr::getClassMeta(), 3), d3); // kept
    EXPECT_NE(defaults->getDefaultAttr(zuTextureBindAttr::getClassMeta(), 0), d3);
}

// Runs one vertex array first as a strip and then as an indexed list, checking triangle corners,
// bounds and ray hits, and last transforms it. The vertices are shared by all steps, so the order
// of the steps matters.
TEST(Geometry, StripsIndicesBoundsAndRays)
{
    // A strip of 4 vertices: two triangles making the unit square in z = 0.
    zuSmartPointer<zuGeometryAttr> g = zuAdopt(zuGeometryAttr::_instantiate());
    ASSERT_TRUE(g->configureVertexArray(zuVertexFormat::make(true, true, false), 5));
    zuVertexArray* va = g->getVertexArray();
    // The fifth point lies far off and outside the strip, so any bounds that include it are easy
    // to spot.
    const Qel::Math::zuVec3f pts[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {50, 50, 50}};
    for (int i = 0; i < 5; ++i) {
        va->setPosition(i, pts[i]);
        va->setNormal(i, {0, 0, 1});
    }
    // The count is the number of strips, not of triangles. The length array gives this one strip 4
    // vertices, and 4 - 2 = 2 triangles.
    g->setPrimitive(ZU_GFX_DRAW_TRIANGLE_STRIP, 1);
    zuSmartPointer<zuPrimLengthArray> lengths = zuAdopt(zuPrimLengthArray::_instantiate());
    lengths->append(4);
    g->setPrimitiveLengths(lengths);
    EXPECT_EQ(g->getTriangleCount(), 2);
    int c[3];
    // Triangle 1 spans vertices 1, 2 and 3. Taken in that order its normal would point to -z; as
    // (3, 2, 1) it faces +z like triangle 0.
    ASSERT_TRUE(g->getTriangle(1, c));
    EXPECT_EQ(c[0], 3); // odd triangle turned: (3, 2, 1) keeps the winding
    EXPECT_EQ(c[1], 2);
    EXPECT_EQ(c[2], 1);

    Qel::Math::zuVec3f mn, mx;
    ASSERT_TRUE(g->getMinMax(mn, mx)); // vertex 4 is not used
    // With vertex 4 counted in, the maximum would be 50 on each axis.
    EXPECT_EQ(mx, Qel::Math::zuVec3f(1, 1, 0));
    zuSmartPointer<zuAABox> box = zuAdopt(zuAABox::_instantiate());
    g->getBoundingBox(box);
    EXPECT_EQ(box->getMin(), Qel::Math::zuVec3f(0, 0, 0));

    zuSmartPointer<zuRay> ray = zuAdopt(zuRay::_instantiate());
    // At x = y = 0.75 the sum of 1.5 lies beyond the diagonal x + y = 1, so the ray misses
    // triangle 0 and hits triangle 1. It starts at z = 5 and meets z = 0 after 5 of its 10 units.
    ray->set({0.75f, 0.75f, 5}, {0, 0, -1}, 10);
    float d = 0;
    // The return value is the index of the triangle hit, or -1 for none. The ray comes down on the
    // front side, so asking for back sides alone finds nothing.
    EXPECT_EQ(g->intersectRay(ray, zuRay::ISET_FRONT, &d), 1);
    EXPECT_FLOAT_EQ(d, 5);
    EXPECT_EQ(g->intersectRay(ray, zuRay::ISET_BACK), -1);

    // Indexed triangle list over the same vertices, from offset 3.
    g->setPrimitiveLengths(nullptr);
    ASSERT_TRUE(g->configureIndexArray(6));
    // The nines are fillers that the loop turns into index 0. They come before the offset of 3, so
    // the one triangle drawn is (0, 1, 4).
    const int idx[6] = {9, 9, 9, 0, 1, 4};
    for (int i = 0; i < 6; ++i) g->getIndexArray()->set(i, uint32_t(idx[i] == 9 ? 0 : idx[i]));
    g->setPrimitive(ZU_GFX_DRAW_TRIANGLES, 1, 3);
    ASSERT_TRUE(g->getMinMax(mn, mx));
    // Vertex 4 is now used, so the bounds reach out to 50, the opposite of the strip case.
    EXPECT_EQ(mx, Qel::Math::zuVec3f(50, 50, 50));

    // A transform moves positions as points and keeps normals unit length.
    zuMatrix44f m;
    m.makeScale(2, 2, 2);
    // Set after makeScale, so the matrix holds both. Vertex 1 goes from x = 1 to 1 * 2 + 1 = 3,
    // while a normal that was merely scaled would end up with length 2.
    m.setTranslation(1, 0, 0);
    g->transformVertices(m);
    EXPECT_EQ(va->getPosition(1), Qel::Math::zuVec3f(3, 0, 0));
    EXPECT_TRUE(va->getNormal(1).equals({0, 0, 1}, 1e-6f));
    // Primitive counts beyond the data are clamped, not read past the end.
    g->setPrimitive(ZU_GFX_DRAW_TRIANGLES, 100, 0);
    // Six indices from offset 0 hold 6 / 3 = 2 triangles, whatever count was asked for. The filler
    // triangle, with three equal corners, is counted too.
    EXPECT_EQ(g->getTriangleCount(), 2);
}

// Counts, lengths and offsets as a file may hold them, up to the ends of
// an int: the vertices used and the triangles stay within the six vertices
// there are, and every triangle's corners name them.
struct CountCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    int type;
    int count;
    int start;
    // Left empty, no length array is attached at all, which is a case of its own for strips.
    std::vector<int> lengths;
    // The expected number of vertices in use, after the counts have been cut down to the six there
    // are.
    int used;
    int triangles;
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class GeometryCounts : public ::testing::TestWithParam<CountCase> {};

// Sets the case's numbers on a geometry with six vertices and compares the used vertices and
// triangles. It then walks the triangles to make sure that each corner can index the array.
TEST_P(GeometryCounts, StayWithinTheVerticesThereAre)
{
    const CountCase& c = GetParam();
    zuSmartPointer<zuGeometryAttr> g = zuAdopt(zuGeometryAttr::_instantiate());
    ASSERT_TRUE(g->configureVertexArray(zuVertexFormat::make(true, false, false), 6));
    g->setPrimitive(c.type, c.count, c.start);
    // Skipped for cases without lengths, so the geometry is tested with no array, not with an
    // empty one.
    if (!c.lengths.empty()) {
        zuSmartPointer<zuPrimLengthArray> lengths = zuAdopt(zuPrimLengthArray::_instantiate());
        for (int l : c.lengths) lengths->append(l);
        g->setPrimitiveLengths(lengths);
    }
    EXPECT_EQ(g->getUsedVertexCount(), c.used);
    EXPECT_EQ(g->getTriangleCount(), c.triangles);
    // The loop trusts the count just checked; if that were too high, the assertion inside stops at
    // the first triangle that cannot be fetched.
    for (int t = 0; t < g->getTriangleCount(); ++t) {
        int corners[3];
        ASSERT_TRUE(g->getTriangle(t, corners)) << t;
        for (int k : corners) EXPECT_TRUE(k >= 0 && k < 6) << k;
    }
    Qel::Math::zuVec3f mn, mx;
    // Bounds exist just when some vertex is used; with none, getMinMax has to return false.
    EXPECT_EQ(g->getMinMax(mn, mx), c.used > 0);
}

constexpr int kMostInt = 2147483647;
// Written as a subtraction because 2147483648 does not fit an int, so its negation would not be an
// int constant.
constexpr int kLeastInt = -kMostInt - 1;

// With six vertices a list gives 6 / 3 = 2 triangles and a single strip 6 - 2 = 4. Of two huge
// strip lengths, the first uses up all six and the second gets nothing; adding them as ints would
// overflow. A negative length counts as nothing, so {least, 4} leaves 4 vertices and 2 triangles.
// Lines and points use vertices but make no triangles. Starts at either end of the int range leave
// nothing to draw.
INSTANTIATE_TEST_SUITE_P(
    Hostile, GeometryCounts,
    ::testing::Values(
        CountCase{"triangles_most_count", ZU_GFX_DRAW_TRIANGLES, kMostInt, 0, {}, 6, 2},
        CountCase{"lines_most_count", 1, kMostInt, 0, {}, 6, 0},
        CountCase{"points_most_count", 0, kMostInt, 0, {}, 6, 0},
        CountCase{"strip_most_count_without_lengths", ZU_GFX_DRAW_TRIANGLE_STRIP, kMostInt, 0, {}, 6, 4},
        CountCase{"strip_most_lengths", ZU_GFX_DRAW_TRIANGLE_STRIP, 2, 0, {kMostInt, kMostInt}, 6, 4},
        CountCase{"strip_least_length_first", ZU_GFX_DRAW_TRIANGLE_STRIP, 2, 0, {kLeastInt, 4}, 4, 2},
        CountCase{"triangles_least_start", ZU_GFX_DRAW_TRIANGLES, 2, kLeastInt, {}, 0, 0},
        CountCase{"triangles_most_start", ZU_GFX_DRAW_TRIANGLES, 2, kMostInt, {}, 0, 0},
        CountCase{"triangles_negative_count", ZU_GFX_DRAW_TRIANGLES, -5, 0, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The blend is 0.5 * (0, 2, 0) + 0.25 * (4, 0, 0) = (1, 1, 0), with the base vertex adding
// nothing.
TEST(Geometry, MorphTargetsBlend)
{
    uint32_t f = zuVertexFormat::make(true, false, false);
    zuSmartPointer<zuVertexArray> base = zuAdopt(zuVertexArray::create(f, 1));
    zuSmartPointer<zuVertexArray> up = zuAdopt(zuVertexArray::create(f, 1));
    zuSmartPointer<zuVertexArray> right = zuAdopt(zuVertexArray::create(f, 1));
    up->setPosition(0, {0, 2, 0});
    right->setPosition(0, {4, 0, 0});
    zuSmartPointer<zuMorphedGeometryAttr> m = zuAdopt(zuMorphedGeometryAttr::_instantiate());
    m->setBaseArray(base);
    m->appendMorphTarget(0.5f, up);
    m->appendMorphTarget(0.25f, right);
    ASSERT_TRUE(m->update());
    EXPECT_EQ(m->getVertexArray()->getPosition(0), Qel::Math::zuVec3f(1, 1, 0));
    // Two vertices against the base's one: the arrays cannot be blended vertex by vertex, so
    // update must return false.
    zuSmartPointer<zuVertexArray> wrong = zuAdopt(zuVertexArray::create(f, 2));
    m->appendMorphTarget(1, wrong);
    // The handler is shared by the whole program, so the old one goes back right after. The check
    // between is an EXPECT, which carries on after a failure and so lets the restore run.
    zuReportHandler old = zuSetReportHandler(&quiet);
    EXPECT_FALSE(m->update());
    zuSetReportHandler(old);
}

// Here targets are offsets added to a base list, each scaled by its weight, and the results land
// in the vertex array of the attached geometry.
TEST(Geometry, DenseMorphDataBlendIntoTheGeometry)
{
    // Two vertices, positions and normals; one target list per data that
    // does not fit is left out.
    zuSmartPointer<zuGeometryAttr> geometry = zuAdopt(zuGeometryAttr2::_instantiate());
    geometry->configureVertexArray(zuVertexFormat::make(true, true, false), 2);
    zuSmartPointer<zuVector3MorphData> positions = zuAdopt(zuVector3MorphData::_instantiate());
    zuSmartPointer<zuVector3MorphData> normals = zuAdopt(zuVector3MorphData::_instantiate());
    positions->setCount(2);
    normals->setCount(2);
    // Marks this data as normals; without it there would be nothing to tell its vectors from the
    // positions.
    normals->setNormalData(true);
    positions->getBaseList()->append({{0, 0, 0}, {1, 0, 0}});
    normals->getBaseList()->append({{0, 0, 1}, {0, 0, 1}});
    auto list = [](std::initializer_list<Qel::Math::zuVec3f> v) {
        zuSmartPointer<Qel::Math::zuVec3fList> l = zuAdopt(Qel::Math::zuVec3fList::_instantiate());
        l->append(v);
        return l;
    };
    positions->appendTarget(list({{0, 2, 0}, {0, 0, 0}}));
    // One vector where the count is 2, so this target has to be left out. Applied with its weight
    // of 1 it would move vertex 0 by 4 in x.
    positions->appendTarget(list({{4, 0, 0}}));
    // The normals have no second target, so the second morph entry finds nothing to add here.
    normals->appendTarget(list({{0, 0, 0}, {2, 0, -2}}));
    zuSmartPointer<zuMorphedGeometryAttr> m = zuAdopt(zuMorphedGeometryAttr::_instantiate());
    m->setGeometry(geometry);
    m->appendMorphData(positions);
    m->appendMorphData(normals);
    m->setMorphListCount(2);
    // Entry 0 pairs weight 0.5 with target 0, and entry 1 pairs weight 1 with target 1.
    m->setMorphListEntry(0, 0.5f, 0);
    m->setMorphListEntry(1, 1.0f, 1);
    ASSERT_TRUE(m->update());
    // Vertex 0 is (0, 0, 0) + 0.5 * (0, 2, 0). Vertex 1 has a zero offset and keeps its base
    // position.
    EXPECT_EQ(geometry->getVertexArray()->getPosition(0), Qel::Math::zuVec3f(0, 1, 0));
    EXPECT_EQ(geometry->getVertexArray()->getPosition(1), Qel::Math::zuVec3f(1, 0, 0));
    // The base (0, 0, 1) plus 0.5 * (2, 0, -2) gives (1, 0, 0).
    EXPECT_EQ(geometry->getVertexArray()->getNormal(1), Qel::Math::zuVec3f(1, 0, 0));
}

TEST(VertexArray2Helper, BuildsANewStyleArrayFromOtherArrays)
{
    // Positions, colours and one set of texture coordinates, but no normals. The source below has
    // normals as well, so copyVertex must cope with formats that differ.
    const uint32_t f = zuVertexFormat::make(true, false, true, 1);
    zuSmartPointer<zuVertexArray> source =
        zuAdopt(zuVertexArray::create(zuVertexFormat::make(true, true, true, 1), 3));
    // The x position, the colour's low byte and the second texture coordinate all carry the vertex
    // number, so a mixed-up copy shows at once.
    for (int i = 0; i < 3; ++i) {
        source->setPosition(i, {float(i), 1, 2});
        source->setNormal(i, {0, 0, 1});
        source->setColor(i, 0xFF102030u + uint32_t(i));
        source->setTextureCoord(0, i, {0.5f, float(i)});
    }
    zuVertexArray2Helper helper;
    ASSERT_TRUE(helper.configure(f, 2, 5));
    // The destination comes first, then the source array and its vertex. Vertex 0 is taken from
    // source vertex 2 and vertex 1 from source vertex 0, so the order is crossed.
    helper.copyVertex(0, source, 2);
    helper.copyVertex(1, source, 0);
    helper.copyVertex(2, source, 0);  // outside: ignored
    helper.copyVertex(1, source, -1); // outside: ignored
    zuVertexArray2* made = helper.getVertexArray();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getFormat(), f);
    EXPECT_EQ(made->getUsage(), 5);
    EXPECT_EQ(made->getPosition(0), Qel::Math::zuVec3f(2, 1, 2));
    // The colour 0xFF102030 plus the source vertex number 2.
    EXPECT_EQ(made->getColor(0), 0xFF102032u);
    EXPECT_EQ(made->getTextureCoord(0, 1), Qel::Math::zuVec2f(0.5f, 0));
    // A failed configure also drops the array built before, so the pointer in made must not be
    // used from here on.
    EXPECT_FALSE(helper.configure(f, -1));
    EXPECT_EQ(helper.getVertexArray(), nullptr);
}

// The outer list holds a, inner and c, and inner holds b and the outer list again. Flattening puts
// b where inner stood and drops the way back, leaving a, b, c.
TEST(DisplayList, FlattenKeepsOrderAndStopsAtCycles)
{
    zuSmartPointer<zuColorAttr> a = zuAdopt(zuColorAttr::_instantiate());
    zuSmartPointer<zuBlendStateAttr> b = zuAdopt(zuBlendStateAttr::_instantiate());
    zuSmartPointer<zuCullFaceAttr> c = zuAdopt(zuCullFaceAttr::_instantiate());
    zuSmartPointer<zuDisplayListAttr> outer = zuAdopt(zuDisplayListAttr::_instantiate());
    zuSmartPointer<zuDisplayListAttr> inner = zuAdopt(zuDisplayListAttr::_instantiate());
    inner->append(b);
    inner->append(outer); // a cycle
    outer->append(a);
    outer->append(inner);
    outer->append(c);
    // Works in place on the outer list. Without a stop at lists already being walked, it would go
    // round from outer to inner for ever.
    outer->flatten();
    ASSERT_EQ(outer->getCount(), 3);
    EXPECT_EQ(outer->get(0), a.get());
    EXPECT_EQ(outer->get(1), b.get());
    EXPECT_EQ(outer->get(2), c.get());
    inner->removeAll(); // break the cycle for the release
}

// Draws a display list of four attributes into the recording context and compares the whole log,
// so a changed order, format or number fails here. The state kept by the context is checked
// afterwards.
TEST(VisualContext, RecordsAttributesDrawsAndClears)
{
    zuSmartPointer<zuVisualContext> vc = zuAdopt(zuVisualContext::_instantiate());
    // A new context has a window size, clear depth and capabilities of its own before anything is
    // drawn.
    EXPECT_EQ(vc->getWindowWidth(), 640);
    EXPECT_EQ(vc->getClearDepth(), 1.0f);
    EXPECT_EQ(vc->queryCapability(zuCapabilityManager::kTextureStages), 4);

    zuSmartPointer<zuClearAttr> clear = zuAdopt(zuClearAttr::_instantiate());
    clear->setColor({0, 0, 1, 1});
    clear->setDepth(0.5f);
    zuSmartPointer<zuColorAttr> color = zuAdopt(zuColorAttr::_instantiate());
    color->setColor({1, 0, 0, 1});
    zuSmartPointer<zuTextureAttr> tex = zuAdopt(zuTextureAttr::_instantiate());
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    img->setName("brick");
    tex->setImage(img);
    zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiate());
    bind->setTexture(tex);
    bind->setUnit(1);
    zuSmartPointer<zuGeometryAttr> g = zuAdopt(zuGeometryAttr::_instantiate());
    g->configureVertexArray(zuVertexFormat::make(true, false, false), 6);
    g->setPrimitive(ZU_GFX_DRAW_TRIANGLES, 2);
    zuSmartPointer<zuDisplayListAttr> dl = zuAdopt(zuDisplayListAttr::_instantiate());
    // The order of this list is the order of the log lines.
    for (zuAttr* a : std::initializer_list<zuAttr*>{clear, color, bind, g}) dl->append(a);
    dl->draw(vc);

    // The clear and the draw have lines of their own kind, the other two are logged as applied.
    // The format 0x1 stands for positions alone, and no index array gives indices=0.
    EXPECT_EQ(
        vc->getLog(),
        "clear color=0 0 1 1 depth=0.5\n"
        "apply zuColorAttr unit=0 _color=1,0,0,1\n"
        "apply zuTextureBindAttr unit=1 _texture=zuTextureAttr\n"
        "draw zuGeometryAttr ZU_GFX_DRAW_TRIANGLES primitives=2 offset=0 vertices=6 format=0x1 indices=0\n");
    EXPECT_EQ(vc->getClearColor(), zuVec4f(0, 0, 1, 1));
    // Applied attributes are kept by class and unit. The bind was set to unit 1, so unit 0 still
    // has none.
    EXPECT_EQ(vc->getAppliedAttr(zuTextureBindAttr::getClassMeta(), 1), bind.get());
    EXPECT_EQ(vc->getAppliedAttr(zuTextureBindAttr::getClassMeta(), 0), nullptr);
    EXPECT_EQ(vc->getDrawCount(), 1);
    // Referenced objects appear by class name, which is why the image name "brick" is missing from
    // this text.
    EXPECT_EQ(
        zuVisualContext::describe(tex),
        "zuTextureAttr unit=0 _images=zuImageList _imageSource=0 _minFilter=ZU_GFX_TEXTURE_FILTER_LINEAR "
        "_magFilter=ZU_GFX_TEXTURE_FILTER_LINEAR _wrapS=1 _wrapT=1 _mipmapped=false _mipmapTag=0");
}

// Follows a geometry set through recording, replaying, resetting and adopting render lists, then
// tests the context's own rules for opening, calling and deleting them.
TEST(VisualContext, RenderListsRecordOnceAndReplay)
{
    zuSmartPointer<zuVisualContext> vc = zuAdopt(zuVisualContext::_instantiate());
    zuSmartPointer<zuGeometrySetAttr> set = zuAdopt(zuGeometrySetAttr::_instantiate());
    set->setUsage(1);
    zuSmartPointer<zuGeometryAttr> g = zuAdopt(zuGeometryAttr::_instantiate());
    // No points and no arrays keep the expected draw line short; it is still logged.
    g->setPrimitive(ZU_GFX_DRAW_POINTS, 0);
    set->appendGeometryAttr(g);
    set->draw(vc);
    // The second draw must reuse the list: the log below has one begin and end pair but two calls.
    set->draw(vc);
    const int h = set->getRenderListHandle();
    ASSERT_GT(h, 0);
    const std::string draw =
        "draw zuGeometryAttr ZU_GFX_DRAW_POINTS primitives=0 offset=0 vertices=0 format=0x0 indices=0";
    const std::string n = std::to_string(h);
    // The draw inside the list is logged once while recording and again, indented by two spaces,
    // under each call.
    EXPECT_EQ(vc->getLog(), "begin list " + n + "\n" + draw + "\nend list " + n + "\ncall list " + n +
                                "\n  " + draw + "\ncall list " + n + "\n  " + draw + "\n");
    // Reset forgets the list in its context.
    set->reset();
    EXPECT_FALSE(vc->isRenderList(h));
    EXPECT_EQ(set->getRenderListHandle(), -1);
    // A list recorded elsewhere is adopted, replayed, and deleted with the set's next list.
    const int recorded = vc->newRenderList();
    set->adoptRenderList(recorded, vc);
    EXPECT_EQ(set->getRenderListHandle(), recorded);
    EXPECT_EQ(set->getRenderListContext(), vc.get());
    // Adopting -1 with no context lets go of the list held so far, which deletes it in its context
    // and leaves the set without a handle.
    set->adoptRenderList(-1, nullptr);
    EXPECT_FALSE(vc->isRenderList(recorded));
    EXPECT_EQ(set->getRenderListHandle(), -1);
    // A list made in a context the caller lets go: the set keeps that context.
    {
        zuSmartPointer<zuVisualContext> other = zuAdopt(zuVisualContext::_instantiate());
        // The set now holds a list in a context whose last outside reference ends with this block.
        // The reset after the block still needs that context to delete the list.
        set->draw(other);
        EXPECT_TRUE(other->isRenderList(set->getRenderListHandle()));
    }
    set->resetRenderList();

    // Render-list rules: no nesting, no calling or deleting the open list.
    int a = vc->newRenderList(), b = vc->newRenderList();
    EXPECT_TRUE(vc->beginRenderList(a));
    // List a is still open, so a second begin is refused, and so are calling or deleting a until
    // endRenderList closes it.
    EXPECT_FALSE(vc->beginRenderList(b));
    EXPECT_FALSE(vc->callRenderList(a));
    EXPECT_FALSE(vc->deleteRenderList(a));
    EXPECT_TRUE(vc->endRenderList());
    // Nothing is open any more, so a second end fails.
    EXPECT_FALSE(vc->endRenderList());
    EXPECT_FALSE(vc->callRenderList(12345));
    zuSmartPointer<zuRenderListAttr> rl = zuAdopt(zuRenderListAttr::_instantiate());
    rl->setHandle(a);
    // Clears the earlier lines, so the log holds just this draw. Nothing was recorded into a, so
    // its call line has no indented lines after it.
    vc->clearLog();
    rl->draw(vc);
    EXPECT_EQ(vc->getLog(), "call list " + std::to_string(a) + "\n");
}

} // namespace

namespace {

// Checks that classes can be found by name after registration, then adds a field to the base
// attribute class and uses it on a colour attribute.
TEST(AttrLibrary, RegistersEveryClassAndHasRoomForRunTimeFields)
{
    Qel::libZUAttrs_zezRegister();
    for (const char* name : {"zuMorphedGeometryAttr", "zuPixelShaderConstantAttr", "zuImage", "zuAABox",
                             "zuDataPumpInfo", "zuCapabilityManager", "zuVertexArray2", "zuMatrixStack"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(zuMetaObject::findType(name), nullptr);
    }
    // A run-time Int in the reserved room of every attribute.
    zuMetaObject* attr = zuAttr::getClassMetaSafe();
    // The field is made by kind from the pool and needs its name and offset set before it is
    // appended.
    zuSmartPointer<zuMetaField> f = zuAdopt(zuMetaField::_instantiateFromPool(zuFieldKind::Int, nullptr));
    f->setName("attrInstanceNumber");
    // The offset points into room set aside in zuAttr itself, so it holds for classes derived from
    // it too.
    f->setOffset(zuAttr::getRunTimeFieldOffset());
    ASSERT_TRUE(attr->appendRunTimeField(f));
    zuSmartPointer<zuColorAttr> c = zuAdopt(zuColorAttr::_instantiate());
    // Looked up on the derived class although it was added to the base, so the search has to reach
    // inherited run-time fields.
    zuMetaField* onColor = zuColorAttr::getClassMeta()->getMetaField("attrInstanceNumber");
    ASSERT_NE(onColor, nullptr);
    ASSERT_TRUE(onColor->setFromText(c, "3"));
    EXPECT_EQ(onColor->getAsText(c), "3");
    // If the reserved room overlapped the colour, writing 3 would have changed it from its
    // default.
    EXPECT_EQ(c->getColor(), zuVec4f(1, 1, 1, 1)); // the field's own values untouched
}

} // namespace

namespace {

// The binding the scene builders make: a material's diffuse colour drives
// a colour attribute through a data pump.
TEST(AttrPumps, MaterialDiffuseDrivesColor)
{
    zuSmartPointer<zuMaterialAttr> material = zuAdopt(zuMaterialAttr::_instantiate());
    // Differs from both the material's default diffuse and the colour's default white, so the
    // expected value can have come through the pump alone.
    material->setDiffuse({0.1f, 0.2f, 0.3f, 1});
    zuSmartPointer<zuColorAttr> color = zuAdopt(zuColorAttr::_instantiate());
    zuSmartPointer<Qel::Utils::zuDataPumpInterface> source =
        zuAdopt(Qel::Utils::zuDataPumpInterface::_instantiate());
    // Source and destination are each named by an object and a field name, so the pump needs no
    // knowledge of either class.
    source->setSource(material, "_diffuse");
    zuSmartPointer<Qel::Utils::zuDataPump> pump = zuAdopt(Qel::Utils::zuDataPump::_instantiate());
    pump->setInterface(source);
    pump->setDestination(color, "_color");
    // The value moves when update is called; setting up the binding does not copy it.
    ASSERT_TRUE(pump->update(0));
    EXPECT_EQ(color->getColor(), zuVec4f(0.1f, 0.2f, 0.3f, 1));
}

} // namespace
