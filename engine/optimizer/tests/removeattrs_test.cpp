// The remove-attributes pass: attributes of the class and of derived
// classes go, others stay; locked objects, objects that may not remove
// attributes and objects without an edit item keep theirs (the missing
// interface reported); shared objects are met once; cancellation keeps what
// was removed; configuration messages; scripts.
#include "opt_fixture.h"

#include "drawn_scene.h"

#include <zuopt/zuRemoveAttrs.h>

#include <zucore/zuLightAttrs.h>

namespace optest {
namespace {

using namespace Qel::Attrs;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;

// A material subclass without members of its own. It gives the tests an attribute that is a
// zuMaterialAttr by inheritance but not by exact class, so a pass set to the base and a pass set
// to the subclass give different results.
class zuTestRemovedMaterialAttr : public zuMaterialAttr {
    ZU_DECLARE_CLASS(zuTestRemovedMaterialAttr)
};
ZU_CLASS(zuTestRemovedMaterialAttr, zuMaterialAttr, ZU_CONCRETE)

// Cancels from the `after`-th question on.
class zuTestCancelLater : public zuOptInterface {
    ZU_DECLARE_CLASS(zuTestCancelLater)
public:
    // The count goes up before the comparison: with after = 2 the first two questions get false
    // and the third gets true. The count only grows, so the answer stays true from then on.
    bool getOptCancelState() override { return ++_asked > after; }
    // The default 0 cancels at the very first question.
    int after = 0;
    int _asked = 0;
};
ZU_CLASS(zuTestCancelLater, zuOptInterface, ZU_CONCRETE)

struct Remove : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager;
    zuSmartPointer<zuRemoveAttrs> pass;
    SceneKit kit;
    // Output captured by the last run(); each run overwrites it.
    std::string lastOutput;

    void SetUp() override
    {
        // The manager has to exist first, because newPass gets the pass from its optimization
        // interface.
        manager = newManager();
        zuTestRemovedMaterialAttr::zezRegister();
        zuTestCancelLater::zezRegister();
        pass = newPass(zuMaterialAttr::getClassMeta());
    }
    // The lock list is static and so outlives the fixture; without this, a lock set by one test
    // would still stand in the next.
    void TearDown() override { zuTestNamedLock::locked.clear(); }
    // Gets the pass by class name from the manager's interface instead of constructing it. `type`
    // may be null, which is how the configuration cases ask for a pass without a class.
    zuSmartPointer<zuRemoveAttrs> newPass(zuMetaObject* type)
    {
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuRemoveAttrs");
        zuSmartPointer<zuRemoveAttrs> p(zuRemoveAttrs::dynamicCast(created.get()));
        EXPECT_TRUE(p);
        p->setAttrMeta(type);
        p->setVerbose();
        return p;
    }
    bool run(zuNode* root)
    {
        // apply takes the smart pointer by reference and could put another node in it, so a local
        // one is passed and compared with `root` afterwards. It also holds the root during the
        // walk.
        zuSmartPointer<zuNode> r(root);
        bool ok = false;
        lastOutput = captured([&] { ok = pass->apply(r); });
        EXPECT_EQ(r.get(), root) << "the root is never replaced";
        return ok;
    }
    zuMaterialAttr* derived()
    {
        auto m = make<zuTestRemovedMaterialAttr>();
        // Only a raw pointer is returned, so the kit keeps a reference; otherwise the attribute
        // would be released when `m` goes out of scope.
        kit.kept.push_back(m);
        return m.get();
    }
};

TEST_F(Remove, AttributesOfTheClassAndDerivedClassesGoOthersStay)
{
    zuTextureFunctionAttr* function = kit.textureFunction(0, 2);
    // The attribute that stays sits between two that go, so the removal has to cope with a list
    // that shrinks under it: entry 1 ends up as entry 0.
    auto a = kit.attrSet("a", {kit.material(1, 0, 0), function, kit.material(0, 1, 0)}, {});
    // c hangs below b, which loses its own attribute, so the walk must continue under a set it has
    // just changed.
    auto b = kit.attrSet("b", {derived()}, {kit.attrSet("c", {kit.material(0, 0, 1)}, {})});
    auto c = zuAttrSet::dynamicCast(b->getChild(0));
    EXPECT_TRUE(run(kit.group("r", {a, b}).get()));
    EXPECT_EQ(lastOutput, "");
    ASSERT_EQ(a->getAttrCount(), 1);
    EXPECT_EQ(a->getAttr(0), function);
    EXPECT_EQ(b->getAttrCount(), 0);
    EXPECT_EQ(c->getAttrCount(), 0);
}

TEST_F(Remove, ADerivedClassPassLeavesItsBaseClass)
{
    // Replaces the fixture's material pass. The match runs from a class down to its descendants,
    // so the plain material is not touched.
    pass = newPass(zuTestRemovedMaterialAttr::getClassMeta());
    zuMaterialAttr* plain = kit.material(1, 0, 0);
    auto a = kit.attrSet("a", {plain, derived()}, {});
    // Here the set is itself the root, which shows that the root's own attributes are treated too.
    EXPECT_TRUE(run(a.get()));
    ASSERT_EQ(a->getAttrCount(), 1);
    EXPECT_EQ(a->getAttr(0), plain);
}

TEST_F(Remove, LockedObjectsAndObjectsThatMayNotRemoveKeepTheirAttributes)
{
    auto locked = kit.attrSet("locked", {kit.material(1, 0, 0)}, {});
    // This node can hold the material but has a property against removal. Like the lock, that is
    // skipped silently, hence the empty output below.
    auto select = make<Qel::Sg::zuBlendMatrixSelect>("select");
    select->appendAttr(kit.material(1, 0, 0));
    auto open = kit.attrSet("open", {kit.material(1, 0, 0)}, {});
    zuTestNamedLock::zezRegister();
    zuTestNamedLock::locked.insert(locked.get());
    EXPECT_TRUE(run(kit.group("r", {locked, select, open}).get()));
    EXPECT_EQ(locked->getAttrCount(), 1);
    EXPECT_EQ(select->getAttrCount(), 1) << "its property says it may not";
    EXPECT_EQ(open->getAttrCount(), 0);
    EXPECT_EQ(lastOutput, "");
}

TEST_F(Remove, ObjectsWithoutAnEditItemKeepTheirsAndTheInterfaceIsReportedOncePerObject)
{
    // Edit items serve exact classes: a geometry (met along two paths) and
    // an override set have none.
    zuSmartPointer<Qel::Sg::zuGeometry> geometry = kit.triangles("g", zuVec3f(0, 0, 0));
    // The geometry ends with two attributes: this material and the one it already had from the
    // helper.
    geometry->appendAttr(kit.material(1, 0, 0));
    auto over = make<Qel::Sg::zuOverrideAttrSet>("over");
    over->appendAttr(kit.material(1, 0, 0));
    // The geometry hangs under a and, below, directly under r as well. Its message may still
    // appear only once.
    auto a = kit.attrSet("a", {kit.material(1, 0, 0)}, {geometry});
    // A missing edit interface is reported but is no failure: the walk goes on and answers true.
    EXPECT_TRUE(run(kit.group("r", {a, geometry, over}).get()));
    EXPECT_EQ(a->getAttrCount(), 0);
    EXPECT_EQ(geometry->getAttrCount(), 2);
    EXPECT_EQ(over->getAttrCount(), 1);
    EXPECT_EQ(lastOutput, "the interface zuAttrEdit does not exist for this object (zuGeometry)\n"
                          "the interface zuAttrEdit does not exist for this object (zuOverrideAttrSet)\n");
}

TEST_F(Remove, ACancelledWalkAnswersFalseAndKeepsItsRemovals)
{
    auto a = kit.attrSet("a", {kit.material(1, 0, 0)}, {});
    auto b = kit.attrSet("b", {kit.material(1, 0, 0)}, {});
    auto root = kit.group("r", {a, b});
    auto cancelling = make<zuTestCancelLater>();
    cancelling->after = 2; // the root and a are treated
    // Takes the place of the interface the manager supplied. The root asks question 1, a question
    // 2, and at b the third count exceeds 2, so the walk ends before b loses its material.
    pass->setOptInterface(cancelling);
    EXPECT_FALSE(run(root.get()));
    EXPECT_EQ(a->getAttrCount(), 0);
    EXPECT_EQ(b->getAttrCount(), 1);
}

TEST_F(Remove, NullRootOrClassFails)
{
    zuSmartPointer<zuNode> none;
    EXPECT_FALSE(pass->apply(none));
    // The same pass without a class must answer false and leave the material where it is.
    pass->setAttrMeta(nullptr);
    auto a = kit.attrSet("a", {kit.material(1, 0, 0)}, {});
    EXPECT_FALSE(run(a.get()));
    EXPECT_EQ(a->getAttrCount(), 1);
}

struct RemoveConfiguration {
    const char* name;
    // A function rather than the class object itself, so the class is looked up inside the test,
    // after SetUp has made the manager. Null stands for no class.
    zuMetaObject* (*type)();
    bool accepted;
    // The exact text expected from configure, empty when the class is accepted.
    const char* output;
};
void PrintTo(const RemoveConfiguration& c, std::ostream* os) { *os << c.name; }

// Inherits the fixture's SetUp, so each case gets a fresh manager.
struct RemoveConfigure : Remove, ::testing::WithParamInterface<RemoveConfiguration> {};

TEST_P(RemoveConfigure, RefusesMissingAndUnheldClassesWithTheirMessage)
{
    zuSmartPointer<zuRemoveAttrs> p = newPass(GetParam().type ? GetParam().type() : nullptr);
    // Starts as the opposite of the expected answer, so the check fails if configure never assigns
    // it.
    bool accepted = !GetParam().accepted;
    EXPECT_EQ(captured([&] { accepted = p->configure(0); }), GetParam().output);
    EXPECT_EQ(accepted, GetParam().accepted);
}

// Being an attribute class is not enough: the light and geometry classes exist but are refused
// because a zuAttrSet does not hold them. The last argument turns each name into the test's
// suffix, so names must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveConfigure,
    ::testing::Values(
        RemoveConfiguration{"NoClass", nullptr, false, "ERROR: There is no registered attribute type\n"},
        RemoveConfiguration{"TextureBind", &zuTextureBindAttr::getClassMeta, true, ""},
        RemoveConfiguration{
            "Light", &zuLightAttr::getClassMeta, false,
            "ERROR: The attribute zuLightAttr can't be removed since it is not defined in zuAttrSet\n"},
        RemoveConfiguration{
            "DerivedGeometry", &zuMorphedGeometryAttr::getClassMeta, false,
            "ERROR: The attribute zuMorphedGeometryAttr can't be removed since it is not defined "
            "in zuAttrSet\n"},
        RemoveConfiguration{"GeometrySet", &zuGeometrySetAttr::getClassMeta, false,
                            "ERROR: The attribute zuGeometrySetAttr can't be removed since it is not defined "
                            "in zuAttrSet\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the script instead of the fixture's `pass`: attributeType names the class as text.
// This time the texture function goes and the material stays, the reverse of the default pass.
TEST_F(Remove, AScriptRemovesByClassName)
{
    auto a = kit.attrSet("a", {kit.material(1, 0, 0), kit.textureFunction(0, 1)}, {});
    zuSmartPointer<zuNode> root = kit.group("r", {a});
    bool ok = false;
    runScript(manager,
              "[OPTIMIZE]\noptimizationCount=1\nverbose=false\n"
              "[OPTIMIZATION1]\nname=zuRemoveAttrs\nattributeType=zuTextureFunctionAttr\n",
              &root, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(a->getAttrCount(), 1);
    EXPECT_TRUE(a->getAttr(0)->isOfType(zuMaterialAttr::getClassMeta()));
}

} // namespace
} // namespace optest
