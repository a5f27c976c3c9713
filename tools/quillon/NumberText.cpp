#include "quillon/NumberText.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace quillon {

std::string FormatG(double value)
{
    // snprintf_l is not portable; a C locale object through uselocale keeps
    // the host's own locale untouched for other threads.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t before = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    if (before) uselocale(before);
    return text;
}

int32_t ParseDigits(std::string_view digits)
{
    int64_t v = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') break;
        v = v * 10 + (ch - '0');
        if (v > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

bool ParseFloat(std::string_view text, float& value)
{
    const char* end = text.data() + text.size();
    double d = 0;
    auto r = std::from_chars(text.data(), end, d, std::chars_format::general);
    if (r.ptr != end) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond a double: zero for a negative exponent, else infinity.
        d = (text.find("e-") != text.npos || text.find("E-") != text.npos) ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc()) {
        return false;
    }
    // Beyond a float the conversion would be undefined: infinity, as IEEE rounds.
    value = d > FLT_MAX ? INFINITY : static_cast<float>(d);
    return true;
}

} // namespace quillon
