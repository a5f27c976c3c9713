// The lobby's game-data downloads against a loopback web server: a new skin,
// one unchanged with and without its folder, downloads switched off, a game
// without child games, and a skin folder that must not be left through a
// link or an archive's names.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Mirrendel/LobbyDownloads.h"
#include "core/PathMapper.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
// Serves a small game tree from a loopback server and lets LobbyDownloads fetch it into a
// temporary root, then checks the result codes, the files on disk, the server's request log and
// the order in which the popup was shown and closed. Downloads() builds a new object at each call,
// while the folder and the server last for the whole test, so a second call meets what the first
// one left on disk. This date goes out with each file the fixture sets up; a test that wants a
// newer skin sends a later one.
const char* kDate = "Last-Modified: Sat, 01 Aug 2020 10:00:00 GMT\r\n";

// A file that is missing or cannot be opened reads as an empty string, so a comparison with real
// text also proves that the file is there.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The archive is written to disk and read back, since the server takes its bodies as strings. The
// result is built before the temporary folder goes out of scope.
std::string ZipBytes(const std::vector<testsupport::ZipEntry>& entries)
{
    testsupport::TempFolder t;
    testsupport::WriteZip(t.path + "/a.zip", entries);
    return Read(t.path + "/a.zip");
}

class LobbyDownloadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lobbytest::RegisterAll();
        CoInitialize(nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                                   reinterpret_cast<void**>(&config_)),
                  S_OK);
        // The slash matters: the tests append relative paths to root_ by plain concatenation.
        root_ = folder_.path + "/";
        server_.Set("/g/icons/1.0/kelvra.ico", {200, kDate, "icon one"});
        server_.Set("/g/icons/1.0/kelvra_s.ico", {200, kDate, "icon two"});
        server_.Set("/g/xml/1.0/KELVRA.xml", {200, kDate, "<game/>"});
        server_.Set("/g/xml/1.0/KELVRA_CTF.xml", {200, kDate, "<ctf/>"});
        SetSkin({{"LobbyControls.xml", "<limner/>"}, {"images/title.bmp", "BM"}});
    }
    void TearDown() override
    {
        if (config_) config_->Release();
        CoUninitialize();
    }
    // Changes the archive but keeps the same date. A test that needs the skin to count as newer
    // has to call server_.Set itself with a later date.
    void SetSkin(const std::vector<testsupport::ZipEntry>& entries)
    {
        server_.Set("/g/skins/1.0/KELVRA.zip", {200, kDate, ZipBytes(entries)});
    }
    mirrendel::LobbyDownloads Downloads(std::vector<mirrendel::ChildGame> children = {}, bool off = false)
    {
        // The callbacks only note their order. They capture the fixture, so the returned object
        // must not outlive the test.
        mirrendel::LobbyDownloads::Popup popup{[this] { popups_.push_back("show"); },
                                               [this] { popups_.push_back("close"); }};
        return mirrendel::LobbyDownloads(config_, server_.Url("/g/"), root_, "KELVRA", std::move(children), off,
                                         popup);
    }
    std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (const std::string& r : server_.Requests()) paths.push_back(r);
        return paths;
    }
    // Matches the start of the logged request, so a folder such as "/g/skins/" counts the requests
    // for everything below it.
    size_t Count(const std::string& method, const std::string& path)
    {
        size_t n = 0;
        for (const std::string& r : server_.Requests())
            if (r.rfind(method + " " + path, 0) == 0) ++n;
        return n;
    }
    std::string SkinPath(const std::string& name) { return root_ + "Plugins/skins/KELVRA/" + name; }

    testsupport::TempFolder folder_;
    testsupport::LoopbackHttp server_;
    ICoExtendedConfig* config_ = nullptr;
    std::string root_;
    std::vector<std::string> popups_;
};

TEST_F(LobbyDownloadsTest, ANewGameFetchesIconsDataAndItsSkin)
{
    // One child game names an executable and the other does not; only the first may lead to a
    // request and a data file.
    auto d = Downloads({{"KELVRA_CTF", "ctf.exe"}, {"KELVRA_NOEXE", ""}});
    EXPECT_EQ(d.DownloadIcon("kelvra.ico"), S_OK);
    EXPECT_EQ(d.DownloadIcon("kelvra_s.ico"), S_OK);
    EXPECT_EQ(d.DownloadGameData(), S_OK); // the child's result
    EXPECT_EQ(d.DownloadSkin(), S_OK);
    EXPECT_EQ(Read(root_ + "Core/icons/kelvra.ico"), "icon one");
    EXPECT_EQ(Read(root_ + "Core/icons/kelvra_s.ico"), "icon two");
    EXPECT_EQ(Read(root_ + "Core/xml/KELVRA.xml"), "<game/>");
    EXPECT_EQ(Read(root_ + "Core/xml/KELVRA_CTF.xml"), "<ctf/>");
    EXPECT_FALSE(fs::exists(root_ + "Core/xml/KELVRA_NOEXE.xml")); // no executable, no data file
    EXPECT_EQ(Count("GET", "/g/xml/1.0/KELVRA_NOEXE.xml"), 0u);
    EXPECT_EQ(Read(SkinPath("LobbyControls.xml")), "<limner/>");
    EXPECT_EQ(Read(SkinPath("images/title.bmp")), "BM");
    EXPECT_EQ(popups_, (std::vector<std::string>{"show", "close"}));
}

TEST_F(LobbyDownloadsTest, AnUnchangedSkinIsUnpackedOnlyWhenItsFolderIsGone)
{
    ASSERT_EQ(Downloads().DownloadSkin(), S_OK);
    // A marker that is in no archive: unpacking replaces the folder, so the marker survives only
    // if nothing was unpacked.
    std::ofstream(SkinPath("mine.txt")) << "kept";
    // Unchanged on the server, folder present: nothing is unpacked.
    EXPECT_EQ(Downloads().DownloadSkin(), S_FALSE);
    EXPECT_EQ(Read(SkinPath("mine.txt")), "kept");
    // The user deleted the folder: unpacked again from the local archive.
    fs::remove_all(root_ + "Plugins/skins/KELVRA");
    // The folder was deleted directly through the file system, so a cached listing could still
    // report it as present.
    core::DropListingCache();
    // S_FALSE speaks of the transfer, not of the unpacking: the server had nothing newer, yet the
    // folder is filled again.
    EXPECT_EQ(Downloads().DownloadSkin(), S_FALSE);
    EXPECT_EQ(Read(SkinPath("LobbyControls.xml")), "<limner/>");
    // Three calls, one GET: the later two worked from the archive that the first had stored.
    EXPECT_EQ(Count("GET", "/g/skins/1.0/KELVRA.zip"), 1u);
}

TEST_F(LobbyDownloadsTest, ANewerSkinReplacesTheFolderWithoutFollowingLinks)
{
    ASSERT_EQ(Downloads().DownloadSkin(), S_OK);
    // Something outside the folder, reachable through links inside it.
    testsupport::TempFolder outside;
    std::ofstream(outside.path + "/precious.txt") << "outside";
    // Removing the old folder has to delete these links themselves. Following them would empty the
    // folder outside, which the last check would notice.
    fs::create_directory_symlink(outside.path, SkinPath("linked-folder"));
    fs::create_symlink(outside.path + "/precious.txt", SkinPath("linked-file"));
    std::ofstream(SkinPath("images/stale.bmp")) << "old";
    // A read-only file must not stop the old folder from being removed.
    fs::permissions(SkinPath("images/stale.bmp"), fs::perms::owner_read); // read-only
    // One day later than kDate, so the skin counts as newer and the call returns S_OK instead of
    // S_FALSE.
    server_.Set("/g/skins/1.0/KELVRA.zip",
                {200, "Last-Modified: Sun, 02 Aug 2020 10:00:00 GMT\r\n", ZipBytes({{"LobbyControls.xml", "v2"}})});
    EXPECT_EQ(Downloads().DownloadSkin(), S_OK);
    EXPECT_EQ(Read(SkinPath("LobbyControls.xml")), "v2");
    EXPECT_FALSE(fs::exists(SkinPath("images/stale.bmp")));
    // symlink_status looks at the link itself. A plain exists would follow it and report false for
    // a link left behind with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(SkinPath("linked-folder"))));
    EXPECT_EQ(Read(outside.path + "/precious.txt"), "outside");
}

TEST_F(LobbyDownloadsTest, AnArchiveCannotWriteOutsideTheSkinFolder)
{
    // Seen from Plugins/skins/KELVRA/, the first name leads to Plugins/escaped.txt. The harmless
    // entry after it is not written either, so one bad name costs the whole archive.
    SetSkin({{"../../escaped.txt", "x"}, {"LobbyControls.xml", "<limner/>"}});
    EXPECT_EQ(Downloads().DownloadSkin(), S_OK); // the transfer worked; the unpack refused
    EXPECT_FALSE(fs::exists(root_ + "escaped.txt"));
    EXPECT_FALSE(fs::exists(root_ + "Plugins/escaped.txt"));
    EXPECT_FALSE(fs::exists(SkinPath("LobbyControls.xml")));
}

TEST_F(LobbyDownloadsTest, SwitchedOffSkinsStillFetchIconsAndData)
{
    auto d = Downloads({}, true);
    EXPECT_EQ(d.DownloadIcon("kelvra.ico"), S_OK);
    // The result is that of the child games, so without any it is E_FAIL even though the game's
    // own file arrived, as the last line of the test shows.
    EXPECT_EQ(d.DownloadGameData(), E_FAIL); // no child games
    EXPECT_EQ(d.DownloadSkin(), 1);
    EXPECT_TRUE(popups_.empty());
    EXPECT_EQ(Count("GET", "/g/skins/"), 0u);
    EXPECT_EQ(Count("HEAD", "/g/skins/"), 0u);
    EXPECT_EQ(Read(root_ + "Core/xml/KELVRA.xml"), "<game/>");
}

TEST_F(LobbyDownloadsTest, AFailedSkinTransferLeavesTheFolderAlone)
{
    ASSERT_EQ(Downloads().DownloadSkin(), S_OK);
    server_.Set("/g/skins/1.0/KELVRA.zip", {500, "", "no"});
    // Only the unpacked folder is left from the first call, so the second cannot work from the
    // stored archive and meets the 500.
    fs::remove(root_ + "Plugins/skins/KELVRA.zip");
    EXPECT_TRUE(FAILED(Downloads().DownloadSkin()));
    EXPECT_EQ(Read(SkinPath("LobbyControls.xml")), "<limner/>");
    EXPECT_EQ(popups_.size(), 4u); // shown and closed both times
}

TEST_F(LobbyDownloadsTest, KeysAndIconNamesFromOutsideStayInTheirFolders)
{
    mirrendel::LobbyDownloads::Popup none;
    // Both the game's key and the child's key try to climb out. The skin folder falls back to
    // InvalidGame, and the names of the icons are refused with E_INVALIDARG instead of being
    // replaced.
    mirrendel::LobbyDownloads d(config_, server_.Url("/g/"), root_, "../../x", {{"..", "a.exe"}}, false, none);
    EXPECT_EQ(d.SkinFolder(), root_ + "Plugins\\skins\\InvalidGame\\");
    EXPECT_EQ(d.DownloadIcon("../evil.ico"), E_INVALIDARG);
    EXPECT_EQ(d.DownloadIcon("a\\b.ico"), E_INVALIDARG);
    EXPECT_EQ(d.DownloadIcon(""), E_INVALIDARG);
    // The result is of no interest here; what counts is that no logged request contains "..",
    // whichever call sent it.
    d.DownloadGameData();
    for (const std::string& r : server_.Requests()) EXPECT_EQ(r.find(".."), std::string::npos) << r;
}

} // namespace
