// LogDirectXError: how the DirectX layers report a failed call. When the debug
// log exists it writes the caller's text, the error's text and a line end, and
// flushes; the result is always false, so callers can return it.
#pragma once

#include "core/Types.h"

bool LogDirectXError(const char* text, HRESULT error);
