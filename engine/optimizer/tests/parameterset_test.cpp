// Parameter sets: typed fields and kind refusals, field sources, the
// kind-copy rule, the result wrapper and the three constraints.
#include "opt_fixture.h"

namespace optest {
namespace {

using Qel::Core::kFailure;
using Qel::Core::kSuccess;
using Qel::Core::zuFieldKind;
using Qel::Core::zuMemoryRef;
using Qel::Core::zuObject;
using Qel::Core::zuStringRef;
using Qel::Math::zuVec3f;

zuSmartPointer<zuParameterSet> newSet() { return make<zuParameterSet>(); }

// The first write fixes a field's kind: "x" becomes an Int, and later reads or writes as Float
// fail without converting the value.
TEST(ParameterSet, TypedFieldsRefuseAnotherKind)
{
    auto set = newSet();
    EXPECT_EQ(set->getFieldCount(), 0);
    EXPECT_EQ(set->getField(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(set->setFieldValue("x", 1), kSuccess);
    // 7.5 is a marker: finding it unchanged after the failed read shows that a refused read leaves
    // the caller's variable alone.
    float f = 7.5f;
    EXPECT_EQ(set->getFieldValue("x", f), kFailure);
    EXPECT_EQ(f, 7.5f);
    EXPECT_EQ(set->setFieldValue("x", 2.0f), kFailure);
    int i = 0;
    EXPECT_EQ(set->getFieldValue("x", i), kSuccess);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(set->getFieldValue("missing", i), kFailure);
    // Still one field: neither the refused Float write nor the lookup of "missing" added an entry.
    EXPECT_EQ(set->getFieldCount(), 1);

    // Fields of many kinds keep their values while the block grows.
    EXPECT_EQ(set->setFieldValue("b", true), kSuccess);
    EXPECT_EQ(set->setFieldValue("v", zuVec3f(1, 2, 3)), kSuccess);
    EXPECT_EQ(set->setFieldValue("s", zuStringRef("text")), kSuccess);
    // Forty more fields force growth after the bool, vector and string are stored. Reading those
    // three back afterwards shows that their values survive it, and f39 = 39 covers the last one
    // added.
    for (int k = 0; k < 40; ++k) set->setFieldValue(("f" + std::to_string(k)).c_str(), k);
    zuVec3f v;
    zuStringRef s;
    bool b = false;
    EXPECT_EQ(set->getFieldValue("v", v), kSuccess);
    EXPECT_EQ(v, zuVec3f(1, 2, 3));
    EXPECT_EQ(set->getFieldValue("s", s), kSuccess);
    EXPECT_STREQ(s.c_str(), "text");
    EXPECT_EQ(set->getFieldValue("b", b), kSuccess);
    EXPECT_TRUE(b);
    EXPECT_EQ(set->getFieldValue("f39", i), kSuccess);
    EXPECT_EQ(i, 39);
    // Asking with a kind for a name held as another kind gives null. For a name not yet in the set
    // the same call creates the field, which the kind-copy test below relies on.
    EXPECT_EQ(set->getField(zuFieldKind::Float, "x"), nullptr);
}

TEST(ParameterSet, ObjectFieldsHoldAndReleaseReferences)
{
    auto a = make<zuGroup>("a");
    auto b = make<zuGroup>("b");
    // Both groups are made the same way and held by one pointer each, so this count serves as the
    // starting value for `b` as well.
    int base = a->getRefCount();
    {
        auto set = newSet();
        set->setFieldValue("_object", static_cast<zuObject*>(a.get()));
        EXPECT_EQ(a->getRefCount(), base + 1);
        // Overwriting the field must release `a` and take a reference on `b`; the count of `a`
        // falls back to `base` while the set is still alive.
        set->setFieldValue("_object", static_cast<zuObject*>(b.get()));
        EXPECT_EQ(a->getRefCount(), base);
        zuObject* got = nullptr;
        EXPECT_EQ(set->getFieldValue("_object", got), kSuccess);
        EXPECT_EQ(got, b.get());
    }
    // Destroying the set gave back its reference on `b`. It also shows that reading the object
    // into the raw pointer `got` added none, as nothing here would release it.
    EXPECT_EQ(b->getRefCount(), base);
}

TEST(ParameterSet, FieldSourcesCopyBeforeEachCall)
{
    auto source = newSet();
    source->setFieldValue("count", 5);
    source->setFieldValue("name", zuStringRef("n"));
    auto set = newSet();
    // Binds "n" to the field "count" of `source`. The value arrives when resolveFieldSource()
    // runs, so that call has to come before "n" is read.
    EXPECT_EQ(set->setFieldSource("n", "count", source), kSuccess);
    EXPECT_EQ(set->setFieldSource("n", "name", source), kFailure); // bound already
    EXPECT_EQ(set->resolveFieldSource(), kSuccess);
    int n = 0;
    EXPECT_EQ(set->getFieldValue("n", n), kSuccess);
    EXPECT_EQ(n, 5);
    source->setFieldValue("count", 6);
    // A binding stays in place after it is resolved: the changed source value 6 replaces 5 on this
    // second call, with no new setFieldSource().
    set->resolveFieldSource();
    set->getFieldValue("n", n);
    EXPECT_EQ(n, 6);

    // Bindings run in the order of their pooled names: one before the
    // failing binding is copied, one after it is not.
    auto two = newSet();
    // `source` has no field "nothing", so this binding is the one that fails; the binding of "a"
    // is valid by itself.
    two->setFieldSource("z", "nothing", source);
    two->setFieldSource("a", "name", source);
    EXPECT_EQ(two->resolveFieldSource(), kFailure);
    zuStringRef s;
    // The order of pooled strings need not be alphabetical, so the test asks for it instead of
    // assuming it. If "a" sorts first it is copied and reads "n"; if "z" sorts first, resolving
    // stops there and "a" cannot be read.
    bool aFirst = zuStringRef("a") < zuStringRef("z");
    EXPECT_EQ(two->getFieldValue("a", s), aFirst ? kSuccess : kFailure);
    if (aFirst) {
        EXPECT_STREQ(s.c_str(), "n");
    }
}

TEST(ParameterSet, KindCopyDuplicatesMemoryBlocksAndSharesRawPointers)
{
    auto from = newSet();
    auto to = newSet();
    zuMemoryRef<unsigned char> block{};
    block._data = static_cast<unsigned char*>(Qel::Core::zuMemoryPool::getCurrentPool()->allocate(4));
    // Four bytes take in the terminating zero of "abc", which lets the copy be compared as a C
    // string further down.
    std::memcpy(block._data, "abc", 4);
    block._count = 4;
    EXPECT_EQ(from->setFieldValue("m", &block, zuFieldKind::MemoryRef), kSuccess);
    // Freed straight after the write: the set must hold its own copy by now, or the checks below
    // would read released memory. The block goes back to the pool that owns it, found from its
    // address.
    Qel::Core::zuMemoryPool::poolOf(block._data)->free(block._data);
    void* raw = &block;
    // The value of a RawRef field is the pointer itself, so the call gets the address of `raw`,
    // not `raw`.
    from->setFieldValue("r", &raw, zuFieldKind::RawRef);
    from->setFieldValue("i", 3);
    for (const char* name : {"m", "r", "i"}) {
        Qel::Core::zuMetaField* src = from->getField(name);
        // Creates the destination field with the source's kind. This has to come before its
        // address is taken, as adding a field can grow the block that holds the values.
        Qel::Core::zuMetaField* dst = to->getField(src->getKind(), name);
        EXPECT_EQ(
            zuParameterSet::copyFieldValue(dst, to->getValueAddress(dst), src, from->getValueAddress(src)),
            kSuccess)
            << name;
    }
    auto* m1 = static_cast<zuMemoryRef<unsigned char>*>(from->getValueAddress(from->getField("m")));
    auto* m2 = static_cast<zuMemoryRef<unsigned char>*>(to->getValueAddress(to->getField("m")));
    // Different addresses with equal bytes prove a deep copy for MemoryRef, while the RawRef field
    // below must come back as the very same pointer.
    EXPECT_NE(m1->_data, m2->_data);
    EXPECT_STREQ(reinterpret_cast<char*>(m2->_data), "abc");
    void* r2 = nullptr;
    to->getFieldValue("r", &r2, zuFieldKind::RawRef);
    EXPECT_EQ(r2, raw);
    // Different kinds: nothing copied.
    Qel::Core::zuMetaField* i = from->getField("i");
    Qel::Core::zuMetaField* r = to->getField("r");
    EXPECT_EQ(zuParameterSet::copyFieldValue(r, to->getValueAddress(r), i, from->getValueAddress(i)),
              kFailure);
}

TEST(ParameterSet, WrapperAddsSucceedZero)
{
    auto set = newSet();
    {
        zuParameterSetWrapper w(set);
    }
    // Starts at -1 so that a 0 read below can only have come from the set.
    int succeed = -1;
    EXPECT_EQ(set->getFieldValue(zuParameterSet::succeed, succeed), kSuccess);
    EXPECT_EQ(succeed, 0);
    {
        zuParameterSetWrapper w(set);
        // Marks the set as successful, so the field left behind by the wrapper reads 1 instead of
        // the 0 that the untouched wrapper above gave.
        w.succeed();
    }
    set->getFieldValue(zuParameterSet::succeed, succeed);
    EXPECT_EQ(succeed, 1);

    auto plain = newSet();
    EXPECT_TRUE(zuParameterSetWrapper::getErrorMessage(plain).isNull());
    EXPECT_EQ(plain->getFieldValue(zuParameterSet::succeed, succeed), kSuccess); // the getter adds it too
    // `succeed` still held 1 from the set above, so this 0 was really read from `plain`.
    EXPECT_EQ(succeed, 0);
    zuParameterSetWrapper::setErrorMessage(plain, "broken");
    EXPECT_STREQ(zuParameterSetWrapper::getErrorMessage(plain).c_str(), "broken");
}

// One row of the constraint table. `make` and `fill` are functions so that constraint and set are
// built inside the running test, not when the table is. `message` is the full expected text, ""
// when the constraint gives none, and `name` becomes part of the test's name, so it must be unique
// and hold only letters and digits.
struct ConstraintCase {
    const char* name;
    std::function<zuSmartPointer<zuParameterSetConstraint>()> make;
    std::function<void(zuParameterSet*)> fill;
    Qel::Core::zuResult result;
    const char* message;
};
// Found by GoogleTest through overload lookup; it makes a failure show the row's name instead of
// the raw bytes of the struct.
void PrintTo(const ConstraintCase& c, std::ostream* os) { *os << c.name; }

zuSmartPointer<zuParameterSetConstraint> exist(const char* field, zuFieldKind kind = zuFieldKind::None,
                                               Qel::Core::zuMetaObject* ref = nullptr)
{
    auto c = make<zuParameterExist>();
    c->setFieldName(field);
    c->setFieldType(kind);
    c->setReferenceType(ref);
    return c;
}
zuSmartPointer<zuParameterSetConstraint> match(const char* one, const char* two)
{
    auto c = make<zuParameterMatch>();
    c->setFieldOneName(one);
    c->setFieldTwoName(two);
    return c;
}
zuSmartPointer<zuParameterSetConstraint> nonNull(const char* field)
{
    auto c = make<zuParameterNonNull>();
    c->setFieldName(field);
    return c;
}
void withInt(zuParameterSet* s) { s->setFieldValue("x", 1); }
// Offers a null object and an empty string side by side: the non-null check refuses the first and
// accepts the second, and the match check refuses the pair because their kinds differ.
void withNullObject(zuParameterSet* s)
{
    s->setFieldValue("o", static_cast<zuObject*>(nullptr));
    s->setFieldValue("s", zuStringRef(""));
}
void nothing(zuParameterSet*) {}

class Constraint : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(Constraint, AnswersWithItsMessage)
{
    const ConstraintCase& c = GetParam();
    auto set = newSet();
    c.fill(set);
    auto constraint = c.make();
    EXPECT_EQ(constraint->checkParameter(set), c.result);
    // Read after checkParameter(), because the text can depend on the set: "defined as Float and
    // not as Int" names the kind found there.
    EXPECT_STREQ(constraint->getErrorMessage(), c.message);
}

// Absence counts differently per constraint. A match of two missing fields passes, a match with
// one missing fails, and the exist and non-null checks fail on a missing field. Only the exist
// rows and the match with a null name expect a text; the other failures are silent. Kind 99 is no
// known kind and appears as "?".
INSTANTIATE_TEST_SUITE_P(
    Checks, Constraint,
    ::testing::Values(
        ConstraintCase{"ExistNullName", [] { return exist(nullptr); }, withInt, kFailure,
                       "the zuParameterExist constraint has a null field name as input"},
        ConstraintCase{"ExistMissing", [] { return exist("y"); }, withInt, kFailure,
                       "the field y is not defined\n"},
        ConstraintCase{"ExistWrongKind", [] { return exist("x", zuFieldKind::Float); }, withInt, kFailure,
                       "the field x should be defined as Float and not as Int\n"},
        ConstraintCase{
            "ExistBadKind", [] { return exist("x", zuFieldKind(99)); }, withInt, kFailure,
            "the zuParameterExist constraint has a field type which is not an zuMetaField but a ?\n"},
        ConstraintCase{"ExistPasses", [] { return exist("x", zuFieldKind::Int); }, withInt, kSuccess, ""},
        ConstraintCase{"MatchNullName", [] { return match("x", nullptr); }, withInt, kFailure,
                       "the zuParameterMatch constraint should have two non empty field names as input"},
        ConstraintCase{"MatchBothAbsent", [] { return match("p", "q"); }, withInt, kSuccess, ""},
        ConstraintCase{"MatchOneAbsent", [] { return match("x", "q"); }, withInt, kFailure, ""},
        ConstraintCase{"MatchOtherKinds", [] { return match("o", "s"); }, withNullObject, kFailure, ""},
        ConstraintCase{"NonNullMissing", [] { return nonNull("x"); }, nothing, kFailure, ""},
        ConstraintCase{"NonNullInt", [] { return nonNull("x"); }, withInt, kSuccess, ""},
        ConstraintCase{"NonNullNullObject", [] { return nonNull("o"); }, withNullObject, kFailure, ""},
        ConstraintCase{"NonNullEmptyString", [] { return nonNull("s"); }, withNullObject, kSuccess, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Constraint, NullStringFailsNonNull)
{
    auto set = newSet();
    // A default-constructed string is null, unlike the "" in withNullObject(), which passes the
    // same check.
    set->setFieldValue("s", zuStringRef());
    EXPECT_EQ(nonNull("s")->checkParameter(set), kFailure);
}

} // namespace
} // namespace optest
