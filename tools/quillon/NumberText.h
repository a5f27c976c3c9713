// Numbers as the definition files and the display texts write them, in the C
// locale whatever the host's: "%g" for floats, decimal for integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// printf's "%g" of the value, with "." as the decimal mark.
std::string FormatG(double value);
// A run of decimal digits as a 32-bit integer; past 2147483647 it saturates.
int32_t ParseDigits(std::string_view digits);
// A decimal number as a 32-bit float ("1e5", ".5", "3.", "3.e2"); false for
// text that is not one.
bool ParseFloat(std::string_view text, float& value);

} // namespace quillon
