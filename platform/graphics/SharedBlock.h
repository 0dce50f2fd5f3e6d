#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

template <typename T> class SharedBlockPtr;

// Memory that copies of a picture share, with the count of its holders: the
// base of what a SharedBlockPtr holds, deleted through it by the last holder.
class SharedBlock {
  public:
    SharedBlock() = default;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    virtual ~SharedBlock() = default;

  private:
    template <typename T> friend class SharedBlockPtr;
    std::atomic<std::size_t> Holders{1};
};

// A counted hold on a T derived from SharedBlock, kept as std::shared_ptr
// keeps one, except that Alone() acquires: a holder that finds itself the
// only one has seen everything the others did with the block before they let
// it go, on whatever thread, and may write it in place. std::shared_ptr reads
// its count unordered, so a write after use_count() == 1 would race with the
// reads of a holder that has just let go on another thread. Holds of one
// block may be taken and let go on different threads; each SharedBlockPtr
// itself is used by one thread at a time.
//
// T need only be declared where a SharedBlockPtr is copied, moved or
// destroyed; it must be complete where one is made or its block reached.
template <typename T> class SharedBlockPtr {
  public:
    SharedBlockPtr() = default;
    // The first hold of a block just made with new.
    explicit SharedBlockPtr(T* Made) noexcept : Block(Made) {}
    SharedBlockPtr(const SharedBlockPtr& Other) noexcept : Block(Other.Block) {
        if (Block != nullptr)
            Block->Holders.fetch_add(1, std::memory_order_relaxed);
    }
    SharedBlockPtr(SharedBlockPtr&& Other) noexcept : Block(std::exchange(Other.Block, nullptr)) {}
    SharedBlockPtr& operator=(SharedBlockPtr Other) noexcept {
        std::swap(Block, Other.Block);
        return *this;
    }
    // Lets the block go: the release makes this holder's use of it happen
    // before whatever a holder that then finds itself alone does, and before
    // the delete.
    ~SharedBlockPtr() {
        if (Block != nullptr && Block->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete Block;
    }
    void reset() noexcept { *this = SharedBlockPtr(); }

    explicit operator bool() const { return Block != nullptr; }
    bool operator==(const SharedBlockPtr& Other) const { return Block == Other.Block; }
    // Whether this is the only hold on the block; false without one.
    bool Alone() const { return Block != nullptr && Block->Holders.load(std::memory_order_acquire) == 1; }
    T& operator*() const { return static_cast<T&>(*Block); }
    T* operator->() const { return static_cast<T*>(Block); }

  private:
    SharedBlock* Block = nullptr;
};

// A new T made of args, with its first hold.
template <typename T, typename... Args> SharedBlockPtr<T> MakeSharedBlock(Args&&... Values) {
    return SharedBlockPtr<T>(new T(std::forward<Args>(Values)...));
}
