#include "com/ConnectionPoint.h"

#include <new>

namespace com {

bool SinkTable::Add(IUnknown* sink, DWORD* cookie)
{
    try {
        if (slots_.empty()) {
            slots_.push_back(sink);
            *cookie = 1;
            return true;
        }
        if (slots_.size() == 1 && slots_[0] != nullptr) slots_.resize(4, nullptr);
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i]) {
                slots_[i] = sink;
                *cookie = static_cast<DWORD>(i + 1);
                return true;
            }
        }
        size_t first = slots_.size();
        if (first >= 0x7FFFFFFFu) return false;
        slots_.resize(first * 2, nullptr);
        slots_[first] = sink;
        *cookie = static_cast<DWORD>(first + 1);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool SinkTable::Remove(DWORD cookie)
{
    if (cookie == 0 || cookie > slots_.size()) return false;
    size_t slot = cookie - 1;
    IUnknown* sink = slots_[slot];
    if (!sink) return false;
    slots_[slot] = nullptr;
    if (slots_.size() == 1) slots_.clear();
    sink->Release();
    return true;
}

std::vector<CONNECTDATA> SinkTable::Snapshot() const
{
    std::vector<CONNECTDATA> out;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i]) continue;
        slots_[i]->AddRef();
        out.push_back({slots_[i], static_cast<DWORD>(i + 1)});
    }
    return out;
}

void SinkTable::Clear()
{
    std::vector<IUnknown*> old;
    old.swap(slots_);
    for (IUnknown* s : old)
        if (s) s->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out)
{
    if (!out) return E_POINTER;
    *out = container_;
    container_->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IUnknown* events = nullptr;
    HRESULT hr = sink->QueryInterface(iid_, reinterpret_cast<void**>(&events));
    if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
    if (FAILED(hr)) return hr;
    if (!events) return CONNECT_E_CANNOTCONNECT;
    if (!sinks_.Add(events, cookie)) {
        events->Release();
        *cookie = 0;
        return CONNECT_E_ADVISELIMIT;
    }
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    return sinks_.Remove(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    try {
        return ConnectionsEnumerator::Make(sinks_.Snapshot(), out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FindSinglePoint(ConnectionPoint& point, REFIID iid, IConnectionPoint** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == point.EventIid())) return CONNECT_E_NOCONNECTION;
    *out = &point;
    point.AddRef();
    return S_OK;
}

HRESULT EnumSinglePoint(ConnectionPoint& point, IEnumConnectionPoints** out)
{
    if (!out) return E_POINTER;
    point.AddRef();
    return ConnectionPointsEnumerator::Make({&point}, out);
}

} // namespace com
