/*
 * Checks the nodes that pick one of their children, by distance or by time, and the billboard,
 * which computes a matrix that faces the eye. For the two selectors, helpers build a node whose
 * children are named by their index and turn the selected child back into that number, with -1 for
 * none. Both selectors remember something between calls, the last choice or the start time, so the
 * order of calls within a test matters. The billboard tests compare the rows of the computed
 * matrix with the axes and position expected.
 */
#include "sg_test.h"

#include <cmath>

namespace sgtest {
namespace {

// The number of children is given apart from the ranges, so a test can leave a range without a
// child.
zuSmartPointer<zuLod> lodWithRanges(std::initializer_list<float> ranges, int children)
{
    auto lod = make<zuLod>("lod");
    for (float r : ranges) lod->appendRange(r);
    for (int i = 0; i < children; ++i) lod->appendChild(make<zuNode>(std::to_string(i).c_str()));
    return lod;
}

int chosen(zuLod* lod, float distance)
{
    // The selection takes the squared distance, which matches the squares that the range list
    // stores.
    zuNode* n = lod->select(distance * distance);
    return n ? std::stoi(n->getName()) : -1;
}

TEST(LevelOfDetail, SelectsByDistance)
{
    auto lod = lodWithRanges({0, 10, 100}, 3);
    EXPECT_FLOAT_EQ(lod->getRange(1), 10.f);
    // The ranges go in as distances and are stored squared: 100 becomes 10000, while getRange()
    // gives the distance back.
    EXPECT_FLOAT_EQ(lod->getRangeList()->get(2), 10000.f);
    // Sweeps up and down, and jumps, through the cached choice.
    const std::pair<float, int> steps[] = {{5, 0}, {50, 1}, {500, 2},  {99, 1},
                                           {0, 0}, {10, 1}, {1e6f, 2}, {9.99f, 0}};
    // One node serves all the steps, so each starts from the choice of the step before. A range
    // includes its lower end: 10 selects child 1, and 9.99 selects child 0.
    for (auto [d, expected] : steps) {
        SCOPED_TRACE(d);
        EXPECT_EQ(chosen(lod, d), expected);
        EXPECT_EQ(lod->getLastSelectedLod(), expected);
    }
}

TEST(LevelOfDetail, HysteresisHoldsTheChoiceInsideTheWidenedRange)
{
    auto lod = lodWithRanges({0, 10, 100}, 3);
    auto h = make<Qel::Core::zuFloatList>();
    // One value per range. Child 1 covers 10 to 100, and once chosen it is held from 8 up to, but
    // not including, 102.
    h->append({2.f, 2.f, 2.f});
    lod->setHysteresisList(h);
    ASSERT_EQ(chosen(lod, 50), 1);
    EXPECT_EQ(chosen(lod, 8), 1);
    EXPECT_EQ(chosen(lod, 101.9f), 1);
    EXPECT_EQ(chosen(lod, 102), 2);
    EXPECT_EQ(chosen(lod, 99), 2); // now held by the new choice
    // Child 2 starts at 100 and is held down to 98, so 99 kept it and 97 lets it go.
    EXPECT_EQ(chosen(lod, 97), 1);
    EXPECT_EQ(chosen(lod, 7.9f), 0);
}

TEST(LevelOfDetail, RangesWithoutChildrenAndResets)
{
    auto lod = lodWithRanges({0, 10, 100}, 2);
    // The distance falls in the third range, but there are only two children, so nothing is
    // selected and the remembered choice is -1 too.
    EXPECT_EQ(chosen(lod, 500), -1);
    EXPECT_EQ(lod->getLastSelectedLod(), -1);
    EXPECT_EQ(chosen(lod, 50), 1);
    lod->reset();
    EXPECT_EQ(lod->getLastSelectedLod(), -1);
    EXPECT_EQ(chosen(lod, 50), 1);

    // Below the first range nothing is chosen, except by the first call
    // after a reset, which always walks up from range 0.
    auto shifted = lodWithRanges({5, 10}, 2);
    EXPECT_EQ(chosen(shifted, 1), 0);
    EXPECT_EQ(chosen(shifted, 6), 0);
    EXPECT_EQ(chosen(shifted, 1), -1);

    // No ranges at all.
    auto empty = make<zuLod>();
    empty->appendChild(make<zuNode>("0"));
    // Without ranges nothing is selected, even though there is a child.
    EXPECT_EQ(empty->select(4.f), nullptr);
    EXPECT_EQ(empty->getRange(0), 0.f);
}

TEST(LevelOfDetail, InsertRangeStoresSquares)
{
    auto lod = lodWithRanges({0, 100}, 0);
    // The distance is squared on its way in, as with appendRange(), and the range of 100 moves up
    // to index 2.
    lod->insertRange(1, 10);
    EXPECT_EQ(lod->getRangeList()->getCount(), 3);
    EXPECT_FLOAT_EQ(lod->getRange(1), 10.f);
    EXPECT_FLOAT_EQ(lod->getRange(2), 100.f);
}

zuSmartPointer<zuTimeSwitch> timeSwitch(std::initializer_list<double> times, int mode)
{
    auto ts = make<zuTimeSwitch>("ts");
    int i = 0;
    // Each time is the end of its child's turn on a common scale, not a length: with 1, 2, 3 the
    // second child is shown after 1 and up to 2.
    for (double t : times) ts->appendChild(make<zuNode>(std::to_string(i++).c_str()), t);
    ts->setPlayMode(mode);
    return ts;
}

int shown(zuTimeSwitch* ts, double seconds)
{
    zuNode* n = ts->getNode(seconds);
    return n ? std::stoi(n->getName()) : -1;
}

TEST(TimeSwitch, SelectsTheChildByLocalTime)
{
    struct Case {
        int mode;
        double at;
        int expected;
    };
    const Case cases[] = {
        {zuTimeSwitch::REPEAT, 0.5, 0},
        {zuTimeSwitch::REPEAT, 1.0, 0},
        {zuTimeSwitch::REPEAT, 1.5, 1},
        {zuTimeSwitch::REPEAT, 2.5, 2},
        {zuTimeSwitch::REPEAT, 3.5, 0},
        {zuTimeSwitch::REPEAT, 7.5, 1},
        {zuTimeSwitch::BOUNCE, 2.5, 2},
        {zuTimeSwitch::BOUNCE, 3.5, 2},
        {zuTimeSwitch::BOUNCE, 4.5, 1},
        {zuTimeSwitch::BOUNCE, 6.5, 0},
        {zuTimeSwitch::CLAMP, 1.5, 1},
        {zuTimeSwitch::CLAMP, 30, 2},
        {7, 3.5, 0}, // an unknown mode repeats
    };
    // The times 1, 2, 3 make a run of 3 s. Repeating, 7.5 is 1.5 into the third run and shows
    // child 1. Bouncing, the second run goes backwards, so 4.5 counts as 1.5 and shows child 1,
    // and 6.5 is 0.5 into a new forward run. Clamped, 30 stays at the end. A time equal to an end
    // still belongs to that child, so 1.0 shows child 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.at));
        // A new switch for each case, because the start time stays with the node once it is taken.
        auto ts = timeSwitch({1, 2, 3}, c.mode);
        EXPECT_EQ(shown(ts, 0), 0); // the first call starts the sequence at 0
        EXPECT_EQ(shown(ts, c.at), c.expected);
    }
}

TEST(TimeSwitch, StartsAtTheFirstCallAndKeepsTimesInOrder)
{
    auto ts = make<zuTimeSwitch>();
    // A start time of -1 marks a switch that has not been asked yet.
    EXPECT_EQ(ts->getStartTime(), -1.0);
    EXPECT_EQ(ts->getNode(4.0), nullptr); // no children, but the start is taken
    EXPECT_EQ(ts->getStartTime(), 4.0);
    ts->appendChild(make<zuNode>("late"), 3.0);
    // Added second but with the smaller time, so it is put in front of the other child.
    ts->appendChild(make<zuNode>("early"), 1.0);
    // A null child is refused and its time is not stored either, which keeps children and times
    // paired by index.
    EXPECT_EQ(ts->appendChild(nullptr, 2.0), -1);
    EXPECT_EQ(ts->getTimeList()->getCount(), 2);
    EXPECT_EQ(ts->getChild(0)->getName(), std::string("early"));
    EXPECT_EQ(ts->getTime(1), 3.0);
    EXPECT_EQ(ts->getTime(9), 0.0);
    // Local time is 4.5 - 4 = 0.5, within the first child's end of 1. The next call gives 1.5,
    // which belongs to the child that ends at 3.
    EXPECT_EQ(ts->getNode(4.5)->getName(), std::string("early"));
    EXPECT_EQ(ts->getNode(5.5)->getName(), std::string("late"));
    // Before the start time counts as the start.
    EXPECT_EQ(ts->getNode(0.0)->getName(), std::string("early"));
    ts->removeChild(0);
    EXPECT_EQ(ts->getTimeList()->getCount(), 1);
    EXPECT_EQ(ts->getTime(0), 3.0);
}

TEST(TimeSwitch, RemovingMarkedChildrenTakesTheirTimes)
{
    auto ts = make<zuTimeSwitch>();
    ts->appendChild(make<zuNode>("one"), 1.0);
    ts->appendChild(make<zuNode>("two"), 2.0);
    ts->appendChild(make<zuNode>("three"), 3.0);
    // The flags go by child index, and the result is the number removed. The times at indices 0
    // and 2 must go with the children, or the one left would get the wrong time.
    EXPECT_EQ(ts->removeChildren({true, false, true}), 2);
    ASSERT_EQ(ts->getChildCount(), 1);
    EXPECT_EQ(ts->getChild(0)->getName(), std::string("two"));
    ASSERT_EQ(ts->getTimeList()->getCount(), 1);
    EXPECT_EQ(ts->getTime(0), 2.0);
}

TEST(TimeSwitch, TimeListSearches)
{
    auto times = make<zuSpecialDoubleList>();
    EXPECT_EQ(times->findIndex(1.0), 0);
    EXPECT_EQ(times->lowerBound(1.0), 0);
    times->append({1.0, 2.0, 2.0, 3.0});
    struct Case {
        double x;
        int find, lower;
    };
    // lowerBound() gives the first entry that is not less than x, so for the doubled 2.0 it gives
    // 1, while findIndex() may land on the other equal entry. For values not in the list both give
    // the place to insert, up to the count of 4.
    const Case cases[] = {{0.5, 0, 0}, {1.0, 0, 0}, {1.5, 1, 1}, {2.0, 2, 1},
                          {2.5, 3, 3}, {3.0, 3, 3}, {9.0, 4, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(times->findIndex(c.x), c.find) << c.x;
        EXPECT_EQ(times->lowerBound(c.x), c.lower) << c.x;
    }
}

TEST(TimeSwitch, DegenerateTimesHoldTheLastChild)
{
    auto zero = timeSwitch({0}, zuTimeSwitch::REPEAT);
    EXPECT_EQ(shown(zero, 0), 0);
    // The whole run lasts 0 s, so there is no length to wrap the time by, and the last child is
    // held.
    EXPECT_EQ(shown(zero, 10), 0);
    // More children than times (as a file may give): only the timed ones.
    auto ts = timeSwitch({1, 2}, zuTimeSwitch::REPEAT);
    // The qualified call goes to the group's own version, which adds the child without a time.
    ts->zuGroup::appendChild(make<zuNode>("9"));
    EXPECT_EQ(shown(ts, 0), 0);
    EXPECT_EQ(shown(ts, 1.9), 1);
    // With no times left nothing is shown, although three children are still there.
    ts->getTimeList()->removeAll();
    EXPECT_EQ(ts->getNode(1.0), nullptr);
}

void expectRowsNear(const zuMatrix44f& m, const zuVec3f& x, const zuVec3f& y, const zuVec3f& z,
                    const zuVec3f& p)
{
    // The first three rows are the axes and the fourth is the position, so the translation sits in
    // row 3 and not in the last column.
    const zuVec3f rows[4] = {x, y, z, p};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], rows[r][c], 1e-5f) << "row " << r << " col " << c;
    EXPECT_FLOAT_EQ(m[0][3], 0.f);
    EXPECT_FLOAT_EQ(m[3][3], 1.f);
}

zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(x, y, z);
    return m;
}

TEST(Billboard, FacesTheEye)
{
    auto bb = make<zuBillboard>();
    EXPECT_EQ(bb->getAxis(), zuVec3f(0, 0, 1));
    EXPECT_FALSE(bb->isTransformable());
    zuMatrix44f out;
    struct Case {
        const char* what;
        int mode;
        zuVec3f axis;
        zuMatrix44f model, eye;
        zuVec3f x, y, z, p;
    };
    // The z row points at the eye, the y row is the up vector or the axis, and x is y cross z:
    // with the eye to the side, (0, 1, 0) cross (1, 0, 0) gives (0, 0, -1). In the last two cases
    // the eye lies along y itself, which leaves no direction to turn to, and z falls back to (0,
    // 0, 1).
    const Case cases[] = {
        {"about up, eye in front",
         zuBillboard::ABOUT_UP,
         {0, 0, 1},
         zuMatrix44f::identity(),
         translation(0, 0, 10),
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1},
         {0, 0, 0}},
        {"about up, eye to the side",
         zuBillboard::ABOUT_UP,
         {0, 0, 1},
         translation(1, 2, 3),
         translation(11, 2, 3),
         {0, 0, -1},
         {0, 1, 0},
         {1, 0, 0},
         {1, 2, 3}},
        {"about an axis",
         zuBillboard::ABOUT_AXIS,
         {1, 0, 0},
         zuMatrix44f::identity(),
         translation(0, 10, 0),
         {0, 0, 1},
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 0}},
        {"about the point, world up",
         zuBillboard::ABOUT_POINT_WORLD_UP,
         {0, 0, 1},
         zuMatrix44f::identity(),
         translation(0, 0, 5),
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1},
         {0, 0, 0}},
        {"up parallel to the look",
         zuBillboard::ABOUT_UP,
         {0, 0, 1},
         zuMatrix44f::identity(),
         translation(0, 10, 0),
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1},
         {0, 0, 0}},
        {"axis along x, parallel to the look",
         zuBillboard::ABOUT_AXIS,
         {1, 0, 0},
         zuMatrix44f::identity(),
         translation(5, 0, 0),
         {0, -1, 0},
         {1, 0, 0},
         {0, 0, 1},
         {0, 0, 0}},
    };
    // One billboard and one output matrix serve all the cases, so mode and axis are set each time
    // and the output must be written in full.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bb->setMode(c.mode);
        bb->setAxis(c.axis);
        bb->computeTransform(out, c.model, c.eye);
        expectRowsNear(out, c.x, c.y, c.z, c.p);
    }
}

TEST(Billboard, EyeUpFollowsTheCameraRollAndOriginMovesThePivot)
{
    auto bb = make<zuBillboard>();
    bb->setMode(zuBillboard::ABOUT_POINT_EYE_UP);
    bb->setOrigin(zuVec3f(0, 1, 0));
    // Camera at (0, 0, 10) rolled so that its up is world X.
    zuMatrix44f eye(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1);
    zuMatrix44f out;
    bb->computeTransform(out, zuMatrix44f::identity(), eye);
    zuVec3f y(out[1][0], out[1][1], out[1][2]);
    zuVec3f z(out[2][0], out[2][1], out[2][2]);
    zuVec3f p(out[3][0], out[3][1], out[3][2]);
    EXPECT_NEAR(y.x, 1.f, 1e-5f);
    EXPECT_NEAR(p.y, 1.f, 1e-6f);
    // The direction is taken from the moved pivot, (0, -1, 10) before scaling. A z row left at (0,
    // 0, 1) would give a dot product of about 0.995, which the tolerance of 0.001 rejects.
    zuVec3f toEye = (zuVec3f(0, 0, 10) - p).normalized();
    EXPECT_NEAR(z.dot(toEye), 1.f, 1e-3f);
}

} // namespace
} // namespace sgtest
