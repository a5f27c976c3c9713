// CTqNetLogin: the login-service wrapper. Each method takes the client lock,
// calls one proxy-client entry point and releases the lock, returning the
// entry point's result.
//
// Beside it live the six login callbacks and the login listener thread. The
// callbacks post every login answer to the facade's observers and carry the
// login road on: the router's acceptance asks for a wait module; the wait
// module's address moves the main connection there and sends the wait-module
// login with the user name the listener was started with; the wait module's
// acceptance marks the login connected and sets the success event. Every
// refusal on the way stores the reason as the facade's last error and sets
// the failure event, posting nothing.
#pragma once

#include "client/CTqClientSyncroObject.h"

#include <cstdint>

class CTqNetLogin : public CTqClientSyncroObject {
public:
    bool Login_Engine();
    int Login_Socket();
    bool LoginSend_Connect(const char* address, uint16_t port);
    bool LoginSend_Disconnect();
    bool LoginSend_LoginRouter(const char* alias, const char* password, const char* version, int ipAdrPublic);
    bool LoginSend_LoginWaitModule(const char* alias);
    bool LoginSend_JoinWaitModule();
    bool LoginSend_PlayerInfo(const char* alias);
    bool LoginSend_Sleep();
    bool LoginSend_WakeUp();

    // Registers the six login callbacks (operations 0 to 5) under the lock.
    void RegisterCallbacks();

    // The login connection flag: set by the wait module's acceptance, cleared
    // by the disconnection notice and by Logout.
    static bool IsConnected();
    static void ClearConnected();
};

// The instance the login listener and the callbacks use.
CTqNetLogin& TqNetLoginWrapper();

// The login listener thread; its argument is a _ListenerThreadParam.
UINT LoginListenerThread(void* param);
// The pumps login listeners have run in this process.
uint64_t LoginListenerPumps();
