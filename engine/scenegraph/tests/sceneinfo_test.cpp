/*
 * Checks what a scene info gathers from the graph below it (camera paths, textures and the span of
 * the animations), how graph paths are walked, and what survives a trip through a file. The
 * gathering tests build or change a graph, call the matching update method and then read the list
 * or the span. The file tests write an info to memory with one file object and read it with a
 * second, so what they check was built from the bytes. Damaged numbers are driven by a table whose
 * rows each spoil one value, give the exact report expected and check the repaired result.
 */
#include "sequence_fixture.h"

#include <limits>
#include <ostream>

namespace sgtest {
namespace {

// Joins the names from the root down to the last node. A path of one node has no slash.
std::string pathText(const zuGraphPath* p)
{
    std::string s;
    for (int i = 0; i < p->getNodeCount(); ++i) s += std::string(i ? "/" : "") + p->getNode(i)->getName();
    return s;
}

TEST(SceneInfo, CameraListHoldsOnePathPerCameraInWalkOrder)
{
    auto root = make<zuGroup>("root"), a = make<zuGroup>("a"), b = make<zuGroup>("b");
    auto cam1 = make<zuCamera>("cam1"), cam2 = make<zuCamera>("cam2");
    root->appendChild(a);
    a->appendChild(b);
    b->appendChild(cam1);
    root->appendChild(cam2);
    auto info = make<zuSceneInfo>("scene");
    info->updateCameraList();
    EXPECT_EQ(info->getCameras()->getCount(), 0); // no graph
    info->setSceneGraph(root);
    info->updateCameraList();
    ASSERT_EQ(info->getCameras()->getCount(), 2);
    // The walk goes depth first with children in order, so the camera three levels down comes
    // before the one that hangs directly under the root.
    EXPECT_EQ(pathText(info->getCameras()->get(0)), "root/a/b/cam1");
    EXPECT_EQ(pathText(info->getCameras()->get(1)), "root/cam2");
    // A shared camera is listed once per path to it.
    root->appendChild(b);
    // The group b now hangs under both a and root. It was added as the last child of root, so the
    // new path comes third.
    info->updateCameraList();
    ASSERT_EQ(info->getCameras()->getCount(), 3);
    EXPECT_EQ(pathText(info->getCameras()->get(2)), "root/b/cam1");
    // A camera at the root is a path of one node.
    info->setSceneGraph(cam2);
    info->updateCameraList();
    // The update replaces the list and does not add to it: the three earlier paths are gone.
    ASSERT_EQ(info->getCameras()->getCount(), 1);
    EXPECT_TRUE(info->getCameras()->get(0)->isTop());
}

// Groups held at several places, some holding cameras deep below and some
// none, in either order: every path to every camera is listed, in walk order.
TEST(SceneInfo, CameraListWalksSharedGroupsAtEveryPlace)
{
    // The group inner holds no camera and is met at six places: twice through bare, three times
    // through held and once under root. The group held has the only camera and is met at three
    // places.
    auto root = make<zuGroup>("root"), x = make<zuGroup>("x"), y = make<zuGroup>("y");
    auto bare = make<zuGroup>("bare"), inner = make<zuGroup>("inner"), held = make<zuGroup>("held");
    auto cam = make<zuCamera>("cam");
    root->appendChild(x);
    root->appendChild(y);
    bare->appendChild(inner);
    inner->appendChild(make<zuGroup>("leaf"));
    held->appendChild(inner); // a camera-free group inside one that holds a camera
    held->appendChild(cam);
    x->appendChild(bare);
    x->appendChild(held);
    // The order is the reverse of that in x, so the camera-free group is met both before and after
    // the one with the camera.
    y->appendChild(held);
    y->appendChild(bare);
    root->appendChild(inner);
    root->appendChild(held);
    auto info = make<zuSceneInfo>("scene");
    info->setSceneGraph(root);
    info->updateCameraList();
    std::vector<std::string> paths;
    for (int i = 0; i < info->getCameras()->getCount(); ++i)
        paths.push_back(pathText(info->getCameras()->get(i)));
    // One camera below a group held at three places gives three paths. A walk that skipped each
    // group it had already seen would find only the first; only groups known to hold no camera can
    // be passed over.
    EXPECT_EQ(paths, (std::vector<std::string>{"root/x/held/cam", "root/y/held/cam", "root/held/cam"}));
}

TEST(SceneInfo, DeepGraphsDoNotExhaustTheStack)
{
    auto root = make<zuGroup>("root");
    zuGroup* g = root;
    // Each new group is kept alive by its parent alone once the turn of the loop ends, so g may be
    // a raw pointer. A walk that called itself for each level would need some 200000 nested calls.
    for (int i = 0; i < 200000; ++i) {
        auto next = make<zuGroup>();
        g->appendChild(next);
        g = next;
    }
    g->appendChild(make<zuCamera>("deep"));
    auto info = make<zuSceneInfo>();
    info->setSceneGraph(root);
    info->updateCameraList();
    ASSERT_EQ(info->getCameras()->getCount(), 1);
    // The root, the 200000 groups and the camera.
    EXPECT_EQ(info->getCameras()->get(0)->getNodeCount(), 200002);
    // The info drops the graph here, while the local root still holds it. The chain is released
    // when root goes out of scope, so destroying it must cope with the same depth as the walk.
    info->setSceneGraph(nullptr);
    info->updateCameraList();
}

TEST(SceneInfo, TexturesResolveAndDefaults)
{
    auto info = make<zuSceneInfo>("scene");
    EXPECT_EQ(info->getUpVector(), zuVec3f(0, 1, 0));
    auto root = make<zuGroup>("root");
    auto set = make<zuAttrSet>("set");
    auto tex = make<Qel::Attrs::zuTextureAttr>();
    set->appendAttr(tex);
    // An attribute of another kind in the same set, which must not turn up among the textures.
    set->appendAttr(make<Qel::Attrs::zuMaterialAttr>());
    root->appendChild(set);
    info->setSceneGraph(root);
    info->updateTextureList();
    ASSERT_EQ(info->getTextures()->getCount(), 1);
    // The list refers to the attribute itself, not to a copy.
    EXPECT_EQ(info->getTextures()->get(0), tex.get());
    // The info's own name stands for the root of its graph, though that node is called "root". The
    // match minds upper and lower case.
    EXPECT_EQ(info->resolve("scene"), root.get());
    EXPECT_NE(info->resolve("Scene"), root.get());
}

TEST(SceneInfo, AnimationSpanCoversEverySourceAndZero)
{
    auto info = make<zuSceneInfo>();
    // With no graph to look at, the span is 0 to 0.
    info->updateAnimationTime();
    EXPECT_EQ(info->getAnimationBegin(), 0);
    EXPECT_EQ(info->getAnimationEnd(), 0);

    // Keys at 1 s and 3 s: the span starts at 0 (never above it).
    auto root = make<zuGroup>();
    auto a = make<zuTransform>();
    a->setTransformSource(makeSequence({1, 3}));
    // Keys at -2 s and 0 s, with a duration of 5 s: ends at 3 s.
    auto b = make<zuTransform>();
    auto longer = makeSequence({-2, 0});
    // The duration counts from the first key and outweighs the last one: -2 + 5 = 3, although the
    // last key is at 0.
    longer->setDuration(uint64_t(seconds(5)));
    b->setTransformSource(longer);
    // Offset 10 s, keys 0 and 1 s.
    auto c = make<zuTransform>();
    auto late = makeSequence({0, 1});
    // The offset shifts both keys, so they count as 10 s and 11 s.
    late->setKeyFrameTimeOffset(seconds(10));
    c->setTransformSource(late);
    root->appendChild(a);
    root->appendChild(b);
    root->appendChild(make<zuGroup>());
    // This source lies one group deeper than the others, so the search has to go below the
    // children of the root.
    zuGroup::dynamicCast(root->getChild(2))->appendChild(c);
    info->setSceneGraph(root);
    info->updateAnimationTime();
    // The begin is the lowest of 0, 1, -2 and 10; the end is the highest of 0, 3, 3 and 11.
    EXPECT_EQ(info->getAnimationBegin(), seconds(-2));
    EXPECT_EQ(info->getAnimationEnd(), seconds(11));
}

TEST(GraphPath, NavigatesFromTheTop)
{
    // The text describes a root r with the children a and b, where b has the children c and d.
    GraphText g("r(a b(c d))");
    auto path = make<zuGraphPath>();
    // The length is not the number of nodes: it is 1 for a path that has none yet.
    EXPECT_EQ(path->getLength(), 1.0f);
    path->configure(g.root.get());
    EXPECT_TRUE(path->isTop());
    // The first node cannot be popped, so a configured path keeps at least its root.
    EXPECT_FALSE(path->popNode());
    EXPECT_EQ(path->getParent(), nullptr);
    EXPECT_EQ(path->getTopIndex(), -1);
    // The argument is a child index below the last node: 1 leads from r to b, then 1 leads from b
    // to d.
    EXPECT_TRUE(path->pushNode(1));
    EXPECT_TRUE(path->pushNode(1));
    EXPECT_FALSE(path->pushNode(0)); // d has no children
    EXPECT_FALSE(path->pushNode(-1));
    // The two refused pushes have left the path as it was.
    EXPECT_EQ(pathText(path), "r/b/d");
    EXPECT_EQ(path->getParent(), g.byName["b"]);
    // Here "top" means the last node of the path, not the root. Its index is the one it was pushed
    // with, and a path of the root alone has none and gives -1.
    EXPECT_EQ(path->getTopIndex(), 1);
    zuSmartPointer<zuNode> top = path->popNode();
    EXPECT_EQ(top.get(), g.byName["d"]);
    auto copy = make<zuGraphPath>();
    copy->configure(path.get());
    EXPECT_EQ(pathText(copy), "r/b");
    // Clearing the nodes before copying them would lose the path when source and target are the
    // same.
    copy->configure(copy.get()); // itself: unchanged
    EXPECT_EQ(pathText(copy), "r/b");
}

TEST(SceneFiles, SceneInfoAndCamerasRoundTrip)
{
    auto root = make<zuGroup>("root");
    auto cam = make<zuCamera>("cam");
    EXPECT_EQ(cam->getHorizontalFieldOfView(), 45.f);
    EXPECT_FALSE(cam->isTransformable());
    cam->setCameraType(CameraTarget);
    cam->setFarPlane(1000.f);
    root->appendChild(cam);
    auto info = make<zuSceneInfo>("scene");
    info->setSceneGraph(root);
    // This is more than 32 bits can hold, so a field cut to that width on the way would show.
    info->setAnimationEnd(3000000000LL);
    info->updateCameraList();

    auto out = make<Qel::Core::zuZUBFile>();
    out->appendInfo(info);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    auto* back = zuSceneInfo::dynamicCast(in->getInfoByType("zuSceneInfo"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isAlikeDeep(info));
    // No update is called on the info that was read, so this list came out of the file.
    ASSERT_EQ(back->getCameras()->getCount(), 1);
    auto* camBack = zuCamera::dynamicCast(back->getCameras()->get(0)->getTop());
    ASSERT_NE(camBack, nullptr);
    EXPECT_EQ(camBack->getCameraType(), CameraTarget);
    // The camera in the path and the one in the graph are a single object after the read as well:
    // the parent of the former is the root that was read back.
    EXPECT_EQ(camBack->getParent(0), back->getSceneGraph());
    EXPECT_EQ(back->getAnimationEnd(), 3000000000LL);
}

// Numbers a file holds that no step after the read can work with: each is
// repaired where the reader fills the object, with one error naming the
// object and the field, and the file counts as changed by its read.
struct DamagedNumbers {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    // Puts the damaged value in a scene of a transform "wheel" under the
    // info "scene".
    void (*damage)(zuSceneInfo& info, zuTransform& wheel, Qel::Math::zuAABox& bound);
    const char* report;
    // Checks the repaired value of the scene read back.
    void (*check)(zuSceneInfo& info, zuTransform& wheel, Qel::Math::zuAABox* bound);
};

// GoogleTest finds this by its name and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const DamagedNumbers& c, std::ostream* os) { *os << c.name; }

class SceneFileNumbers : public testing::TestWithParam<DamagedNumbers> {};

void setMatrixEntry(zuTransform& wheel, float value)
{
    Qel::Math::zuMatrix44f m;
    m.m[3][0] = 2.f; // a translation that is kept apart from the entry
    m.m[1][2] = value;
    wheel.setMatrix(&m);
}

void expectIdentity(zuSceneInfo&, zuTransform& wheel, Qel::Math::zuAABox*)
{
    // One bad entry costs the whole matrix: the translation of 2 that setMatrixEntry() put in,
    // although finite, is gone too.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(wheel.getMatrix()->m[r][c], r == c ? 1.f : 0.f) << r << "," << c;
}

TEST_P(SceneFileNumbers, AreRepairedWithAReportNamingTheObject)
{
    const DamagedNumbers& c = GetParam();
    auto root = make<zuGroup>("root");
    auto wheel = make<zuTransform>("wheel");
    root->appendChild(wheel);
    auto bound = make<Qel::Math::zuAABox>();
    bound->set(Qel::Math::zuVec3f(-1.f, -1.f, -1.f), Qel::Math::zuVec3f(1.f, 1.f, 1.f));
    wheel->setBound(bound);
    auto info = make<zuSceneInfo>("scene");
    info->setSceneGraph(root);
    // The damage is done after the scene is put together. For the box this works because the wheel
    // refers to the same object that is changed here.
    c.damage(*info, *wheel, *bound);

    auto out = make<Qel::Core::zuZUBFile>();
    out->appendInfo(info);
    std::string bytes;
    // Writing does not refuse the damaged value; the repair belongs to the read.
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<Qel::Core::zuZUBFile>();
    // Made after the write and just before the read, so it records the reports of the read.
    ReportRecorder reports;
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    // The whole list is compared, so a second report fails the test as much as a missing one.
    EXPECT_EQ(reports.texts(), std::vector<std::string>{c.report});
    EXPECT_FALSE(in->wasReadWhole());
    auto* back = zuSceneInfo::dynamicCast(in->getInfoByType("zuSceneInfo"));
    ASSERT_NE(back, nullptr);
    auto* group = zuGroup::dynamicCast(back->getSceneGraph());
    ASSERT_NE(group, nullptr);
    auto* wheelBack = zuTransform::dynamicCast(group->getChild(0));
    ASSERT_NE(wheelBack, nullptr);
    c.check(*back, *wheelBack, Qel::Math::zuAABox::dynamicCast(wheelBack->getBound()));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The rows cover different checks of the reader. NaN and infinity are caught as not finite. 1e38
// is a finite float, below the maximum of about 3.4e38, and is caught only by the separate limit
// of 1e18 for matrix entries.
INSTANTIATE_TEST_SUITE_P(
    Damaged, SceneFileNumbers,
    testing::Values(
        DamagedNumbers{
            "matrix_nan", [](zuSceneInfo&, zuTransform& w, Qel::Math::zuAABox&) { setMatrixEntry(w, kNaN); },
            "zuTransform \"wheel\" read from a file holds nan in its field _m, a value that is not "
            "finite; the identity is used instead",
            expectIdentity},
        DamagedNumbers{
            "matrix_infinite",
            [](zuSceneInfo&, zuTransform& w, Qel::Math::zuAABox&) { setMatrixEntry(w, -kInfinity); },
            "zuTransform \"wheel\" read from a file holds -inf in its field _m, a value that is not "
            "finite; the identity is used instead",
            expectIdentity},
        DamagedNumbers{
            "matrix_1e38",
            [](zuSceneInfo&, zuTransform& w, Qel::Math::zuAABox&) { setMatrixEntry(w, 1e38f); },
            "zuTransform \"wheel\" read from a file holds 1e+38 in its matrix _m, beyond the 1e+18 a "
            "matrix entry may be; the identity is used instead",
            expectIdentity},
        DamagedNumbers{
            "bounding_box_nan",
            [](zuSceneInfo&, zuTransform&, Qel::Math::zuAABox& b) {
                // Only y is spoilt, but the repair works on the whole field _max and leaves _min
                // alone.
                b.setMax(Qel::Math::zuVec3f(1.f, kNaN, 1.f));
            },
            "zuAABox read from a file holds nan in its field _max, a value that is not finite; its "
            "default is used instead",
            [](zuSceneInfo&, zuTransform&, Qel::Math::zuAABox* b) {
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->getMax().y, -Qel::Math::zuAABox::kEmptyMin);
                EXPECT_EQ(b->getMin().y, -1.f) << "the other field stands as read";
            }},
        DamagedNumbers{"up_vector_zero",
                       [](zuSceneInfo& i, zuTransform&, Qel::Math::zuAABox&) {
                           // All three numbers are finite, so this vector passes the check for NaN
                           // and needs one of its own: a vector of length zero has no direction.
                           i.setUpVector(Qel::Math::zuVec3f(0.f, 0.f, 0.f));
                       },
                       "zuSceneInfo \"scene\" read from a file holds the up vector (0, 0, 0), which points "
                       "nowhere; (0, 1, 0) is used instead",
                       [](zuSceneInfo& i, zuTransform&, Qel::Math::zuAABox*) {
                           EXPECT_EQ(i.getUpVector(), Qel::Math::zuVec3f(0.f, 1.f, 0.f));
                       }},
        DamagedNumbers{
            "up_vector_nan",
            [](zuSceneInfo& i, zuTransform&, Qel::Math::zuAABox&) {
                // Ends in the same vector as the zero case but by the general rule for values that
                // are not finite, hence the different report.
                i.setUpVector(Qel::Math::zuVec3f(0.f, kNaN, 0.f));
            },
            "zuSceneInfo \"scene\" read from a file holds nan in its field _upVector, a value that is "
            "not finite; its default is used instead",
            [](zuSceneInfo& i, zuTransform&, Qel::Math::zuAABox*) {
                EXPECT_EQ(i.getUpVector(), Qel::Math::zuVec3f(0.f, 1.f, 0.f));
            }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sgtest
