// ICoSupportedGames: the games the service supports, how each is described
// and started, whether it is installed, its status and per-game values, and
// the session class of a game type. Methods in the order of the interface;
// the "ID" forms take the game's numeric id (an unknown id works on the
// empty key name, which is never supported).
#pragma once

#include "Cenrick/GameInfo.h"
#include "com/Com.h"

// {6BFC3C52-0BB9-4A9E-82AB-C186AB85B0F0}
inline constexpr IID IID_ICoSupportedGames = {0x6BFC3C52, 0x0BB9, 0x4A9E, {0x82, 0xAB, 0xC1, 0x86, 0xAB, 0x85, 0xB0, 0xF0}};
// {1B223E5B-0C2E-47DE-941E-95DFB73FF697}
inline constexpr CLSID CLSID_CoSupportedGames = {0x1B223E5B, 0x0C2E, 0x47DE, {0x94, 0x1E, 0x95, 0xDF, 0xB7, 0x3F, 0xF6, 0x97}};

struct ICoSupportedGames : IUnknown {
    virtual HRESULT DownloadConfigFile(BSTR strLocation) = 0;
    virtual HRESULT GetAllGames(GameList* lpListGame) = 0;
    virtual HRESULT GetExtendedGameInfo(BSTR strGame, BSTR strKey, BSTR* pstrValue) = 0;
    virtual HRESULT GetExtendedGameInfoID(LONG lID, BSTR strKey, BSTR* pstrValue) = 0;
    virtual HRESULT GetGameInfo(BSTR strGame, GameInfo* lpInfo) = 0;
    virtual HRESULT GetGameInfoID(LONG lID, GameInfo* lpInfo) = 0;
    virtual HRESULT GetGameStatus(BSTR strGame, DWORD* pdwStatus) = 0;
    virtual HRESULT GetGameStatusID(LONG lID, DWORD* pdwStatus) = 0;
    virtual HRESULT IsGameSupported(BSTR strGame, LONG* pbIsSupported) = 0;
    virtual HRESULT IsGameSupportedID(LONG lID, LONG* pbIsSupported) = 0;
    virtual HRESULT IsGameInstalled(BSTR strGame, LONG* pbIsInstalled) = 0;
    virtual HRESULT IsGameInstalledID(LONG lID, LONG* pbIsInstalled) = 0;
    virtual HRESULT SaveExtendedGameInfo(BSTR strGame, BSTR strKey, BSTR strValue) = 0;
    virtual HRESULT SaveExtendedGameInfoID(LONG lID, BSTR strKey, BSTR strValue) = 0;
    virtual HRESULT SaveGameInfo(GameInfo* lpGameInfo) = 0;
    virtual HRESULT GetSessionGUID(LONG lGameType, GUID* guid) = 0;

protected:
    ~ICoSupportedGames() = default;
};
