// Field tables: defaults of every kind, reset, copies, alike tests, text.
#include "heap_count.h"
#include "test_classes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Qel::Core;
using namespace tc;

// Engine classes are not standard-layout (they have a dispatch table); the
// offsets of their members are what field tables hold, as ZU_CLASS takes them.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {
// The pointer takes over the count the new instance comes with, so the object goes when the
// pointer does.
zuSmartPointer<tcAllKinds> makeAll() { return zuAdopt(tcAllKinds::_instantiate()); }

// Changes every persistent field away from its default.
void changeAll(tcAllKinds* a, tcNode* n)
{
    a->_b = false;
    a->_c = 5;
    a->_s = 7;
    a->_i = -9;
    a->_l = -1;
    a->_uc = 1;
    a->_us = 2;
    a->_ui = 3;
    a->_ul = 4;
    a->_f = 9.5f;
    a->_d = 1e10;
    a->_mode = kModeC;
    a->_text = "changed";
    // These two calls add two counts to `n`, one for `_node` and one for `_nodes[2]`. The
    // reference counts expected by the reset and shallow copy tests rest on this.
    tcAllKinds::k_node->setObject(a, n);
    tcAllKinds::k_nodes->setObject(a, n, 2);
    a->_fa[5] = -6.f;
    a->_uca[0] = 0;
    a->_ia[2] = 77;
    a->_v2f[0] = 8;
    a->_v2d[1] = 9;
    a->_v3f[2] = 10;
    a->_v3d[0] = 11;
    a->_v3uc[1] = 12;
    a->_v4f[3] = 13;
    a->_v4d[2] = 14;
    a->_v4uc[0] = 15;
    a->_m44f[12] = 16;
    a->_m44d[15] = 17;
    // Room for three elements of 4 bytes, 12 bytes in all, taken from the current pool. `_count`
    // holds elements, not bytes, and must agree with the room taken.
    a->_block._data = static_cast<int32_t*>(zuMemoryPool::getCurrentPool()->allocate(3 * sizeof(int32_t)));
    a->_block._count = 3;
    for (int i = 0; i < 3; ++i) a->_block._data[i] = 100 + i;
    // The list was created with its owner, so it is filled in place and not replaced.
    a->_owned->append(5);
}
} // namespace

TEST(Fields, TableHasEveryKindWithNamesOffsetsAndHandles)
{
    // The class meta is asked for before the rows are built, because the rows copy the values of
    // the static handles at that moment.
    zuMetaObject* m = tcAllKinds::getClassMetaSafe();
    ASSERT_EQ(m->getMetaFieldCount(), 33);
    struct Row {
        const char* name;
        zuFieldKind kind;
        zuMetaField* handle;
        size_t offset;
    };
    const Row rows[] = {
        {"_b", zuFieldKind::Bool, tcAllKinds::k_b, offsetof(tcAllKinds, _b)},
        {"_l", zuFieldKind::Long, tcAllKinds::k_l, offsetof(tcAllKinds, _l)},
        {"_mode", zuFieldKind::Enum, tcAllKinds::k_mode, offsetof(tcAllKinds, _mode)},
        {"_text", zuFieldKind::String, tcAllKinds::k_text, offsetof(tcAllKinds, _text)},
        {"_nodes", zuFieldKind::ObjectRefArray, tcAllKinds::k_nodes, offsetof(tcAllKinds, _nodes)},
        {"_block", zuFieldKind::MemoryRef, tcAllKinds::k_block, offsetof(tcAllKinds, _block)},
        {"_uca", zuFieldKind::UnsignedCharArray, tcAllKinds::k_uca, offsetof(tcAllKinds, _uca)},
        {"_m44d", zuFieldKind::Matrix44d, tcAllKinds::k_m44d, offsetof(tcAllKinds, _m44d)},
        {"_back", zuFieldKind::ObjectRef, tcAllKinds::k_back, offsetof(tcAllKinds, _back)},
    };
    for (const Row& r : rows) {
        zuMetaField* f = m->getMetaField(r.name);
        ASSERT_NE(f, nullptr) << r.name;
        // Looking a field up by name gives the very object the static handle points to, not an
        // equal one.
        EXPECT_EQ(f, r.handle) << r.name;
        EXPECT_EQ(f->getKind(), r.kind) << r.name;
        EXPECT_EQ(f->getOffset(), r.offset) << r.name;
        EXPECT_EQ(f->getOwner(), m) << r.name;
    }
    EXPECT_EQ(tcAllKinds::k_nodes->getArrayCount(), 3);
    EXPECT_EQ(tcAllKinds::k_fa->getArrayCount(), 6);
    EXPECT_EQ(tcAllKinds::k_block->getElementSize(), 4u);
    EXPECT_EQ(tcAllKinds::k_node->getReferencedType(), tcNode::getClassTypeLazy());
    // `_back` has the kind ObjectRef in the rows above, so the kind alone does not tell whether a
    // field holds a count; `holdsReference` does.
    EXPECT_FALSE(tcAllKinds::k_back->holdsReference());
    EXPECT_TRUE(tcAllKinds::k_owned->isCreated());
    EXPECT_FALSE(tcAllKinds::k_scratch->isPersistent());
    // With 33 fields the indexes run from 0 to 32, so 33 is the first one beyond the end and
    // answers null.
    EXPECT_EQ(m->getIndexedMetaField(33), nullptr);
    // Inherited fields come first.
    zuMetaObject* shape = tcShape::getClassMetaSafe();
    EXPECT_STREQ(shape->getIndexedMetaField(0)->getName(), "_name");
    // The derived class uses the same field object as its base, so a change made to that field
    // through one class shows in the other.
    EXPECT_EQ(shape->getMetaField("_flags"), tcNode::k_flags);
}

TEST(Fields, NewInstancesCarryTheDefaults)
{
    auto a = makeAll();
    EXPECT_TRUE(a->_b);
    EXPECT_EQ(a->_c, -3);
    EXPECT_EQ(a->_s, -300);
    EXPECT_EQ(a->_i, 42);
    // Neither 1 << 40 here nor 1 << 63 below fits in 32 bits, so a default cut to an int on its
    // way would show.
    EXPECT_EQ(a->_l, int64_t(1) << 40);
    EXPECT_EQ(a->_uc, 200);
    EXPECT_EQ(a->_us, 60000);
    EXPECT_EQ(a->_ui, 4000000000u);
    EXPECT_EQ(a->_ul, uint64_t(1) << 63);
    EXPECT_FLOAT_EQ(a->_f, 0.5f);
    EXPECT_DOUBLE_EQ(a->_d, -2.25);
    EXPECT_EQ(a->_mode, kModeB);
    EXPECT_STREQ(a->_text.c_str(), "hello");
    EXPECT_EQ(a->_node.get(), nullptr);
    EXPECT_EQ(a->_raw, nullptr);
    EXPECT_EQ(a->_block._count, 0);
    EXPECT_FLOAT_EQ(a->_fa[5], 6.f);
    EXPECT_EQ(a->_uca[3], 6);
    EXPECT_EQ(a->_ia[0], -1);
    EXPECT_DOUBLE_EQ(a->_v2d[1], 3.5);
    EXPECT_FLOAT_EQ(a->_v3f[1], 1.f);
    EXPECT_EQ(a->_v4uc[3], 255);
    EXPECT_FLOAT_EQ(a->_m44f[15], 1.f);
    EXPECT_DOUBLE_EQ(a->_m44d[0], 2.0);
    // Asserted, since the next line reads through it. The count of 1 there means the field is the
    // list's sole holder.
    ASSERT_TRUE(a->_owned);
    EXPECT_EQ(a->_owned->getRefCount(), 1);
    // A run-time field gets its default in a new instance too, although a reset leaves it alone.
    EXPECT_EQ(a->_scratch, 11);

    zuSmartPointer<tcShape> s = tcShape::_instantiateRef();
    EXPECT_EQ(s->_flags, 7);
    EXPECT_FLOAT_EQ(s->_weight, 1.5f);
    EXPECT_FLOAT_EQ(s->_size[2], 3.f);
    EXPECT_TRUE(s->_children);
}

TEST(Fields, ResetRestoresDefaultsAndDropsReferences)
{
    auto a = makeAll();
    zuSmartPointer<tcNode> n = tcNode::_instantiateRef();
    changeAll(a, n);
    // The three counts are `n` itself, `_node` and `_nodes[2]`. After the reset only the first is
    // left.
    EXPECT_EQ(n->getRefCount(), 3);
    a->_scratch = 99;
    a->resetFields();
    EXPECT_EQ(n->getRefCount(), 1);
    auto fresh = makeAll();
    EXPECT_TRUE(a->isAlikeShallow(fresh) == false); // the owned lists are different objects
    EXPECT_EQ(a->_i, 42);
    EXPECT_STREQ(a->_text.c_str(), "hello");
    EXPECT_EQ(a->_block._count, 0);
    // The reset leaves an owned list in place, now without the 5 that was appended, so code may go
    // on using the field without a null test.
    EXPECT_EQ(a->_owned->getCount(), 0);
    EXPECT_EQ(a->_m44d[15], 1.0);
    EXPECT_EQ(a->_scratch, 99); // run-time fields are not reset
}

TEST(Fields, ShallowCopySharesReferencesButNotOwnedObjects)
{
    auto a = makeAll();
    zuSmartPointer<tcNode> n = tcNode::_instantiateRef();
    changeAll(a, n);
    zuSmartPointer<zuObject> c = a->createCopyRef(kCopyShallow);
    auto* b = static_cast<tcAllKinds*>(c.get());
    EXPECT_EQ(b->_node.get(), n.get());
    EXPECT_EQ(b->_nodes[2].get(), n.get());
    // Five counts: `n` itself, two from the fields of `a` and two from the same fields of the
    // copy.
    EXPECT_EQ(n->getRefCount(), 5);
    EXPECT_STREQ(b->_text.c_str(), "changed");
    EXPECT_EQ(b->_text, a->_text);
    ASSERT_EQ(b->_block._count, 3);
    // The copy gets a block of its own with the same elements (100 + 2 = 102 at index 2), so a
    // write through one object does not reach the other.
    EXPECT_NE(b->_block._data, a->_block._data);
    EXPECT_EQ(b->_block._data[2], 102);
    EXPECT_NE(b->_owned.get(), a->_owned.get());
    EXPECT_EQ(b->_owned->getCount(), 1);
    EXPECT_EQ(b->_scratch, 11);
    EXPECT_EQ(b->_m44f[12], 16.f);
    // The deep test compares what the two owned lists hold, the shallow one whether they are the
    // same list. A copy has its own list, so it passes only the first.
    EXPECT_TRUE(b->isAlikeDeep(a));
    EXPECT_FALSE(b->isAlikeShallow(a)); // owned lists differ by identity
}

TEST(Fields, DeepCopyCopiesTheGraphKeepingSharingAndCycles)
{
    zuSmartPointer<tcNode> root = tcNode::_instantiateRef();
    zuSmartPointer<tcShape> shared = tcShape::_instantiateRef();
    zuSmartPointer<tcNode> a = tcNode::_instantiateRef();
    zuSmartPointer<tcNode> b = tcNode::_instantiateRef();
    root->setName("root");
    root->addChild(a);
    root->addChild(b);
    a->addChild(shared);
    // Appended straight to the list of `b`, so that `shared` is reached by two paths, under `a`
    // and under `b`.
    b->_children->append(shared);
    shared->_size[0] = 42.f;

    zuSmartPointer<zuObject> c = root->createCopyRef(kCopyDeep);
    auto* copy = tcNode::dynamicCast(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "root");
    ASSERT_EQ(copy->children()->getCount(), 2);
    tcNode* ca = copy->children()->get(0);
    tcNode* cb = copy->children()->get(1);
    EXPECT_NE(ca, a.get());
    EXPECT_EQ(ca->parent(), copy);                             // back pointer follows the copy
    // The copying makes one copy for each source object, however many paths lead there; two copies
    // of `shared` would make these pointers differ.
    EXPECT_EQ(ca->children()->get(0), cb->children()->get(0)); // still shared
    EXPECT_NE(ca->children()->get(0), static_cast<tcNode*>(shared.get()));
    EXPECT_FLOAT_EQ(static_cast<tcShape*>(ca->children()->get(0))->_size[0], 42.f);
    EXPECT_TRUE(copy->isAlikeDeep(root));
    // The source is changed after the copying: the copy keeps 42, so the two graphs no longer
    // match.
    shared->_size[0] = 1.f;
    EXPECT_FALSE(copy->isAlikeDeep(root));
}

// Deep-copying into an existing object copies what it references; each such
// copy is then held by the field alone, so it goes when the object does.
TEST(Fields, DeepCopyIntoAnObjectLeavesItsCopiesOwnedByTheFields)
{
    zuSmartPointer<tcNode> source = tcNode::_instantiateRef();
    zuSmartPointer<tcShape> shape = tcShape::_instantiateRef();
    source->addChild(shape);
    zuSmartPointer<tcNode> target = tcNode::_instantiateRef();
    // The target already has a child list of its own, unlike the copies made by `createCopyRef`.
    target->copyFrom(source, kCopyDeep);
    ASSERT_EQ(target->children()->getCount(), 1);
    tcNode* copied = target->children()->get(0);
    EXPECT_NE(copied, static_cast<tcNode*>(shape.get()));
    EXPECT_EQ(target->children()->getRefCount(), 1);
    EXPECT_EQ(copied->getRefCount(), 1);
}

TEST(Fields, AlikeComparesPersistentFieldsOnly)
{
    auto a = makeAll();
    auto b = makeAll();
    // Both objects are given one list, since a shallow test compares it by identity. Without this
    // the two would differ before any change is made.
    b->_owned = a->_owned;
    EXPECT_TRUE(a->isAlikeShallow(b));
    b->_scratch = 1000;
    EXPECT_TRUE(a->isAlikeShallow(b));
    struct Change {
        const char* what;
        void (*apply)(tcAllKinds*);
    };
    const Change changes[] = {
        {"int", [](tcAllKinds* x) { x->_i = 0; }},
        {"string", [](tcAllKinds* x) { x->_text = "other"; }},
        {"vector", [](tcAllKinds* x) { x->_v3uc[2] = 0; }},
        {"matrix", [](tcAllKinds* x) { x->_m44d[5] = 0; }},
        {"array", [](tcAllKinds* x) { x->_ia[1] = 3; }},
    };
    for (const Change& ch : changes) {
        // A new object for each row, so that a difference found comes from that row's change
        // alone.
        auto c = makeAll();
        c->_owned = a->_owned;
        ch.apply(c);
        EXPECT_FALSE(a->isAlikeShallow(c)) << ch.what;
    }
    zuSmartPointer<tcShape> s = tcShape::_instantiateRef();
    // Objects of different classes are not alike.
    EXPECT_FALSE(a->isAlikeShallow(s));
}

TEST(Fields, TextValuesByKind)
{
    auto a = makeAll();
    struct Row {
        zuMetaField* f;
        const char* in;
        bool ok;
        const char* out;
    };
    // The rows run in order on one object, and refused text leaves the value from before: "300"
    // does not fit `_c`, which still reads -128 from the row ahead. The number 5 is accepted for
    // `_mode` and reads back as kModeB. In "1 2 3 256" only the last part is out of range, yet
    // none of the four is stored. Reordering rows changes what the later ones must expect.
    const Row rows[] = {
        {tcAllKinds::k_b, "true", true, "true"},      {tcAllKinds::k_b, "maybe", false, "true"},
        {tcAllKinds::k_c, "-128", true, "-128"},      {tcAllKinds::k_c, "300", false, "-128"},
        {tcAllKinds::k_us, "-1", false, "60000"},     {tcAllKinds::k_i, "0x10", true, "16"},
        {tcAllKinds::k_i, "12abc", false, "16"},      {tcAllKinds::k_l, "-9000000000", true, "-9000000000"},
        {tcAllKinds::k_d, "0.125", true, "0.125"},    {tcAllKinds::k_mode, "kModeC", true, "kModeC"},
        {tcAllKinds::k_mode, "5", true, "kModeB"},    {tcAllKinds::k_mode, "kModeZ", false, "kModeB"},
        {tcAllKinds::k_text, "a b", true, "a b"},     {tcAllKinds::k_v3f, "1, 2.5 3", true, "1 2.5 3"},
        {tcAllKinds::k_v3f, "1 2", false, "1 2.5 3"}, {tcAllKinds::k_v4uc, "1 2 3 256", false, "255 0 0 255"},
        {tcAllKinds::k_node, "x", false, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.f->setFromText(a, r.in), r.ok) << r.f->getName() << " " << r.in;
        EXPECT_EQ(r.f->getAsText(a), r.out) << r.f->getName() << " " << r.in;
    }
}

TEST(Fields, ReferenceSettersCheckTheReferencedClass)
{
    ReportCatcher reports;
    auto a = makeAll();
    zuSmartPointer<zuIntList> wrong = zuIntList::_instantiateRef();
    tcAllKinds::k_node->setObject(a, wrong);
    EXPECT_EQ(a->_node.get(), nullptr);
    EXPECT_EQ(reports.count, 1);
    zuSmartPointer<tcLight> light = tcLight::_instantiateRef();
    // The array has three slots, 0 to 2.
    tcAllKinds::k_nodes->setObject(a, light, 3); // out of range: ignored
    tcAllKinds::k_nodes->setObject(a, light, 1);
    EXPECT_EQ(tcAllKinds::k_nodes->getObject(a, 1), light.get());
    // One count is the local pointer's and one is slot 1's; the call with index 3 added none.
    EXPECT_EQ(light->getRefCount(), 2);
    tcAllKinds::k_back->setObject(a, light);
    EXPECT_EQ(light->getRefCount(), 2); // a back pointer holds no count
}

TEST(Fields, NarrowedInheritedReference)
{
    zuMetaObject* holder = tcShapeHolder::getClassMetaSafe();
    zuMetaObject* narrowed = tcLightHolder::getClassMetaSafe();
    EXPECT_EQ(holder->getMetaField("_item")->getReferencedType(), tcNode::getClassTypeLazy());
    zuMetaField* f = narrowed->getMetaField("_item");
    // The narrowed field takes the place of the inherited one under the same name. It describes
    // the same slot, so the offset and the number of fields stay as they were and only the
    // referenced class differs.
    EXPECT_EQ(f, tcLightHolder::k_item);
    EXPECT_EQ(f->getReferencedType(), tcLight::getClassTypeLazy());
    EXPECT_EQ(f->getOffset(), tcShapeHolder::k_item->getOffset());
    EXPECT_EQ(narrowed->getMetaFieldCount(), holder->getMetaFieldCount());
    EXPECT_TRUE(tcLight::getClassMeta()->isRegistered());
}

TEST(Fields, RunTimeFieldReachesRegisteredDerivedClasses)
{
    // Both classes are fetched before the field is appended, so the derived table already exists
    // and has to be brought up to date by the append.
    zuMetaObject* node = tcNode::getClassMetaSafe();
    zuMetaObject* shape = tcShape::getClassMetaSafe();
    zuMetaField* f = zuMetaField::_instantiateFromPool(zuFieldKind::Float, nullptr);
    f->setName("_runtimeWeight");
    // The field adds no storage: it is laid over the slot of `_weight`.
    f->setOffset(offsetof(tcNode, _weight));
    f->setDefault(1.5f); // the slot's persistent default, so other tests see no change
    ASSERT_TRUE(node->appendRunTimeField(f));
    EXPECT_EQ(shape->getMetaField("_runtimeWeight"), f);
    EXPECT_FALSE(f->isPersistent());
    ReportCatcher reports;
    zuMetaField* bad = zuMetaField::_instantiateFromPool(zuFieldKind::Matrix44d, nullptr);
    bad->setName("_tooBig");
    // A matrix of 16 doubles takes 128 bytes, but only 8 are left before the end of the object.
    // The field would reach 120 bytes beyond it, so it is refused with one report.
    bad->setOffset(sizeof(tcNode) - 8);
    EXPECT_FALSE(node->appendRunTimeField(bad));
    EXPECT_EQ(reports.count, 1);
    f->release();
    bad->release();
}

TEST(Fields, TraverseFieldsStopsOnAnswerOne)
{
    auto a = makeAll();
    int visited = 0;
    // The callback is handed the fields in table order. An answer of 1 ends the walk at once and
    // becomes the result of the whole call.
    int r = a->traverseFields(
        [](zuObject*, zuMetaField* f, void* d) {
            ++*static_cast<int*>(d);
            return std::strcmp(f->getName(), "_text") == 0 ? 1 : 0;
        },
        &visited);
    EXPECT_EQ(r, 1);
    // `_text` is the thirteenth field, and the callback counts a field before it compares the
    // name, so the one that stops the walk is included.
    EXPECT_EQ(visited, 13);
}

TEST(MetaEnum, MembersByNameAndValue)
{
    // Two names share the value 9. Either name finds it, but the way back from 9 gives the one
    // listed first.
    const char* names[] = {"TEXTURE_MATRIX_0", "TEXTURE_MATRIX", "TEXTURE_MATRIX_1"};
    const int values[] = {9, 9, 10};
    zuMetaEnum* e = zuMetaEnum::createMetaEnum("TARGET", names, values, 3);
    EXPECT_STREQ(e->getName(), "TARGET");
    EXPECT_EQ(e->getCount(), 3);
    int v = -1;
    EXPECT_EQ(e->getEnumValue("TEXTURE_MATRIX", v), kSuccess);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(e->getEnumValue("TEXTURE_MATRIX_0", v), kSuccess);
    EXPECT_EQ(v, 9);
    // Names are matched with their case, and a null name is a failure like an unknown one.
    EXPECT_EQ(e->getEnumValue("texture_matrix", v), kFailure);
    EXPECT_EQ(e->getEnumValue(nullptr, v), kFailure);
    EXPECT_STREQ(e->getEnumName(9), "TEXTURE_MATRIX_0");
    EXPECT_EQ(e->getEnumName(11), nullptr);
    EXPECT_EQ(e->getMemberName(3), nullptr);
    EXPECT_EQ(getTcModeMetaEnum(), getTcModeMetaEnum());
    tcAllKinds::zezRegister();
    EXPECT_EQ(tcAllKinds::k_mode->getMetaEnum(), getTcModeMetaEnum());
    // The caller owns an enum it created, unlike the one `getTcModeMetaEnum` gives, which is the
    // same object at each call.
    delete e;
}

TEST(Directory, WalkFindsEveryReachableObjectOnceAndCountsSharing)
{
    zuSmartPointer<tcNode> root = tcNode::_instantiateRef();
    zuSmartPointer<tcShape> shared = tcShape::_instantiateRef();
    zuSmartPointer<tcNode> a = tcNode::_instantiateRef();
    root->setName("root");
    shared->setName("shared");
    root->addChild(a);
    root->addChild(shared);
    a->addChild(shared);
    zuSmartPointer<zuDirectory> dir = zuDirectory::_instantiateRef();
    EXPECT_EQ(dir->addObject(root, "top"), 0);
    // root, its list, a, a's list, shared, shared's list
    EXPECT_EQ(dir->getEntryCount(), 6);
    // Only `shared` is held by two lists. Its parent pointers hold no count, so `root` does not
    // become shared through its children.
    EXPECT_EQ(dir->getSharedEntryCount(), 1);
    EXPECT_EQ(dir->getSharedEntry(0)->getObject(), shared.get());
    EXPECT_EQ(dir->findEntryByEntryRef(shared)->getReferenceCount(), 2);
    // "top" is the name given to the entry when it was added, while `getObjectByName` below finds
    // an object by the name it carries itself.
    EXPECT_EQ(dir->findEntryByName("top")->getObject(), root.get());
    EXPECT_EQ(dir->getObjectByName("shared"), shared.get());
    // `a` was already entered by the walk from `root`, so adding it gives back its present index
    // and the count stays at 6.
    EXPECT_EQ(dir->addObject(a), dir->findEntryByEntryRef(a)->getIndex());
    EXPECT_EQ(dir->getEntryCount(), 6);
    EXPECT_EQ(dir->getByType("tcShape"), shared.get());
    dir->removeAll();
    EXPECT_EQ(dir->getEntryCount(), 0);
    EXPECT_EQ(dir->findEntryByEntryRef(root), nullptr);
}

namespace {
// The callback is a plain function pointer and can capture nothing, so the vector travels through
// the `void*` argument.
std::vector<zuObject*> referencesOf(zuObject* o)
{
    std::vector<zuObject*> met;
    zuDirectory::forEachReference(
        o, [](zuObject* r, void* d) { static_cast<std::vector<zuObject*>*>(d)->push_back(r); }, &met);
    return met;
}
} // namespace

// The references handed over are those that hold a count, in field order
// (every element of an array, empty slots as null), then a list's elements;
// a back pointer and the elements of a list that holds no counts are not.
TEST(Directory, ReferencesComeInFieldOrderWithoutBackPointers)
{
    auto a = makeAll();
    zuSmartPointer<tcNode> n[5];
    for (auto& x : n) x = tcNode::_instantiateRef();
    a->_node = n[0];
    a->_nodes[0] = n[1];
    a->_nodes[2] = n[2];
    a->_back = n[3];
    // The null is the empty slot `_nodes[1]`. `n[3]` is missing because only `_back` refers to it,
    // and the owned list comes last, as its field does.
    EXPECT_EQ(referencesOf(a), (std::vector<zuObject*>{n[0], n[1], nullptr, n[2], a->_owned.get()}));

    zuSmartPointer<zuObjectList> counted = zuAdopt(zuObjectList::_instantiateFromPool(nullptr));
    counted->append(n[3]);
    counted->append(n[4]);
    EXPECT_EQ(referencesOf(counted), (std::vector<zuObject*>{n[3], n[4]}));
    zuSmartPointer<zuNonRefCountedObjectList> uncounted =
        zuAdopt(zuNonRefCountedObjectList::_instantiateFromPool(nullptr));
    uncounted->append(n[3]);
    EXPECT_TRUE(referencesOf(uncounted).empty());
}

TEST(Fields, DeepCopyOfALongChainNeedsNoDeepStack)
{
    // One call per link would need 100000 nested frames, so the copying has to keep its pending
    // work off the stack.
    zuSmartPointer<tcNode> head = tcNode::_instantiateRef();
    tcNode* tail = head;
    for (int i = 0; i < 100000; ++i) {
        zuSmartPointer<tcNode> next = tcNode::_instantiateRef();
        next->_flags = i;
        tail->addChild(next);
        tail = next;
    }
    zuSmartPointer<zuObject> copy = head->createCopyRef(kCopyDeep);
    tcNode* n = static_cast<tcNode*>(copy.get());
    int depth = 0;
    while (n->children()->getCount()) {
        tcNode* child = n->children()->get(0);
        // Checked at every link: each back pointer must lead to the copied parent, not to the
        // source's.
        EXPECT_EQ(child->parent(), n);
        n = child;
        ++depth;
    }
    EXPECT_EQ(depth, 100000);
    // The links were numbered from 0, so the last of the 100000 carries 99999.
    EXPECT_EQ(n->_flags, 99999);
}

// Releasing a chain queues the destruction of each link; the queue of a
// thread goes with the thread (LeakSanitizer reports it otherwise). When
// the thread has ended, its links are destroyed, their blocks are back in
// the pool and the heap holds no block more than before the thread.
TEST(Fields, AThreadThatReleasesAChainLeavesNothingBehind)
{
    constexpr int kLinks = 10;
    const zuMetaObject* node = tcNode::getClassMetaSafe();
    const int before = node->getInstanceCount();
    auto releaseAChainInAThread = [&] {
        std::thread([&] {
            zuSmartPointer<tcNode> head = tcNode::_instantiateRef();
            tcNode* tail = head;
            for (int i = 0; i < kLinks; ++i) {
                zuSmartPointer<tcNode> next = tcNode::_instantiateRef();
                tail->addChild(next);
                tail = next;
            }
            // The ten links and the head: 11 instances more than before, all alive while `head`
            // holds the chain.
            EXPECT_EQ(node->getInstanceCount(), before + kLinks + 1);
        }).join(); // the chain goes with `head`, then the thread ends
    };
    const zuMemoryPool* pool = zuMemoryPool::getDefaultPool();
    releaseAChainInAThread(); // first uses of the classes and lists
    // Measured after the first thread, since what a first use allocates may stay for good and
    // would look like a leak.
    const size_t blocks = pool->getAllocationCount(), bytes = pool->getAllocatedBytes();
    HeapCount heap;
    // Several threads in turn: something left by each of them would add up against the same
    // starting values.
    for (int thread = 0; thread < 4; ++thread) {
        releaseAChainInAThread();
        EXPECT_EQ(node->getInstanceCount(), before) << "thread " << thread;
        EXPECT_EQ(pool->getAllocationCount(), blocks) << "thread " << thread;
        EXPECT_EQ(pool->getAllocatedBytes(), bytes) << "thread " << thread;
        EXPECT_EQ(heap.live(), 0) << "thread " << thread;
    }
}

TEST(Fields, DeepAlikeOfLongChainsAndCycles)
{
    auto chain = [](int n, int lastFlags) {
        zuSmartPointer<tcNode> head = tcNode::_instantiateRef();
        tcNode* tail = head;
        for (int i = 0; i < n; ++i) {
            zuSmartPointer<tcNode> next = tcNode::_instantiateRef();
            // Only the last link gets `lastFlags`. Chains `a` and `c` thus differ in one value at
            // the far end, 1 against 2, and the comparison must go the whole length to find it.
            next->_flags = i == n - 1 ? lastFlags : i;
            tail->addChild(next);
            tail = next;
        }
        // The list holds a count on the head, so from here on the chain keeps itself alive and
        // must be opened by hand.
        tail->_children->append(head.get()); // and a cycle back to the head
        return head;
    };
    auto a = chain(100000, 1), b = chain(100000, 1), c = chain(100000, 2);
    EXPECT_TRUE(a->isAlikeDeep(b));
    EXPECT_FALSE(a->isAlikeDeep(c));
    // The two heads have different child lists, which is enough for the shallow test to tell them
    // apart.
    EXPECT_FALSE(a->isAlikeShallow(b));
    for (auto* h : {a.get(), b.get(), c.get()}) { // break the cycles
        tcNode* t = h;
        while (t->children()->getCount() && t->children()->get(0) != h) t = t->children()->get(0);
        // `t` is now the last link, whose first child is the head. Emptying its list drops that
        // count, so the chain can go with its pointer; otherwise all three chains would stay in
        // memory.
        t->children()->removeAll();
    }
}

namespace {
// A counter outside the test, because the change callback is a plain function with no argument for
// data of its own.
int changes = 0;
void countChange(zuObject*, zuMetaField*) { ++changes; }
} // namespace

TEST(Fields, TypedHandlesReadAndWriteValues)
{
    auto a = makeAll();
    EXPECT_EQ(tcAllKinds::k_i->get(a), 42);
    EXPECT_EQ(tcAllKinds::k_mode->get<tcMode>(a), kModeB);
    // Any type laid out like the field can be read and written through the handle: here three
    // floats in a row, as in `_v3f`.
    struct V3 {
        float x, y, z;
    };
    V3 v = tcAllKinds::k_v3f->get<V3>(a);
    EXPECT_FLOAT_EQ(v.y, 1.f);
    tcAllKinds::k_v3f->set(a, V3{4.f, 5.f, 6.f});
    EXPECT_FLOAT_EQ(a->_v3f[2], 6.f);
    tcAllKinds::k_d->setChangeCallback(&countChange);
    tcAllKinds::k_d->set(a, 8.5);
    // The callback belongs to the field, which all instances share, so it is taken off again
    // before other tests write `_d`.
    tcAllKinds::k_d->setChangeCallback(nullptr);
    EXPECT_DOUBLE_EQ(a->_d, 8.5);
    EXPECT_EQ(changes, 1);
}

TEST(Fields, CompoundFieldDescribesRecords)
{
    zuSmartPointer<tcRecordField> f = tcRecordField::_instantiateRef();
    EXPECT_EQ(f->getKind(), zuFieldKind::Compound);
    ASSERT_EQ(f->getMemberFieldCount(), 3);
    // The size worked out from the members must equal the compiler's, padding included, or records
    // lying one after another would be read at wrong places.
    EXPECT_EQ(f->computeSize(), sizeof(tcRecord));
    EXPECT_EQ(f->getSize(), sizeof(tcRecord));
    EXPECT_EQ(f->getMemberField("_count")->getOffset(), offsetof(tcRecord, count));
    ReportCatcher reports;
    // A second member named `_count` is refused, and so is a Double at offset 4. Each answers null
    // and makes one report, hence the 2.
    EXPECT_EQ(f->appendMemberField(zuFieldKind::Int, "_count", 0), nullptr);
    EXPECT_EQ(f->appendMemberField(zuFieldKind::Double, "_odd", 4), nullptr);
    EXPECT_EQ(reports.count, 2);

    // Plain bytes, aligned for members of 8 bytes. No constructor or destructor runs on them, so
    // `initRecord` must come before any use and `destroyRecord` after the last.
    alignas(8) unsigned char a[sizeof(tcRecord)], b[sizeof(tcRecord)];
    f->initRecord(a);
    f->initRecord(b);
    auto* ra = reinterpret_cast<tcRecord*>(a);
    auto* rb = reinterpret_cast<tcRecord*>(b);
    EXPECT_STREQ(ra->name.c_str(), "unnamed");
    EXPECT_EQ(ra->count, 4);
    ASSERT_TRUE(ra->node);
    // Each record created a node of its own: different by identity, alike in content.
    EXPECT_FALSE(f->isAlikeRecord(a, b, false)); // two created nodes
    EXPECT_TRUE(f->isAlikeRecord(a, b, true));
    // Held from outside so that the node of `a` can still be looked at once its record is
    // destroyed.
    zuSmartPointer<tcNode> keep = ra->node;
    f->copyRecord(b, a);
    EXPECT_NE(rb->node.get(), keep.get()); // an object created with its owner is not shared by a copy
    EXPECT_TRUE(rb->node->isAlikeDeep(keep));
    // The two are `keep` and the record `a`. The copy in `b` added none, as it made its own node.
    EXPECT_EQ(keep->getRefCount(), 2);
    f->destroyRecord(a);
    f->destroyRecord(b);
    // Destroying record `a` gave back its count, and `keep` is the last holder.
    EXPECT_EQ(keep->getRefCount(), 1);

    zuSmartPointer<zuMetaField> copy = zuAdopt(f->createCopy(kCopyDeep));
    ASSERT_TRUE(copy);
    // The copy keeps the derived class of the field, not just the general one, and all three
    // members with it.
    EXPECT_TRUE(copy->isOfType(tcRecordField::getClassMeta()));
    EXPECT_EQ(static_cast<zuCompoundMetaField*>(copy.get())->getMemberFieldCount(), 3);
    int index = zuCompoundMetaField::appendGlobalMetaField(f);
    EXPECT_EQ(zuCompoundMetaField::getGlobalMetaField(index), f.get());
    // The global list may already hold fields, so the index is compared with the end of the list
    // and not with 0.
    EXPECT_EQ(index, zuCompoundMetaField::getGlobalMetaFieldCount() - 1);
}
