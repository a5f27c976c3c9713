/*
 * Builds a Host, plain or aggregated, and sends events to the sinks connected to its one
 * connection point. Create hands out the first interface through the inner IUnknown, whose count
 * alone decides the object's life; the public interfaces count through outer_, which is that same
 * inner unless an outer object was given. Both event calls walk the slot table held by point_ and
 * skip empty slots. EnumCategoryPlugins uses none of that state: it asks the component categories
 * manager and turns the answers into text.
 */
#include "Hearthen/Host.h"

#include <new>

#include "Hearthen/HearthenModule.h"
#include "com/ComponentCategories.h"

Host::Host(IUnknown* outer)
    : outer_(outer ? outer : &inner_), point_(static_cast<IConnectionPointContainer*>(this), IID_IHostEvents)
{
    inner_.host = this;
    hearthen::Module().Lock();
}

Host::~Host()
{
    // The sinks go while this object still counts in the module, so DllCanUnloadNow cannot answer
    // S_OK until they have been let go.
    point_.Sinks().Clear();
    hearthen::Module().Unlock();
}

HRESULT Host::Create(IUnknown* outer, REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* h = new (std::nothrow) Host(outer);
    if (!h) return E_OUTOFMEMORY;
    HRESULT hr = h->inner_.QueryInterface(iid, out);
    // Gives back the reference the object was born with. After a successful query the count goes
    // 1, 2, 1 and the caller owns the rest; after a refused one it goes 1, 0 and the new Host is
    // deleted here.
    h->inner_.Release();
    return hr;
}

HRESULT Host::Inner::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) *out = static_cast<IUnknown*>(this);
    else if (iid == IID_IHost) *out = static_cast<IHost*>(host);
    else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(host);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Called through the interface just handed out: IUnknown counts on the inner, while the other
    // two count on the outer when there is one.
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
}

ULONG Host::Inner::Release()
{
    ULONG r = --refs;
    if (r == 0) delete host;
    return r;
}

HRESULT Host::Fire_Event(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2)
{
    HRESULT result = S_FALSE;
    size_t count = point_.Sinks().SlotCount();
    for (size_t i = 0; i < count; ++i) {
        auto* sink = static_cast<IHostEvents*>(point_.Sinks().At(i));
        if (!sink) continue;
        // Holds the sink through its own call, since it may disconnect itself there and the
        // table's reference would go with it.
        sink->AddRef();
        result = sink->OnEvent(destClsID, uiEventID, plParam, plParam2);
        sink->Release();
    }
    return result;
}

HRESULT Host::Fire_PTM_Event(const CLSID*, UINT uiEventID, LONG_PTR* plParam, LONG_PTR*)
{
    size_t count = point_.Sinks().SlotCount();
    for (size_t i = 0; i < count; ++i) {
        auto* sink = static_cast<IHostEvents*>(point_.Sinks().At(i));
        if (!sink) continue;
        sink->AddRef();
        HRESULT hr = sink->OnPTMEvent(uiEventID, plParam);
        sink->Release();
        // Only S_OK ends the walk; S_FALSE and failure codes both pass the event to the next sink.
        if (hr == S_OK) return S_OK;
    }
    return S_FALSE;
}

HRESULT Host::GetConnectionCount(LONG* pnNbConnections)
{
    // Reports slots, empty ones included, and not live sinks: two connected sinks give 4, and
    // still 4 after both have left.
    if (pnNbConnections) *pnNbConnections = static_cast<LONG>(point_.Sinks().SlotCount());
    return S_OK;
}

HRESULT Host::EnumCategoryPlugins(const GUID* catId, HostClassList* list)
{
    if (!list) return E_FAIL;
    if (!catId) return E_POINTER; // every caller names a category
    ICatInformation* info = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatInformation,
                                  reinterpret_cast<void**>(&info));
    if (FAILED(hr)) return hr;
    IEnumGUID* classes = nullptr;
    hr = info->EnumClassesOfCategories(1, catId, 0, nullptr, &classes);
    if (FAILED(hr)) {
        info->Release();
        return hr;
    }
    HostClassList found;
    GUID batch[40];
    for (;;) {
        ULONG n = 0;
        HRESULT next = classes->Next(40, batch, &n);
        // Ends on an empty batch and not on S_FALSE, because a short last batch still carries
        // classes: 45 classes arrive as 40, then 5, then 0.
        if (FAILED(next) || n == 0) break;
        for (ULONG i = 0; i < n; ++i) {
            char16_t text[39];
            // 39 is the 38 characters of a braced GUID plus the terminator.
            StringFromGUID2(batch[i], text, 39);
            found.emplace_back(text);
        }
    }
    // Replaces whatever the caller's list held; the error returns above leave it untouched.
    list->swap(found);
    classes->Release();
    info->Release();
    return hr;
}

HRESULT Host::EnumConnectionPoints(IEnumConnectionPoints** out) { return com::EnumSinglePoint(point_, out); }

HRESULT Host::FindConnectionPoint(REFIID iid, IConnectionPoint** out)
{
    return com::FindSinglePoint(point_, iid, out);
}
