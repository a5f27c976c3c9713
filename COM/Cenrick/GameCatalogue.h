// GameCatalogue: the games catalogue behind CoSupportedGames.
//
// Two private-profile files below the profile root: "Core\Games.ini", the
// catalogue the service publishes (outside data: read with bounds, CR line
// ends stripped), and "Core\Games.cfg", this machine's status, install
// location and other per-game values. The game list (id to key name) comes
// from the "[Games]" section of the catalogue, read line by line; records
// are read on first use from the game's section "Game-<key>" (in the
// catalogue, else in the machine file) and kept. Key names compare with
// case. Reading many keys of one file parses it once (the ini module keeps a
// parsed file while it is unchanged).
//
// Not thread-safe by itself: CoSupportedGames holds its lock around every call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Cenrick/GameInfo.h"

class GameCatalogue {
public:
    // Fetches an address into a local file (the extended configuration's
    // download, without the date check); the HRESULT is the caller's result.
    using Fetch = std::function<HRESULT(const std::string& url, const std::string& destination)>;

    // An empty profile root gives an empty catalogue with empty paths.
    GameCatalogue(std::string profileRoot, Fetch fetch);
    // Writes every held record's status to the machine file.
    ~GameCatalogue();

    static constexpr size_t kMaxGames = 10000;

    const std::string& CatalogueFile() const { return catalogueFile_; }
    const std::string& MachineFile() const { return machineFile_; }

    // Replaces the list from the catalogue file ("[Games]" section).
    void LoadGameList();
    // The list from catalogue text (for the file reader and fuzzing).
    void ReadGameList(const std::string& text);

    bool IsSupported(const std::string& key) const { return records_.count(key) != 0; }
    std::string KeyOf(LONG id) const;
    const std::map<LONG, std::string>& Games() const { return games_; }

    // The held record, loading it when needed; null with the error otherwise.
    GameInfo* Record(const std::string& key, HRESULT& hr);
    HRESULT ExtendedValue(const std::string& key, const std::string& name, std::string& value);
    HRESULT SaveExtendedValue(const std::string& key, const std::string& name, const std::string& value);
    HRESULT SaveRecord(const GameInfo* record, bool replace);
    HRESULT IsInstalled(const std::string& key, LONG& installed);
    HRESULT DownloadConfigFile(const std::string& location);
    HRESULT SessionGuid(LONG gameType, GUID& guid);

    static const char* GameTypeKeyword(LONG gameType); // "" for none

private:
    HRESULT ReadSection(const std::string& file, const std::string& key, GameInfo& record);

    std::string profileRoot_;
    std::string catalogueFile_;
    std::string machineFile_;
    Fetch fetch_;
    std::map<LONG, std::string> games_;
    std::map<std::string, std::unique_ptr<GameInfo>> records_;
};
