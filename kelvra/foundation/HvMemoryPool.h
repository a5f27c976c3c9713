// HvMemoryPool<T>: per-type pooled allocator for high-churn objects (game
// messages, typed values, playback records).
//
// Rules:
// - Elements live in blocks of elementsPerBlock default-constructed T. A block
//   is never given back while the pool lives: the pool only grows, by whole
//   blocks, and each growth writes one line to the memory log when it is on:
//   "HvMemoryPool::ExtendPool <name> to <block count> = <used virtual bytes>".
// - The constructor makes the first blocks (initialBlocks). Alloc takes the
//   head of the free list, first adding blocksPerGrowth blocks when the list is
//   empty; it returns null only when no block could be allocated. Objects are
//   constructed once, with their block: Alloc hands out a recycled object as it
//   was left, and callers reset the fields they use.
// - Release puts an element back at the head of the free list. Null is ignored;
//   releasing an element that is already free is refused (it would link the free
//   list into a loop) and reported to the debug log.
// - ExtendPool pushes a new block's elements in array order, so the block's last
//   element is at the head and the first Alloc after a growth returns it.
// - The free-list link is a pointer kept in each element's slot beside the T
//   (slots are pointer-aligned, so 64-bit pointers fit); while the element is
//   in use the same word marks it as handed out alone or taken from a run.
//   Pooled types need no link member of their own.
// - Runs, for owners that take many elements and give them all back at once (a
//   parsed XML document's tags): a Run takes whole blocks, hands out their
//   elements in array order, and ReleaseRun gives the blocks back whole, without
//   touching their elements. An element taken from a run belongs to it until
//   then: Release refuses it quietly (the run gives it back). Blocks given back
//   so are lent again whole first; Alloc threads one into the free list only
//   when the list is empty. Elements of a run come back as the run left them,
//   like any other.
// Not thread-safe: pools are used from the main thread.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class HvMemoryPoolLog {
protected:
    static void Growth(const HvString& name, int32_t blockCount);
    static void FreeElementReleased(const HvString& name);
};

// Whole blocks of a pool lent to one owner (see the rules above). Empty when
// built and after the pool's ReleaseRun; the pool must outlive it.
class HvMemoryPoolRun {
public:
    HvMemoryPoolRun() : blocks_(16, kHvArrayDeferStorage) {}
    HvMemoryPoolRun(const HvMemoryPoolRun&) = delete;
    HvMemoryPoolRun& operator=(const HvMemoryPoolRun&) = delete;
    // Elements handed out, and blocks held.
    int32_t Taken() const { return taken_; }
    int32_t BlockCount() const { return blocks_.Count(); }
    void Swap(HvMemoryPoolRun& other) noexcept
    {
        std::swap(next_, other.next_);
        std::swap(end_, other.end_);
        std::swap(taken_, other.taken_);
        std::swap(blocks_, other.blocks_);
    }

private:
    template <class>
    friend class HvMemoryPool;
    void* next_ = nullptr; // the next slot of the last block, and its end
    void* end_ = nullptr;
    int32_t taken_ = 0;
    HvArray<int32_t> blocks_; // indexes into the pool's blocks
};

template <class T>
class HvMemoryPool : private HvMemoryPoolLog {
    // A slot is the element followed by one word, its state. Class types are a
    // base of the slot, so a T* converts back to its slot by static_cast. The
    // word holds kInUse (handed out alone), kInRun (taken from a run), or, for
    // a free element (on the free list or in a spare block), the next free slot
    // or 0: slots are word-aligned, so a link never reads as either mark. One
    // word instead of a link and a flag keeps a slot 8 bytes smaller.
    static constexpr uintptr_t kInUse = 1, kInRun = 2;
    struct ClassSlot : T {
        uintptr_t poolWord = 0;
    };
    struct PlainSlot {
        T element{};
        uintptr_t poolWord = 0;
    };
    static constexpr bool kClass = std::is_class_v<T> && !std::is_final_v<T>;
    using Slot = std::conditional_t<kClass, ClassSlot, PlainSlot>;

    static_assert(alignof(Slot) >= 4, "a link must not read as kInUse or kInRun");
    // The next free slot of a free slot.
    static Slot* Next(const Slot* s) { return reinterpret_cast<Slot*>(s->poolWord); }

    static T* ElementOf(Slot* s)
    {
        if constexpr (kClass) return static_cast<T*>(s);
        else return &s->element;
    }
    static Slot* SlotOf(T* e)
    {
        if constexpr (kClass) return static_cast<Slot*>(e);
        else return reinterpret_cast<Slot*>(e); // the element is the first member
    }

public:
    using Run = HvMemoryPoolRun;

    HvMemoryPool(const char* name, int32_t elementsPerBlock, int32_t blocksPerGrowth = 1, int32_t initialBlocks = 1)
        : elementsPerBlock_(elementsPerBlock < 1 ? 1 : elementsPerBlock),
          blocksPerGrowth_(blocksPerGrowth < 1 ? 1 : blocksPerGrowth), blocks_(0), name_(name)
    {
        if (initialBlocks > 0) ExtendPool(initialBlocks);
    }
    HvMemoryPool(const HvMemoryPool&) = delete;
    HvMemoryPool& operator=(const HvMemoryPool&) = delete;

    ~HvMemoryPool()
    {
        for (HvArray<Slot>* block : blocks_) delete block;
    }

    T* Alloc()
    {
        if (!free_) [[unlikely]]
            return AllocAfterGrowth();
        return Pop();
    }

    void Release(T* element)
    {
        if (!element) return;
        Slot* s = SlotOf(element);
        if (s->poolWord != kInUse) {
            if (s->poolWord != kInRun) FreeElementReleased(name_);
            return; // a run's element goes back with its run
        }
        s->poolWord = reinterpret_cast<uintptr_t>(free_);
        free_ = s;
    }

    // The next element of the run, taking another whole block when its blocks
    // are used up; null when no block could be had.
    T* Take(Run& run)
    {
        if (run.next_ == run.end_ && !LendBlock(run)) return nullptr;
        return TakeInBlock(run);
    }
    // The next element of the run's last block, null when that block is used
    // up (Take then lends another). It touches only the run and one counter,
    // so the run's owner may call it without the lock that guards the pool.
    T* TakeInBlock(Run& run)
    {
        if (run.next_ == run.end_) return nullptr;
        Slot* s = static_cast<Slot*>(run.next_);
        run.next_ = s + 1;
        s->poolWord = kInRun;
        ++run.taken_;
        runTaken_.fetch_add(1, std::memory_order_relaxed);
        return ElementOf(s);
    }

    // Gives the run's blocks back whole; the run is empty afterwards. The next
    // run gets them in the same order, so a file read again finds each element
    // as it left it (its storage already of the right size).
    void ReleaseRun(Run& run)
    {
        for (int32_t i = run.blocks_.Count() - 1; i >= 0; --i) spare_.Append(run.blocks_.Data()[i]);
        lentBlocks_ -= run.blocks_.Count();
        runTaken_.fetch_sub(run.taken_, std::memory_order_relaxed);
        run.blocks_.SetSize(0); // keeps its storage for the owner's next run
        run.next_ = run.end_ = nullptr;
        run.taken_ = 0;
    }

    // True for an element taken from a run (live or given back since).
    static bool IsFromRun(const T* element)
    {
        return element && SlotOf(const_cast<T*>(element))->poolWord == kInRun;
    }

    // Adds n blocks; false (nothing added) when the storage cannot be allocated.
    // Their elements go on the free list, or (for a run) stay off it.
    bool ExtendPool(int32_t n, bool onFreeList = true)
    {
        if (n < 1) return false;
        int32_t old = blocks_.Count();
        if (!blocks_.SetCapacity(old + n)) return false;
        for (int32_t b = old; b < old + n; ++b) {
            HvArray<Slot>* block = nullptr;
            try {
                block = new HvArray<Slot>(elementsPerBlock_);
            } catch (const std::bad_alloc&) {
                blocks_.SetCapacity(b);
                if (b == old) return false;
                break;
            }
            blocks_[b] = block;
            if (!onFreeList) continue;
            Slot* slots = block->Data();
            for (int32_t i = 0; i < elementsPerBlock_; ++i) {
                slots[i].poolWord = reinterpret_cast<uintptr_t>(free_);
                free_ = &slots[i];
            }
        }
        Growth(name_, blocks_.Count());
        return true;
    }

    const HvString& Name() const { return name_; }
    int32_t ElementsPerBlock() const { return elementsPerBlock_; }
    int32_t BlocksPerGrowth() const { return blocksPerGrowth_; }
    int32_t BlockCount() const { return blocks_.Count(); }
    // Elements on the free list (a walk of it; for tests and statistics).
    // Spare blocks and the untaken rest of the runs' blocks count as free.
    int32_t FreeCount() const
    {
        int32_t n = 0;
        for (const Slot* s = free_; s; s = Next(s)) ++n;
        return n + (spare_.Count() + lentBlocks_) * elementsPerBlock_ - runTaken_.load(std::memory_order_relaxed);
    }

private:
    T* Pop()
    {
        Slot* s = free_;
        free_ = Next(s);
        s->poolWord = kInUse;
        return ElementOf(s);
    }
    // Out of line, so that the usual pop saves no registers for it.
    [[gnu::noinline]] T* AllocAfterGrowth()
    {
        if (!ThreadSpareBlock() && !ExtendPool(blocksPerGrowth_)) return nullptr;
        return Pop();
    }

    // A spare block, else a new one, for the run.
    bool LendBlock(Run& run)
    {
        int32_t b;
        if (spare_.Count() > 0) {
            b = spare_[spare_.Count() - 1];
            spare_.SetSize(spare_.Count() - 1);
        } else {
            b = blocks_.Count();
            if (!ExtendPool(1, false)) return false;
        }
        if (run.blocks_.Append(b) < 0) {
            spare_.Append(b);
            return false;
        }
        ++lentBlocks_;
        Slot* slots = blocks_[b]->Data();
        run.next_ = slots;
        run.end_ = slots + elementsPerBlock_;
        return true;
    }

    // A spare block's elements onto the empty free list, as ExtendPool pushes them.
    bool ThreadSpareBlock()
    {
        if (spare_.Count() == 0) return false;
        Slot* slots = blocks_[spare_[spare_.Count() - 1]]->Data();
        spare_.SetSize(spare_.Count() - 1);
        for (int32_t i = 0; i < elementsPerBlock_; ++i) {
            slots[i].poolWord = reinterpret_cast<uintptr_t>(free_);
            free_ = &slots[i];
        }
        return true;
    }

    int32_t elementsPerBlock_;
    int32_t blocksPerGrowth_;
    Slot* free_ = nullptr;
    HvArray<HvArray<Slot>*> blocks_;
    HvString name_;
    HvArray<int32_t> spare_{64, kHvArrayDeferStorage}; // blocks given back whole by runs
    int32_t lentBlocks_ = 0; // blocks held by live runs
    std::atomic<int32_t> runTaken_{0}; // elements taken from those blocks (see TakeInBlock)
};
