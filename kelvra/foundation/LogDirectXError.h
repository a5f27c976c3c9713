// LogDirectXError: how the DirectX layers report a failed call. When the debug
// log exists it writes the caller's text immediately followed by the symbolic
// name of the result code as the DirectX 8 headers spell it ("DSERR_BUFFERLOST",
// "S_FALSE"; "Unknown" for a code without a name), a line end, and flushes; the
// result is always false, so callers can return it.
// Several DirectX names share one value (DSERR_INVALIDPARAM and DIERR_INVALIDPARAM
// are E_INVALIDARG): such a value is given its COM name, the one every caller
// shares.
#pragma once

#include "core/Types.h"

bool LogDirectXError(const char* text, HRESULT error);
// The name written for a code.
const char* DirectXErrorName(HRESULT error);
