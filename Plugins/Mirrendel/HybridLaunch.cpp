/*
 * Carries a game's command line from the session's master to its members and turns it into
 * argument words. ExpandTemplateWords fills a template, JoinArguments makes one line of the words,
 * and the launch record holds that line; on the member's side PeerLaunchWords checks and expands
 * it, and WordsForLaunch puts the password in last. Text is split before values are put in, so
 * blanks in a value do not make new words. The functions share no state, and those that return an
 * optional give none when they refuse their input.
 */
#include "Mirrendel/HybridLaunch.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "shell/Process.h"

namespace mirrendel {

namespace {

void ReplaceAll(std::string& word, const char* token, const std::string& value)
{
    const size_t n = std::strlen(token);
    // The search resumes behind the inserted value, so a value that itself contains the token is
    // not expanded again and the loop ends.
    for (size_t at = word.find(token); at != std::string::npos; at = word.find(token, at + value.size()))
        word.replace(at, n, value);
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

} // namespace

std::optional<std::vector<uint8_t>> EncodeLaunchRecord(const LaunchRecord& record)
{
    // A NUL inside the line would make the receiver stop there and lose the rest. The longest line
    // is 255 - 4 - 1 = 250 bytes, which leaves byte 254 zero.
    if (record.line.size() > kLaunchLineMax || record.line.find('\0') != std::string::npos) return std::nullopt;
    std::vector<uint8_t> out(kLaunchRecordSize, 0);
    const uint32_t code = static_cast<uint32_t>(record.code);
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(code >> (8 * i));
    std::memcpy(out.data() + 4, record.line.data(), record.line.size());
    return out;
}

std::optional<LaunchRecord> DecodeLaunchRecord(const uint8_t* data, size_t size)
{
    if (!data || size < 4) return std::nullopt;
    LaunchRecord r;
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) code |= static_cast<uint32_t>(data[i]) << (8 * i);
    r.code = static_cast<int32_t>(code);
    // With 260 bytes given, end is 254, so bytes 4 to 253 can hold text; a shorter buffer ends the
    // line at its own size, with no NUL needed.
    const size_t end = std::min(size, kLaunchRecordData - 1);
    size_t i = 4;
    while (i < end && data[i] != 0) ++i;
    r.line.assign(reinterpret_cast<const char*>(data + 4), i - 4);
    return r;
}

std::vector<std::string> ExpandTemplateWords(const std::string& text, const TemplateValues& values)
{
    std::vector<std::string> words = shell::SplitArguments(text);
    const std::string max = std::to_string(values.maxPlayers);
    for (std::string& w : words) {
        ReplaceAll(w, "%PLAYERNAME%", values.player);
        ReplaceAll(w, "%ROOMNAME%", values.room);
        ReplaceAll(w, "%MAXPLAYERS%", max);
    }
    return words;
}

std::string JoinArguments(const std::vector<std::string>& words)
{
    // The split takes a backslash before a quote as a literal quote and every
    // other backslash as itself, so a quote that groups a blank must never
    // follow a backslash: a blank goes in quotes of its own, opened before
    // the backslashes that stand just before it (backslash, blank becomes
    // quote, backslash, blank, quote), and a literal quote is escaped.
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        const size_t wordStart = line.size();
        // Without the quotes an empty word would vanish when the line is split again.
        if (w.empty()) line += "\"\"";
        for (char c : w) {
            if (c == ' ' || c == '\t') {
                size_t at = line.size();
                while (at > wordStart && line[at - 1] == '\\') --at;
                line.insert(at, 1, '"');
                line += c;
                line += '"';
            } else if (c == '"') {
                line += "\\\"";
            } else {
                line += c;
            }
        }
    }
    return line;
}

LaunchWords WordsForLaunch(const std::string& storedLine, const std::string& password,
                           const std::string& passwordVariable)
{
    LaunchWords out;
    const bool toEnvironment = ValidVariableName(passwordVariable);
    for (std::string& w : shell::SplitArguments(storedLine)) {
        if (toEnvironment) {
            if (w == "%ROOMPASSWORD%") continue;
            // The rest of the word stays: -pw=%ROOMPASSWORD% becomes -pw= here.
            ReplaceAll(w, "%ROOMPASSWORD%", "");
        } else {
            ReplaceAll(w, "%ROOMPASSWORD%", password);
        }
        out.words.push_back(std::move(w));
    }
    if (toEnvironment) out.environment.emplace_back(passwordVariable, password);
    return out;
}

bool PeerWordsAllowed(const std::vector<std::string>& words, const std::string& ownClientTemplate)
{
    std::set<std::string> options;
    // Options are compared as whole words: with -port=5 in the own template, -port=6 is refused,
    // while a word without a leading dash is not looked up.
    for (const std::string& w : shell::SplitArguments(ownClientTemplate))
        if (!w.empty() && w[0] == '-') options.insert(w);
    for (const std::string& w : words) {
        for (char c : w)
            if (IsControl(c)) return false;
        if (!w.empty() && w[0] == '-' && !options.count(w)) return false;
    }
    return true;
}

bool PeerLineAllowed(const std::string& peerLine, const std::string& ownClientTemplate)
{
    // The raw line is checked before the split, because a tab counts as a control character too
    // and could disappear from the words as a separator.
    for (char c : peerLine)
        if (IsControl(c)) return false;
    return PeerWordsAllowed(shell::SplitArguments(peerLine), ownClientTemplate);
}

std::optional<std::vector<std::string>> PeerLaunchWords(const std::string& peerLine,
                                                        const std::string& ownClientTemplate,
                                                        const TemplateValues& values)
{
    if (!PeerLineAllowed(peerLine, ownClientTemplate)) return std::nullopt;
    std::vector<std::string> words = ExpandTemplateWords(peerLine, values);
    // The words as the game gets them: the room's name, which a peer names,
    // may make a word an option only now, and the line stored joins them.
    if (!PeerWordsAllowed(words, ownClientTemplate)) return std::nullopt;
    if (shell::SplitArguments(JoinArguments(words)) != words) return std::nullopt;
    return words;
}

bool ValidVariableName(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::optional<std::string> ProgramPath(const std::string& exePath, const std::string& exec)
{
    // A separator or a colon would let the name point to another folder or drive than the one in
    // exePath.
    if (exec.empty() || exec == "." || exec == ".." || exec.find_first_of("\\/:") != std::string::npos)
        return std::nullopt;
    for (char c : exec)
        if (IsControl(c)) return std::nullopt;
    std::string folder = exePath;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    if (folder.empty()) return std::nullopt;
    return folder + "\\" + exec;
}

} // namespace mirrendel
