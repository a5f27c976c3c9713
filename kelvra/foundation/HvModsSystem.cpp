/*
 * Holds the list of content sources, with the data folder put in first as a fixed and active one,
 * and decides which mods are active and in what order. ScanMods does the full round: it adds new
 * mod folders, reads the settings, sorts, then indexes every source. LoadSettings repeats only the
 * settings and the sort. Mods are addressed by list position, which sorting can change, so a
 * position should not be kept across a sort. When files are collected, later sources in the list
 * override earlier ones.
 */
#include "foundation/HvModsSystem.h"

#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvParser.h"

#include "core/FindFile.h"
#include "core/PathMapper.h"
#include "core/UserFolders.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>

const char* const HvModsSystem::kDataRoot = "\\data";
const char* const HvModsSystem::kModsRoot = "\\mods\\";
const char* const HvModsSystem::kSeparator = ";";

namespace {

HvModsSystem*& Global()
{
    static HvModsSystem* mods = nullptr;
    return mods;
}

// Deeper folder chains are not followed (a link loop would never end).
constexpr int kMaxFolderDepth = 32;

void Log(const char* text, const char* name) { HvLog::Line(text, name); }

std::string WorkingFolderNoSlash()
{
    std::string wf = core::WorkingFolder();
    if (wf.ends_with('\\')) wf.pop_back();
    return wf;
}

// A mod is one folder name below "mods": nothing that could climb out of it.
bool IsPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

} // namespace

// A second call keeps the existing object and ignores its argument.
void CreateModsSystem(const char* volumeName)
{
    if (!Global()) Global() = new HvModsSystem(volumeName);
}

// The global pointer is cleared only after the delete, so GetModsSystem still returns the object
// while its destructor runs.
void DestroyModsSystem()
{
    delete Global();
    Global() = nullptr;
}

HvModsSystem* GetModsSystem() { return Global(); }

// The data folder gets position 0 and order 0, and is fixed, so settings files neither list it nor
// switch it off.
HvModsSystem::HvModsSystem(const char* /*volumeName: the game passes none*/) : mods_(1)
{
    HvFileData::CreateGlobal();
    auto* data = new HvModContainer(HvString(kDataRoot), HvString(""), 0, true);
    data->Activate();
    mods_.Append(data);
    HvNoteContentSourcesChanged();
}

// The list owns its containers. They go before the global file data, the reverse of construction.
HvModsSystem::~HvModsSystem()
{
    for (HvModContainer* mod : mods_) delete mod;
    HvNoteContentSourcesChanged();
    HvFileData::DestroyGlobal();
}

// The one range check for the calls that take an index. FindMod's -1 becomes null here, so
// switching or reordering an unknown mod by name does nothing.
HvModContainer* HvModsSystem::GetMod(int32_t index) const
{
    if (index < 0 || index >= mods_.Count()) return nullptr;
    return mods_[index];
}

HvString HvModsSystem::WithModsRoot(const HvString& name) const
{
    if (name.StartsWith(kModsRoot)) return name;
    return HvString(kModsRoot) + name;
}

// Takes the name with or without "\mods\" and returns the new position, or -1. It does not look
// for duplicates; ScanMods asks FindMod first.
int32_t HvModsSystem::AddMod(const HvString& name, bool fixed)
{
    std::string folder = name.CStr();
    if (folder.starts_with(kModsRoot)) folder.erase(0, std::strlen(kModsRoot));
    if (!IsPlainFolderName(folder)) {
        Log("HvModsSystem::AddMod: refused mod name ", name.CStr());
        return -1;
    }
    HvString path = HvString(kModsRoot) + folder.c_str();
    // The order number is the count before the append, so it equals the new position: with only
    // the data folder listed, the first mod gets 1 for both.
    auto* mod = new HvModContainer(path, HvString(folder.c_str()), mods_.Count(), fixed);
    // The list takes ownership only when the append succeeds.
    if (mods_.Append(mod) < 0) {
        delete mod;
        return -1;
    }
    HvNoteContentSourcesChanged();
    return mods_.Count() - 1;
}

// Compares full paths, so a mod must be given as "\mods\abc"; the callers by name use WithModsRoot
// for that. An empty name stands for position 0.
int32_t HvModsSystem::FindMod(const HvString& name) const
{
    if (name.Length() == 0) return 0;
    for (int32_t i = 0; i < mods_.Count(); ++i)
        if (mods_[i] && mods_[i]->GetPath(true) == name) return i;
    return -1;
}

void HvModsSystem::ActivateMod(int32_t index)
{
    if (HvModContainer* m = GetMod(index)) m->Activate();
}

void HvModsSystem::DeactivateMod(int32_t index)
{
    if (HvModContainer* m = GetMod(index)) m->Deactivate();
}

void HvModsSystem::ActivateModByName(const HvString& name) { ActivateMod(FindMod(WithModsRoot(name))); }

void HvModsSystem::SetModOrder(int32_t index, int32_t order)
{
    if (HvModContainer* m = GetMod(index)) m->SetOrder(order);
}

void HvModsSystem::SetModOrderByName(const HvString& name, int32_t order)
{
    SetModOrder(FindMod(WithModsRoot(name)), order);
}

// Keeps a position for RegisterNewFile, or -1 for an unknown name, after which registering fails.
// The position is not adjusted by a later SortMods.
void HvModsSystem::SelectMod(const HvString& name) { currentMod_ = FindMod(WithModsRoot(name)); }

bool HvModsSystem::IsModActive(int32_t index) const
{
    HvModContainer* m = GetMod(index);
    return m && m->IsActive();
}

int32_t HvModsSystem::GetModOrder(int32_t index) const
{
    HvModContainer* m = GetMod(index);
    return m ? m->GetOrder() : -1;
}

// Returns a copy, because the short form lives in a container member that the next such call
// overwrites.
HvString HvModsSystem::GetModPath(int32_t index, bool full) const
{
    HvModContainer* m = GetMod(index);
    return m ? m->GetPath(full) : HvString("");
}

HvString HvModsSystem::GetModName(int32_t index) const
{
    HvModContainer* m = GetMod(index);
    return m ? m->GetName() : HvString("");
}

HvString HvModsSystem::GetModAuthor(int32_t index) const
{
    HvModContainer* m = GetMod(index);
    return m ? m->GetAuthor() : HvString("");
}

HvString HvModsSystem::GetModSupport(int32_t index) const
{
    HvModContainer* m = GetMod(index);
    return m ? m->GetSupport() : HvString("");
}

// One past this position is where LoadSettings starts switching off and where ReadSettingsFile
// starts numbering.
int32_t HvModsSystem::GetLastFixedMod() const
{
    for (int32_t i = mods_.Count() - 1; i >= 0; --i)
        if (mods_[i] && mods_[i]->IsFixed()) return i;
    return 0;
}

// Two active mods give "\mods\abc;\mods\xyz;", with a separator after the last one too. The text
// stays valid until the next call rebuilds it.
const HvString& HvModsSystem::BuildActiveModsText()
{
    activeModsText_ = "";
    for (HvModContainer* m : mods_)
        if (m && m->IsActive() && !m->IsFixed()) {
            activeModsText_ += m->GetPath(true);
            activeModsText_ += kSeparator;
        }
    return activeModsText_;
}

// The folders must be listed before the settings are read, because names not in the list are
// ignored there. Mods that are already active stay so; only LoadSettings switches them off first.
void HvModsSystem::ScanMods()
{
    core::RefreshListings(); // a scan asked for sees what was put there behind the game's back
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile("mods\\*.*", &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // The test for a final dot drops "." and "..", and with them any folder whose name
            // ends in a dot.
            if (name.empty() || name.back() == '.' || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            // The whole folder name, dots included: "ver1.2" stays "ver1.2".
            if (FindMod(HvString(kModsRoot) + name.c_str()) == -1) AddMod(HvString(name.c_str()), false);
        } while (FindNextFile(h, &fd));
        ::FindClose(h);
    }
    ReadSettingsFile("ModsSet.txt");
    SortMods();
    BuildIndexes();
}

// Everything after the last fixed source is switched off first, so the file alone decides what is
// active. The indexes need no rebuild, as BuildIndexes covers inactive sources too.
void HvModsSystem::LoadSettings(const char* fileName)
{
    for (int32_t i = GetLastFixedMod() + 1; i < mods_.Count(); ++i) DeactivateMod(i);
    ReadSettingsFile(fileName ? fileName : "ModsSet.txt");
    SortMods();
}

std::string HvModsSystem::UserSettingsPath(const char* fileName)
{
    return core::UserConfigFolder() + "/" + fileName;
}

void HvModsSystem::ReadSettingsFile(const char* fileName)
{
    // The player's own file first; the game folder's when he has none.
    std::ifstream in(UserSettingsPath(fileName), std::ios::binary);
    if (!in) in.open(core::ToHostPath(fileName), std::ios::binary);
    // Without a file, activation and order stay as they were.
    if (!in) return;
    HvParser parser(&in);
    // With only the data folder fixed, counting starts at 1: a file listing xyz and then abc gives
    // them 1 and 2, behind the data folder's 0.
    int32_t counter = GetLastFixedMod() + 1;
    while (parser.NextToken()) {
        HvString token(parser.GetToken());
        ActivateModByName(token);
        SetModOrderByName(token, counter);
        // Counts unknown names too. The gap does no harm, since sorting only compares the numbers.
        ++counter;
    }
}

bool HvModsSystem::SaveSettings() { return WriteSettingsFile("ModsSet.txt"); }

bool HvModsSystem::WriteSettingsFile(const char* fileName)
{
    // Into the per-user config folder, so a read-only install keeps its
    // choice; written beside and renamed, so a failed write keeps the old.
    if (!core::EnsureUserFolder(core::UserConfigFolder())) {
        Log("HvModsSYSTEM: Could not make the folder for ", fileName);
        return false;
    }
    const std::string path = UserSettingsPath(fileName), temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out << "// MODS SETTINGS - LIST OF MODS ACTIVE ON THIS SYSTEM\n";
            // The line order carries the mod order, because ReadSettingsFile numbers the entries
            // as they come.
            for (HvModContainer* m : mods_)
                if (m && !m->IsFixed() && m->IsActive()) out << '"' << m->GetPath(true) << "\"\n";
            // Pushes buffered text out now, so that a failed write shows in the stream state
            // tested next. That test also catches a failed open.
            out.flush();
        }
        if (!out) {
            Log("HvModsSYSTEM: Could not open output file ", fileName);
            std::remove(temp.c_str());
            return false;
        }
    }
    // The stream was closed at the end of the block above, so the complete file is what gets
    // renamed.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        Log("HvModsSYSTEM: Could not replace ", fileName);
        std::remove(temp.c_str());
        return false;
    }
    core::RefreshListings(); // written behind the path mapper: seen at once
    return true;
}

// Swaps neighbours until a whole pass changes nothing: orders 0, 2, 1 become 0, 1, 2. Equal orders
// keep their places, and the strict comparison is also what lets the loop end.
void HvModsSystem::SortMods()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int32_t i = 0; i + 1 < mods_.Count(); ++i) {
            HvModContainer* a = mods_[i];
            HvModContainer* b = mods_[i + 1];
            // A fixed source is never pushed back by the one behind it, whatever their numbers.
            if (!a->IsFixed() && b->GetOrder() < a->GetOrder()) {
                mods_[i] = b;
                mods_[i + 1] = a;
                swapped = true;
                HvNoteContentSourcesChanged();
            }
        }
    }
    // Runs even when nothing moved, since both callers may have changed which sources are active
    // before sorting.
    if (HvFileData* fd = HvFileData::Get()) fd->ResetAll();
}

// Lists the folders below the given one, not that folder itself. seenPtr must point to an
// unordered_set of std::string; it keeps a path from being listed twice.
void HvModsSystem::CollectFolders(const HvString& folder, HvArray<HvString>& list, void* seenPtr) const
{
    auto& seen = *static_cast<std::unordered_set<std::string>*>(seenPtr);
    struct Frame {
        std::string folder;
        int depth;
    };
    std::vector<Frame> stack{{folder.CStr(), 0}};
    while (!stack.empty()) {
        Frame f = std::move(stack.back());
        stack.pop_back();
        // The start folder has depth 0, so a folder at depth 32 is still listed but not entered.
        if (f.depth >= kMaxFolderDepth) continue;
        std::string prefix = f.folder + (f.folder.ends_with('\\') ? "" : "\\");
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile((prefix + "*.*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) continue;
        std::vector<Frame> children;
        do {
            std::string name = fd.cFileName;
            if (name.empty() || name.back() == '.' || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            std::string sub = prefix + name;
            if (!seen.insert(sub).second) continue;
            // All subfolders of one folder are listed before any is entered: a, b, then a\x. The
            // index takes this order over, so it decides which of two files with the same name is
            // found first.
            list.Append(HvString(sub.c_str()));
            children.push_back({sub, f.depth + 1});
        } while (FindNextFile(h, &fd));
        ::FindClose(h);
        // Depth first, in listing order, as a recursive walk would go.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
}

// Each source gets its own list and its own set of seen paths. The paths are already absolute, as
// in "C:\Game\mods\abc\tex", and MakePath leaves them as they are.
void HvModsSystem::BuildIndexes()
{
    std::string wf = WorkingFolderNoSlash();
    for (HvModContainer* m : mods_) {
        HvArray<HvString> folders(128);
        std::unordered_set<std::string> seen;
        CollectFolders(HvString((wf + m->GetPath(true).CStr()).c_str()), folders, &seen);
        m->BuildIndex(folders);
    }
}

// Succeeds only when the selected source has already indexed the folder and does not hold the name
// yet.
bool HvModsSystem::RegisterNewFile(const HvString& fileName, const HvString& folder)
{
    HvModContainer* m = GetMod(currentMod_);
    return m && m->AddFile(fileName, folder);
}

void HvModsSystem::CollectFiles(HvArray<HvFileName>& list, const HvString& folderSuffix,
                                const HvString& extension) const
{
    // The list must start out empty along with byName, whose values are positions in it.
    list.SetCapacity(0);
    std::unordered_map<std::string, int32_t> byName;
    // The sources share byName, so a mod's "a.txt" takes over the entry that the data folder's
    // "a.txt" made.
    for (HvModContainer* m : mods_)
        if (m && m->IsActive()) m->CollectFiles(list, folderSuffix, extension, byName);
}

// With working folder "C:\mods\Game", the file "C:\mods\Game\mods\abc\a.bmp" gives
// "C:\mods\Game\mods\abc": the search starts at 12, past the first "\mods\". A path outside the
// working folder is searched from its beginning.
bool HvModsSystem::GetModPathFromFilename(const HvString& fileName, HvString& out)
{
    std::string text = fileName.CStr();
    // "\mods\" counts only below the working folder, not where the game folder's
    // own path happens to hold such a folder.
    std::string wf = WorkingFolderNoSlash();
    size_t from = 0;
    if (text.size() >= wf.size()) {
        std::string head = text.substr(0, wf.size()), lw = wf;
        for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : lw) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (head == lw) from = wf.size();
    }
    // Lowering changes no lengths, so a position found here also fits text, and the result keeps
    // its original case.
    std::string lower = text;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find(kModsRoot, from);
    if (at == std::string::npos) {
        Log("HvModsSystem::GetModPathFromFilename: Could not find \\mods\\ in ", text.c_str());
        out = "";
        return false;
    }
    // The search starts behind "\mods\" for the backslash that ends the mod's name. If there is
    // none, the whole text is the mod path.
    size_t cut = text.find('\\', at + std::strlen(kModsRoot));
    out = (cut == std::string::npos ? text : text.substr(0, cut)).c_str();
    return true;
}
