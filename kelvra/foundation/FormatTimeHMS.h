// FormatTimeHMS: seconds as the wide clock text "hh:mm:ss".
//
// Hours are taken modulo 100, each field is two digits. The result points into
// one buffer per thread that the next call overwrites: copy it to keep it.
#pragma once

#include <cstdint>

const char16_t* FormatTimeHMS(uint32_t seconds);
