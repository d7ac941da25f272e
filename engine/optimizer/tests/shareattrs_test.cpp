// The share-attributes pass: the first alike attribute is kept and the
// others replaced by it; units, exact classes and values keep attributes
// apart; locked objects and objects that may not replace attributes are
// left alone; one pass object shares across graphs; configuration messages;
// cancellation; the running-pass pointer; the picture stays the same.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuReplaceAttr.h>
#include <zuopt/zuShareAttrs.h>
#include <zuopt/zuTraversalItems.h>

#include <zucore/zuLightAttrs.h>

namespace optest {
namespace {

using namespace Qel::Attrs;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;

// A material class of its own: never merged with plain materials.
class zuTestDerivedMaterialAttr : public zuMaterialAttr {
    // Adds no data to zuMaterialAttr, so the class itself is what sets these attributes apart. The
    // DerivedAfterBase and BaseAfterDerived cases depend on that.
    ZU_DECLARE_CLASS(zuTestDerivedMaterialAttr)
};
ZU_CLASS(zuTestDerivedMaterialAttr, zuMaterialAttr, ZU_CONCRETE)

// A material class whose likeness item finds every two of its attributes
// alike, whatever their values.
class zuTestLooseMaterialAttr : public zuMaterialAttr {
    ZU_DECLARE_CLASS(zuTestLooseMaterialAttr)
};
ZU_CLASS(zuTestLooseMaterialAttr, zuMaterialAttr, ZU_CONCRETE)

class zuTestLooseCompare : public zuCompareAttr {
    ZU_DECLARE_CLASS(zuTestLooseCompare)
public:
    // Ties this item to zuTestLooseMaterialAttr. Plain materials keep their usual comparison,
    // which is why a red loose material and a red plain one can stand side by side in one set
    // without merging.
    zuMetaObject* getInterfacedType() override { return zuTestLooseMaterialAttr::getClassMetaSafe(); }
    // The input set, which would carry what to compare, is ignored on purpose: the answer must not
    // depend on colours, so that a merge proves this item was asked.
    zuSmartPointer<zuParameterSet> compare(zuParameterSet*) override
    {
        zuParameterSetWrapper out;
        // Answers alike only while a pass is published as the running one. If the walk did not set
        // that pointer before comparing, two loose materials would come out different and the
        // shared list would grow by one entry.
        _compare = zuShareAttrs::getRunningPass() != nullptr;
        // Success means the question was answered. The answer itself travels in _compare, so "not
        // alike" is still a successful call.
        out.succeed();
        return out.getValue();
    }
};
ZU_CLASS(zuTestLooseCompare, zuCompareAttr, ZU_CONCRETE)

// Items swapped in for attribute sets in place of the library's own: a
// replace item that refuses every replacement, and an attribute traversal
// that lists nothing.
class zuTestRefusingReplaceAttr : public zuReplaceAttrForNode {
    ZU_DECLARE_CLASS(zuTestRefusingReplaceAttr)
public:
    // SetUp registers this class for every test, yet the other tests expect the library's own
    // replace item. Returning false leaves it to ShareSwappedItem to put the item in place through
    // setRegisteredItemBase.
    bool getRegisterInterface() override { return false; }
    zuSmartPointer<zuParameterSet> replaceAttr(zuParameterSet*) override
    {
        zuParameterSetWrapper out;
        // The pass prints this text, and the RefusingReplace case compares the whole output with
        // it, so the two strings must stay equal down to the line break.
        out.setErrorMessage("kept by the swapped-in item\n");
        out.failure();
        return out.getValue();
    }
};
ZU_CLASS(zuTestRefusingReplaceAttr, zuReplaceAttrForNode, ZU_CONCRETE)

class zuTestEmptyAttrTraversal : public zuAttrTraversal {
    ZU_DECLARE_CLASS(zuTestEmptyAttrTraversal)
public:
    bool getRegisterInterface() override { return false; }
    zuSmartPointer<zuParameterSet> getChildList(zuParameterSet*) override
    {
        // A successful result with no list in it: the pass sees an object without attributes
        // rather than an error, so nothing is printed and nothing enters the shared list.
        zuParameterSetWrapper out;
        out.succeed();
        return out.getValue();
    }
};
ZU_CLASS(zuTestEmptyAttrTraversal, zuAttrTraversal, ZU_CONCRETE)

// An attribute traversal for plain groups (for which the library's own
// lists nothing) that notes the objects it is asked about.
class zuTestNotingAttrTraversal : public zuAttrTraversal {
    ZU_DECLARE_CLASS(zuTestNotingAttrTraversal)
public:
    bool getRegisterInterface() override { return false; }
    zuSmartPointer<zuParameterSet> getChildList(zuParameterSet* input) override
    {
        auto* node = zuNode::dynamicCast(_container.get());
        // Builds one string of names in the order of asking, with a space between them: "r"
        // followed by "g" gives "r g". A container that is not a node is noted as "?".
        asked() += (asked().empty() ? "" : " ") + std::string(node ? node->getName() : "?");
        // Hands the question on to the library's traversal, so noting the name leaves the answer,
        // and with it the outcome of the pass, as it was.
        return zuAttrTraversal::getChildList(input);
    }
    static std::string& asked()
    {
        // Static because the pass, not the test, makes the item objects, so the test has no
        // instance to read from. The names outlive a single test, hence the clear() before the run
        // that reads them.
        static std::string names;
        return names;
    }
};
ZU_CLASS(zuTestNotingAttrTraversal, zuAttrTraversal, ZU_CONCRETE)

struct Share : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager;
    zuSmartPointer<zuShareAttrs> pass;
    SceneKit kit;

    // The manager must exist before newPass, which asks it for the optimizer interface. The test
    // classes are registered before any test makes attributes or swaps items of these classes.
    void SetUp() override
    {
        manager = newManager();
        zuTestDerivedMaterialAttr::zezRegister();
        zuTestLooseMaterialAttr::zezRegister();
        zuTestLooseCompare::zezRegister();
        zuTestRefusingReplaceAttr::zezRegister();
        zuTestEmptyAttrTraversal::zezRegister();
        zuTestNotingAttrTraversal::zezRegister();
        pass = newPass(zuMaterialAttr::getClassMeta());
    }
    // Creates the pass by its class name through the manager, the same name a script gives in its
    // name= line. A null type is allowed and leaves the pass without a class, which the NoClass
    // case needs.
    zuSmartPointer<zuShareAttrs> newPass(zuMetaObject* type)
    {
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuShareAttrs");
        zuSmartPointer<zuShareAttrs> p(zuShareAttrs::dynamicCast(created.get()));
        EXPECT_TRUE(p);
        p->setAttrMeta(type);
        p->setVerbose();
        return p;
    }
    // Runs the fixture's pass, or `with` if one is given, and returns what apply returned. Callers
    // may pass the raw pointer of a temporary group: the temporary lives to the end of the calling
    // expression, so the graph outlasts the walk.
    bool run(zuNode* root, zuShareAttrs* with = nullptr)
    {
        zuSmartPointer<zuNode> r(root);
        bool ok = false;
        lastOutput = captured([&] { ok = (with ? with : pass.get())->apply(r); });
        return ok;
    }
    static zuAttrSet* set(zuNode* n) { return zuAttrSet::dynamicCast(n); }
    // Holds the text printed by the latest run() alone. Tests that call apply or applyInfo
    // directly leave it unchanged.
    std::string lastOutput;
};

TEST_F(Share, AlikeAttributesBecomeTheFirstMetInWalkOrder)
{
    zuMaterialAttr* first = kit.material(1, 0, 0);
    zuMaterialAttr* second = kit.material(1, 0, 0);
    zuMaterialAttr* third = kit.material(1, 0, 0);
    auto a = kit.attrSet("a", {first}, {kit.triangles("x", zuVec3f(0, 0, 0))});
    // The second red sits at index 1, behind a texture function, so the test can tell a
    // replacement in the same slot from one that removes the attribute and adds the shared one
    // elsewhere.
    auto b = kit.attrSet("b", {kit.textureFunction(0, 3), second}, {});
    auto c = kit.attrSet("c", {third}, {});
    // The sets lie at different depths, with b one group lower than a and c. The list is therefore
    // shown to belong to the whole walk and not to one parent's children.
    auto root = kit.group("r", {a, kit.group("g", {b}), c});
    EXPECT_TRUE(run(root.get()));
    EXPECT_EQ(a->getAttr(0), first);
    EXPECT_EQ(b->getAttr(1), first) << "kept in its place";
    EXPECT_EQ(c->getAttr(0), first);
    // Asserted rather than expected, because the next line reads entry 0 and needs it to exist.
    ASSERT_EQ(pass->getAttributeList()->getCount(), 1);
    EXPECT_EQ(pass->getAttributeList()->get(0), first);
    EXPECT_EQ(lastOutput, "");
}

struct Likeness {
    const char* name;
    // Factories rather than attributes: the table is built before any test has a SceneKit, and
    // each test needs fresh objects of its own.
    std::function<zuAttr*(SceneKit&)> one, two;
    // A function pointer, because GoogleTest builds the parameters before any SetUp has run. The
    // class is looked up only inside the test, once registration is done.
    zuMetaObject* (*type)();
    bool merged;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its reports in
// place of the bytes of the struct.
void PrintTo(const Likeness& c, std::ostream* os) { *os << c.name; }

struct ShareLikeness : Share, ::testing::WithParamInterface<Likeness> {};

TEST_P(ShareLikeness, MergesOnlyAlikeAttributesOfOneClassAndUnit)
{
    const Likeness& c = GetParam();
    zuSmartPointer<zuShareAttrs> p = newPass(c.type());
    zuAttr* one = c.one(kit);
    zuAttr* two = c.two(kit);
    auto a = kit.attrSet("a", {one}, {});
    auto b = kit.attrSet("b", {two}, {});
    EXPECT_TRUE(run(kit.group("r", {a, b}).get(), p.get()));
    EXPECT_EQ(a->getAttr(0), one);
    // When merged, b's slot holds the very object that a holds, and the list has one entry.
    // Otherwise b keeps its own and the list has both, so an unlike attribute becomes a candidate
    // for later ones.
    EXPECT_EQ(b->getAttr(0), c.merged ? one : two);
    EXPECT_EQ(p->getAttributeList()->getCount(), c.merged ? 1 : 2);
    // Asks the pass directly, after the walk, and must agree with what the walk did. Both
    // attributes are still read here, even if `two` has been taken out of its set.
    EXPECT_EQ(p->isAttrAlike(one, two), c.merged);
}

zuAttr* derivedRed(SceneKit& kit)
{
    auto m = make<zuTestDerivedMaterialAttr>();
    m->setDiffuse(Qel::Math::zuVec4f(1, 0, 0, 1));
    // The function returns a raw pointer, so the kit has to hold a reference. Without it the
    // attribute would be destroyed when m leaves scope, before the test could put it into a set.
    kit.kept.push_back(m);
    return m.get();
}

// OtherUnit changes only the first argument of textureFunction, 0 against 1, and that is enough to
// keep the two apart. The mixed cases run in both orders, so neither class may absorb the other
// whichever is listed first. TwoDerived shows that derived attributes still merge with each other
// in a pass set to the base class.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareLikeness,
    ::testing::Values(
        Likeness{"EqualMaterials", [](SceneKit& k) { return k.material(1, 0, 0); },
                 [](SceneKit& k) { return k.material(1, 0, 0); }, &zuMaterialAttr::getClassMeta, true},
        Likeness{"OtherColour", [](SceneKit& k) { return k.material(1, 0, 0); },
                 [](SceneKit& k) { return k.material(0, 1, 0); }, &zuMaterialAttr::getClassMeta, false},
        Likeness{"SameUnit", [](SceneKit& k) { return k.textureFunction(1, 2); },
                 [](SceneKit& k) { return k.textureFunction(1, 2); }, &zuTextureFunctionAttr::getClassMeta,
                 true},
        Likeness{"OtherUnit", [](SceneKit& k) { return k.textureFunction(0, 2); },
                 [](SceneKit& k) { return k.textureFunction(1, 2); }, &zuTextureFunctionAttr::getClassMeta,
                 false},
        Likeness{"DerivedAfterBase", [](SceneKit& k) { return k.material(1, 0, 0); }, derivedRed,
                 &zuMaterialAttr::getClassMeta, false},
        Likeness{"BaseAfterDerived", derivedRed, [](SceneKit& k) { return k.material(1, 0, 0); },
                 &zuMaterialAttr::getClassMeta, false},
        Likeness{"TwoDerived", derivedRed, derivedRed, &zuMaterialAttr::getClassMeta, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Share, AnAttributeAlreadySharedStaysAndOtherClassesAreNotTouched)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuTextureFunctionAttr* f1 = kit.textureFunction(0, 2);
    zuTextureFunctionAttr* f2 = kit.textureFunction(0, 2);
    auto a = kit.attrSet("a", {red, f1}, {});
    auto b = kit.attrSet("b", {red, f2}, {});
    EXPECT_TRUE(run(kit.group("r", {a, b}).get()));
    EXPECT_EQ(b->getAttr(0), red);
    EXPECT_EQ(b->getAttr(1), f2) << "only the pass's class is shared";
    // The red is met twice but listed once, and the two texture functions are not listed at all.
    EXPECT_EQ(pass->getAttributeList()->getCount(), 1);
}

TEST_F(Share, LockedObjectsAndObjectsThatMayNotReplaceKeepTheirAttributes)
{
    // All four materials are equal, so only the object that holds them can decide which are
    // replaced.
    zuMaterialAttr* lockedRed = kit.material(1, 0, 0);
    zuMaterialAttr* overrideRed = kit.material(1, 0, 0);
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuMaterialAttr* laterRed = kit.material(1, 0, 0);
    auto locked = kit.attrSet("locked", {lockedRed}, {});
    // Or-ing the bit in keeps the node's other flags. IS_DYNAMIC is what makes the pass treat this
    // set as locked.
    locked->setFlags(locked->getFlags() | Qel::Sg::zuNode::IS_DYNAMIC);
    auto over = make<Qel::Sg::zuOverrideAttrSet>("override");
    over->appendAttr(overrideRed);
    auto plain = kit.attrSet("plain", {red}, {});
    auto later = kit.attrSet("later", {laterRed}, {});
    // The two sets that must stay as they are come first. If either fed the list, its red would be
    // entry 0 and `later` would receive that one instead of plain's.
    EXPECT_TRUE(run(kit.group("r", {locked, over, plain, later}).get()));
    EXPECT_EQ(locked->getAttr(0), lockedRed);
    EXPECT_EQ(over->getAttr(0), overrideRed);
    EXPECT_EQ(later->getAttr(0), red) << "the first of the list is the first editable object's";
    ASSERT_EQ(pass->getAttributeList()->getCount(), 1);
    EXPECT_EQ(pass->getAttributeList()->get(0), red);
}

TEST_F(Share, OnePassSharesAcrossGraphs)
{
    zuMaterialAttr* first = kit.material(0, 0, 1);
    zuMaterialAttr* second = kit.material(0, 0, 1);
    auto a = kit.attrSet("a", {first}, {});
    auto b = kit.attrSet("b", {second}, {});
    EXPECT_TRUE(run(a.get()));
    // The list survives from one apply to the next, so b's blue is matched against the one found
    // in a, although the two graphs have no common root.
    EXPECT_TRUE(run(b.get()));
    EXPECT_EQ(b->getAttr(0), first);
    // A new pass object starts with an empty list.
    zuSmartPointer<zuShareAttrs> fresh = newPass(zuMaterialAttr::getClassMeta());
    zuMaterialAttr* third = kit.material(0, 0, 1);
    auto c = kit.attrSet("c", {third}, {});
    EXPECT_TRUE(run(c.get(), fresh.get()));
    // Equal in value to `first`, yet kept, because `fresh` has not seen that attribute. Sharing
    // reaches as far as one pass object's list.
    EXPECT_EQ(c->getAttr(0), third);
}

TEST_F(Share, ManyMaterialsKeepTheFirstOfEachColour)
{
    // Several equal colours spread over many sets, in walk order.
    std::vector<zuSmartPointer<zuAttrSet>> sets;
    auto root = kit.group("r", {});
    // Colours repeat with period 7, so sets 0 to 6 bring the seven originals and the later sets
    // bring copies. Set 45, for example, has 45 % 7 = 3 and must end up holding the attribute of
    // set 3.
    for (int i = 0; i < 60; ++i) {
        sets.push_back(kit.attrSet("s", {kit.material(float(i % 7), 0, 0)}, {}));
        root->appendChild(sets.back());
    }
    EXPECT_TRUE(run(root.get()));
    ASSERT_EQ(pass->getAttributeList()->getCount(), 7);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(sets[size_t(i)]->getAttr(0), sets[size_t(i % 7)]->getAttr(0)) << i;
}

TEST_F(Share, AClassWithALikenessItemOfItsOwnIsComparedThroughIt)
{
    // The item finds the two alike although their colours differ, and it
    // is asked while the walk makes this pass the running one.
    auto loose = [&](float red) {
        auto m = make<zuTestLooseMaterialAttr>();
        m->setDiffuse(Qel::Math::zuVec4f(red, 0, 0, 1));
        kit.kept.push_back(m);
        return m.get();
    };
    zuAttr* first = loose(1);
    auto a = kit.attrSet("a", {first, kit.material(1, 0, 0)}, {});
    // The reds 0.5 and 1 would differ in a comparison by value, so a merge here can come only from
    // the test's item. The plain reds beside them check that ordinary materials are still compared
    // in the ordinary way.
    auto b = kit.attrSet("b", {loose(0.5f), kit.material(1, 0, 0)}, {});
    EXPECT_TRUE(run(kit.group("r", {a, b}).get()));
    EXPECT_EQ(b->getAttr(0), first);
    EXPECT_EQ(b->getAttr(1), a->getAttr(1));
    // One entry for the loose class and one for plain materials.
    EXPECT_EQ(pass->getAttributeList()->getCount(), 2);
    EXPECT_EQ(zuShareAttrs::getRunningPass(), nullptr);
}

struct SwappedItem {
    const char* name;
    const char* interfaceName;
    zuMetaObject* (*itemClass)();
    int shared;         // entries of the shared list afterwards
    const char* output; // what the pass printed
};
void PrintTo(const SwappedItem& c, std::ostream* os) { *os << c.name; }

struct ShareSwappedItem : Share, ::testing::WithParamInterface<SwappedItem> {};

// An item of another class registered for attribute sets in place of the
// library's own is asked, and its answer stands.
TEST_P(ShareSwappedItem, IsAskedInPlaceOfTheOwnItem)
{
    const SwappedItem& c = GetParam();
    zuMaterialAttr* first = kit.material(0, 1, 0);
    zuMaterialAttr* second = kit.material(0, 1, 0);
    auto a = kit.attrSet("a", {first}, {});
    auto b = kit.attrSet("b", {second}, {});
    zuItemInterface* items = manager->getItemInterface();
    // Makes sure there is an item to displace. Without this check the case could pass as a first
    // registration rather than a swap.
    ASSERT_NE(items->getRegisteredItemBase(c.interfaceName, zuAttrSet::getClassMetaSafe()), nullptr);
    items->setRegisteredItemBase(c.interfaceName, zuAttrSet::getClassMetaSafe(), c.itemClass());
    EXPECT_TRUE(run(kit.group("r", {a, b}).get()));
    EXPECT_EQ(a->getAttr(0), first);
    EXPECT_EQ(b->getAttr(0), second);
    // With the refusing item the first green enters the list, the second is found alike and its
    // replacement is refused, which leaves 1 entry. With the empty traversal no attribute is ever
    // seen, which leaves 0.
    EXPECT_EQ(pass->getAttributeList()->getCount(), c.shared);
    // The refusal text is expected once: the first green needs no replacement, so the item is
    // asked about b alone. The refusal does not make apply return false.
    EXPECT_EQ(lastOutput, c.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShareSwappedItem,
                         ::testing::Values(SwappedItem{"RefusingReplace", "zuReplaceAttr",
                                                       &zuTestRefusingReplaceAttr::getClassMetaSafe, 1,
                                                       "kept by the swapped-in item\n"},
                                           SwappedItem{"EmptyTraversal", "zuAttrTraversal",
                                                       &zuTestEmptyAttrTraversal::getClassMetaSafe, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Objects of a class the library's attribute traversal lists nothing for
// are passed over without a question only while that traversal serves them.
TEST_F(Share, AnAttributeTraversalSwappedInForGroupsIsAskedForEveryGroup)
{
    zuMaterialAttr* first = kit.material(1, 1, 0);
    zuMaterialAttr* second = kit.material(1, 1, 0);
    auto a = kit.attrSet("a", {first}, {});
    auto b = kit.attrSet("b", {second}, {});
    zuItemInterface* items = manager->getItemInterface();
    // Checks the starting point: groups are served by exactly the library's class, the condition
    // under which the pass may skip them. The swap below ends that condition.
    ASSERT_EQ(items->getRegisteredItemBase("zuAttrTraversal", zuGroup::getClassMetaSafe()),
              zuAttrTraversal::getClassMetaSafe());
    items->setRegisteredItemBase("zuAttrTraversal", zuGroup::getClassMetaSafe(),
                                 zuTestNotingAttrTraversal::getClassMetaSafe());
    zuTestNotingAttrTraversal::asked().clear();
    EXPECT_TRUE(run(kit.group("r", {a, kit.group("g", {b})}).get()));
    // The sets a and b are absent because the swap was made for zuGroup and they have an item of
    // their own class. Both groups appear, parent before child.
    EXPECT_EQ(zuTestNotingAttrTraversal::asked(), "r g");
    EXPECT_EQ(b->getAttr(0), first);
}

TEST_F(Share, AnAnimationDatabaseSharesOverItsSkinsOnce)
{
    zuMaterialAttr* first = kit.material(0, 1, 1);
    zuMaterialAttr* second = kit.material(0, 1, 1);
    auto a = kit.attrSet("a", {first}, {});
    auto b = kit.attrSet("b", {second}, {});
    auto database = make<Qel::Sg::zuAnimationDatabase>("db");
    // Each set becomes the graph of its own skin, so the two reach each other only through the
    // database's skin list. The casts give the braced list a single element type.
    for (zuNode* graph : {static_cast<zuNode*>(a.get()), static_cast<zuNode*>(b.get())}) {
        auto skin = make<Qel::Sg::zuSkin>();
        skin->setSkinnedGraph(graph);
        database->getSkinList()->append(skin);
    }
    EXPECT_TRUE(pass->canOptimize(database.get()));
    // The database goes in through applyInfo instead of apply. One shared list has to serve all
    // its skins, or b would keep its own attribute.
    EXPECT_TRUE(pass->applyInfo(database));
    EXPECT_EQ(b->getAttr(0), first);
    EXPECT_EQ(pass->getAttributeList()->getCount(), 1);
}

TEST_F(Share, ObjectsWithoutTheItemsAreReportedInTheirOrder)
{
    // Walked through the object traversal, the node lists are met too:
    // they have neither a property item nor an attribute traversal, and the
    // first question, the property, is the one reported.
    zuMaterialAttr* first = kit.material(1, 0, 1);
    auto a = kit.attrSet("a", {first}, {kit.triangles("t", zuVec3f(0, 0, 0))});
    pass->setTraversalName("zuObjectTraversal");
    // A missing item is reported but does not stop the walk or turn the result into false.
    EXPECT_TRUE(run(kit.group("r", {a}).get()));
    EXPECT_EQ(a->getAttr(0), first);
    EXPECT_NE(lastOutput.find("the interface zuObjectProperty does not exist for this object (zuNodeList)\n"),
              std::string::npos)
        << lastOutput;
    // The missing traversal must stay unmentioned. If its message appeared as well, the pass would
    // be asking on after the first question had already failed.
    EXPECT_EQ(lastOutput.find("the traversal"), std::string::npos) << lastOutput;
}

TEST_F(Share, NullRootOrClassIsRefused)
{
    zuSmartPointer<zuNode> none;
    EXPECT_FALSE(pass->apply(none));
    pass->setAttrMeta(nullptr);
    auto a = kit.attrSet("a", {kit.material(1, 0, 0)}, {});
    // The graph itself is valid here, so the missing class is the one reason left for the refusal.
    EXPECT_FALSE(run(a.get()));
    // A refused call must leave the pointer null as well, since likeness items such as
    // zuTestLooseCompare read it to learn whether a pass is at work.
    EXPECT_EQ(zuShareAttrs::getRunningPass(), nullptr);
}

struct Configuration {
    const char* name;
    zuMetaObject* (*type)();
    bool accepted;
    const char* output;
};
void PrintTo(const Configuration& c, std::ostream* os) { *os << c.name; }

struct ShareConfigure : Share, ::testing::WithParamInterface<Configuration> {};

TEST_P(ShareConfigure, RefusesMissingAndUnsharedClassesWithTheirMessage)
{
    const Configuration& c = GetParam();
    // The NoClass case stores no function at all, so the pointer is tested before it is called and
    // a null class is passed on.
    zuSmartPointer<zuShareAttrs> p = newPass(c.type ? c.type() : nullptr);
    // Starts as true so that a false can come only from configure itself.
    bool accepted = true;
    std::string out = captured([&] { accepted = p->configure(0); });
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(out, c.output);
}

// The refused classes include zuMorphedGeometryAttr, so the message has to name the class that was
// asked for. A missing class has a message of its own, since there is no name to print.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareConfigure,
    ::testing::Values(
        Configuration{"NoClass", nullptr, false,
                      "ERROR: There is no registered attr type for the promotion\n"},
        Configuration{"Material", &zuMaterialAttr::getClassMeta, true, ""},
        Configuration{"TextureBind", &zuTextureBindAttr::getClassMeta, true, ""},
        Configuration{
            "Light", &zuLightAttr::getClassMeta, false,
            "ERROR: The attribute zuLightAttr can't be shared since it is not defined in zuAttrSet\n"},
        Configuration{
            "LightState", &zuLightStateAttr::getClassMeta, false,
            "ERROR: The attribute zuLightStateAttr can't be shared since it is not defined in zuAttrSet\n"},
        Configuration{"DerivedGeometry", &zuMorphedGeometryAttr::getClassMeta, false,
                      "ERROR: The attribute zuMorphedGeometryAttr can't be shared since it is not defined in "
                      "zuAttrSet\n"},
        Configuration{
            "GeometrySet", &zuGeometrySetAttr::getClassMeta, false,
            "ERROR: The attribute zuGeometrySetAttr can't be shared since it is not defined in zuAttrSet\n"},
        Configuration{
            "Particle", &zuParticleAttr::getClassMeta, false,
            "ERROR: The attribute zuParticleAttr can't be shared since it is not defined in zuAttrSet\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Share, ACancelledWalkAnswersFalseKeepsItsReplacementsAndClearsTheRunningPass)
{
    zuMaterialAttr* first = kit.material(1, 0, 0);
    zuMaterialAttr* second = kit.material(1, 0, 0);
    auto a = kit.attrSet("a", {first}, {});
    auto b = kit.attrSet("b", {second}, {});
    auto root = kit.group("r", {a, b});
    auto cancelling = make<zuTestCancellingInterface>();
    pass->setOptInterface(cancelling);
    // Set before the walk starts, so the request to cancel is already there when the pass first
    // asks.
    cancelling->setOptCancelState(true);
    EXPECT_FALSE(run(root.get()));
    EXPECT_EQ(zuShareAttrs::getRunningPass(), nullptr);
    EXPECT_EQ(b->getAttr(0), second);
    // A walk run to its end also leaves no running pass behind.
    cancelling->setOptCancelState(false);
    // The same pass and the same graph are used again. Clearing the state is enough to carry on,
    // and the cancelled walk has left nothing behind that prevents the merge.
    EXPECT_TRUE(run(root.get()));
    EXPECT_EQ(b->getAttr(0), first);
    EXPECT_EQ(zuShareAttrs::getRunningPass(), nullptr);
}

TEST_F(Share, AScriptSharesByClassName)
{
    zuMaterialAttr* first = kit.material(1, 1, 0);
    zuMaterialAttr* second = kit.material(1, 1, 0);
    auto a = kit.attrSet("a", {first}, {});
    auto b = kit.attrSet("b", {second}, {});
    // Declared as a zuNode pointer, not a group pointer, because the manager's apply is handed the
    // smart pointer itself.
    zuSmartPointer<zuNode> root = kit.group("r", {a, b});
    // The count says how many numbered sections to read, here just OPTIMIZATION1. The class to
    // share is given as text, so this is the one test where attributeType has to be turned into a
    // class by name.
    auto reg = script("[OPTIMIZE]\noptimizationCount=1\nverbose=false\n"
                      "[OPTIMIZATION1]\nname=zuShareAttrs\nattributeType=zuMaterialAttr\n");
    manager->getOptManager()->setRegistry(reg.get());
    bool ok = false;
    // The printed text is dropped; the result and the shared attribute are what count here.
    captured([&] { ok = manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(b->getAttr(0), first);
}

TEST_F(Share, TheSampleSceneDrawsTheSameAfterSharing)
{
    zuSmartPointer<zuNode> root = kit.sampleScene();
    // The drawing has to be taken before the first run, because the pass edits this same graph in
    // place and no untouched copy remains.
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root.get()));
    EXPECT_EQ(pass->getAttributeList()->getCount(), 3) << "red, green and blue";
    zuSmartPointer<zuShareAttrs> functions = newPass(zuTextureFunctionAttr::getClassMeta());
    // Runs on the graph the material pass has already changed, so the final comparison covers both
    // passes together.
    EXPECT_TRUE(run(root.get(), functions.get()));
    EXPECT_EQ(functions->getAttributeList()->getCount(), 2) << "one per unit";
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

} // namespace
} // namespace optest
