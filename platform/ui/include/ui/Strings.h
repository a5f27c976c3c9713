// String tables: each module registers the texts of its resource script's
// STRINGTABLE once at load; LoadStringA finds them by (module, id), then by
// (null module, id).
#pragma once

#include <string>

#include "core/Types.h"
#include "win/WindowClass.h"

namespace ui {
// A later registration of the same (module, id) replaces the earlier one.
void RegisterStringResource(HINSTANCE module, UINT id, std::string text);
// The text, or false when neither the module nor the null module has it.
bool FindStringResource(HINSTANCE module, UINT id, std::string* out);
} // namespace ui

// Copies at most size - 1 bytes and a terminating zero; the bytes copied, 0
// when the string is unknown (the buffer then holds an empty text).
int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size);
#define LoadString LoadStringA
