// Small registry helpers that every in-process server's registration uses,
// beside RegisterServerClass in Com.h.
#pragma once

#include <string>

#include "com/Com.h"

namespace com {
// Sets a text value (name "" = the default) under HKEY_CLASSES_ROOT\path,
// creating the key; false on failure.
bool SetClassesValue(const std::string& path, const char* name, const std::string& value);
// "TypeLib\{libid}\1.0" with its help string, "0\linux" = the library path and "FLAGS" = "0".
HRESULT RegisterTypeLibrary(REFGUID libid, const char* helpString, const std::string& libraryPath);
} // namespace com
