// The bounding-volume pass: each of its three fields switches its step,
// cancellation before a step ends the pass with the steps done kept, and
// only scene infos are treated.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuCreateBoundingBoxes.h>

namespace optest {
namespace {

using Qel::Math::zuAABox;
using Qel::Math::zuVec3f;

// Answers "not cancelled" a given number of times, then "cancelled".
class zuTestCancelLaterInterface : public zuOptInterface {
    ZU_DECLARE_CLASS(zuTestCancelLaterInterface)
public:
    bool getOptCancelState() override { return _answers-- <= 0; }
    int _answers;
};
ZU_CLASS(zuTestCancelLaterInterface, zuOptInterface, ZU_CONCRETE)

// root(single(a) pair(b c) moving): `single` is a group with one parent and
// one child (its bound is dropped by the thinning), `pair` keeps its bound,
// `moving` is a dynamic node holding an old bound that no new bound replaces.
struct Bounds : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuSmartPointer<zuCreateBoundingBoxes> pass;
    SceneKit kit;
    zuSmartPointer<zuGroup> single, pair, root;
    zuSmartPointer<zuNode> moving;

    void SetUp() override
    {
        zuTestCancelLaterInterface::zezRegister();
        zuSmartPointer<zuOptBase> created =
            manager->getOptInterface()->createOptBase("zuCreateBoundingBoxes");
        pass = zuCreateBoundingBoxes::dynamicCast(created.get());
        ASSERT_TRUE(pass);
        single = kit.group("single", {kit.triangles("a", zuVec3f(0, 0, 0))});
        pair =
            kit.group("pair", {kit.triangles("b", zuVec3f(2, 0, 0)), kit.triangles("c", zuVec3f(4, 0, 0))});
        moving = make<zuNode>("moving");
        moving->setFlags(zuNode::IS_DYNAMIC, true);
        zuSmartPointer<zuAABox> old = make<zuAABox>();
        old->extendBy(zuVec3f(100, 100, 100));
        moving->setBound(old);
        root = kit.group("root", {single, pair, moving});
    }
    // Which of single, pair, moving hold a bound, as "spm" letters or "-".
    std::string bounds() const
    {
        std::string s;
        s += single->getBound() ? 's' : '-';
        s += pair->getBound() ? 'p' : '-';
        s += moving->getBound() ? 'm' : '-';
        return s;
    }
    bool run()
    {
        zuSmartPointer<zuNode> r = root;
        return pass->apply(r);
    }
};

struct Flags {
    const char* name;
    bool remove, create, optimize;
    const char* bounds;
};
void PrintTo(const Flags& f, std::ostream* os) { *os << f.name; }
struct BoundsFlags : Bounds, ::testing::WithParamInterface<Flags> {};

TEST_P(BoundsFlags, EachFieldSwitchesItsStep)
{
    const Flags& f = GetParam();
    pass->setRemoveOldVolumes(f.remove);
    pass->setCreateNewVolumes(f.create);
    pass->setOptimize(f.optimize);
    EXPECT_TRUE(run());
    EXPECT_EQ(bounds(), f.bounds);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundsFlags,
                         ::testing::Values(Flags{"None", false, false, false, "--m"},
                                           Flags{"RemoveOnly", true, false, false, "---"},
                                           Flags{"CreateOnly", false, true, false, "spm"},
                                           Flags{"CreateAndThin", false, true, true, "-pm"},
                                           Flags{"ThinWithoutCreating", false, false, true, "--m"},
                                           Flags{"All", true, true, true, "-p-"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bounds, TheDefaultsRemoveCreateAndThin)
{
    EXPECT_TRUE(pass->getRemoveOldVolumes() && pass->getCreateNewVolumes() && pass->getOptimize());
    EXPECT_TRUE(run());
    EXPECT_EQ(bounds(), "-p-");
    zuVec3f lo, hi;
    pair->getBound()->getMinMax(lo, hi);
    EXPECT_EQ(lo, zuVec3f(2, 0, 0));
    EXPECT_EQ(hi, zuVec3f(5, 1, 0));
}

TEST_F(Bounds, CancellationBeforeAStepKeepsTheStepsDone)
{
    auto later = make<zuTestCancelLaterInterface>();
    pass->setOptInterface(later);
    for (int answers : {0, 1, 2}) {
        SetUp();
        pass->setOptInterface(later);
        later->_answers = answers;
        EXPECT_FALSE(run()) << answers;
        EXPECT_EQ(bounds(), answers == 0 ? "--m" : answers == 1 ? "---" : "sp-") << answers;
    }
    SetUp();
    pass->setOptInterface(later);
    later->_answers = 3;
    EXPECT_TRUE(run());
}

TEST_F(Bounds, OnlySceneInfosAreTreated)
{
    auto info = make<zuSceneInfo>("scene");
    info->setSceneGraph(root);
    EXPECT_TRUE(pass->canOptimize(info.get()));
    EXPECT_TRUE(pass->applyInfo(info));
    EXPECT_EQ(bounds(), "-p-");
    auto database = make<Qel::Sg::zuAnimationDatabase>("db");
    EXPECT_FALSE(pass->canOptimize(database.get()));
    EXPECT_FALSE(pass->applyInfo(database));
}

} // namespace
} // namespace optest
