/*
 * Turns each game key into a recorded location and status, using registry entries, DirectPlay's
 * application list, a tree of scanned drives or a folder the user picks. The location steps share
 * one working record: LoadRecord fills it, a step changes its status, and SaveRecord hands it back
 * to the catalogue. A drive scan runs in two phases, first building a tree of matching files, then
 * sorting the games into groups by executable name and settling each group. Because the record is
 * reused from game to game, a step must follow the load of its own game. The flag found carries a
 * successful lookup out to the caller.
 */
#include "Cenrick/GameFinderCore.h"

#include <algorithm>
#include <set>

#include "Brasswick/CRegistry.h"
#include "Brasswick/SafeFormat.h"
#include "Cenrick/CenrickModule.h"
#include "Cenrick/GameFinderDialogs.h"
#include "core/FindFile.h"
#include "core/PathMapper.h"
#include "dplay/DPlayLobby.h"
#include "shell/FolderChooser.h"

namespace {

constexpr const char* kServiceGamesKey = "SOFTWARE\\Oberane\\Tessary Games\\";

// Allocates a new BSTR that the caller must release; Arg does so for the calls below.
BSTR Bstr(const CString& text) { return com::AllocBstrFromAnsi(text); }

// The catalogue's calls take BSTRs; each argument lives for one call.
struct Arg {
    explicit Arg(const CString& text) : b(Bstr(text)) {}
    ~Arg() { SysFreeString(b); }
    // A copy would hold the same BSTR, and both destructors would free it.
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    // Lets a temporary Arg stand directly in a call. The temporary lives until the full expression
    // ends, so the string is freed only after the call has returned.
    operator BSTR() const { return b; }
    BSTR b;
};

// "The file exists": its entry can be found through the path mapper.
bool FileExists(const CString& path) { return !path.IsEmpty() && core::PathExists(path.Str()); }

std::string Lower(std::string s)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // plain char gives for bytes above 127 where it is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool SameNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Walks the tree depth first and appends the matching files to out. The name is compared again
// here because one tree holds the files of every searched game, not just those named exe. File
// nodes are leaves, so the walk returns at them.
void CollectCandidates(const ScanNode& node, const std::string& exe, std::vector<CString>& out)
{
    if (node.kind == ScanNode::kFile) {
        const size_t slash = node.path.rfind('\\');
        const std::string name = slash == std::string::npos ? node.path : node.path.substr(slash + 1);
        if (SameNoCase(name, exe)) out.emplace_back(node.path.c_str());
        return;
    }
    for (const auto& child : node.children) CollectCandidates(*child, exe, out);
}

} // namespace

namespace gamefinder {

// Tests only the character before the last, so the text must already end in its separator. "c:\\"
// with two backslashes has length 4 and becomes the three characters "c:\", while a folder passed
// without a final separator, such as "d:\x", would lose its last letter. Texts shorter than two
// characters come back unchanged.
CString TidyFolder(const CString& folder)
{
    const int n = folder.GetLength();
    if (n >= 2 && folder[n - 2] == '\\') return folder.Left(n - 1);
    return folder;
}

// Lists one folder once per pattern and then descends into the children it made. For the names
// {"play.exe"} the patterns are "play.exe" and "*.*": the first pass keeps files only, the second
// folders only. With no names, or with "*.*" among them, a single kind of pass keeps both. File
// nodes are not listed and have no children, so the recursion ends at them.
void SearchNode(ScanNode& node, const std::vector<std::string>& names, const std::function<bool()>& stopped)
{
    // Polled once per node, on entry, so a folder whose listing has begun is listed to its end
    // before a stop takes effect.
    if (stopped()) return;
    std::vector<std::string> list = names;
    if (list.empty()) list.push_back("*.*");
    std::vector<std::string> patterns = list;
    const bool everyFile = std::find(list.begin(), list.end(), "*.*") != list.end();
    if (!everyFile) patterns.push_back("*.*");
    if (node.kind == ScanNode::kDrive || node.kind == ScanNode::kFolder) {
        // Names already taken in this folder. Two games may share an executable name, which puts
        // the same pattern in the list twice; without the set the file would become two
        // candidates.
        std::set<std::string> kept;
        for (const std::string& pattern : patterns) {
            WIN32_FIND_DATAA data;
            // Works by plain joining because drive and folder paths end in a backslash; line by
            // line, children keep that rule below.
            HANDLE find = FindFirstFileA((node.path + pattern).c_str(), &data);
            if (find == INVALID_HANDLE_VALUE) continue; // a folder that cannot be listed is skipped
            do {
                const std::string name = data.cFileName;
                const DWORD a = data.dwFileAttributes;
                // Drops "." and "..", which would make the search enter the same folder again
                // without end. Other names that start with a dot are dropped as well.
                if (name.empty() || name[0] == '.') continue;
                if (a & (FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE)) continue;
                // A link could lead out of the drive's tree or round in a loop:
                // it is neither searched nor taken for a game's file.
                if (a & FILE_ATTRIBUTE_REPARSE_POINT) continue;
                const bool folder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
                // The "*.*" pass refuses files unless every file is wanted, and a pass for a name
                // refuses folders. This comes before the insertion into kept, so a folder called
                // "play.exe" refused in the first pass can still be taken in the "*.*" pass.
                if (pattern == "*.*" ? (!folder && !everyFile) : folder) continue;
                if (!kept.insert(name).second) continue;
                auto child = std::make_unique<ScanNode>();
                child->kind = folder ? ScanNode::kFolder : ScanNode::kFile;
                child->path = node.path + name + (folder ? "\\" : "");
                node.children.push_back(std::move(child));
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
    }
    // Descends only after the find handles are closed, so deep trees do not hold one open handle
    // per level.
    for (auto& child : node.children) SearchNode(*child, names, stopped);
}

std::vector<CString> FindCandidates(const DriveTable& drives, const CString& exeName)
{
    std::vector<CString> out;
    // An empty slot is a drive that was not chosen.
    for (const auto& root : drives)
        if (root) CollectCandidates(*root, exeName.Str(), out);
    return out;
}

} // namespace gamefinder

// Takes a reference on a catalogue passed in, or creates one whose creation reference it keeps;
// the destructor's single Release balances either case.
GameFinderCore::GameFinderCore(ICoSupportedGames* catalogue) : lobbyMaker_(&dplay::CreateLobby)
{
    if (catalogue) {
        catalogue_ = catalogue;
        catalogue_->AddRef();
    } else {
        cenrick::CreateOwnObject(CLSID_CoSupportedGames, IID_ICoSupportedGames, reinterpret_cast<void**>(&catalogue_));
    }
}

GameFinderCore::~GameFinderCore()
{
    if (catalogue_) catalogue_->Release();
}

// Overwrites the working record, so changes to the previous game must be saved first. This is also
// where a null catalogue is caught: the location steps use the pointer without a test and rely on
// an earlier successful load.
HRESULT GameFinderCore::LoadRecord(const CString& keyName)
{
    if (!catalogue_) return E_FAIL;
    return catalogue_->GetGameInfo(Arg(keyName), &record);
}

// Writes the two location values only. Status and found are left to the caller, which also has to
// save the record.
void GameFinderCore::StoreLocation(const CString& keyName, const CString& folder, const CString& exec)
{
    // Their results are not the step's: only the record's store is.
    catalogue_->SaveExtendedGameInfo(Arg(keyName), Arg("ExePath"), Arg(gamefinder::TidyFolder(folder)));
    catalogue_->SaveExtendedGameInfo(Arg(keyName), Arg("Exec"), Arg(exec));
}

// Runs once per registered application, with the finder as context. Entries with another GUID are
// passed over; a match is checked on disk and sets status and found. Returning TRUE keeps the
// enumeration going, so if several entries carry the GUID, the last one decides.
int GameFinderCore::EnumCallback(const void* raw, void* context, DWORD)
{
    auto* self = static_cast<GameFinderCore*>(context);
    const auto* info = static_cast<LPCDPLAPPINFO>(raw);
    if (!(info->guidApplication == self->record.directPlayGuid)) return TRUE;
    CRegistry key(HKEY_LOCAL_MACHINE,
                  (std::string(kDirectPlayApplicationsKey) + "\\" + (info->lpszAppNameA ? info->lpszAppNameA : ""))
                      .c_str(),
                  false, KEY_READ);
    CString path, launcher;
    key.ReadString("Path", &path);
    key.ReadString("Launcher", &launcher);
    // The '\0' stands in for an empty path, where the index would be -1. A path that already ends
    // in either kind of slash gets no second one.
    const char last = path.IsEmpty() ? '\0' : path[path.GetLength() - 1];
    if (last != '\\' && last != '/') path += "\\";
    // An application without a "Launcher" leaves "Exec" empty when its folder exists.
    if (FileExists(path + launcher)) {
        self->StoreLocation(self->record.keyName, path, launcher);
        self->record.status = 3;
        self->found = true;
    } else {
        self->record.status = 1;
        self->found = false;
    }
    return TRUE;
}

HRESULT GameFinderCore::LocateDirectPlayGame(const CString& keyName)
{
    DWORD status = 0;
    HRESULT hr = catalogue_->GetGameStatus(Arg(keyName), &status);
    if (FAILED(hr)) return hr;
    // With examineAll off, the lowest status bit decides: 1 (not found) and 3 (found) both have it
    // set and are skipped, while 0 goes on to the lookup.
    if (Skips(status)) return S_OK;
    IDirectPlayLobby3A* lobby = nullptr;
    hr = lobbyMaker_(CLSID_DirectPlayLobby, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlayLobby3A,
                     reinterpret_cast<void**>(&lobby));
    if (FAILED(hr)) return hr;
    // Set before the enumeration, because the callback changes nothing when no entry matches; the
    // game is then saved as not found. The failures above return before this point and leave the
    // stored status alone.
    record.status = 1;
    lobby->EnumLocalApplications(
        [](LPCDPLAPPINFO info, LPVOID context, DWORD flags) -> BOOL { return EnumCallback(info, context, flags); },
        this, 0);
    lobby->Release();
    return SaveRecord();
}

HRESULT GameFinderCore::LocateServiceGame(const CString& keyName)
{
    DWORD status = 0;
    HRESULT hr = catalogue_->GetGameStatus(Arg(keyName), &status);
    if (FAILED(hr)) return hr;
    if (Skips(status)) return S_OK;
    // The keys are tried in this order and the first that exists is used, even if its "exec" value
    // then leads to no file.
    std::vector<std::string> keys = {std::string(kServiceGamesKey) + keyName.Str() + "\\"};
    if (keyName.Str() == "Harn") { // with case: "harn" gets no fallback
        keys.push_back(std::string(kServiceGamesKey) + "Harn_COOP\\");
        keys.push_back(std::string(kServiceGamesKey) + "Harn_DFIGHT\\");
    }
    CRegistry opened;
    bool haveKey = false;
    for (const std::string& path : keys) {
        CRegistry key(HKEY_LOCAL_MACHINE, path.c_str(), false, KEY_READ);
        if (key.DoesKeyExist()) {
            opened = key;
            haveKey = true;
            break;
        }
    }
    record.status = 1;
    found = false;
    if (haveKey) {
        CString exec;
        opened.ReadString("exec", &exec);
        if (FileExists(exec)) {
            // For "C:\Games\Harn\Harn.exe" the last backslash is at index 13, so the folder is the
            // first 14 characters, "C:\Games\Harn\", and the file name starts at index 14.
            const int slash = exec.ReverseFind('\\');
            StoreLocation(keyName, exec.Left(slash + 1), exec.Mid(slash + 1));
            record.status = 3;
            found = true;
        }
    }
    return SaveRecord();
}

// Answers 0 also when the picked item has no file-system path. The folder is written before the
// executable is looked for, so after a 2 it holds the rejected choice.
int GameFinderCore::BrowseForGameFolder(CString* folder)
{
    // Held in a variable because the browse structure stores only a pointer to the text, which
    // must last through the call.
    const CString title = cenrick::Text("DialogDetectGame.TempPathTitle");
    char name[MAX_PATH] = {};
    BROWSEINFOA info;
    info.hwndOwner = cenrick::OwnerWindow();
    info.pszDisplayName = name;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    if (!list) return 0;
    char path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDListA(list, path);
    // The shell allocated the list for the caller; it is freed before the result is tested, so
    // both outcomes release it.
    ILFree(list);
    if (!ok) return 0;
    *folder = CString(path) + "\\";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((*folder + record.exeName).Str().c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 2;
    FindClose(find);
    return data.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY ? 1 : 2;
}

// Settles a group of one game, whose record must already be loaded. No candidate means not found,
// one is taken without asking, and several are put to the user.
HRESULT GameFinderCore::ResolveSingleGameGroup(const ExeGroup& group)
{
    if (group.candidates.empty()) {
        record.status = 1;
        return SaveRecord();
    }
    CString folder;
    const int exeLength = group.exeName.GetLength();
    if (group.candidates.size() == 1) {
        const CString& only = group.candidates.front();
        // A candidate ends in the executable name, at most in different case, so cutting that
        // length leaves the folder: "c:\games\play.exe" has 17 characters, less 8 gives
        // "c:\games\".
        folder = only.Left(std::max(0, only.GetLength() - exeLength));
    } else {
        const std::string pretty = group.displayNames.empty() ? "" : group.displayNames.front().Str();
        DialogSpecifyPath dialog(
            CString(client::SafeFormat(cenrick::Text("DialogDetectGame.ChooseExe").Str(), {pretty}).c_str()),
            group.candidates);
        // Leaves before the status is touched, so the stored record stays as it was. RunDriveScan
        // takes this code as the end of the whole run.
        if (dialog.DoModal() != IDOK) return CENRICK_E_LOCATION_CANCELLED;
        folder = dialog.Result().Left(std::max(0, dialog.Result().GetLength() - exeLength));
    }
    record.status = 1;
    if (!folder.IsEmpty() && folder.CompareNoCase(cenrick::Text("DialogSpecifyPath.SelectGame")) != 0) {
        record.status = 3;
        StoreLocation(group.games.empty() ? record.keyName : group.games.front(), folder, group.exeName);
        found = true;
    }
    return SaveRecord();
}

// Settles several games with one executable name by asking, for each file found, which game it
// belongs to. Cancelling one question skips that file only, and the result is S_OK in any case, so
// it does not end the run.
HRESULT GameFinderCore::ResolveSharedGroup(const ExeGroup& group)
{
    // Marks all games of the group as not found first; those the user assigns a file to are raised
    // to 3 below, and the rest keep 1.
    for (const CString& key : group.games) {
        if (FAILED(LoadRecord(key))) continue;
        record.status = 1;
        SaveRecord();
    }
    const CString selectGame = cenrick::Text("DialogSpecifyPath.SelectGame");
    const int exeLength = group.exeName.GetLength();
    for (const CString& candidate : group.candidates) {
        DialogSpecifyPath dialog(
            CString(client::SafeFormat(cenrick::Text("DialogDetectGame.ChooseExe").Str(), {candidate.Str()}).c_str()),
            group.displayNames);
        if (dialog.DoModal() != IDOK) continue;
        const CString chosen = dialog.Result();
        if (chosen.IsEmpty() || chosen.CompareNoCase(selectGame) == 0) continue;
        // The dialog returns text, not a position, so the name is looked up again. Its index also
        // selects the key, since displayNames and games are filled in step.
        size_t index = 0;
        while (index < group.displayNames.size() && group.displayNames[index].CompareNoCase(chosen) != 0) ++index;
        if (index >= group.displayNames.size() || index >= group.games.size()) continue;
        const CString& key = group.games[index];
        // The working record still belongs to another game here, so the chosen one is loaded
        // before its status is set and saved.
        if (FAILED(LoadRecord(key))) continue;
        record.status = 3;
        StoreLocation(key, candidate.Left(std::max(0, candidate.GetLength() - exeLength)), group.exeName);
        SaveRecord();
    }
    return S_OK;
}

// Selects the games, runs the scan dialog, groups the games by executable name and settles each
// group.
HRESULT GameFinderCore::RunDriveScan(const std::vector<CString>& keyNames)
{
    // The games searched for, each with its record, in the order given.
    std::vector<CString> searched;
    std::vector<std::string> names;
    for (const CString& key : keyNames) {
        if (FAILED(LoadRecord(key))) continue;
        if (record.gameType != 2 && record.gameType != 3) continue;
        if (record.parentId != 0 && record.exeName.IsEmpty()) continue;
        if (Skips(record.status)) continue;
        names.push_back(record.exeName.Str());
        searched.push_back(key);
    }
    if (names.empty()) return E_FAIL;

    DriveTable drives;
    // The dialog is a temporary, and its destructor waits for the worker. The tree in drives is
    // therefore complete and no longer written to when the next statement runs.
    const INT_PTR answer = DialogDetectGame(drives, names).DoModal();
    bool cancelled = answer != IDOK;
    if (!cancelled) {
        // The groups are made of the searched games only: a game whose
        // executable name the scan did not look for (another type, or one
        // already examined when only new games are wanted) would get no
        // candidates and be marked not found before its own lookup.
        std::vector<ExeGroup> groups;
        for (const CString& key : searched) {
            if (FAILED(LoadRecord(key))) continue;
            // Compares without case, as the candidate search does: "Play.exe", "play.exe" and
            // "Other.exe" make two groups, of two games and one.
            auto same = std::find_if(groups.begin(), groups.end(),
                                     [&](const ExeGroup& g) { return g.exeName.CompareNoCase(record.exeName) == 0; });
            if (same != groups.end()) {
                same->games.push_back(key);
                same->displayNames.push_back(record.prettyName);
                continue;
            }
            ExeGroup group;
            group.exeName = record.exeName;
            group.games.push_back(key);
            group.displayNames.push_back(record.prettyName);
            group.candidates = gamefinder::FindCandidates(drives, record.exeName);
            groups.push_back(std::move(group));
        }
        for (const ExeGroup& group : groups) {
            HRESULT hr;
            if (group.games.size() < 2) {
                // Grouping left the last searched game in the working record, so this group's game
                // is loaded again.
                if (FAILED(LoadRecord(group.games.front()))) continue;
                hr = ResolveSingleGameGroup(group);
            } else {
                hr = ResolveSharedGroup(group);
            }
            // Ends the loop, but groups settled earlier have been saved and stay so. Other
            // failures are passed over and the next group follows.
            if (hr == CENRICK_E_LOCATION_CANCELLED) {
                cancelled = true;
                break;
            }
        }
    }
    return cancelled ? CENRICK_E_LOCATION_CANCELLED : S_OK;
}

HRESULT GameFinderCore::LocateInteractively(const CString& keyName)
{
    const INT_PTR mode = DialogDetectMode().DoModal();
    // DoModal gives a negative value when the dialog cannot be made; that counts as a cancel.
    if (mode == IDCANCEL || mode < 0) return CENRICK_E_DETECTION_CANCELLED;
    const CString caption = cenrick::Text("General.AppName");
    if (mode == kDetectModeAuto) {
        HRESULT hr = RunDriveScan({keyName});
        // Only a cancel ends the attempt here. E_FAIL, which the scan gives for a game of type 4
        // since it takes types 2 and 3 only, goes on to the offer to pick a folder.
        if (hr == CENRICK_E_LOCATION_CANCELLED) return hr;
        if (found) return S_OK;
        LoadRecord(keyName); // the scan worked on the records of its games
        if (MessageBoxA(cenrick::OwnerWindow(), cenrick::Text("DialogDetectGame.LocateFile"), caption,
                        MB_YESNO | MB_ICONASTERISK) == IDNO)
            return CENRICK_E_LOCATION_CANCELLED;
    }
    CString folder;
    int result = BrowseForGameFolder(&folder);
    if (result == 0) return E_FAIL;
    // Repeats while the executable is not in the picked folder. The code after the loop is reached
    // only with result 1.
    while (result == 2) {
        if (MessageBoxA(cenrick::OwnerWindow(), cenrick::Text("DialogDetectGame.SearchAgain"), caption,
                        MB_YESNO | MB_ICONHAND) == IDNO)
            return E_FAIL;
        result = BrowseForGameFolder(&folder);
        if (result == 0) return E_FAIL;
    }
    record.status = 3;
    SaveRecord();
    StoreLocation(keyName, folder, record.exeName);
    found = true;
    return S_OK;
}
