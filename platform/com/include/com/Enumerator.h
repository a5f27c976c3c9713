// The standard COM enumerator over a snapshot of items (IEnumConnections,
// IEnumConnectionPoints, IEnumGUID): Next hands out up to the asked count with
// a reference or copy of each (S_FALSE when fewer were left), Skip moves on
// (S_FALSE past the end), Reset starts over, Clone copies the position. The
// snapshot is shared between clones and lives as long as the last of them.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "com/Com.h"

namespace com {

// Traits: Interface, Item, iid, Copy(to, from) (adds the item's reference),
// Drop(item) (releases the snapshot's own reference).
template <typename Traits>
class Enumerator final : public Traits::Interface {
public:
    using Item = typename Traits::Item;
    struct Items {
        std::vector<Item> items;
        ~Items()
        {
            for (auto& i : items) Traits::Drop(i);
        }
    };

    // Takes the items with their references.
    static HRESULT Make(std::vector<Item> items, typename Traits::Interface** out)
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        auto shared = std::shared_ptr<Items>(new (std::nothrow) Items);
        if (!shared) {
            for (auto& i : items) Traits::Drop(i);
            return E_OUTOFMEMORY;
        }
        shared->items = std::move(items);
        auto* e = new (std::nothrow) Enumerator(shared, 0);
        if (!e) return E_OUTOFMEMORY;
        *out = e;
        return S_OK;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == *Traits::iid) {
            *out = static_cast<typename Traits::Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        long r = --refs_;
        if (r == 0) delete this;
        return static_cast<ULONG>(r);
    }
    HRESULT Next(ULONG count, Item* items, ULONG* fetched) override
    {
        if (!items || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < count && pos_ < items_->items.size()) Traits::Copy(items[n++], items_->items[pos_++]);
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        size_t left = items_->items.size() - pos_;
        if (count > left) {
            pos_ = items_->items.size();
            return S_FALSE;
        }
        pos_ += count;
        return S_OK;
    }
    HRESULT Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT Clone(typename Traits::Interface** out) override
    {
        if (!out) return E_POINTER;
        auto* e = new (std::nothrow) Enumerator(items_, pos_);
        *out = e;
        return e ? S_OK : E_OUTOFMEMORY;
    }

private:
    Enumerator(std::shared_ptr<Items> items, size_t pos) : items_(std::move(items)), pos_(pos) {}
    ~Enumerator() = default;
    std::shared_ptr<Items> items_;
    size_t pos_;
    std::atomic<long> refs_{1};
};

} // namespace com
