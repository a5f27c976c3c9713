// DmPlugin: the plug-in link class {BDB125A2-433F-43F8-ABC5-2F82424287F2}
// ("DmPlugin.Plugin.1"). A plug-in object makes it aggregated, as its outer
// object, and hands the client's queries for IPluginLink to it. Connect asks
// the outer object for the sink the host names and advises it to the host's
// connection point; Disconnect unadvises it. Made without an outer object it
// links the sink given as Connect's plug-in argument instead.
#include <atomic>
#include <new>

#include "Brasswick/ModuleVersionInfo.h"
#include "DmCore/IPluginLink.h"
#include "Mirrendel/MirrendelIds.h"
#include "com/ClassFactory.h"
#include "com/ComServer.h"
#include "com/ConnectionPoint.h"
#include "registry/Registry.h"

namespace {

// One count for the whole module, made at first use. Each Link holds it while alive, the class
// factory is given it, and DllCanUnloadNow reads it.
com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

// One link object with two kinds of IUnknown. Inner counts references on the Link itself and
// decides its lifetime; LinkImpl and HostAccess pass their IUnknown calls to the controlling
// object, so a client sees them as part of the outer object. A non-null point_ means connected,
// and host_ is set and cleared together with it.
class Link final {
public:
    // The outer object is kept without a reference: it holds this one through Inner, and a
    // reference back would keep both alive for good.
    explicit Link(IUnknown* outer) : outer_(outer) { Module().Lock(); }
    ~Link()
    {
        // Ends a connection the client left open, while the module is still locked.
        Unlink();
        Module().Unlock();
    }

    // The non-delegating IUnknown: the outer object holds it.
    struct Inner final : IUnknown {
        explicit Inner(Link* owner) : self(owner) {}
        Link* self;
        HRESULT QueryInterface(REFIID iid, void** out) override
        {
            if (!out) return E_POINTER;
            // IUnknown yields Inner itself and is not delegated, which gives the outer object a
            // handle on this Link's own lifetime.
            if (iid == IID_IUnknown) *out = static_cast<IUnknown*>(this);
            else if (iid == IID_IPluginLink) *out = static_cast<IPluginLink*>(&self->link_);
            else if (iid == IID_IPluginLinkHost) *out = static_cast<IPluginLinkHost*>(&self->hostAccess_);
            else {
                *out = nullptr;
                return E_NOINTERFACE;
            }
            // Counted through the pointer handed out: for Inner that raises refs_, for the other
            // two it raises the controlling object's count, which is the outer object's when
            // aggregated.
            static_cast<IUnknown*>(*out)->AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return ++self->refs_; }
        ULONG Release() override
        {
            const ULONG n = --self->refs_;
            // Inner is a member of the Link and dies with it, so the count is returned from the
            // local copy.
            if (n == 0) delete self;
            return n;
        }
    };

    // IPluginLink, its IUnknown the controlling one.
    struct LinkImpl final : IPluginLink {
        explicit LinkImpl(Link* owner) : self(owner) {}
        Link* self;
        HRESULT QueryInterface(REFIID iid, void** out) override { return self->Controlling()->QueryInterface(iid, out); }
        ULONG AddRef() override { return self->Controlling()->AddRef(); }
        ULONG Release() override { return self->Controlling()->Release(); }
        HRESULT Connect(IHost* host, IUnknown* plugin, REFIID sinkIid) override
        {
            return self->DoConnect(host, plugin, sinkIid);
        }
        // Succeeds without a connection too, so it may be called twice.
        HRESULT Disconnect() override
        {
            self->Unlink();
            return S_OK;
        }
    };

    // Gives out the connected host with a reference the caller has to release; without a
    // connection the answer is S_FALSE and a null pointer.
    struct HostAccess final : IPluginLinkHost {
        explicit HostAccess(Link* owner) : self(owner) {}
        Link* self;
        HRESULT QueryInterface(REFIID iid, void** out) override { return self->Controlling()->QueryInterface(iid, out); }
        ULONG AddRef() override { return self->Controlling()->AddRef(); }
        ULONG Release() override { return self->Controlling()->Release(); }
        HRESULT GetHost(IHost** host) override
        {
            if (!host) return E_POINTER;
            *host = self->host_;
            if (!*host) return S_FALSE;
            (*host)->AddRef();
            return S_OK;
        }
    };

    // Without an outer object the Link controls itself through Inner.
    IUnknown* Controlling() { return outer_ ? outer_ : static_cast<IUnknown*>(&inner_); }
    Inner* NonDelegating() { return &inner_; }

private:
    HRESULT DoConnect(IHost* host, IUnknown* plugin, REFIID sinkIid)
    {
        if (!host) return E_POINTER;
        // One connection at a time: a second Connect is refused until Disconnect has cleared
        // point_.
        if (point_) return CONNECT_E_ADVISELIMIT;
        // When aggregated, the plug-in argument is ignored and may be null.
        IUnknown* source = outer_ ? outer_ : plugin;
        if (!source) return E_POINTER;
        IUnknown* sink = nullptr;
        // A query that succeeds but yields no pointer is refused as well.
        if (FAILED(source->QueryInterface(sinkIid, reinterpret_cast<void**>(&sink))) || !sink)
            return CONNECT_E_CANNOTCONNECT;
        IConnectionPointContainer* container = nullptr;
        HRESULT hr = host->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(hr)) {
            hr = container->FindConnectionPoint(sinkIid, &point);
            // The container is needed only for the lookup; the point found carries its own
            // reference.
            container->Release();
        }
        DWORD cookie = 0;
        if (SUCCEEDED(hr)) hr = point->Advise(sink, &cookie);
        // The connection point holds its own reference to the sink.
        sink->Release();
        if (FAILED(hr)) {
            // The point can have been found and Advise still have failed, so its reference is
            // given back here.
            if (point) point->Release();
            return hr;
        }
        // The members change only after Advise has succeeded, so a failed Connect leaves the link
        // unconnected. The reference from FindConnectionPoint passes to point_ and is released in
        // Unlink.
        point_ = point;
        cookie_ = cookie;
        // Kept without a reference: the host holds the plug-in while connected,
        // and Disconnect comes before the host goes.
        host_ = host;
        return S_OK;
    }
    void Unlink()
    {
        if (!point_) return;
        // The members are cleared before the calls out: Unadvise can make the host drop the sink,
        // and should that lead back here, the link already counts as unconnected and nothing is
        // released twice.
        IConnectionPoint* point = point_;
        point_ = nullptr;
        host_ = nullptr;
        point->Unadvise(cookie_);
        point->Release();
    }

    IUnknown* outer_;
    // Starts at zero; CreateLink takes the first reference.
    std::atomic<ULONG> refs_{0};
    Inner inner_{this};
    LinkImpl link_{this};
    HostAccess hostAccess_{this};
    IHost* host_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// Aggregation hands out only the inner IUnknown (the class object checks it).
HRESULT CreateLink(IUnknown* outer, REFIID iid, void** out)
{
    auto* link = new (std::nothrow) Link(outer);
    if (!link) return E_OUTOFMEMORY;
    // A temporary reference around the query. On success the count goes 1, 2, 1 and the caller
    // owns the one left; when the interface is refused it goes 1, 0 and the Release deletes the
    // Link.
    link->NonDelegating()->AddRef();
    const HRESULT hr = link->NonDelegating()->QueryInterface(iid, out);
    link->NonDelegating()->Release();
    return hr;
}

const com::ClassRegistration kClass = {&CLSID_DmPlugin, "DmPlugin.Plugin.1", "DmPlugin.Plugin", "Plugin Class",
                                       "Apartment"};

} // namespace

// C linkage and default visibility keep the plain function names findable for whoever loads the
// module.
#define DMPLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

DMPLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_DmPlugin)) return CLASS_E_CLASSNOTAVAILABLE;
    // Made at the first request and shared by all later ones; it gets the module count and the
    // function that makes the objects.
    static com::InstanceClassFactory factory(Module(), &CreateLink);
    return factory.QueryInterface(iid, object);
}

// S_FALSE as long as the module count is not zero, for instance while a Link is alive.
DMPLUGIN_EXPORT HRESULT DllCanUnloadNow() { return Module().Get() == 0 ? S_OK : S_FALSE; }

DMPLUGIN_EXPORT HRESULT DllRegisterServer()
{
    // The function's own address serves to find the path of the module it lies in, which is then
    // registered for the class.
    return com::RegisterServerClass(kClass, com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

DMPLUGIN_EXPORT HRESULT DllUnregisterServer() { return com::UnregisterServerClass(kClass); }

// The caller gives the result back through DllReleaseVersionInfo, so the module that made it also
// frees it.
DMPLUGIN_EXPORT HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"DmPlugin.dll", "1.0.0.1"});
}

DMPLUGIN_EXPORT void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
