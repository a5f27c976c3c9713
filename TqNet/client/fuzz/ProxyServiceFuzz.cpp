// The login, friends and lobby handlers on generated answers and notices:
// byte 0 is the message type, the rest the data tree's byte form. The message
// is routed by the client's own rule into its queue (for the lobby also as if
// lobby server 7 had sent it) and handled by the engine's processing phase,
// with every callback registered. Nothing may crash, read past an item or
// leave a message behind. Every input starts from a new client, so a finding
// replays in a fresh process.
#include "client/CProxyClient.h"

#include "connection/clDataSerialize.h"

#include <cstdlib>
#include <cstring>

namespace {
#define SINK(name, params, args) void Sink##name params {}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
CL_LOGIN_OPERATIONS(SINK)
CL_FRIENDS_OPERATIONS(SINK)
CL_SESSION_OPERATIONS(SINK)
CL_LOBBY_OPERATIONS(SINK)
#pragma GCC diagnostic pop
#undef SINK

struct PersistentSink : clPersistentCallbacks {
    void OnFirst(int32_t, int32_t) override {}
    void OnSecond() override {}
    void OnThird(int32_t, int32_t, int32_t, const void* data, int32_t length) override
    {
        // The buffer holds the data and a terminating zero.
        if (length < 0 || static_cast<const char*>(data)[length] != 0) std::abort();
    }
    void OnFourth(int32_t, int32_t, int32_t) override {}
};

// The session and persistent-data handlers on the same input: as a message
// from the main connection and as one from an arena, with both services
// running on a connection that sends nothing.
void FeedSessionAndPersistent(CProxyClient& client, CConnection& dead, PersistentSink& persistent, uint8_t type,
                              const clDataList& tree)
{
#define REGISTER_SESSION(name, params, args) client.m_session->Register(&clSessionCB::Set##name, &Sink##name);
    CL_SESSION_OPERATIONS(REGISTER_SESSION)
#undef REGISTER_SESSION
    client.SetPersistentCallbacks(&persistent);
    client.m_session->Init(&dead, &client.m_sessionQueue, "fuzz");
    client.m_sessionActive = true;
    client.m_session->m_active = 1;
    client.m_persistentActive = true;
    client.m_persistent->Bind(&dead, &client.m_persistentQueue, client.m_handler, "fuzz", "1.0");
    client.RouteProxyMessage(new CCurMessage(type, &tree, 0));
    auto* fromArena = new CCurMessage(type, &tree, 0);
    fromArena->m_source = 1000;
    client.RouteArenaMessage(fromArena);
    client.ProcessSession(1 << 30);
    client.m_persistent->m_handler->OnRelay(1, type, 1, tree);
    client.ReceivePending(16, 1 << 30);
    client.ProcessPersistent(1 << 30);
    if (client.m_sessionQueue.Count() || client.m_persistentQueue.Count()) std::abort();
    // Made-up notices of the arena list drain through the session queue too.
    if (client.m_session->m_arenas) {
        for (int i = 0; i < 64; ++i) {
            CCurMessage* m = client.m_session->GetMessage();
            if (!m) break;
            client.RouteArenaMessage(m);
            client.ProcessSession(1 << 30);
        }
    }
    // Nothing the input did may leave a connection behind.
    client.m_persistent->m_link->Shutdown();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4000000) return 0;
    clDataList tree;
    if (!clDataSerialize().Deserialize(data + 1, uint32_t(size - 1), tree)) return 0;
    // Declared before the client: its services point at them until it is gone.
    CConnection router, dead;
    PersistentSink persistent;
    CProxyClient fresh;
    CProxyClient* client = &fresh;
    client->m_login->Init(nullptr, client->m_loginQueue);
    client->m_friends->Init(nullptr, &client->m_friendsQueue);
#define REGISTER_LOGIN(name, params, args) client->m_login->Register(&clLoginCB::Set##name, &Sink##name);
#define REGISTER_FRIENDS(name, params, args) client->m_friends->Register(&clFriendsCB::Set##name, &Sink##name);
    CL_LOGIN_OPERATIONS(REGISTER_LOGIN)
    CL_FRIENDS_OPERATIONS(REGISTER_FRIENDS)
#define REGISTER_LOBBY(name, params, args) client->m_lobby->Set##name(&Sink##name);
    CL_LOBBY_OPERATIONS(REGISTER_LOBBY)
    // Logged in at lobby server 7, which holds group 1. The router connection
    // has no endpoint, so nothing is ever sent or opened.
    client->m_lobby->Init(&router, &client->m_lobbyQueue, "fuzz", "10.0.0.2", "255.0.0.0");
    client->m_lobby->SetRunning(true);
    client->m_lobbyActive = true;
    client->m_lobby->m_list->AddGroup(1, 7);
    client->m_lobby->m_list->m_servers[7].m_state = 2;
    client->RouteLobbyServerMessage(new CCurMessage(data[0], &tree, 7));
    for (int copy = 0; copy < 2; ++copy) client->RouteProxyMessage(new CCurMessage(data[0], &tree, 0));
    client->ProcessLogin(1 << 30);
    client->ProcessFriends(1 << 30);
    // A lobby that stopped on the way (its last server lost) may leave messages.
    if (client->ProcessLobby(1 << 30) && client->m_lobbyQueue.Count()) std::abort();
    client->m_lobbyQueue.Clear();
    while (CCurMessage* m = client->m_lobby->GetMessage()) delete m;
    if (client->m_loginQueue->Count() || client->m_friendsQueue.Count()) std::abort();
    FeedSessionAndPersistent(*client, dead, persistent, data[0], tree);
    return 0;
}
