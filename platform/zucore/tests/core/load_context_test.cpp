// One context per load: what it read is kept once by its canonical location
// and counted against its budget, what it made of it is found again, its
// cancel is seen, and it is in use on its thread, with its budget, while its
// use lasts.
#include "test_classes.h"

#include <zucore/zuLoadContext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

using namespace Qel::Core;
using namespace tc;

namespace {

constexpr uint64_t kContextMiB = zuLoadBudget::kBytesPerMiB;

zuLoadContext::Read contextReadOf(const std::string& bytes)
{
    zuLoadContext::Read read;
    read.ok = true;
    read.bytes = bytes;
    return read;
}

TEST(LoadContext, KeepsTheFirstOutcomeOfALocationUnderItsCanonicalForm)
{
    zuLoadContext load(kContextMiB, "the setting x");
    EXPECT_EQ(load.findRead("/m/a.kmz"), nullptr);
    load.keepRead("/m/./b/../a.kmz", contextReadOf("first"));
    const auto again = load.keepRead("/m/a.kmz", contextReadOf("second"));
    ASSERT_NE(load.findRead("/m/a.kmz"), nullptr);
    EXPECT_EQ(load.findRead("/m/a.kmz")->bytes, "first");
    EXPECT_EQ(again->bytes, "first") << "a location is read once per load";

    zuLoadContext::Read missing;
    missing.whyNot = "\"http://h/x.png\" cannot be read";
    load.keepRead("http://h/x.png", missing);
    ASSERT_NE(load.findRead("http://h/x.png"), nullptr);
    EXPECT_FALSE(load.findRead("http://h/x.png")->ok) << "a failure is kept as well";
}

TEST(LoadContext, WhatItKeepsCountsAgainstItsBudgetUntilItIsLetGo)
{
    zuLoadContext load(kContextMiB, "the setting x");
    load.keepRead("/m/a.kmz", contextReadOf(std::string(1000, 'a')));
    EXPECT_EQ(load.budget().count(zuLoadBudget::kFileBytes), 1000u);
    load.forgetReads();
    EXPECT_EQ(load.budget().count(zuLoadBudget::kFileBytes), 0u);
    EXPECT_EQ(load.findRead("/m/a.kmz"), nullptr);

    // Bytes beyond the budget are answered, not kept, and the load stops.
    zuLoadContext small(100, "the setting x");
    const auto answered = small.keepRead("/m/big.kmz", contextReadOf(std::string(1000, 'b')));
    EXPECT_EQ(answered->bytes.size(), 1000u);
    EXPECT_EQ(small.findRead("/m/big.kmz"), nullptr);
    EXPECT_TRUE(small.stopped());
    EXPECT_EQ(small.budget().count(zuLoadBudget::kFileBytes), 0u);
}

TEST(LoadContext, FindsTheObjectsItMadeByKindAndLocation)
{
    registerTestClasses();
    zuLoadContext load(kContextMiB);
    zuSmartPointer<tcNode> node = zuAdopt(tcNode::_instantiate());
    load.keepObject(zuLoadContext::kZubFile, "/m/a.zub", node);
    EXPECT_EQ(load.findObject(zuLoadContext::kZubFile, "/m/x/../a.zub"), node.get());
    EXPECT_EQ(load.findObject(zuLoadContext::kImage, "/m/a.zub"), nullptr) << "each kind apart";
    EXPECT_EQ(node->getRefCount(), 2) << "kept while the load lasts";
    load.forgetReads();
    EXPECT_EQ(node->getRefCount(), 1);
}

TEST(LoadContext, SeesItsCancelAndItsBudgetsRefusal)
{
    std::atomic<bool> cancel{false};
    zuLoadContext load(10);
    EXPECT_FALSE(load.canceled()) << "without a flag nothing cancels it";
    load.setCancelFlag(&cancel);
    EXPECT_FALSE(load.stopped());
    cancel = true;
    EXPECT_TRUE(load.canceled());
    EXPECT_TRUE(load.stopped());

    zuLoadContext refused(10);
    EXPECT_FALSE(refused.budget().take(zuLoadBudget::kGeometryBytes, 11));
    EXPECT_TRUE(refused.stopped());
    EXPECT_FALSE(refused.canceled());
}

TEST(LoadContext, IsInUseWithItsBudgetWhileItsUseLasts)
{
    zuLoadContext outer(kContextMiB), inner(kContextMiB);
    EXPECT_EQ(zuLoadContext::current(), nullptr);
    {
        zuLoadContext::Use useOuter(&outer);
        {
            zuLoadContext::Use useInner(&inner);
            EXPECT_EQ(zuLoadContext::current(), &inner);
            EXPECT_EQ(zuLoadBudget::current(), &inner.budget());
        }
        EXPECT_EQ(zuLoadContext::current(), &outer);
        EXPECT_EQ(zuLoadBudget::current(), &outer.budget());
    }
    EXPECT_EQ(zuLoadContext::current(), nullptr);
    EXPECT_EQ(zuLoadBudget::current(), nullptr);
}

TEST(LoadContext, TakesItsOriginAsTheOneRuleResolvesIt)
{
    zuLoadContext load(kContextMiB);
    load.setOrigin("http://h:8080/m/a%20b/duck.dae");
    EXPECT_EQ(load.originLocation(), "http://h:8080/m/a%20b/duck.dae");
    EXPECT_TRUE(load.origin().isWeb());
    EXPECT_EQ(load.origin().location, "http://h:8080/m/a%20b/duck.dae");
    load.setOrigin("/m/./x/../duck.dae");
    EXPECT_TRUE(load.origin().isLocal());
    EXPECT_EQ(load.origin().location, "/m/duck.dae");
}

} // namespace
