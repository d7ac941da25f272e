#include "f1book/node_pool.h"

#include <win/huge_pages.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace f1book {

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kHugePage = win::kHugePageBytes;

std::uintptr_t roundUp(std::uintptr_t n, std::size_t boundary)
{
    return (n + boundary - 1) & ~(boundary - 1);
}
} // namespace

void NodePool::FreeBlock::operator()(void* memory) const noexcept { std::free(memory); }

void NodePool::addBlock()
{
    const std::size_t nodes = blockSize_ == 0 ? kNodesPerBlock : std::min(blockSize_ * 2, kMaxNodesPerBlock);
    const std::size_t bytes = nodeBytes_ * nodes;
    const bool huge = bytes >= kHugePage;
    const std::size_t rounded = huge ? roundUp(bytes, kHugePage) : bytes;
    // A huge page's worth of slack lets the nodes start on its boundary.
    std::unique_ptr<void, FreeBlock> memory(std::malloc(huge ? rounded + kHugePage : bytes));
    if (!memory) throw std::bad_alloc();
    auto* start = static_cast<std::byte*>(memory.get());
    if (huge) {
        start = reinterpret_cast<std::byte*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
        win::AdviseHugePages(start, rounded);
    }
    blocks_.push_back(std::move(memory));
    nodes_ = start;
    blockSize_ = nodes;
    carved_ = 0;
}

void* NodePool::allocate(std::size_t bytes)
{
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
    blockSize_ = 0;
    carved_ = 0;
}

} // namespace f1book
