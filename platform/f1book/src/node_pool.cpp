/*
 * Hands out equal-sized nodes carved in order from malloc'd blocks; returned nodes form a linked
 * list threaded through their own memory. Allocation takes a returned node first, then the next
 * uncarved one, then a new block. releaseIfUnused frees the blocks together, only when no pooled
 * node is live.
 */
#include "f1book/node_pool.h"

#include <zucore/zuHugePages.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace f1book {

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
using Qel::Core::kHugePageBytes;
} // namespace

void NodePool::FreeBlock::operator()(void* memory) const noexcept { std::free(memory); }

void NodePool::addBlock()
{
    const std::size_t nodes = blockSize_ == 0 ? kNodesPerBlock : std::min(blockSize_ * 2, kMaxNodesPerBlock);
    const std::size_t bytes = nodeBytes_ * nodes;
    const bool huge = bytes >= kHugePageBytes;
    // A huge page's worth of slack lets the nodes start on its boundary.
    std::unique_ptr<void, FreeBlock> memory(
        std::malloc(huge ? Qel::Core::zuWholeHugePages(bytes) + kHugePageBytes : bytes));
    if (!memory) throw std::bad_alloc();
    auto* start = static_cast<std::byte*>(memory.get());
    if (huge) start = static_cast<std::byte*>(Qel::Core::zuHugePageRoom(start, bytes));
    blocks_.push_back(std::move(memory));
    nodes_ = start;
    blockSize_ = nodes;
    carved_ = 0;
}

void* NodePool::allocate(std::size_t bytes)
{
    // The first request fixes the node size, rounded up so that neighbouring nodes stay aligned:
    // with kAlign 16, 40 bytes become 48.
    if (nodeBytes_ == 0) nodeBytes_ = (std::max(bytes, sizeof(FreeNode)) + kAlign - 1) / kAlign * kAlign;
    if (bytes > nodeBytes_) return ::operator new(bytes);
    if (free_) {
        FreeNode* node = free_;
        free_ = node->next;
        ++live_;
        return node;
    }
    if (carved_ == blockSize_) addBlock();
    ++live_;
    return nodes_ + nodeBytes_ * carved_++;
}

void NodePool::deallocate(void* node, std::size_t bytes) noexcept
{
    // `bytes` must be the size given to allocate: it alone tells an oversized node, never counted
    // in live_, from a pooled one.
    if (bytes > nodeBytes_) {
        ::operator delete(node);
        return;
    }
    auto* f = static_cast<FreeNode*>(node);
    f->next = free_;
    free_ = f;
    --live_;
}

void NodePool::releaseIfUnused() noexcept
{
    if (live_ != 0) return;
    free_ = nullptr;
    blocks_.clear();
    nodes_ = nullptr;
    // Equal to carved_ again, so the next allocate starts a new block.
    blockSize_ = 0;
    carved_ = 0;
}

} // namespace f1book
