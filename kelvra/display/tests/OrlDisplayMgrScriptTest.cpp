// The game display's dedicated-server script operations over a recording
// document, the script folder with its "default.ass" fallback, and the
// merged batches' update switch with the display options that set it.
#include "display/OrlDisplayMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/PathMapper.h"
#include "d3d8/RecordingDevice.h"
#include "data/tests/DataTestFolder.h"
#include "display/IOrlDisplayQueries.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvFileData.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "testsupport/TempFolder.h"

namespace {

// Notes every call with its arguments; the finder's path for file indices.
class RecordingScript : public IOrlDedServerScript {
public:
    explicit RecordingScript(std::vector<std::string>& calls) : calls_(calls) {}
    // The entry goes into the test's own vector, not into the document, so it can still be read
    // once the display has destroyed its document.
    ~RecordingScript() override { calls_.push_back("destroyed"); }
    bool LoadFromFile(int32_t fileIndex) override
    {
        calls_.push_back("load " + Path(fileIndex));
        return true;
    }
    bool SaveToFile(int32_t fileIndex) override
    {
        calls_.push_back("save " + Path(fileIndex));
        return true;
    }
    void Reset() override { calls_.push_back("reset"); }
    bool Advance(bool apply) override
    {
        calls_.push_back(apply ? "advance apply" : "advance");
        return true;
    }
    void Build(int32_t type, int32_t repeat, const HvArray<uint16_t>& missions, int32_t start) override
    {
        // The missions are noted by their count, not their ids: type 2, repeat 3, the missions {4,
        // 7} and start 1 give "build 2 3 2 1".
        calls_.push_back("build " + std::to_string(type) + " " + std::to_string(repeat) + " " +
                         std::to_string(missions.Count()) + " " + std::to_string(start));
    }
    void BuildFromCurrentGame(const HvArray<uint16_t>& missions, int32_t start) override
    {
        calls_.push_back("build current " + std::to_string(missions.Count()) + " " + std::to_string(start));
    }
    bool IsLoadedScript() const override { return loaded_; }
    // Stored as well as noted, so a test can check both that the display passed the flag on and
    // that it reads the same flag back.
    void SetLoadedScript(bool loaded) override
    {
        loaded_ = loaded;
        calls_.push_back(loaded ? "flag on" : "flag off");
    }

private:
    // Turns the index back into its path, so the log shows which file the display chose instead of
    // a number that depends on what was registered before. A null string becomes "", because a
    // std::string cannot be made from a null pointer.
    static std::string Path(int32_t index)
    {
        const HvFileName& p = HvFileData::Get()->GetPath(index);
        return p.CStr() ? p.CStr() : "";
    }
    std::vector<std::string>& calls_;
    bool loaded_ = false;
};

// Only the script folder is asked here.
class FolderQueries : public IOrlDisplayQueries {
public:
    // Installed for as long as the object lives. The destructor takes the pointer out again, so
    // the display is not left with the address of a test's local.
    FolderQueries() { Install(this); }
    ~FolderQueries() { Install(nullptr); }
    void CollectHumans(HvArray<Human>&) override {}
    bool HasLocalPlayerController() override { return false; }
    int32_t GetLocalTeamIndex() override { return -1; }
    bool GetReticleTarget(Target&) override { return false; }
    bool GetSightHit(SightHit&) override { return false; }
    bool ReticleCondition() override { return false; }
    int32_t GetOptionsNameLevel() override { return 0; }
    void GetPlayerNameColour(uint8_t rgb[3]) override { rgb[0] = rgb[1] = rgb[2] = 0; }
    bool IsMultiplayer() override { return false; }
    int32_t GetServerNameLevelLimit() override { return 0; }
    bool LocalPlayerQualifies() override { return false; }
    void GetLocalFireTeamRecords(FireTeamRecord out[3]) override
    {
        for (int i = 0; i < 3; ++i) out[i] = {};
    }
    uint64_t GetPlayerMask(uint32_t, uint8_t) override { return 0; }
    int32_t GetViewTargetId(float) override { return -1; }
    // The same folder as the fixture makes under its temporary one, written with backslashes. The
    // expected paths in the log are this text, a backslash and the file name.
    HvString GetScriptFolder() override { return HvString("data\\save\\script"); }
};

class Display : public OrlDisplayMgr {
public:
    Display() : OrlDisplayMgr(0) {}
};

// The reader is a plain function without an object behind it, so the test passes its options
// through this global: it fills the global, and ReadOptions copies it out when the display asks.
OrlDisplayMgr::GameOptions g_options;
bool ReadOptions(OrlDisplayMgr::GameOptions& out)
{
    out = g_options;
    return true;
}

class DisplayScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = std::make_unique<Display>();
        // The factory has to be in place before Initialize, which creates the device; with it the
        // display runs on the recording device.
        display->SetDirect3DFactory([] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
        ASSERT_EQ(display->Initialize(nullptr, nullptr, SW_SHOW, true), 0);
        // An output stream does not create missing directories, so the folder must exist before
        // Put writes into it.
        std::filesystem::create_directories(folder.path / "data" / "save" / "script");
    }
    void TearDown() override
    {
        // The fixture declares calls after display, so calls would be destroyed first. Resetting
        // the display here lets the document's destructor add its "destroyed" entry while the
        // vector is still alive.
        display.reset();
        // The stagger switch belongs to the process, not to a display. Left on, it would break the
        // "off at start" check of a test that runs later.
        HvMeshBatch::SetStagger(false);
    }
    void Put(const char* name)
    {
        // The recording document does not parse the file. What counts is that a file of this name
        // exists, so the content is just one empty element.
        std::ofstream(folder.path / "data" / "save" / "script" / name) << "<DedServerScript/>";
    }

    testsupport::TempHome home;
    DataTestFolder folder;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    std::unique_ptr<Display> display;
    std::vector<std::string> calls;
};

TEST_F(DisplayScript, OperationsReachTheDocument)
{
    HvArray<uint16_t> missions;
    missions.Append(4);
    missions.Append(7);
    // Without a document nothing happens and every answer is false.
    EXPECT_EQ(display->GetDedServerScript(), nullptr);
    EXPECT_FALSE(display->PostScriptSettings(true));
    EXPECT_FALSE(display->LoadDedServerScript(HvFileName("a.ass")));
    EXPECT_FALSE(display->SaveDedServerScript(HvFileName("a.ass")));
    display->BuildScript(1, 2, missions, 0);
    display->SetScriptFlag(true);
    // The flag is kept in the document, so the value set on the line before had nowhere to go.
    EXPECT_FALSE(display->GetScriptFlag());

    auto owned = std::make_unique<RecordingScript>(calls);
    // Taken before the move, since owned is null afterwards. From then on the display owns the
    // document and doc is just a pointer for comparing.
    IOrlDedServerScript* doc = owned.get();
    display->SetDedServerScript(std::move(owned));
    EXPECT_EQ(display->GetDedServerScript(), doc);
    // Each row runs one display operation and names the one call it must cause. Lambdas without
    // captures convert to the plain function pointer, so the display and the missions come in as
    // arguments.
    const struct {
        const char* what;
        void (*run)(OrlDisplayMgr&, const HvArray<uint16_t>&);
        const char* call;
    } cases[] = {
        {"73 settings and advance", [](OrlDisplayMgr& d, const HvArray<uint16_t>&) { d.PostScriptSettings(true); },
         "advance apply"},
        {"73 without apply", [](OrlDisplayMgr& d, const HvArray<uint16_t>&) { d.PostScriptSettings(false); },
         "advance"},
        {"76 from the settings",
         [](OrlDisplayMgr& d, const HvArray<uint16_t>& m) { d.BuildScriptFromSettings(m, 1); }, "build current 2 1"},
        {"77 with the values given", [](OrlDisplayMgr& d, const HvArray<uint16_t>& m) { d.BuildScript(2, 3, m, 1); },
         "build 2 3 2 1"},
        {"78 set", [](OrlDisplayMgr& d, const HvArray<uint16_t>&) { d.SetScriptFlag(true); }, "flag on"},
        {"78 clear", [](OrlDisplayMgr& d, const HvArray<uint16_t>&) { d.SetScriptFlag(false); }, "flag off"},
    };
    for (const auto& c : cases) {
        calls.clear();
        c.run(*display, missions);
        EXPECT_EQ(calls, (std::vector<std::string>{c.call})) << c.what;
    }
    // The last row left the flag off, so a true answer here can come from this call alone.
    display->SetScriptFlag(true);
    EXPECT_TRUE(display->GetScriptFlag());
    // Emptied first, so that the comparison sees just what destroying the display adds.
    calls.clear();
    display.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyed"})) << "the display destroys its document";
}

TEST_F(DisplayScript, ScriptsLoadAndSaveInTheScriptFolderAndAMissingOneIsTheDefault)
{
    FolderQueries queries;
    display->SetDedServerScript(std::make_unique<RecordingScript>(calls));
    Put("mine.ass");
    Put("default.ass");
    core::RefreshListings(); // made behind the program's back: seen now, not once the watcher woke
    EXPECT_TRUE(display->LoadDedServerScript(HvFileName("mine.ass")));
    // Two rules at once: the folder in the name is dropped, and as the script folder holds no
    // gone.ass, default.ass is loaded in its place.
    EXPECT_TRUE(display->LoadDedServerScript(HvFileName("elsewhere\\gone.ass"))) << "the folder is the script's";
    // Saving has no such fallback: new.ass does not exist yet and its own path is still the one
    // handed to the document.
    EXPECT_TRUE(display->SaveDedServerScript(HvFileName("new.ass")));
    EXPECT_EQ(calls, (std::vector<std::string>{"load data\\save\\script\\mine.ass",
                                               "load data\\save\\script\\default.ass",
                                               "save data\\save\\script\\new.ass"}));
}

TEST_F(DisplayScript, BatchSwitchAndTheDisplayOptionsThatSetIt)
{
    EXPECT_FALSE(display->GetBatchSwitch()) << "off at start";
    // Switched through the display and read from HvMeshBatch, which shows that both speak of one
    // setting.
    display->ToggleBatchSwitch();
    EXPECT_TRUE(HvMeshBatch::IsStaggerOn());
    display->ToggleBatchSwitch();
    EXPECT_FALSE(display->GetBatchSwitch());
    display->SetBatchSwitch(true);
    EXPECT_TRUE(display->GetBatchSwitch());

    // The options' merged-batch flag decides it, whether or not the device
    // is reset; without the game's options it stays.
    HvD3D8RenderDevice* device = display->GetDevice();
    // The device's present size is passed back in, so a change of the switch comes from the
    // options and not from a new display mode.
    const int32_t width = device->GetWidth(), height = device->GetHeight();
    display->ApplyDisplayOptions(width, height);
    EXPECT_TRUE(display->GetBatchSwitch()) << "no options read";
    OrlDisplayMgr::SetOptionsReader(&ReadOptions);
    // The switch is the opposite of the flag: mergedBatch true turns it off, false turns it on. It
    // is on when the loop begins, so each of the three rounds has to change it.
    for (bool merged : {true, false, true}) {
        g_options = {};
        g_options.mergedBatch = merged;
        display->ApplyDisplayOptions(width, height);
        EXPECT_EQ(display->GetBatchSwitch(), !merged);
    }
    OrlDisplayMgr::SetOptionsReader(nullptr);
}

} // namespace
