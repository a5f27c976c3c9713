// The sample folder: the language file has every text the plug-in looks
// up, the layout every key its windows read, and the files are what the
// generator writes.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "FriendsPlugin/FriendRecords.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/StatusKeys.h"
#include "FriendsTestSupport.h"
#include "GoldenImage.h"
#include "gdi/Gdi.h"
#include "testsupport/TempFolder.h"
#include "Limner/Limner.h"

namespace samplefoldertest {

namespace fs = std::filesystem;

// The sections the menus' texts are looked up under, by menu.
const std::pair<const char*, const char*> kMenus[] = {
    {"IDR_EDIT_MENU", "DialogFriends.EditMenu"}, {"211", "DialogFriends.FriendsMenu"},
    {"215", "DialogFriends.FriendGroupMenu"},   {"3028", "DialogFriends.UserMenu"},
    {"3035", "DialogFriends.UserMenu"},         {"3007", "DialogAddFriends.AddFriendMenu"}, {"3004", "DialogSimpleChat.ChatMenu"}};

bool IsMenuPrefix(const std::string& text)
{
    for (const auto& [id, prefix] : kMenus)
        if (text == prefix) return true;
    return false;
}

std::set<std::string> KeysUsed()
{
    std::set<std::string> keys;
    const std::regex quoted("\"((Dialog[A-Za-z]+|General)\\.[A-Za-z]+(\\.[A-Za-z]+)*)\"");
    for (const auto& entry : fs::directory_iterator(CORDELINE_SOURCE_DIR)) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string text = friendstest::ReadAll(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it)
            if (!IsMenuPrefix((*it)[1])) keys.insert((*it)[1]);
    }
    const std::string rc = friendstest::ReadAll(std::string(CORDELINE_SOURCE_DIR) + "/resources/Cordeline.rc");
    const std::regex item("(MENUITEM|POPUP) \"(\\{[0-9]+,[0-9]+\\})?(Menu[A-Za-z]+)\"");
    for (const auto& [id, prefix] : kMenus) {
        const std::regex menu(std::string("\\n") + id + " MENU([\\s\\S]*?)\\nEND");
        for (std::sregex_iterator m(rc.begin(), rc.end(), menu), end; m != end; ++m) {
            const std::string body = (*m)[1];
            for (std::sregex_iterator i(body.begin(), body.end(), item), e; i != e; ++i)
                keys.insert(std::string(prefix) + "." + (*i)[3].str());
        }
    }
    // The state and mood lines: the keys under the user menu's prefix.
    for (uint32_t mood = 0; mood <= 47; ++mood) keys.insert(std::string("DialogFriends.UserMenu.") + MoodKeyOf(mood));
    for (uint32_t status : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 1000000u, 0u})
        keys.insert(std::string("DialogFriends.UserMenu.") + StatusMenuKey(status).GetString());
    return keys;
}

TEST(SampleFolder, TheEnglishFileHasEveryKeyThePluginUses)
{
    const std::set<std::string> keys = KeysUsed();
    ASSERT_GT(keys.size(), 100u); // the scan found the sources, the menu and the tables
    HINSTANCE self = cordeline::ResourceModule();
    ASSERT_NE(LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self), 0);
    VoTranslator* t = GetTranslator(self);
    t->SetLanguage("English");
    // A key the file lacks reads as the missing mark, so the check below can fail.
    EXPECT_EQ(std::string(static_cast<const char*>(t->Lookup("DialogFriends.NoSuchKey"))),
              "!!DialogFriends.NoSuchKey!!(en)");
    for (const std::string& key : keys) {
        const std::string text = static_cast<const char*>(t->Lookup(key.c_str()));
        EXPECT_EQ(text.find("?def_nf?"), std::string::npos) << key;
        EXPECT_NE(text.rfind("!!", 0), 0u) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
}

TEST(SampleFolder, TheLayoutHasTheHistoryWindowsKeys)
{
    HINSTANCE self = cordeline::ResourceModule();
    ASSERT_NE(LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self), 0);
    std::lock_guard lk(limner::SkinMutex());
    CXMLControl* skin = GetXMLParser(self);
    skin->SetCtrlType(CXMLControl::kDialog);
    ASSERT_TRUE(skin->InitControl(220));
    EXPECT_EQ(skin->GetSafeElementText("tiling.tileimage"), CString("FriendsTiles.bmp"));
    EXPECT_EQ(skin->GetCtrlSize("tiling.tilesize"), CSize(240, 16));
    const std::pair<const char*, int> tiles[] = {{"tiling.top", 0},       {"tiling.middle", 1}, {"tiling.bottom", 2},
                                                 {"tiling.optiontop", 3}, {"tiling.pagebottom", 4}};
    for (const auto& [key, row] : tiles) {
        POINT tile{};
        CString source;
        CSize size;
        ASSERT_TRUE(skin->GetTileInfo(key, tile, source, size)) << key;
        EXPECT_EQ(tile.y, row) << key;
    }
    EXPECT_EQ(skin->GetRGBColor("color.text_incomingevent"), 0x2060C0u);
    EXPECT_EQ(skin->GetRGBColor("color.text_outgoingevent"), 0xC04020u);
    EXPECT_EQ(skin->GetRGBColor("color.text_noevent"), 0x808080u);
    for (int page : {3019, 3020, 3021, 3041}) EXPECT_TRUE(skin->InitControl(page)) << page;
}

TEST(SampleFolder, TheFilesAreWhatTheGeneratorWrites)
{
    testsupport::TempFolder out;
    fs::create_directories(out.path + "/Plugins/FriendsPlugin");
    const std::string command = "python3 '" + std::string(CORDELINE_SOURCE_DIR) + "/tools/make_sample_folder.py' '" +
                                out.path + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* file : {"FriendsList.xml", "friends_english.xml", "images/FriendsTiles.bmp", "images/FriendsIcons.bmp", "images/MenuIcons.bmp", "alice%bob.his",
                             "Sounds/TqFriends_IncomingPage.wav", "Sounds/TqFriends_IncomingSystem.wav",
                             "Sounds/TqFriends_IncomingChat.wav", "Sounds/TqFriends_IncomingFile.wav",
                             "Sounds/TqFriends_UserOnline.wav"}) {
        const std::string fresh = friendstest::ReadAll(out.path + "/Plugins/FriendsPlugin/sample/" + file);
        EXPECT_FALSE(fresh.empty()) << file;
        EXPECT_EQ(fresh, friendstest::ReadAll(std::string(CORDELINE_SAMPLE_DIR) + "/" + file)) << file;
    }
    // The sample history, byte by byte: the header text, the count 3, then bob's page.
    const std::string his = friendstest::ReadAll(std::string(CORDELINE_SAMPLE_DIR) + "/alice%bob.his");
    ASSERT_GE(his.size(), 45u);
    EXPECT_EQ(his.substr(0, 27), std::string("\x16ListCtrl - StoreObject\x03\x00\x00\x00", 27));
    EXPECT_EQ(his.substr(27, 16), std::string("\x01\x00\x00\x00\x2D\x78\x9B\x3C\x00\x00\x00\x00\x1F\x00\x00\x00", 16));
    EXPECT_EQ(his.substr(43, 4), std::string("\x03" "bob"));
}

} // namespace samplefoldertest

namespace samplefoldertest {

// The icons the windows load: every id of the resource script is a real 16 x
// 16 picture (not a token), and the files are what tools/make_icons.py writes.
TEST(SampleFolder, TheIconsAreResourcesOfTheModuleAsTheGeneratorWritesThem)
{
    const WORD ids[] = {3010, 3011, 3012, 3013, 3014, 3015, 3016, 3017, 3018, 3040,
                        3042, 3050, 3051, 3052, 3053, 3054, 3055, 3056, 3057};
    testsupport::TempFolder out;
    const std::string command =
        "python3 '" + std::string(CORDELINE_SOURCE_DIR) + "/tools/make_icons.py' '" + out.path + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out.path)) files += entry.path().extension() == ".ico";
    EXPECT_EQ(files, std::size(ids)) << "one file per icon of the script";
    // Drawn twice their size: the strip shows them large, and the scaling is tested.
    MemoryCanvas strip(34 * static_cast<int>(std::size(ids)), 34, 0xFF1C2438);
    HDC dc = gdi::CreateCanvasDC(strip);
    int at = 0;
    for (WORD id : ids) {
        const std::string name = std::to_string(id) + ".ico";
        EXPECT_EQ(friendstest::ReadAll(out.path + "/" + name),
                  friendstest::ReadAll(std::string(CORDELINE_SOURCE_DIR) + "/resources/icons/" + name))
            << name;
        HICON icon = LoadIconA(cordeline::ResourceModule(), MAKEINTRESOURCEA(id));
        int w = 0, h = 0;
        const uint32_t* pixels = win::IconPixels(icon, &w, &h);
        ASSERT_NE(pixels, nullptr) << id;
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
        size_t opaque = 0;
        for (int i = 0; i < w * h; ++i) opaque += (pixels[i] >> 24) != 0;
        EXPECT_GT(opaque, 8u) << id << " draws something";
        EXPECT_LT(opaque, 256u) << id << " keeps a transparent edge";
        EXPECT_TRUE(DrawIconEx(dc, 1 + 34 * at++, 1, icon, 32, 32, 0, nullptr, DI_NORMAL));
    }
    DeleteDC(dc);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < strip.Height(); ++y)
        for (int x = 0; x < strip.Width(); ++x) {
            const uint32_t word = strip.At(x, y);
            rgba.insert(rgba.end(), {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)});
        }
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Image(uint32_t(strip.Width()), uint32_t(strip.Height()), rgba),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/icons.png", 0));
}

} // namespace samplefoldertest
