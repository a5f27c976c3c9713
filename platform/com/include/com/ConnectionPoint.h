// Connection points, their enumerators, and the sink table behind them.
//
// An object that fires events to outside sinks is a connection-point
// container: FindConnectionPoint hands out the point for one event interface,
// Advise stores a sink and returns a cookie, Unadvise takes it back by that
// cookie. SinkTable keeps the sinks in slots and is what both the host and
// the ping component use: no sink gives 0 slots, the first is kept in place
// (1 slot), the second turns the table into 4 slots, and a full table doubles;
// a freed slot is reused first and the table never shrinks, except that
// removing the only sink of a one-slot table gives 0 slots again. Slot order
// is calling order. A cookie is the slot index + 1, never a pointer value, so
// it fits 32 bits and a stale cookie can never name freed memory.
//
// The table holds no lock: callers that fire from several threads guard it
// themselves (the ping component does; the host is single-threaded).
#pragma once

#include <vector>

#include "com/Com.h"
#include "com/Enumerator.h"

constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

struct IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
    virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** out) = 0;

protected:
    ~IEnumConnections() = default;
};

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** out) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IEnumConnectionPoints : IUnknown {
    virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** out) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints = {
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections = {
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

namespace com {

struct ConnectionsTraits {
    using Interface = IEnumConnections;
    using Item = CONNECTDATA;
    static constexpr const IID* iid = &IID_IEnumConnections;
    static void Copy(CONNECTDATA& to, const CONNECTDATA& from)
    {
        to = from;
        if (to.pUnk) to.pUnk->AddRef();
    }
    static void Drop(CONNECTDATA& item)
    {
        if (item.pUnk) item.pUnk->Release();
    }
};
using ConnectionsEnumerator = Enumerator<ConnectionsTraits>;

struct ConnectionPointsTraits {
    using Interface = IEnumConnectionPoints;
    using Item = IConnectionPoint*;
    static constexpr const IID* iid = &IID_IEnumConnectionPoints;
    static void Copy(IConnectionPoint*& to, IConnectionPoint* const& from)
    {
        to = from;
        if (to) to->AddRef();
    }
    static void Drop(IConnectionPoint*& item)
    {
        if (item) item->Release();
    }
};
using ConnectionPointsEnumerator = Enumerator<ConnectionPointsTraits>;

class SinkTable {
public:
    SinkTable() = default;
    ~SinkTable() { Clear(); }
    SinkTable(const SinkTable&) = delete;
    SinkTable& operator=(const SinkTable&) = delete;

    // Stores a sink (its reference passes to the table); the cookie, slot
    // index + 1. False (nothing stored) only when the table cannot grow.
    bool Add(IUnknown* sink, DWORD* cookie);
    // Empties the slot of a cookie and releases its sink; false for a cookie
    // that names no occupied slot.
    bool Remove(DWORD cookie);
    size_t SlotCount() const { return slots_.size(); }
    // The sink of a slot, or null (empty or out of range). No reference added.
    IUnknown* At(size_t slot) const { return slot < slots_.size() ? slots_[slot] : nullptr; }
    // Occupied slots as CONNECTDATA, each with a reference of its own.
    std::vector<CONNECTDATA> Snapshot() const;
    void Clear();

private:
    std::vector<IUnknown*> slots_;
};

// The connection-point contract over a SinkTable, for one event interface:
// Advise asks the sink for that interface and keeps what it gets. The
// container owns the point and is returned by GetConnectionPointContainer;
// the point's reference count is the container's.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* container, REFIID eventIid) : container_(container), iid_(eventIid) {}

    SinkTable& Sinks() { return sinks_; }
    const IID& EventIid() const { return iid_; }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return container_->AddRef(); }
    ULONG Release() override { return container_->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** out) override;

private:
    IConnectionPointContainer* container_;
    IID iid_;
    SinkTable sinks_;
};

// FindConnectionPoint and EnumConnectionPoints for a container with one point.
HRESULT FindSinglePoint(ConnectionPoint& point, REFIID iid, IConnectionPoint** out);
HRESULT EnumSinglePoint(ConnectionPoint& point, IEnumConnectionPoints** out);

} // namespace com
