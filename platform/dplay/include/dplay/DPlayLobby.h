// The DirectPlay lobby: the members the system calls, over the registry store.
//
// A DirectPlay application is registered as a key below
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\DirectPlay\Applications named by the
// application, with its identifier in the value "Guid" (the braced text form).
// EnumLocalApplications lists these keys in the store's order and calls the
// callback for each one whose "Guid" reads as an identifier; the others are
// skipped.
//
// RunApplication starts the registered application whose "Guid" is the
// connection's application: the program "Path" joined with one separator to
// "File" (Windows-form paths, through the path mapper), the words of
// "CommandLine" (split, never through a shell) and "CurrentDirectory" as its
// working folder. The connection reaches the program on one inherited
// descriptor, whose number is in its environment entry "DPLAY_LOBBY_FD", in
// the form EncodeConnection writes; the program answers on the same
// descriptor with 32-bit little-endian system message types (3: it has
// connected, 2: it could not). Those answers and, at the program's end, type 4
// wait for ReceiveLobbyMessage as system messages (DPLMSG_SYSTEMMESSAGE), and
// each sets the run's receive event.
//
// The compound address, in this layer's own byte form: its elements one after
// the other, each the element's type GUID (16 bytes as GUID lays them out),
// its data size (32-bit little-endian) and its data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The service provider and address element types of this layer.
// {6A3C1F20-4B7E-4D1A-9E55-7C0B5D2E8A11}
inline constexpr GUID DPSPGUID_TCPIP = {0x6A3C1F20, 0x4B7E, 0x4D1A, {0x9E, 0x55, 0x7C, 0x0B, 0x5D, 0x2E, 0x8A, 0x11}};
// {6A3C1F21-4B7E-4D1A-9E55-7C0B5D2E8A11}
inline constexpr GUID DPAID_ServiceProvider = {0x6A3C1F21, 0x4B7E, 0x4D1A, {0x9E, 0x55, 0x7C, 0x0B, 0x5D, 0x2E, 0x8A, 0x11}};
// {6A3C1F22-4B7E-4D1A-9E55-7C0B5D2E8A11}
inline constexpr GUID DPAID_INet = {0x6A3C1F22, 0x4B7E, 0x4D1A, {0x9E, 0x55, 0x7C, 0x0B, 0x5D, 0x2E, 0x8A, 0x11}};

struct DPNAME {
    DWORD dwSize = sizeof(DPNAME);
    DWORD dwFlags = 0;
    char* lpszShortNameA = nullptr;
    char* lpszLongNameA = nullptr;
};

struct DPSESSIONDESC2 {
    DWORD dwSize = sizeof(DPSESSIONDESC2);
    DWORD dwFlags = 0;
    GUID guidInstance = {};
    GUID guidApplication = {};
    DWORD dwMaxPlayers = 0;
    DWORD dwCurrentPlayers = 0;
    char* lpszSessionNameA = nullptr;
    char* lpszPasswordA = nullptr;
    DWORD dwReserved1 = 0, dwReserved2 = 0;
    DWORD dwUser1 = 0, dwUser2 = 0, dwUser3 = 0, dwUser4 = 0;
};

constexpr DWORD DPLCONNECTION_JOINSESSION = 1;
constexpr DWORD DPLCONNECTION_CREATESESSION = 2;

struct DPLCONNECTION {
    DWORD dwSize = sizeof(DPLCONNECTION);
    DWORD dwFlags = 0;
    DPSESSIONDESC2* lpSessionDesc = nullptr;
    DPNAME* lpPlayerName = nullptr;
    GUID guidSP = {};
    void* lpAddress = nullptr;
    DWORD dwAddressSize = 0;
};

struct DPCOMPOUNDADDRESSELEMENT {
    GUID guidDataType = {};
    DWORD dwDataSize = 0;
    const void* lpData = nullptr;
};

// Lobby message flags and the system messages.
constexpr DWORD DPLMSG_SYSTEM = 1;
constexpr DWORD DPLMSG_STANDARD = 2;
constexpr DWORD DPLSYS_CONNECTIONSETTINGSREAD = 1;
constexpr DWORD DPLSYS_DPLAYCONNECTFAILED = 2;
constexpr DWORD DPLSYS_DPLAYCONNECTSUCCEEDED = 3;
constexpr DWORD DPLSYS_APPTERMINATED = 4;
struct DPLMSG_SYSTEMMESSAGE {
    DWORD dwType = 0;
    GUID guidInstance = {};
};

struct IDirectPlayLobby3A : IUnknown {
    // flags must be 0 (DPERR_INVALIDPARAMS otherwise); DP_OK also when none is registered.
    virtual HRESULT EnumLocalApplications(LPDPLENUMLOCALAPPLICATIONSCALLBACK callback, LPVOID context, DWORD flags) = 0;
    // Without a buffer, or with one smaller than *size: DPERR_BUFFERTOOSMALL
    // and the size needed in *size. An element without data of a non-zero
    // size is DPERR_INVALIDPARAMS.
    virtual HRESULT CreateCompoundAddress(const DPCOMPOUNDADDRESSELEMENT* elements, DWORD count, void* address,
                                          DWORD* size) = 0;
    // flags must be 0. DPERR_UNKNOWNAPPLICATION when no registered
    // application has the connection's GUID, DPERR_CANTCREATEPROCESS when
    // its program does not start. *appId names the run from then on.
    virtual HRESULT RunApplication(DWORD flags, DWORD* appId, const DPLCONNECTION* connection,
                                   HANDLE receiveEvent) = 0;
    // The oldest waiting message of the run: DPERR_NOMESSAGES when none
    // waits, DPERR_BUFFERTOOSMALL with the size in *size when it does not fit.
    virtual HRESULT ReceiveLobbyMessage(DWORD flags, DWORD appId, DWORD* messageFlags, void* data, DWORD* size) = 0;

protected:
    ~IDirectPlayLobby3A() = default;
};

constexpr HRESULT DP_OK = S_OK;
constexpr HRESULT DPERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DPERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x8877001E);
constexpr HRESULT DPERR_NOMESSAGES = static_cast<HRESULT>(0x887700BE);
constexpr HRESULT DPERR_UNKNOWNAPPLICATION = static_cast<HRESULT>(0x887701AE);
constexpr HRESULT DPERR_CANTCREATEPROCESS = static_cast<HRESULT>(0x887700A0);
constexpr HRESULT DPERR_INVALIDOBJECT = static_cast<HRESULT>(0x8877008C);

namespace dplay {
// The lobby object as CoCreateInstance makes it: CLSID_DirectPlayLobby with
// an in-process server context only, asked for IUnknown or
// IID_IDirectPlayLobby3A. A new object per call, released by the caller.
HRESULT CreateLobby(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// The connection as the application reads it from its descriptor: a 32-bit
// little-endian byte count, then, little-endian: the flags, the session's
// instance and application GUIDs, its maximum and current players, the
// texts (session name, password, player short name, player long name) each
// as a 32-bit length and its bytes, the service provider's GUID, the
// address's size and bytes.
struct ConnectionData {
    DWORD flags = 0;
    GUID instance = {}, application = {};
    DWORD maxPlayers = 0, currentPlayers = 0;
    std::string sessionName, password, shortName, longName;
    GUID serviceProvider = {};
    std::vector<uint8_t> address;
};
std::vector<uint8_t> EncodeConnection(const DPLCONNECTION& connection);
// False for bytes that are not a whole connection (the count included).
bool DecodeConnection(const uint8_t* data, size_t size, ConnectionData* out);
// The INet element's text of a compound address; empty when it has none or
// the address is not whole.
std::string AddressHost(const uint8_t* address, size_t size);
} // namespace dplay
