#include "f1book/node_pool.h"

#include <algorithm>

namespace f1book {

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
}

void* NodePool::allocate(std::size_t bytes)
{
    if (nodeBytes_ == 0) nodeBytes_ = (std::max(bytes, sizeof(FreeNode)) + kAlign - 1) / kAlign * kAlign;
    if (bytes > nodeBytes_) return ::operator new(bytes);
    ++live_;
    if (free_) {
        FreeNode* node = free_;
        free_ = node->next;
        return node;
    }
    if (carved_ == kNodesPerBlock) {
        try {
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(nodeBytes_ * kNodesPerBlock));
        } catch (...) {
            --live_;
            throw;
        }
        carved_ = 0;
    }
    return blocks_.back().get() + nodeBytes_ * carved_++;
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
    carved_ = kNodesPerBlock;
}

} // namespace f1book
