// HvArray: the engine's growable array (data, capacity, count, grow step).
//
// Rules the engine relies on:
// - The grow step is fixed at construction and equals the first capacity:
//   HvArray(n) allocates n default-constructed elements with count 0; n = 0
//   gives grow step 1 and no storage. The capacity is always a whole multiple
//   of the grow step, and at least one step once storage exists.
// - SetCapacity(n) is the exact resize: the capacity becomes n rounded up to
//   whole steps (at least one step), shrinking as well as growing; it keeps
//   min(count, n) elements. SetSize(n) is the grow-only form: storage changes
//   only when more steps are needed. SetSizeNoCopy(n) is SetSize for callers
//   about to overwrite every element (stream readers): old elements are dropped
//   instead of copied when new storage is needed. All three set count = n
//   (a negative n counts as 0) and return false, unchanged, when the storage
//   cannot be allocated or the capacity would pass the 32-bit range.
// - Append grows by one step when full and returns the new index, or -1 with
//   nothing appended when the storage cannot be allocated.
// - At(i) extends: it grows by whole steps until i fits and raises count to
//   i + 1. operator[] does not extend. Both throw std::out_of_range for an
//   index they cannot serve (negative, or outside the count for operator[]),
//   never touching memory outside the storage.
// - New storage holds value-initialised elements (zero for plain values); the
//   kept elements are moved across.
// The array owns its storage; it does not own what pointer elements point to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

// Asks HvArray for its grow step without storage yet (see below).
struct HvArrayDeferStorage {};
inline constexpr HvArrayDeferStorage kHvArrayDeferStorage{};

template <class T>
class HvArray {
public:
    // Grow step n (1 for n <= 0) and no storage until the first growth, which
    // then takes whole steps as any other: for lists a record rarely fills,
    // whose n default elements would otherwise be built with every record.
    HvArray(int32_t size, HvArrayDeferStorage) : growStep_(size > 0 ? size : 1) {}

    explicit HvArray(int32_t size = 1)
    {
        if (size <= 0) {
            growStep_ = 1;
            return;
        }
        growStep_ = size;
        data_ = new T[static_cast<size_t>(size)]();
        capacity_ = size;
    }

    HvArray(const HvArray& other) : growStep_(other.growStep_) { CopyFrom(other); }

    HvArray(HvArray&& other) noexcept
        : data_(other.data_), capacity_(other.capacity_), count_(other.count_),
          growStep_(other.growStep_)
    {
        other.data_ = nullptr;
        other.capacity_ = 0;
        other.count_ = 0;
    }

    HvArray& operator=(const HvArray& other)
    {
        if (this != &other) {
            delete[] data_;
            data_ = nullptr;
            capacity_ = 0;
            count_ = 0;
            growStep_ = other.growStep_;
            CopyFrom(other);
        }
        return *this;
    }

    HvArray& operator=(HvArray&& other) noexcept
    {
        if (this != &other) {
            delete[] data_;
            data_ = other.data_;
            capacity_ = other.capacity_;
            count_ = other.count_;
            growStep_ = other.growStep_;
            other.data_ = nullptr;
            other.capacity_ = 0;
            other.count_ = 0;
        }
        return *this;
    }

    ~HvArray() { delete[] data_; }

    bool SetCapacity(int32_t n)
    {
        if (n < 0) n = 0;
        int32_t wanted = 0;
        if (!RoundUp(n, wanted)) return false;
        if (wanted != capacity_) {
            int32_t keep = count_ < n ? count_ : n;
            if (!Reallocate(wanted, keep)) return false;
        }
        count_ = n;
        return true;
    }

    bool SetSize(int32_t n) { return GrowTo(n, true); }
    bool SetSizeNoCopy(int32_t n) { return GrowTo(n, false); }

    int32_t Append(const T& value)
    {
        if (count_ >= capacity_) {
            int64_t wanted = static_cast<int64_t>(growStep_) * (count_ / growStep_ + 1);
            if (wanted > std::numeric_limits<int32_t>::max()) return -1;
            // value may live in the storage being replaced: copy it first.
            T copy(value);
            if (!Reallocate(static_cast<int32_t>(wanted), count_)) return -1;
            data_[count_] = std::move(copy);
        } else {
            data_[count_] = value;
        }
        return count_++;
    }

    T& At(int32_t i)
    {
        if (i < 0) throw std::out_of_range("HvArray::At: negative index");
        if (i >= capacity_) {
            int64_t wanted = capacity_ + static_cast<int64_t>(growStep_) * ((i - capacity_) / growStep_ + 1);
            if (wanted > std::numeric_limits<int32_t>::max()) throw std::out_of_range("HvArray::At: index too large");
            if (!Reallocate(static_cast<int32_t>(wanted), count_)) throw std::bad_alloc();
        }
        if (i + 1 > count_) count_ = i + 1;
        return data_[i];
    }

    T& operator[](int32_t i)
    {
        if (i < 0 || i >= count_) throw std::out_of_range("HvArray: index out of range");
        return data_[i];
    }
    const T& operator[](int32_t i) const
    {
        if (i < 0 || i >= count_) throw std::out_of_range("HvArray: index out of range");
        return data_[i];
    }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t GrowStep() const { return growStep_; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }

    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

private:
    // Capacity for n elements: whole steps, at least one.
    bool RoundUp(int32_t n, int32_t& out) const
    {
        int64_t steps = n == 0 ? 1 : (static_cast<int64_t>(n) - 1) / growStep_ + 1;
        int64_t wanted = steps * growStep_;
        if (wanted > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(wanted);
        return true;
    }

    bool GrowTo(int32_t n, bool copy)
    {
        if (n >= 0 && n <= capacity_) { // within the storage: only the count moves
            count_ = n;
            return true;
        }
        if (n < 0) n = 0;
        int32_t wanted = 0;
        if (!RoundUp(n, wanted)) return false;
        if (wanted > capacity_ && !Reallocate(wanted, copy ? count_ : 0)) return false;
        count_ = n;
        return true;
    }

    bool Reallocate(int32_t capacity, int32_t keep)
    {
        T* fresh = new (std::nothrow) T[static_cast<size_t>(capacity)]();
        if (!fresh) return false;
        for (int32_t i = 0; i < keep; ++i) fresh[i] = std::move(data_[i]);
        delete[] data_;
        data_ = fresh;
        capacity_ = capacity;
        return true;
    }

    void CopyFrom(const HvArray& other)
    {
        if (other.capacity_ > 0) {
            data_ = new T[static_cast<size_t>(other.capacity_)]();
            for (int32_t i = 0; i < other.count_; ++i) data_[i] = other.data_[i];
        }
        capacity_ = other.capacity_;
        count_ = other.count_;
    }

    T* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    int32_t growStep_ = 1;
};
