// The plug-in host's interfaces: IHost, which the client and the plug-ins
// call to send numbered events, and IHostEvents, which every plug-in
// implements as the sink it connects to the host's one connection point.
// Class identifiers travel as 16-byte GUIDs by pointer. The host forwards
// any event number; it never reads the parameters.
#pragma once

#include <string>
#include <vector>

#include "com/Com.h"

// {89E05C7A-3357-45ED-8C96-8E83B526DBD9}
inline constexpr CLSID CLSID_Host = {0x89E05C7A, 0x3357, 0x45ED, {0x8C, 0x96, 0x8E, 0x83, 0xB5, 0x26, 0xDB, 0xD9}};
// {5EC9AB4A-0D99-4113-963C-25BFEF14422A}
inline constexpr IID IID_IHost = {0x5EC9AB4A, 0x0D99, 0x4113, {0x96, 0x3C, 0x25, 0xBF, 0xEF, 0x14, 0x42, 0x2A}};
// {397D0832-39D2-41E4-AA2E-7FC1830C83A8}
inline constexpr IID IID_IHostEvents = {0x397D0832, 0x39D2, 0x41E4, {0xAA, 0x2E, 0x7F, 0xC1, 0x83, 0x0C, 0x83, 0xA8}};
// {83259057-5BD2-4BA1-BC9B-C15D1EE9694F}
inline constexpr GUID LIBID_HEARTHENLib = {0x83259057, 0x5BD2, 0x4BA1, {0xBC, 0x9B, 0xC1, 0x5D, 0x1E, 0xE9, 0x69, 0x4F}};
// "Dunmere Plugin Components" {1AF49D55-9BC7-4b39-8AAE-329109A96F48}
inline constexpr GUID CATID_DunmerePlugins = {0x1AF49D55, 0x9BC7, 0x4B39, {0x8A, 0xAE, 0x32, 0x91, 0x09, 0xA9, 0x6F, 0x48}};
// The destination that addresses every plug-in {5667FCB6-DF82-4CB6-8B9A-0396C1961DD6}
inline constexpr CLSID CLSID_Broadcast = {0x5667FCB6, 0xDF82, 0x4CB6, {0x8B, 0x9A, 0x03, 0x96, 0xC1, 0x96, 0x1D, 0xD6}};

// The caller's growable array of class-identifier texts that
// EnumCategoryPlugins fills (caller and host share one process).
using HostClassList = std::vector<std::u16string>;

struct IHost : IUnknown {
    virtual HRESULT EnumCategoryPlugins(const GUID* catId, HostClassList* pCComBSTRCArray) = 0;
    virtual HRESULT Fire_Event(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2) = 0;
    virtual HRESULT Fire_PTM_Event(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2) = 0;
    virtual HRESULT GetConnectionCount(LONG* pnNbConnections) = 0;

protected:
    ~IHost() = default;
};

struct IHostEvents : IUnknown {
    virtual HRESULT OnEvent(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2) = 0;
    virtual HRESULT OnPTMEvent(UINT uiEventID, LONG_PTR* plParam) = 0;

protected:
    ~IHostEvents() = default;
};
