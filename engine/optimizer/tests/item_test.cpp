// The item machinery: declarations and the call protocol of zuItemBase, the
// registry of zuItemInterface (exact and recursive registration, the last
// registration winning, the swap, plug-in items joining at the next lookup)
// and the record meta-fields.
#include "opt_fixture.h"

#include <zucore/zuPlugin.h>

namespace optest {

using Qel::Core::kFailure;
using Qel::Core::kSuccess;
using Qel::Core::zuFieldKind;
using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Core::zuStringRef;
using Qel::Sg::zuJoint;
using Qel::Sg::zuSwitch;
using Qel::Sg::zuTransform;

// An item with input fields of three kinds and a run-time output, two
// functions ("count", and "count" again bound to "fail", which must lose),
// and records of its hooks.
class zuTestCountItem : public zuItemBase {
    ZU_DECLARE_CLASS(zuTestCountItem)
public:
    static int inputHooks;
    zuMetaObject* getInterfacedType() override { return zuGroup::getClassMetaSafe(); }
    bool getRecursiveInterface() override { return false; }
    zuStringRef getInterfaceName() override { return "zuTestCount"; }
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override
    {
        const zuInterfaceDeclaration functions[] = {{"count", &zuTestCountItem::count},
                                                    {"fail", &zuTestCountItem::fail},
                                                    {"count", &zuTestCountItem::fail}};
        return getFunctionsFromArray(functions, 3);
    }
    void userSetupInput(zuParameterSet*) override { ++inputHooks; }
    void userSetupOutput(zuParameterSet* out) override { out->setFieldValue("_result", _result); }
    virtual zuSmartPointer<zuParameterSet> count(zuParameterSet*)
    {
        zuParameterSetWrapper out;
        _result = _amount + (_container ? zuGroup::dynamicCast(_container.get())->getChildCount() : 0);
        out.succeed();
        return out.getValue();
    }
    virtual zuSmartPointer<zuParameterSet> fail(zuParameterSet*)
    {
        zuParameterSetWrapper out;
        out.setErrorMessage("it failed");
        return out.getValue();
    }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(Int, amount);
    ZU_FIELD_HANDLE(String, label);
    ZU_FIELD_HANDLE(Int, result);
    zuSmartPointer<zuNode> _container;
    int32_t _amount;
    zuStringRef _label;
    int32_t _result;
};
int zuTestCountItem::inputHooks = 0;

// Items that only answer who they are: `Name` serves `Served` under
// `interfaceName`, recursive or exact, registered or not.
template <class Served, bool Recursive, bool Register, int Tag> class zuTestTagItem : public zuItemBase {
public:
    zuMetaObject* getInterfacedType() override { return Served::getClassMetaSafe(); }
    bool getRecursiveInterface() override { return Recursive; }
    bool getRegisterInterface() override { return Register; }
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override
    {
        return getFunctionsFromArray(nullptr, 0);
    }
};

#define ZU_TEST_TAG_ITEM(Name, Served, Recursive, Register, Interface)                                       \
    class Name : public zuTestTagItem<Served, Recursive, Register, __LINE__> {                               \
        ZU_DECLARE_CLASS(Name)                                                                               \
    public:                                                                                                  \
        zuStringRef getInterfaceName() override { return Interface; }                                        \
    };                                                                                                       \
    ZU_CLASS(Name, zuItemBase, ZU_CONCRETE)

// Registered in this order: the item for the transform comes before the
// one for the group, yet serves the transform and the joint.
ZU_TEST_TAG_ITEM(zuTestSpecificItem, zuTransform, true, true, "zuTestDepth")
ZU_TEST_TAG_ITEM(zuTestGeneralItem, zuGroup, true, true, "zuTestDepth")
// Two items for one pair: the later one wins.
ZU_TEST_TAG_ITEM(zuTestFirstItem, zuNode, true, true, "zuTestTwice")
ZU_TEST_TAG_ITEM(zuTestSecondItem, zuNode, true, true, "zuTestTwice")
// Never scanned, but can be swapped in.
ZU_TEST_TAG_ITEM(zuTestHiddenItem, zuNode, true, false, "zuTestTwice")
ZU_CLASS(zuTestCountItem, zuItemBase, ZU_CONCRETE, ZU_FIELD(container), ZU_FIELD(amount), ZU_FIELD(label),
         ZU_FIELD(result).runTime())

namespace {

void registerItemTestClasses()
{
    registerTestClasses();
    for (auto reg :
         {&zuTestSpecificItem::zezRegister, &zuTestGeneralItem::zezRegister, &zuTestFirstItem::zezRegister,
          &zuTestSecondItem::zezRegister, &zuTestHiddenItem::zezRegister, &zuTestCountItem::zezRegister})
        reg();
}

zuSmartPointer<zuItemInterface> newItemInterface()
{
    registerItemTestClasses();
    return make<zuItemInterface>();
}

const char* nameOf(const zuMetaObject* m) { return m ? m->getName() : "-"; }

int intField(zuParameterSet* set, const char* name)
{
    int v = -1;
    set->getFieldValue(name, v);
    return v;
}

std::string textField(zuParameterSet* set, const char* name)
{
    zuStringRef v;
    set->getFieldValue(name, v);
    return v.c_str();
}

} // namespace

// ---- registry ----------------------------------------------------------------------------------

struct LookupCase {
    const char* interfaceName;
    zuMetaObject* (*type)();
    const char* expected;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.interfaceName << "_" << c.type()->getName(); }

class ItemLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ItemLookup, ServesTheClassesItWasRegisteredFor)
{
    auto items = newItemInterface();
    EXPECT_STREQ(nameOf(items->getRegisteredItemBase(GetParam().interfaceName, GetParam().type())),
                 GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Registry, ItemLookup,
                         testing::Values(
                             // Exact: the group only, not the classes derived from it.
                             LookupCase{"zuTestCount", &zuGroup::getClassMetaSafe, "zuTestCountItem"},
                             LookupCase{"zuTestCount", &zuSwitch::getClassMetaSafe, "-"},
                             LookupCase{"zuTestCount", &zuNode::getClassMetaSafe, "-"},
                             // Recursive: the class and its descendants; the more specific item
                             // wins whatever the registration order.
                             LookupCase{"zuTestDepth", &zuGroup::getClassMetaSafe, "zuTestGeneralItem"},
                             LookupCase{"zuTestDepth", &zuSwitch::getClassMetaSafe, "zuTestGeneralItem"},
                             LookupCase{"zuTestDepth", &zuTransform::getClassMetaSafe, "zuTestSpecificItem"},
                             LookupCase{"zuTestDepth", &zuJoint::getClassMetaSafe, "zuTestSpecificItem"},
                             LookupCase{"zuTestDepth", &zuNode::getClassMetaSafe, "-"},
                             // Two items for one pair: the later registration.
                             LookupCase{"zuTestTwice", &zuNode::getClassMetaSafe, "zuTestSecondItem"},
                             LookupCase{"zuTestTwice", &zuJoint::getClassMetaSafe, "zuTestSecondItem"},
                             LookupCase{"zuTestNothing", &zuNode::getClassMetaSafe, "-"}),
                         [](const testing::TestParamInfo<LookupCase>& info) {
                             return std::string(info.param.interfaceName) + "_" +
                                    info.param.type()->getName();
                         });

TEST(ItemRegistry, NamesStaySortedAndParallelToTheItemClasses)
{
    auto items = newItemInterface();
    items->getRegisteredItemBase("zuTestTwice", zuNode::getClassMetaSafe());
    auto* metas = items->getMetaList();
    ASSERT_GT(metas->getCount(), 0);
    for (int i = 0; i < metas->getCount(); ++i) {
        if (i > 0) {
            EXPECT_TRUE(std::less<const void*>()(metas->get(i - 1), metas->get(i)));
        }
        auto* names = items->getItemNameList()->get(i);
        auto* classes = items->getItemList()->get(i);
        ASSERT_EQ(names->getCount(), classes->getCount());
        for (int j = 1; j < names->getCount(); ++j) EXPECT_TRUE(names->get(j - 1) < names->get(j));
    }
    // One entry per pair, though two items registered it.
    int i = metas->find(zuNode::getClassMetaSafe());
    ASSERT_GE(i, 0);
    int twice = 0;
    for (int j = 0; j < items->getItemNameList()->get(i)->getCount(); ++j)
        twice += items->getItemNameList()->get(i)->get(j) == zuStringRef("zuTestTwice");
    EXPECT_EQ(twice, 1);
}

TEST(ItemRegistry, SwapReplacesOnlyAnExistingRegistration)
{
    auto items = newItemInterface();
    zuMetaObject* node = zuNode::getClassMetaSafe();
    zuMetaObject* hidden = zuTestHiddenItem::getClassMetaSafe();
    ASSERT_STREQ(nameOf(items->getRegisteredItemBase("zuTestTwice", node)), "zuTestSecondItem");
    items->setRegisteredItemBase("zuTestTwice", node, hidden);
    EXPECT_EQ(items->getRegisteredItemBase("zuTestTwice", node), hidden);
    // The swap is undone by putting the old class back.
    items->setRegisteredItemBase("zuTestTwice", node, zuTestSecondItem::getClassMetaSafe());
    EXPECT_STREQ(nameOf(items->getRegisteredItemBase("zuTestTwice", node)), "zuTestSecondItem");
    // Unregistered pairs stay unregistered.
    items->setRegisteredItemBase("zuTestNothing", node, hidden);
    items->setRegisteredItemBase("zuTestTwice", zuParameterSet::getClassMetaSafe(), hidden);
    EXPECT_EQ(items->getRegisteredItemBase("zuTestNothing", node), nullptr);
    EXPECT_EQ(items->getRegisteredItemBase("zuTestTwice", zuParameterSet::getClassMetaSafe()), nullptr);
}

// Lookups made before registrations that move the table's entries (new
// names for a class, a new item for a pair) answer from the table as it is.
TEST(ItemRegistry, LookupsFollowRegistrationsMadeAfterThem)
{
    auto items = newItemInterface();
    zuMetaObject* node = zuNode::getClassMetaSafe();
    zuMetaObject* hidden = zuTestHiddenItem::getClassMetaSafe();
    ASSERT_STREQ(nameOf(items->getRegisteredItemBase("zuTestTwice", node)), "zuTestSecondItem");
    const char* added[] = {"zuTestAddedA", "zuTestAddedB", "zuTestAddedC", "zuTestAddedD", "zuTestAddedE"};
    for (const char* name : added) {
        EXPECT_EQ(items->getRegisteredItemBase(name, node), nullptr) << name;
        items->appendInterfaceForType(name, node, hidden);
        EXPECT_EQ(items->getRegisteredItemBase(name, node), hidden) << name;
        EXPECT_STREQ(nameOf(items->getRegisteredItemBase("zuTestTwice", node)), "zuTestSecondItem") << name;
    }
    items->appendInterfaceForType("zuTestTwice", node, hidden);
    EXPECT_EQ(items->getRegisteredItemBase("zuTestTwice", node), hidden);
    for (const char* name : added) EXPECT_EQ(items->getRegisteredItemBase(name, node), hidden) << name;
}

TEST(ItemRegistry, CreatedItemsCarryTheInterfacesReferences)
{
    registerItemTestClasses();
    auto manager = newManager();
    zuItemInterface* items = manager->getItemInterface();
    auto item = items->createItemBase("zuTestCount", zuGroup::getClassMetaSafe());
    ASSERT_TRUE(item);
    EXPECT_STREQ(item->getType()->getName(), "zuTestCountItem");
    EXPECT_EQ(item->getItemInterface(), items);
    EXPECT_EQ(item->getLogInterface(), items->getLogInterface());
    EXPECT_NE(item->getLockInterface(), nullptr);
    // By interface class: the class's name is the interface name.
    EXPECT_FALSE(items->createItemBase(zuTestCountItem::getClassMetaSafe(), zuGroup::getClassMetaSafe()));
    EXPECT_FALSE(
        items->createItemBase(static_cast<const zuMetaObject*>(nullptr), zuGroup::getClassMetaSafe()));
    EXPECT_FALSE(items->createItemBase("zuTestCount", nullptr));
    EXPECT_FALSE(items->createItemBase("zuTestCount", zuSwitch::getClassMetaSafe()));
}

TEST(ItemRegistry, ScansAgainOnlyWhenItemClassesWereAdded)
{
    auto items = newItemInterface();
    zuMetaObject* node = zuNode::getClassMetaSafe();
    items->getRegisteredItemBase("zuTestTwice", node);
    unsigned known = items->getCurrentKnownItem();
    EXPECT_EQ(known, unsigned(zuItemBase::getClassMetaSafe()->getDerivedTypeCount()));
    // A swap survives lookups while no class is added.
    items->setRegisteredItemBase("zuTestTwice", node, zuTestHiddenItem::getClassMetaSafe());
    EXPECT_STREQ(nameOf(items->getRegisteredItemBase("zuTestTwice", node)), "zuTestHiddenItem");
    EXPECT_EQ(items->getCurrentKnownItem(), known);
}

// A plug-in library's item, registered when the library is loaded through
// the core's plug-in helper, serves at the next lookup.
TEST(ItemRegistry, PluginItemsJoinAtTheNextLookup)
{
    auto manager = newManager();
    zuItemInterface* items = manager->getItemInterface();
    zuMetaObject* sw = zuSwitch::getClassMetaSafe();
    EXPECT_FALSE(items->createItemBase("zuTestPlugin", sw));
    unsigned before = items->getCurrentKnownItem();

    Qel::Core::zuPluginHelper helper;
    auto library = helper.loadPlugin(ZUOPT_TEST_ITEM_PLUGIN);
    ASSERT_TRUE(library);
    EXPECT_GT(unsigned(zuItemBase::getClassMetaSafe()->getDerivedTypeCount()), before);

    auto item = items->createItemBase("zuTestPlugin", sw);
    ASSERT_TRUE(item);
    EXPECT_STREQ(item->getType()->getName(), "zuTestPluginItem");
    auto in = make<zuParameterSet>();
    in->setFieldValue("_container", static_cast<zuObject*>(make<zuSwitch>("s").get()));
    auto out = item->apply("hello", in);
    EXPECT_EQ(intField(out, "succeed"), 1);
    EXPECT_EQ(textField(out, "greeting"), "hello s");
    // The plug-in item serves the exact class only.
    EXPECT_FALSE(items->createItemBase("zuTestPlugin", zuGroup::getClassMetaSafe()));
}

// ---- calls -------------------------------------------------------------------------------------

class ItemCall : public testing::Test {
protected:
    void SetUp() override
    {
        items = newItemInterface();
        item = items->createItemBase("zuTestCount", zuGroup::getClassMetaSafe());
        ASSERT_TRUE(item);
        zuTestCountItem::inputHooks = 0;
        group = make<zuGroup>("g");
        group->appendChild(make<zuNode>("a"));
        group->appendChild(make<zuNode>("b"));
    }
    zuSmartPointer<zuParameterSet> input(bool withContainer, bool withAmount, bool withLabel)
    {
        auto in = make<zuParameterSet>();
        if (withContainer) in->setFieldValue("_container", static_cast<zuObject*>(group.get()));
        if (withAmount) in->setFieldValue("_amount", 40);
        if (withLabel) in->setFieldValue("_label", "l");
        return in;
    }
    zuSmartPointer<zuItemInterface> items;
    zuSmartPointer<zuItemBase> item;
    zuSmartPointer<zuGroup> group;
};

TEST_F(ItemCall, CopiesInputsRunsTheFunctionAndTheOutputStep)
{
    auto out = item->apply("count", input(true, true, true));
    ASSERT_TRUE(out);
    EXPECT_EQ(intField(out, "succeed"), 1);
    EXPECT_EQ(intField(out, "_result"), 42);
    EXPECT_EQ(zuTestCountItem::inputHooks, 1);
    // The first of two declarations of one name is the one called.
    EXPECT_EQ(out->getField("errorMessage"), nullptr);
    // A function that leaves "succeed" unset reports failure.
    auto failed = item->apply("fail", input(true, true, true));
    EXPECT_EQ(intField(failed, "succeed"), 0);
    EXPECT_EQ(textField(failed, "errorMessage"), "it failed");
}

TEST_F(ItemCall, UnknownFunctionAnswersTheMessageWithoutTouchingTheItem)
{
    auto out = item->apply("getParentList", input(true, true, true));
    EXPECT_EQ(intField(out, "succeed"), 0);
    EXPECT_EQ(textField(out, "errorMessage"),
              "The function getParentList is not available for the interface zuTestCountItem\n");
    EXPECT_EQ(zuTestCountItem::inputHooks, 0);
    EXPECT_EQ(static_cast<zuTestCountItem*>(item.get())->_amount, 0);
}

struct ConstraintCase {
    const char* name;
    bool container, amount, label;
    const char* message;
};
void PrintTo(const ConstraintCase& c, std::ostream* os) { *os << c.name; }

class ItemConstraints : public ItemCall, public testing::WithParamInterface<ConstraintCase> {};

// Missing inputs are named by their existence constraint, which runs before
// the non-null one; the input step has run all the same.
TEST_P(ItemConstraints, FailBeforeTheFunctionRuns)
{
    const ConstraintCase& c = GetParam();
    auto in = input(c.container, c.amount, c.label);
    if (std::string(c.name) == "NullContainer")
        in->setFieldValue("_container", static_cast<zuObject*>(nullptr));
    if (std::string(c.name) == "AmountAsFloat") in->setFieldValue("_amount", 1.5f);
    auto out = item->apply("count", in);
    EXPECT_EQ(intField(out, "succeed"), 0);
    EXPECT_EQ(textField(out, "errorMessage"), c.message);
    EXPECT_EQ(out->getField("_result"), nullptr);
    EXPECT_EQ(zuTestCountItem::inputHooks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Item, ItemConstraints,
    testing::Values(ConstraintCase{"MissingContainer", false, true, true,
                                   "the field _container is not defined\n"},
                    ConstraintCase{"MissingAmount", true, false, true, "the field _amount is not defined\n"},
                    ConstraintCase{"MissingLabel", true, true, false, "the field _label is not defined\n"},
                    ConstraintCase{"NullContainer", false, true, true, ""},
                    ConstraintCase{"AmountAsFloat", true, false, true,
                                   "the field _amount should be defined as Int and not as Float\n"}),
    [](const testing::TestParamInfo<ConstraintCase>& info) { return info.param.name; });

TEST_F(ItemCall, FieldSourcesAreResolvedBeforeTheInputsAreCopied)
{
    auto source = make<zuParameterSet>();
    source->setFieldValue("total", 7);
    auto in = input(true, false, true);
    in->setFieldSource("_amount", "total", source);
    auto out = item->apply("count", in);
    EXPECT_EQ(intField(out, "succeed"), 1);
    EXPECT_EQ(intField(out, "_result"), 9);
}

TEST(ItemDeclarations, KeepTheFirstOfOneNameAndStaySortedWhenJoined)
{
    using List = zuInterfaceDeclarationList;
    struct Probe : zuTestCountItem {
        using zuItemBase::getFunctionsFromArray;
    };
    newItemInterface();
    const zuInterfaceDeclaration one[] = {{"count", &zuTestCountItem::count},
                                          {"count", &zuTestCountItem::fail}};
    auto a = Probe::getFunctionsFromArray(one, 2);
    ASSERT_EQ(a->getCount(), 1);
    EXPECT_EQ(a->findFunction("count")->_itemInterface, static_cast<zuItemFunction>(&zuTestCountItem::count));

    // Many names: the joined list finds every one of them.
    std::vector<zuInterfaceDeclaration> many;
    for (int i = 0; i < 40; ++i) many.emplace_back(("f" + std::to_string(i)).c_str(), &zuTestCountItem::fail);
    auto b = Probe::getFunctionsFromArray(many.data(), unsigned(many.size()));
    zuSmartPointer<List> joined = zuItemBase::concatenateDeclarations(a, b);
    EXPECT_EQ(joined.get(), a.get());
    EXPECT_EQ(joined->getCount(), 41);
    EXPECT_EQ(joined->findFirstUnsorted(), -1);
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(joined->findFunction(("f" + std::to_string(i)).c_str()), nullptr) << i;
    EXPECT_EQ(joined->findFunction("g"), nullptr);
    EXPECT_EQ(zuItemBase::concatenateDeclarations(nullptr, b).get(), b.get());
    EXPECT_EQ(zuItemBase::concatenateDeclarations(a, nullptr).get(), a.get());
}

TEST(ItemDeclarations, ConstraintListsJoinWithNullSides)
{
    registerTestClasses();
    auto a = make<zuParameterSetConstraintList>();
    auto b = make<zuParameterSetConstraintList>();
    b->append(make<zuParameterNonNull>());
    EXPECT_FALSE(zuItemBase::concatenateConstraints(nullptr, nullptr));
    EXPECT_EQ(zuItemBase::concatenateConstraints(nullptr, b).get(), b.get());
    EXPECT_EQ(zuItemBase::concatenateConstraints(a, nullptr).get(), a.get());
    EXPECT_EQ(zuItemBase::concatenateConstraints(a, b).get(), a.get());
    EXPECT_EQ(a->getCount(), 1);
}

TEST(ItemRecordFields, DescribeTheRecordsMembersOnce)
{
    registerTestClasses();
    auto* declaration = zuInterfaceDeclarationField::getMetaField();
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration, zuInterfaceDeclarationField::getGenericMetaField());
    EXPECT_EQ(declaration->computeSize(), sizeof(zuInterfaceDeclaration));
    ASSERT_EQ(declaration->getMemberFieldCount(), 2);
    EXPECT_STREQ(declaration->getMemberField(0)->getName(), "_interfaceName");
    EXPECT_EQ(declaration->getMemberField(0)->getKind(), zuFieldKind::String);
    EXPECT_STREQ(declaration->getMemberField(1)->getName(), "_itemInterface");
    EXPECT_EQ(declaration->getMemberField(1)->getSize(), sizeof(zuItemFunction));
    int at = zuInterfaceDeclarationField::zezRegisterMetaValidate();
    EXPECT_EQ(at, zuInterfaceDeclarationField::zezRegisterMetaValidate());
    EXPECT_EQ(Qel::Core::zuCompoundMetaField::getGlobalMetaField(at), declaration);

    auto* record = zuItemDataBaseField::getMetaField();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->computeSize(), sizeof(zuItemDataBase));
    ASSERT_EQ(record->getMemberFieldCount(), 3);
    EXPECT_STREQ(record->getMemberField(2)->getName(), "_itemName");
    // The record's copy keeps the references counted.
    zuItemDataBase a(zuGroup::getClassMetaSafe());
    a._itemName = make<Qel::Core::zuStringRefList>();
    zuItemDataBase b;
    record->copyRecord(&b, &a);
    EXPECT_EQ(b._itemName.get(), a._itemName.get());
    EXPECT_EQ(a._itemName->getRefCount(), 2);
    record->destroyRecord(&b);
    EXPECT_EQ(a._itemName->getRefCount(), 1);
    b._itemName.detach();
    b._interfacedMeta.detach();
}

} // namespace optest
