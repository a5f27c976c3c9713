// The configuration component's server: its class objects (one object per
// class per process), the registry entries of its classes and type library,
// and its version record. The exports are the in-process server's entry
// points, found by name with dlsym.
#pragma once

#include "Brasswick/ModuleVersionInfo.h"
#include "com/ClassFactory.h"
#include "com/Com.h"

// {39EB71B1-D410-47C6-BCCA-15B9E2C3A9BD}
inline constexpr GUID LIBID_CENRICKLib = {0x39EB71B1, 0xD410, 0x47C6, {0xBC, 0xCA, 0x15, 0xB9, 0xE2, 0xC3, 0xA9, 0xBD}};

// Cenrick's own result codes.
constexpr HRESULT CENRICK_E_GAME_NOT_SUPPORTED = static_cast<HRESULT>(0x80040800u);
constexpr HRESULT CENRICK_E_STATUS_NOT_SAVED = static_cast<HRESULT>(0x80040801u);
constexpr HRESULT CENRICK_E_NO_GAMES_DATA_ADDRESS = static_cast<HRESULT>(0x80040802u);
constexpr HRESULT CENRICK_E_DOWNLOAD = static_cast<HRESULT>(0x80040803u);
constexpr HRESULT CENRICK_E_TEMPORARY_FILE = static_cast<HRESULT>(0x80040804u);
constexpr HRESULT CENRICK_E_GAME_SECTION_MISSING = static_cast<HRESULT>(0x80040805u);
constexpr HRESULT CENRICK_E_STRUCTURE_UNREADABLE = static_cast<HRESULT>(0x80040806u);
constexpr HRESULT CENRICK_E_WRITE_FAILED = static_cast<HRESULT>(0x80040807u);
constexpr HRESULT CENRICK_E_KEY_ABSENT = static_cast<HRESULT>(0x80040809u);
constexpr HRESULT CENRICK_E_NO_SESSION_CLASS = static_cast<HRESULT>(0x8004080au);
constexpr HRESULT CENRICK_E_LOCATION_CANCELLED = static_cast<HRESULT>(0x80040820u);
constexpr HRESULT CENRICK_E_DETECTION_CANCELLED = static_cast<HRESULT>(0x80040821u);
constexpr HRESULT CENRICK_E_LOCAL_FILE_OLD = static_cast<HRESULT>(0x80040822u);

namespace cenrick {
// What keeps the library loaded (client references and server locks).
com::ModuleCount& Module();
// Creates (or gets) the process's object of one of this library's classes
// through its class object, without the registry.
HRESULT CreateOwnObject(REFCLSID clsid, REFIID iid, void** object);
} // namespace cenrick

extern "C" {
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetVersionInfo(ModuleVersionInfo** info);
void DllReleaseVersionInfo(ModuleVersionInfo* info);
}
