// Any series of directory answers (result, reason, player, status) into the
// search window: the rows stay within the bound, a player is listed once,
// the fail row stands alone and the notice row only on top.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <strings.h>

#include "FriendsPlugin/DialogAddFriends.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using cordeline::CDialogAddFriends;
    CDialogAddFriends dialog;
    dialog.SetOwnName("me");
    dialog.SetSender(nullptr);
    size_t at = 0;
    for (int answers = 0; at + 3 <= size && answers < 2000; ++answers) {
        const uint8_t result = (data[at] & 1) ? 39 : 38;
        const int32_t reason = (data[at] & 2) ? 48 : static_cast<int32_t>(data[at] >> 2);
        const int32_t status = static_cast<int32_t>(data[at + 1] % 6) - 1;
        const size_t length = data[at + 2] % 24;
        at += 3;
        std::string player;
        for (size_t i = 0; i < length && at < size; ++i, ++at)
            if (data[at]) player += static_cast<char>(data[at]);
        dialog.OnAnswer(result, reason, CString(player.c_str()), status);
        const auto& rows = dialog.Rows();
        if (rows.size() > CDialogAddFriends::kMaxRows + 1) __builtin_trap();
        std::set<std::string> seen;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].kind == CDialogAddFriends::NoticeRow && i != 0) __builtin_trap();
            if (rows[i].kind == CDialogAddFriends::FailRow && rows.size() != 1) __builtin_trap();
            if (rows[i].kind != CDialogAddFriends::Player) continue;
            std::string lower = rows[i].text.GetString();
            for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            if (!seen.insert(lower).second || lower == "me") __builtin_trap();
        }
    }
    return 0;
}
