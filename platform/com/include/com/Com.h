// The component object model, in process only.
//
// GUIDs and their texts ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", read in
// either case, written upper-case), HRESULTs, IUnknown and IClassFactory, BSTR
// (UTF-16 in char16_t with its byte length in the 32 bits before the text),
// and creation by class id or ProgID through the registry store:
// HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32 names the shared library (a host
// path) that serves the class; it is loaded with dlopen once and asked for its
// class object through its exported DllGetClassObject. A library is unloaded
// only by CoFreeUnusedLibraries, when its DllCanUnloadNow answers S_OK.
// CoInitialize only counts.
#pragma once

#include <string>

#include "core/Types.h"

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
    bool operator==(const GUID& o) const;
    bool operator<(const GUID& o) const;
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID GUID_NULL = {};

// Texts of GUIDs. GuidFromString accepts exactly the 38-character braced form.
std::string GuidToString(REFGUID guid);
bool GuidFromString(const char* text, GUID* guid);
int StringFromGUID2(REFGUID guid, char16_t* buffer, int size); // characters written with the zero, 0 when too small
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);
HRESULT IIDFromString(const char16_t* text, IID* iid);
HRESULT CoCreateGuid(GUID* guid);

// ProgIDs: HKEY_CLASSES_ROOT\<ProgID>\CLSID holds the class id as text.
HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid);
HRESULT CLSIDFromProgIDA(const char* progId, CLSID* clsid);

HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
void CoFreeUnusedLibraries();

// BSTR
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace com {
// 8-bit system text (Windows-1252) to a new BSTR and back.
BSTR AllocBstrFromAnsi(const char* text);
std::string AnsiFromBstr(const OLECHAR* text);
std::u16string Utf16(const char* ascii);

// A BSTR made from 8-bit text for one call, freed when it goes.
struct AnsiBstr {
    BSTR b;
    explicit AnsiBstr(const char* text) : b(AllocBstrFromAnsi(text ? text : "")) {}
    ~AnsiBstr() { SysFreeString(b); }
    AnsiBstr(const AnsiBstr&) = delete;
    AnsiBstr& operator=(const AnsiBstr&) = delete;
};

// Registration of an in-process server class under HKEY_CLASSES_ROOT:
// both ProgID keys (description, subkey "CLSID"), and "CLSID\{id}" made anew
// with the description, "ProgID", "VersionIndependentProgID" and
// "InprocServer32" (the library path and "ThreadingModel").
struct ClassRegistration {
    const CLSID* clsid;
    const char* progId;                  // versioned, "Lib.Class.1"
    const char* versionIndependentProgId; // "Lib.Class"
    const char* description;
    const char* threadingModel; // "Apartment"
};
HRESULT RegisterServerClass(const ClassRegistration& reg, const std::string& libraryPath);
// What an installer does for an in-process server: loads the library and
// calls its DllRegisterServer. E_FAIL when it does not load or has none.
HRESULT RegisterServerLibrary(const std::string& libraryPath);
// Removes the ProgID keys and "CLSID\{id}" with all below it; "CLSID" stays.
HRESULT UnregisterServerClass(const ClassRegistration& reg);
// Deletes a key and everything below it (false when it was not there).
bool DeleteKeyTree(void* rootKey, const std::string& path);
// Host path of the shared library (or program) that holds the address.
std::string ModulePathOf(const void* address);
} // namespace com
