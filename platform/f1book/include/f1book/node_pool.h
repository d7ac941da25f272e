// Memory for the nodes of a node-based container (a std::map) taken from
// blocks of many nodes: filling a container with many entries costs a few
// allocations instead of one per entry. Each block holds twice the nodes of
// the one before, up to a bound; a block of a huge page or more starts on a
// huge-page boundary and asks for huge pages, so that the first touch of a
// large sheet's rows costs a fault per 2 MiB rather than per 4 KiB page.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace f1book {

// Nodes of one size, from blocks of kNodesPerBlock, then twice as many a
// block up to kMaxNodesPerBlock. The blocks are freed when every node is
// back (releaseIfUnused) or with the pool.
class NodePool {
public:
    static constexpr std::size_t kNodesPerBlock = 1024;
    static constexpr std::size_t kMaxNodesPerBlock = std::size_t(1) << 16;

    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    void* allocate(std::size_t bytes);
    void deallocate(void* node, std::size_t bytes) noexcept;
    // Frees the blocks when no node is in use.
    void releaseIfUnused() noexcept;
    std::size_t blockCount() const { return blocks_.size(); }

private:
    struct FreeNode {
        FreeNode* next;
    };
    std::size_t nodeBytes_ = 0; // the size of the first node asked for; other sizes go to the heap
    struct FreeBlock {
        void operator()(void* memory) const noexcept;
    };
    // The next block, twice the last up to the bound; its nodes start on an
    // aligned place (a huge-page boundary when it is large).
    void addBlock();

    FreeNode* free_ = nullptr;
    std::size_t carved_ = 0;    // nodes taken from the last block
    std::size_t blockSize_ = 0; // nodes of the last block
    std::size_t live_ = 0;
    std::vector<std::unique_ptr<void, FreeBlock>> blocks_; // as allocated
    std::byte* nodes_ = nullptr;                           // the first node of the last block
};

// The allocator of a container whose nodes come from a NodePool (not owned;
// it outlives the container).
template <typename T> class NodePoolAllocator {
public:
    using value_type = T;

    explicit NodePoolAllocator(NodePool& pool) noexcept : pool_(&pool) {}
    template <typename U> NodePoolAllocator(const NodePoolAllocator<U>& other) noexcept : pool_(other.pool_)
    {}

    T* allocate(std::size_t n)
    {
        if (n == 1) return static_cast<T*>(pool_->allocate(sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1)
            pool_->deallocate(p, sizeof(T));
        else
            ::operator delete(p);
    }
    template <typename U> bool operator==(const NodePoolAllocator<U>& other) const noexcept
    {
        return pool_ == other.pool_;
    }

private:
    template <typename U> friend class NodePoolAllocator;
    NodePool* pool_;
};

} // namespace f1book
