// The plug-in link interface: what the client asks for when it creates a
// plug-in. Connect advises the plug-in's IHostEvents sink to the host's
// connection point (a failure code: not connected); Disconnect undoes it.
#pragma once

#include "Hearthen/IHost.h"

// {1D30420F-C925-49DA-B1B1-C783077EBF88}
inline constexpr IID IID_IPluginLink = {0x1D30420F, 0xC925, 0x49DA, {0xB1, 0xB1, 0xC7, 0x83, 0x07, 0x7E, 0xBF, 0x88}};

struct IPluginLink : IUnknown {
    virtual HRESULT Connect(IHost* host, IUnknown* plugin, REFIID sinkIid) = 0;
    virtual HRESULT Disconnect() = 0;

protected:
    ~IPluginLink() = default;
};

// The link object's second face: the host it connected the plug-in to. A
// plug-in sends its own requests through this host, the client's: a new host
// object has no sinks, so no other plug-in would hear them.
// {6A3C2D1E-5B4F-4E8A-9C7D-1F2E3D4C5B6A}
inline constexpr IID IID_IPluginLinkHost = {0x6A3C2D1E, 0x5B4F, 0x4E8A, {0x9C, 0x7D, 0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A}};
struct IPluginLinkHost : IUnknown {
    // S_FALSE with null while not connected; the host is AddRef'ed.
    virtual HRESULT GetHost(IHost** host) = 0;

protected:
    ~IPluginLinkHost() = default;
};

// The host that the link object (a plug-in's contained inner object) is
// connected to, AddRef'ed; null while it is not connected or has no link.
inline IHost* LinkedHost(IUnknown* link)
{
    if (!link) return nullptr;
    IPluginLinkHost* access = nullptr;
    if (FAILED(link->QueryInterface(IID_IPluginLinkHost, reinterpret_cast<void**>(&access))) || !access)
        return nullptr;
    IHost* host = nullptr;
    if (access->GetHost(&host) != S_OK) host = nullptr;
    // The link's faces count on the plug-in object: give back what the query took.
    access->Release();
    return host;
}

// Host events the client sends to its plug-ins.
enum PluginEvent : UINT {
    kPluginConfigure = 0,
    kPluginParentWindow = 6,
    kPluginParentWindowAgain = 7,
    kPluginGetWindow = 8,
    kPluginCreateWindow = 9,
    kPluginDestroyWindow = 10,
    kPluginShowState = 19,
    kPluginFollowUp = 20,
    kPluginStartedOrStopped = 21,
};
