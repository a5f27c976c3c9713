// A launch record as a member's room hears it from a peer: decoded within the
// record, its words split, checked against the member's own client template,
// expanded, checked again and joined. Nothing reads past the bytes, a line never outgrows
// the record, a checked line has no control character and no option of its
// own, and joined words always split back into the same words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Mirrendel/HybridLaunch.h"
#include "shell/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto record = mirrendel::DecodeLaunchRecord(data, size);
    if (!record) {
        if (size >= 4) __builtin_trap();
        return 0;
    }
    if (record->line.size() > mirrendel::kLaunchLineMax) __builtin_trap();
    if (!mirrendel::EncodeLaunchRecord(*record)) __builtin_trap();
    const std::string own = "-client %LOCALIP% -name %PLAYERNAME%";
    (void)mirrendel::PeerLineAllowed(record->line, own);
    // The room's name is the peer's too: one that is an option must not
    // become one of the started words.
    const std::string room = (record->code & 1) ? "-server" : "Night Raid";
    const auto words = mirrendel::PeerLaunchWords(record->line, own, {"erin", room, "pw", 8});
    if (!words) return 0;
    for (char c : record->line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    const std::string joined = mirrendel::JoinArguments(*words);
    if (shell::SplitArguments(joined) != *words) __builtin_trap();
    // What is checked is what is started: every word the game gets that is an
    // option is one of the member's own template.
    const auto launch = mirrendel::WordsForLaunch(joined, "s3cret", "KELVRA_JOIN_PASSWORD");
    // Word for word, but that the password's placeholder goes to the entry.
    std::vector<std::string> expected;
    for (std::string w : *words) {
        if (w == "%ROOMPASSWORD%") continue;
        for (size_t at = w.find("%ROOMPASSWORD%"); at != std::string::npos; at = w.find("%ROOMPASSWORD%", at))
            w.erase(at, 14);
        expected.push_back(std::move(w));
    }
    if (launch.words != expected) __builtin_trap();
    for (const std::string& w : launch.words) {
        if (!w.empty() && w[0] == '-' && w != "-client" && w != "-name") __builtin_trap();
        if (w.find("s3cret") != std::string::npos && record->line.find("s3cret") == std::string::npos) __builtin_trap();
    }
    return 0;
}
