// Received chat-server bytes: line splitting, parsing, dispatch and chat decoding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Chattock/IrcEngine.h"

// Each input takes three routes: through the engine's receive path, which splits and dispatches
// it, and then whole through DecodeChat and ParseLine, so both also meet CR LF and other bytes in
// the middle of a text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for the whole run, so an unfinished line, a half-collected
    // names list or stored keys can carry over from one input to the next. A crash may therefore
    // need the inputs before it to reproduce.
    static irc::clChattockLib* lib = [] {
        auto* l = new irc::clChattockLib("fuzzer");
        l->Login("nick", "ident", "user"); // not connected: refused, fields stay empty
        auto& cb = l->Events();
        cb.groupMessage = [](void*, const char*, const char*, int32_t, const char*, const irc::Font&) {};
        cb.privateMessage = [](void*, const char*, const char*, const char*, const irc::Font&) {};
        cb.groupNames = [](void*, int32_t, const std::vector<std::string>& n) {
            // The limit is kNameBuffers: 50 names pass, and 51 stop the run as a crash the fuzzer
            // records.
            if (n.size() > 50) __builtin_trap();
        };
        cb.serverText = [](void*, const char*) {};
        cb.lobbyMessage = [](void*, const char*, const char*, int32_t, int32_t, const char*, const irc::Font&) {};
        cb.groupAction = [](void*, const char*, const char*, int32_t, const char*, const irc::Font&) {};
        cb.lobbyAction = [](void*, const char*, const char*, int32_t, int32_t, const char*, const irc::Font&) {};
        cb.privateAction = [](void*, const char*, const char*, const char*, const irc::Font&) {};
        cb.lobbyJoin = [](void*, const char*, int32_t, int32_t) {};
        cb.lobbyLeave = [](void*, const char*, int32_t, int32_t, const char*) {};
        cb.quit = [](void*, const char*, const char*) {};
        cb.away = [](void*, const char*, const char*) {};
        cb.lobbyNames = [](void*, int32_t, int32_t, const std::vector<std::string>& n) {
            if (n.size() > 50) __builtin_trap();
        };
        cb.rawLine = [](void*, const char*) {};
        return l;
    }();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    lib->FeedReceived(bytes);
    irc::ChatText chat;
    irc::DecodeChat(bytes, &chat);
    irc::Line line;
    irc::ParseLine(bytes, &line);
    // Checked after every input because the list outlives it: 2048 characters pass, 2049 trap.
    if (lib->KeyList().size() > irc::kKeyListSize) __builtin_trap();
    return 0;
}
