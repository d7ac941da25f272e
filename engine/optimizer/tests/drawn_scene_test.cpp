// The drawing helper itself: world-space corners, state by value, draw
// order aside, and the lines a difference names.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zusg/zuTransform.h>

namespace optest {
namespace {

using Qel::Math::zuVec3f;

// The two translations add up: the local corner (0,0,0) lands at (10,2,0), while its texture
// coordinates stay those of the local position.
TEST(DrawnScene, ListsTrianglesInWorldSpaceWithTheirState)
{
    SceneKit kit;
    auto root = kit.attrSet(
        "red", {kit.material(1, 0, 0)},
        {kit.translate("t", zuVec3f(10, 0, 0),
                       {kit.translate("u", zuVec3f(0, 2, 0), {kit.triangles("a", zuVec3f(0, 0, 0))})})});
    Drawing d = drawScene(root.get());
    ASSERT_EQ(d.size(), 1u);
    const std::string line = d[0].text();
    // Cutting at " {" separates the corners from the state. The line starts at (10,2,0), as its
    // text sorts before those of (10,3,0) and (11,2,0).
    EXPECT_EQ(line.substr(0, line.find(" {")), "(10.000,2.000,0.000 uv 0.000,0.000)(11.000,2.000,0.000 uv "
                                               "0.500,0.000)(10.000,3.000,0.000 uv 0.000,0.500)");
    EXPECT_NE(line.find("zuMaterialAttr/0: zuMaterialAttr unit=0"), std::string::npos) << line;
    EXPECT_NE(line.find("diffuse=1,0,0,1"), std::string::npos) << line;
}

// The strip is one primitive of five vertices, and must still be listed as three triangles.
TEST(DrawnScene, StripsGiveEachTriangle)
{
    SceneKit kit;
    auto root = kit.group("r", {kit.strip("s", zuVec3f(0, 0, 0), 3)});
    EXPECT_EQ(drawScene(root.get()).size(), 3u);
}

// Sets a and b hold two material objects with equal values, so the comparison has to go by value
// and not by pointer.
TEST(DrawnScene, EqualAttributesReadTheSameAndOtherValuesDiffer)
{
    SceneKit kit;
    auto a = kit.attrSet("a", {kit.material(1, 0, 0)}, {kit.triangles("x", zuVec3f(0, 0, 0))});
    auto b = kit.attrSet("b", {kit.material(1, 0, 0)}, {kit.triangles("x", zuVec3f(0, 0, 0))});
    auto c = kit.attrSet("c", {kit.material(0, 1, 0)}, {kit.triangles("x", zuVec3f(0, 0, 0))});
    EXPECT_TRUE(drawsTheSame(drawScene(a.get()), drawScene(b.get())));
    testing::AssertionResult differ = drawsTheSame(drawScene(a.get()), drawScene(c.get()));
    ASSERT_FALSE(differ);
    EXPECT_NE(std::string(differ.message()).find("only after:"), std::string::npos);
}

// The same two nodes are shared by several parents, so only order, placement or presence differs
// between the drawings.
TEST(DrawnScene, DrawOrderAsideAMovedOrMissingTriangleDiffers)
{
    SceneKit kit;
    auto one = kit.triangles("1", zuVec3f(0, 0, 0));
    auto two = kit.triangles("2", zuVec3f(5, 0, 0));
    auto forward = kit.group("f", {one, two});
    auto backward = kit.group("b", {two, one});
    EXPECT_TRUE(drawsTheSame(drawScene(forward.get()), drawScene(backward.get())));
    auto moved = kit.group("m", {one, kit.translate("t", zuVec3f(0, 0, 1), {two})});
    EXPECT_FALSE(drawsTheSame(drawScene(forward.get()), drawScene(moved.get())));
    // A geometry node can itself be the root; here it stands for the scene with the second
    // triangle missing.
    EXPECT_FALSE(drawsTheSame(drawScene(forward.get()), drawScene(one.get())));
    EXPECT_FALSE(drawsTheSame({}, {})) << "an empty drawing proves nothing";
}

TEST(DrawnScene, TheSampleSceneDrawsEveryGeometry)
{
    SceneKit kit;
    auto root = kit.sampleScene();
    const Drawing d = drawScene(root.get());
    // shared 2 x 2, ra 1, rs 3, rb 3, gn 1, gs 2, rc 1, deep 1.
    EXPECT_EQ(d.size(), 16u);
    // The shared geometry is drawn at both translations.
    const auto lines = sortedLines(d);
    // rfind with position 0 tests for a prefix only. Lines start at their smallest corner, so each
    // prefix below matches the first triangle of one copy of the shared geometry, not its second.
    auto count = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("(-10.000,0.000,0.000"), 1);
    EXPECT_EQ(count("(10.000,0.000,0.000"), 1);
}

} // namespace
} // namespace optest
