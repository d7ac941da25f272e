/*
 * Checks the two property containers against each other's rules: the simple one keeps insertion
 * order and allows equal keys, the hashed one keeps its keys sorted and unique. Small builders
 * make string keys and properties, and keys() joins the stored keys into one string, so that order
 * and content are compared at once. The last test writes a disordered hashed list to memory and
 * reads it back to see the order restored.
 */
#include "sg_test.h"

namespace sgtest {
namespace {

zuSmartPointer<zuStringKey> key(const char* text)
{
    auto k = make<zuStringKey>();
    k->setValue(text);
    return k;
}

zuSmartPointer<zuProperty> property(const char* k, const char* v)
{
    auto p = make<zuProperty>();
    p->setKey(key(k));
    auto value = make<zuStringValue>();
    value->setValue(v);
    p->setValue(value);
    return p;
}

std::string keys(zuUserInfo* info)
{
    std::string s;
    for (int i = 0; i < info->getPropertyCount(); ++i)
        s += static_cast<zuStringKey*>(info->getProperty(i)->getKey())->getValue();
    return s;
}

// Gives null for a missing property, so a failed lookup shows up as a failed string comparison and
// not as a crash.
const char* valueOf(zuProperty* p)
{
    return p ? static_cast<zuStringValue*>(p->getValue())->getValue() : nullptr;
}

TEST(UserInfo, SimpleKeepsInsertionOrderAndFindsTheFirstAlikeKey)
{
    auto info = make<zuSimpleUserInfo>();
    // The first element names its type so that the range can be deduced; the other braces are then
    // converted to the same pair.
    for (auto [k, v] : {std::pair{"b", "1"}, {"a", "2"}, {"b", "3"}})
        EXPECT_EQ(info->insertProperty(property(k, v)), Qel::Core::kSuccess);
    EXPECT_EQ(keys(info), "bab");
    EXPECT_STREQ(valueOf(info->getProperty(key("b"))), "1");
    EXPECT_EQ(info->getProperty(key("z")), nullptr);
    // The first of the two b entries goes, which turns "bab" into "ab" and lets the next lookup
    // find the value 3.
    EXPECT_EQ(info->removeProperty(key("b")), Qel::Core::kSuccess);
    EXPECT_EQ(keys(info), "ab");
    EXPECT_STREQ(valueOf(info->getProperty(key("b"))), "3");
    EXPECT_EQ(info->removeProperty(key("z")), Qel::Core::kFailure);
    EXPECT_EQ(info->insertProperty(nullptr), Qel::Core::kFailure);
}

TEST(UserInfo, HashedKeepsKeysSortedAndUnique)
{
    auto info = make<zuHashedUserInfo>();
    for (const char* k : {"b", "a", "c"})
        EXPECT_EQ(info->insertProperty(property(k, k)), Qel::Core::kSuccess);
    EXPECT_EQ(keys(info), "abc");
    // A refused duplicate must not touch the stored property, whose value is still "b" below.
    EXPECT_EQ(info->insertProperty(property("b", "again")), Qel::Core::kFailure);
    EXPECT_EQ(info->getPropertyCount(), 3);
    EXPECT_STREQ(valueOf(info->getProperty(key("b"))), "b");
    // "bb" begins with a stored key and would sort between b and c, but only an equal key counts
    // as found.
    EXPECT_EQ(info->getProperty(key("bb")), nullptr);
    EXPECT_EQ(keys(info), "abc");
    EXPECT_EQ(info->removeProperty(key("a")), Qel::Core::kSuccess);
    EXPECT_EQ(info->removeProperty(key("a")), Qel::Core::kFailure);
    EXPECT_EQ(keys(info), "bc");
    // Unsigned byte order: a high byte sorts after ASCII.
    EXPECT_EQ(info->insertProperty(property("\xC3\xA9", "e-acute")), Qel::Core::kSuccess);
    // 0x42 for B sorts before 0x62 for b. With signed bytes 0xC3 would be negative and come first.
    EXPECT_EQ(info->insertProperty(property("B", "upper")), Qel::Core::kSuccess);
    EXPECT_EQ(keys(info), "Bbc\xC3\xA9");
    auto keyless = make<zuProperty>();
    EXPECT_EQ(info->insertProperty(keyless), Qel::Core::kFailure);
}

TEST(UserInfo, StringKeysCompareByClassAndBytes)
{
    auto a = key("a"), b = key("b");
    EXPECT_LT(a->compare(b), 0);
    EXPECT_GT(b->compare(a), 0);
    EXPECT_EQ(a->compare(key("a")), 0);
    EXPECT_TRUE(a->isHashableWith(b));
    EXPECT_FALSE(a->isHashableWith(nullptr));
}

TEST(UserInfo, HashedListReadFromAFileIsPutInOrder)
{
    auto info = make<zuHashedUserInfo>("info");
    for (const char* k : {"a", "b", "c"}) info->insertProperty(property(k, k));
    // As a file might hold it: out of order.
    zuSmartPointer<zuProperty> first = info->getProperty(0);
    // Working on the list directly bypasses insertProperty and its sorting, leaving b, c, a. The
    // smart pointer above keeps the property alive while it is in no list.
    info->getPropertyList()->remove(0);
    info->getPropertyList()->append(first);
    info->appendChild(make<zuNode>("child"));

    auto out = make<Qel::Core::zuZUBFile>();
    out->addObject(info);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1);
    auto in = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << in->getLastError();
    auto* back = zuHashedUserInfo::dynamicCast(in->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(keys(back), "abc");
    EXPECT_STREQ(valueOf(back->getProperty(key("a"))), "a");
    // Children must come back with their parent link, not just the properties.
    EXPECT_EQ(back->getChild(0)->getParent(0), back);
}

} // namespace
} // namespace sgtest
