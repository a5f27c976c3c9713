#include "PluginInfo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>
#include <vector>

#include "Limner/Limner.h"
#include "PluginList.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

const char* kGood = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A01}";
const char* kNoConnect = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A02}";
const char* kGhost = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4AFF}"; // not registered

void SetString(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

void SetDword(HKEY root, const std::string& key, const char* name, DWORD value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
}

void RegisterPlugin(const char* clsid, const char* progId, const char* displayName)
{
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\ProgID", nullptr, progId);
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\InprocServer32", nullptr, VANTOR_TEST_PLUGIN);
    SetString(HKEY_CLASSES_ROOT, progId, nullptr, displayName);
}

// The test plug-in's event log since the last read.
std::string PluginLog()
{
    void* lib = dlopen(VANTOR_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return "<no library>";
    auto log = reinterpret_cast<const char* (*)()>(dlsym(lib, "TestPluginLog"));
    std::string text = log ? log() : "<no log>";
    dlclose(lib);
    return text;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPlugin(kGood, "VantorTest.Lobby.1", "Game Lobby");
        RegisterPlugin(kNoConnect, "VantorTest.Stubborn.1", "Stubborn");
        std::ofstream(home_.path + "/core_english.xml")
            << R"(<languagefile><enumlang><lang code="en">English</lang></enumlang><stringtable>
<section id="General"><entry id="AppName"><en>Vantor</en></entry></section>
<section id="Plugins"><entry id="CreationFailure"><en>Could not create %s (%n%x)</en></entry>
<entry id="FailedConnectToHost"><en>Could not connect %s</en></entry></section></stringtable></languagefile>)";
        ASSERT_NE(LimnerStringTableInit((home_.path + "/core_english.xml").c_str(), nullptr), 0);
        GetTranslator(nullptr)->SetLanguage("English");
        // The host as the client makes it: registered, then created through COM.
        void* hearthen = dlopen(VANTOR_HEARTHEN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(hearthen, nullptr);
        auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(hearthen, "DllRegisterServer"));
        ASSERT_EQ(registerServer(), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost, reinterpret_cast<void**>(&host_)),
                  S_OK);
        PluginLog();
        driver_.OnModal([this](HWND box) {
            char text[256] = {};
            GetWindowTextA(driver_.Find(box, IDC_MESSAGE_TEXT), text, sizeof text);
            boxes_.push_back(text);
            driver_.Click(driver_.Find(box, IDOK));
        });
    }
    void TearDown() override
    {
        if (host_) host_->Release();
        LimnerCleanup(nullptr);
    }

    testsupport::TempHome home_;
    testsupport::WindowDriver driver_;
    IHost* host_ = nullptr;
    std::vector<std::string> boxes_;
};

TEST_F(PluginTest, LifecycleSendsTheEventsInOrder)
{
    CPluginInfo record;
    record.m_strName = "lobby";
    record.SetClassId(kGood);
    EXPECT_EQ(record.m_strName, CString("Game Lobby")); // the registered class's name wins
    EXPECT_EQ(record.m_strServerFile, CString(VANTOR_TEST_PLUGIN));
    EXPECT_NE(record.m_hSmallIcon, nullptr);
    record.SetHost(host_);
    EXPECT_FALSE(record.Show(static_cast<CWnd*>(nullptr))); // not created yet
    ASSERT_TRUE(record.Create());
    EXPECT_TRUE(record.m_bLoading);
    EXPECT_FALSE(record.Create()); // created already
    ASSERT_TRUE(record.ConnectToHost());
    EXPECT_EQ(PluginLog(), "created;connected;");

    CWnd parent;
    ASSERT_TRUE(parent.CreateHeadless());
    ASSERT_TRUE(record.Show(&parent));
    EXPECT_FALSE(record.m_bLoading);
    EXPECT_EQ(record.m_pParent, &parent);
    EXPECT_EQ(PluginLog(), "8;6;7;9;*21(me,1);"); // no window yet: it is made
    record.m_bEvent20Pending = true;
    ASSERT_TRUE(record.Show(parent.GetSafeHwnd()));
    EXPECT_EQ(PluginLog(), "8;19(5);20;*21(me,1);"); // the window stands: shown, the follow-up once
    ASSERT_TRUE(record.Show(&parent));
    EXPECT_EQ(PluginLog(), "8;19(5);*21(me,1);");
    EXPECT_EQ(record.Configure(), static_cast<HRESULT>(0x12)); // the host's result
    EXPECT_EQ(PluginLog(), "0;");

    record.Stop();
    EXPECT_EQ(PluginLog(), "*21(me,0);10;disconnected;released;");
    EXPECT_FALSE(record.m_bCreated);
    EXPECT_EQ(record.m_pPlugin, nullptr);
    EXPECT_EQ(record.m_pHost, nullptr);
    EXPECT_EQ(record.Configure(), E_POINTER); // no host any more
    EXPECT_TRUE(boxes_.empty());
    parent.DestroyWindow();
}

TEST_F(PluginTest, AFailedCreationIsReportedOnceUntilStopped)
{
    CPluginInfo record;
    record.m_strName = "Ghost";
    record.SetClassId(kGhost);
    EXPECT_EQ(record.m_strName, CString("Ghost"));
    EXPECT_EQ(record.m_hSmallIcon, nullptr);
    EXPECT_TRUE(record.m_strServerFile.IsEmpty());
    record.SetHost(host_);
    EXPECT_FALSE(record.Create());
    EXPECT_FALSE(record.Create());
    EXPECT_FALSE(record.Show(static_cast<CWnd*>(nullptr)));
    // The language file's text is a format: only %s is a field, the rest stays as it stands.
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Could not create Ghost (%n%x)"}));
    EXPECT_EQ(driver_.ModalTitles(), (std::vector<std::string>{"Vantor"}));
    record.Stop();
    EXPECT_FALSE(record.Create());
    EXPECT_EQ(boxes_.size(), 2u); // tried, and told, again after the stop
}

TEST_F(PluginTest, AFailedConnectionLeavesTheRecordNotCreated)
{
    CPluginInfo record;
    record.SetClassId(kNoConnect);
    EXPECT_FALSE(record.ConnectToHost()); // not created
    ASSERT_TRUE(record.Create());
    EXPECT_TRUE(record.ConnectToHost()); // no host: nothing to connect to
    record.SetHost(host_);
    EXPECT_FALSE(record.ConnectToHost());
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Could not connect Stubborn"}));
    EXPECT_FALSE(record.m_bCreated);
    EXPECT_NE(record.m_pPlugin, nullptr); // kept until the record goes
    EXPECT_FALSE(record.Show(static_cast<CWnd*>(nullptr)));
    LONG connections = -1;
    host_->GetConnectionCount(&connections);
    EXPECT_EQ(connections, 0);
}

TEST_F(PluginTest, ListFileRecords)
{
    std::ofstream(home_.path + "/DmPlugins.xml") << R"(<DmPluginsFile><plugins>
<plugin cmdlineswitch="l" name="Lobby" guid=")" << kGood << R"(" menuitem="TRUE"/>
<plugin cmdlineswitch="f" name="Friends" guid=")" << kGhost << R"("/>
<plugin cmdlineswitch="l" name="Second lobby" guid=")" << kGhost << R"("/>
<plugin cmdlineswitch="x" name="No class"/>
<plugin cmdlineswitch="" name="No switch" guid=")" << kGhost << R"("/>
<plugin cmdlineswitch="h" name="Hidden" guid=")" << kNoConnect << R"(" menuitem="no"/>
<plugin cmdlineswitch="e" name="Empty menu" guid=")" << kGhost << R"(" menuitem=""/>
</plugins></DmPluginsFile>)";
    CPluginTables tables(CString(home_.path + "/"));
    tables.LoadPluginList();
    ASSERT_EQ(tables.Records().size(), 4u);
    struct Row {
        const char* sw;
        const char* name;
        bool inMenu;
        bool icon;
    };
    const Row rows[] = {{"l", "Game Lobby", true, true}, {"f", "Friends", true, false},
                        {"h", "Stubborn", false, true}, {"e", "Empty menu", true, false}};
    for (const Row& r : rows) {
        CPluginInfo* record = tables.Find(r.sw);
        ASSERT_NE(record, nullptr) << r.sw;
        EXPECT_EQ(record->m_strName, CString(r.name)) << r.sw;
        EXPECT_EQ(record->m_bInMenu, r.inMenu) << r.sw;
        EXPECT_EQ(record->m_hSmallIcon != nullptr, r.icon) << r.sw;
        EXPECT_EQ(record->m_strCmdLineSwitch, CString(r.sw));
        EXPECT_FALSE(record->m_bCreated);
    }
    EXPECT_EQ(tables.Find("x"), nullptr);

    CPluginTables none(CString(home_.path + "/missing/"));
    none.LoadPluginList();
    EXPECT_TRUE(none.Records().empty());
}

TEST_F(PluginTest, RegisteredMenuEntriesAndTheirCommands)
{
    const std::string shell = "SOFTWARE\\Oberane\\Tessary\\shell\\";
    SetString(HKEY_LOCAL_MACHINE, shell + "Lobby", nullptr, kGood);
    SetDword(HKEY_LOCAL_MACHINE, shell + "Lobby", "Id0", 28500);
    SetString(HKEY_LOCAL_MACHINE, shell + "Lobby", "Command0", "-l +js %1 again %1");
    SetDword(HKEY_LOCAL_MACHINE, shell + "Lobby", "Id1", 28501);
    SetDword(HKEY_LOCAL_MACHINE, shell + "Lobby", "Id2", 28502);
    SetDword(HKEY_LOCAL_MACHINE, shell + "Lobby", "Id4", 28504); // after the first gap: not read
    SetString(HKEY_LOCAL_MACHINE, shell + "Others", nullptr, kGhost);
    SetDword(HKEY_LOCAL_MACHINE, shell + "Others", "Id0", 28600);
    CLSID good{};
    ASSERT_TRUE(GuidFromString(kGood, &good));

    CPluginTables tables(CString(home_.path + "/"));
    std::vector<PluginMenuEntry> menu;
    EXPECT_EQ(tables.BuildPluginMenu(good, menu, "en"), -1); // no list file for the texts
    std::ofstream(home_.path + "/DmPlugins.xml") << R"(<DmPluginsFile><menu>
<Lobby><_28500><en>{1,2}Join the game</en><de>{1,2}Mitspielen</de></_28500>
<_28501><en>{0,0}</en></_28501><_28502><en>Plain text</en></_28502><_28504><en>Late</en></_28504></Lobby>
<Others><_28600><en>Not mine</en></_28600></Others></menu></DmPluginsFile>)";
    ASSERT_EQ(tables.BuildPluginMenu(good, menu, "en"), 0);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].id, 28500u);
    EXPECT_EQ(menu[0].text, CString("{1,2}Join the game"));
    EXPECT_EQ(menu[0].label, CString("Join the game"));
    EXPECT_EQ(menu[1].id, 28502u);
    EXPECT_EQ(menu[1].label, CString("Plain text"));
    // The texts are read once; later menus use the stored ones.
    std::remove((home_.path + "/DmPlugins.xml").c_str());
    menu.clear();
    EXPECT_EQ(tables.BuildPluginMenu(good, menu, "de"), 0);
    EXPECT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].label, CString("Join the game"));

    CWnd bar;
    ASSERT_TRUE(bar.CreateHeadless());
    driver_.ClearMessages();
    tables.PluginMenuCommand(28500, "ABC", bar);
    EXPECT_EQ(tables.PendingCommandLine(), CString("-l +js ABC again ABC"));
    driver_.Pump();
    EXPECT_EQ(driver_.MessagesTo(bar), (std::vector<UINT>{WM_APP_RUN_COMMAND_LINE}));
    tables.PluginMenuCommand(28999, "ABC", nullptr);
    EXPECT_EQ(tables.PendingCommandLine(), CString());
    bar.DestroyWindow();
}

} // namespace

namespace {

TEST(SampleClientFolderTest, ItsFilesServeTheClient)
{
    // The plug-in list reads the registry store: it goes in a home of the test's own.
    testsupport::TempHome home;
    const std::string sample = VANTOR_SAMPLE_DIR;
    CPluginTables tables(CString(sample + "/"));
    tables.LoadPluginList();
    ASSERT_EQ(tables.Records().size(), 2u);
    ASSERT_NE(tables.Find("l"), nullptr);
    ASSERT_NE(tables.Find("f"), nullptr);
    EXPECT_TRUE(tables.Find("l")->m_bInMenu);

    const HINSTANCE module = reinterpret_cast<HINSTANCE>(uintptr_t(0x5A11));
    ASSERT_NE(LimnerStringTableInit((sample + "/core_english.xml").c_str(), module), 0);
    VoTranslator* t = GetTranslator(module);
    ASSERT_TRUE(t->SetLanguage("English"));
    for (const char* key : {"General.AppName", "General.CouldNotGetIniFile", "General.CannotReadIniFile",
                            "Plugins.CreationFailure", "Plugins.FailedConnectToHost"}) {
        const std::string text = t->Lookup(key).Str();
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_EQ(text.find("!!"), std::string::npos) << key;
        EXPECT_EQ(text.find("?def_nf?"), std::string::npos) << key;
    }
    ASSERT_NE(LimnerInit((sample + "/dmtoolbar.xml").c_str(), nullptr, module), 0);
    CXMLControl* skin = GetXMLParser(module);
    skin->SetCtrlType(CXMLControl::kDialog);
    ASSERT_TRUE(skin->InitControl(140));
    EXPECT_EQ(skin->GetSafeElementText("image.background"), CString("splash.bmp"));
    std::ifstream ini(sample + "/Core/Tq.ini");
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("IRCIP0=127.0.0.1"), std::string::npos);
    LimnerCleanup(module);
}

} // namespace
