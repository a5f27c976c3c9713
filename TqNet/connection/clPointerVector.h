// clPointerVector: an SDK array of pointers that owns the objects they point
// to, with room for the first few pointers inside itself.
//
// The item sequence of a data list: a message payload holds a handful of
// items, so the common list allocates nothing for its pointers (a linked list
// cost a node allocation and release per item on both sides of a
// connection). Past InlineCount the pointers move to one block of the SDK's
// hooks that grows by doubling.
// The delete operations run a delete-expression on each item (through the
// virtual destructor for polymorphic classes) before removing its slot; a
// null item is skipped but its slot is still removed. The plain operations
// (insert, erase, push_back, ...) hand objects in and out undeleted.
// Iterators are pointers into the array: any insertion, and an erasure before
// them, invalidates them (unlike the list's, which stayed valid).
// Not copyable: copying an owning container would share its objects. It has
// no allocation operators of its own: it lives inside an SDK class (the data
// list) that brings the hooks, and a second path to them would make that
// class's operator new ambiguous.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clPointerOwning.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

template <class P, uint32_t InlineCount = 4>
class clPointerVector;

template <class T, uint32_t InlineCount>
class clPointerVector<T*, InlineCount> : public clPointerOwning<clPointerVector<T*, InlineCount>, T> {
    using Owning = clPointerOwning<clPointerVector<T*, InlineCount>, T>;

    static_assert(InlineCount > 0);

public:
    using value_type = T*;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T*&;
    using const_reference = T* const&;
    using iterator = T**;
    using const_iterator = T* const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    clPointerVector() noexcept = default;
    clPointerVector(const clPointerVector&) = delete;
    clPointerVector& operator=(const clPointerVector&) = delete;
    ~clPointerVector()
    {
        Owning::DeleteObjects(m_items, m_items + m_size);
        if (m_items != m_inline) ExtAllocFree(m_items);
    }

    // ---- the owning operations ----
    void DeleteAll()
    {
        Owning::DeleteObjects(m_items, m_items + m_size);
        m_size = 0;
    }
    using Owning::DeleteFirst;
    using Owning::DeleteLast;
    using Owning::DeleteRange;
    using Owning::DeleteAt;

    // ---- the plain array operations ----
    iterator begin() noexcept { return m_items; }
    iterator end() noexcept { return m_items + m_size; }
    const_iterator begin() const noexcept { return m_items; }
    const_iterator end() const noexcept { return m_items + m_size; }
    const_iterator cbegin() const noexcept { return m_items; }
    const_iterator cend() const noexcept { return m_items + m_size; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    bool empty() const noexcept { return m_size == 0; }
    size_t size() const noexcept { return m_size; }
    size_t capacity() const noexcept { return m_capacity; }
    T*& operator[](size_t i) noexcept { return m_items[i]; }
    T* operator[](size_t i) const noexcept { return m_items[i]; }
    T*& front() noexcept { return m_items[0]; }
    T* front() const noexcept { return m_items[0]; }
    T*& back() noexcept { return m_items[m_size - 1]; }
    T* back() const noexcept { return m_items[m_size - 1]; }

    void reserve(size_t n)
    {
        if (n > m_capacity) Grow(n);
    }
    void push_back(T* item)
    {
        if (m_size == m_capacity) Grow(size_t(m_capacity) * 2);
        m_items[m_size++] = item;
    }
    void push_front(T* item) { insert(begin(), item); }
    void pop_back() noexcept { --m_size; }
    void pop_front() noexcept { erase(begin()); }
    iterator insert(const_iterator pos, T* item)
    {
        const size_t at = size_t(pos - m_items);
        if (m_size == m_capacity) Grow(size_t(m_capacity) * 2);
        std::memmove(m_items + at + 1, m_items + at, (m_size - at) * sizeof(T*));
        m_items[at] = item;
        ++m_size;
        return m_items + at;
    }
    iterator erase(const_iterator pos) noexcept { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) noexcept
    {
        auto* f = const_cast<iterator>(first);
        auto* l = const_cast<iterator>(last);
        if (f != l) {
            std::memmove(f, l, size_t(end() - l) * sizeof(T*));
            m_size -= uint32_t(l - f);
        }
        return f;
    }
    // Removes every slot without deleting the objects (they go to the caller).
    void clear() noexcept { m_size = 0; }

private:
    void Grow(size_t wanted)
    {
        if (wanted > UINT32_MAX / sizeof(T*)) throw std::bad_alloc();
        auto* items = static_cast<T**>(ExtAllocMalloc(uint32_t(wanted * sizeof(T*))));
        if (!items) throw std::bad_alloc();
        std::memcpy(items, m_items, m_size * sizeof(T*));
        if (m_items != m_inline) ExtAllocFree(m_items);
        m_items = items;
        m_capacity = uint32_t(wanted);
    }

    T** m_items = m_inline;
    uint32_t m_size = 0;
    uint32_t m_capacity = InlineCount;
    T* m_inline[InlineCount];
};
