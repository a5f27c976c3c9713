#include "Mirrendel/PlayNow.h"

#include "Brasswick/SafeFormat.h"

namespace mirrendel {

std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PlayNowHome(bool formatRead, std::string_view format, std::string_view languageCode,
                        std::string_view user)
{
    if (!formatRead) return kDefaultWebAddress;
    // The format comes from the service's file: fields are filled safely.
    return client::SafeFormat(format, {std::string(languageCode)}) + "&username=" + PercentEncode(user) + "&game=";
}

std::string PlayNowAddress(const std::string& home, std::string_view webGameName)
{
    if (home == kDefaultWebAddress) return home;
    return home + PercentEncode(webGameName);
}

std::vector<std::string> ToolbarCaptions(std::string_view list)
{
    // The work buffer holds 512 bytes with the list's double terminator.
    constexpr size_t kBuffer = 512;
    if (list.size() > kBuffer - 2) list = list.substr(0, kBuffer - 2);
    std::vector<std::string> captions;
    size_t from = 0;
    while (true) {
        const size_t bar = list.find('|', from);
        captions.emplace_back(list.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    return captions;
}

std::string ToolTipText(std::string_view text) { return std::string(text.substr(0, 79)); }

} // namespace mirrendel
