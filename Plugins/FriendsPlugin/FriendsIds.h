// The friends plug-in's class, interface and type-library identifiers and
// the components its start-up creates.
#pragma once

#include "com/Com.h"

// {3FB50047-738F-11D4-A39E-0001023B4289} "Cordeline.CoFriendsPlugin"
inline constexpr CLSID CLSID_CoFriendsPlugin = {0x3FB50047, 0x738F, 0x11D4, {0xA3, 0x9E, 0x00, 0x01, 0x02, 0x3B, 0x42, 0x89}};
// {3FB50046-738F-11D4-A39E-0001023B4289}
inline constexpr IID IID_ICoFriendsPlugin = {0x3FB50046, 0x738F, 0x11D4, {0xA3, 0x9E, 0x00, 0x01, 0x02, 0x3B, 0x42, 0x89}};
// {3FB50037-738F-11D4-A39E-0001023B4289}
inline constexpr GUID LIBID_CordelineLib = {0x3FB50037, 0x738F, 0x11D4, {0xA3, 0x9E, 0x00, 0x01, 0x02, 0x3B, 0x42, 0x89}};
// {AD9E7004-F137-4210-A9EA-6A172CB497D3} "Dunmere Base Plugins"
inline constexpr GUID CATID_DunmereBasePlugins = {0xAD9E7004, 0xF137, 0x4210, {0xA9, 0xEA, 0x6A, 0x17, 0x2C, 0xB4, 0x97, 0xD3}};

struct ICoFriendsPlugin : IUnknown {
protected:
    ~ICoFriendsPlugin() = default;
};

namespace cordeline {
// {BDB125A2-433F-43F8-ABC5-2F82424287F2} "DmPlugin.Plugin": the plug-in link
// object every plug-in object contains (made aggregated, the plug-in its
// outer object); it answers IPluginLink ({1D30420F-C925-49DA-B1B1-C783077EBF88}).
inline constexpr CLSID CLSID_PluginLink = {0xBDB125A2, 0x433F, 0x43F8, {0xAB, 0xC5, 0x2F, 0x82, 0x42, 0x42, 0x87, 0xF2}};
} // namespace cordeline
