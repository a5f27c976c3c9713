// A launch record as a member's room hears it from a peer: decoded within the
// record, checked against the member's own client template, its words
// expanded and joined. Nothing reads past the bytes, a line never outgrows
// the record, a checked line has no control character and no option of its
// own, and joined words always split back into the same words.
#include <cstddef>
#include <cstdint>
#include <string>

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
    if (!mirrendel::PeerLineAllowed(record->line, own)) return 0;
    for (char c : record->line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    const auto words = mirrendel::ExpandTemplateWords(record->line, {"erin", "Night Raid", "pw", 8});
    const std::string joined = mirrendel::JoinArguments(words);
    if (shell::SplitArguments(joined) != words) __builtin_trap();
    const auto launch = mirrendel::WordsForLaunch(joined, "s3cret", "KELVRA_JOIN_PASSWORD");
    for (const std::string& w : launch.words)
        if (w.find("s3cret") != std::string::npos && record->line.find("s3cret") == std::string::npos) __builtin_trap();
    return 0;
}
