// ModuleVersionInfo: the version record every client library hands out through
// its exported DllGetVersionInfo and takes back through DllReleaseVersionInfo.
//
// It is an in-memory record that holds a pointer, so it is never written to a
// file or the wire: fields keep their order, and dwSize holds this record's
// real size (sizeof, not the 2320 bytes of a 32-bit build) — callers compare
// with sizeof(ModuleVersionInfo), never with a literal. Texts are
// zero-terminated within their 255 bytes. The record and its extended text
// are allocated with the C heap by the library that fills the record, and
// must be released by that same library.
#pragma once

#include "core/Types.h"

struct ModuleVersionInfo {
    DWORD dwSize;
    char szFileName[255];
    char szInternalName[255];
    char szProductName[255];
    char szComment[255];
    char szDescription[255];
    char szFileVersion[255];
    char szProductVersion[255];
    char szCompanyName[255];
    char szLegalCopyright[255];
    char* pszExtendedInfo; // allocated with malloc, or null
    int iValue1;
    DWORD dwBuildCounter;
    int iValue3;
    int iValue4;
};

using PMODULEVERSIONINFO = ModuleVersionInfo*;

namespace client {

struct ModuleVersionTexts {
    const char* fileName;    // also the internal and product name
    const char* fileVersion; // "1.0.0.3"
    const char* productVersion = "0.0.0.0";
    int value1 = 2;
    DWORD buildCounter = 1;
    int value3 = 0;
    int value4 = 0;
};

// The legal notice every client library carries.
extern const char* const kLegalNotice;

// What DllGetVersionInfo does for every client library: E_POINTER for a null
// out pointer, E_OUTOFMEMORY when the record cannot be allocated, else a new
// zero-filled record with comment "No comment", description "No description",
// company "Oberane Inc." and no extended text, and S_OK.
HRESULT MakeModuleVersionInfo(ModuleVersionInfo** out, const ModuleVersionTexts& texts);
// DllReleaseVersionInfo: frees the extended text and the record; null is fine.
void FreeModuleVersionInfo(ModuleVersionInfo* info);

} // namespace client
