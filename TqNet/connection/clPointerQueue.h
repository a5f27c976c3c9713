// clPointerQueue: an SDK array of pointers, in queue order, that owns the
// objects they point to; taking from the front costs no move.
//
// The store of the connection queues: a burst pushes thousands of elements at
// the back and the pump takes them from the front, so the pointers lie in one
// block of the SDK's hooks, front first, with the room freed at the front
// reused once it is as large as the queue (the live pointers then slide back
// to the block's start). Insertion inside (a higher priority) moves the
// pointers behind it. A linked list cost a node allocation, release and cache
// miss per element.
// The delete operations and the plain ones behave as clPointerVector's:
// delete-expressions for the first, hand-over for the second, null items
// skipped. Iterators are pointers: any insertion, and an erasure before
// them, invalidates them. A drained queue keeps its block unless it is larger
// than KeptPointers. Not copyable; no allocation operators of its own (it
// lives inside a queue class that brings the hooks).
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clPointerOwning.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

template <class P>
class clPointerQueue;

template <class T>
class clPointerQueue<T*> : public clPointerOwning<clPointerQueue<T*>, T> {
    using Owning = clPointerOwning<clPointerQueue<T*>, T>;

public:
    // Decided here: a drained queue keeps room for up to 16,384 pointers
    // (128 KiB), a burst's worth, and gives a larger block back.
    static constexpr uint32_t KeptPointers = 16384;

    using value_type = T*;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T*&;
    using const_reference = T* const&;
    using iterator = T**;
    using const_iterator = T* const*;

    clPointerQueue() noexcept = default;
    clPointerQueue(const clPointerQueue&) = delete;
    clPointerQueue& operator=(const clPointerQueue&) = delete;
    ~clPointerQueue()
    {
        Owning::DeleteObjects(begin(), end());
        ExtAllocFree(m_block);
    }

    // ---- the owning operations ----
    void DeleteAll()
    {
        Owning::DeleteObjects(begin(), end());
        Drained();
    }
    using Owning::DeleteFirst;
    using Owning::DeleteLast;
    using Owning::DeleteRange;
    using Owning::DeleteAt;

    // ---- the plain array operations ----
    iterator begin() noexcept { return m_block + m_head; }
    iterator end() noexcept { return m_block + m_head + m_size; }
    const_iterator begin() const noexcept { return m_block + m_head; }
    const_iterator end() const noexcept { return m_block + m_head + m_size; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    bool empty() const noexcept { return m_size == 0; }
    size_t size() const noexcept { return m_size; }
    T*& front() noexcept { return m_block[m_head]; }
    T* front() const noexcept { return m_block[m_head]; }
    T*& back() noexcept { return m_block[m_head + m_size - 1]; }
    T* back() const noexcept { return m_block[m_head + m_size - 1]; }

    void push_back(T* item)
    {
        if (m_head + m_size == m_capacity) MakeRoom();
        m_block[m_head + m_size++] = item;
    }
    void pop_front() noexcept
    {
        ++m_head;
        if (--m_size == 0) Drained();
    }
    void pop_back() noexcept
    {
        if (--m_size == 0) Drained();
    }
    iterator insert(const_iterator pos, T* item)
    {
        const size_t at = size_t(pos - begin());
        if (m_head + m_size == m_capacity) MakeRoom();
        T** p = begin() + at;
        std::memmove(p + 1, p, (m_size - at) * sizeof(T*));
        *p = item;
        ++m_size;
        return p;
    }
    iterator erase(const_iterator pos) noexcept { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) noexcept
    {
        auto* f = const_cast<iterator>(first);
        auto* l = const_cast<iterator>(last);
        const uint32_t n = uint32_t(l - f);
        if (n == 0) return f;
        if (f == begin()) {
            // From the front: the head moves, nothing else.
            m_head += n;
            m_size -= n;
            if (m_size == 0) Drained();
            return begin();
        }
        std::memmove(f, l, size_t(end() - l) * sizeof(T*));
        m_size -= n;
        return f;
    }
    // Removes every slot without deleting the objects (they go to the caller).
    void clear() noexcept { Drained(); }

private:
    void Drained() noexcept
    {
        m_size = 0;
        m_head = 0;
        if (m_capacity > KeptPointers) {
            ExtAllocFree(m_block);
            m_block = nullptr;
            m_capacity = 0;
        }
    }

    // Room for one more at the back: the front's free room when it is as
    // large as the queue, otherwise a block twice as large.
    void MakeRoom()
    {
        if (m_head > 0 && m_head >= m_size) {
            std::memmove(m_block, m_block + m_head, m_size * sizeof(T*));
            m_head = 0;
            return;
        }
        const size_t wanted = std::max<size_t>(16, size_t(m_capacity) * 2);
        if (wanted > UINT32_MAX / sizeof(T*)) throw std::bad_alloc();
        auto* block = static_cast<T**>(ExtAllocMalloc(uint32_t(wanted * sizeof(T*))));
        if (!block) throw std::bad_alloc();
        if (m_size) std::memcpy(block, m_block + m_head, m_size * sizeof(T*));
        ExtAllocFree(m_block);
        m_block = block;
        m_head = 0;
        m_capacity = uint32_t(wanted);
    }

    T** m_block = nullptr;
    uint32_t m_head = 0; // slots before the front
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};
