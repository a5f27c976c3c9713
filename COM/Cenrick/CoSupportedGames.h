// CoSupportedGames: the process's one games-catalogue object (see
// GameCatalogue). Every method holds the object's lock for its whole run;
// texts cross as BSTRs in the system code page; out values are left alone on
// failure, except IsGameInstalled's flag, which is 0.
#pragma once

#include <mutex>

#include "Cenrick/GameCatalogue.h"
#include "Cenrick/ICoSupportedGames.h"
#include "com/ClassFactory.h"

class CoSupportedGames final : public ICoSupportedGames {
public:
    CoSupportedGames(com::ModuleCount& module, std::string profileRoot, GameCatalogue::Fetch fetch);
    // The creation hook: the profile root from the application object (an
    // empty catalogue when it cannot be had), downloads through the
    // extended configuration.
    static CoSupportedGames* Make(com::ModuleCount& module);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return refs_.AddRef(); }
    ULONG Release() override { return refs_.Release(); }

    HRESULT DownloadConfigFile(BSTR strLocation) override;
    HRESULT GetAllGames(GameList* lpListGame) override;
    HRESULT GetExtendedGameInfo(BSTR strGame, BSTR strKey, BSTR* pstrValue) override;
    HRESULT GetExtendedGameInfoID(LONG lID, BSTR strKey, BSTR* pstrValue) override;
    HRESULT GetGameInfo(BSTR strGame, GameInfo* lpInfo) override;
    HRESULT GetGameInfoID(LONG lID, GameInfo* lpInfo) override;
    HRESULT GetGameStatus(BSTR strGame, DWORD* pdwStatus) override;
    HRESULT GetGameStatusID(LONG lID, DWORD* pdwStatus) override;
    HRESULT IsGameSupported(BSTR strGame, LONG* pbIsSupported) override;
    HRESULT IsGameSupportedID(LONG lID, LONG* pbIsSupported) override;
    HRESULT IsGameInstalled(BSTR strGame, LONG* pbIsInstalled) override;
    HRESULT IsGameInstalledID(LONG lID, LONG* pbIsInstalled) override;
    HRESULT SaveExtendedGameInfo(BSTR strGame, BSTR strKey, BSTR strValue) override;
    HRESULT SaveExtendedGameInfoID(LONG lID, BSTR strKey, BSTR strValue) override;
    HRESULT SaveGameInfo(GameInfo* lpGameInfo) override;
    HRESULT GetSessionGUID(LONG lGameType, GUID* guid) override;

    GameCatalogue& Catalogue() { return catalogue_; }

private:
    HRESULT ExtendedOut(const std::string& key, BSTR name, BSTR* value);
    HRESULT InfoOut(const std::string& key, GameInfo* info);
    HRESULT StatusOut(const std::string& key, DWORD* status);
    HRESULT SupportedOut(const std::string& key, LONG* supported);
    HRESULT SaveExtended(const std::string& key, BSTR name, BSTR value);

    com::SingletonRefCount refs_;
    std::recursive_mutex lock_;
    GameCatalogue catalogue_;
};
