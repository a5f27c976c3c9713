// The lobby's per-game downloads from the service's games-data address: the
// game's two icons, its data files and those of its child games, and its skin
// archive, unpacked into the game's skin folder. Transfers go through the
// configuration component (date-checked: 0 fetched, 1 current); game keys
// and icon names come from outside and must be plain names, so that nothing
// is fetched to or deleted from outside the client's own folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Cenrick/ICoExtendedConfig.h"

namespace mirrendel {

struct ChildGame {
    std::string key;
    std::string executable; // a child without one gets no data file
};

class LobbyDownloads {
public:
    struct Popup {
        std::function<void()> show; // the status popup with "DialogLobby.General.DownloadZipFile"
        std::function<void()> close;
    };
    // `address` and `root` end with their separators.
    LobbyDownloads(ICoExtendedConfig* config, std::string address, std::string root, std::string gameKey,
                   std::vector<ChildGame> children, bool noSkinDownload, Popup popup);

    HRESULT DownloadIcon(const std::string& fileName);
    // The last child game's result, or E_FAIL when no child game was transferred.
    HRESULT DownloadGameData();
    // 1 when skin downloads are switched off.
    HRESULT DownloadSkin();

    std::string SkinFolder() const; // Windows form, ending in '\'
    std::string SkinArchive() const;

    // Empties a folder (host path): sub-folders, when recursive, emptied and
    // removed; files made writable and deleted. A symbolic link is removed
    // as a link, never followed, so nothing outside the folder is touched.
    static void DeleteFolderContents(const std::string& hostFolder, bool recursive);

private:
    HRESULT Transfer(const std::string& remote, const std::string& local);

    ICoExtendedConfig* config_;
    std::string address_, root_, gameKey_;
    std::vector<ChildGame> children_;
    bool noSkinDownload_;
    Popup popup_;
};

} // namespace mirrendel
