// The chat component's interface and the records it posts to client windows.
// A window connects, registers the window message it wants for each kind of
// event, joins and leaves channels and sends lines; events arrive as posted
// messages, and the receiving window owns and deletes the records they carry
// (IrcChatMessage, IrcErrorNotice, or a new[]-allocated nick for joins and
// leaves).
#pragma once

#include <cstdint>
#include <string>

#include "com/Com.h"
#include "win/Win.h"

// {367C7F98-00F6-11D5-9780-0050046C5995}
inline constexpr CLSID CLSID_CoIrc = {0x367C7F98, 0x00F6, 0x11D5, {0x97, 0x80, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {367C7F97-00F6-11D5-9780-0050046C5995}
inline constexpr IID IID_ICoIrc = {0x367C7F97, 0x00F6, 0x11D5, {0x97, 0x80, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {367C7F88-00F6-11D5-9780-0050046C5995}
inline constexpr GUID LIBID_CHATTOCKLib = {0x367C7F88, 0x00F6, 0x11D5, {0x97, 0x80, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};

struct IrcChatMessage {
    int32_t group = -1; // -1 for a message to the own nick
    std::string senderNick, senderName, text;
    int32_t fontColor = 0, fontSize = 0, fontStyle = 0, fontSet = 0;
    std::string fontFamily;
};

struct IrcErrorNotice {
    std::string text;
    int32_t lost = 0; // 1: the connection was lost (text empty)
};

// SendMessage is the interface's own name; with the window headers' macro it
// becomes SendMessageA in declaration and calls alike.
struct ICoIrc : IUnknown {
    virtual HRESULT Initialize() = 0;
    virtual HRESULT ConnectToIrc(HWND hWnd, LONG bPrivate) = 0;
    virtual HRESULT DisconnectFromIrc(HWND hWnd) = 0;
    virtual HRESULT SendMessage(HWND hWnd, LONG lGroup_OR_UniqueId, BSTR str) = 0;
    virtual HRESULT Fix_PublicMessage(HWND hWnd, ULONG dw) = 0;
    virtual HRESULT Fix_PrivateMessage(HWND hWnd, ULONG dw) = 0;
    virtual HRESULT Fix_OnError(HWND hWnd, ULONG dw) = 0;
    virtual HRESULT Fix_Welcome(HWND hWnd, ULONG dw) = 0;
    virtual HRESULT Fix_PlayerJoinChannel(HWND hWnd, ULONG dw) = 0;
    virtual HRESULT Fix_PlayerLeaveChannel(HWND hWnd, ULONG dw) = 0;
    virtual HRESULT JoinChannel(HWND hWnd, LONG lGroup_OR_UniqueId, BSTR bstrGames_OR_Password,
                                BSTR bstrAllowedGames) = 0;
    virtual HRESULT LeaveChannel(HWND hWnd, LONG lGroup_OR_UniqueId) = 0;
    virtual HRESULT SetFontProperties(LONG lFontColor, int nFontSize, LONG lFontStyle, int nFontSet,
                                      BSTR bstrFontFamily) = 0;
    virtual HRESULT GetDmUserName(BSTR* bstrName) = 0;
    virtual HRESULT Fix_OnFontChanged(HWND hWnd, ULONG dw) = 0;
    virtual HRESULT GetFontProperties(LONG* lFontColor, int* nFontSize, LONG* lFontStyle, int* nFontSet,
                                      BSTR* bstrFontFamily) = 0;

protected:
    ~ICoIrc() = default;
};
