#include "Brasswick/SafeFormat.h"

#include <charconv>

namespace client {

std::string SafeFormat(std::string_view format, std::initializer_list<FormatArg> args)
{
    std::string out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char f = format[i + 1];
        if (f == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (f != 's' && f != 'd' && f != 'i' && f != 'u') {
            out += c; // not a field of ours: the text stays
            continue;
        }
        ++i;
        if (next == args.end()) continue;
        const FormatArg& a = *next++;
        if (f == 's') {
            if (a.IsText()) out += a.Text();
            continue;
        }
        if (a.IsText()) continue;
        char digits[24];
        const auto r = f == 'u' ? std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(a.Number()))
                                : std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(a.Number()));
        out.append(digits, r.ptr);
    }
    return out;
}

} // namespace client
