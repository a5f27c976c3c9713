// Where the lobby's skin and language file come from: the game's own skin
// folder (downloaded with its data) or the default one beside the plug-in,
// and the language file found in the first of them that has it. Game keys
// and language names become parts of paths, so only plain ones are used.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gdi/Gdi.h"
#include "win/WindowTree.h"

namespace mirrendel {

// The skin writes colours as 0xRRGGBB; a COLORREF is 0x00BBGGRR.
COLORREF SkinColour(unsigned long rgb);
// A child window's rectangle in its parent's client space.
RECT ChildRect(HWND parent, HWND child);

// A game key as a folder name: [A-Za-z0-9_]+, else "InvalidGame" (a key from
// the command line or a downloaded catalogue must not climb out of "skins\").
std::string GameFolderName(const std::string& gameKey);
// A language as a file-name part: [A-Za-z_-]+, else "english".
std::string LanguageName(const std::string& language);

struct SkinInputs {
    std::string rootFolder;    // the client's root, ending in a separator
    std::string pluginFolder;  // the plug-in's folder, ending in a separator
    std::string programFolder; // the client program's folder, ending in a separator
    std::string gameKey;
    bool useDefault = false;
    bool languageRead = false;
    std::string language;
    std::function<bool(const std::string& path)> exists;
};

struct SkinChoice {
    std::string skinFolder;
    std::string fallbackFolder; // empty when there is none
    bool gameSkin = false;      // the game's own folder is used: no title text of the lobby's
    std::vector<std::string> imagePaths;
    std::string languageFile; // the full path
    std::string language;
};

SkinChoice ChooseSkin(const SkinInputs& in);

} // namespace mirrendel
