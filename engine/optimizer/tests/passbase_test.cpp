// The pass base: fields read from a script section, graphs refused for
// segments and dynamic nodes, infos applied and skipped.
#include "opt_fixture.h"

namespace optest {
namespace {

// One script section and what reading it must produce. `echo` is compared with the complete
// output, line breaks included, so an empty text means that nothing may be printed. `check` then
// looks at the fields of the configured pass.
struct FieldCase {
    const char* name;
    const char* section; // keys of [OPTIMIZATION1]
    const char* echo;    // the whole output of autoConfigure
    std::function<void(const zuTestFieldsPass&)> check;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldReading : public testing::TestWithParam<FieldCase> {};

// Feeds one section to a fresh pass and compares both the output and the resulting fields.
// autoConfigure() must answer true in every row: a refused value costs a warning, not the
// configuration.
TEST_P(FieldReading, SetsAndEchoes)
{
    const FieldCase& c = GetParam();
    auto manager = newManager();
    manager->getLogInterface()->setVerbose(true);
    auto registry = script(std::string("[OPTIMIZATION1]\n") + c.section);
    zuSmartPointer<zuOptBase> pass =
        manager->getOptInterface()->createOptBase(zuTestFieldsPass::getClassMetaSafe());
    // Stops the test here on a null pass, since the lines below dereference it.
    ASSERT_TRUE(pass);
    // The pass gets a plain pointer while the unique_ptr above keeps ownership. `registry` is
    // declared before `pass`, so it is destroyed after this reference to the pass is gone.
    pass->setRegistry(registry.get());
    std::string out =
        captured([&] { EXPECT_TRUE(pass->autoConfigure(registry->findSection("OPTIMIZATION1"))); });
    EXPECT_EQ(out, c.echo);
    // The cast holds because the pass was created from the class of zuTestFieldsPass.
    c.check(static_cast<const zuTestFieldsPass&>(*pass));
}

// Accepted fields are echoed on one line in the order the class declares them, not the order of
// the keys: "enabled = yes" before "count = 3" prints count first. Warnings follow that line, and
// a refused field keeps its value, such as the default 7 for count. With both spellings present,
// "_count" beats "count". A Double is neither read nor echoed. The echo rounds to six decimals, so
// scale = 1e-9 prints 0.000000 although the field holds 1e-9.
const FieldCase kFields[] = {
    {"Int", "count = 12\n", "(count:12) \n", [](auto& p) { EXPECT_EQ(p._count, 12); }},
    {"IntWithoutUnderscore", "count = -4\n", "(count:-4) \n", [](auto& p) { EXPECT_EQ(p._count, -4); }},
    {"EnumByNumber", "mode = 2\n", "(mode:2) \n", [](auto& p) { EXPECT_EQ(p._mode, 2); }},
    {"UnsignedInt", "limit = 9\n", "(limit:9) \n", [](auto& p) { EXPECT_EQ(p._limit, 9u); }},
    {"UnsignedIntNegative", "limit = -1\n",
     "warning: [OPTIMIZATION1] limit = -1 is not a whole number from 0 to 9; zuTestFieldsPass keeps 3\n",
     [](auto& p) { EXPECT_EQ(p._limit, 3u); }},
    {"Float", "scale = 0.5\n", "(scale:0.500000) \n", [](auto& p) { EXPECT_FLOAT_EQ(p._scale, 0.5f); }},
    {"BoolTrue", "enabled = true\n", "(enabled:true) \n", [](auto& p) { EXPECT_TRUE(p._enabled); }},
    {"BoolFalse", "enabled = 0\n", "(enabled:false) \n", [](auto& p) { EXPECT_FALSE(p._enabled); }},
    {"String", "label = \"two words\"\n", "(label:two words) \n",
     [](auto& p) { EXPECT_STREQ(p._label.c_str(), "two words"); }},
    {"ClassByName", "kind = zuGroup\n", "(kind:zuGroup) \n",
     [](auto& p) { EXPECT_EQ(p._kind, zuGroup::getClassMetaSafe()); }},
    {"ClassNotFound", "kind = zuNoSuchClass\n", "(kind:zuNoSuchClass not found) \n",
     [](auto& p) { EXPECT_EQ(p._kind, nullptr); }},
    {"UnderscoreKeyWins", "count = 1\n_count = 2\n", "(_count:2) \n",
     [](auto& p) { EXPECT_EQ(p._count, 2); }},
    {"DoubleIsNotRead", "precise = 9.5\n", "", [](auto& p) { EXPECT_DOUBLE_EQ(p._precise, 2.5); }},
    {"NoKeysNoLineBreak", "other = 1\n", "", [](auto& p) { EXPECT_EQ(p._count, 7); }},
    {"SeveralOnOneLine", "enabled = yes\ncount = 3\n", "(count:3) (enabled:true) \n",
     [](auto& p) { EXPECT_EQ(p._count, 3); }},
    // A text that does not fit its field: a warning after the echo line, the
    // field as it was.
    {"IntNotANumber", "count = lots\n",
     "warning: [OPTIMIZATION1] count = lots is not a whole number; zuTestFieldsPass keeps 7\n",
     [](auto& p) { EXPECT_EQ(p._count, 7); }},
    // A whole number beyond what the field's type holds is out of range,
    // and the warning says which numbers the field takes.
    {"IntBeyondItsType", "count = 99999999999\n",
     "warning: [OPTIMIZATION1] count = 99999999999 is out of range (a whole number from -5 to 100); "
     "zuTestFieldsPass keeps 7\n",
     [](auto& p) { EXPECT_EQ(p._count, 7); }},
    {"UnsignedIntBeyondItsType", "limit = 4294967295\n",
     "warning: [OPTIMIZATION1] limit = 4294967295 is out of range (a whole number from 0 to 9); "
     "zuTestFieldsPass keeps 3\n",
     [](auto& p) { EXPECT_EQ(p._limit, 3u); }},
    {"UnsignedIntNotANumber", "limit = lots\n",
     "warning: [OPTIMIZATION1] limit = lots is not a whole number; zuTestFieldsPass keeps 3\n",
     [](auto& p) { EXPECT_EQ(p._limit, 3u); }},
    {"EnumNeitherNameNorNumber", "mode = sideways\n",
     "warning: [OPTIMIZATION1] mode = sideways is not a name or number of its values; zuTestFieldsPass keeps "
     "0\n",
     [](auto& p) { EXPECT_EQ(p._mode, 0); }},
    {"FloatNotANumber", "scale = wide\n",
     "warning: [OPTIMIZATION1] scale = wide is not a finite number; zuTestFieldsPass keeps 0\n",
     [](auto& p) { EXPECT_EQ(p._scale, 0.f); }},
    {"FloatBeyondItsRange", "scale = 1e50\n",
     "warning: [OPTIMIZATION1] scale = 1e50 is not a finite number; zuTestFieldsPass keeps 0\n",
     [](auto& p) { EXPECT_EQ(p._scale, 0.f); }},
    {"BoolNeitherTrueNorFalse", "enabled = maybe\n",
     "warning: [OPTIMIZATION1] enabled = maybe is not true or false; zuTestFieldsPass keeps false\n",
     [](auto& p) { EXPECT_FALSE(p._enabled); }},
    // A number outside the field's range, or none of its enumeration's
    // values: a warning saying which numbers the field takes.
    {"IntAboveItsRange", "count = 101\n",
     "warning: [OPTIMIZATION1] count = 101 is not a whole number from -5 to 100; zuTestFieldsPass keeps 7\n",
     [](auto& p) { EXPECT_EQ(p._count, 7); }},
    {"IntAtTheEndsOfItsRange", "count = -5\n", "(count:-5) \n", [](auto& p) { EXPECT_EQ(p._count, -5); }},
    {"UnsignedIntAboveItsRange", "limit = 10\n",
     "warning: [OPTIMIZATION1] limit = 10 is not a whole number from 0 to 9; zuTestFieldsPass keeps 3\n",
     [](auto& p) { EXPECT_EQ(p._limit, 3u); }},
    {"FloatAtItsExcludedLowest", "scale = 0\n",
     "warning: [OPTIMIZATION1] scale = 0 is not a number above 0; zuTestFieldsPass keeps 0\n",
     [](auto& p) { EXPECT_EQ(p._scale, 0.f); }},
    {"FloatJustAboveItsLowest", "scale = 1e-9\n", "(scale:0.000000) \n",
     [](auto& p) { EXPECT_FLOAT_EQ(p._scale, 1e-9f); }},
    {"EnumByMemberName", "shape = SQUARE\n", "(shape:1) \n", [](auto& p) { EXPECT_EQ(p._shape, 1); }},
    {"EnumNumberOfAMember", "shape = 1\n", "(shape:1) \n", [](auto& p) { EXPECT_EQ(p._shape, 1); }},
    {"EnumNumberOfNoMember", "shape = 5\n",
     "warning: [OPTIMIZATION1] shape = 5 is not a name or number of its values; zuTestFieldsPass keeps 0\n",
     [](auto& p) { EXPECT_EQ(p._shape, 0); }},
    {"RefusedAfterTheEchoLine", "count = 3\nscale = wide\n",
     "(count:3) \nwarning: [OPTIMIZATION1] scale = wide is not a finite number; zuTestFieldsPass keeps 0\n",
     [](auto& p) { EXPECT_EQ(p._count, 3); }},
};

INSTANTIATE_TEST_SUITE_P(PassBase, FieldReading, testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<FieldCase>& i) {
                             // GoogleTest builds the test names from this, so the row names must
                             // be unique and made of letters, digits or underscores.
                             return std::string(i.param.name);
                         });

// Runs one pass over three graphs through the same info: the first two must be refused with a
// message before any node is dispatched, the third must be walked silently.
TEST(PassBase, SegmentsAndDynamicNodesAreRefusedWithTheirMessage)
{
    auto manager = newManager();
    manager->getLogInterface()->setVerbose(true);
    zuSmartPointer<zuOptBase> pass = manager->getOptInterface()->createOptBase(zuStringRef("zuTestWalkPass"));
    ASSERT_TRUE(pass);
    zuTestWalkPass::resetRecords();

    // "Sx" becomes a zuSegment through its first letter. It sits two levels below the root, so the
    // check has to search the whole graph and not just the top.
    Graph withSegment("r(a(b Sx(c)))");
    zuSmartPointer<zuSceneInfo> info = make<zuSceneInfo>();
    info->setSceneGraph(withSegment.root);
    std::string out = captured([&] { EXPECT_FALSE(pass->applyInfo(info)); });
    EXPECT_EQ(out, "The optimization doesn't support zuSegment\n");
    EXPECT_TRUE(zuTestWalkPass::visits.empty());
    EXPECT_TRUE(zuOptBase::hasSegmentNode(withSegment.root));
    EXPECT_FALSE(zuOptBase::hasDynamicNode(withSegment.root));

    Graph withDynamic("r(a(b c))");
    // Only the leaf "c" carries the flag, which is enough to refuse the whole graph.
    withDynamic["c"]->setFlags(zuNode::IS_DYNAMIC, true);
    info->setSceneGraph(withDynamic.root);
    out = captured([&] { EXPECT_FALSE(pass->applyInfo(info)); });
    EXPECT_EQ(out, "The optimization doesn't support the IS_DYNAMIC flag\n");
    EXPECT_TRUE(zuOptBase::hasDynamicNode(withDynamic.root));

    Graph plain("r(a(b c))");
    info->setSceneGraph(plain.root);
    out = captured([&] { EXPECT_TRUE(pass->applyInfo(info)); });
    EXPECT_EQ(out, "");
    // The four visits are r, a, b and c. The records were last cleared before the first graph, so
    // the exact count also shows that the refused dynamic graph was never walked.
    EXPECT_EQ(zuTestWalkPass::visits.size(), 4u);
    // Infos other than scene infos are not applied.
    zuSmartPointer<Qel::Core::zuInfo> other = make<Qel::Core::zuInfo>();
    // A plain zuInfo is no scene info: applyInfo() answers false, and canOptimize() tells the same
    // in advance.
    EXPECT_FALSE(pass->applyInfo(other));
    EXPECT_FALSE(pass->canOptimize(other.get()));
}

// Follows three infos through one list, where an info can be applied, disabled, refused or
// failing, and checks which of these reach the walk and which change the combined answer.
TEST(PassBase, ApplyToInfosSkipsDisabledInfosAndAndsTheResults)
{
    auto manager = newManager();
    zuOptInterface* oi = manager->getOptInterface();
    Graph g1("one(x)"), g2("two(y)"), g3("three(z)");
    Qel::Core::zuInfoList* infos = oi->getFile()->getInfoList();
    // Keeps a pointer to each info, so that the test can later disable and enable one of them by
    // itself.
    std::vector<zuSmartPointer<zuSceneInfo>> scenes;
    for (auto* g : {&g1, &g2, &g3}) {
        scenes.push_back(make<zuSceneInfo>());
        scenes.back()->setSceneGraph(g->root);
        infos->append(scenes.back());
    }
    oi->disableInfo(scenes[1]);
    zuTestWalkPass::resetRecords();
    zuSmartPointer<zuOptBase> walk = oi->createOptBase(zuStringRef("zuTestWalkPass"));
    EXPECT_TRUE(walk->applyToInfos());
    // Infos are applied in list order and a parent is visited before its child; "two" and "y" are
    // absent because their info is disabled.
    EXPECT_EQ(zuTestWalkPass::visits, (std::vector<std::string>{"one", "x", "three", "z"}));

    // Disabled twice, enabled once: still disabled.
    oi->disableInfo(scenes[1]);
    // Disabling is counted. The call before the first run made it 1, the second call 2, and this
    // one brings it back to 1, so the info stays disabled for the rest of the test.
    oi->enableInfo(scenes[1]);
    EXPECT_TRUE(oi->infoIsDisabled(scenes[1]));

    // A failing info makes the result false; the others are still applied.
    g3["z"]->setFlags(zuNode::IS_DYNAMIC, true);
    zuTestWalkPass::resetRecords();
    EXPECT_TRUE(walk->applyToInfos()); // refused infos are not applied and do not count
    // Only the first info is left: the second is still disabled and the third is now refused for
    // the dynamic node "z".
    EXPECT_EQ(zuTestWalkPass::visits, (std::vector<std::string>{"one", "x"}));
    zuSmartPointer<zuOptBase> failing = oi->createOptBase(zuStringRef("zuTestFailingPass"));
    // This pass accepts the graph of "one" but its apply() answers false. Unlike a refusal, that
    // counts and turns the combined result false.
    EXPECT_FALSE(failing->applyToInfos());
}

TEST(PassBase, PrintingWithoutALogInterfacePrintsNothing)
{
    // Called directly because this test makes no manager. The pass below therefore comes from
    // make() and has no log interface to print to.
    registerTestClasses();
    zuSmartPointer<zuTestWalkPass> lonely = make<zuTestWalkPass>();
    // This is the pass's own printf, not the C function. Without a log interface it answers -1,
    // where a printed "x1" with its line break would count 3 characters.
    std::string out = captured([&] { EXPECT_EQ(lonely->printf("x%d\n", 1), -1); });
    EXPECT_EQ(out, "");
    EXPECT_FALSE(lonely->fflush(stdout));
    lonely->setVerbose(); // nothing to switch: no crash
}

// Asks for the pool before and after a configuration is set. zuTestConfiguration overrides nothing
// of its base class, so the answer must be the default pool both times.
TEST(PassBase, CreationPoolComesFromTheConfiguration)
{
    auto manager = newManager();
    zuSmartPointer<zuOptBase> pass = manager->getOptInterface()->createOptBase(zuStringRef("zuTestWalkPass"));
    EXPECT_EQ(pass->getCreationMemoryPool(), Qel::Core::zuMemoryPool::getDefaultPool());
    pass->setConfiguration(make<zuTestConfiguration>());
    EXPECT_EQ(pass->getCreationMemoryPool(), Qel::Core::zuMemoryPool::getDefaultPool());
}

} // namespace
} // namespace optest
