// Weak references: cleared when their object is destroyed, holding no count.
#include "test_classes.h"

#include <zucore/zuWeakPointer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qel::Core;
using namespace tc;

namespace {

TEST(WeakPointer, ClearedWhenTheObjectGoesAndCountsNothing)
{
    zuSmartPointer<tcNode> n = tcNode::_instantiateRef();
    zuWeakPointer<tcNode> a(n.get());
    auto b = std::make_unique<zuWeakPointer<tcNode>>(a);
    zuWeakPointer<tcNode> other;
    other = n.get();
    other = nullptr; // no longer watched
    EXPECT_EQ(n->getRefCount(), 1);
    EXPECT_EQ(b->get(), n.get());
    b.reset(); // a holder that goes first is forgotten
    n = nullptr;
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(other.get(), nullptr);
}

TEST(WeakPointer, SlotRewrittenInPlaceIsWatchedAfterAttach)
{
    zuSmartPointer<tcNode> first = tcNode::_instantiateRef();
    zuSmartPointer<tcNode> second = tcNode::_instantiateRef();
    zuWeakPointer<tcNode> w(first.get());
    // What the core does when it reads or copies the field: writes the slot.
    *reinterpret_cast<zuObject**>(&w) = second.get();
    first = nullptr; // the slot no longer names it: left alone
    EXPECT_EQ(w.get(), second.get());
    w.attach();
    second = nullptr;
    EXPECT_EQ(w.get(), nullptr);
}

} // namespace
