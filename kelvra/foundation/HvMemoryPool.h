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
//   (slots are pointer-aligned, so 64-bit pointers fit); it is null while the
//   element is in use. Pooled types need no link member of their own.
// Not thread-safe: pools are used from the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class HvMemoryPoolLog {
protected:
    static void Growth(const HvString& name, int32_t blockCount);
    static void FreeElementReleased(const HvString& name);
};

template <class T>
class HvMemoryPool : private HvMemoryPoolLog {
    // A slot is the element followed by its link and in-use flag. Class types
    // are a base of the slot, so a T* converts back to its slot by static_cast.
    struct ClassSlot : T {
        ClassSlot* poolLink = nullptr;
        bool poolInUse = false;
    };
    struct PlainSlot {
        T element{};
        PlainSlot* poolLink = nullptr;
        bool poolInUse = false;
    };
    static constexpr bool kClass = std::is_class_v<T> && !std::is_final_v<T>;
    using Slot = std::conditional_t<kClass, ClassSlot, PlainSlot>;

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
        if (!free_ && !ExtendPool(blocksPerGrowth_)) return nullptr;
        Slot* s = free_;
        free_ = s->poolLink;
        s->poolLink = nullptr;
        s->poolInUse = true;
        return ElementOf(s);
    }

    void Release(T* element)
    {
        if (!element) return;
        Slot* s = SlotOf(element);
        if (!s->poolInUse) {
            FreeElementReleased(name_);
            return;
        }
        s->poolInUse = false;
        s->poolLink = free_;
        free_ = s;
    }

    // Adds n blocks; false (nothing added) when the storage cannot be allocated.
    bool ExtendPool(int32_t n)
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
            Slot* slots = block->Data();
            for (int32_t i = 0; i < elementsPerBlock_; ++i) {
                slots[i].poolLink = free_;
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
    int32_t FreeCount() const
    {
        int32_t n = 0;
        for (const Slot* s = free_; s; s = s->poolLink) ++n;
        return n;
    }

private:
    int32_t elementsPerBlock_;
    int32_t blocksPerGrowth_;
    Slot* free_ = nullptr;
    HvArray<HvArray<Slot>*> blocks_;
    HvString name_;
};
