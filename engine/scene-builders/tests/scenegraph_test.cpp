// The scene-graph builder: validation into a scene info, lighting of the
// root, the optimization script of the export target, and the set-up calls.
#include "exp_fixture.h"
#include "geometry_fixture.h"

#include <ostream>

#include <zuopt/zuOpt.h>
#include <zucore/zuLoadContext.h>

#include <atomic>

#include <fstream>

namespace exptest {

// Counts its applications and renames the root, so a test sees that the
// script ran over the scene.
class zuExpTestPass : public Qel::Opt::zuOptBase {
    ZU_DECLARE_CLASS(zuExpTestPass)
public:
    static int applied;
    // Puts a new group above the old root and hands it back through the reference, so a test can
    // see both a new name and a new root pointer. The old root is appended before the reference is
    // overwritten, since otherwise the scene would be lost. A null root gives an empty group.
    bool apply(zuSmartPointer<zuNode>& root) override
    {
        ++applied;
        auto top = make<zuGroup>("optimized");
        if (root) top->appendChild(root);
        root = top;
        return true;
    }
    bool configure(int) override { return true; }
};
// The counter is shared by the whole process, so it has to be set to 0 before a test that reads
// it; the Optimize fixture does this in SetUp.
int zuExpTestPass::applied = 0;
ZU_CLASS(zuExpTestPass, Qel::Opt::zuOptBase, ZU_CONCRETE)

namespace {

using Qel::Sg::zuSceneInfo;

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next line can already read it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The name in the OPTIMIZATION1 section is the only link between the script and the pass, so it
// must match the class name above, and the class must be registered before the script runs.
const char* kTestScript =
    "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname=zuExpTestPass\n";

TEST(Validate, BuildsTheSceneInfo)
{
    auto root = rootWithGroups({"a", "b"});
    root->setUpVector(zuVec3f(0, 0, 1));
    root->setAnimationTime(1.5, 3.25);
    root->validate();
    zuSceneInfo* info = root->getSceneInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getSceneGraph(), root->getNode());
    EXPECT_STREQ(root->getNode()->getType()->getName(), "zuAttrSet");
    // The root node is made as "FileName" and then named like the root builder.
    EXPECT_STREQ(root->getNode()->getName(), "scene");
    EXPECT_EQ(childNames(root->getNode()), "a b");
    // Times are stored in the scene info as integers scaled by 1000000000: 1.5 becomes 1500000000
    // and 3.25 becomes 3250000000. Both inputs are exact in binary, so the integers can be
    // compared for equality.
    EXPECT_EQ(info->getAnimationBegin(), 1500000000);
    EXPECT_EQ(info->getAnimationEnd(), 3250000000);
    EXPECT_EQ(info->getUpVector().z, 1.f);
}

TEST(Validate, DefaultsOfTheRoot)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    EXPECT_EQ(root->getOptimizationTarget(), zuImpSceneGraphBuilder::Pc);
    EXPECT_FLOAT_EQ(root->getUpVector().y, 0.1f);
    EXPECT_EQ(root->getSceneInfo(), nullptr);
    // Nothing has been validated, so there is no scene info to write and writeToDisk returns
    // false.
    EXPECT_FALSE(root->writeToDisk());
}

TEST(Validate, KeyedTreesWidenTheAnimationRange)
{
    auto root = rootWithGroups({});
    auto moving = make<zuImpGroupBuilder>("moving");
    root->appendChild(moving);
    moving->getTransformBuilder()->addKeyFrame(0.f, translation(0, 0, 0));
    // The later key sets the expected end of the range: 2 * 1000000000 = 2000000000. The test
    // never calls setAnimationTime, so the range can come only from the keys.
    moving->getTransformBuilder()->addKeyFrame(2.f, translation(0, 1, 0));
    moving->validateTransform();
    root->validate();
    EXPECT_EQ(root->getSceneInfo()->getAnimationBegin(), 0);
    EXPECT_EQ(root->getSceneInfo()->getAnimationEnd(), 2000000000);
    EXPECT_STREQ(zuGroup::dynamicCast(root->getNode())->getChild(0)->getType()->getName(), "zuTransform");
}

TEST(Validate, SecondCallKeepsTheScene)
{
    auto root = rootWithGroups({"a"});
    root->validate();
    zuSceneInfo* info = root->getSceneInfo();
    zuNode* node = root->getNode();
    root->validate();
    // The same pointers show that the second call makes no new objects, and the child names show
    // that "a" is not appended a second time.
    EXPECT_EQ(root->getSceneInfo(), info);
    EXPECT_EQ(root->getNode(), node);
    EXPECT_EQ(childNames(root->getNode()), "a");
}

TEST(Validate, DelayedTreesValidateFirst)
{
    auto root = rootWithGroups({"a"});
    auto tree = make<zuImpEmptyObjectBuilder>("late");
    root->addDelayedTree(tree);
    // A null tree is ignored, so the count below stays at 1.
    root->addDelayedTree(nullptr);
    EXPECT_EQ(root->getDelayedTreeList()->getCount(), 1);
    root->validate(); // an empty builder's delayed step does nothing
    EXPECT_NE(root->getSceneInfo(), nullptr);
}

// A delayed tree that counts its validations and cancels the load it is
// validated for.
class zuExpCancelingTree : public zuImpEmptyObjectBuilder {
    ZU_DECLARE_CLASS(zuExpCancelingTree)
public:
    static int validated;
    // Points at a flag owned by the running test. The test sets it back to null before that flag
    // goes out of scope, since a later validation would otherwise write through a dangling
    // pointer.
    static std::atomic<bool>* cancel;
    // Counts the tree before raising the flag, so the counter tells how many trees were reached.
    // With two trees queued and the flag raised by the first, it must stop at 1.
    void delayedValidate() override
    {
        ++validated;
        if (cancel) *cancel = true;
    }
};
int zuExpCancelingTree::validated = 0;
std::atomic<bool>* zuExpCancelingTree::cancel = nullptr;
ZU_CLASS(zuExpCancelingTree, zuImpEmptyObjectBuilder, ZU_CONCRETE)

TEST(Validate, ALoadThatStoppedValidatesNoFurtherTreeAndMakesNoScene)
{
    zuExpCancelingTree::zezRegister();
    std::atomic<bool> cancel{false};
    Qel::Core::zuLoadContext load(Qel::Core::zuLoadBudget::kBytesPerMiB);
    load.setCancelFlag(&cancel);
    zuExpCancelingTree::validated = 0;
    zuExpCancelingTree::cancel = &cancel;
    auto root = rootWithGroups({"a"});
    root->addDelayedTree(make<zuExpCancelingTree>("first"));
    root->addDelayedTree(make<zuExpCancelingTree>("second"));
    root->validate(&load);
    zuExpCancelingTree::cancel = nullptr;
    EXPECT_EQ(zuExpCancelingTree::validated, 1) << "the tree after the cancel is not validated";
    EXPECT_EQ(root->getSceneInfo(), nullptr);

    // A budget that refused stops it as a cancel does.
    Qel::Core::zuLoadContext refused(1);
    // The budget holds 1 and 2 are asked for, so take refuses and the load counts as stopped
    // before validate begins. That is why the counter below must be 0, while the cancel raised
    // from inside the first tree gave 1.
    EXPECT_FALSE(refused.budget().take(Qel::Core::zuLoadBudget::kGeometryBytes, 2));
    zuExpCancelingTree::validated = 0;
    auto again = rootWithGroups({"a"});
    again->addDelayedTree(make<zuExpCancelingTree>("first"));
    again->validate(&refused);
    EXPECT_EQ(zuExpCancelingTree::validated, 0);
    EXPECT_EQ(again->getSceneInfo(), nullptr);
}

// A group that counts the graphs it makes and cancels the load at the
// `cancelAt`-th.
class zuExpCountingGroup : public zuImpGroupBuilder {
    ZU_DECLARE_CLASS(zuExpCountingGroup)
public:
    static int built;
    static int cancelAt;
    static std::atomic<bool>* cancel;
    // The count goes up first and the base class still makes this group's graph, so the group that
    // raises the flag is itself finished. With cancelAt 3 the count therefore ends at 3, not 2.
    bool createMorvaneGraph() override
    {
        if (++built == cancelAt && cancel) *cancel = true;
        return zuImpGroupBuilder::createMorvaneGraph();
    }
};
int zuExpCountingGroup::built = 0;
int zuExpCountingGroup::cancelAt = 0;
std::atomic<bool>* zuExpCountingGroup::cancel = nullptr;
ZU_CLASS(zuExpCountingGroup, zuImpGroupBuilder, ZU_CONCRETE)

// The canceled load's build makes no node after the one that saw the cancel.
TEST(Validate, ACancelWhileTheNodesAreMadeStopsAtTheNextNode)
{
    zuExpCountingGroup::zezRegister();
    std::atomic<bool> cancel{false};
    Qel::Core::zuLoadContext load(Qel::Core::zuLoadBudget::kBytesPerMiB);
    load.setCancelFlag(&cancel);
    // Canceling at 3 of 10 leaves seven groups that a build ignoring the flag would go on to make,
    // and the count would then be 10.
    constexpr int kGroups = 10, kCancelAt = 3;
    zuExpCountingGroup::built = 0;
    zuExpCountingGroup::cancelAt = kCancelAt;
    zuExpCountingGroup::cancel = &cancel;
    auto root = make<zuImpSceneGraphBuilder>("scene");
    for (int i = 0; i < kGroups; ++i) root->appendChild(make<zuExpCountingGroup>("g"));
    root->validate(&load);
    zuExpCountingGroup::cancel = nullptr;
    EXPECT_EQ(zuExpCountingGroup::built, kCancelAt);
    EXPECT_EQ(root->getSceneInfo(), nullptr);
}

// A module that cancels the load once the geometry's groups are made.
class zuExpCancelingModule : public zuImpGeometryFlags {
    ZU_DECLARE_CLASS(zuExpCancelingModule)
public:
    static std::atomic<bool>* cancel;
    // Lets the base class split the group before it raises the flag, so the cancel arrives in the
    // middle of the geometry's build: the groups exist, but the vertices are not made yet.
    zuSmartPointer<zuImpVertexGroupList> buildGroups(zuImpGeometryBuilder2* builder,
                                                     zuImpVertexGroup* group) override
    {
        zuSmartPointer<zuImpVertexGroupList> split = zuImpGeometryFlags::buildGroups(builder, group);
        if (cancel) *cancel = true;
        return split;
    }
};
std::atomic<bool>* zuExpCancelingModule::cancel = nullptr;
ZU_CLASS(zuExpCancelingModule, zuImpGeometryFlags, ZU_CONCRETE)

// A geometry whose load is canceled (or refused) while it is built makes
// no vertices and no node; the same geometry is built whole otherwise.
TEST(Validate, AGeometryStopsBuildingAtTheCancel)
{
    zuExpCancelingModule::zezRegister();
    // The pass without a cancel is the control. It shows that this geometry does get a node and a
    // scene info, so their absence in the second pass comes from the cancel alone.
    for (const bool canceled : {false, true}) {
        SCOPED_TRACE(canceled ? "canceled" : "not canceled");
        std::atomic<bool> cancel{false};
        Qel::Core::zuLoadContext load(Qel::Core::zuLoadBudget::kBytesPerMiB);
        load.setCancelFlag(&cancel);
        zuExpCancelingModule::cancel = canceled ? &cancel : nullptr;
        auto root = make<zuImpSceneGraphBuilder>("scene");
        auto grid = moduleGrid("grid", 8, 8);
        grid->appendModule(make<zuExpCancelingModule>("cancels"));
        // The root has to be known before the grid is validated, because the grid queues itself
        // with its root. Only a queued grid is built inside root->validate, where the load can
        // stop it.
        grid->setRoot(root);
        root->appendChild(grid);
        grid->validate(); // queued as a delayed tree of the root
        root->validate(&load);
        zuExpCancelingModule::cancel = nullptr;
        EXPECT_EQ(grid->getNode() != nullptr, !canceled);
        EXPECT_EQ(root->getSceneInfo() != nullptr, !canceled);
    }

    // A budget refused while the corners are joined into vertices stops the
    // geometry there too: the vertices it joins count as they grow.
    Qel::Core::zuLoadContext small(4096);
    auto root = make<zuImpSceneGraphBuilder>("scene");
    auto grid = moduleGrid("grid", 64, 64);
    grid->setRoot(root);
    root->appendChild(grid);
    grid->validate();
    {
        // The inner block bounds the life of this object, so the budget is in use while validate
        // runs and no longer when the results are checked.
        const Qel::Core::zuLoadBudget::Use counting(&small.budget());
        root->validate(&small);
    }
    EXPECT_TRUE(small.budget().refused());
    EXPECT_EQ(grid->getNode(), nullptr);
}

// Lights: include switches on where listed, exclude on everywhere and off
// where listed, all on at the root only.
struct LightCase {
    const char* name;
    zuImpLightBuilder::listBehavior behavior;
    bool rootState;   // has a state at the root
    bool rootOn;      // its value
    bool listedState; // the listed child has a state
    bool listedOn;
};
// GoogleTest finds this function through the argument's namespace and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

// A value whose state flag is false is not checked: rootOn of Include and listedOn of All are
// there only to fill the row.
const LightCase kLightCases[] = {
    {"Include", zuImpLightBuilder::kInclude, false, false, true, true},
    {"Exclude", zuImpLightBuilder::kExclude, true, true, true, false},
    {"All", zuImpLightBuilder::kAll, true, true, false, false},
};

// A child that says whether it lists the light.
class zuExpListedBuilder : public zuImpGroupBuilder {
    ZU_DECLARE_CLASS(zuExpListedBuilder)
public:
    LightListBehavior isInLightList(zuImpLightBuilder*) override { return kInLightList; }
};
ZU_CLASS(zuExpListedBuilder, zuImpGroupBuilder, ZU_CONCRETE)

// A child that answers that it does not list the light, so that its parent
// asks every child.
class zuExpUnlistedBuilder : public zuImpGroupBuilder {
    ZU_DECLARE_CLASS(zuExpUnlistedBuilder)
public:
    LightListBehavior isInLightList(zuImpLightBuilder*) override { return kNoInLightList; }
};
ZU_CLASS(zuExpUnlistedBuilder, zuImpGroupBuilder, ZU_CONCRETE)

class RootLighting : public ::testing::TestWithParam<LightCase> {};

TEST_P(RootLighting, StatesWhereTheBehaviourPutsThem)
{
    const LightCase& c = GetParam();
    auto root = rootWithGroups({"plain"});
    auto listed = make<zuExpListedBuilder>("listed");
    // The checks at the end use the order of the children: "plain" is child 0, "listed" child 1
    // and "unlisted" child 2.
    root->appendChild(listed);
    root->appendChild(make<zuExpUnlistedBuilder>("unlisted"));
    auto light = make<zuImpLightBuilder>("lamp");
    light->setLight(make<Qel::Attrs::zuLightAttr>());
    light->setListBehavior(c.behavior);
    root->appendLightAttr(light);
    root->validate();
    // Tells whether the builder has a light state and writes its value to on only in that case.
    // Otherwise on keeps its former value, so it may be read only after a true result. Looking at
    // the first state is enough, as the scene has one light.
    auto stateOf = [&](zuImpTreeBuilder* b, bool& on) {
        Qel::Sg::zuLightStateSet* set = b->getLightEnableNode();
        if (!set || set->getLightStateAttrCount() == 0) return false;
        on = set->getLightStateAttr(0)->getEnabled();
        return true;
    };
    bool on = false;
    EXPECT_EQ(stateOf(root, on), c.rootState);
    if (c.rootState) {
        EXPECT_EQ(on, c.rootOn);
        // A state at the root makes the light state set itself the scene's top node. In
        // BuildsTheSceneInfo, which has no light, the top node is a zuAttrSet.
        EXPECT_STREQ(root->getNode()->getType()->getName(), "zuLightStateSet");
    }
    EXPECT_EQ(stateOf(listed, on), c.listedState);
    if (c.listedState) {
        EXPECT_EQ(on, c.listedOn);
    }
    EXPECT_FALSE(stateOf(root->getChild(0), on)); // the plain child
    EXPECT_FALSE(stateOf(root->getChild(2), on)); // the child that does not list it
}

// The case names become the last part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Behaviours, RootLighting, ::testing::ValuesIn(kLightCases),
                         [](const ::testing::TestParamInfo<LightCase>& info) { return info.param.name; });

TEST(SetUp, TreesAndTimes)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    auto first = make<zuImpGroupBuilder>("first");
    root->addTree(first, zuImpMakeStringId("id"));
    root->addTree(make<zuImpGroupBuilder>("second"), zuImpMakeStringId("id"));
    root->addTree(nullptr, zuImpMakeStringId("none"));
    // The first tree added under an id stays: adding "second" under the same id does not replace
    // it. A null tree leaves its id without an entry.
    EXPECT_EQ(root->getTree(zuImpMakeStringId("id")), first.get());
    EXPECT_EQ(root->getTree(zuImpMakeStringId("none")), nullptr);
    root->setAnimationTime(1, 2);
    // The range only grows outwards. Starting from 1 to 2, the time 0.5 lowers the beginning, 4
    // raises the end, and 1.5 lies inside and changes nothing, which leaves 0.5 to 4.
    root->extendAnimationTime(0.5);
    root->extendAnimationTime(4);
    root->extendAnimationTime(1.5);
    EXPECT_EQ(root->getAnimationBegin(), 0.5);
    EXPECT_EQ(root->getAnimationEnd(), 4.0);
    root->setOptimizationCustomFile("/x/custom.ini");
    // Naming a custom file also switches the target to Custom, with no call to
    // setOptimizationTarget.
    EXPECT_EQ(root->getOptimizationTarget(), zuImpSceneGraphBuilder::Custom);
}

// ---- optimize ------------------------------------------------------------------------

class Optimize : public ::testing::Test {
protected:
    // Registers the pass so that a script can name it, and clears the shared counter. The root is
    // left unvalidated on purpose: the tests call validate themselves, which lets one of them call
    // optimize too early.
    void SetUp() override
    {
        zuExpTestPass::zezRegister();
        zuExpTestPass::applied = 0;
        root = rootWithGroups({"a"});
    }
    TempFolder folder;
    zuSmartPointer<zuImpSceneGraphBuilder> root;
};

TEST_F(Optimize, BeforeValidateFailsAndTouchesNothing)
{
    ReportRecorder reports;
    EXPECT_FALSE(root->optimize(Qel::Core::zuOutsideLoads));
    EXPECT_TRUE(
        reports.saw("Scene info is NULL\nYou must validate the scene graph builder before optimizing it."));
    EXPECT_EQ(root->getNode(), nullptr);
}

TEST_F(Optimize, RefusedByTheFileSettings)
{
    root->validate();
    root->getFileStructure()->setExtractObject(true);
    ReportRecorder reports;
    // The settings are what stops this call. No script has been written yet, but the report names
    // the settings and not a missing file.
    EXPECT_FALSE(root->optimize(Qel::Core::zuOutsideLoads));
    EXPECT_TRUE(reports.saw("Export settings do not allow optimizations."));
    root->getFileStructure()->setForceFullZUB(true); // a full master file allows it again
    writeText(folder.file("PcMorvane.ini"), kTestScript);
    // The slash at the end is needed because the script name is appended to the path as it stands:
    // "<folder>/" and "PcMorvane.ini" give the file written above.
    root->setPluginPath((folder.path().string() + "/").c_str());
    EXPECT_TRUE(root->optimize(Qel::Core::zuOutsideLoads));
}

TEST_F(Optimize, TargetScriptRunsOverTheScene)
{
    writeText(folder.file("PcMorvane.ini"), kTestScript);
    root->setPluginPath((folder.path().string() + "/").c_str());
    root->validate();
    ASSERT_TRUE(root->optimize(Qel::Core::zuOutsideLoads));
    EXPECT_EQ(zuExpTestPass::applied, 1);
    EXPECT_STREQ(root->getNode()->getName(), "optimized");
    // The new top node has to arrive in two places, the builder and the scene info. If only one
    // were updated, the two would refer to different scenes.
    EXPECT_EQ(root->getSceneInfo()->getSceneGraph(), root->getNode());
}

TEST_F(Optimize, ALoadThatStoppedRunsNoPass)
{
    writeText(folder.file("PcMorvane.ini"), kTestScript);
    root->setPluginPath((folder.path().string() + "/").c_str());
    // The scene is validated without the canceled load, so it is complete and only the passes are
    // held back. The checks therefore look at the counter and at the unchanged name of the root.
    root->validate();
    std::atomic<bool> cancel{true};
    Qel::Core::zuLoadContext load(Qel::Core::zuLoadBudget::kBytesPerMiB);
    load.setCancelFlag(&cancel);
    root->optimize(&load);
    EXPECT_EQ(zuExpTestPass::applied, 0);
    EXPECT_STRNE(root->getNode()->getName(), "optimized");
}

TEST_F(Optimize, UnknownTargetWarnsAndUsesThePcScript)
{
    writeText(folder.file("PcMorvane.ini"), kTestScript);
    root->setPluginPath((folder.path().string() + "/").c_str());
    root->setOptimizationTarget(zuImpSceneGraphBuilder::OPTIMIZATION_TARGET(7));
    root->validate();
    ReportRecorder reports;
    // An unknown target is a warning and not a failure: the call still returns true and the pass
    // runs once.
    EXPECT_TRUE(root->optimize(Qel::Core::zuOutsideLoads));
    EXPECT_TRUE(reports.saw("Optimization target not supported, using PcMorvane.ini"));
    EXPECT_EQ(zuExpTestPass::applied, 1);
}

TEST_F(Optimize, PluginPathIsGluedWithoutASeparator)
{
    // "<folder>/scripts" + "XboxMorvane.ini" names "<folder>/scriptsXboxMorvane.ini".
    writeText(folder.file("scriptsXboxMorvane.ini"), kTestScript);
    root->setPluginPath(folder.file("scripts").c_str());
    root->setOptimizationTarget(zuImpSceneGraphBuilder::Xbox);
    root->validate();
    EXPECT_TRUE(root->optimize(Qel::Core::zuOutsideLoads));
    EXPECT_EQ(zuExpTestPass::applied, 1);
}

TEST_F(Optimize, CustomScriptIgnoresThePluginPath)
{
    writeText(folder.file("mine.ini"), kTestScript);
    // This folder is not meant to exist. Were it put in front of the custom file's name, the
    // script would not be found, so a pass that ran shows that the name was used as given.
    root->setPluginPath("/nonexistent/");
    root->setOptimizationCustomFile(folder.file("mine.ini").c_str());
    root->validate();
    EXPECT_TRUE(root->optimize(Qel::Core::zuOutsideLoads));
    EXPECT_EQ(zuExpTestPass::applied, 1);
}

TEST_F(Optimize, MissingScriptFails)
{
    root->setPluginPath((folder.path().string() + "/").c_str());
    root->setOptimizationTarget(zuImpSceneGraphBuilder::Gamecube);
    root->validate();
    ReportRecorder reports;
    EXPECT_FALSE(root->optimize(Qel::Core::zuOutsideLoads));
    // The report holds the whole name that was looked for, plugin path and script name together.
    // The call then returns false without running a pass.
    EXPECT_TRUE(reports.saw("There is no " + folder.file("GamecubeMorvane.ini") + " file."));
    EXPECT_EQ(zuExpTestPass::applied, 0);
}

TEST(ScriptNames, PerTarget)
{
    EXPECT_STREQ(zuImpSceneGraphBuilder::getScriptName(zuImpSceneGraphBuilder::Psx2), "Psx2Morvane.ini");
    EXPECT_STREQ(zuImpSceneGraphBuilder::getScriptName(zuImpSceneGraphBuilder::Xbox), "XboxMorvane.ini");
    EXPECT_STREQ(zuImpSceneGraphBuilder::getScriptName(zuImpSceneGraphBuilder::Pc), "PcMorvane.ini");
    // A custom target has no fixed script, since its file comes from setOptimizationCustomFile, so
    // callers must expect null here. A number outside the targets, such as -1, gives the PC name
    // instead.
    EXPECT_EQ(zuImpSceneGraphBuilder::getScriptName(zuImpSceneGraphBuilder::Custom), nullptr);
    EXPECT_STREQ(zuImpSceneGraphBuilder::getScriptName(zuImpSceneGraphBuilder::Gamecube),
                 "GamecubeMorvane.ini");
    EXPECT_STREQ(zuImpSceneGraphBuilder::getScriptName(-1), "PcMorvane.ini");
}

} // namespace
} // namespace exptest
