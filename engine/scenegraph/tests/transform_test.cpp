// Transforms, recorders and time transforms: their own operations and what
// the render traversal makes of them.
#include "render_fixture.h"
#include "sequence_fixture.h"

namespace sgtest {
namespace {

using TS = zuTransformSequence;

// Returned by value, so a test can build a matrix inside the call that uses it.
zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m;
    m.makeTranslation(x, y, z);
    return m;
}

struct Transforms : TraversalFixture {
    // The tests pass temporaries for m, and those are gone before frame() walks the graph, so the
    // node has to hold the matrix's value and not its address.
    zuSmartPointer<zuTransform> transform(const zuMatrix44f& m, int target,
                                          std::initializer_list<zuNode*> children)
    {
        zuSmartPointer<zuTransform> node = group<zuTransform>(children);
        node->setMatrix(&m);
        node->setTarget(target);
        return node;
    }
};

TEST_F(Transforms, ModelViewTargetMovesTheChildren)
{
    auto outer = transform(translation(1, 2, 3), zuTransform::MODEL_VIEW_MATRIX, {geometry("g")});
    auto root = transform(translation(10, 0, 0), zuTransform::MODEL_VIEW_MATRIX, {outer});
    // Translations add up along the path: 1 + 10, 2 + 0 and 3 + 0 give mv(11,2,3) at the geometry.
    EXPECT_EQ(frame(root), "mv(11,2,3) time geo:g " + std::string(kFrameEnd));
    // The attribute cached on the inner node holds the product of both matrices, not that node's
    // own (1,2,3), so it is read after the walk.
    auto* cached = zuModelViewMatrixAttr::dynamicCast(outer->getCachedAttr());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getMatrix().getTranslation(), zuVec3f(11, 2, 3));
}

TEST_F(Transforms, BlendAndTextureTargetsLeaveTheModelViewAlone)
{
    // A target stands for both an attribute class and a unit within it: VERTEX_BLEND_MATRIX_2 has
    // to give a vertex blend attribute with unit 2.
    struct Case {
        int target;
        zuMetaObject* type;
        int unit;
    };
    const Case cases[] = {
        {zuTransform::VERTEX_BLEND_MATRIX_0, zuVertexBlendMatrixAttr::getClassMeta(), 0},
        {zuTransform::VERTEX_BLEND_MATRIX_2, zuVertexBlendMatrixAttr::getClassMeta(), 2},
        {zuTransform::TEXTURE_MATRIX_0, zuTextureMatrixAttr::getClassMeta(), 0},
        {zuTransform::TEXTURE_MATRIX_3, zuTextureMatrixAttr::getClassMeta(), 3},
    };
    for (const Case& c : cases) {
        // Two nested transforms of one target: the inner one's matrix comes
        // first, then the outer one's.
        auto inner = transform(translation(0, 1, 0), c.target, {geometry("g")});
        auto outer = transform(translation(5, 0, 0), c.target, {inner});
        std::string out = frame(outer);
        // The cast goes to the common matrix base because the concrete class changes from case to
        // case; the getType() check then pins it down.
        auto* attr = static_cast<Qel::Attrs::zuMatrixAttr*>(inner->getCachedAttr());
        ASSERT_NE(attr, nullptr) << c.target;
        EXPECT_EQ(attr->getType(), c.type) << c.target;
        EXPECT_EQ(attr->getUnit(), c.unit) << c.target;
        EXPECT_EQ(attr->getMatrix().getTranslation(), zuVec3f(5, 1, 0)) << c.target;
        // A backward search limited to position 0 can match only at the start, so this asks
        // whether the output begins with an unmoved model-view.
        EXPECT_EQ(out.rfind("mv(0,0,0) ", 0), 0u) << out;
        EXPECT_EQ(manager->getStack(attr)->getCount(), 0) << "popped again";
    }
}

TEST_F(Transforms, ATargetOutsideTheTableWalksTheChildrenAndPushesNothing)
{
    // The values lie on both sides of the table: 17 and 40 beyond its end, -1 before its start.
    // The (5,0,0) translation must leave no trace in the output.
    for (int target : {17, 40, -1}) {
        auto node = transform(translation(5, 0, 0), target, {geometry("g")});
        EXPECT_EQ(frame(node), "mv(0,0,0) time geo:g " + std::string(kFrameEnd)) << target;
        EXPECT_EQ(node->getCachedAttr(), nullptr);
    }
}

TEST_F(Transforms, AnimatedTransformTakesItsMatrixAtTheTraversalTime)
{
    auto node = transform(zuMatrix44f::identity(), zuTransform::MODEL_VIEW_MATRIX, {geometry("g")});
    // The keys stand at x = 0, 10 and 20 for 0, 1 and 2 seconds. At 1.5 s the walk samples halfway
    // between the last two, 15, and writes it over the identity given above.
    node->setTransformSource(makeSequence({0, 1, 2}));
    t->setTime(seconds(1.5));
    std::string out = frame(node);
    EXPECT_NEAR(node->getMatrix()->getTranslation().x, 15, 0.01f);
    EXPECT_EQ(out.rfind("mv(15,0,0) time geo:g", 0), 0u) << out;
}

TEST_F(Transforms, ATimeTransformsTimeReachesATimeSwitchBelowIt)
{
    // The children end at 1 and 2 seconds, so 0.5 s shows t0. The bias of one second, with the
    // scale left at 1, makes that 1.5 s for the subtree, which shows t1.
    auto ts = make<zuTimeSwitch>();
    ts->setStartTime(0);
    ts->appendChild(geometry("t0"), 1.0);
    ts->appendChild(geometry("t1"), 2.0);
    auto shift = group<zuTimeTransform1_5>({ts});
    shift->setBias(kSecond);
    t->setTime(seconds(0.5));
    EXPECT_EQ(frame(group({ts})), "mv(0,0,0) time geo:t0 " + std::string(kFrameEnd));
    // The shifted time is drawn with t1 and replaced by the default after it.
    EXPECT_EQ(frame(shift), "mv(0,0,0) time geo:t1 default:zuTimeAttr default:zuModelViewMatrixAttr "
                            "default:zuClearAttr");
    // The pushed time must come off again, or whatever is drawn after the subtree would see the
    // shifted clock.
    EXPECT_EQ(t->getTimeStack()->getCount(), 0);
}

TEST_F(Transforms, RecorderKeepsTheWorldAndModelViewMatrices)
{
    auto recorder = make<zuTransformRecorder>();
    EXPECT_TRUE(recorder->getMatrix()->isIdentity()); // identity before any walk
    EXPECT_TRUE(recorder->getMvm()->isIdentity());
    recorder->appendChild(geometry("g"));
    auto node = transform(translation(1, 0, 0), zuTransform::MODEL_VIEW_MATRIX, {recorder});
    // The view moves by -10 along z and the node by 1 along x. The model-view matrix holds both,
    // (1,0,-10), while the world matrix leaves the view out.
    t->setViewMatrix(translation(0, 0, -10));
    frame(node);
    EXPECT_TRUE(recorder->getMvm()->equals(translation(1, 0, -10), 1e-6f));
    EXPECT_TRUE(recorder->getMatrix()->equals(translation(1, 0, 0), 1e-6f));
}

TEST(Transform, Transformability)
{
    auto plain = make<zuTransform>();
    EXPECT_TRUE(plain->isTransformable());
    auto a = make<zuGroup>(), b = make<zuGroup>();
    a->appendChild(plain);
    b->appendChild(plain);
    EXPECT_FALSE(plain->isTransformable()); // two parents

    auto textured = make<zuTransform>();
    textured->setTarget(zuTransform::TEXTURE_MATRIX);
    EXPECT_FALSE(textured->isTransformable());

    auto animated = make<zuTransform>();
    auto seq = makeSequence({0, 1});
    animated->setTransformSource(seq);
    EXPECT_TRUE(animated->isTransformable());
    seq->setCenterOfRotation(zuVec3f(1, 0, 0));
    EXPECT_FALSE(animated->isTransformable());
    // Back to zero before the next step, so that the second refusal comes from the Bezier
    // interpolation alone.
    seq->setCenterOfRotation(zuVec3f(0, 0, 0));
    seq->setInterpolationMethod(TS::TRANSLATION, TS::BEZIER);
    EXPECT_FALSE(animated->isTransformable());
}

TEST(Transform, TransformComposesAfterTheMatrixOrMovesTheSource)
{
    auto plain = make<zuTransform>();
    zuMatrix44f m = translation(1, 0, 0);
    plain->setMatrix(&m);
    zuMatrix44f scale;
    scale.makeScale(2, 2, 2);
    // Translating by 1 and then scaling by 2 gives x = 2. In the other order the translation would
    // stay 1, so the result settles which matrix is applied first.
    plain->transform(scale);
    EXPECT_EQ(plain->getMatrix()->getTranslation(), zuVec3f(2, 0, 0)); // _m x m
    EXPECT_FLOAT_EQ(plain->getMatrix()->m[0][0], 2);

    auto animated = make<zuTransform>();
    auto seq = makeSequence({0, 1});
    animated->setTransformSource(seq);
    // With a source the keys themselves move: the one at (10,0,0) becomes (10,5,0). A change to
    // the node's matrix alone would be overwritten by the next update.
    animated->transform(translation(0, 5, 0));
    EXPECT_EQ(*seq->getTranslation(1), zuVec3f(10, 5, 0));
    EXPECT_EQ(*seq->getTranslation(0), zuVec3f(0, 5, 0));
}

TEST(Transform, ResetClearsOnlyAnimatedMatrices)
{
    auto plain = make<zuTransform>();
    zuMatrix44f m = translation(1, 0, 0);
    plain->setMatrix(&m);
    plain->reset();
    EXPECT_EQ(*plain->getMatrix(), m);

    auto animated = make<zuTransform>();
    auto seq = makeSequence({0, 1, 2, 3});
    animated->setTransformSource(seq);
    // 2.5 s lies between keys 2 and 3 and leaves the search hint on the upper one, 3. The reset
    // has to put the hint back to 1 as well as clear the matrix.
    animated->update(seconds(2.5));
    EXPECT_EQ(seq->getSearchHint(), 3);
    animated->reset();
    EXPECT_TRUE(animated->getMatrix()->isIdentity());
    EXPECT_EQ(seq->getSearchHint(), 1);
}

TEST(Transform, CarriesTheTransformFlagUpItsGroups)
{
    auto node = make<zuTransform>();
    EXPECT_TRUE(node->getFlags() & zuNode::HAS_TRANSFORM);
    auto parent = make<zuGroup>();
    parent->appendChild(node);
    EXPECT_TRUE(parent->getFlags() & zuNode::HAS_TRANSFORM);
}

struct TimeCase {
    const char* name;
    float scale;
    int64_t bias;
    int64_t time;
    int64_t expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimeCase.
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeArithmetic : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeArithmetic, TransformedTime)
{
    const TimeCase& c = GetParam();
    auto node = make<zuTimeTransform1_5>();
    node->setScale(c.scale);
    node->setBias(c.bias);
    EXPECT_EQ(node->getTransformedTime(c.time), c.expected);
}

// Times are rounded down to multiples of this step, 2^18 ns, before the scale is applied.
constexpr int64_t kStep = 262144;
constexpr int64_t k2To50 = int64_t(1) << 50;

INSTANTIATE_TEST_SUITE_P(
    TimeTransform, TimeArithmetic,
    ::testing::Values(TimeCase{"RoundsDownToAStep", 1.f, 0, 1000000, 3 * kStep},
                      TimeCase{"DoublesAtTheStep", 2.f, 0, 1000000, 6 * kStep},
                      TimeCase{"HalvesAndTruncates", 0.5f, 0, 3 * kStep, kStep},
                      TimeCase{"AddsTheBias", 1.f, 2000000000, 4 * kStep, 4 * kStep + 2000000000},
                      // 64-bit throughout: no wrap at 2^50 ns or below 0.
                      TimeCase{"At2To50DoesNotWrap", 1.f, 0, k2To50 + 3 * kStep, k2To50 + 3 * kStep},
                      TimeCase{"NegativeTimesFloor", 1.f, 0, -1000000, -4 * kStep},
                      TimeCase{"NegativeScale", -1.f, 0, 2 * kStep, -2 * kStep},
                      TimeCase{"HugeTimesSaturate", 4.f, 0, INT64_MAX, INT64_MAX}),
    [](const ::testing::TestParamInfo<TimeCase>& i) { return std::string(i.param.name); });

TEST(TimeTransform, OlderDataConvertsToFloatScaleAndNanosecondBias)
{
    auto node = make<zuTimeTransform1_5>();
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f);
    EXPECT_EQ(node->getBias(), 0);
    // The older fields are reached by name through the metadata and filled from text. Their bias
    // counts seconds, so converting turns 2.0 into 2,000,000,000 ns.
    node->getType()->getMetaField("_scale")->setFromText(node, "0.5");
    node->getType()->getMetaField("_bias")->setFromText(node, "2.0");
    node->makeConcrete(node->getType()); // not the older class: nothing happens
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f);
    node->makeConcrete(zuTimeTransform::getClassMeta());
    EXPECT_FLOAT_EQ(node->getScale(), 0.5f);
    EXPECT_EQ(node->getBias(), 2000000000);
}

} // namespace
} // namespace sgtest
