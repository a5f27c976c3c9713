// Host: the event bus between the client and its plug-ins. It keeps only the
// table of connected IHostEvents sinks (one reference each) and walks it for
// every event: Fire_Event calls every sink and returns the last one's result,
// Fire_PTM_Event stops at the first S_OK. A walk covers the slot count read at
// its start and re-reads each slot, so sinks may connect or disconnect from
// inside an event. Single-threaded (apartment model): no locks.
//
// A Host may live inside an outer object: its interfaces then answer IUnknown
// calls through the outer, and the outer holds the inner's own IUnknown.
#pragma once

#include "Hearthen/IHost.h"
#include "com/ClassFactory.h"
#include "com/ConnectionPoint.h"

class Host final : public IHost, public IConnectionPointContainer {
public:
    // The class factory's creation: a new Host (inside outer when given).
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    HRESULT QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
    ULONG AddRef() override { return outer_->AddRef(); }
    ULONG Release() override { return outer_->Release(); }

    HRESULT EnumCategoryPlugins(const GUID* catId, HostClassList* list) override;
    HRESULT Fire_Event(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2) override;
    HRESULT Fire_PTM_Event(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2) override;
    HRESULT GetConnectionCount(LONG* pnNbConnections) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

private:
    // The object's own IUnknown, which holds the reference count.
    struct Inner final : IUnknown {
        Host* host;
        ULONG refs = 1;
        HRESULT QueryInterface(REFIID iid, void** out) override;
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override;
    };

    explicit Host(IUnknown* outer);
    ~Host();

    Inner inner_;
    IUnknown* outer_;
    com::ConnectionPoint point_;
};
