// Animation reflection (the plain and the swapping form, infos other than
// animation databases refused) and morph conversion (dense targets with and
// without normals, numbers past the base skipped with a report, instances
// that cannot be converted left as they are).
#include "ext_fixture.h"

#include <zucore/zuDirectory.h>
#include <zucore/zuGeometryAttrs.h>
#include <zusg/zuAnimation.h>
#include <zusg/zuAnimationDatabase.h>
#include <zusg/zuMorph.h>
#include <zusg/zuSkeleton.h>

namespace exttest {
namespace {

using Qel::Attrs::zuMorphedGeometryAttr;
using Qel::Attrs::zuVector3MorphData;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAnimationBinding;

// `binding` is a plain pointer and keeps nothing alive. It is returned together with `db`, whose
// lists hold the animation and the skeleton it belongs to.
struct Reflected {
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> db;
    zuAnimationBinding* binding = nullptr;
    bool applied = false;
};

// A database with one animation over bones root, armLt, armRt, l_hand,
// r_hand, reflected by the pass configured from `keys`. The binding's own
// left/right conventions pair l_hand with r_hand; only the markers Lt and
// Rt pair the arms.
Reflected reflect(const std::string& keys)
{
    Reflected r;
    zuSmartPointer<Qel::Sg::zuSkeleton> skeleton = make<Qel::Sg::zuSkeleton>("body");
    // The order of these calls fixes the bone numbers the tests rely on: root 0, armLt 1, armRt 2,
    // l_hand 3, r_hand 4. The second argument is the parent, -1 for the root.
    skeleton->appendBone("root", -1);
    skeleton->appendBone("armLt", 0);
    skeleton->appendBone("armRt", 0);
    skeleton->appendBone("l_hand", 0);
    skeleton->appendBone("r_hand", 0);
    zuSmartPointer<Qel::Sg::zuAnimation> animation = make<Qel::Sg::zuAnimation>("wave");
    // Tracks are added in bone order, so before the reflection each bone plays the track with its
    // own number. Any other number in the result comes from the pass.
    for (const char* bone : {"root", "armLt", "armRt", "l_hand", "r_hand"})
        animation->addTrack(make<Qel::Sg::zuAnimationTrack>(bone), false);
    // The binding has to exist before the pass runs, because the reflection is recorded there: in
    // the track numbers and the reflection types of its bones.
    animation->bind(skeleton, r.binding);
    r.db = make<Qel::Sg::zuAnimationDatabase>("db");
    r.db->getSkeletonList()->append(skeleton);
    r.db->getAnimationList()->append(animation);
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    captured([&] {
        auto pass = configuredPass<zuReflectAnimations>(
            "[OPTIMIZATION1]\nname = zuReflectAnimations\n" + keys, manager, registry);
        // Both this info and the scene below are handed over as the same base type, so the pass
        // has to tell them apart by the object itself.
        EXPECT_TRUE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(r.db.get())));
        r.applied = pass->applyInfo(r.db);
        // A scene info and a plain graph are refused.
        zuSmartPointer<Qel::Sg::zuSceneInfo> scene = make<Qel::Sg::zuSceneInfo>("scene");
        EXPECT_FALSE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(scene.get())));
        EXPECT_FALSE(pass->applyInfo(scene));
        zuSmartPointer<zuNode> graph = make<zuGroup>("g");
        EXPECT_FALSE(pass->apply(graph));
    });
    return r;
}

// Lists which track each bone plays: the position is the bone number, the value the track number.
// {0, 2, 1, 3, 4} means that bones 1 and 2 have exchanged tracks.
std::vector<int> tracks(const zuAnimationBinding* b)
{
    std::vector<int> v;
    for (int i = 0; i < b->getBoneCount(); ++i) v.push_back(b->getBoneTrackIndex(i));
    return v;
}

TEST(ReflectAnimations, BothMarkersSwapLeftAndRight)
{
    Reflected r = reflect("leftIdentString = Lt\nrightIdentString = Rt\nreflectionType = PlaneXZ\n");
    ASSERT_TRUE(r.applied);
    ASSERT_NE(r.binding, nullptr);
    // With both markers set, only names carrying them are paired: armLt and armRt swap tracks 1
    // and 2. The hands contain neither marker and keep 3 and 4, so the binding's own conventions
    // are not applied as well.
    EXPECT_EQ(tracks(r.binding), (std::vector<int>{0, 2, 1, 3, 4}));
    EXPECT_EQ(r.binding->getBoneReflectionType(1), zuAnimationBinding::PlaneXZ);
}

TEST(ReflectAnimations, AMissingMarkerUsesThePlainForm)
{
    // One marker alone is not enough to form pairs, so it behaves the same as giving none.
    for (const char* keys :
         {"leftIdentString = Lt\nreflectionType = PlaneXY\n", "reflectionType = PlaneXY\n"}) {
        SCOPED_TRACE(keys);
        Reflected r = reflect(keys);
        ASSERT_TRUE(r.applied);
        // The reverse of the swapping form: the binding's conventions exchange the hands, and the
        // arms keep their tracks.
        EXPECT_EQ(tracks(r.binding), (std::vector<int>{0, 1, 2, 4, 3}));
        EXPECT_EQ(r.binding->getBoneReflectionType(3), zuAnimationBinding::PlaneXY);
    }
}

// A morph instance over a base of 10 vertices (position x = vertex number)
// with one target moving vertices 3 and 7 (and `extra`).
zuSmartPointer<Qel::Sg::zuMorphInstance> morphOf(bool normals, std::vector<int> numbers = {3, 7})
{
    zuSmartPointer<Qel::Sg::zuMorphBase> base = make<Qel::Sg::zuMorphBase>();
    zuSmartPointer<zuVertexArray> va =
        zuAdopt(zuVertexArray::create(zuVertexFormat::make(true, normals, false), 10));
    for (int i = 0; i < 10; ++i) {
        va->setPosition(i, zuVec3f{float(i), 0.0f, 0.0f});
        va->setNormal(i, zuVec3f{0.0f, 0.0f, 1.0f});
    }
    base->setVertexArray(va);
    base->configurePrimitive(Qel::Gfx::ZU_GFX_DRAW_POINTS, 10, 0);
    // Makes room for two targets although only target 0 gets entries. Target 1 stays empty, which
    // lets the tests check how an empty target is converted.
    base->setMaxCoefficients(2);
    zuSmartPointer<Qel::Math::zuVec3fList> d = make<Qel::Math::zuVec3fList>();
    // Entry k moves its vertex by k + 1 along y. With the default numbers, vertex 3 moves by 1 and
    // vertex 7 by 2, so entries given to the wrong vertex would show.
    for (size_t k = 0; k < numbers.size(); ++k) d->append(zuVec3f{0.0f, float(k + 1), 0.0f});
    zuSmartPointer<Qel::Core::zuIntList> indices = make<Qel::Core::zuIntList>();
    for (int n : numbers) indices->append(n);
    // The two lists run in parallel: displacement k belongs to the vertex named by index k.
    // Vertices not named do not move.
    base->setPositionDisplacementVec(0, d);
    base->setPositionIndexArray(0, indices);
    if (normals) {
        // The normals reuse the position lists, so one expected result serves for both.
        base->setNormalDisplacementVec(0, d);
        base->setNormalIndexArray(0, indices);
    }
    zuSmartPointer<Qel::Sg::zuMorphInstance> instance = make<Qel::Sg::zuMorphInstance>("face");
    // Binding checks the entries against the base, so the base is filled completely before this
    // call. A test that needs a number out of range has to change it afterwards.
    instance->setBase(base);
    instance->setMorphSequence(make<Qel::Sg::zuMorphSequence>("talk"));
    return instance;
}

// The output is kept next to the graph, because the pass reports instances it skips or entries it
// drops only there.
struct MorphRun {
    zuSmartPointer<zuNode> root;
    std::string output;
};

MorphRun convert(zuNode* instance)
{
    MorphRun r;
    // The pass replaces an instance within its parent, so the instance needs one. Tests then read
    // child 0, which is either the new node or the untouched old one.
    zuSmartPointer<zuGroup> parent = make<zuGroup>("parent");
    parent->appendChild(instance);
    r.root = parent;
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    r.output = captured([&] {
        auto pass = configuredPass<zuConvertMorphInstance>("[OPTIMIZATION1]\nname = zuConvertMorphInstance\n",
                                                           manager, registry);
        ASSERT_TRUE(pass);
        // True is expected for instances that cannot be converted as well; a refusal shows in the
        // output and the graph, not in this result.
        EXPECT_TRUE(pass->apply(r.root));
    });
    return r;
}

// A missing list becomes an empty vector, so comparing it with ten expected entries fails as a
// normal check instead of reading through null.
std::vector<zuVec3f> listOf(const Qel::Math::zuVec3fList* l)
{
    return l ? std::vector<zuVec3f>(l->getData(), l->getData() + l->getCount()) : std::vector<zuVec3f>{};
}

TEST(ConvertMorphInstance, DenseTargetsWithAndWithoutNormals)
{
    for (bool normals : {false, true}) {
        SCOPED_TRACE(normals ? "normals" : "positions only");
        // Holding the old instance here keeps it alive after its place in the graph is taken, so
        // both can be compared below.
        zuSmartPointer<Qel::Sg::zuMorphInstance> old = morphOf(normals);
        MorphRun r = convert(old);
        auto* made = Qel::Sg::zuMorphInstance2::dynamicCast(zuGroup::dynamicCast(r.root.get())->getChild(0));
        ASSERT_NE(made, nullptr) << r.output;
        EXPECT_STREQ(made->getName(), "face");
        EXPECT_EQ(made->getMorphSequence(), old->getMorphSequence());
        EXPECT_EQ(made->getCoefficient()->getCount(), 2);
        zuMorphedGeometryAttr* morphed = made->getMorphGeometry();
        ASSERT_NE(morphed, nullptr);
        EXPECT_EQ(made->getGeometryAttr(0), morphed);
        // The new attribute wraps the very geometry of the old instance, not a copy, so vertices
        // written through one are seen through the other.
        EXPECT_EQ(morphed->getGeometry(), old->getGeometryAttr(0));
        // One data set for the positions, followed by a second for the normals when the base has
        // them.
        ASSERT_EQ(morphed->getMorphDataCount(), normals ? 2 : 1);
        const zuVector3MorphData* positions = morphed->getMorphData(0);
        EXPECT_FALSE(positions->isNormalData());
        EXPECT_EQ(positions->getCount(), 10);
        EXPECT_EQ(positions->getBaseList()->get(4), (zuVec3f{4.0f, 0.0f, 0.0f}));
        ASSERT_EQ(positions->getTargetCount(), 2);
        // The dense form has one displacement for each of the ten base vertices, zero wherever the
        // sparse lists named none. Entries 0 and 1 of those lists land at 3 and 7.
        std::vector<zuVec3f> expected(10, zuVec3f{});
        expected[3] = zuVec3f{0.0f, 1.0f, 0.0f};
        expected[7] = zuVec3f{0.0f, 2.0f, 0.0f};
        EXPECT_EQ(listOf(positions->getTarget(0)), expected);
        // A target without entries is all zero.
        EXPECT_EQ(listOf(positions->getTarget(1)), std::vector<zuVec3f>(10, zuVec3f{}));
        if (normals) {
            const zuVector3MorphData* n = morphed->getMorphData(1);
            EXPECT_TRUE(n->isNormalData());
            EXPECT_EQ(n->getBaseList()->get(0), (zuVec3f{0.0f, 0.0f, 1.0f}));
            EXPECT_EQ(listOf(n->getTarget(0)), expected);
        }
        // The dense data reads back from a ZUB file.
        zuSmartPointer<Qel::Core::zuZUBFile> file = make<Qel::Core::zuZUBFile>();
        // The name given here is the key for finding the object again after reading.
        file->addObject(made, "root");
        std::string bytes;
        ASSERT_EQ(file->writeToMemory(bytes), 1);
        zuSmartPointer<Qel::Core::zuZUBFile> read = make<Qel::Core::zuZUBFile>();
        ASSERT_EQ(read->readFromMemory(bytes.data(), bytes.size()), 1) << read->getLastError();
        auto* back = Qel::Sg::zuMorphInstance2::dynamicCast(read->getObjectByName("root"));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->getMorphGeometry()->getMorphDataCount(), normals ? 2 : 1);
        EXPECT_EQ(listOf(back->getMorphGeometry()->getMorphData(0)->getTarget(0)), expected);
        // Looks at the last data set: number 1 holds normals if there are any, otherwise number 0
        // holds positions. The kind of data has to survive the file too.
        EXPECT_EQ(back->getMorphGeometry()->getMorphData(normals ? 1 : 0)->isNormalData(), normals);
        // The morph list drives the dense data into the geometry's vertices.
        morphed->setMorphListCount(1);
        // Target 0 at weight 0.5. Vertex 7 rests at (7, 0, 0) and its displacement is (0, 2, 0),
        // so the update puts it at (7, 1, 0). The list gets its length first, so that entry 0
        // exists.
        morphed->setMorphListEntry(0, 0.5f, 0);
        ASSERT_TRUE(morphed->update());
        EXPECT_EQ(morphed->getGeometry()->getVertexArray()->getPosition(7), (zuVec3f{7.0f, 1.0f, 0.0f}));
    }
}

TEST(ConvertMorphInstance, NumbersPastTheBaseAreSkippedWithAReport)
{
    // A base changed after its instance bound it (binding drops such entries).
    zuSmartPointer<Qel::Sg::zuMorphInstance> old = morphOf(false, {3, 7});
    // The second entry named vertex 7 and now names 12, while the base ends at 9. That
    // displacement is dropped, vertex 7 stays at zero, and the entry for vertex 3 is still
    // converted.
    old->getBase()->getPositionIndexArray(0)->set(1, 12);
    MorphRun r = convert(old);
    auto* made = Qel::Sg::zuMorphInstance2::dynamicCast(zuGroup::dynamicCast(r.root.get())->getChild(0));
    ASSERT_NE(made, nullptr);
    std::vector<zuVec3f> expected(10, zuVec3f{});
    expected[3] = zuVec3f{0.0f, 1.0f, 0.0f};
    EXPECT_EQ(listOf(made->getMorphGeometry()->getMorphData(0)->getTarget(0)), expected);
    EXPECT_NE(r.output.find("1 morph target entries name no vertex of the 10 of the base"), std::string::npos)
        << r.output;
}

TEST(ConvertMorphInstance, InstancesThatCannotBeConvertedStay)
{
    // `spoil` breaks one condition of an instance that would otherwise convert, and `says` is the
    // reason the pass must report for it.
    struct Case {
        const char* name;
        std::function<void(Qel::Sg::zuMorphInstance*)> spoil;
        const char* says;
    };
    const Case cases[] = {
        {"two attributes",
         [](Qel::Sg::zuMorphInstance* m) { m->addGeometryAttr(make<Qel::Attrs::zuGeometryAttr1_5>()); },
         "the morph instance should have only one attribute"},
        {"not a geometry attribute",
         [](Qel::Sg::zuMorphInstance* m) { m->setGeometryAttr(0, make<Qel::Attrs::zuMaterialAttr>()); },
         "the morph instance should have one geometry attribute"},
        {"no base",
         [](Qel::Sg::zuMorphInstance* m) {
             m->setBase(nullptr);
             // Supplies a single geometry attribute again, so that the missing base is what the
             // pass reports and not the number or kind of attributes.
             m->addGeometryAttr(make<Qel::Attrs::zuGeometryAttr1_5>());
         },
         "the morph instance should have one zuMorphBase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuSmartPointer<Qel::Sg::zuMorphInstance> old = morphOf(false);
        c.spoil(old);
        MorphRun r = convert(old);
        // Compares addresses: the same node must still be in place, not an equal copy of it.
        EXPECT_EQ(zuGroup::dynamicCast(r.root.get())->getChild(0), old.get());
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

} // namespace
} // namespace exttest
