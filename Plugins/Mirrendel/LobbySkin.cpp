/*
 * Chooses the lobby's skin folder, image folders and language file, and holds helpers for skin
 * colours and child positions. ChooseSkin touches no disk itself: it asks the caller's exists
 * function, and falls back from the game's skin to the default one and from the wanted language to
 * English. Game and language names pass Plain before they become part of a path.
 */
#include "Mirrendel/LobbySkin.h"

namespace mirrendel {

namespace {
// Letters and '_' pass in both modes; digits only with the flag set, '-' only without it. "Game2"
// is thus a valid key but no language, and "zh-tw" the reverse. Dots and separators never pass.
bool Plain(const std::string& s, bool digits)
{
    if (s.empty()) return false;
    for (char c : s) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (digits && digit) || (!digits && c == '-'))) return false;
    }
    return true;
}
} // namespace

std::string GameFolderName(const std::string& gameKey) { return Plain(gameKey, true) ? gameKey : "InvalidGame"; }

std::string LanguageName(const std::string& language) { return Plain(language, false) ? language : "english"; }

SkinChoice ChooseSkin(const SkinInputs& in)
{
    SkinChoice out;
    const std::string gameFolder = in.rootFolder + "Plugins\\skins\\" + GameFolderName(in.gameKey) + "\\";
    const std::string defaultFolder = in.pluginFolder + "skins\\default\\";
    // Without an exists function every test is false, which ends in the default skin and English.
    const auto exists = [&](const std::string& p) { return in.exists && in.exists(p); };
    if (!in.useDefault && !in.gameKey.empty() && exists(gameFolder)) {
        out.skinFolder = gameFolder;
        out.fallbackFolder = defaultFolder;
        out.gameSkin = true;
    } else {
        out.skinFolder = defaultFolder;
    }
    // The default skin has no fallback folder, so its list has two entries and a game skin's has
    // three.
    if (!out.fallbackFolder.empty()) out.imagePaths.push_back(out.fallbackFolder + "images\\");
    out.imagePaths.push_back(in.programFolder + "images\\");
    out.imagePaths.push_back(in.rootFolder + "Core\\icons\\");

    out.language = in.languageRead ? LanguageName(in.language) : "english";
    std::string file = "lobby_" + out.language + ".xml";
    if (exists(out.skinFolder + file)) {
        out.languageFile = out.skinFolder + file;
    } else if (exists(defaultFolder + file)) {
        out.languageFile = defaultFolder + file;
    } else {
        // The language is set back too, so that it matches the file named. This last choice is not
        // tested for existence.
        out.language = "english";
        out.languageFile = defaultFolder + "lobby_english.xml";
    }
    return out;
}

COLORREF SkinColour(unsigned long rgb)
{
    // COLORREF keeps red in the low byte, so the bytes change places: 0xFF8000 becomes RGB(255,
    // 128, 0), stored as 0x0080FF.
    return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

RECT ChildRect(HWND parent, HWND child)
{
    RECT r{};
    // The rectangle comes in screen coordinates. A child at 110,220 under a parent whose client
    // area starts at 100,200 ends up at 10,20.
    GetWindowRect(child, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(parent, &tl);
    ScreenToClient(parent, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

} // namespace mirrendel
