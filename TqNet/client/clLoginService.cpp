#include "client/clLoginService.h"

bool clLoginService::Connect(const char* address, uint16_t port)
{
    if (!m_connection) return false;
    return m_connection->Connect(address, port, clKindRouter, KeepAlive, 0, 0);
}

bool clLoginService::Disconnect() { return m_connection && m_connection->Disconnect(); }

bool clLoginService::OnDisconnected()
{
    FetchMessage(-1);
    m_callbacks->OnDisconnection();
    return true;
}

bool clLoginService::SendTexts(uint8_t type, std::initializer_list<const char*> texts)
{
    if (!m_connection) return false;
    clDataList list;
    for (const char* t : texts) list.AddString(clOrEmpty(t));
    Send(type, list);
    return true;
}

bool clLoginService::LoginRouter(const char* alias, const char* password, const char* version, uint8_t ipAdrPublic)
{
    if (!m_connection) return false;
    clDataList list;
    list.AddString(clOrEmpty(alias));
    list.AddString(clOrEmpty(password));
    list.AddString(clOrEmpty(version));
    const uint8_t flag = ipAdrPublic ? 1 : 0;
    list.AddBinary(&flag, 1);
    Send(102, list);
    clWipeTexts(list); // the encoded message left with the send; no copy of the password stays here
    return true;
}

bool clLoginService::JoinWaitModule() { return SendTexts(93, {}); }
bool clLoginService::LoginWaitModule(const char* alias) { return SendTexts(77, {alias}); }
bool clLoginService::PlayerInfo(const char* alias) { return SendTexts(19, {alias}); }
bool clLoginService::Sleep() { return SendTexts(179, {}); }
bool clLoginService::WakeUp() { return SendTexts(180, {}); }

bool clLoginService::ModifyUser(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5)
{
    return SendTexts(98, {"", a1, a2, a3, a4, a5});
}

bool clLoginService::NewUser(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5,
                             const char* a6, const char* a7)
{
    return SendTexts(1, {a1, a2, a3, a4, a5, a6, a7});
}

bool clLoginService::HandleLoginRouter() { return HandleResultOnly(102, &clLoginCallbacks::OnLogin); }
bool clLoginService::HandleLoginWaitModule() { return HandleResultOnly(77, &clLoginCallbacks::OnLoginWaitModule); }
bool clLoginService::HandleNewUser() { return HandleResultOnly(1, &clLoginCallbacks::OnNewUserRequest); }
bool clLoginService::HandleModifyUser() { return HandleResultOnly(98, &clLoginCallbacks::OnModifyUser); }

bool clLoginService::HandleJoinWaitModule()
{
    FetchMessage(93);
    uint8_t result = 0;
    int32_t reason = 0;
    if (!CheckReply(93, result, reason)) return false;
    if (result == TqFAIL) {
        m_callbacks->OnJoinWaitModule(result, "", 0, reason);
        return true;
    }
    const clDataList* list = ItemList(1);
    char address[132];
    int32_t port = 0;
    if (!list || !clReadIdentifier(*list, 0, address, sizeof address) || !clReadBinary32(*list, 1, port)) return false;
    m_callbacks->OnJoinWaitModule(result, address, uint16_t(port), reason);
    return true;
}

bool clLoginService::HandlePlayerInfo()
{
    FetchMessage(19);
    uint8_t result = 0;
    int32_t reason = 0;
    if (!CheckReply(19, result, reason)) return false;
    if (result == TqFAIL) {
        m_callbacks->OnPlayerInfo(result, "", "", "", "", "", "", "", reason);
        return true;
    }
    const clDataList* list = ItemList(1);
    char nick[12], alias[16], last[36], first[36], country[68], email[132], realIp[132];
    if (!list || !clReadDisplay(*list, 0, nick, sizeof nick) || !clReadIdentifier(*list, 1, alias, sizeof alias) ||
        !clReadDisplay(*list, 2, last, sizeof last) || !clReadDisplay(*list, 3, first, sizeof first) ||
        !clReadDisplay(*list, 4, country, sizeof country) || !clReadDisplay(*list, 5, email, sizeof email) ||
        !clReadIdentifier(*list, 6, realIp, sizeof realIp))
        return false;
    m_callbacks->OnPlayerInfo(result, alias, last, first, country, email, nick, realIp, reason);
    return true;
}

bool clLoginService::HandleSystemPage()
{
    FetchMessage(181);
    if (!m_current || m_current->m_type != 181 || !m_current->m_data) return false;
    int32_t subtype = 0;
    char text[1028];
    if (!clReadBinary32(*m_current->m_data, 0, subtype) || !clReadDisplay(*m_current->m_data, 1, text, sizeof text))
        return false;
    m_callbacks->OnSystemPage(subtype, text);
    return true;
}
