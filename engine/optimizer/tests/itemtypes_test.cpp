// The per-type items: property answers for every node class, traversal
// items, attribute comparison and the field source and update items.
#include "opt_fixture.h"

#include <set>

namespace optest {

using Qel::Core::zuFieldKind;
using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Core::zuObjectList;
using Qel::Core::zuStringRef;
namespace Sg = Qel::Sg;

namespace {

// The set of locked objects is static and holds raw pointers that the tests insert and never take
// out. Clearing it here keeps a pointer from an earlier test from matching a new object at the
// same address, so a test must add its locks after this call.
zuSmartPointer<zuDefaultManager> itemManager()
{
    auto m = newManager();
    zuTestNamedLock::zezRegister();
    zuTestNamedLock::locked.clear();
    return m;
}

// Creates the item of `interfaceName` for the class of `object` and calls
// `function` with "_container"/"_object" (and any extra fields) set.
Answer call(zuItemInterface* items, const char* interfaceName, zuObject* target, const char* function,
            const char* field, const std::function<void(zuParameterSet*)>& extra = {},
            const zuMetaObject* askedClass = nullptr)
{
    // A failed creation is reported with EXPECT and this untouched answer is returned, because
    // gtest's ASSERT macros need a function that returns void.
    Answer a;
    // askedClass changes which class the item is created for, while the object put into the input
    // stays target. That lets a test hand an item an object of a class it does not serve.
    auto item = items->createItemBase(interfaceName,
                                      const_cast<zuMetaObject*>(askedClass ? askedClass : target->getType()));
    EXPECT_TRUE(item) << interfaceName << " for " << target->getType()->getName();
    if (!item) return a;
    auto in = make<zuParameterSet>();
    in->setFieldValue(field, target);
    // The extra fields go in after the main one, so a callback can add a second argument before
    // the function is applied.
    if (extra) extra(in);
    a.out = item->apply(function, in);
    a.out->getFieldValue("succeed", a.succeed);
    zuStringRef message;
    a.out->getFieldValue("errorMessage", message);
    a.message = message.c_str();
    return a;
}

// Joins the entries with single spaces. An object without a name, or with an empty one, appears
// under its class name, so two unnamed attributes give "zuTextureAttr zuTextureBindAttr". A null
// result of the cast gives the same "" as an empty list, so callers that care about the difference
// must check the list themselves.
std::string listNames(zuObject* list)
{
    std::string out;
    auto* objects = zuObjectList::dynamicCast(list);
    for (int i = 0; objects && i < objects->getCount(); ++i) {
        auto* named = Qel::Core::zuNamedObject::dynamicCast(objects->get(i));
        std::string name = named ? named->getName() : "";
        out += (out.empty() ? "" : " ") +
               (name.empty() ? std::string(objects->get(i)->getType()->getName()) : name);
    }
    return out;
}

} // namespace

// ---- properties --------------------------------------------------------------------------------

struct PropertyCase {
    // Becomes the last part of the gtest name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* label;
    // A factory and not a finished node: the table is built before the tests run, while the node
    // has to be made inside the test, after itemManager() has set things up.
    zuSmartPointer<zuObject> (*make)();
    // Exact class name of the item expected for the node. Rows may share one, as Geometry and
    // MorphInstance do.
    const char* itemClass;
    // Seven flags in field order, 'T' or 'F'.
    const char* flags;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PropertyCase. Without it a failure would print the bytes of the struct.
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.label; }

// Each instantiation has the same signature whatever T is, which is what lets its address be
// stored in PropertyCase::make.
template <class T> zuSmartPointer<zuObject> makeNode() { return make<T>(); }
// The mode is a template argument because a plain function pointer cannot carry a value along with
// it.
template <int Mode> zuSmartPointer<zuObject> makeShader()
{
    auto s = make<Sg::zuShader>();
    s->setChildMode(Mode);
    return s;
}

class PropertyAnswers : public testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyAnswers, MatchTheNodeClassTable)
{
    const PropertyCase& c = GetParam();
    auto m = itemManager();
    zuSmartPointer<zuObject> node = c.make();
    // The item is created here as well as inside call(), since call() hands back the answer but
    // not the item whose class is checked.
    auto item = m->getItemInterface()->createItemBase("zuObjectProperty", node->getType());
    ASSERT_TRUE(item);
    EXPECT_STREQ(item->getType()->getName(), c.itemClass);
    Answer a = call(m->getItemInterface(), "zuObjectProperty", node, "getProperty", "_object");
    EXPECT_EQ(a.succeed, 1);
    // The seven answers are gathered into one string so that a mismatch shows the whole row at
    // once. A segment, which allows nothing but replacing a child, gives "FFFFFFT".
    std::string flags;
    for (const char* f : {"_canTransformByMatrix", "_canAddAttr", "_canRemoveAttr", "_canRemoveChild",
                          "_canAddChild", "_canReplaceAttr", "_canReplaceChild"})
        flags += a.flag(f) ? 'T' : 'F';
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(a.object("_object"), node.get());
}

// The two shader rows get the same item class but different flags: "TTTFFTT" for ONE_PER_PASS and
// "TTTTTTT" for ALL_PER_PASS. Removing and adding children depends on the child mode, so the
// answer comes from the object's state and not just from its class.
INSTANTIATE_TEST_SUITE_P(
    Items, PropertyAnswers,
    testing::Values(
        PropertyCase{"Node", &makeNode<zuNode>, "zuObjectPropertyForNode", "FFFFFFF"},
        PropertyCase{"Group", &makeNode<zuGroup>, "zuObjectPropertyForGroup", "TFFTTFT"},
        PropertyCase{"Transform", &makeNode<Sg::zuTransform>, "zuObjectPropertyForTransform", "TFFTTFT"},
        PropertyCase{"AttrSet", &makeNode<Sg::zuAttrSet>, "zuObjectPropertyForAttrSet", "TTTTTTT"},
        PropertyCase{"Switch", &makeNode<Sg::zuSwitch>, "zuObjectPropertyForSwitch", "TFFFFFT"},
        PropertyCase{"Lod", &makeNode<Sg::zuLod>, "zuObjectPropertyForLod", "TFFFFFT"},
        PropertyCase{"Joint", &makeNode<Sg::zuJoint>, "zuObjectPropertyForJoint", "TFFTTFT"},
        PropertyCase{"LightSet", &makeNode<Sg::zuLightSet>, "zuObjectPropertyForLightSet", "TTTFFFF"},
        PropertyCase{"LightStateSet", &makeNode<Sg::zuLightStateSet>, "zuObjectPropertyForLightStateSet",
                     "TTTTTFT"},
        PropertyCase{"Segment", &makeNode<Sg::zuSegment>, "zuObjectPropertyForSegment", "FFFFFFT"},
        PropertyCase{"ProjectiveShadowShader", &makeNode<Sg::zuProjectiveShadowShader>,
                     "zuObjectPropertyForProjectiveShadowShader", "TFFTTFT"},
        PropertyCase{"HashedUserInfo", &makeNode<Sg::zuHashedUserInfo>, "zuObjectPropertyForUserInfo",
                     "TFFTTFT"},
        PropertyCase{"CompiledGraph", &makeNode<Sg::zuCompiledGraph>, "zuObjectPropertyForCompiledGraph",
                     "TFFTTFT"},
        PropertyCase{"TimeTransform1_5", &makeNode<Sg::zuTimeTransform1_5>,
                     "zuObjectPropertyForTimeTransform", "TFFTTFT"},
        PropertyCase{"TransformRecorder", &makeNode<Sg::zuTransformRecorder>,
                     "zuObjectPropertyForTransformRecorder", "TFFTTFT"},
        PropertyCase{"TimeSwitch", &makeNode<Sg::zuTimeSwitch>, "zuObjectPropertyForTimeSwitch", "TFFTTFT"},
        PropertyCase{"Geometry", &makeNode<Sg::zuGeometry>, "zuObjectPropertyForGeometry", "TTTFFTF"},
        PropertyCase{"MorphInstance", &makeNode<Sg::zuMorphInstance>, "zuObjectPropertyForGeometry",
                     "TTTFFTF"},
        PropertyCase{"Actor", &makeNode<Sg::zuActor>, "zuObjectPropertyForActor", "TFFFFFF"},
        PropertyCase{"CartoonShader", &makeNode<Sg::zuCartoonShader>, "zuObjectPropertyForCartoonShader",
                     "TFFTTFT"},
        PropertyCase{"BumpMapShader", &makeNode<Sg::zuBumpMapShader>, "zuObjectPropertyForBumpMapShader",
                     "TFFTTFT"},
        PropertyCase{"Dx8EnvironmentMapShader", &makeNode<Sg::zuDx8EnvironmentMapShader>,
                     "zuObjectPropertyForEnvironmentMapShader", "FFFTTFT"},
        PropertyCase{"DOFShader", &makeNode<Sg::zuDOFShader>, "zuObjectPropertyForDOFShader", "TFFTTFT"},
        PropertyCase{"ModelViewMatrixBoneSelect", &makeNode<Sg::zuModelViewMatrixBoneSelect>,
                     "zuObjectPropertyForModelViewMatrixBoneSelect", "TFFTTFT"},
        PropertyCase{"Billboard", &makeNode<Sg::zuBillboard>, "zuObjectPropertyForBillboard", "FFFTTFT"},
        PropertyCase{"PlanarShadowShader", &makeNode<Sg::zuPlanarShadowShader>,
                     "zuObjectPropertyForPlanarShadowShader", "TFFTTFT"},
        PropertyCase{"OverrideAttrSet", &makeNode<Sg::zuOverrideAttrSet>,
                     "zuObjectPropertyForOverrideAttrSet", "TTTTTFT"},
        PropertyCase{"BlendMatrixSelect", &makeNode<Sg::zuBlendMatrixSelect>,
                     "zuObjectPropertyForBlendMatrixSelect", "TFFTTTT"},
        PropertyCase{"MultiTextureShader", &makeNode<Sg::zuMultiTextureShader>,
                     "zuObjectPropertyForMultiTextureShader", "TFFTTFT"},
        PropertyCase{"ShaderOnePerPass", &makeShader<Sg::zuShader::ONE_PER_PASS>, "zuObjectPropertyForShader",
                     "TTTFFTT"},
        PropertyCase{"ShaderAllPerPass", &makeShader<Sg::zuShader::ALL_PER_PASS>, "zuObjectPropertyForShader",
                     "TTTTTTT"},
        PropertyCase{"Camera", &makeNode<Sg::zuCamera>, "zuObjectPropertyForCamera", "FFFFFFF"}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return info.param.label; });

TEST(PropertyItems, AnotherClassAnswersFailureWithEveryFlagFalse)
{
    auto m = itemManager();
    auto group = make<zuGroup>("g");
    // The empty braces mean no extra fields. The item is made for zuShader while the object is a
    // group, whose own item would answer "TFFTTFT", so flags that are all false cannot have come
    // from the group's row.
    Answer a = call(m->getItemInterface(), "zuObjectProperty", group, "getProperty", "_object", {},
                    Sg::zuShader::getClassMetaSafe());
    EXPECT_EQ(a.succeed, 0);
    // The empty message tells this refusal apart from the one further down, where a missing field
    // is reported by name.
    EXPECT_EQ(a.message, "");
    EXPECT_EQ(a.object("_object"), group.get());
    for (const char* f : {"_canTransformByMatrix", "_canAddAttr", "_canRemoveAttr", "_canRemoveChild",
                          "_canAddChild", "_canReplaceAttr", "_canReplaceChild"})
        EXPECT_FALSE(a.flag(f)) << f;
    // A missing object is refused by name.
    auto item = m->getItemInterface()->createItemBase("zuObjectProperty", zuGroup::getClassMetaSafe());
    // Applied directly, because call() puts the object into the input each time and could not
    // produce the missing field.
    auto out = item->apply("getProperty", make<zuParameterSet>());
    EXPECT_EQ(zuParameterSetWrapper::getErrorMessage(out), zuStringRef("the field _object is not defined\n"));
    // The narrowed field names the served class.
    auto* field = item->getType()->getMetaField("_object");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getReferencedType(), zuGroup::getClassMetaSafe());
}

// ---- traversals --------------------------------------------------------------------------------

TEST(TraversalItems, NodeChildrenAndParentsInOrder)
{
    auto m = itemManager();
    zuItemInterface* items = m->getItemInterface();
    // The name s is used twice for one node, which therefore has two parents, a and b. The parent
    // query below depends on that.
    Graph g("r(a(s) b(s) c)");
    Answer children = call(items, "zuNodeTraversal", g["r"], "getChildList", "_container");
    EXPECT_EQ(children.succeed, 1);
    EXPECT_EQ(listNames(children.object("_childList")), "a b c");
    // Asking for children leaves the parent list without entries; each function fills its own
    // side.
    EXPECT_EQ(listNames(children.object("_parentList")), "");
    Answer parents = call(items, "zuNodeTraversal", g["s"], "getParentList", "_container");
    EXPECT_EQ(parents.succeed, 1);
    // The list stops at the direct parents: r, one level further up, is not in it.
    EXPECT_EQ(listNames(parents.object("_parentList")), "a b");
    // The answer is the item's own list: editing it leaves the graph alone.
    zuObjectList::dynamicCast(children.object("_childList"))->removeAll();
    EXPECT_EQ(g.group("r")->getChildCount(), 3);
    // A node that is not a group has no children, successfully.
    auto lights = make<Sg::zuLightSet>("lights");
    Answer none = call(items, "zuNodeTraversal", lights, "getChildList", "_container");
    EXPECT_EQ(none.succeed, 1);
    EXPECT_EQ(listNames(none.object("_childList")), "");
}

// The attributes carry no names, so listNames shows their classes, in the order in which they were
// appended.
TEST(TraversalItems, AttributeListsOfSetsAndNothingElse)
{
    auto m = itemManager();
    zuItemInterface* items = m->getItemInterface();
    auto geometry = make<Sg::zuGeometry>("geo");
    auto texture = make<Qel::Attrs::zuTextureAttr>();
    auto bind = make<Qel::Attrs::zuTextureBindAttr>();
    geometry->appendAttr(texture);
    geometry->appendAttr(bind);
    Answer attrs = call(items, "zuAttrTraversal", geometry, "getChildList", "_container");
    EXPECT_EQ(attrs.succeed, 1);
    EXPECT_EQ(listNames(attrs.object("_childList")), "zuTextureAttr zuTextureBindAttr");
    Answer none = call(items, "zuAttrTraversal", make<Sg::zuTransform>("t"), "getChildList", "_container");
    EXPECT_EQ(none.succeed, 1);
    EXPECT_EQ(listNames(none.object("_childList")), "");
}

TEST(TraversalItems, ObjectTraversalListsReferencesButNeverTheContainer)
{
    auto m = itemManager();
    zuItemInterface* items = m->getItemInterface();
    // An iterator refers to itself through none of its fields, but its
    // item interface refers back to itself.
    Answer a = call(items, "zuObjectTraversal", items, "getChildList", "_container");
    EXPECT_EQ(a.succeed, 1);
    auto* list = zuObjectList::dynamicCast(a.object("_childList"));
    ASSERT_NE(list, nullptr);
    // find gives -1 for an absent object and an index otherwise. Membership is checked instead of
    // the full list, so a new reference field in the interface does not break the test.
    EXPECT_EQ(list->find(items), -1);
    EXPECT_GE(list->find(items->getMetaList()), 0);
    EXPECT_GE(list->find(m->getLogInterface()), 0);
    // "getParentList" is not published.
    Answer parents = call(items, "zuObjectTraversal", items, "getParentList", "_container");
    // An unpublished function still returns an output set; the refusal is in "succeed" and the
    // message.
    EXPECT_EQ(parents.succeed, 0);
    EXPECT_EQ(parents.message,
              "The function getParentList is not available for the interface zuObjectTraversal\n");
    // A missing container is refused before the walk.
    auto item = items->createItemBase("zuNodeTraversal", zuGroup::getClassMetaSafe());
    EXPECT_EQ(zuParameterSetWrapper::getErrorMessage(item->apply("getChildList", make<zuParameterSet>())),
              zuStringRef("the field _container is not defined\n"));
}

// ---- attribute comparison ----------------------------------------------------------------------

struct CompareCase {
    const char* label;
    // The first two say which bind gets its texture. texturesAlike set to false makes the second
    // texture differ in one field, and lockFirstTexture puts the first texture, not its bind, into
    // the locked set.
    bool firstHasTexture, secondHasTexture, texturesAlike, lockFirstTexture;
    bool expected;
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.label; }

class TextureCompare : public testing::TestWithParam<CompareCase> {};

// Each row starts from two equal textures and then changes what its flags ask for, so the expected
// result can be traced to those flags.
TEST_P(TextureCompare, BindsCompareByTheirTexturesContent)
{
    const CompareCase& c = GetParam();
    auto m = itemManager();
    auto one = make<Qel::Attrs::zuTextureBindAttr>();
    auto two = make<Qel::Attrs::zuTextureBindAttr>();
    // Two texture objects with equal fields (sharing one image list).
    auto t1 = make<Qel::Attrs::zuTextureAttr>();
    auto t2 = make<Qel::Attrs::zuTextureAttr>();
    // The field is looked up through the first texture and used on the second as well, which works
    // because both are of the same class.
    zuMetaField* images = t1->getType()->getMetaField("_images");
    ASSERT_NE(images, nullptr);
    images->setObject(t2, images->getObject(t1));
    // Checks the starting point. If the textures already differed here, the rows that expect false
    // could pass for the wrong reason.
    ASSERT_TRUE(t1->isAlikeShallow(t2));
    // Set relative to the first texture, so the two differ whatever the default value is.
    if (!c.texturesAlike) t2->setMipmapped(!t1->getMipmapped());
    if (c.firstHasTexture) one->setTexture(t1);
    if (c.secondHasTexture) two->setTexture(t2);
    // Has to come after itemManager(), which empties the set, and before the comparison that reads
    // it.
    if (c.lockFirstTexture) zuTestNamedLock::locked.insert(t1.get());
    // The first attribute travels as the main field of call() and the second through the callback.
    // Capturing by reference is fine because call() runs the callback before it returns.
    Answer a = call(
        m->getItemInterface(), "zuCompareAttr", one, "compare", "_attributeOne",
        [&](zuParameterSet* in) { in->setFieldValue("_attributeTwo", static_cast<zuObject*>(two.get())); });
    // "succeed" says that the comparison was carried out, so it is 1 even when the attributes
    // differ; the result itself is in "_compare".
    EXPECT_EQ(a.succeed, 1);
    // Starts as the opposite of the expected value, so a result that is never written fails the
    // check below.
    bool alike = !c.expected;
    EXPECT_EQ(a.out->getFieldValue("_compare", alike), Qel::Core::kSuccess);
    EXPECT_EQ(alike, c.expected);
    // Both binds keep their textures.
    EXPECT_EQ(one->getTexture(), c.firstHasTexture ? t1.get() : nullptr);
    EXPECT_EQ(two->getTexture(), c.secondHasTexture ? t2.get() : nullptr);
}

// The first and last rows differ in the lock alone, which turns true into false. Where a bind has
// no texture, texturesAlike has no bearing on the result: one texture against none is different,
// none against none is alike.
INSTANTIATE_TEST_SUITE_P(Items, TextureCompare,
                         testing::Values(CompareCase{"DistinctAlikeTextures", true, true, true, false, true},
                                         CompareCase{"DifferentTextures", true, true, false, false, false},
                                         CompareCase{"OnlyOneHasATexture", true, false, true, false, false},
                                         CompareCase{"NeitherHasATexture", false, false, true, false, true},
                                         CompareCase{"LockedTexture", true, true, true, true, false}),
                         [](const testing::TestParamInfo<CompareCase>& info) { return info.param.label; });

TEST(CompareItems, LockedAttributesAreNeverAlike)
{
    auto m = itemManager();
    zuItemInterface* items = m->getItemInterface();
    // The lookup depends on the attribute's class: a texture function gets the general comparison
    // item, a texture bind the one made for textures.
    EXPECT_STREQ(
        items->getRegisteredItemBase("zuCompareAttr", Qel::Attrs::zuTextureFunctionAttr::getClassMetaSafe())
            ->getName(),
        "zuCompareAttr");
    EXPECT_STREQ(
        items->getRegisteredItemBase("zuCompareAttr", Qel::Attrs::zuTextureBindAttr::getClassMetaSafe())
            ->getName(),
        "zuCompareAttrForTexture");
    auto one = make<Qel::Attrs::zuTextureFunctionAttr>();
    auto two = make<Qel::Attrs::zuTextureFunctionAttr>();
    // Builds a new input on each call and so sees the current state of both attributes. The result
    // starts as false, so a missing "_compare" would look like "different"; the first check, which
    // expects true, rules that out.
    auto compare = [&] {
        Answer a = call(items, "zuCompareAttr", one, "compare", "_attributeOne", [&](zuParameterSet* in) {
            in->setFieldValue("_attributeTwo", static_cast<zuObject*>(two.get()));
        });
        bool alike = false;
        a.out->getFieldValue("_compare", alike);
        return alike;
    };
    EXPECT_TRUE(compare());
    // Relies on 3 not being the function a new attribute starts with; otherwise the two would
    // still be alike.
    two->setFunction(3);
    EXPECT_FALSE(compare());
    // Makes the two equal again first, so that the lock is the one remaining reason for the next
    // comparison to fail.
    two->setFunction(one->getFunction());
    zuTestNamedLock::locked.insert(two.get());
    EXPECT_FALSE(compare());
    // A missing second attribute is refused by name.
    Answer missing = call(items, "zuCompareAttr", one, "compare", "_attributeOne");
    EXPECT_EQ(missing.succeed, 0);
    EXPECT_EQ(missing.message, "the field _attributeTwo is not defined\n");
}

// ---- field source and update -------------------------------------------------------------------

TEST(FieldItems, SourceCopiesAFieldIntoTheOutput)
{
    auto m = itemManager();
    zuItemInterface* items = m->getItemInterface();
    // The iterator is never walked here. It serves as an object with a string field and a
    // reference field to copy from.
    auto walker = make<zuIterateObject>();
    walker->setItemInterface(items);
    // The output gets a field named by the second argument that holds the value of the walker's
    // field named by the first.
    auto source = [&](const char* from, const char* to) {
        return call(items, "zuFieldSource", walker, "updateSource", "_container", [&](zuParameterSet* in) {
            in->setFieldValue("_sourceFieldName", from);
            in->setFieldValue("_destinationFieldName", to);
        });
    };
    Answer text = source("_traversalName", "name");
    EXPECT_EQ(text.succeed, 1);
    zuStringRef name;
    EXPECT_EQ(text.out->getFieldValue("name", name), Qel::Core::kSuccess);
    EXPECT_STREQ(name.c_str(), "zuObjectTraversal");
    // Taken after the walker has its own reference, so the expected increase of one is the
    // reference held by the output. The answer must stay alive until the count is compared.
    int before = items->getRefCount();
    Answer reference = source("_itemInterface", "items");
    EXPECT_EQ(reference.succeed, 1);
    EXPECT_EQ(reference.object("items"), items);
    EXPECT_EQ(items->getRefCount(), before + 1);
    Answer missing = source("_noSuchField", "x");
    EXPECT_EQ(missing.succeed, 0);
    // A source field that does not exist leaves no empty destination field behind.
    EXPECT_EQ(missing.out->getField("x"), nullptr);
}

namespace {
// A global counter, because the hook is a plain function pointer and cannot capture a local
// variable.
int invarianceCalls = 0;
bool countInvariance(zuObject*, zuMetaField*)
{
    ++invarianceCalls;
    return true;
}
} // namespace

TEST(FieldItems, UpdateWritesRunsTheHookAndPostsOneMessage)
{
    auto m = itemManager();
    zuItemInterface* items = m->getItemInterface();
    zuMessageInterface* messages = m->getMessageInterface();
    auto walker = make<zuIterateObject>();
    zuMetaField* visitOnce = walker->getType()->getMetaField("_visitOnce");
    ASSERT_NE(visitOnce, nullptr);
    // The hook sits on the class's field description and not on this walker, so it has to be taken
    // off again at the end of the test.
    visitOnce->_invarianceFunction = &countInvariance;
    invarianceCalls = 0;
    // The callback decides what is stored under "value", the name the update is told to read from,
    // so the same helper covers the accepted and the refused cases.
    auto update = [&](const std::function<void(zuParameterSet*)>& value) {
        return call(items, "zuFieldUpdate", walker, "updateField", "_destinationObject",
                    [&](zuParameterSet* in) {
                        in->setFieldValue("_destinationFieldName", "_visitOnce");
                        in->setFieldValue("_sourceFieldName", "value");
                        value(in);
                    });
    };
    // Messages may already be queued, so the later checks compare against this count and not
    // against zero.
    int posted = messages->getMessages()->getCount();
    // A new iterator has visit-once set to true, so writing false makes a visible change.
    Answer written = update([](zuParameterSet* in) { in->setFieldValue("value", false); });
    EXPECT_EQ(written.succeed, 1);
    EXPECT_FALSE(walker->getVisitOnce());
    EXPECT_EQ(invarianceCalls, 1);
    // Stops the test if nothing was posted, since the next line takes the last message.
    ASSERT_EQ(messages->getMessages()->getCount(), posted + 1);
    auto* event = zuUpdatedFieldEvent::dynamicCast(messages->getMessages()->getLast());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getObject(), walker.get());
    EXPECT_EQ(event->getField(), visitOnce);

    // Nothing to copy (missing value, another kind): "succeed" 0, no hook,
    // no message, the field unchanged.
    walker->setVisitOnce(true);
    // The second case passes the integer 0 to a boolean field. Had it been converted, the field
    // would turn false, so the check also proves that kinds are not mixed.
    for (auto value : std::vector<std::function<void(zuParameterSet*)>>{
             [](zuParameterSet*) {}, [](zuParameterSet* in) { in->setFieldValue("value", 0); }}) {
        Answer refused = update(value);
        EXPECT_EQ(refused.succeed, 0);
        EXPECT_TRUE(walker->getVisitOnce());
    }
    // Both totals still stand at the single accepted update, which covers the two refused ones
    // together.
    EXPECT_EQ(invarianceCalls, 1);
    EXPECT_EQ(messages->getMessages()->getCount(), posted + 1);
    visitOnce->_invarianceFunction = nullptr;
}

} // namespace optest
