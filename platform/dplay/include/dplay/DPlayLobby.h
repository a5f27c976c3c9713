// The DirectPlay lobby: the members the system calls, over the registry store.
//
// A DirectPlay application is registered as a key below
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\DirectPlay\Applications named by the
// application, with its identifier in the value "Guid" (the braced text form).
// EnumLocalApplications lists these keys in the store's order and calls the
// callback for each one whose "Guid" reads as an identifier; the others are
// skipped. The lobby starts nothing here: no member runs a program.
#pragma once

#include "com/Com.h"

// {2FE8F810-B2A5-11D0-A787-0000F803ABFC}
inline constexpr CLSID CLSID_DirectPlayLobby = {0x2FE8F810, 0xB2A5, 0x11D0, {0xA7, 0x87, 0x00, 0x00, 0xF8, 0x03, 0xAB, 0xFC}};
// {2DB72491-652C-11D1-A7A8-0000F803ABFC}
inline constexpr IID IID_IDirectPlayLobby3A = {0x2DB72491, 0x652C, 0x11D1, {0xA7, 0xA8, 0x00, 0x00, 0xF8, 0x03, 0xAB, 0xFC}};

inline constexpr const char* kDirectPlayApplicationsKey = "SOFTWARE\\Microsoft\\DirectPlay\\Applications";

struct DPLAPPINFO {
    DWORD dwSize = sizeof(DPLAPPINFO);
    GUID guidApplication = {};
    const char* lpszAppNameA = nullptr; // valid during the callback only
};
using LPCDPLAPPINFO = const DPLAPPINFO*;
// Non-zero continues the enumeration.
using LPDPLENUMLOCALAPPLICATIONSCALLBACK = BOOL (*)(LPCDPLAPPINFO info, LPVOID context, DWORD flags);

struct IDirectPlayLobby3A : IUnknown {
    // flags must be 0 (DPERR_INVALIDPARAMS otherwise); DP_OK also when none is registered.
    virtual HRESULT EnumLocalApplications(LPDPLENUMLOCALAPPLICATIONSCALLBACK callback, LPVOID context, DWORD flags) = 0;

protected:
    ~IDirectPlayLobby3A() = default;
};

constexpr HRESULT DP_OK = S_OK;
constexpr HRESULT DPERR_INVALIDPARAMS = E_INVALIDARG;

namespace dplay {
// The lobby object as CoCreateInstance makes it: CLSID_DirectPlayLobby with
// an in-process server context only, asked for IUnknown or
// IID_IDirectPlayLobby3A. A new object per call, released by the caller.
HRESULT CreateLobby(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
} // namespace dplay
