/*
 * Gives one content source its identity, its descriptive texts and its file look-ups. Construction
 * stores the path and reads the text file, but no index exists until BuildIndex runs; before that
 * FindFile, AddFile and CollectFiles find nothing. BuildIndex sends folder names through MakePath,
 * which swaps the data root for the source's own path, and the index then answers by path or bare
 * file name. Steps that alter the index or the active state raise the shared generation count, so
 * cached answers can be told from current ones.
 */
#include "foundation/HvModContainer.h"

#include "foundation/HvParser.h"

#include "core/FindFile.h"
#include "core/PathMapper.h"
#include "core/Text.h"

#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// Compares text only, not path components: "\database" starts with "\data". MakePath therefore
// checks the character after the prefix itself.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && core::AsciiLower(text.substr(0, prefix.size()).c_str()) == core::AsciiLower(prefix.c_str());
}

// The working folder in Windows form, without a trailing backslash.
std::string WorkingFolderNoSlash()
{
    std::string wf = core::WorkingFolder();
    if (wf.ends_with('\\')) wf.pop_back();
    return wf;
}

} // namespace

// Reset comes first because it blanks the path, and the read comes last because it builds its file
// name from path_. A source without the text file simply keeps empty texts.
HvModContainer::HvModContainer(const HvString& path, const HvString& displayName, int32_t index, bool fixed)
{
    Reset();
    path_ = path;
    displayName_ = displayName;
    order_ = index;
    fixed_ = fixed ? 1 : 0;
    ReadContainerFile();
}

HvModContainer::~HvModContainer() = default;

void HvModContainer::Reset()
{
    dataRoot_ = "\\data";
    path_ = "";
    relativePath_ = "";
    displayName_ = "";
    active_ = 0;
    fixed_ = 0;
    order_ = -1;
    index_.reset();
    HvNoteContentSourcesChanged();
    name_ = author_ = support_ = version_ = multiplayer_ = "";
    sideMode_ = 0;
}

// The short form is rebuilt in relativePath_ on each call, so the returned reference changes with
// the next one. "\mods\abc" gives "abc".
const HvString& HvModContainer::GetPath(bool full)
{
    if (full) return path_;
    const char* p = path_.CStr();
    relativePath_ = std::strncmp(p, "\\mods\\", 6) == 0 ? p + 6 : "";
    return relativePath_;
}

bool HvModContainer::ReadContainerFile()
{
    const char* p = path_.CStr();
    if (!*p) return false;
    // The leading backslash is skipped to make the name relative to the game folder: "\mods\abc"
    // gives "mods\abc\ModsCont.txt". The test for an empty path above keeps p + 1 inside the
    // string.
    std::string file = std::string(p + 1) + "\\" + "ModsCont.txt";
    std::ifstream in(core::ToHostPath(file), std::ios::binary);
    if (!in) return false;
    struct Key {
        const char* name;
        HvString* value;
        size_t limit;
    } keys[] = {
        {"NAME", &name_, 63}, {"AUTHOR", &author_, 63}, {"SUPPORT", &support_, 255},
        {"VERSION", &version_, 63}, {"MULTIPLAYER", &multiplayer_, 63},
    };
    HvParser parser(&in);
    while (parser.NextToken()) {
        std::string token = core::AsciiLower(parser.GetToken());
        for (const Key& k : keys) {
            if (token != core::AsciiLower(k.name)) continue;
            // The next token is the value, whatever it says: a value that reads
            // like a key is still a value.
            if (!parser.NextToken()) return true;
            // Longer values are cut: an 80-character NAME keeps its first 63. A key that occurs
            // twice keeps the later value.
            std::string value(parser.GetToken(), std::min(parser.GetTokenLength(), k.limit));
            *k.value = value.c_str();
            break;
        }
    }
    // Upper-cased in a copy, so GetMultiplayer still returns the text as written.
    HvString mode = multiplayer_;
    mode.ToUpper();
    sideMode_ = mode == "SERVER-SIDE" ? 1 : mode == "CLIENT-SIDE" ? 2 : 0;
    return true;
}

// With working folder "C:\Game" and path_ "\mods\abc", "C:\Game\data\tex\a.bmp" becomes
// "C:\Game\mods\abc\tex\a.bmp" and "data\a.bmp" becomes "mods\abc\a.bmp". A name without the data
// root comes back unchanged.
HvString HvModContainer::MakePath(const HvString& name) const
{
    std::string text = name.CStr();
    std::string prefix, rest;
    std::string wf = WorkingFolderNoSlash();
    bool relative = false;
    if (StartsWithNoCase(text, wf) && (text.size() == wf.size() || text[wf.size()] == '\\')) {
        prefix = text.substr(0, wf.size());
        rest = text.substr(wf.size());
    } else if (text.size() >= 2 && text[1] == ':') {
        return name; // absolute, outside the working folder: no data root in it
    } else if (!text.empty() && text[0] == '\\') {
        rest = text;
    } else {
        relative = true;
        rest = "\\" + text;
    }
    const std::string root = dataRoot_.CStr();
    if (!StartsWithNoCase(rest, root) || (rest.size() > root.size() && rest[root.size()] != '\\')) return name;
    std::string out = prefix + path_.CStr() + rest.substr(root.size());
    // The backslash was added only so that the root could be matched.
    if (relative && !out.empty() && out[0] == '\\') out.erase(0, 1);
    return HvString(out.c_str());
}

void HvModContainer::BuildIndex(const HvArray<HvString>& folders)
{
    if (!index_) index_ = std::make_unique<HvModFileIndex>();
    index_->Clear();
    index_->flags = 1;
    HvNoteContentSourcesChanged();
    for (const HvString& folder : folders) {
        HvString path = MakePath(folder);
        if (core::PathExists(path.CStr())) index_->AddFolder(path);
    }
}

// Tries the path itself, then its bare name, then the ".hvb" twin of a bitmap. The path changes
// only on a hit.
bool HvModContainer::FindFile(HvFileName& path) const
{
    if (!index_) return false;
    if (index_->Lookup(path)) return true;
    // The file name part, without copying it: most names are no bitmaps.
    std::string_view n = path.CStr();
    if (const size_t slash = n.rfind('\\'); slash != std::string_view::npos) n.remove_prefix(slash + 1);
    if (n.find(".bmp") != std::string_view::npos && n.size() >= 4) {
        // Only the bare name is passed on, so "tex\sky.bmp" can be answered by a "sky.hvb" from
        // another indexed folder.
        HvFileName hvb((std::string(n.substr(0, n.size() - 4)) + ".hvb").c_str());
        if (index_->Lookup(hvb)) {
            path = hvb;
            return true;
        }
    }
    return false;
}

bool HvModContainer::AddFile(const HvString& fileName, const HvString& folder)
{
    return index_ ? index_->AddFile(fileName, folder) : false;
}

void HvModContainer::CollectFiles(HvArray<HvFileName>& list, const HvString& folderSuffix, const HvString& extension,
                                  std::unordered_map<std::string, int32_t>& byName) const
{
    if (!index_) return;
    std::string suffix = core::AsciiLower(folderSuffix.CStr());
    if (suffix.ends_with('\\')) suffix.pop_back();
    std::string ext = core::AsciiLower(extension.CStr());
    for (const auto& folder : index_->Folders()) {
        std::string path = folder->path.CStr();
        if (!path.ends_with(suffix)) continue;
        // A folder that fits the suffix but holds no such file does not end the search; a later
        // one may still serve.
        bool holds = false;
        for (const auto& f : folder->files)
            if (std::string_view(f->name.CStr()).ends_with(ext)) {
                holds = true;
                break;
            }
        if (!holds) continue;
        for (const auto& f : folder->files) {
            if (!std::string_view(f->name.CStr()).ends_with(ext)) continue;
            auto it = byName.find(f->name.CStr());
            if (it != byName.end()) {
                // Replacing in place keeps the position the name first got, so the indexes in
                // byName stay valid.
                list[it->second] = f->path;
            } else {
                int32_t at = list.Append(f->path);
                if (at >= 0) byName.emplace(f->name.CStr(), at);
            }
        }
        return; // only the first such folder
    }
}
