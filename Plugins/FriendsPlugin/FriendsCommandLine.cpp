/*
 * Takes names, a group and a game id out of text from other programs and keeps only what passes
 * the checks here. SwitchNames and SwitchGroup first undo escaped quotes and then look for the
 * same pair of quotes, so one argument can go to both in either order: the names stand between the
 * quotes, the group behind them. WebGameIdOf works alone. The functions share no state; refused
 * text gives an empty list, false or 0.
 */
#include "FriendsPlugin/FriendsCommandLine.h"

#include <string>

#include "FriendsPlugin/Presence.h"

namespace cordeline {

namespace {

std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The client writes its arguments into its command line with their double
// quotes escaped ("\""): such a quote counts as a quote here.
std::string Unescaped(const CString& argument)
{
    std::string text = argument.GetString();
    // The search resumes where the backslash was, now the place of the quote. Each pass shortens
    // the text, so the loop ends.
    for (size_t at = text.find("\\\""); at != std::string::npos; at = text.find("\\\"", at)) text.erase(at, 1);
    return text;
}

bool HasControlOrBar(const std::string& s)
{
    // Read as unsigned, bytes above 0x7F pass; as signed values they could fall below 0x20 and be
    // refused.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || c == '"' || c == '|' || c == '\\') return true;
    return false;
}

} // namespace

bool IsServiceName(const CString& name)
{
    const std::string s = name.GetString();
    return !s.empty() && s.size() <= static_cast<size_t>(kServiceNameLimit) && !HasControlOrBar(s);
}

bool IsServiceGroupName(const CString& name)
{
    const std::string s = name.GetString();
    return !s.empty() && s.size() <= static_cast<size_t>(kGroupLimit) && !HasControlOrBar(s);
}

std::vector<CString> SwitchNames(const CString& argument)
{
    std::vector<CString> names;
    const std::string text = Unescaped(argument);
    const size_t open = text.find('"');
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) return names;
    const std::string list = text.substr(open + 1, close - open - 1);
    // Only kept names count towards the limit. With "one| two" (8 characters) the pieces start at
    // 0 and 4, then start becomes 9 and the loop ends.
    for (size_t start = 0; start <= list.size() && names.size() < kMaxSwitchNames;) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        const CString name(Trim(list.substr(start, bar - start)).c_str());
        if (IsServiceName(name)) names.push_back(name);
        start = bar + 1;
    }
    return names;
}

bool SwitchGroup(const CString& argument, CString& group)
{
    const std::string text = Unescaped(argument);
    const size_t open = text.find('"');
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    std::string rest = close == std::string::npos ? std::string() : text.substr(close + 1);
    std::erase(rest, '"');
    rest = Trim(rest);
    if (rest.empty()) {
        group = kDefaultAddGroup;
        return true;
    }
    // Set before the check, so after false the caller's group holds the refused text.
    group = rest.c_str();
    return IsServiceGroupName(group);
}

int32_t WebGameIdOf(const CString& text)
{
    const std::string s = text.GetString();
    if (s.size() < 2) return 0;
    const std::string inner = s.substr(1, s.size() - 2);
    const size_t bar = inner.find('|');
    // At most six digits get through, so id cannot overflow below. A notice "\"123|x\"" has its
    // bar at 3 and gives 123.
    if (bar == std::string::npos || bar == 0 || bar > 6) return 0;
    int32_t id = 0;
    for (size_t i = 0; i < bar; ++i) {
        if (inner[i] < '0' || inner[i] > '9') return 0;
        id = id * 10 + (inner[i] - '0');
    }
    return id >= 1 && id <= kMaxWebGameId ? id : 0;
}

} // namespace cordeline
