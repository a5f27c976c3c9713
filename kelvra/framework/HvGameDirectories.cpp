/*
 * Derives the game's folder table from one root and, separately, creates chains of folders on
 * disk. InitFromWorkingFolder picks the root and ends in SetRoot whether or not the query
 * succeeded, so the table is always filled. CreateDirectoryPath works only on the path it is given
 * and uses no table entry.
 */
#include "framework/HvGameDirectories.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/PathMapper.h"
#include "foundation/HvLog.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

bool CreateDirectoryPath(const HvString& path)
{
    const std::string text = path.CStr();
    if (text.empty()) return false;
    const bool hasDrive = text.size() >= 2 && text[1] == ':';
    const bool rooted = IsSeparator(text[0]);
    if (!hasDrive && !rooted) return false;

    // The drive or the root itself is never created.
    size_t start = hasDrive ? 2 : 0;
    while (start < text.size() && IsSeparator(text[start])) ++start;
    bool ok = true;
    // Works from parent to child: "C:\game\save\" makes "C:\game\" first, then "C:\game\save\".
    for (size_t i = start; i < text.size(); ++i) {
        if (!IsSeparator(text[i])) continue;
        const std::string folder = text.substr(0, i + 1);
        if (core::PathExists(folder)) continue;
        // The second check accepts a folder that exists by now although creating it failed. A real
        // failure is remembered, but deeper folders are still tried.
        if (!core::CreateFolder(folder) && !core::PathExists(folder)) ok = false;
    }
    return ok;
}

HvGameDirectories::HvGameDirectories() = default;

HvGameDirectories::~HvGameDirectories() = default;

void HvGameDirectories::SetRoot(const HvString& path)
{
    HvString r = path;
    // A drive root works too: "C:\" becomes "C:", and the suffix restores the backslash.
    if (r.EndsWith("\\")) r = r.Left(r.Length() - 1);
    root = r;
    actorFolder = r + "\\data\\actor";
    characterFolder = r + "\\data\\character";
    mapFolder = r + "\\data\\map";
    motionFolder = r + "\\data\\motion";
    missionFolder = r + "\\data\\mission";
    musicFolder = r + "\\data\\sound\\music";
    modSoundFolder = r + "\\mods\\origmiss\\sound";
    replayFolder = r + "\\data\\save\\replay";
    saveFolder = r + "\\data\\save\\game";
    // Calling SetRoot again therefore discards a current folder that a caller had set.
    currentReplayFolder = replayFolder;
    currentSaveFolder = saveFolder;
    modelFolder = r + "\\data\\model";
    texturesFolder = r + "\\data\\textures";
    shellArtFolder = r + "\\data\\shell\\art";
    shellFontsFolder = r + "\\data\\shell\\fonts";
}

HvString HvGameDirectories::QueryWorkingFolder(HvString& error) const
{
    const std::string folder = core::WorkingFolder();
    // The folder call reports failure only as an empty text, so a fixed error stands in for the
    // reason.
    if (folder.empty()) error = std::strerror(ENOENT);
    return HvString(folder.c_str());
}

void HvGameDirectories::InitFromWorkingFolder()
{
    HvString error;
    const HvString folder = QueryWorkingFolder(error);
    if (folder.Length() > 0) {
        SetRoot(folder);
        return;
    }
    // Logging is optional; the default root is set even without a log.
    if (HvLog* log = HvLog::Get()) {
        *log << "OPTIONS: Error getting current directory: " << error << "\n";
        *log << "OPTIONS: Using default of " << kDefaultRoot << "\n";
        log->Flush();
    }
    SetRoot(HvString(kDefaultRoot));
}
