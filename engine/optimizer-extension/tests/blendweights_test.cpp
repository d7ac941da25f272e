// The blend-weight rules on single vertices, the reduction pass on geometry
// attributes, morph instances and animation databases (by weight and by
// bone distance), and the combination of blend matrix lists per skeleton.
#include "ext_fixture.h"

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuMatrixAttrs.h>
#include <zusg/zuJoint.h>
#include <zusg/zuMorph.h>
#include <zusg/zuSkeleton.h>
#include <zusg/zuSkin.h>

#include <array>
#include <sstream>

namespace exttest {
namespace {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Gfx::zuVertexArray;
using Qel::Math::zuVec3f;
using Qel::Utils::zuMatrixObject;

constexpr uint32_t kPosition = 1;
// Packs the vertex format: the position bit, the weight count from bit 4 and the index count from
// bit 8, so blendFormat(4, 4) is 0x441. A weight count of 16 or more would run into the index
// count's bits.
uint32_t blendFormat(int weights, int indices)
{
    return kPosition | uint32_t(weights) << 4 | uint32_t(indices) << 8;
}

// A vertex array whose vertex v has the given weights and indices (W slots each).
zuSmartPointer<zuVertexArray> blendArray(int weights, const std::vector<std::vector<float>>& w,
                                         const std::vector<std::vector<int>>& b,
                                         const std::vector<zuVec3f>& positions = {})
{
    // `w` sets the vertex count. Each row of `w` and `b` needs at least `weights` entries; longer
    // rows are cut, which lets one index row serve arrays of different widths. Vertices past the
    // end of `positions` get no position set here.
    zuSmartPointer<zuVertexArray> a = make<zuVertexArray>();
    EXPECT_TRUE(a->configure(blendFormat(weights, weights), int(w.size())));
    for (size_t v = 0; v < w.size(); ++v) {
        for (int k = 0; k < weights; ++k) {
            a->setWeight(int(v), k, w[v][size_t(k)]);
            a->setBlendIndex(int(v), k, uint8_t(b[v][size_t(k)]));
        }
        if (v < positions.size()) a->setPosition(int(v), positions[v]);
    }
    return a;
}

// "w:i w:i ..." of vertex v.
std::string slots(const zuVertexArray* a, int v)
{
    std::ostringstream s;
    // Default stream formatting rounds to six significant digits, so a weight a few bits off 0.2
    // still prints as 0.2 and the tables can compare text. An array without weights gives an empty
    // string.
    for (int k = 0; k < a->getWeightCount(); ++k)
        s << (k ? " " : "") << a->getWeight(v, k) << ":" << int(a->getBlendIndex(v, k));
    return s.str();
}

// A geometry holding one attribute with the array.
zuSmartPointer<zuGeometry> geometryWith(zuVertexArray* array, const char* name = "skin")
{
    zuSmartPointer<zuGeometry> g = make<zuGeometry>(name);
    zuSmartPointer<zuGeometryAttr> attribute = make<zuGeometryAttr>();
    attribute->setVertexArray(array);
    g->addGeometryAttr(attribute);
    return g;
}

zuVertexArray* arrayOf(const zuGeometry* g)
{
    // Looks the array up afresh at each call, so a test sees what the geometry holds after a pass
    // even if the pass replaced the array. The first attribute must be a zuGeometryAttr, because
    // the cast result is dereferenced directly.
    return zuGeometryAttr::dynamicCast(g->getAttr(0))->getVertexArray();
}

// Members are destroyed from the last to the first, so the pass reference is dropped before the
// registry, which the pass received as a raw pointer, and before the manager that created it.
struct BlendRun {
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    zuSmartPointer<zuReduceBlendWeights> pass;
    bool configured = false;
};

// Builds the script section from `keys`, one "key = value" line each, and configures a pass from
// it. `output` is overwritten with what was printed meanwhile, so a string reused for a second
// call holds only that call's messages.
BlendRun blendPass(const std::string& keys, std::string* output = nullptr)
{
    BlendRun r;
    const std::string out = captured([&] {
        r.pass = configuredPass<zuReduceBlendWeights>("[OPTIMIZATION1]\nname = zuReduceBlendWeights\n" + keys,
                                                      r.manager, r.registry, &r.configured);
    });
    if (output) *output = out;
    return r;
}

TEST(BlendWeightRules, SortByValueKeepsIndicesWithWeights)
{
    struct Case {
        std::vector<float> w;
        std::vector<int> b;
        const char* expected;
    };
    // Weights go from high to low and each index moves with its weight: 0.1:5 0.6:7 0.3:9 becomes
    // 0.6:7 0.3:9 0.1:5. Equal weights keep their earlier order, as the two 0.5 slots and the two
    // empty slots show.
    const Case cases[] = {
        {{0.1f, 0.6f, 0.3f}, {5, 7, 9}, "0.6:7 0.3:9 0.1:5"},
        {{0.5f, 0.2f, 0.5f}, {1, 2, 3}, "0.5:1 0.5:3 0.2:2"},
        {{0.0f, 0.0f, 0.1f, 0.9f}, {1, 2, 3, 4}, "0.9:4 0.1:3 0:1 0:2"},
        {{1.0f}, {8}, "1:8"},
    };
    for (const Case& c : cases) {
        std::vector<float> w = c.w;
        std::vector<uint8_t> b(c.b.begin(), c.b.end());
        sortBlendWeightsByValue(w.data(), b.data(), int(w.size()));
        std::ostringstream s;
        for (size_t k = 0; k < w.size(); ++k) s << (k ? " " : "") << w[k] << ":" << int(b[k]);
        EXPECT_EQ(s.str(), c.expected);
    }
}

TEST(BlendWeightRules, NegligibleSlotsLowerTheCountAndNormalizing)
{
    // Two vertices of four slots each.
    const float weights[] = {0.5f, 0.3f, 0.2f, 0.0f, 0.6f, 0.4f, 0.05f, 0.0f};
    struct Count {
        const char* name;
        float threshold;
        int requested, expected;
    };
    // A slot is negligible when its weight is at or below the threshold in both vertices, and the
    // results fit one off the request per such slot, stopping at 0. At threshold 0.2, slot 2 (0.2
    // and 0.05) and slot 3 (0 and 0) go, so 3 becomes 1; at 0.9 all four go, so 2 ends at 0.
    const Count counts[] = {
        {"slot 3 empty lowers 2 to 1", 0.0f, 2, 1},
        {"slots 2 and 3 at or below the threshold", 0.2f, 3, 1},
        {"not below 0", 0.9f, 2, 0},
        {"a request above the slots is kept", 0.0f, 5, 5},
    };
    for (const Count& c : counts)
        EXPECT_EQ(reducedBlendWeightCount(weights, 2, 4, c.threshold, c.requested), c.expected) << c.name;
    EXPECT_EQ(reducedBlendWeightCount(weights, 0, 4, 0.0f, 3), 0) << "no vertices: every slot is negligible";

    float half[] = {0.2f, 0.2f};
    normalizeBlendWeights(half, 2);
    EXPECT_FLOAT_EQ(half[0], 0.5f);
    EXPECT_FLOAT_EQ(half[1], 0.5f);
    // A sum this small is treated as zero: it is not divided by, the first slot takes the full
    // weight of 1 and the other slot keeps its 4e-7.
    float none[] = {0.0f, 4e-7f};
    normalizeBlendWeights(none, 2);
    EXPECT_FLOAT_EQ(none[0], 1.0f);
    EXPECT_FLOAT_EQ(none[1], 4e-7f);
}

TEST(ReduceBlendWeights, ReductionTable)
{
    struct Case {
        const char* name;
        const char* keys;
        int weights;
        std::vector<std::vector<float>> w;
        const char* vertex0; // after the pass
        const char* says;
    };
    // Sorted by value, vertex 0 of `four` reads 0.4:1 0.3:3 0.2:2 0.1:0, which is where the kept
    // indices 1 and 3 in the table come from. No slot is empty in both vertices, so the requested
    // count stands.
    const std::vector<std::vector<float>> four = {{0.1f, 0.4f, 0.2f, 0.3f}, {0.25f, 0.25f, 0.25f, 0.25f}};
    // Slot 3 is 0 in both vertices but slot 2 only in the second, so just one slot is negligible
    // and a request of 2 falls to 1.
    const std::vector<std::vector<float>> slot3Empty = {{0.5f, 0.3f, 0.2f, 0.0f}, {0.6f, 0.4f, 0.0f, 0.0f}};
    // The kept weights except the last are scaled to sum to 1 and the last is stored as 0.
    // Unsorted with count 3, vertex 0 keeps 0.1, 0.4 and 0.2; 0.1 and 0.4 sum to 0.5, giving 0.2,
    // 0.8 and 0. When a single slot is kept, it gets the whole weight.
    const Case cases[] = {
        {"count 0 keeps one weight of 1", "blendWeightCount = 0\n", 4, four, "1:1", "reduced from 4 to 1.\n"},
        {"an empty slot lowers 2 to 1", "blendWeightCount = 2\n", 4, slot3Empty, "1:0",
         "reduced from 4 to 1.\n"},
        {"sorted, then the last kept slot is implicit", "blendWeightCount = 2\n", 4, four, "1:1 0:3",
         "reduced from 4 to 2.\n"},
        {"2 of 2 is skipped",
         "blendWeightCount = 2\n",
         2,
         {{0.7f, 0.3f}},
         "0.7:0 0.3:1",
         "\", attr0: reduction skipped because current 2 <= specified 2.\n"},
        {"no weights is skipped", "", 0, {{}}, "", "reduction skipped because current 0 <= specified 1.\n"},
        {"unsorted keeps the slot order", "weightSortMethod = 0\nblendWeightCount = 3\n", 4, four,
         "0.2:0 0.8:1 0:2", "reduced from 4 to 3.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> b;
        for (size_t v = 0; v < c.w.size(); ++v) b.push_back({0, 1, 2, 3});
        zuSmartPointer<zuVertexArray> array = blendArray(c.weights, c.w, b);
        zuSmartPointer<zuGeometry> geometry = geometryWith(array);
        BlendRun r = blendPass(c.keys);
        ASSERT_TRUE(r.configured);
        zuSmartPointer<zuNode> root(geometry.get());
        // apply answers true for the skipped rows as well: a skip is reported in the log, not as a
        // failure.
        const std::string out = captured([&] { EXPECT_TRUE(r.pass->apply(root)); });
        EXPECT_EQ(slots(arrayOf(geometry), 0), c.vertex0) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // The blend index count follows the weight count.
        EXPECT_EQ(arrayOf(geometry)->getBlendIndexCount(), arrayOf(geometry)->getWeightCount());
    }
}

TEST(ReduceBlendWeights, ConfigurationMessagesAndRefusal)
{
    std::string out;
    // Count 0 and a disabled sort draw warnings and still configure; the distance sort further
    // down is refused because it has no skeletonName to look bones up with.
    BlendRun zero = blendPass("blendWeightCount = 0\nweightSortMethod = 0\n", &out);
    EXPECT_TRUE(zero.configured);
    EXPECT_NE(out.find("NOTE: If there are several infos"), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING: a new blend weight count of zero"), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING: sorting of blend weights has been disabled."), std::string::npos) << out;
    BlendRun refused = blendPass("weightSortMethod = 2\n", &out);
    EXPECT_FALSE(refused.configured);
    EXPECT_NE(out.find("ERROR: A skeleton name must be specified"), std::string::npos) << out;
}

// A database "db" with skeleton "body": bone 0 the root, bones 1..3 at
// x = 1, 2, 3 driving blend indices 0, 1, 2; and one skin whose graph is `graph`.
zuSmartPointer<Qel::Sg::zuAnimationDatabase> databaseWith(zuNode* graph)
{
    zuSmartPointer<Qel::Sg::zuSkeleton> skeleton = make<Qel::Sg::zuSkeleton>("body");
    skeleton->appendBone("root", -1);
    for (int i = 1; i <= 3; ++i) skeleton->appendBone(("bone" + std::to_string(i)).c_str(), 0, i - 1);
    skeleton->allocateInverseJointArray(3);
    // Each inverse joint matrix undoes the bone's place: bone 2 stands at x = 2 and drives index
    // 1, so slot 1 holds a translation by -2. The root drives no index and has no slot.
    for (int k = 0; k < 3; ++k) {
        Qel::Math::zuMatrix44f bind;
        bind.makeTranslation(-float(k + 1), 0.0f, 0.0f);
        skeleton->setInverseJointMatrix(k, &bind);
    }
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> db = make<Qel::Sg::zuAnimationDatabase>("db");
    db->getSkeletonList()->append(skeleton);
    zuSmartPointer<Qel::Sg::zuSkin> skin = make<Qel::Sg::zuSkin>("skin");
    skin->setSkinnedGraph(graph);
    db->getSkinList()->append(skin);
    return db;
}

TEST(ReduceBlendWeights, ByBoneDistanceThroughAnAnimationDatabase)
{
    // Vertex 0 at x = 3 (nearest bone 3, index 2); vertex 1 has no weight at all.
    zuSmartPointer<zuVertexArray> array =
        blendArray(3, {{0.5f, 0.2f, 0.3f}, {0.0f, 0.0f, 0.0f}}, {{0, 1, 2}, {0, 1, 2}},
                   {zuVec3f{3.0f, 0.0f, 0.0f}, zuVec3f{0.0f, 0.0f, 0.0f}});
    zuSmartPointer<zuGeometry> geometry = geometryWith(array, "limb");
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> db = databaseWith(geometry);
    // Vertex 0 lies 2, 1 and 0 away from bones 1, 2 and 3, so distance orders its indices 2, 1, 0.
    // Value order would put index 0 first with its 0.5, so the result tells the two sorts apart.
    // Count 2 then drops the heaviest weight.
    BlendRun r = blendPass("weightSortMethod = 2\nskeletonName = body\nblendWeightCount = 2\n");
    ASSERT_TRUE(r.configured);
    // applyInfo hands the pass the database, which is how the sort reaches the skeleton; apply on
    // a bare graph gives it none, as the next test shows.
    const std::string out = captured([&] { EXPECT_TRUE(r.pass->applyInfo(db)); });
    // Nearest first: bone 3 (0.3), bone 2 (0.2); the second slot is implicit.
    EXPECT_EQ(slots(arrayOf(geometry), 0), "1:2 0:1") << out;
    // A vertex whose kept weights sum to 0 follows its first slot.
    EXPECT_EQ(arrayOf(geometry)->getWeight(1, 0), 1.0f);
    EXPECT_EQ(r.pass->getAnimationDatabase(), db.get());
    // The database's skins are walked once.
    size_t sorted = 0;
    // Counts the message by restarting the search one character after each match. The geometry has
    // one attribute, so a second hit would mean a second walk over the graph.
    for (size_t p = out.find("sorted highest to lowest by bone distance"); p != std::string::npos;
         p = out.find("sorted highest to lowest by bone distance", p + 1))
        ++sorted;
    EXPECT_EQ(sorted, 1u) << out;
}

TEST(ReduceBlendWeights, DistanceSortWithoutDatabaseOrSkeletonLeavesTheArray)
{
    struct Case {
        const char* name;
        bool throughDatabase;
        const char* skeleton;
        const char* says;
    };
    const Case cases[] = {
        {"no database", false, "body",
         "attr0: failed to sort blend weights highest to lowest by bone distance because no animation "
         "database is "
         "available. Reduction will be skipped.\n"},
        {"no such skeleton", true, "legs",
         "attr0: ERROR: no skeleton \"legs\" found in animation database \"db\".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuSmartPointer<zuVertexArray> array = blendArray(3, {{0.5f, 0.2f, 0.3f}}, {{0, 1, 2}});
        zuSmartPointer<zuGeometry> geometry = geometryWith(array, "arm");
        // The database is built for both rows, so they differ in how the pass is started: through
        // applyInfo, or through apply on the geometry alone.
        zuSmartPointer<Qel::Sg::zuAnimationDatabase> db = databaseWith(geometry);
        BlendRun r = blendPass(std::string("weightSortMethod = 2\nskeletonName = ") + c.skeleton +
                               "\nblendWeightCount = 1\n");
        ASSERT_TRUE(r.configured);
        zuSmartPointer<zuNode> root(geometry.get());
        const std::string out = captured([&] {
            if (c.throughDatabase)
                r.pass->applyInfo(db);
            else
                r.pass->apply(root);
        });
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // Neither sorted nor cut to one slot: a failed distance sort does not fall back to
        // dropping slots in their stored order.
        EXPECT_EQ(slots(arrayOf(geometry), 0), "0.5:0 0.2:1 0.3:2");
    }
}

TEST(ReduceBlendWeights, MorphInstanceGetsItsReducedBaseBack)
{
    zuSmartPointer<Qel::Sg::zuMorphBase> base = make<Qel::Sg::zuMorphBase>("base");
    base->setVertexArray(blendArray(4, {{0.1f, 0.2f, 0.3f, 0.4f}}, {{0, 1, 2, 3}}));
    zuSmartPointer<Qel::Sg::zuMorphInstance> morph = make<Qel::Sg::zuMorphInstance>("face");
    morph->setBase(base);
    BlendRun r = blendPass("blendWeightCount = 1\n");
    zuSmartPointer<zuNode> root(morph.get());
    const std::string out = captured([&] { EXPECT_TRUE(r.pass->apply(root)); });
    EXPECT_NE(out.find("\"face\": blend weights sorted highest to lowest by value.\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\"face\": blend weight count reduced from 4 to 1.\n"), std::string::npos) << out;
    // The largest weight, 0.4 with index 3, remains alone and becomes 1. The reduction has to land
    // in the base's own array, and the instance's vertex array must follow with the same weight
    // count, or the two would no longer match in layout.
    EXPECT_EQ(slots(base->getVertexArray(), 0), "1:3");
    ASSERT_NE(morph->getMorphVertexArray(), nullptr);
    EXPECT_EQ(morph->getMorphVertexArray()->getWeightCount(), 1);
}

// A joint with its own blending matrix.
zuSmartPointer<Qel::Sg::zuJoint> joint(const char* name)
{
    zuSmartPointer<Qel::Sg::zuJoint> j = make<Qel::Sg::zuJoint>(name);
    j->setBlendingMatrix(make<zuMatrixObject>());
    return j;
}

// An attribute set holding a blend matrix list of `matrices` above a
// geometry whose one vertex uses blend indices `indices`.
zuSmartPointer<Qel::Sg::zuAttrSet> skinned(const std::vector<zuMatrixObject*>& matrices,
                                           std::vector<int> indices, zuSmartPointer<zuGeometry>& geometry)
{
    // A matrix's place in `matrices` is the blend index that refers to it. The list is the set's
    // attribute 0, where listOf expects it, and the single vertex shares its weight evenly: two
    // indices get 0.5 each.
    zuSmartPointer<Qel::Sg::zuAttrSet> set = make<Qel::Sg::zuAttrSet>("set");
    zuSmartPointer<zuVertexBlendMatrixListAttr> list = make<zuVertexBlendMatrixListAttr>();
    list->setMatrixCount(int(matrices.size()));
    for (size_t j = 0; j < matrices.size(); ++j) list->setMatrix(int(j), matrices[j]);
    set->appendAttr(list);
    std::vector<float> w(indices.size(), 1.0f / float(indices.size()));
    geometry = geometryWith(blendArray(int(indices.size()), {w}, {indices}));
    set->appendChild(geometry);
    return set;
}

zuVertexBlendMatrixListAttr* listOf(Qel::Sg::zuAttrSet* set)
{
    return zuVertexBlendMatrixListAttr::dynamicCast(set->getAttr(0));
}

TEST(CombineMatrixLists, EachListJoinsTheSkeletonHoldingAllOfItsMatrices)
{
    // root(A(A2(A3)) group(B) setA setA2 setB setMixed): two skeletons, A and B.
    zuSmartPointer<zuGroup> root = make<zuGroup>("root");
    // A2 and A3 hang below joint A and belong to its skeleton. B's parent is a plain group, so B
    // starts a skeleton of its own.
    zuSmartPointer<Qel::Sg::zuJoint> a = joint("A"), a2 = joint("A2"), a3 = joint("A3"), b = joint("B");
    root->appendChild(a);
    a->appendChild(a2);
    a2->appendChild(a3);
    zuSmartPointer<zuGroup> holder = make<zuGroup>("holder");
    holder->appendChild(b);
    root->appendChild(holder);
    zuMatrixObject *mA = a->getBlendingMatrix(), *mA2 = a2->getBlendingMatrix(),
                   *mA3 = a3->getBlendingMatrix(), *mB = b->getBlendingMatrix();
    zuSmartPointer<zuGeometry> gA, gA2, gB, gMixed;
    // The list leaves out A2 and names A3 before A: index 0 means A3 and index 1 means A until the
    // pass renumbers them.
    zuSmartPointer<Qel::Sg::zuAttrSet> setA = skinned({mA3, mA}, {0, 1}, gA);
    zuSmartPointer<Qel::Sg::zuAttrSet> setA2 = skinned({mA2}, {0, 3}, gA2); // index 3 is outside its list
    zuSmartPointer<Qel::Sg::zuAttrSet> setB = skinned({mB}, {0}, gB);
    zuSmartPointer<Qel::Sg::zuAttrSet> setMixed = skinned({mA, mB}, {1, 0}, gMixed);
    for (auto* s : {setA.get(), setA2.get(), setB.get(), setMixed.get()}) root->appendChild(s);
    // setA's geometry is drawn under two paths: renumbered once.
    holder->appendChild(setA);

    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    zuSmartPointer<zuCombineVertexBlendMatrixListAttrs> pass;
    captured([&] {
        pass = configuredPass<zuCombineVertexBlendMatrixListAttrs>("[OPTIMIZATION1]\n", manager, registry);
    });
    ASSERT_TRUE(pass);
    zuSmartPointer<zuNode> r(root.get());
    const std::string out = captured([&] { EXPECT_TRUE(pass->apply(r)); });

    // The combined list of skeleton A: its three matrices in one fixed order.
    std::vector<zuMatrixObject*> combined;
    for (int j = 0; j < listOf(setA)->getMatrixCount(); ++j) combined.push_back(listOf(setA)->getMatrix(j));
    ASSERT_EQ(combined.size(), 3u);
    // A matrix not in the list gives 3, the list's size, so a result below 3 proves it is present.
    // The test fixes no particular order, which is why the index checks go through at().
    auto at = [&](zuMatrixObject* m) {
        return int(std::find(combined.begin(), combined.end(), m) - combined.begin());
    };
    for (zuMatrixObject* m : {mA, mA2, mA3}) EXPECT_LT(at(m), 3);
    ASSERT_EQ(listOf(setA2)->getMatrixCount(), 3);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(listOf(setA2)->getMatrix(j), combined[size_t(j)]);
    // Indices now point into the combined list at the same matrices.
    EXPECT_EQ(int(arrayOf(gA)->getBlendIndex(0, 0)), at(mA3));
    EXPECT_EQ(int(arrayOf(gA)->getBlendIndex(0, 1)), at(mA));
    EXPECT_EQ(int(arrayOf(gA2)->getBlendIndex(0, 0)), at(mA2));
    // An index outside its list is left as it is, with a report.
    EXPECT_EQ(int(arrayOf(gA2)->getBlendIndex(0, 1)), 3);
    EXPECT_NE(out.find("blend index 3 is outside its matrix list of 1; left as it is"), std::string::npos)
        << out;
    // Skeleton B's list holds its one matrix.
    ASSERT_EQ(listOf(setB)->getMatrixCount(), 1);
    EXPECT_EQ(listOf(setB)->getMatrix(0), mB);
    EXPECT_EQ(int(arrayOf(gB)->getBlendIndex(0, 0)), 0);
    // A list mixing both skeletons belongs to neither and stays.
    ASSERT_EQ(listOf(setMixed)->getMatrixCount(), 2);
    EXPECT_EQ(listOf(setMixed)->getMatrix(0), mA);
    EXPECT_EQ(listOf(setMixed)->getMatrix(1), mB);
    // The untouched list keeps its old numbering, so the vertex's first slot still means mB.
    EXPECT_EQ(int(arrayOf(gMixed)->getBlendIndex(0, 0)), 1);
}

} // namespace
} // namespace exttest
