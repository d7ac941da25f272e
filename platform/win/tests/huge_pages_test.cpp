// Room for large Qt arrays made of huge pages: the items start at a huge
// page and the room holds every item asked for without moving.
#include <win/huge_pages.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>

namespace {

std::uintptr_t pastHugePage(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % win::HugePageBytes();
}

TEST(HugePageArray, ALargeListStartsAtAHugePageAndTakesItsItemsInPlace)
{
    constexpr qsizetype kItems = 300000; // about 7 MiB of texts
    QStringList list(win::HugePageArray<QString>(kItems));
    const QString* first = list.constData();
    EXPECT_LT(pastHugePage(first), sizeof(QString));
    for (qsizetype i = 0; i < kItems; ++i) list << QString::number(i);
    EXPECT_EQ(list.constData(), first);
    EXPECT_EQ(list.size(), kItems);
    EXPECT_EQ(list[123456], "123456");
    // A copy changed is a list of its own.
    QStringList copy = list;
    copy.append(QStringLiteral("more"));
    EXPECT_EQ(list.size(), kItems);
    EXPECT_EQ(copy.size(), kItems + 1);
    EXPECT_EQ(copy[kItems - 1], QString::number(kItems - 1));
}

TEST(HugePageArray, TextRoomStartsAtAHugePageAndSmallRoomIsPlain)
{
    constexpr qsizetype kChars = qsizetype(3) << 20;
    QString::DataPointer block = win::HugePageArray<char16_t>(kChars);
    ASSERT_TRUE(block.d_ptr());
    EXPECT_EQ(pastHugePage(block.data()), 0u);
    EXPECT_GE(block.freeSpaceAtEnd(), kChars);
    block.data()[kChars - 1] = u'z'; // the last character asked for is there
    EXPECT_EQ(block.data()[kChars - 1], u'z');

    QArrayDataPointer<int> small = win::HugePageArray<int>(10);
    ASSERT_TRUE(small.d_ptr());
    EXPECT_EQ(small.freeSpaceAtBegin(), 0);
    EXPECT_GE(small.freeSpaceAtEnd(), 10);
}

} // namespace
