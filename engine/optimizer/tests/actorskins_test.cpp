// The actor skin-graph passes and joint removal on a small skinned character
// made in code, with its actor, database and infos: expose, a graph pass and
// hide as a script over the file's infos; hide's cases; the nested script;
// unused joints becoming transforms.
#include "opt_fixture.h"
#include "skinned_character.h"

#include <zucore/zuLoadContext.h>
#include <zutest/ReportRecorder.h>

#include <atomic>
#include <fstream>

namespace optest {
namespace {

using Qel::Sg::zuActor;
using Qel::Sg::zuJoint;
using Qel::Sg::zuTransform;
using skinned::ActorCharacter;

using zutest::ReportRecorder;

// A default manager whose loaded file holds these infos.
zuSmartPointer<zuDefaultManager> managerWithInfos(std::initializer_list<Qel::Core::zuInfo*> infos)
{
    // Passes run by a script reach infos through this list, so the order given here is the order
    // in the loaded file.
    auto manager = newManager();
    for (Qel::Core::zuInfo* info : infos) manager->getOptInterface()->getFile()->getInfoList()->append(info);
    return manager;
}

// The walk pass keeps its visits in a static list that outlives a test, so a test calls
// resetRecords before the run it wants to count. A node reached by two paths counts twice.
int countVisits(const std::string& name)
{
    return int(std::count(zuTestWalkPass::visits.begin(), zuTestWalkPass::visits.end(), name));
}

// optimizationCount has to match the number of numbered sections. The walk stands in the middle
// because its visits are the evidence of what the graph looked like between expose and hide.
const char* const kExposeWalkHide = "[OPTIMIZE]\noptimizationCount = 3\nhierarchyCheck = false\n"
                                    "[OPTIMIZATION1]\nname = zuExposeActorSkinGraphs\n"
                                    "[OPTIMIZATION2]\nname = zuTestWalkPass\n"
                                    "[OPTIMIZATION3]\nname = zuHideActorSkinGraphs\n";

TEST(ActorSkinGraphs, ExposeAGraphPassAndHideRestoreSkinsAndDatabases)
{
    ActorCharacter c;
    // A database disabled for another reason, and an info of another class.
    auto otherDatabase = make<Qel::Sg::zuAnimationDatabase>("other");
    auto manager = managerWithInfos({c.sceneInfo, c.database, c.actorInfo, otherDatabase});
    zuOptInterface* opt = manager->getOptInterface();
    opt->disableInfo(otherDatabase);
    // Visits left by an earlier test in the same process would be added to the counts below.
    zuTestWalkPass::resetRecords();
    bool result = false;
    std::string out = runScript(manager, kExposeWalkHide, nullptr, &result);
    EXPECT_TRUE(result) << out;
    // The visit counts alone would not prove that expose ran: a walk without it also finds the
    // skin's graph once, through the database, as the second half shows. Three applied passes rule
    // that out.
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().applied, 3) << out;
    // The walk saw the skinned graph under the actor, once: the database,
    // whose skins would give it a second time, was disabled.
    EXPECT_EQ(countVisits("skinGraph"), 1);
    EXPECT_EQ(countVisits("skinBody"), 1);
    EXPECT_EQ(countVisits("hero"), 1);
    // Back in the skin, the actor without children, the database enabled,
    // the other database still disabled.
    EXPECT_EQ(c.skin->getSkinnedGraph(), c.skinGraph.get());
    EXPECT_EQ(c.actor->getChildCount(), 0);
    EXPECT_FALSE(opt->infoIsDisabled(c.database));
    EXPECT_TRUE(opt->infoIsDisabled(otherDatabase));
    // Hide also has to empty the interface's list of exposed infos, or a later hide on the same
    // manager would start with stale entries.
    EXPECT_EQ(opt->getExposedInfos()->getCount(), 0);

    // Without the expose pass the walk reaches the skin through the
    // database only.
    zuTestWalkPass::resetRecords();
    // This run uses the same manager and character, so it depends on the first script having
    // enabled the database again. With the database still disabled the walk would have no way to
    // the skin and the count would be 0.
    runScript(manager, "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                       "[OPTIMIZATION1]\nname = zuTestWalkPass\n");
    EXPECT_EQ(countVisits("skinGraph"), 1);
    EXPECT_EQ(c.actor->getChildCount(), 0);
}

// Applies expose to one scene twice, with a new pass object each time, so the guard against a
// duplicate child cannot rest on a member of the first pass.
TEST(ActorSkinGraphs, ExposingTwiceAppendsTheGraphOnce)
{
    ActorCharacter c;
    auto manager = newManager();
    for (int i = 0; i < 2; ++i) {
        auto pass = manager->getOptInterface()->createOptBase(zuStringRef("zuExposeActorSkinGraphs"));
        ASSERT_TRUE(pass);
        EXPECT_TRUE(pass->applyInfo(c.sceneInfo));
    }
    ASSERT_EQ(c.actor->getChildCount(), 1);
    // Compares pointers: the actor gets the skin's own graph node as its child, not a copy.
    EXPECT_EQ(c.actor->getChild(0), c.skinGraph.get());
    // Infos of other classes are refused.
    auto pass = manager->getOptInterface()->createOptBase(zuStringRef("zuExposeActorSkinGraphs"));
    EXPECT_FALSE(pass->applyInfo(c.actorInfo));
    // The cast picks the question about an info, since canOptimize can also be asked about a node.
    // The pass accepts scene infos and databases and refuses actor infos.
    EXPECT_FALSE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(c.actorInfo.get())));
    EXPECT_TRUE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(c.database.get())));
}

// Hide on an actor holding the named children: what the skin holds after.
struct HideCase {
    // Becomes the last part of the test's name in gtest, so it has to be unique within the table
    // and made of letters, digits or underscores.
    const char* name;
    // Names of the nodes to append to the actor, in child order; the order shows again in the text
    // of a new group.
    std::vector<const char*> children;
    const char* skinnedGraph; // name of the node the skin holds ("group(...)" for a new group)
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of HideCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

class HideTable : public testing::TestWithParam<HideCase> {};

// Turns a graph into text the table can hold: "-" for no graph, the name of a named node, and for
// an unnamed group the names of its direct children, so an unnamed group of A and B gives "group(A
// B)". A named group shows its name alone, without its children.
std::string describe(zuNode* graph)
{
    if (!graph) return "-";
    if (graph->hasName()) return graph->getName();
    std::vector<zuNode*> children;
    if (zuGroup* g = zuGroup::dynamicCast(graph))
        for (int i = 0; i < g->getChildCount(); ++i) children.push_back(g->getChild(i));
    return "group(" + names(children) + ")";
}

// Runs hide with no expose before it: the children appended by hand take the place of an exposed
// graph. This shows that hide goes by what the actor holds at that moment.
TEST_P(HideTable, MovesTheActorsChildrenIntoItsSkin)
{
    ActorCharacter c;
    // The actor starts without children, so the case's list is all that hide finds under it.
    for (const char* child : GetParam().children) c.actor->appendChild(make<zuNode>(child));
    auto manager = newManager();
    auto pass = manager->getOptInterface()->createOptBase(zuStringRef("zuHideActorSkinGraphs"));
    EXPECT_TRUE(pass->applyInfo(c.sceneInfo));
    EXPECT_EQ(describe(c.skin->getSkinnedGraph()), GetParam().skinnedGraph);
    EXPECT_EQ(c.actor->getChildCount(), 0);
}

// Two children need a group to hold them, as a skin has one graph; one child is taken directly
// with no group around it; with none the skin keeps the graph it had.
const HideCase kHideCases[] = {
    {"TwoChildrenGoIntoANewGroup", {"A", "B"}, "group(A B)"},
    {"TheOnlyChildBecomesTheGraph", {"A"}, "A"},
    {"WithoutChildrenTheGraphStays", {}, "skinGraph"},
};
INSTANTIATE_TEST_SUITE_P(ActorSkinGraphs, HideTable, testing::ValuesIn(kHideCases),
                         [](const testing::TestParamInfo<HideCase>& i) { return std::string(i.param.name); });

TEST(ActorSkinGraphs, HideConfigureEnablesOnlyWhatExposeDisabled)
{
    ActorCharacter c;
    auto manager = newManager();
    zuOptInterface* opt = manager->getOptInterface();
    // The same hide object is configured before and after expose runs. What expose disabled must
    // therefore be recorded where both passes can see it, and read at each configure.
    auto hide = opt->createOptBase(zuStringRef("zuHideActorSkinGraphs"));
    // No disabled infos: nothing to do.
    EXPECT_TRUE(hide->configure(0));
    EXPECT_EQ(opt->getDisabledInfos()->getCount(), 0);

    auto before = make<Qel::Sg::zuAnimationDatabase>("before");
    // Disabled before expose runs, so it stands for a choice made by someone else that hide has to
    // leave alone.
    opt->disableInfo(before);
    auto expose = opt->createOptBase(zuStringRef("zuExposeActorSkinGraphs"));
    // For a database, applying expose means disabling the info; no actor is touched here.
    EXPECT_TRUE(expose->applyInfo(c.database));
    EXPECT_TRUE(expose->applyInfo(before)); // disabled already: not its doing
    EXPECT_TRUE(opt->infoIsDisabled(c.database));
    // The databases are enabled in configure, before hide is applied to an info. That is why hide
    // can refuse databases in canOptimize and applyInfo below.
    EXPECT_TRUE(hide->configure(0));
    EXPECT_FALSE(opt->infoIsDisabled(c.database));
    EXPECT_TRUE(opt->infoIsDisabled(before));
    EXPECT_FALSE(hide->canOptimize(static_cast<Qel::Core::zuInfo*>(c.database.get())));
    EXPECT_FALSE(hide->applyInfo(c.database));
}

TEST(ActorSkinGraphs, AnActorWithoutAppearanceOrSkinIsSkippedWithAWarning)
{
    ActorCharacter c;
    auto bare = make<zuActor>("bare");
    auto skinless = make<zuActor>("skinless");
    skinless->setAppearance(make<Qel::Sg::zuAppearance>("noSkin"));
    // This child shows that hide leaves an actor without a skin as it is: having nowhere to put
    // the node, it must not drop it.
    skinless->appendChild(make<zuNode>("kept"));
    c.scene->appendChild(bare);
    c.scene->appendChild(skinless);
    auto manager = newManager();
    // Has to exist before the passes run, since it collects the reports made while it lives.
    ReportRecorder reports;
    // Two passes over two incomplete actors give the four reports expected below. Expose runs
    // first and meets the actors in scene order, so reports 0 and 1 are its warnings for "bare"
    // and "skinless".
    for (const char* name : {"zuExposeActorSkinGraphs", "zuHideActorSkinGraphs"}) {
        auto pass = manager->getOptInterface()->createOptBase(zuStringRef(name));
        EXPECT_TRUE(pass->applyInfo(c.sceneInfo)) << name;
    }
    // The complete actor in the same scene still went through expose and hide, so a skipped actor
    // does not end the pass.
    EXPECT_EQ(c.skin->getSkinnedGraph(), c.skinGraph.get());
    EXPECT_EQ(skinless->getChildCount(), 1);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(reports.texts().size(), 4u);
    EXPECT_NE(reports.texts()[0].find("actor \"bare\" has no appearance"), std::string::npos)
        << reports.texts()[0];
    EXPECT_NE(reports.texts()[1].find("actor \"skinless\" has no skin"), std::string::npos)
        << reports.texts()[1];
}

TEST(ActorSkinGraphs, NestedScriptRunsBetweenExposeAndHide)
{
    ActorCharacter c;
    // A second actor whose skin has no graph: it gets an empty group.
    auto empty = make<zuActor>("empty");
    // No graph is set on this skin, so describe would give "-" for it before the run.
    auto emptySkin = make<Qel::Sg::zuSkin>("emptySkin");
    empty->setAppearance(make<Qel::Sg::zuAppearance>("emptyLook"));
    empty->getAppearance()->setSkin(emptySkin);
    c.scene->appendChild(empty);
    // The second actor is put in both places where the first one is found: the scene and the actor
    // info's list.
    c.actorInfo->getActorList()->append(empty);
    auto disabledBefore = make<Qel::Sg::zuAnimationDatabase>("disabledBefore");
    auto manager = managerWithInfos({c.sceneInfo, c.database, c.actorInfo, disabledBefore});
    zuOptInterface* opt = manager->getOptInterface();
    opt->disableInfo(disabledBefore);
    TempFolder dir;
    {
        // The block ends with the file closed, so that the buffered text is on disk before the
        // script opens it.
        FILE* f = std::fopen(dir.file("nested.ini").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                   "[OPTIMIZATION1]\nname = zuTestWalkPass\n",
                   f);
        std::fclose(f);
    }
    zuTestWalkPass::resetRecords();
    bool result = false;
    std::string out = runScript(manager,
                                "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                                "[OPTIMIZATION1]\nname = zuOptimizeActorSkinsInScenes\nfileName = " +
                                    dir.file("nested.ini") + "\n",
                                nullptr, &result);
    EXPECT_TRUE(result) << out;
    // The walk of the nested script is not added to this count; a sum over both scripts would give
    // 2.
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().applied, 1) << out;
    // The nested walk saw the skinned graph under the actor, and only there.
    EXPECT_EQ(countVisits("skinGraph"), 1) << out;
    EXPECT_EQ(countVisits("skinBody"), 1);
    EXPECT_EQ(c.skin->getSkinnedGraph(), c.skinGraph.get());
    EXPECT_EQ(c.actor->getChildCount(), 0);
    // Expose and hide turn a missing graph into a new, unnamed group without children.
    EXPECT_EQ(describe(emptySkin->getSkinnedGraph()), "group()");
    EXPECT_FALSE(opt->infoIsDisabled(c.database));
    EXPECT_FALSE(opt->infoIsDisabled(c.actorInfo));
    EXPECT_TRUE(opt->infoIsDisabled(disabledBefore));

    // The pass works only through the file's infos.
    auto pass = opt->createOptBase(zuStringRef("zuOptimizeActorSkinsInScenes"));
    // Expose accepts this same info, but this pass needs the whole list of infos, because it
    // disables some of them while the nested script runs.
    EXPECT_FALSE(pass->applyInfo(c.sceneInfo));
    EXPECT_FALSE(pass->canOptimize(static_cast<zuNode*>(c.scene)));
}

// The nested script runs for the load of the run: a nested pass that
// cancels it is the last one to run, and the skins are put back.
TEST(ActorSkinGraphs, TheNestedScriptStopsAtTheCancelOfTheRunsLoad)
{
    ActorCharacter c;
    auto manager = managerWithInfos({c.sceneInfo, c.database, c.actorInfo});
    TempFolder dir;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script reads the file.
    std::ofstream(dir.file("nested.ini")) << "[OPTIMIZE]\noptimizationCount = 2\nhierarchyCheck = false\n"
                                             "[OPTIMIZATION1]\nname = zuTestBodyPass\n"
                                             "[OPTIMIZATION2]\nname = zuTestBodyPass\n";
    // Declared before the load, which keeps its address, so that it outlives the load.
    std::atomic<bool> cancel{false};
    Qel::Core::zuLoadContext load(Qel::Core::zuLoadContext::kUnbounded);
    load.setCancelFlag(&cancel);
    zuTestBodyPass::applied = 0;
    // The first nested pass raises the flag and still reports success, so what stops the second
    // one is the cancel and not a failure.
    zuTestBodyPass::body = [&cancel](zuTestBodyPass&) {
        cancel = true;
        return true;
    };
    const std::string out = runScript(manager,
                                      "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                                      "[OPTIMIZATION1]\nname = zuOptimizeActorSkinsInScenes\nfileName = " +
                                          dir.file("nested.ini") + "\n",
                                      nullptr, nullptr, &load);
    // The body is static and holds a reference to the local flag; left in place, a later test
    // would call it after the flag is gone.
    zuTestBodyPass::body = nullptr;
    // A count of 2 would mean that the second nested pass ran in spite of the flag, and 0 that the
    // nested script did not start.
    EXPECT_EQ(zuTestBodyPass::applied, 1) << out;
    EXPECT_TRUE(manager->getOptManager()->getLastRunCounts().cancelled) << out;
    // Putting the graph back and enabling the infos must happen on the cancelled path too, or the
    // character would be left half exposed.
    EXPECT_EQ(c.skin->getSkinnedGraph(), c.skinGraph.get());
    EXPECT_EQ(c.actor->getChildCount(), 0);
    EXPECT_EQ(manager->getOptInterface()->getDisabledInfos()->getCount(), 0);
}

TEST(ActorSkinGraphs, ANestedScriptThatRunsItselfStopsAtTheNestingLimit)
{
    ActorCharacter c;
    auto manager = managerWithInfos({c.sceneInfo, c.database, c.actorInfo});
    TempFolder dir;
    // The script names the file it is itself stored in, so each level opens the same file and
    // starts one more level until the limit ends it.
    const std::string self = "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                             "[OPTIMIZATION1]\nname = zuOptimizeActorSkinsInScenes\nfileName = " +
                             dir.file("self.ini") + "\n";
    {
        FILE* f = std::fopen(dir.file("self.ini").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(self.c_str(), f);
        std::fclose(f);
    }
    // The outermost run gets the text directly; the levels below it read the same text from the
    // file.
    std::string out = runScript(manager, self);
    EXPECT_NE(out.find("Optimization scripts nested deeper than 16 levels"), std::string::npos);
    // Every level put the skins back and enabled what it disabled.
    EXPECT_EQ(c.skin->getSkinnedGraph(), c.skinGraph.get());
    EXPECT_EQ(c.actor->getChildCount(), 0);
    // The test disabled nothing itself, so any entry left here would come from a level that did
    // not clean up.
    EXPECT_EQ(manager->getOptInterface()->getDisabledInfos()->getCount(), 0);
}

// ---- joint removal ------------------------------------------------------------------

TEST(RemoveJoints, AnUnusedJointBecomesATransformWithItsNameMatrixFlagsSourceAndChildren)
{
    ActorCharacter c;
    // The body's vertices use the matrices of joints 0 to 2, which leaves the last joint of the
    // chain free to be replaced.
    zuJoint* last = c.joints[3];
    auto child = make<zuNode>("toe");
    last->appendChild(child);
    // Together with the flag, source and child set here, this gives each property the transform
    // must take over a value that a new transform would not be expected to have.
    last->getMatrix()->makeTranslation(1.f, 2.f, 3.f);
    last->setFlags(zuNode::IS_COLLIDABLE);
    auto source = zuAdopt(Qel::Sg::zuTransformSequence1_5::_instantiate());
    last->setTransformSource(source);
    auto manager = managerWithInfos({c.sceneInfo});
    bool result = false;
    std::string out = runScript(manager,
                                "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                                "[OPTIMIZATION1]\nname = zuRemoveJoints\n",
                                nullptr, &result);
    EXPECT_TRUE(result) << out;
    // The transform takes the joint's place in the parent, at the same child index.
    zuNode* replaced = c.joints[2]->getChild(0);
    ASSERT_NE(replaced, nullptr);
    // Compares the exact class, where a dynamicCast would also accept an object of a derived
    // class. It also makes the static_cast below valid.
    EXPECT_EQ(replaced->getType(), zuTransform::getClassMetaSafe());
    auto* transform = static_cast<zuTransform*>(replaced);
    EXPECT_STREQ(transform->getName(), "joint3");
    EXPECT_EQ(transform->getTransformSource(), static_cast<Qel::Sg::zuTransformSource*>(source.get()));
    // The character still holds the old joint, so its matrix can be read after the joint has left
    // the graph.
    EXPECT_TRUE(*transform->getMatrix() == *last->getMatrix());
    // Tests one bit and not the whole value, so other flags of the transform are free to differ.
    EXPECT_TRUE(transform->getFlags() & zuNode::IS_COLLIDABLE);
    ASSERT_EQ(transform->getChildCount(), 1);
    EXPECT_EQ(transform->getChild(0), child.get());
    // The child was moved, not shared: the old joint no longer lists it.
    EXPECT_EQ(last->getChildCount(), 0);
    // The joints that skinned vertices use stay joints.
    EXPECT_EQ(c.scene->getChild(0), c.joints[0].get());
    EXPECT_EQ(c.joints[0]->getChild(0), c.joints[1].get());
    EXPECT_EQ(c.joints[1]->getChild(0), c.joints[2].get());
}

TEST(RemoveJoints, LockedDerivedAndReferencedJointsStay)
{
    ActorCharacter c;
    // The body's vertices now name joint3's matrix too.
    c.bodyAttr->getVertexArray()->setBlendIndex(0, 3, 3);
    // Joints without skinning under joint3: one IS_DYNAMIC (locked by the
    // dynamic lock), one of a class derived from zuJoint.
    auto locked = make<zuJoint>("locked");
    locked->setFlags(zuNode::IS_DYNAMIC);
    auto ik = make<Qel::Sg::zuInverseKinematicsJoint>("ik");
    // The control case: an ordinary unused joint beside the two that stay, so the test would fail
    // if the pass did nothing at all.
    auto plain = make<zuJoint>("plain");
    c.joints[3]->appendChild(locked);
    c.joints[3]->appendChild(ik);
    c.joints[3]->appendChild(plain);
    auto manager = newManager();
    auto pass = manager->getOptInterface()->createOptBase(zuStringRef("zuRemoveJoints"));
    // apply takes the holder by reference because it may replace the root, so it needs a variable
    // of this exact type.
    zuSmartPointer<zuNode> root = c.scene;
    EXPECT_TRUE(pass->apply(root));
    zuJoint* last = c.joints[3];
    // One vertex index that names joint3's matrix is enough to keep the joint.
    ASSERT_EQ(c.joints[2]->getChild(0), last);
    ASSERT_EQ(last->getChildCount(), 3);
    EXPECT_EQ(last->getChild(0), locked.get());
    EXPECT_EQ(last->getChild(1), ik.get());
    // The replacement keeps index 2, so the order of the siblings does not change.
    EXPECT_EQ(last->getChild(2)->getType(), zuTransform::getClassMetaSafe());
    EXPECT_STREQ(last->getChild(2)->getName(), "plain");
}

TEST(RemoveJoints, IndicesBeyondTheMatrixListAndGeometryWithoutAListAddNothing)
{
    ActorCharacter c;
    // Slot 3 of vertex 0 names matrix 9 of a 4-matrix list.
    c.bodyAttr->getVertexArray()->setBlendIndex(0, 3, 9);
    // Skinned geometry outside any matrix list naming every index.
    auto loose = ActorCharacter::skinnedTriangles("loose", 2);
    // Appended straight to the scene, so no matrix list applies to it and its blend indices have
    // nothing to refer to.
    c.scene->appendChild(loose);
    ReportRecorder reports;
    auto used = zuRemoveJoints::collectUsedMatrices(c.scene);
    // The size and the three lookups below together say that the set holds the matrices of joints
    // 0 to 2 and nothing more: index 9 and the loose geometry added none.
    EXPECT_EQ(used.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::find(used.begin(), used.end(), c.joints[size_t(i)]->getBlendingMatrix()) !=
                    used.end());
    // The one report is about the index out of range; geometry without a list is passed over
    // silently.
    ASSERT_EQ(reports.texts().size(), 1u);
    EXPECT_NE(reports.texts()[0].find("geometry \"body\": blend indices beyond its 4 blending matrices"),
              std::string::npos)
        << reports.texts()[0];
}

TEST(RemoveJoints, AJointAtTheRootIsReplacedInTheHolder)
{
    // This test builds no ActorCharacter, so it registers the classes itself before making its
    // first node.
    registerTestClasses();
    auto joint = make<zuJoint>("lonely");
    joint->appendChild(make<zuNode>("leaf"));
    auto manager = newManager();
    auto pass = manager->getOptInterface()->createOptBase(zuStringRef("zuRemoveJoints"));
    // The joint has no parent whose child could be exchanged, so the pass can replace it only by
    // writing to this holder.
    zuSmartPointer<zuNode> root = joint;
    EXPECT_TRUE(pass->apply(root));
    ASSERT_EQ(root->getType(), zuTransform::getClassMetaSafe());
    EXPECT_STREQ(root->getName(), "lonely");
    EXPECT_STREQ(zuGroup::dynamicCast(root.get())->getChild(0)->getName(), "leaf");
}

} // namespace
} // namespace optest
