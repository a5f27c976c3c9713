// GameFinderCore: the working object of one game-finder call. It settles,
// for the games of the catalogue, where each program is installed and records
// the answer through the catalogue: the per-game values "ExePath" (the folder,
// ending in a backslash) and "Exec" (the file name), and the record's status
// (1 looked for and not found, 3 found).
//
// DirectPlay games (type 0) are looked up in DirectPlay's application list,
// the service's own games (type 1) in the registry key such games write; the
// others through a scan of the chosen drives or a folder the user picks. The
// scan lists folders only below the drives' roots, never follows a symbolic
// link (it is neither searched nor taken for a game's file) and opens no file
// it finds: a file is taken for a game's program by its name alone. Nothing
// found is ever run.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cenrick/GameInfo.h"
#include "Cenrick/ICoSupportedGames.h"
#include "mfc/CString.h"

// One node of the tree a drive scan builds; a node owns its children.
struct ScanNode {
    enum Kind { kDrive = 1, kFolder = 2, kFile = 3 };
    int kind = kFolder;
    // A drive root is "c:\", a folder ends in a backslash, a file is its full path.
    std::string path;
    std::vector<std::unique_ptr<ScanNode>> children;
};

// Slot i holds the root of drive 'a' + i when that drive is scanned.
using DriveTable = std::array<std::unique_ptr<ScanNode>, 26>;

// The games whose executables share one file name, and the files of that
// name the scan found, in scan order.
struct ExeGroup {
    std::vector<CString> games;        // key names
    CString exeName;
    std::vector<CString> displayNames; // pretty names, in the order of games
    std::vector<CString> candidates;   // full paths
};

namespace gamefinder {
// The common rule for a recorded folder: a doubled final backslash becomes
// one; a single one stays.
CString TidyFolder(const CString& folder);
// Searches one node and everything below it (depth first) for the names;
// returns early, leaving the rest unsearched, once stopped() answers true.
void SearchNode(ScanNode& node, const std::vector<std::string>& names, const std::function<bool()>& stopped);
// The file nodes below the roots whose file names equal exeName, without
// regard to case, in drive order and depth first.
std::vector<CString> FindCandidates(const DriveTable& drives, const CString& exeName);
} // namespace gamefinder

class GameFinderCore {
public:
    // Makes the lobby object; CoCreateInstance's arguments.
    using LobbyMaker = HRESULT (*)(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

    // The catalogue is made through COM; a test passes its own (AddRef'd here).
    explicit GameFinderCore(ICoSupportedGames* catalogue = nullptr);
    ~GameFinderCore();
    GameFinderCore(const GameFinderCore&) = delete;
    GameFinderCore& operator=(const GameFinderCore&) = delete;

    void SetLobbyMaker(LobbyMaker maker) { lobbyMaker_ = maker; }
    ICoSupportedGames* Catalogue() const { return catalogue_; }

    // Loads the record of a game into the working record.
    HRESULT LoadRecord(const CString& keyName);

    // The location steps; the record of the game must be loaded.
    HRESULT LocateDirectPlayGame(const CString& keyName);
    HRESULT LocateServiceGame(const CString& keyName);
    // 0 cancelled, 1 the executable is in the chosen folder, 2 it is not.
    int BrowseForGameFolder(CString* folder);
    HRESULT ResolveSingleGameGroup(const ExeGroup& group);
    HRESULT ResolveSharedGroup(const ExeGroup& group);

    // S_OK when the detection dialog ended with OK and nothing was cancelled,
    // CENRICK_E_LOCATION_CANCELLED when it was cancelled or aborted, E_FAIL
    // when none of the games needs a search.
    HRESULT RunDriveScan(const std::vector<CString>& keyNames);
    // One interactive attempt for a game of type 2 or more whose record is
    // loaded: S_OK when a location was recorded, CENRICK_E_DETECTION_CANCELLED
    // when the mode dialog was cancelled, else the reason this attempt gave up.
    HRESULT LocateInteractively(const CString& keyName);

    GameInfo record;
    bool examineAll = true;
    bool found = false;

private:
    // Passes the status test: not every game is wanted and this one was examined.
    bool Skips(DWORD status) const { return !examineAll && (status & 1); }
    void StoreLocation(const CString& keyName, const CString& folder, const CString& exec);
    HRESULT SaveRecord() { return catalogue_->SaveGameInfo(&record); }
    static int EnumCallback(const void* info, void* context, DWORD flags);

    ICoSupportedGames* catalogue_ = nullptr;
    LobbyMaker lobbyMaker_;
};
