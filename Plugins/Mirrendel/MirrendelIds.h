// The lobby plug-in's class, interface and type-library identifiers, and the
// plug-in link class that every plug-in object contains.
#pragma once

#include "com/Com.h"

// {F70F8A55-C490-11D4-9770-0050046C5995} "Mirrendel.CoMirrendel"
inline constexpr CLSID CLSID_CoMirrendel = {0xF70F8A55, 0xC490, 0x11D4, {0x97, 0x70, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {F70F8A54-C490-11D4-9770-0050046C5995}
inline constexpr IID IID_ICoMirrendel = {0xF70F8A54, 0xC490, 0x11D4, {0x97, 0x70, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {F70F8A45-C490-11D4-9770-0050046C5995}
inline constexpr GUID LIBID_MirrendelLib = {0xF70F8A45, 0xC490, 0x11D4, {0x97, 0x70, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {BDB125A2-433F-43F8-ABC5-2F82424287F2} "DmPlugin.Plugin": answers IPluginLink
// inside a plug-in object (made aggregated, the plug-in its outer object).
inline constexpr CLSID CLSID_DmPlugin = {0xBDB125A2, 0x433F, 0x43F8, {0xAB, 0xC5, 0x2F, 0x82, 0x42, 0x42, 0x87, 0xF2}};

// The lobby's own codes.
inline constexpr HRESULT E_LOBBY_CREATE_WINDOW = static_cast<HRESULT>(0x80040900);

struct ICoMirrendel : IUnknown {
protected:
    ~ICoMirrendel() = default;
};
