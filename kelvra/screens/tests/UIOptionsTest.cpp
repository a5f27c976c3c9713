// The options screen on the sample "orl.res": what a show fills, the tabs'
// steps and switches as tables of clicks, ACCEPT's round trip through
// "options.xml" and the key-map file, CANCEL leaving both as they were, the
// display-mode list, the apply steps, key capture and the network cards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "SampleRoot.h"
#include "core/PathMapper.h"
#include "data/CampaignStateFile.h"
#include "data/KeyMapping.h"
#include "dsound/DSound.h"
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "framework/HvInputImpl.h"
#include "screens/UIKeyCaptureDialog.h"
#include "screens/UIKeyMapDialogs.h"
#include "screens/UIOptions.h"
#include "sound/OrlSoundMgr.h"
#include "sound/device/HvSoundMgrPC.h"
#include "testing/SampleMods.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"

using namespace screentest;

namespace {

HvInputImpl& Device()
{
    static HvInputImpl* device = [] {
        auto* d = new HvInputImpl();
        d->Initialize(nullptr);
        return d;
    }();
    return *device;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Action ids of the key map (KeyMapping::kActions).
constexpr int32_t kForward = 1, kBackward = 2, kUseItem = 11, kRun = 12;
// Key codes for the tests (any codes do: the screen compares them).
constexpr int32_t kQ = 16, kE = 18, kR = 19, kF = 33, kG = 34;

class Options : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        if (!HvFileData::Get()) {
            HvFileData::CreateGlobal();
            ownsFinder_ = true;
        }
        // The game folder the options file's name maps into.
        core::SetGameFolder(folder);
        live.fileName = "options.xml";
        file = folder + "/options.xml";
        services.options = &live;
        services.saveFolder = folder + "/save";
        keys.BuildNameTables();
        keys.AddBinding(kQ, kE, kForward);
        keys.AddBinding(kF, -1, kBackward);
        keys.AddBinding(-1, kG, kUseItem);
        keys.AddBinding(-1, -1, kRun);
        defaults.BuildNameTables();
        defaults.AddBinding(kR, -1, kForward);
        services.keyMapping = &keys;
        services.defaultKeyMapping = &defaults;
    }
    void TearDown() override
    {
        if (ownsFinder_) HvFileData::DestroyGlobal();
        core::SetGameFolder("");
        SampleRoot::TearDown();
    }
    void Show(const char* opener = "MAIN")
    {
        if (!root.GetChildCount()) Load();
        Open("OPTIONS", opener);
        screen = Find<UIOptions>("OPTIONS");
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->IsVisible());
    }
    // A child by its path of names below the screen ("GRAPHICS/MIPMAP").
    HvComponent* At(const std::string& path) const
    {
        HvComponent* c = screen;
        std::stringstream parts(path);
        for (std::string part; std::getline(parts, part, '/');) {
            HvContainer* box = c ? c->AsContainer() : nullptr;
            c = box ? box->FindComponent(part.c_str()) : nullptr;
        }
        return c;
    }
    void Click(const std::string& path)
    {
        HvComponent* c = At(path);
        ASSERT_NE(c, nullptr) << path;
        ASSERT_NE(c->parent, nullptr);
        c->parent->SendClick(c);
    }
    std::string TextAt(const std::string& path) const { return Narrow(ScreenText::Get(At(path))); }
    void Type(const std::string& path, const char* text) { ScreenText::Set(At(path), HvWString(text)); }
    OrlOptions Reread() const
    {
        OrlOptions o;
        o.fileName = live.fileName;
        EXPECT_TRUE(o.Load());
        return o;
    }

    testsupport::TempHome home;
    OrlOptions live;
    KeyMapping keys{&Device()};
    KeyMapping defaults{&Device()};
    UIOptions* screen = nullptr;
    bool ownsFinder_ = false;
    testsupport::TempFolder temp_{"kelvra-options"};
    std::string folder = temp_.path, file;
};

TEST_F(Options, AShowStartsOnTheInputTabFromTheLiveRecord)
{
    live.masterVolume = 0.7f;
    Show();
    ASSERT_NE(screen->GetWorkingCopy(), nullptr);
    EXPECT_NE(screen->GetWorkingCopy(), &live);
    ASSERT_NE(screen->GetCurrentTab(), nullptr);
    EXPECT_EQ(Narrow(screen->GetCurrentTab()->name), "INPUT");
    for (const char* panel : {"GAMEPLAY", "GRAPHICS", "SOUND", "MULTIPLAYER", "MODS"})
        EXPECT_FALSE(At(panel)->IsVisible()) << panel;
    EXPECT_TRUE(At("INPUT/INPUT_ACTION_BOX")->IsVisible());
    EXPECT_FALSE(At("TAB_MODS")->IsVisible());
    EXPECT_TRUE(At("RESET")->IsEnabled());
    EXPECT_FALSE(At("MULTIPLAYER/HIDE_BOX")->IsVisible());
    EXPECT_FALSE(At("GAMEPLAY/HIDE_BOX")->IsVisible());
    EXPECT_EQ(TextAt("SOUND/VOLUME0"), "7");
    EXPECT_EQ(TextAt("GAMEPLAY/CAMPAIGN_BOX/BOX_TITLE"), "Mission settings");
    for (const char* c : {"preview start", "menu input", "hud off"})
        EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), c), services.calls.end()) << c;
    // The key map: one row a binding with a text, the first selected.
    ASSERT_EQ(screen->GetBindings().size(), 4u);
    EXPECT_EQ(TextAt("INPUT/INPUT_ACTION_BOX/INPUT_ACTION_LIST/ACTION_KEY3"), "Run");
}

TEST_F(Options, TabButtonsShowTheirPanelAndAnUnknownOneShowsNone)
{
    Show();
    Click("TAB_SOUND");
    EXPECT_TRUE(At("SOUND")->IsVisible());
    EXPECT_FALSE(At("INPUT")->IsVisible());
    Click("TAB2_MODS");
    EXPECT_TRUE(At("MODS")->IsVisible());
    EXPECT_FALSE(At("SOUND")->IsVisible());
}

TEST_F(Options, DuringAMissionTheBoxesCoverGameplayAndSoundAndResetIsOff)
{
    services.playing = true;
    Show("");
    EXPECT_TRUE(At("GAMEPLAY/HIDE_BOX")->IsVisible());
    EXPECT_TRUE(At("SOUND/HIDE_BOX")->IsVisible());
    EXPECT_TRUE(At("MULTIPLAYER/HIDE_BOX")->IsVisible());
    EXPECT_FALSE(At("RESET")->IsEnabled());
    // A click on the disabled button reaches nobody.
    screen->GetWorkingCopy()->iffType = 2;
    Click("RESET");
    EXPECT_EQ(screen->GetWorkingCopy()->iffType, 2);
    // Mipmapping cannot change while a mission is played.
    const uint8_t mip = screen->GetWorkingCopy()->defaultMipMapping;
    Click("GRAPHICS/MIPMAP");
    EXPECT_EQ(screen->GetWorkingCopy()->defaultMipMapping, mip);
    EXPECT_EQ(At("GRAPHICS/MIPMAP")->colourId, 9u);
}

TEST_F(Options, ResetFromMainFillsTheDefaultsAndTheDefaultKeyMap)
{
    live.iffType = 0;
    live.bulletHoleMax = 7;
    Show();
    Click("RESET");
    EXPECT_EQ(screen->GetWorkingCopy()->iffType, 1);
    EXPECT_EQ(TextAt("GAMEPLAY/IFF_TEXT"), "Reticule");
    ASSERT_EQ(screen->GetBindings().size(), 1u);
    EXPECT_EQ(screen->GetBindings()[0].key1, kR);
    // Nothing is applied until ACCEPT.
    EXPECT_EQ(live.iffType, 0);
    EXPECT_EQ(keys.GetBinding(0).key1, kQ);
}

TEST_F(Options, ShowingTwiceStartsEachTimeFromTheLiveRecord)
{
    Show();
    Click("GAMEPLAY/ALWAYSRUN");
    EXPECT_EQ(screen->GetWorkingCopy()->alwaysRun, 1);
    Close("OPTIONS");
    Show();
    EXPECT_EQ(screen->GetWorkingCopy()->alwaysRun, 0);
}

// --- ACCEPT and CANCEL ---

TEST_F(Options, AcceptSavesEveryTabAndTheKeyMapAndRereadsEqual)
{
    live.masterVolume = 0.5f;
    live.bulletHoleMax = 50;
    Show();
    Click("GAMEPLAY/ALWAYSRUN");
    Click("GAMEPLAY/ROF_2");
    Click("GAMEPLAY/IFF_NEXT");
    Click("GAMEPLAY/AUTOTARGET1");
    Click("GAMEPLAY/DEAD_BODIES");
    Click("SOUND/SWITCH6");
    Click("SOUND/VOL_NEXT0");
    Click("SOUND/VOL_NEXT0");
    Click("GRAPHICS/BULLET_NEXT1");
    Click("GRAPHICS/BULLET_NEXT0");
    Click("GRAPHICS/GRAPHICS_BOX3/MAP_DETAIL2");
    Click("GRAPHICS/Z_DETAIL1");
    Click("GRAPHICS/COMPRESS_TEX");
    Click("INPUT/MOUSE_LOOK");
    Click("INPUT/MOUSE_NEXT");
    Type("MULTIPLAYER/PLAYER_NAME", "Rook");
    Type("MULTIPLAYER/MOTD", "Welcome");
    Type("MULTIPLAYER/RESTART_BOX/PORT1", "4000");
    Type("MULTIPLAYER/MULTIPLAYER_BOX/CHAT3", "Moving up");
    Click("MULTIPLAYER/MULTIPLAYER_BOX/TEAMCHAT3");
    screen->OnKeyCaptured({kRun, -1, -1}, kR);
    const int32_t bullets = live.bulletHoleMax;
    Click("ACCEPT");
    EXPECT_EQ(screen->GetWorkingCopy(), nullptr);
    EXPECT_FALSE(screen->IsVisible());
    const OrlOptions o = Reread();
    EXPECT_EQ(o.alwaysRun, 1);
    EXPECT_EQ(o.initialRateOfFire, 2);
    EXPECT_EQ(o.iffType, 2);
    EXPECT_EQ(o.autoTarget, 1);
    EXPECT_EQ(o.showDeadBodies, 0);
    EXPECT_TRUE(o.soundInSoftware);
    EXPECT_FLOAT_EQ(o.masterVolume, 0.7f);
    EXPECT_EQ(o.bulletHoleMax, bullets + 1);
    EXPECT_FLOAT_EQ(o.gamma, 0.6f);
    EXPECT_EQ(o.levelTextureDetail, 2);
    EXPECT_EQ(o.zBufferBits, 24);
    EXPECT_FALSE(o.compressTextures);
    EXPECT_EQ(o.mouseLookReverseY, 1);
    EXPECT_FLOAT_EQ(o.mouseRadiansPerPixel, 2.0f * 0.008727f);
    EXPECT_STREQ(o.playerName.CStr(), "Rook");
    EXPECT_STREQ(o.motd.CStr(), "Welcome");
    EXPECT_EQ(o.joinPort, 4000);
    EXPECT_EQ(Narrow(o.chatMessages[3].text), "Moving up");
    EXPECT_EQ(o.chatMessages[3].team, 1);
    EXPECT_EQ(o.chatMessages[2].team, 0);
    // The live record and the key map took the same.
    EXPECT_EQ(live.iffType, 2);
    EXPECT_EQ(keys.GetBinding(3).key1, kR);
    KeyMapping reread(&Device());
    reread.BuildNameTables();
    // The file-name type keeps names lower-cased.
    std::ifstream in(services.saveFolder + "/defplayr.keys", std::ios::binary);
    ASSERT_TRUE(in.good());
    ASSERT_TRUE(reread.LoadFromStream(in));
    int32_t k1 = 0, k2 = 0;
    ASSERT_TRUE(reread.FindBinding(kRun, k1, k2));
    // Saved by name: a code the device names nothing for reads back -1.
    const HvString* name = keys.KeyNameOf(kR);
    if (name && name->Length()) {
        EXPECT_EQ(k1, kR);
    }
    // The gamma preview ends with the live gamma; the main menu comes back.
    ASSERT_FALSE(services.gammas.empty());
    EXPECT_FLOAT_EQ(services.gammas.back(), 0.6f);
    EXPECT_TRUE(Find<HvComponent>("MAIN")->IsVisible());
}

// A key-map file that still holds what the last ACCEPT wrote is left as it is;
// a changed key, or a file changed or removed behind the screen, is written.
TEST_F(Options, AcceptWritesTheKeyMapOnlyWhenItsFileWouldChange)
{
    const std::string keyFile = services.saveFolder + "/defplayr.keys";
    const auto identity = [&] {
        struct stat st {};
        return ::stat(keyFile.c_str(), &st) == 0 ? std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_nsec)
                                                  : std::string();
    };
    Show();
    Click("ACCEPT");
    const std::string written = Bytes(keyFile), first = identity();
    ASSERT_FALSE(written.empty());
    Show();
    Click("ACCEPT");
    EXPECT_EQ(identity(), first) << "the same bytes are not written again";
    std::ofstream(keyFile, std::ios::binary | std::ios::trunc) << "changed";
    Show();
    Click("ACCEPT");
    EXPECT_EQ(Bytes(keyFile), written) << "a file changed behind the screen";
    std::filesystem::remove(keyFile);
    Show();
    Click("ACCEPT");
    EXPECT_EQ(Bytes(keyFile), written) << "a file removed behind the screen";
    const std::string rewritten = identity();
    Show();
    screen->OnKeyCaptured({kRun, -1, -1}, kR);
    Click("ACCEPT");
    EXPECT_NE(identity(), rewritten) << "a changed key";
}

TEST_F(Options, CancelLeavesTheOptionsFileAndTheKeyMapAsTheyWere)
{
    ASSERT_TRUE(live.Save());
    const std::string before = Bytes(file);
    ASSERT_FALSE(before.empty());
    Show();
    Click("GAMEPLAY/ALWAYSRUN");
    Click("GRAPHICS/BULLET_NEXT0");
    Click("SOUND/VOL_PREV1");
    screen->OnKeyCaptured({kForward, kQ, kE}, kR);
    Click("CANCEL");
    EXPECT_EQ(Bytes(file), before);
    EXPECT_EQ(live.alwaysRun, 0);
    EXPECT_EQ(keys.GetBinding(0).key1, kQ);
    EXPECT_FALSE(std::filesystem::exists(services.saveFolder + "/defplayr.keys"));
    EXPECT_FLOAT_EQ(services.gammas.back(), live.gamma);
    EXPECT_EQ(screen->GetWorkingCopy(), nullptr);
}

TEST_F(Options, AFailedSaveKeepsTheOldFileAndLogs)
{
    ASSERT_TRUE(live.Save());
    const std::string before = Bytes(file);
    Show();
    Click("GAMEPLAY/ALWAYSRUN");
    // The temporary file beside cannot be made: a folder holds its name.
    std::filesystem::create_directory(file + ".tmp");
    Click("ACCEPT");
    EXPECT_EQ(Bytes(file), before);
    EXPECT_NE(LogCapture::Text().find("could not be saved"), std::string::npos);
    EXPECT_EQ(live.alwaysRun, 1);
}

// The bytes ACCEPT writes, against a file kept beside the goldens: every
// element, the escapes and quoted texts, the numbers in the C locale. The
// record starts from fixed values, not from this machine's preset.
// CORVANE_WRITE_OPTIONS_GOLDEN=1 writes the file anew (look at it before it
// is committed).
TEST_F(Options, AcceptWritesTheOptionsFileByteForByte)
{
    live.ApplyHardwarePreset(1200, 512ull << 20);
    live.gamma = 0.55f;
    live.mipMapLodBias = -0.25f;
    live.mouseRadiansPerPixel = 0.0234375f; // a tie at the sixth decimal
    live.gameSynchTimeout = 600.0f;
    live.displayDeviceGuid = {0x0123abcd, 0x4567, 0x89ef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
    live.chatMessages[0].text = HvWString("Fire & <move> \"now\"");
    live.chatMessages[1].text = HvWString("'quoted");
    live.chatMessages[1].team = 1;
    live.preferredIP = HvString("10.0.0.7");
    live.ipAddresses[0] = HvString("/slash");
    live.remoteServerPassword = HvString("secret");
    Show();
    Type("MULTIPLAYER/PLAYER_NAME", " Rook");
    Type("MULTIPLAYER/MOTD", "Tom & Jerry's <b>");
    Click("GAMEPLAY/ALWAYSRUN");
    Click("SOUND/VOL_PREV2");
    Click("GRAPHICS/BULLET_NEXT0");
    Click("ACCEPT");
    const std::string golden = std::string(CORVANE_SCREENS_GOLDEN_DIR) + "/options_accept.xml";
    if (const char* write = std::getenv("CORVANE_WRITE_OPTIONS_GOLDEN"); write && std::string(write) == "1")
        std::ofstream(golden, std::ios::binary) << Bytes(file);
    const std::string expected = Bytes(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(Bytes(file), expected);
}

// ACCEPT gives the display nothing that did not change (the gamma shown is
// the live one, the mode the same), while a changed volume, gamma or mode is
// applied and kept; a new mode sets the gamma again, on the new display.
TEST_F(Options, AcceptAppliesWhatChangedAndLeavesTheRestAlone)
{
    services.deviceModes = {{640, 480, 32}, {800, 600, 32}};
    live.width = 640;
    live.height = 480;
    live.bitDepth = 32;
    live.gamma = 0.5f;
    live.masterVolume = 1.0f;
    // The gammas given to the display, as the screen's steps make them.
    const auto gammasWere = [&](std::vector<int> hundredths) {
        std::vector<float> want;
        for (int h : hundredths) want.push_back(float(h) * 0.01f);
        return services.gammas == want;
    };
    const auto displayModes = [&] {
        return std::count_if(services.calls.begin(), services.calls.end(),
                             [](const std::string& c) { return c.rfind("display mode", 0) == 0; });
    };
    Show();
    services.gammas.clear();
    services.calls.clear();
    Click("ACCEPT");
    EXPECT_TRUE(services.gammas.empty());
    EXPECT_EQ(displayModes(), 0);
    EXPECT_FLOAT_EQ(Reread().gamma, 0.5f);

    Show();
    Click("SOUND/VOL_PREV0");
    Click("ACCEPT");
    EXPECT_FLOAT_EQ(live.masterVolume, 0.9f);
    EXPECT_FLOAT_EQ(Reread().masterVolume, 0.9f);

    Show();
    services.gammas.clear();
    Click("GRAPHICS/BULLET_NEXT0");
    Click("ACCEPT");
    EXPECT_TRUE(gammasWere({60})) << "the preview's, which ACCEPT keeps";
    EXPECT_FLOAT_EQ(live.gamma, 0.6f);
    EXPECT_FLOAT_EQ(Reread().gamma, 0.6f);

    Show();
    services.gammas.clear();
    services.calls.clear();
    Click("GRAPHICS/GRAPHICS_BOX/GRAPHICS_LIST/MODE1");
    Click("ACCEPT");
    EXPECT_EQ(displayModes(), 1);
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "display mode 800x600"), services.calls.end());
    EXPECT_TRUE(gammasWere({60})) << "the new display takes the gamma";
    EXPECT_EQ(Reread().width, 800);

    Show();
    services.gammas.clear();
    Click("GRAPHICS/BULLET_PREV0");
    Click("CANCEL");
    EXPECT_TRUE(gammasWere({50, 60})) << "the preview, then the live gamma again";
    EXPECT_FLOAT_EQ(Reread().gamma, 0.6f);
}

// --- gameplay and sound steps ---

struct VolumeCase {
    float stored;
    const char* button;
    const char* shown;
    const char* preview; // "channel level master", "" none
};

TEST_F(Options, VolumeStepsStopAtOneAndTenAndPreviewOnlyAChange)
{
    const VolumeCase cases[] = {
        {1.0f, "SOUND/VOL_NEXT1", "10", ""},
        {0.1f, "SOUND/VOL_PREV1", "1", ""},
        {0.0f, "SOUND/VOL_PREV1", "1", ""},
        {0.0f, "SOUND/VOL_NEXT1", "1", "0 0.1 1.0"},
        {0.5f, "SOUND/VOL_NEXT1", "6", "0 0.6 1.0"},
        {0.5f, "SOUND/VOL_PREV2", "4", "1 0.4 1.0"},
        {0.5f, "SOUND/VOL_NEXT3", "6", "2 0.6 1.0"},
        {0.5f, "SOUND/VOL_PREV0", "4", "3 1.0 0.4"},
    };
    for (const VolumeCase& c : cases) {
        live.masterVolume = c.button == std::string("SOUND/VOL_PREV0") ? c.stored : 1.0f;
        live.effectsVolume = live.musicVolume = live.voiceVolume = c.stored;
        Show();
        services.previews.clear();
        Click(c.button);
        const std::string text = std::string("SOUND/VOLUME") + c.button[std::string(c.button).size() - 1];
        EXPECT_EQ(TextAt(text), c.shown) << c.button << " from " << c.stored;
        EXPECT_EQ(services.previews.empty() ? "" : services.previews[0], std::string(c.preview)) << c.button;
        Close("OPTIONS");
    }
}

TEST_F(Options, APreviewIsSilentWhenItsSwitchIsOff)
{
    live.masterVolume = live.effectsVolume = 0.5f;
    live.effectsSwitch = false;
    Show();
    Click("SOUND/VOL_NEXT1");
    EXPECT_TRUE(services.previews.empty());
    live.effectsSwitch = true;
    live.masterSwitch = false;
    Close("OPTIONS");
    Show();
    Click("SOUND/VOL_NEXT1");
    EXPECT_TRUE(services.previews.empty());
}

TEST_F(Options, AVolumeStepPlaysThePreviewOfTheGameSoundManager)
{
    dsound::SetLoopback(true, 44100, 2);
    HvSoundMgrPC device;
    device.Setup(nullptr, 2);
    OrlSoundMgr* sounds = OrlSoundMgr::GetInstance();
    sounds->SetDevice(&device);
    sounds->OpenDevice();
    ASSERT_TRUE(sounds->IsDeviceReady());
    SoundVolEntry entry;
    sounds->AddSoundEntry(OrlSoundMgr::kPreviewEffectsWave, entry);
    services.previewSound = true;
    live.masterVolume = 0.5f;
    live.effectsVolume = 0.5f;
    Show();
    ASSERT_NE(sounds->GetPreviewSound(), nullptr) << "the show starts the preview";
    Click("SOUND/VOL_NEXT1");
    const OrlSoundEffect* preview = sounds->GetPreviewSound();
    ASSERT_NE(preview, nullptr);
    EXPECT_STREQ(preview->GetWaveName().CStr(), OrlSoundMgr::kPreviewEffectsWave);
    EXPECT_NEAR(preview->GetFadeLevel(), 0.6f * 0.5f, 1e-6f) << "the new step times the master volume";
    Close("OPTIONS");
    EXPECT_EQ(sounds->GetPreviewSound(), nullptr) << "the hide ends it";
    sounds->Release();
    device.Shutdown();
    dsound::SetLoopback(false);
}

TEST_F(Options, TheMasterSwitchSetsTheOtherThree)
{
    live.musicSwitch = false;
    Show();
    Click("SOUND/SWITCH0");
    const OrlOptions& w = *screen->GetWorkingCopy();
    EXPECT_FALSE(w.masterSwitch || w.effectsSwitch || w.musicSwitch || w.voiceSwitch);
    Click("SOUND/SWITCH0");
    EXPECT_TRUE(w.masterSwitch && w.effectsSwitch && w.musicSwitch && w.voiceSwitch);
    EXPECT_EQ(At("SOUND/SWITCH2")->state, HvComponent::kSelected);
}

TEST_F(Options, TheIFFSettingCyclesBothWays)
{
    const struct {
        int32_t stored;
        const char* button;
        int32_t next;
        const char* text;
    } cases[] = {{0, "IFF_NEXT", 1, "Reticule"}, {1, "IFF_NEXT", 2, "Names"}, {2, "IFF_NEXT", 0, "Off"},
                 {0, "IFF_PREV", 2, "Names"},    {1, "IFF_PREV", 0, "Off"},   {2, "IFF_PREV", 1, "Reticule"}};
    for (const auto& c : cases) {
        live.iffType = c.stored;
        Show();
        Click(std::string("GAMEPLAY/") + c.button);
        EXPECT_EQ(screen->GetWorkingCopy()->iffType, c.next) << c.stored << " " << c.button;
        EXPECT_EQ(TextAt("GAMEPLAY/IFF_TEXT"), c.text);
        Close("OPTIONS");
    }
}

TEST_F(Options, StoredValuesOutsideTheirTablesAreHeldToThemOnLoad)
{
    live.masterVolume = 3.0f;
    live.effectsVolume = -1.0f;
    live.iffType = 7;
    live.initialRateOfFire = 9;
    live.autoTarget = -4;
    live.bulletHoleMax = 999;
    live.gamma = 5.0f;
    live.levelTextureDetail = 40;
    live.zBufferBits = 8;
    Show();
    EXPECT_EQ(TextAt("SOUND/VOLUME0"), "10");
    EXPECT_EQ(TextAt("SOUND/VOLUME1"), "0");
    EXPECT_EQ(TextAt("GRAPHICS/BULLET_TEXT1"), "200");
    EXPECT_EQ(TextAt("GRAPHICS/BULLET_TEXT0"), "90");
    const OrlOptions& w = *screen->GetWorkingCopy();
    EXPECT_EQ(w.initialRateOfFire, 2);
    EXPECT_EQ(w.autoTarget, 0);
    EXPECT_EQ(w.levelTextureDetail, 2);
    EXPECT_EQ(w.zBufferBits, 16);
    EXPECT_EQ(At("GAMEPLAY/ROF_2")->state, HvComponent::kSelected);
    // An IFF value outside 0 to 2 neither cycles nor shows.
    Click("GAMEPLAY/IFF_NEXT");
    EXPECT_EQ(w.iffType, 7);
}

TEST_F(Options, TheHeartbeatSwitchFollowsTheDifficulty)
{
    services.difficulty = 1;
    Show();
    EXPECT_FALSE(At("GAMEPLAY/HEARTBEATON")->IsEnabled());
    Close("OPTIONS");
    services.difficulty = 0;
    Show();
    EXPECT_TRUE(At("GAMEPLAY/HEARTBEATON")->IsEnabled());
}

// --- input ---

TEST_F(Options, MouseSensitivityStepsByTenthsBelowOneAndWholesAbove)
{
    const struct {
        float stored;
        const char* button;
        int clicks;
        const char* shown;
    } cases[] = {{1.0f, "MOUSE_PREV", 1, "0.9"}, {0.1f, "MOUSE_PREV", 1, "0.1"}, {9.0f, "MOUSE_NEXT", 1, "10.0"},
                 {9.0f, "MOUSE_NEXT", 2, "10.0"}, {5.0f, "MOUSE_NEXT", 0, "5.0"},  {0.5f, "MOUSE_NEXT", 5, "1.0"},
                 {2.0f, "MOUSE_PREV", 2, "0.9"}};
    for (const auto& c : cases) {
        live.mouseRadiansPerPixel = c.stored * 0.008727f;
        Show();
        for (int i = 0; i < c.clicks; ++i) Click(std::string("INPUT/") + c.button);
        EXPECT_EQ(TextAt("INPUT/MOUSE_TEXT"), c.shown) << c.stored << " " << c.button << " x" << c.clicks;
        Close("OPTIONS");
    }
}

TEST_F(Options, ACapturedKeyTakesItsPlaceAndFromAnotherAction)
{
    Show();
    const auto binding = [&](int32_t action) {
        for (const UIOptionsKeyBinding& b : screen->GetBindings())
            if (b.action == action) return b;
        return UIOptionsKeyBinding{};
    };
    // Q and E, then R: E and R.
    screen->OnKeyCaptured(binding(kForward), kR);
    EXPECT_EQ(binding(kForward).key1, kE);
    EXPECT_EQ(binding(kForward).key2, kR);
    // R again and 0 change nothing.
    screen->OnKeyCaptured(binding(kForward), kR);
    screen->OnKeyCaptured(binding(kForward), 0);
    EXPECT_EQ(binding(kForward).key1, kE);
    EXPECT_EQ(binding(kForward).key2, kR);
    // Nothing bound takes F from the backward action.
    screen->OnKeyCaptured(binding(kRun), kF);
    EXPECT_EQ(binding(kRun).key1, kF);
    EXPECT_EQ(binding(kBackward).key1, -1);
    EXPECT_EQ(binding(kBackward).key2, -1);
}

TEST_F(Options, ABindingTextListsTheActionThenEachKeySet)
{
    Show();
    HvWString text;
    ASSERT_TRUE(screen->BuildBindingText({kUseItem, -1, kG}, text));
    const HvString* g = keys.KeyNameOf(kG);
    EXPECT_EQ(Narrow(text), "Use item," + std::string(g ? g->CStr() : ""));
    // An action without a text is neither shown nor changed.
    EXPECT_FALSE(screen->BuildBindingText({9999, kQ, -1}, text));
}

// --- graphics ---

TEST_F(Options, TheModeListSortsByDepthThenSizeAndLeavesOutLowModes)
{
    services.deviceModes = {{1024, 768, 32}, {640, 480, 32}, {512, 384, 16}, {800, 600, 16},
                            {640, 480, 16},  {1024, 768, 16}, {800, 600, 32}};
    live.width = 800;
    live.height = 600;
    live.bitDepth = 32;
    Show();
    const std::vector<UIOptionsDisplayMode> want = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16},
                                                    {640, 480, 32}, {800, 600, 32}, {1024, 768, 32}};
    EXPECT_EQ(screen->GetDisplayModes(), want);
    auto* list = dynamic_cast<HvPager*>(At("GRAPHICS/GRAPHICS_BOX/GRAPHICS_LIST"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->firstVisible + list->selectedRow, 4);
    EXPECT_EQ(TextAt("GRAPHICS/GRAPHICS_BOX/GRAPHICS_LIST/MODE0"), "640 x 480, 16 bit");
    // The stored mode stays until a row is clicked.
    EXPECT_EQ(screen->GetWorkingCopy()->width, 800);
    Click("GRAPHICS/BULLET_NEXT0");
    Click("GRAPHICS/GRAPHICS_BOX/GRAPHICS_LIST/MODE2");
    EXPECT_EQ(screen->GetWorkingCopy()->width, 1024);
    EXPECT_EQ(screen->GetWorkingCopy()->bitDepth, 16);
    // ACCEPT applies the new mode; one accepted without a change applies none.
    services.calls.clear();
    Click("ACCEPT");
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "display mode 1024x768"), services.calls.end());
    EXPECT_EQ(live.width, 1024);
    EXPECT_FLOAT_EQ(live.gamma, 0.6f);
    Show();
    services.calls.clear();
    Click("ACCEPT");
    for (const std::string& c : services.calls) EXPECT_EQ(c.rfind("display mode", 0), std::string::npos) << c;
}

TEST_F(Options, AStoredModeBeyondTheRowsScrollsItToTheLastRow)
{
    for (uint32_t i = 0; i < 14; ++i) services.deviceModes.push_back({640 + 10 * i, 480, 16});
    live.width = 640 + 120;
    live.height = 480;
    live.bitDepth = 16;
    Show();
    auto* list = dynamic_cast<HvPager*>(At("GRAPHICS/GRAPHICS_BOX/GRAPHICS_LIST"));
    ASSERT_NE(list, nullptr);
    const int32_t rows = list->UsableRows();
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, 13);
    EXPECT_EQ(list->firstVisible, 12 - rows + 1);
    EXPECT_EQ(list->selectedRow, rows - 1);
}

TEST_F(Options, ChoosingAModeEnablesTheDepthButtonsTheDeviceOffers)
{
    services.deviceModes = {{640, 480, 16}, {800, 600, 16}};
    services.depthOf = [](const UIOptionsDisplayMode& m, int32_t bits) { return m.width == 640 || bits == 16; };
    live.zBufferBits = 32;
    Show();
    Click("GRAPHICS/GRAPHICS_BOX/GRAPHICS_LIST/MODE1");
    EXPECT_FALSE(At("GRAPHICS/Z_DETAIL0")->IsEnabled());
    EXPECT_FALSE(At("GRAPHICS/Z_DETAIL1")->IsEnabled());
    EXPECT_TRUE(At("GRAPHICS/Z_DETAIL2")->IsEnabled());
    EXPECT_EQ(screen->GetWorkingCopy()->zBufferBits, 32);
}

TEST_F(Options, BulletHolesAndGammaStopAtTheirEnds)
{
    const struct {
        int32_t bullets;
        float gamma;
        const char* button;
        const char* text;
        const char* shown;
    } cases[] = {{0, 0.5f, "BULLET_PREV1", "BULLET_TEXT1", "0"},   {200, 0.5f, "BULLET_NEXT1", "BULLET_TEXT1", "200"},
                 {50, 0.5f, "BULLET_NEXT1", "BULLET_TEXT1", "51"}, {50, 0.1f, "BULLET_PREV0", "BULLET_TEXT0", "10"},
                 {50, 0.9f, "BULLET_NEXT0", "BULLET_TEXT0", "90"}, {50, 0.5f, "BULLET_PREV0", "BULLET_TEXT0", "40"}};
    for (const auto& c : cases) {
        live.bulletHoleMax = c.bullets;
        live.gamma = c.gamma;
        Show();
        services.gammas.clear();
        Click(std::string("GRAPHICS/") + c.button);
        EXPECT_EQ(TextAt(std::string("GRAPHICS/") + c.text), c.shown) << c.button;
        if (c.text == std::string("BULLET_TEXT0")) {
            // The display shows a gamma step at once.
            ASSERT_EQ(services.gammas.size(), 1u);
            EXPECT_FLOAT_EQ(services.gammas[0], float(std::stoi(c.shown)) * 0.01f);
        }
        Close("OPTIONS");
    }
}

TEST_F(Options, AcceptReloadsWhatChangedAndPostsOneParticleMessage)
{
    const struct {
        const char* click;
        std::vector<std::string> reloads;
        bool particle;
    } cases[] = {
        {"GRAPHICS/MIPMAP", {"reload 0 at 0", "reload 1 at 0", "reload 2 at 0"}, false},
        {"GRAPHICS/GRAPHICS_BOX3/CHAR_DETAIL2", {"reload 1 at 2"}, false},
        {"GRAPHICS/PART_DETAIL2", {}, true},
        {"GRAPHICS/PART_DETAIL0", {}, false},
    };
    for (const auto& c : cases) {
        live.defaultMipMapping = 0;
        live.levelTextureDetail = live.characterTextureDetail = live.effectTextureDetail = 0;
        live.particleDetail = 0;
        Show();
        services.calls.clear();
        spy.posted.clear();
        Click(c.click);
        Click("ACCEPT");
        std::vector<std::string> reloads;
        for (const std::string& s : services.calls)
            if (s.rfind("reload ", 0) == 0) reloads.push_back(s);
        EXPECT_EQ(reloads, c.reloads) << c.click;
        int posts = 0;
        for (const std::string& s : spy.Game()) posts += s == "403(u2)";
        EXPECT_EQ(posts, c.particle ? 1 : 0) << c.click;
    }
}

// --- multiplayer ---

TEST_F(Options, NetworkCardsFollowTheFirstEntryInAddressOrder)
{
    services.addresses = {"192.168.0.2", "10.0.0.5"};
    live.preferredIP = "192.168.0.2";
    Show();
    const std::vector<HvWString>& names = screen->GetInterfaceNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(Narrow(names[0]), "Any address");
    EXPECT_EQ(Narrow(names[1]), "10.0.0.5");
    EXPECT_EQ(Narrow(names[2]), "192.168.0.2");
    EXPECT_EQ(screen->GetSelectedInterface(), 2);
    Click("MULTIPLAYER/RESTART_BOX/NICRIGHT");
    EXPECT_EQ(TextAt("MULTIPLAYER/RESTART_BOX/NICTEXT"), "Any address");
    Click("MULTIPLAYER/RESTART_BOX/NICLEFT");
    EXPECT_EQ(TextAt("MULTIPLAYER/RESTART_BOX/NICTEXT"), "192.168.0.2");
    Close("OPTIONS");
    services.addresses = {"10.0.0.5"};
    Show();
    EXPECT_EQ(screen->GetInterfaceNames().size(), 1u);
    Click("MULTIPLAYER/RESTART_BOX/NICRIGHT");
    EXPECT_EQ(screen->GetSelectedInterface(), 0);
}

TEST_F(Options, APortIsKeptUnlessTheTextIsANumberFromOneTo65535)
{
    const struct {
        const char* text;
        uint16_t port;
    } cases[] = {{"4000", 4000}, {"abc", 2346}, {"", 2346}, {"0", 2346}, {"65535", 65535},
                 {"65536", 2346}, {"70000", 2346}, {"12ab", 2346}, {"1", 1}};
    for (const auto& c : cases) {
        live.joinPort = 2346;
        Show();
        Type("MULTIPLAYER/RESTART_BOX/PORT1", c.text);
        Click("ACCEPT");
        EXPECT_EQ(live.joinPort, c.port) << c.text;
    }
}

TEST_F(Options, ANameIsCutToFifteenAndAServerAnnouncesOnlyWhatChanged)
{
    services.multiplayer = true;
    services.hosting = true;
    Show();
    Type("MULTIPLAYER/MOTD", "New day");
    Click("ACCEPT");
    std::vector<std::string> game = spy.Game();
    ASSERT_EQ(game.size(), 1u);
    EXPECT_EQ(game[0], "231(?9 --- New day false)");
    spy.posted.clear();
    Show();
    Type("MULTIPLAYER/PLAYER_NAME", "abcdefghijklmnopqrst");
    Click("ACCEPT");
    EXPECT_STREQ(live.playerName.CStr(), "abcdefghijklmno");
    game = spy.Game();
    ASSERT_EQ(game.size(), 1u);
    EXPECT_EQ(game[0], "315(?4 abcdefghijklmno)");
    // Outside a multiplayer game nothing is sent.
    services.multiplayer = false;
    spy.posted.clear();
    Show();
    Type("MULTIPLAYER/MOTD", "Other");
    Type("MULTIPLAYER/PLAYER_NAME", "Other");
    Click("ACCEPT");
    EXPECT_TRUE(spy.Game().empty());
}

} // namespace

namespace {

// --- the key-capture dialog ---

class KeyCapture : public Options {
protected:
    UIKeyCaptureDialog* Dialog() { return Find<UIKeyCaptureDialog>("DIALOG_KEYMAP"); }
    void OpenFor(int row)
    {
        Show();
        Click("INPUT/INPUT_ACTION_BOX/INPUT_ACTION_LIST/ACTION_KEY" + std::to_string(row));
        Click("INPUT/MAP_KEY");
        ASSERT_NE(Dialog(), nullptr);
        ASSERT_TRUE(Dialog()->IsVisible());
    }
    void Press(int32_t code)
    {
        HvGameMessage* m = HvGameMessage::Create(UIOptions::kMsgKeyCaptured);
        m->AddParam(HvLong::Create(code));
        root.HandleGameMessage(m);
        m->Release();
    }
    UIOptionsKeyBinding Binding(int32_t action)
    {
        for (const UIOptionsKeyBinding& b : screen->GetBindings())
            if (b.action == action) return b;
        return {};
    }
};

TEST_F(KeyCapture, AKeyClosesTheDialogAndReachesTheBinding)
{
    OpenFor(0);
    EXPECT_EQ(Dialog()->binding.action, kForward);
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "capture on"), services.calls.end());
    Press(kR);
    EXPECT_FALSE(Dialog()->IsVisible());
    EXPECT_EQ(Dialog()->capturedKey, kR);
    EXPECT_EQ(services.calls.back(), "capture off");
    EXPECT_EQ(Binding(kForward).key1, kE);
    EXPECT_EQ(Binding(kForward).key2, kR);
    EXPECT_TRUE(screen->IsVisible());
}

TEST_F(KeyCapture, TheMenuKeyAndTheButtonOnCancelAreNotTaken)
{
    OpenFor(1);
    Press(UIKeyCaptureDialog::kMenuKey);
    EXPECT_TRUE(Dialog()->IsVisible());
    // The left button while "CANCEL" has the focus, then "CANCEL" itself.
    HvComponent* cancel = Dialog()->FindComponent("CANCEL");
    HvGameMessage* focus = HvGameMessage::Create(178);
    focus->AddParam(HvBool::Create(true));
    cancel->AddRef();
    focus->AddParam(cancel);
    Dialog()->HandleGameMessage(focus);
    focus->Release();
    Press(UIKeyCaptureDialog::kLeftButton);
    EXPECT_TRUE(Dialog()->IsVisible());
    Dialog()->SendClick(cancel);
    EXPECT_FALSE(Dialog()->IsVisible());
    EXPECT_EQ(Dialog()->capturedKey, 0);
    EXPECT_EQ(Binding(kBackward).key1, kF);
    EXPECT_TRUE(screen->IsVisible());
}

TEST_F(KeyCapture, TheLeftButtonElsewhereIsBound)
{
    OpenFor(3);
    Press(UIKeyCaptureDialog::kLeftButton);
    EXPECT_FALSE(Dialog()->IsVisible());
    EXPECT_EQ(Binding(kRun).key1, UIKeyCaptureDialog::kLeftButton);
}

TEST_F(KeyCapture, CancelOfTheScreenClosesOnlyTheOpenDialog)
{
    OpenFor(0);
    screen->Back();
    EXPECT_FALSE(Dialog()->IsVisible());
    EXPECT_TRUE(screen->IsVisible());
    ASSERT_NE(screen->GetWorkingCopy(), nullptr);
}

TEST_F(KeyCapture, ThePromptTakesTwoOrThreePartsAsArguments)
{
    Show();
    EXPECT_EQ(Narrow(UIKeyCaptureDialog::TitleFor(HvWString("Forward,Q"))), "Press a key for Forward (now \"Q\")");
    EXPECT_EQ(Narrow(UIKeyCaptureDialog::TitleFor(HvWString("Forward,Q,E"))),
              "Press a key for Forward (now \"Q\",\"E\")");
    EXPECT_EQ(Narrow(UIKeyCaptureDialog::TitleFor(HvWString("Run"))), "");
    EXPECT_EQ(Narrow(UIKeyCaptureDialog::TitleFor(HvWString("a,b,c,d"))), "");
    // Placeholders and printf marks in a name stay as they are.
    EXPECT_EQ(Narrow(UIKeyCaptureDialog::TitleFor(HvWString("%s%n,%1"))), "Press a key for %s%n (now \"%1\")");
}

} // namespace

namespace {

// --- the key-map dialogs, on a temporary save folder ---

class KeyMapDialogs : public Options {
protected:
    void Files(std::initializer_list<const char*> names)
    {
        std::filesystem::create_directories(services.saveFolder);
        for (const char* n : names) std::ofstream(services.saveFolder + "/" + n) << "<KeyMapping/>";
    }
    template <class T>
    T* OpenDialog(const char* button)
    {
        Show();
        Click(std::string("INPUT/") + button);
        auto* d = Find<T>(button);
        EXPECT_NE(d, nullptr);
        if (d) {
            EXPECT_TRUE(d->IsVisible());
        }
        return d;
    }
    static void Press(HvContainer* dialog, const char* name)
    {
        HvComponent* c = dialog->FindComponent(name);
        ASSERT_NE(c, nullptr) << name;
        dialog->SendClick(c);
    }
    static void Row(HvContainer* dialog, int row)
    {
        auto* box = dialog->FindComponent("BOX")->AsContainer();
        auto* list = box->FindComponent("SAVE_LIST")->AsContainer();
        list->SendClick(list->FindComponent(("SAVE" + std::to_string(row)).c_str()));
    }
    static std::vector<std::string> Items(HvContainer* dialog)
    {
        auto* list = dynamic_cast<HvPager*>(dialog->FindComponent("BOX")->AsContainer()->FindComponent("SAVE_LIST"));
        std::vector<std::string> out;
        for (const HvWString& i : list->items) out.push_back(Narrow(i));
        return out;
    }
    // Types into the shared edit dialog and confirms.
    void TypeName(const char* text)
    {
        auto* edit = Find<HvEditDialog>("DIALOG_EDIT");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->IsVisible());
        ScreenText::Set(edit->FindComponent("EDIT"), HvWString(text));
        Press(edit, "OK");
    }
    void Yes()
    {
        auto* ask = Find<HvEditDialog>("DIALOG_YESNO");
        ASSERT_NE(ask, nullptr);
        ASSERT_TRUE(ask->IsVisible());
        Press(ask, "YES");
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(services.saveFolder + "/" + name); }
};

TEST_F(KeyMapDialogs, TheListShowsTheFolderKeyFilesByNameWithButtonsOnlyWithOne)
{
    Files({"b.keys", "a.keys", "notes.txt"});
    auto* load = OpenDialog<UIKeyMapLoad>("LOAD_KEYS");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(Items(load), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(load->FindComponent("LOAD")->IsEnabled());
    // The cancel command closes it.
    HvGameMessage* back = HvGameMessage::Create(189);
    load->HandleGameMessage(back);
    back->Release();
    EXPECT_FALSE(load->IsVisible());
    std::filesystem::remove_all(services.saveFolder);
    load = OpenDialog<UIKeyMapLoad>("LOAD_KEYS");
    EXPECT_TRUE(Items(load).empty());
    EXPECT_FALSE(load->FindComponent("LOAD")->IsEnabled());
    EXPECT_FALSE(load->FindComponent("DELETE")->IsEnabled());
}

TEST_F(KeyMapDialogs, LoadHandsTheChosenFileOnAndNamesItInTheWorkingCopy)
{
    Files({"a.keys", "b.keys"});
    auto* load = OpenDialog<UIKeyMapLoad>("LOAD_KEYS");
    Row(load, 1);
    services.calls.clear();
    Press(load, "LOAD");
    ASSERT_FALSE(services.calls.empty());
    EXPECT_EQ(services.calls[0], "load keys " + services.saveFolder + "/b.keys");
    EXPECT_STREQ(screen->GetWorkingCopy()->keyFileName.CStr(), "b.keys");
    EXPECT_FALSE(load->IsVisible());
    EXPECT_TRUE(screen->IsVisible());
}

TEST_F(KeyMapDialogs, AfterPagingTheCommandsActOnTheRowShown)
{
    for (int i = 0; i < 11; ++i) Files({("map" + std::to_string(10 + i) + ".keys").c_str()});
    auto* load = OpenDialog<UIKeyMapLoad>("LOAD_KEYS");
    auto* list = dynamic_cast<HvPager*>(load->FindComponent("BOX")->AsContainer()->FindComponent("SAVE_LIST"));
    const int32_t rows = list->UsableRows();
    Row(load, rows - 1);
    auto* next = list->FindComponent("NEXT");
    list->SendClick(next);
    list->SendClick(next);
    EXPECT_EQ(list->firstVisible, 2);
    EXPECT_EQ(load->ChosenFile(), services.saveFolder + "/map" + std::to_string(10 + rows + 1) + ".keys");
    Press(load, "DELETE");
    Yes();
    EXPECT_FALSE(Exists("map" + std::to_string(10 + rows + 1) + ".keys"));
    EXPECT_EQ(Items(load).size(), 10u);
}

TEST_F(KeyMapDialogs, ANewNameIsSavedAtOnceAndNamedInTheOptions)
{
    auto* save = OpenDialog<UIKeyMapSave>("SAVE_KEYS");
    Press(save, "NEW_SAVE");
    TypeName("Mine.txt");
    EXPECT_TRUE(Exists("Mine.keys"));
    EXPECT_STREQ(live.keyFileName.CStr(), "mine.keys");
    EXPECT_FALSE(save->IsVisible());
}

TEST_F(KeyMapDialogs, AListedNameInOtherCaseAsksBeforeItIsReplaced)
{
    Files({"alpha.keys"});
    auto* save = OpenDialog<UIKeyMapSave>("SAVE_KEYS");
    Press(save, "NEW_SAVE");
    TypeName("ALPHA");
    EXPECT_TRUE(save->IsVisible());
    EXPECT_TRUE(save->overwriteAsked);
    EXPECT_EQ(Narrow(ScreenText::Get(Find<HvContainer>("DIALOG_YESNO")->FindComponent("TEXT2"))),
              "Replace the key map ALPHA?");
    Yes();
    EXPECT_FALSE(save->IsVisible());
    EXPECT_TRUE(Exists("ALPHA.keys"));
}

TEST_F(KeyMapDialogs, AnEmptyOrAPathNameSavesNothing)
{
    auto* save = OpenDialog<UIKeyMapSave>("SAVE_KEYS");
    Press(save, "NEW_SAVE");
    TypeName("");
    EXPECT_TRUE(save->IsVisible());
    EXPECT_FALSE(Find<HvComponent>("DIALOG_INFO")->IsVisible());
    Press(save, "NEW_SAVE");
    TypeName("../outside");
    EXPECT_TRUE(save->IsVisible());
    EXPECT_TRUE(Find<HvComponent>("DIALOG_INFO")->IsVisible());
    EXPECT_FALSE(std::filesystem::exists(folder + "/outside.keys"));
    EXPECT_FALSE(std::filesystem::exists(services.saveFolder + "/../outside.keys"));
}

TEST_F(KeyMapDialogs, AnOverwriteThatCannotBeWrittenIsReported)
{
    Files({"locked.keys"});
    // A folder where the temporary file goes: the write fails.
    std::filesystem::create_directories(services.saveFolder + "/locked.keys.tmp");
    auto* save = OpenDialog<UIKeyMapSave>("SAVE_KEYS");
    Press(save, "SAVE");
    Yes();
    EXPECT_TRUE(save->IsVisible());
    EXPECT_TRUE(Find<HvComponent>("DIALOG_INFO")->IsVisible());
}

TEST_F(KeyMapDialogs, DeleteRemovesOnlyTheListedFile)
{
    Files({"one.keys", "two.keys"});
    auto* save = OpenDialog<UIKeyMapSave>("SAVE_KEYS");
    Row(save, 0);
    Press(save, "DELETE");
    Yes();
    EXPECT_FALSE(Exists("one.keys"));
    EXPECT_TRUE(Exists("two.keys"));
    EXPECT_EQ(Items(save), (std::vector<std::string>{"TWO"}));
    EXPECT_TRUE(save->IsVisible());
}

} // namespace

namespace {

// --- the mods tab, on a game folder with four mods ---

// The mods system over the game folder's "mods" that LayMods fills, with the
// fixed "origmiss" active.
class ModsOptions : public Options {
protected:
    virtual void LayMods() = 0;
    void SetUp() override
    {
        Options::SetUp();
        if (ownsFinder_) HvFileData::DestroyGlobal();
        ownsFinder_ = false;
        LayMods();
        std::filesystem::create_directories(folder + "/mods/origmiss");
        CreateModsSystem(nullptr);
        HvModsSystem& mods = *GetModsSystem();
        mods.AddMod("origmiss", true);
        mods.ActivateModByName("origmiss");
        mods.ScanMods();
    }
    void TearDown() override
    {
        DestroyModsSystem();
        Options::TearDown();
    }
    std::vector<std::string> Names(const std::vector<int32_t>& indices) const
    {
        std::vector<std::string> out;
        for (int32_t i : indices) out.push_back(GetModsSystem()->GetModName(i).CStr());
        return out;
    }
    void Row(const char* box, const char* list, const char* row)
    {
        Click(std::string("MODS/") + box + "/" + list + "/" + row);
    }
};

class ModsTab : public ModsOptions {
protected:
    void LayMods() override
    {
        for (const char* m : {"alpha", "bravo", "charlie", "delta"}) {
            std::filesystem::create_directories(folder + "/mods/" + m);
            std::ofstream(folder + "/mods/" + m + "/ModsCont.txt") << "NAME " << m << "\n";
        }
        std::ofstream(folder + "/ModsSet.txt") << "\"\\mods\\alpha\"\n\"\\mods\\bravo\"\n\"\\mods\\charlie\"\n";
    }
};

TEST_F(ModsTab, TheListsSplitTheModsAfterTheFixedOnes)
{
    Show();
    EXPECT_EQ(Names(screen->GetActiveMods()), (std::vector<std::string>{"alpha", "bravo", "charlie"}));
    EXPECT_EQ(Names(screen->GetAvailableMods()), (std::vector<std::string>{"delta"}));
    EXPECT_EQ(TextAt("MODS/ACTIVEBOX/MODSACTIVE_LIST/AC_1"), "bravo");
}

TEST_F(ModsTab, PriorityMovesTheSelectedModLaterAndAcceptWritesThatOrder)
{
    Show();
    Row("ACTIVEBOX", "MODSACTIVE_LIST", "AC_1");
    Click("MODS/PRIORITY");
    EXPECT_EQ(Names(screen->GetActiveMods()), (std::vector<std::string>{"alpha", "charlie", "bravo"}));
    EXPECT_TRUE(screen->ModsChanged());
    // Both lists are back at their first row.
    auto* active = dynamic_cast<HvPager*>(At("MODS/ACTIVEBOX/MODSACTIVE_LIST"));
    EXPECT_EQ(active->selectedRow, 0);
    Row("AVAILBOX", "MODSAVAIL_LIST", "AV_0");
    Click("MODS/SWAP0");
    EXPECT_EQ(Names(screen->GetActiveMods()), (std::vector<std::string>{"alpha", "charlie", "bravo", "delta"}));
    services.calls.clear();
    Click("ACCEPT");
    // The player's own file, in the per-user config folder.
    EXPECT_EQ(Bytes(home.path + "/config/ModsSet.txt"), "// MODS SETTINGS - LIST OF MODS ACTIVE ON THIS SYSTEM\n"
                                              "\"\\mods\\alpha\"\n\"\\mods\\charlie\"\n\"\\mods\\bravo\"\n"
                                              "\"\\mods\\delta\"\n");
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "reload data"), services.calls.end());
    HvModsSystem& mods = *GetModsSystem();
    const int32_t first = mods.GetLastFixedMod() + 1;
    const auto order = [&](const char* name) {
        for (int32_t i = 0; i < mods.GetModCount(); ++i)
            if (mods.GetModName(i) == name) return mods.GetModOrder(i);
        return -2;
    };
    EXPECT_EQ(order("alpha"), first);
    EXPECT_EQ(order("charlie"), first + 1);
    EXPECT_EQ(order("bravo"), first + 2);
}

// --- the mods tab on the game's own sample mods ---

class SampleModsTab : public ModsOptions {
protected:
    // The committed folders, as the build lays them into the game folder.
    void LayMods() override
    {
        std::filesystem::copy(std::string(CORVANE_SAMPLE_DATA_DIR) + "/../mods", folder + "/mods",
                              std::filesystem::copy_options::recursive);
    }
};

// The committed mods are the generator's; the tab lists them as available by
// their container names (the campaign pages' sample mod among them), and once both are active the later one moves ahead of the other by PRIORITY
// and ACCEPT writes that order.
TEST_F(SampleModsTab, BothSampleModsActivateAndTheirOrderIsKept)
{
    for (const sample::ContentFile& f : sample::ModFiles())
        EXPECT_EQ(Bytes(std::string(CORVANE_SAMPLE_DATA_DIR) + "/../" + f.path), f.bytes) << f.path;
    Show();
    Click("TAB2_MODS");
    EXPECT_TRUE(screen->GetActiveMods().empty());
    EXPECT_EQ(Names(screen->GetAvailableMods()),
              (std::vector<std::string>{"Desert Operations", "Night Raid", "Sample Campaign"}));
    EXPECT_EQ(TextAt("MODS/AVAILBOX/MODSAVAIL_LIST/AV_1"), "Night Raid");
    Row("AVAILBOX", "MODSAVAIL_LIST", "AV_0");
    Click("MODS/SWAP0");
    Row("AVAILBOX", "MODSAVAIL_LIST", "AV_0");
    Click("MODS/SWAP0");
    EXPECT_EQ(Names(screen->GetActiveMods()), (std::vector<std::string>{"Desert Operations", "Night Raid"}));
    Row("ACTIVEBOX", "MODSACTIVE_LIST", "AC_0");
    Click("MODS/PRIORITY");
    EXPECT_EQ(Names(screen->GetActiveMods()), (std::vector<std::string>{"Night Raid", "Desert Operations"}));
    Click("ACCEPT");
    EXPECT_EQ(Bytes(home.path + "/config/ModsSet.txt"), "// MODS SETTINGS - LIST OF MODS ACTIVE ON THIS SYSTEM\n"
                                                        "\"\\mods\\night_raid\"\n\"\\mods\\desert_ops\"\n");
}

TEST_F(ModsTab, MovesWithNothingToMoveAndAnAcceptWithoutMovesChangeNothing)
{
    const std::string before = Bytes(folder + "/ModsSet.txt");
    Show();
    Row("ACTIVEBOX", "MODSACTIVE_LIST", "AC_2");
    Click("MODS/PRIORITY");
    EXPECT_FALSE(screen->ModsChanged());
    Row("AVAILBOX", "MODSAVAIL_LIST", "AV_0");
    Click("MODS/SWAP0");
    Click("MODS/SWAP0");
    EXPECT_EQ(screen->GetAvailableMods().size(), 0u);
    // Deactivating and activating again puts the mod last.
    Click("MODS/SWAP1");
    Click("MODS/SWAP0");
    EXPECT_EQ(Names(screen->GetActiveMods()), (std::vector<std::string>{"bravo", "charlie", "delta", "alpha"}));
    Click("CANCEL");
    EXPECT_EQ(Bytes(folder + "/ModsSet.txt"), before);
    services.calls.clear();
    Show();
    Click("ACCEPT");
    EXPECT_EQ(Bytes(folder + "/ModsSet.txt"), before);
    EXPECT_FALSE(std::filesystem::exists(home.path + "/config/ModsSet.txt"));
    EXPECT_EQ(std::find(services.calls.begin(), services.calls.end(), "reload data"), services.calls.end());
}

} // namespace

namespace {

// --- a campaign's five gameplay values ---

TEST_F(Options, InACampaignFiveValuesAreTheCampaignsAndTheFileKeepsItsOwn)
{
    CampaignStateFile campaign;
    campaign.autoReloadOn = 0;
    campaign.useDefaultPlan = 0;
    campaign.threatIndicatorEnabled = 0;
    campaign.heartbeatAlwaysOn = 0;
    campaign.autoTarget = 2;
    campaign.difficulty = 1;
    services.campaign = true;
    services.campaignState = &campaign;
    live.autoReloadOn = live.useDefaultPlan = live.threatIndicatorEnabled = live.heartbeatAlwaysOn = 1;
    live.autoTarget = 0;
    Show();
    EXPECT_EQ(TextAt("GAMEPLAY/CAMPAIGN_BOX/BOX_TITLE"), "Campaign settings");
    const OrlOptions& w = *screen->GetWorkingCopy();
    EXPECT_EQ(w.autoReloadOn, 0);
    EXPECT_EQ(w.autoTarget, 2);
    EXPECT_EQ(At("GAMEPLAY/AUTOTARGET2")->state, HvComponent::kSelected);
    Click("GAMEPLAY/AUTORELOAD");
    Click("GAMEPLAY/HEARTBEATON");
    Click("GAMEPLAY/AUTOTARGET1");
    Click("GAMEPLAY/ALWAYSRUN");
    Click("ACCEPT");
    EXPECT_EQ(campaign.autoReloadOn, 1);
    EXPECT_EQ(campaign.autoTarget, 1);
    // Not at difficulty 0: the heartbeat stays off in the campaign.
    EXPECT_EQ(campaign.heartbeatAlwaysOn, 0);
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "save campaign"), services.calls.end());
    const OrlOptions o = Reread();
    EXPECT_EQ(o.autoReloadOn, 1);
    EXPECT_EQ(o.heartbeatAlwaysOn, 1);
    EXPECT_EQ(o.autoTarget, 0);
    EXPECT_EQ(o.alwaysRun, 1);
}

} // namespace

namespace {

TEST_F(Options, TheFillersCoverTheDisplayAroundTheScreen)
{
    const struct {
        int32_t w, h;
        bool shown;
    } cases[] = {{640, 480, false}, {1024, 768, true}};
    for (const auto& c : cases) {
        services.displayWidth = c.w;
        services.displayHeight = c.h;
        Show();
        EXPECT_EQ(screen->screenX, (c.w - 640) / 2);
        EXPECT_EQ(screen->screenY, (c.h - 480) / 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(At("FILL" + std::to_string(i))->IsVisible(), c.shown) << i << " " << c.w;
        if (c.shown) {
            const HvComponent* left = At("FILL0");
            const HvComponent* right = At("FILL1");
            const HvComponent* top = At("FILL2");
            const HvComponent* bottom = At("FILL3");
            EXPECT_EQ(left->width, 192);
            EXPECT_EQ(left->height, 768);
            EXPECT_EQ(right->screenX, 192 + 640);
            EXPECT_EQ(top->screenX, 192);
            EXPECT_EQ(top->height, 144);
            EXPECT_EQ(bottom->screenY, 144 + 480);
        }
        Close("OPTIONS");
    }
}

TEST_F(Options, AChatLineIsEditedThroughTheSharedDialogAndKeptOnlyOnAccept)
{
    Show();
    Click("TAB_MULTIPLAYER");
    Click("MULTIPLAYER/MULTIPLAYER_BOX/CHAT3");
    Click("MULTIPLAYER/EDIT_CHAT");
    auto* edit = Find<HvEditDialog>("DIALOG_EDIT");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->IsVisible());
    EXPECT_EQ(Narrow(ScreenText::Get(edit->FindComponent("TEXT1"))), "Enter the chat message");
    ScreenText::Set(edit->FindComponent("EDIT"), HvWString("Hold the door"));
    edit->SendClick(edit->FindComponent("OK"));
    EXPECT_FALSE(edit->IsVisible());
    EXPECT_EQ(TextAt("MULTIPLAYER/MULTIPLAYER_BOX/CHAT3"), "Hold the door");
    EXPECT_TRUE(live.chatMessages[3].text.Length() == 0);
    // The dialog's own CANCEL is not the screen's.
    Click("MULTIPLAYER/EDIT_CHAT");
    edit->SendClick(edit->FindComponent("CANCEL"));
    EXPECT_TRUE(screen->IsVisible());
    Click("ACCEPT");
    EXPECT_EQ(Narrow(live.chatMessages[3].text), "Hold the door");
}

} // namespace
