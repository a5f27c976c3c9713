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
