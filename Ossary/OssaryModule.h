// The message library's module-level services: the registered window message
// that carries messages to observer windows, the resource-chain entry the
// client program and plug-ins call at start-up, and the version record.
//
// The window message "{EC7ED183-4EEB-4d8e-B6BC-A49E7B2081E3}" is registered on
// first use and has one number in the whole process; a posted message carries
// the message type as wParam and the CMessage pointer, which the window then
// owns, as lParam.
#pragma once

#include "core/Types.h"

struct ModuleVersionInfo; // the client libraries' shared version record

inline constexpr const char* OSSARY_WINDOW_MESSAGE_NAME = "{EC7ED183-4EEB-4d8e-B6BC-A49E7B2081E3}";

// The number of the registered window message.
UINT OssaryWindowMessage();

// Joins the library's classes to the caller's class chain. The class records
// are in the process-wide registry while the library is loaded, so this only
// makes sure the registry is there.
void Ossary_AttachToResourceChain();

extern "C" {
// The library's version record: "Ossary.dll", file version "1.0.0.4". E_POINTER
// for a null out pointer, E_OUTOFMEMORY when the record cannot be allocated.
HRESULT DllGetVersionInfo(ModuleVersionInfo** info);
// Frees the record and its extended text; null frees nothing.
void DllReleaseVersionInfo(ModuleVersionInfo* info);
}
