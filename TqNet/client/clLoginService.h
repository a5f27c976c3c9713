// clLoginService: the login protocol on the proxy client's main connection.
//
// Connects the main connection to a router (later to a wait module), sends the
// login requests and reports each answer to its login callback object. It
// never chains one step to the next: the caller's callbacks do (router login,
// then wait-module join, then reconnect and wait-module login). The password
// of a router login travels once and is wiped from the request afterwards.
#pragma once

#include "client/clServiceBase.h"

#include <initializer_list>

class clLoginService : public clServiceBase<clLoginCallbacks, clLoginCB> {
public:
    static constexpr int32_t KeepAlive = 30;

    bool Connect(const char* address, uint16_t port);
    bool Disconnect();
    bool OnDisconnected();

    bool LoginRouter(const char* alias, const char* password, const char* version, uint8_t ipAdrPublic);
    bool JoinWaitModule();
    bool LoginWaitModule(const char* alias);
    bool PlayerInfo(const char* alias);
    bool Sleep();
    bool WakeUp();
    bool ModifyUser(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5);
    bool NewUser(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5, const char* a6,
                 const char* a7);

    bool HandleLoginRouter();
    bool HandleJoinWaitModule();
    bool HandleLoginWaitModule();
    bool HandlePlayerInfo();
    bool HandleSystemPage();
    bool HandleNewUser();
    bool HandleModifyUser();

private:
    bool SendTexts(uint8_t type, std::initializer_list<const char*> texts);
};
