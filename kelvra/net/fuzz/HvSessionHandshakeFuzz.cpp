// The server's handshake machine under arbitrary sequences of handshake
// messages, connection events and clock steps: no user ever reaches state 5
// without a version report taken in state 2, nor, when a join password is
// set, without the right password taken in state 3.
#include <cstddef>
#include <cstdint>

#include "../tests/SessionTestEnv.h"
#include "net/HvUserConnection.h"

namespace {

class Machine : public HvServerUserConnection {
public:
    using HvServerUserConnection::HvServerUserConnection;
    using HvServerUserConnection::CheckTimeouts;
};

struct Track {
    bool version = false;
    bool passwordNeeded = false;
    bool password = false;
};

sessiontest::Env& Environment()
{
    static sessiontest::Env env;
    return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sessiontest::Env& env = Environment();
    // The environment lives as long as the process: each input starts with its
    // log capture and its records of what was sent and seen empty, so a long
    // run holds its memory flat.
    LogCapture::Text().clear();
    env.net->changes.clear();
    env.net->sent.clear();
    env.net->left.clear();
    env.catcher.seen.clear();
    HvUserConnection::Settings settings;
    settings.protocol = 7;
    settings.version.major = 1;
    settings.version.minor = 5;
    settings.required.major = 1;
    settings.required.minor = 2;
    Machine m("127.0.0.1", true, settings);
    m.SetAcceptingPlayers(true);
    env.net->SetUserConnection(&m);
    env.net->users = 1;
    env.rules->RequirePassword("");
    env.clock->realTime = 100.0f;
    Track track[40];
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i] & 7;
        const uint8_t arg = data[i + 1];
        const uint8_t user = static_cast<uint8_t>(1 + (data[i] >> 3) % 4); // users 1 to 4 (and a bad one below)
        const int16_t before = m.GetState(user);
        switch (op) {
        case 0: m.OnNewUser(arg & 1 ? user : static_cast<uint8_t>(arg)); break;
        case 1: {
            HvVersion v;
            v.major = 1;
            v.minor = static_cast<uint8_t>(arg & 7);
            if (before == kUserConnectState_PendingInfo) {
                track[user].version = true;
                track[user].passwordNeeded = env.rules->IsPasswordRequired(0);
            }
            m.OnVersionReport(user, arg & 0x80 ? 8 : 7, v);
            break;
        }
        case 2: {
            const bool right = arg & 1;
            if (before == kUserConnectState_PendingPassword && right && (arg & 2) == 0) track[user].password = true;
            m.OnPasswordReply(user, static_cast<int8_t>((arg >> 1) & 1), HvString(right ? "pw" : "nope"));
            break;
        }
        case 3: {
            HvPlayerInfo* info = new HvPlayerInfo;
            m.OnPlayerInfo(user, info);
            info->Release();
            break;
        }
        case 4:
            env.clock->realTime += static_cast<float>(arg);
            m.CheckTimeouts();
            break;
        case 5: m.OnUserClosed(user); break;
        case 6: m.Disconnect(user, static_cast<int16_t>(arg)); break;
        case 7: env.rules->RequirePassword(arg & 1 ? "pw" : ""); break;
        }
        for (uint8_t u = 1; u <= 4; ++u) {
            const int16_t s = m.GetState(u);
            if (s == kUserConnectState_Unconnected) track[u] = Track();
            if (s == kUserConnectState_Connected &&
                (!track[u].version || (track[u].passwordNeeded && !track[u].password)))
                __builtin_trap();
        }
    }
    env.net->SetUserConnection(nullptr);
    return 0;
}
