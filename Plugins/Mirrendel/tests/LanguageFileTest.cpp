// The default skin's language file has every text the lobby looks up: the
// keys named in the plug-in's sources and its menus' items under their
// prefixes. And the files are what the generator writes.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "LobbyTestSupport.h"
#include "Limner/Limner.h"
#include "Mirrendel/MirrendelModule.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> KeysUsed()
{
    std::set<std::string> keys;
    const std::regex quoted("\"((DialogLobby|General|DialogPlayerList|DialogChat)\\.[A-Za-z]+(\\.[A-Za-z0-9]+)*)\"");
    for (const auto& entry : fs::directory_iterator(MIRRENDEL_SOURCE_DIR)) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string text = Read(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
            const std::string key = (*it)[1];
            // Menu prefixes are not keys themselves.
            if (key != "DialogLobby.OptionsMenu" && key != "DialogLobby.SystemMenu" && key != "DialogLobby.PlayersMenu")
                keys.insert(key);
        }
    }
    // The menus' items: "{c,r}Name" or "Name" under the menu's prefix.
    const std::string rc = Read(fs::path(MIRRENDEL_SOURCE_DIR) / "resources" / "Mirrendel.rc");
    const std::regex menu(
        "(IDR_LOBBY_OPTIONS_MENU|IDR_LOBBY_SYSTEM_MENU|IDR_ROOM_CONTEXT_MENU|IDR_PLAYERS_ROOM_MENU|IDR_PLAYERS_LOBBY_MENU) "
        "MENU([\\s\\S]*?)\\nEND");
    const std::regex item("MENUITEM \"(\\{[0-9]+,[0-9]+\\})?([A-Za-z]+)\"");
    for (std::sregex_iterator m(rc.begin(), rc.end(), menu), end; m != end; ++m) {
        const std::string prefix = (*m)[1] == "IDR_LOBBY_OPTIONS_MENU"  ? "DialogLobby.OptionsMenu."
                                   : (*m)[1] == "IDR_LOBBY_SYSTEM_MENU" ? "DialogLobby.SystemMenu."
                                   : (*m)[1] == "IDR_ROOM_CONTEXT_MENU" ? "DialogSession.ContextMenu."
                                                                        : "DialogLobby.PlayersMenu.";
        const std::string body = (*m)[2];
        for (std::sregex_iterator i(body.begin(), body.end(), item), e; i != e; ++i) keys.insert(prefix + (*i)[2].str());
    }
    return keys;
}

TEST(LanguageFileTest, EveryKeyTheLobbyUsesIsInTheEnglishFile)
{
    lobbytest::RegisterAll();
    CoInitialize(nullptr);
    ASSERT_EQ(mirrendel::StartLibrary(), S_OK);
    const std::set<std::string> keys = KeysUsed();
    ASSERT_GT(keys.size(), 20u); // the scan found the sources and the menus
    VoTranslator* t = GetTranslator(mirrendel::ResourceModule());
    for (const std::string& key : keys) {
        const std::string text = static_cast<const char*>(t->Lookup(key.c_str()));
        EXPECT_EQ(text.find("?def_nf?"), std::string::npos) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
    CoUninitialize();
}

TEST(LanguageFileTest, TheSkinIsWhatTheGeneratorWrites)
{
    testsupport::TempFolder out;
    fs::create_directories(out.path + "/Plugins/Mirrendel");
    const std::string command = "python3 '" + std::string(MIRRENDEL_SOURCE_DIR) + "/tools/make_sample_skin.py' '" +
                                out.path + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* file : {"skins/default/LobbyControls.xml", "skins/default/lobby_english.xml",
                             "skins/default/images/IconsBrowser.bmp", "tests/fixtures/kelvra/skins/1.0/KELVRA.zip",
                             "tests/fixtures/kelvra/xml/1.0/KELVRA.xml", "skins/default/images/SessionIcons.bmp",
                             "skins/default/images/SessionIcons16.bmp", "skins/default/images/SessionOverlay.bmp",
                             "skins/default/images/SessionOverlay16.bmp", "skins/default/images/SessionState.bmp",
                             "skins/default/images/pings.bmp", "skins/default/images/SessionGameButtons.bmp"}) {
        const std::string fresh = Read(out.path + "/Plugins/Mirrendel/" + file);
        EXPECT_FALSE(fresh.empty()) << file;
        EXPECT_EQ(fresh, Read(std::string(MIRRENDEL_SOURCE_DIR) + "/" + file)) << file << " differs from the generator's";
    }
    for (const char* file : {"Games.ini", "Xml/Kelvra.xml"})
        EXPECT_EQ(Read(out.path + "/DmCore/sample/Core/" + file),
                  Read(std::string(MIRRENDEL_SOURCE_DIR) + "/../../DmCore/sample/Core/" + file))
            << file;
    // The strip: three rows of nine 16 by 16 icons.
    const std::string strip = Read(std::string(MIRRENDEL_SOURCE_DIR) + "/skins/default/images/IconsBrowser.bmp");
    ASSERT_GE(strip.size(), 54u);
    int32_t width = 0, height = 0;
    std::memcpy(&width, strip.data() + 18, 4);
    std::memcpy(&height, strip.data() + 22, 4);
    EXPECT_EQ(width, 144);
    EXPECT_EQ(height, 48);
}

// The session buttons read the way they act: Start a play triangle pointing
// right (its base on the left, never a Back arrow), Leave an arrow whose head
// narrows to a point on the right, out of its door.
TEST(LanguageFileTest, TheSessionButtonsPointTheWayTheyGo)
{
    const std::string sheet = Read(std::string(MIRRENDEL_SOURCE_DIR) + "/skins/default/images/SessionGameButtons.bmp");
    ASSERT_EQ(sheet.size(), 54u + 96u * 96u * 3u);
    // Ink per column of button n's normal picture (the top row, stored last).
    auto columns = [&](int n) {
        std::vector<int> ink(32, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const size_t at = 54 + size_t(95 - y) * 96 * 3 + size_t(n * 32 + x) * 3;
                const bool magenta = uint8_t(sheet[at]) == 255 && uint8_t(sheet[at + 1]) == 0 && uint8_t(sheet[at + 2]) == 255;
                if (!magenta) ++ink[size_t(x)];
            }
        int first = 0, last = 31;
        while (first < 32 && ink[size_t(first)] == 0) ++first;
        while (last >= 0 && ink[size_t(last)] == 0) --last;
        return std::make_tuple(ink, first, last);
    };
    {
        const auto [ink, first, last] = columns(1);
        ASSERT_LT(first, last);
        for (int x = first; x < last; ++x) EXPECT_GE(ink[size_t(x)], ink[size_t(x + 1)]) << "start, column " << x;
        EXPECT_GT(ink[size_t(first)], 3 * ink[size_t(last)]) << "start points right";
    }
    {
        const auto [ink, first, last] = columns(2);
        ASSERT_LT(first, last);
        // The head: the last columns narrow, one by one, to a point.
        for (int x = last - 4; x < last; ++x) EXPECT_GT(ink[size_t(x)], ink[size_t(x + 1)]) << "leave, column " << x;
        EXPECT_LE(ink[size_t(last)], 2) << "leave's arrow ends in a point";
    }
}

} // namespace
