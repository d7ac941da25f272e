// Identifier kinds: their order and equality, and the sorted pools keyed by
// them (sorted identifiers, elements beside them, the first element stays).
#include "exp_fixture.h"

#include <ostream>

namespace exptest {
namespace {

// Writes the pool as identifier=element pairs in stored order, so one string comparison checks
// both the order and the pairing. The cast is unchecked, so the pool must hold string identifiers
// only.
std::string poolOrder(const impTreePool* pool)
{
    std::string out;
    for (int i = 0; i < pool->getCount(); ++i) {
        // The std::string on the right turns the + into joining text; two plain literals could not
        // be added.
        out += (out.empty() ? "" : " ") +
               std::string(static_cast<zuImpStringId*>(pool->getIdentifier(i))->getString());
        out += "=" + std::string(pool->get(i)->getName());
    }
    return out;
}

TEST(SortedPool, StringIdentifiersSortAndTheFirstElementStays)
{
    auto pool = make<impTreePool>();
    for (const char* name : {"b", "a", "c"})
        pool->insert(make<zuImpGroupBuilder>(name), zuImpMakeStringId(name));
    EXPECT_EQ(poolOrder(pool), "a=a b=b c=c");
    // A second element under an equal identifier is not stored.
    EXPECT_EQ(pool->insert(make<zuImpGroupBuilder>("other"), zuImpMakeStringId("b")), 1);
    // The insert above returned 1, the place of the existing b, and left the pool as it was.
    EXPECT_EQ(pool->getCount(), 3);
    EXPECT_STREQ(pool->get(zuImpMakeStringId("b"))->getName(), "b");
    EXPECT_TRUE(pool->contains(zuImpMakeStringId("c")));
    // An absent identifier gives a negative result. The text ab would belong between a and b, so
    // the search ends inside the pool and not at its edge.
    EXPECT_LT(pool->find(zuImpMakeStringId("ab")), 0);
    EXPECT_EQ(pool->get(zuImpMakeStringId("zz")), nullptr);
    pool->remove(zuImpMakeStringId("zz")); // absent: nothing changes
    EXPECT_EQ(pool->getCount(), 3);
    pool->remove(zuImpMakeStringId("a"));
    EXPECT_EQ(poolOrder(pool), "b=b c=c");
    pool->removeAll();
    EXPECT_EQ(pool->getCount(), 0);
}

TEST(SortedPool, KeysInAnyOrderComeOutSorted)
{
    auto pool = make<impIntObjectPool>();
    // Unsorted, with a negative key, and with 5 and -3 given twice.
    const int keys[] = {5, -3, 9, 0, 5, -3, 7};
    for (int k : keys) {
        auto id = make<zuImpIntId>();
        id->setValue(k);
        auto value = make<Qel::Utils::zuIntObject>();
        // Marks a repeated key: the first 5 carries 50 and the second 51. If a later element
        // replaced the first, the check below would see the 51. The pool has to be asked before
        // the insert.
        value->setValue(k * 10 + (pool->contains(id) ? 1 : 0));
        pool->insert(value, id);
    }
    // Seven inserts with two repeated keys leave five entries.
    ASSERT_EQ(pool->getCount(), 5);
    const int sorted[] = {-3, 0, 5, 7, 9};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<zuImpIntId*>(pool->getIdentifier(i))->getValue(), sorted[i]);
        EXPECT_EQ(pool->get(i)->getValue(), sorted[i] * 10); // the first element under the key
    }
}

// One comparison case: two identifiers and the expected three-way result.
struct CompareCase {
    const char* name;
    // A function instead of a ready object, so the identifiers are made when the test runs and not
    // while the static table is being initialised.
    zuSmartPointer<zuImpId> (*a)();
    zuSmartPointer<zuImpId> (*b)();
    // Compared exactly, so the comparison has to return -1, 0 or 1 and not just any negative or
    // positive number.
    int expected;
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

zuSmartPointer<zuImpId> text(const char* t) { return zuImpMakeStringId(t); }
zuSmartPointer<zuImpId> colour(float r, float g, float b, float a)
{
    auto id = make<zuImpColorId>();
    id->setColor(Qel::Math::zuVec4f(r, g, b, a));
    return id;
}
zuSmartPointer<zuImpId> instance(int n)
{
    auto id = make<zuImpGeometryInstanceId>();
    id->setInstanceId(n);
    return id;
}
// Builds the same identifier class as instance(), but fills in the geometry key instead of the
// number. The address is only a value to compare; no object needs to exist there.
zuSmartPointer<zuImpId> geometry(uintptr_t address, int time, bool negative)
{
    auto id = make<zuImpGeometryInstanceId>();
    id->setGeometry(reinterpret_cast<void*>(address), time, negative);
    return id;
}
zuSmartPointer<zuImpId> pointer(uintptr_t address)
{
    auto id = make<zuImpPointerId>();
    id->setPointer(reinterpret_cast<void*>(address));
    return id;
}
zuSmartPointer<zuImpId> mip(float k, int l)
{
    auto id = make<zuImpMipMapKLId>();
    id->setKL(k, l);
    return id;
}
zuSmartPointer<zuImpId> real(double v)
{
    auto id = make<zuImpDoubleId>();
    id->setValue(v);
    return id;
}

// Addresses that agree in their low 32 bits.
constexpr uintptr_t kLow = 0x0000000100001000ull;
// Both end in 0x00001000 and differ only above bit 31, so a comparison cut down to 32 bits would
// take them for equal. This needs a 64-bit uintptr_t.
constexpr uintptr_t kHigh = 0x0000000200001000ull;

// Several cases let the less important fields point the other way. ColourByGreen expects less
// although its blue and alpha are greater, GeometryByFullAddress lets the address beat a time of 0
// against 9, and MipMapByL ignores k. TextHighByteIsGreater needs bytes read as unsigned: 0xe9 is
// 233 and above z at 122, while as a signed char it would be negative.
const CompareCase kCompareCases[] = {
    {"TextLess", [] { return text("a"); }, [] { return text("b"); }, -1},
    {"TextPrefixIsLess", [] { return text("ab"); }, [] { return text("abc"); }, -1},
    {"TextHighByteIsGreater", [] { return text("\xe9"); }, [] { return text("z"); }, 1},
    {"TextEqual", [] { return text("tree"); }, [] { return text("tree"); }, 0},
    {"ColourEqual", [] { return colour(1, .5f, 0, 1); }, [] { return colour(1, .5f, 0, 1); }, 0},
    {"ColourByGreen", [] { return colour(1, .4f, 9, 9); }, [] { return colour(1, .5f, 0, 0); }, -1},
    {"ColourByAlpha", [] { return colour(1, 1, 1, 1); }, [] { return colour(1, 1, 1, .5f); }, 1},
    {"PointerFullWidth", [] { return pointer(kLow); }, [] { return pointer(kHigh); }, -1},
    {"PointerFullWidthEqual", [] { return pointer(kHigh); }, [] { return pointer(kHigh); }, 0},
    {"InstanceByNumber", [] { return instance(3); }, [] { return instance(4); }, -1},
    {"GeometryKeySortsBeforeInstance", [] { return geometry(kLow, 0, false); }, [] { return instance(3); },
     -1},
    {"InstanceAfterGeometryKey", [] { return instance(3); }, [] { return geometry(kLow, 0, false); }, 1},
    {"GeometryByFullAddress", [] { return geometry(kHigh, 0, false); },
     [] { return geometry(kLow, 9, true); }, 1},
    {"GeometryByTime", [] { return geometry(kLow, 1, true); }, [] { return geometry(kLow, 2, false); }, -1},
    {"GeometryBySign", [] { return geometry(kLow, 1, false); }, [] { return geometry(kLow, 1, true); }, -1},
    {"GeometryEqual", [] { return geometry(kLow, 1, true); }, [] { return geometry(kLow, 1, true); }, 0},
    {"MipMapByL", [] { return mip(9.f, 1); }, [] { return mip(0.f, 2); }, -1},
    {"MipMapByK", [] { return mip(0.5f, 2); }, [] { return mip(0.25f, 2); }, 1},
    {"Double", [] { return real(-1.5); }, [] { return real(-1.25); }, -1},
};

class IdentifierOrder : public ::testing::TestWithParam<CompareCase> {};

TEST_P(IdentifierOrder, ThreeWay)
{
    const CompareCase& c = GetParam();
    zuSmartPointer<zuImpId> a = c.a(), b = c.b();
    EXPECT_EQ(zuImpCompareIds(a, b), c.expected);
}

// The case name is used as the test name, so names in the table must be unique and hold only
// letters and digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, IdentifierOrder, ::testing::ValuesIn(kCompareCases),
                         [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

// Carries the full-width comparison over to the pool: if the two addresses counted as equal, the
// second insert would be dropped and the lookup would return low.
TEST(SortedPool, PointersThatShareTheirLow32BitsStayApart)
{
    auto pool = make<impTreePool>();
    pool->insert(make<zuImpEmptyObjectBuilder>("low"), static_cast<zuImpId*>(pointer(kLow).get()));
    pool->insert(make<zuImpEmptyObjectBuilder>("high"), static_cast<zuImpId*>(pointer(kHigh).get()));
    ASSERT_EQ(pool->getCount(), 2);
    EXPECT_STREQ(pool->get(pointer(kHigh))->getName(), "high");
}

} // namespace
} // namespace exptest
