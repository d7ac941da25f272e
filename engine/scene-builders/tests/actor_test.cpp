// Skeleton manager, actor builders and the older actor manager: joint
// builders made from opaque handles, bone lists and skeletons from small
// joint trees, the translation rule, actors merged or per skin, and the
// database and actor infos written by writeToDisk and read back.
#include "geometry_fixture.h"

#include <zusg/zuAnimationCombiner.h>
#include <zusg/zuAppearance.h>
#include <zusg/zuSceneInfo.h>
#include <zusg/zuSkin.h>

#include <cstdint>

namespace exptest {
namespace {

using Qel::Core::zuIntList;
using Qel::Core::zuPointerList;
using Qel::Core::zuZUBFile;
using Qel::Sg::zuActor;
using Qel::Sg::zuActorInfo;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuBlendMatrixSelect;
using Qel::Sg::zuModelViewMatrixBoneSelect;
using Qel::Sg::zuSceneInfo;
using Qel::Sg::zuSkeleton;

// A null list gives an empty string. The entries themselves must not be null, so this cannot be
// used on an actor's bone list after the graph is built, when entry 0 has been cleared.
std::string names(const zuImpTreeBuilderList* list)
{
    std::string out;
    for (int i = 0; list && i < list->getCount(); ++i)
        out += std::string(i ? " " : "") + list->get(i)->getName();
    return out;
}

// Opaque handles: addresses of a static array.
const void* handle(int i)
{
    // The cells lie in one array, so the handles are distinct and ascend with i, which must stay
    // below 16.
    static char cells[16];
    return &cells[i];
}

zuSmartPointer<zuPointerList> joints(std::initializer_list<int> ids)
{
    auto list = make<zuPointerList>();
    for (int id : ids) {
        // The list takes the address of the element to append, so the handle needs a variable of
        // its own, without const.
        void* h = const_cast<void*>(handle(id));
        list->appendElement(&h);
    }
    return list;
}

// ---- skeleton manager ----

TEST(SkeletonManager, TheRootGetsAnActorBuilderAndItsJointsJointBuilders)
{
    ReportRecorder reports;
    auto manager = make<zuImpSkeletonManager>();
    const int R = 0, A = 1, B = 2;
    // B is added before A, against their order in the joint list. The indices checked below, 1 for
    // A and 2 for B, therefore have to come from the list and not from the order of these calls.
    manager->addUniqueJointMatrix(handle(B), translation(0, 0, 2));
    manager->addUniqueJointMatrix(handle(A), translation(0, 0, 1));
    manager->addSkeletonRootNode(handle(R), joints({R, A, B}));
    // The count includes the root itself. A joint that is not a root has no count and gives -1.
    EXPECT_EQ(manager->getJointCount(handle(R)), 3);
    EXPECT_EQ(manager->getJointCount(handle(A)), -1);
    // The index is -1 until the builders are made. The same call gives 1 further down.
    EXPECT_EQ(manager->getJointIndex(handle(A)), -1);
    // Path and extraction flag are set before the builders are made, as the root's builder is
    // expected to carry both.
    manager->setAnimationPath("anims");
    manager->setExtractAnimation(true);
    ASSERT_TRUE(manager->createJointBuilders());
    auto* root = zuImpActorBuilder2::dynamicCast(manager->getJointBuilder(handle(R)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getIndex(), 0);
    EXPECT_TRUE(root->getEnableForExternalization());
    EXPECT_STREQ(root->getAnimationDatabasePath(), "anims");
    zuImpJointBuilder* b = manager->getJointBuilder(handle(B));
    ASSERT_NE(b, nullptr);
    // Joints below the root get a plain joint builder, and only the root's is an actor builder.
    EXPECT_EQ(zuImpActorBuilder2::dynamicCast(b), nullptr);
    EXPECT_EQ(manager->getJointIndex(handle(A)), 1);
    EXPECT_EQ(manager->getJointIndex(handle(B)), 2);
    // Row 3 holds the translation, so element 2 is its z. The value is 2 and not -2: the matrix
    // given for the joint is taken as the inverse transform without being inverted again.
    EXPECT_EQ(b->getInverseTransformMatrix()[3][2], 2.f);
    // A second call is refused and reported, so the builders checked above are not made twice.
    EXPECT_FALSE(manager->createJointBuilders());
    EXPECT_TRUE(reports.saw("createJointBuilders already called!"));
}

// One faulty set of joint lists. The list roots[r] is registered under the handle rootIds[r], so
// both vectors need the same length.
struct RootFailure {
    const char* name;
    std::vector<std::vector<int>> roots; // each root's list, the root's id first in the list given
    std::vector<int> rootIds;
    const char* report;
};

// The test framework finds this function through the type's namespace and prints the case by name
// in place of its raw bytes.
void PrintTo(const RootFailure& c, std::ostream* os) { *os << c.name; }

class SkeletonManagerFailure : public ::testing::TestWithParam<RootFailure> {};

TEST_P(SkeletonManagerFailure, AFaultyJointListFailsWithItsReport)
{
    ReportRecorder reports;
    auto manager = make<zuImpSkeletonManager>();
    // Matrices exist for ids 3, 4 and 5 alone. The cases use 0 and 1 as roots, which need none,
    // and 9 as a joint that is not known.
    for (int id : {3, 4, 5}) manager->addUniqueJointMatrix(handle(id), zuMatrix44f::identity());
    for (size_t r = 0; r < GetParam().roots.size(); ++r) {
        auto list = make<zuPointerList>();
        for (int id : GetParam().roots[r]) {
            void* h = const_cast<void*>(handle(id));
            list->appendElement(&h);
        }
        manager->addSkeletonRootNode(handle(GetParam().rootIds[r]), list);
    }
    EXPECT_FALSE(manager->createJointBuilders());
    EXPECT_TRUE(reports.saw(GetParam().report));
    // A failed call must not leave the manager marked as built.
    EXPECT_FALSE(manager->isBuilt());
}

// In the first case joint 4 is in the lists of roots 0 and 1. In the second, joint 3 comes ahead
// of root 0. In the third, id 9 has no matrix. The lambda turns the names into test names, so they
// must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lists, SkeletonManagerFailure,
    ::testing::Values(RootFailure{"TwoRootsShareAJoint",
                                  {{0, 3, 4}, {1, 4}},
                                  {0, 1},
                                  "Joint builder already constructed, a joint node has several root nodes!"},
                      RootFailure{"ListNotStartingWithTheRoot",
                                  {{3, 0}},
                                  {0},
                                  "First joint in the joint list is not the root node!"},
                      RootFailure{"UnknownJoint", {{0, 9}}, {0}, "Joint not found in joint node list"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkeletonManager, HandlesCompareFullWidthAndSkinsBindToTheirRootsActor)
{
    auto manager = make<zuImpSkeletonManager>();
    // Two handles equal in their low 32 bits.
    const void* low = reinterpret_cast<const void*>(uintptr_t(0x100000010));
    // No memory lies behind these two addresses, so the test also requires that handles are
    // compared and not followed. The values need pointers of 64 bits.
    const void* high = reinterpret_cast<const void*>(uintptr_t(0x200000010));
    // The higher handle goes in first, so finding both cannot depend on their being added in
    // ascending order.
    manager->addUniqueJointMatrix(high, zuMatrix44f::identity());
    manager->addUniqueJointMatrix(low, zuMatrix44f::identity());
    EXPECT_TRUE(manager->isNodeInJointList(low));
    EXPECT_TRUE(manager->isNodeInJointList(high));
    // A comparison cut to 32 bits would see 0x10 on both sides and give 0 in both directions.
    EXPECT_LT(zuImpSkeletonManager::compareHandles(low, high), 0);
    EXPECT_GT(zuImpSkeletonManager::compareHandles(high, low), 0);
    auto list = make<zuPointerList>();
    void* h = const_cast<void*>(low);
    list->appendElement(&h);
    manager->addSkeletonRootNode(low, list);
    // Two skins on one handle keep their order; a third names no root.
    auto first = make<zuImpGeometryBuilder2>("first");
    auto second = make<zuImpGeometryBuilder2>("second");
    manager->addSkin(handle(1), low);
    manager->addSkin(handle(1), low);
    manager->addSkin(handle(2), high);
    manager->setSkinGeometry(handle(1), first);
    // This handle was not passed to addSkin, so its geometry has no root and must not reach an
    // actor.
    manager->setSkinGeometry(handle(7), second);
    EXPECT_EQ(manager->getSkeletonRootNode(handle(1)), low);
    EXPECT_EQ(manager->getSkeletonRootNode(handle(7)), nullptr);
    ASSERT_TRUE(manager->createJointBuilders());
    // Binding needs the actor builders, so it has to follow createJointBuilders.
    manager->bindSkinsToActors();
    auto* actor = zuImpActorBuilder2::dynamicCast(manager->getJointBuilder(low));
    ASSERT_NE(actor, nullptr);
    // Two skins were added under handle(1) and one geometry was set for it. The actor must list
    // that geometry once.
    ASSERT_EQ(actor->getGeometryBuilders()->getCount(), 1);
    EXPECT_EQ(actor->getGeometryBuilders()->get(0), first.get());
}

// ---- actor builder ----

// Root R with joint children A and B; A holds the attachment "gA", B
// "gB"; R has a static transform key.
struct JointTree {
    // The scene is a member of its own because the destructor builds it, and because building it
    // is what makes an actor builder let go of itself.
    zuSmartPointer<zuImpSceneGraphBuilder> root = make<zuImpSceneGraphBuilder>("scene");
    zuSmartPointer<zuImpActorBuilder2> actor = make<zuImpActorBuilder2>("R");
    zuSmartPointer<zuImpJointBuilder> a = make<zuImpJointBuilder>("A");
    zuSmartPointer<zuImpJointBuilder> b = make<zuImpJointBuilder>("B");
    zuSmartPointer<zuImpExternalObjectBuilder> gB = make<zuImpExternalObjectBuilder>("gB");

    JointTree()
    {
        root->setRoot(root);
        actor->setIndex(0);
        a->setIndex(1);
        b->setIndex(2);
        // Only A gets an inverse matrix that moves, so reading -1 back at A's index shows that the
        // matrices were not mixed up.
        a->setInverseTransformMatrix(translation(-1, 0, 0));
        // The key is added through the getter on the next line, so the transform builder has to be
        // set first.
        actor->setTransformBuilder(make<zuImpTransformBuilder>());
        actor->getTransformBuilder()->addKeyFrame(0.f, translation(0, 5, 0));
        root->appendChild(actor);
        actor->appendChild(a);
        actor->appendChild(b);
        a->appendChild(make<zuImpExternalObjectBuilder>("gA"));
        b->appendChild(gB);
    }
    // An import builds the scene after validating its builders (a second
    // build keeps the first): building lets the actor builder go.
    ~JointTree() { root->validate(); }
};

TEST(ActorBuilder, BonesParentsAndAttachmentsFollowTheHierarchy)
{
    JointTree t;
    // Validating the actor builder fills the bone, parent and attachment lists and makes the
    // skeleton and the animation. The scene graph comes later, from the scene's own validation.
    t.actor->validate();
    EXPECT_EQ(names(t.actor->getBoneList()), "R A B");
    // These values are skeleton bone numbers, which start with an extra unnamed bone 0. R hangs
    // under 0, and A and B hang under R, which is bone 1.
    EXPECT_EQ(ints(t.actor->getParentList()), (std::vector<int>{0, 1, 1}));
    // The attachments are listed in the order of their bones. Their indices below count in the
    // bone list, where R is 0, and not in skeleton bones as the parents do.
    EXPECT_EQ(names(t.actor->getAttachedNodeList()), "gA gB");
    // Each attachment follows the bone it hangs under: A (entry 1), B (entry 2).
    EXPECT_EQ(ints(t.actor->getAttachedNodeIndices()), (std::vector<int>{1, 2}));
    // Joints and attachments have been taken out of the child lists, so they will not also be
    // built as ordinary children.
    EXPECT_EQ(t.actor->getChildCount(), 0);
    EXPECT_EQ(t.a->getChildCount(), 0);
    EXPECT_EQ(t.actor->getJointCount(), 3);

    zuSkeleton* s = t.actor->getSkeleton();
    ASSERT_NE(s, nullptr);
    // There are four bones for three joints because of the unnamed bone in front. A joint with
    // index i is thus bone i + 1.
    ASSERT_EQ(s->getBoneCount(), 4);
    EXPECT_STREQ(s->getBoneName(0), "Unnamed bone");
    EXPECT_EQ(s->getParent(0), -1);
    EXPECT_EQ(s->getBoneInfo(0)->getFlags(), 64);
    EXPECT_STREQ(s->getBoneName(2), "A");
    EXPECT_EQ(s->getParent(2), 1);
    EXPECT_EQ(s->getParent(3), 1);
    // Blend and inverse matrices count joints and not bones: A is bone 2 but has blend index 1,
    // and its inverse matrix is read at 1 on the next line.
    EXPECT_EQ(s->getBoneInfo(2)->getBlendMatrixIndex(), 1);
    EXPECT_EQ((*s->getInverseJointMatrix(1))[3][0], -1.f);
    // The root's static key: its translation is the rest translation.
    EXPECT_EQ(*s->getBoneTranslation(1), zuVec3f(0, 5, 0));
    // The unnamed bone has no track, so track 2 belongs to B, which is bone 3.
    ASSERT_EQ(t.actor->getAnimation()->getTrackCount(), 3);
    EXPECT_STREQ(t.actor->getAnimation()->getTrackName(2), "B");
}

TEST(ActorBuilder, BuildingTheGraphTakesTheBuilderOffItsOwnBoneList)
{
    JointTree t;
    t.actor->validate();
    // The bone list holds the very builder that owns it, a cycle that would keep the builder alive
    // if nothing cut it.
    EXPECT_EQ(t.actor->getBoneList()->get(0), t.actor.get());
    // Taken after validation, so the count includes the reference from the bone list.
    const int held = t.actor->getRefCount();
    t.root->validate();
    // The entry is cleared and not removed. The list keeps its length, and the positions of A and
    // B stay valid.
    ASSERT_EQ(t.actor->getBoneList()->getCount(), 3);
    EXPECT_EQ(t.actor->getBoneList()->get(0), nullptr);
    EXPECT_STREQ(t.actor->getBoneList()->get(1)->getName(), "A");
    // Only the fixture and the scene's child list hold it now.
    EXPECT_EQ(t.actor->getRefCount(), held - 1);
}

TEST(ActorBuilder, ARootWithoutJointsGivesTwoBonesAndNoActor)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    auto actor = make<zuImpActorBuilder2>("lonely");
    root->setRoot(root);
    root->appendChild(actor);
    actor->validate();
    // The unnamed bone and the root itself make two.
    EXPECT_EQ(actor->getSkeleton()->getBoneCount(), 2);
    root->validate();
    auto* node = zuGroup::dynamicCast(actor->getNode());
    ASSERT_NE(node, nullptr);
    // The builder still gives a node, but a plain group without children. Code that takes the node
    // for an actor has to check the cast.
    EXPECT_EQ(zuActor::dynamicCast(node), nullptr);
    EXPECT_EQ(node->getChildCount(), 0);
}

// One case of the translation rule: `kept` tells whether the animation should go on carrying the
// root's translation.
struct TranslationCase {
    const char* name;
    float secondKeyX; // key 0 is (10, 0, 0)
    bool kept;
};

void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.name; }

class ActorTranslation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(ActorTranslation, TranslationKeysWithinOnePercentOfKeyZerosLengthAreDropped)
{
    auto actor = make<zuImpActorBuilder2>("R");
    actor->setIndex(0);
    auto keys = make<zuImpTransformBuilder>();
    keys->addKeyFrame(0.f, translation(10, 0, 0));
    keys->addKeyFrame(1.f, translation(GetParam().secondKeyX, 0, 0));
    // The last key returns to key 0, so only the middle one differs. Comparing the first and last
    // keys alone would miss the movement.
    keys->addKeyFrame(2.f, translation(10, 0, 0));
    actor->setTransformBuilder(keys);
    actor->validate();
    Qel::Sg::zuAnimation* animation = actor->getAnimation();
    EXPECT_EQ(animation->getUseAnimationTranslationBool(0), GetParam().kept);
    const zuVec3f rest = *actor->getSkeleton()->getBoneTranslation(1);
    // Kept translation leaves key 0 as the rest translation, and dropped translation leaves zero.
    // This differs from a single static key, which becomes the rest translation, as the hierarchy
    // test above shows with (0, 5, 0).
    EXPECT_EQ(rest, GetParam().kept ? zuVec3f(10, 0, 0) : zuVec3f(0, 0, 0));
    // Dropping the translation does not drop the track: its source is there in all four cases.
    EXPECT_NE(animation->getAnimationTrack(0)->getSource(), nullptr);
    // The last key is at time 2, so one unit of key time is 1,000,000,000 units of duration.
    EXPECT_EQ(animation->getDuration(), 2'000'000'000LL);
    // Building the graph lets the builder off its own bone list.
    EXPECT_TRUE(actor->createMorvaneGraph());
}

// Key 0 has length 10, which puts the limit at 0.1. A second key at 10.09 is 0.09 away and is
// dropped, and one at 10.11 is 0.11 away and is kept.
INSTANTIATE_TEST_SUITE_P(Keys, ActorTranslation,
                         ::testing::Values(TranslationCase{"Still", 10.f, false},
                                           TranslationCase{"JustUnderOnePercent", 10.09f, false},
                                           TranslationCase{"JustOverOnePercent", 10.11f, true},
                                           TranslationCase{"Moves", 15.f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A skinned module builder named `name`: one triangle weighted by bone 1.
zuSmartPointer<zuImpGeometryBuilder2> skinnedPart(zuImpSceneGraphBuilder* root, const char* name)
{
    auto b = moduleStrip(name, 1, 3, 3);
    b->setRoot(root);
    auto skin = make<zuImpGeometrySkin>("skin");
    b->appendModule(skin);
    // The skin is tied to the positions and given its bone count before any weight, since a weight
    // names both a bone and a position.
    skin->setGeometryPositions(zuImpGeometryPositions::dynamicCast(b->getModule(0)));
    // Three bones match R, A and B of the joint tree, although only bone 1 gets weights. The blend
    // select is checked for all three indices later.
    skin->setBoneCount(3);
    for (int p = 0; p < 3; ++p) skin->setWeight(1, p, 1.f);
    // The blend data is made from the weights, so this follows the loop and comes before the
    // builder itself is validated.
    skin->validateBlendData();
    b->validate();
    return b;
}

// The expected names of the actors and of their skinned groups. Both vectors run in parallel and
// are indexed together.
struct SkinCase {
    const char* name;
    bool merge;
    std::vector<std::string> actors;
    std::vector<std::string> groups;
};

void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name; }

class ActorSkins : public ::testing::TestWithParam<SkinCase> {};

TEST_P(ActorSkins, ThreeSkinsGiveActorsPerSkinOrOneMerged)
{
    JointTree t;
    // The parts and the merge flag are set before the actor is validated. Their order matters too,
    // as the actors are compared with the expected names by position.
    for (const char* part : {"head", "body", "legs"}) t.actor->addGeometryBuilder(skinnedPart(t.root, part));
    t.actor->setMergeSkins(GetParam().merge);
    // The actor goes first: the scene's validation then builds the nodes from the bones and skins
    // prepared here.
    t.actor->validate();
    t.root->validate();
    std::vector<zuActor*> actors;
    // One merged actor is the node itself, while separate actors hang under a group. A child that
    // is not an actor is stored as null and caught by the check in the loop.
    if (auto* single = zuActor::dynamicCast(t.actor->getNode()))
        actors.push_back(single);
    else if (auto* group = zuGroup::dynamicCast(t.actor->getNode()))
        for (int i = 0; i < group->getChildCount(); ++i)
            actors.push_back(zuActor::dynamicCast(group->getChild(i)));
    // This must stop the test on a mismatch, because the loop uses the same index for the expected
    // names.
    ASSERT_EQ(actors.size(), GetParam().actors.size());
    for (size_t i = 0; i < actors.size(); ++i) {
        ASSERT_NE(actors[i], nullptr);
        EXPECT_STREQ(actors[i]->getName(), GetParam().actors[i].c_str());
        Qel::Sg::zuSkin* skin = actors[i]->getAppearance()->getSkin();
        auto* group = zuGroup::dynamicCast(skin->getSkinnedGraph());
        ASSERT_NE(group, nullptr);
        EXPECT_STREQ(group->getName(), GetParam().groups[i].c_str());
        // The attachments, then the blend select(s) over the skinned graphs.
        auto* wrapA = zuModelViewMatrixBoneSelect::dynamicCast(group->getChild(0));
        ASSERT_NE(wrapA, nullptr);
        // The attachments use skeleton bone numbers, 2 for A and 3 for B, and not the blend
        // indices 1 and 2.
        EXPECT_EQ(wrapA->getMatrixIndex(), 2);
        EXPECT_EQ(zuModelViewMatrixBoneSelect::dynamicCast(group->getChild(1))->getMatrixIndex(), 3);
        auto* select = zuBlendMatrixSelect::dynamicCast(group->getChild(2));
        ASSERT_NE(select, nullptr);
        // The select lists all three bones of the skin, including the two without weights.
        EXPECT_EQ(select->getBlendMatrixIndexCount(), 3);
        EXPECT_EQ(select->getChildCount(), 1);
        EXPECT_NE(actors[i]->getCombiner(), nullptr);
    }
}

// Separate actors take the names of their parts, with " Skin" added for the group. The merged one
// takes the actor builder's name for both.
INSTANTIATE_TEST_SUITE_P(Skins, ActorSkins,
                         ::testing::Values(SkinCase{"PerSkin",
                                                    false,
                                                    {"head", "body", "legs"},
                                                    {"head Skin", "body Skin", "legs Skin"}},
                                           SkinCase{"Merged", true, {"R"}, {"R"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ActorBuilder, TheDatabaseAndActorInfosWrittenToDiskReadBack)
{
    TempFolder folder;
    JointTree t;
    t.actor->addGeometryBuilder(skinnedPart(t.root, "body"));
    t.actor->setAnimationDatabaseName("heroDB");
    t.actor->validate();
    t.root->validate();
    // Set before writing, because the test then reads the master file hero.zub.
    t.root->getFileStructure()->setWriteMaster(true);
    ASSERT_TRUE(t.root->writeToDisk(folder.file("hero").c_str()));
    auto master = make<zuZUBFile>();
    ASSERT_EQ(master->read(folder.file("hero.zub").c_str()), 1) << master->getLastError();
    // The actor info is stored under the part's name and not under that of the actor builder or
    // the file.
    auto* info = zuActorInfo::dynamicCast(master->getInfoByName("body"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getActorList()->getCount(), 1);
    zuActor* actor = info->getActorList()->get(0);
    EXPECT_STREQ(actor->getName(), "body");
    auto* database = zuAnimationDatabase::dynamicCast(master->getInfoByName("heroDB"));
    ASSERT_NE(database, nullptr);
    // The same object is expected and not an equal copy: the info's reference and the lookup by
    // name must lead to one database after reading.
    EXPECT_EQ(info->getAnimationDatabase(), database);
    ASSERT_EQ(database->getSkeletonList()->getCount(), 1);
    // The unnamed bone is written too, so B is again bone 3 after reading.
    EXPECT_EQ(database->getSkeleton(0)->getBoneCount(), 4);
    EXPECT_STREQ(database->getSkeleton(0)->getBoneName(3), "B");
    EXPECT_EQ(database->getAnimationList()->getCount(), 1);
    ASSERT_EQ(database->getSkinList()->getCount(), 1);
    // The actor and the database also share one skin object after reading.
    EXPECT_EQ(actor->getAppearance()->getSkin(), database->getSkin(0));
    // The scene holds the actor.
    auto* scene = zuSceneInfo::dynamicCast(master->getInfoByName("Scene Graph"));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(childNames(scene->getSceneGraph()), "body");
}

// ---- older actor builder and manager ----

// A joint graph built by the older actor builder: joints R and A, a
// first-generation geometry skinned by both.
struct OlderActor {
    zuSmartPointer<zuImpSceneGraphBuilder> root = make<zuImpSceneGraphBuilder>("scene");
    zuSmartPointer<zuImpActorBuilder> builder = make<zuImpActorBuilder>("hero");
    zuSmartPointer<zuImpJointBuilder> r = make<zuImpJointBuilder>("R");
    zuSmartPointer<zuImpJointBuilder> a = make<zuImpJointBuilder>("A");
    zuSmartPointer<zuImpSkin> skin = make<zuImpSkin>();

    OlderActor()
    {
        root->setRoot(root);
        root->appendChild(builder);
        builder->appendChild(r);
        r->appendChild(a);
        // Only A moves, from height 1 to height 2, which gives the extracted animation something
        // to hold.
        a->setTransformBuilder(make<zuImpTransformBuilder>());
        a->getTransformBuilder()->addKeyFrame(0.f, translation(0, 1, 0));
        a->getTransformBuilder()->addKeyFrame(1.f, translation(0, 2, 0));
        a->validateTransform();
        auto mesh = make<zuImpGeometryBuilder>("mesh");
        mesh->setVerticesCount(3);
        for (int i = 0; i < 3; ++i) mesh->setVertex(i, zuVec3f(float(i), 1.f, 0.f));
        mesh->addTriangle(triangle(0, 1, 2));
        // Bone and vertex counts come first, since the bones and weights below are set by index.
        skin->setBoneCount(2);
        skin->setVertexCount(3);
        skin->setBone(0, r);
        skin->setBone(1, a);
        // Vertices 0 and 2 follow bone 0, which is R, and vertex 1 follows bone 1, which is A.
        // Each vertex has one full weight.
        for (int i = 0; i < 3; ++i) skin->setWeight(i % 2, i, 1.f);
        mesh->setSkin(skin);
        // R now holds the mesh as a child while the mesh's skin holds R as a bone. This cycle is
        // cut when the scene is built, so tests with this fixture validate the root.
        r->appendChild(mesh);
        mesh->setRoot(root);
        mesh->validate();
        // The tests look the extracted parts up by these names, so they have to be set before the
        // root is validated.
        builder->setSkeletonName("skel");
        builder->setAnimationName("walk");
        builder->setAppearanceName("look");
        builder->setActorName("heroActor");
    }
};

TEST(OlderActorBuilder, ExtractsTheCharacterAndSavesTheActorDatabase)
{
    TempFolder folder;
    OlderActor o;
    // Validating the scene is enough: the actor builder extracts skeleton, animation, skin and
    // actor on the way.
    o.root->validate();
    zuImpActorManager* manager = o.builder->getActorManager();
    ASSERT_NE(manager->getActorInfo(), nullptr);
    zuAnimationDatabase* database = manager->getAnimationDatabase();
    ASSERT_NE(database, nullptr);
    ASSERT_NE(database->getSkeleton("skel"), nullptr);
    EXPECT_GE(database->getSkeleton("skel")->getBoneCount(), 2);
    EXPECT_NE(database->getAnimation("walk"), nullptr);
    EXPECT_NE(database->getSkin("look"), nullptr);
    auto* group = zuGroup::dynamicCast(o.builder->getNode());
    ASSERT_NE(group, nullptr);
    // The joints do not appear as children of the node. The actor is the only one.
    ASSERT_EQ(group->getChildCount(), 1);
    EXPECT_STREQ(group->getChild(0)->getName(), "heroActor");
    // Extracting again under the same name leaves one skeleton of it.
    manager->setSceneGraph(make<zuGroup>());
    // The scene graph is an empty group now, and the test accepts either result of extracting from
    // it.
    const bool again = manager->extractSkeleton("skel");
    int named = 0;
    for (int i = 0; i < database->getSkeletonList()->getCount(); ++i)
        named += std::string(database->getSkeleton(i)->getName()) == "skel";
    // Success leaves the one new skeleton and failure leaves none. The earlier skeleton of this
    // name is gone in both cases and must not be counted beside the new one.
    EXPECT_EQ(named, again ? 1 : 0);

    // The actor and the animation from the first extraction are still there to be saved, as the
    // checks after reading show.
    ASSERT_TRUE(manager->saveActorDatabase(folder.file("hero.zub").c_str()));
    auto file = make<zuZUBFile>();
    ASSERT_EQ(file->read(folder.file("hero.zub").c_str()), 1) << file->getLastError();
    auto* info = zuActorInfo::dynamicCast(file->getInfoByType("zuActorInfo"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getActorList()->getCount(), 1);
    EXPECT_STREQ(info->getActorList()->get(0)->getName(), "heroActor");
    ASSERT_NE(info->getAnimationDatabase(), nullptr);
    EXPECT_NE(info->getAnimationDatabase()->getAnimation("walk"), nullptr);
    // Each actor made its own combiner and appearance.
    EXPECT_STREQ(info->getCombinerList()->get(0)->getName(), "combiner_heroActor");
    // Both names are a fixed prefix followed by the actor's name.
    EXPECT_STREQ(info->getAppearanceList()->get(0)->getName(), "appearance_heroActor");
}

TEST(OlderActorBuilder, TheBuiltSceneLetsTheSkinsJointBuildersGo)
{
    OlderActor o;
    EXPECT_EQ(o.skin->getBone(0), o.r.get());
    // Taken before the build, while the skin still holds the joint builder.
    const int held = o.r->getRefCount();
    o.root->validate();
    // The geometry holds the joints' matrices; the joint builders, which
    // hold the geometry as a child, are no longer held by its skin.
    EXPECT_EQ(o.skin->getBone(0), nullptr);
    EXPECT_EQ(o.skin->getBone(1), nullptr);
    EXPECT_EQ(o.r->getRefCount(), held - 1);
}

TEST(OlderActorManager, MissingStateAnswersFalseAndWritesNothing)
{
    TempFolder folder;
    auto manager = make<zuImpActorManager>();
    // Without an actor info and a database the calls give up early, and the refused save must not
    // leave a file behind.
    EXPECT_FALSE(manager->saveActorDatabase(folder.file("a.zub").c_str()));
    EXPECT_FALSE(manager->extractSkeleton("s"));
    EXPECT_FALSE(manager->createActor("x"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("a.zub")));
    // With a database in place, the next call gets as far as the missing scene graph, which is a
    // different reason to fail.
    EXPECT_TRUE(manager->createAnimationDatabase("db"));
    EXPECT_FALSE(manager->extractSkeleton("s")); // no scene graph
    // A database alone is not enough for this save, as no actor has been made.
    EXPECT_FALSE(manager->saveActorDatabaseWithExternalAnimationDatabase(folder.file("b.zub").c_str()));
}

TEST(OlderActorManager, TheActorDatabaseWithItsAnimationsBeside)
{
    TempFolder folder;
    OlderActor o;
    o.root->validate();
    zuImpActorManager* manager = o.builder->getActorManager();
    // The animations go into a file of their own and the actors into a second one. Both saves work
    // on the same manager after one build.
    ASSERT_TRUE(manager->saveExternalAnimationDatabase(folder.file("anims.zub").c_str()));
    ASSERT_TRUE(manager->saveActorDatabaseWithExternalAnimationDatabase(folder.file("actors.zub").c_str()));
    ASSERT_TRUE(std::filesystem::exists(folder.file("anims.zub")));
    auto animations = make<zuZUBFile>();
    ASSERT_EQ(animations->read(folder.file("anims.zub").c_str()), 1) << animations->getLastError();
    // The file beside the actors is readable by itself and holds the database.
    EXPECT_NE(animations->getInfoByType("zuAnimationDatabase"), nullptr);
}

} // namespace
} // namespace exptest
