// The ping component's interfaces: IPing queues hosts (each with a free info
// text) and sets how they are pinged; results come back through IPingEvents
// on the component's own threads, so a sink must accept calls from any
// thread and return quickly.
#pragma once

#include "com/Com.h"

// {842FCA95-BD90-11D5-97B5-0050046C5995}
inline constexpr CLSID CLSID_Ping = {0x842FCA95, 0xBD90, 0x11D5, {0x97, 0xB5, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {20261662-BD9C-11D5-97B5-0050046C5995}
inline constexpr IID IID_IPing = {0x20261662, 0xBD9C, 0x11D5, {0x97, 0xB5, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {20261663-BD9C-11D5-97B5-0050046C5995}
inline constexpr IID IID_IPingEvents = {0x20261663, 0xBD9C, 0x11D5, {0x97, 0xB5, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {20261654-BD9C-11D5-97B5-0050046C5995}
inline constexpr GUID LIBID_ECHOLTLib = {0x20261654, 0xBD9C, 0x11D5, {0x97, 0xB5, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};

struct IPing : IUnknown {
    virtual HRESULT StopAll() = 0;
    virtual HRESULT AddHost(BSTR strHost, BSTR strInfo) = 0;
    virtual HRESULT SetTimeout(LONG plnewVal) = 0;
    virtual HRESULT SetNumPackets(LONG value) = 0;
    virtual HRESULT SetNumThreads(LONG value) = 0;
    virtual HRESULT SetUseIcmpDLL(LONG bUseIcmpDLL) = 0;
    virtual HRESULT SetNotifyWhenEmpty() = 0;
    virtual HRESULT Resume() = 0;
    virtual HRESULT Suspend() = 0;
    virtual HRESULT SetRandomSelection(LONG bRandomSelection) = 0;
    virtual HRESULT SetMaxPingPerSecond(LONG lMaxPingPerSecond) = 0;
    virtual HRESULT SetResolveHost(LONG bResolveHost) = 0;

protected:
    ~IPing() = default;
};

struct IPingEvents : IUnknown {
    virtual HRESULT OnEchoTimeout(BSTR strHost, BSTR strInfo) = 0;
    virtual HRESULT OnEchoReply(BSTR strHost, BSTR strInfo, LONG lTime) = 0;
    virtual HRESULT OnError(BSTR strHost, BSTR strInfo, LONG lWSAError) = 0;
    virtual HRESULT OnEmpty() = 0;

protected:
    ~IPingEvents() = default;
};
