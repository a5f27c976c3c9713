// The game display's frame after the message lines, on the recording
// device: the HUD objects' steps in order, the reticle, the name labels, the
// names over team-mates, the target label, the material display; the HUD and
// camera-overlay operations, the camera's owner, the team notices and the
// HUD's restore after a device reset.
#include "display/OrlDisplayMgr.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "core/UserFolders.h"
#include "d3d8/RecordingDevice.h"
#include "display/IOrlDisplayQueries.h"
#include "display/IOrlHudObjects.h"
#include "render/surfaces/HvSurface.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvConsole.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "framework/tests/GameStateTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvTextOutput.h"
#include "scene/rooms/HvSceneCamera.h"
#include "testsupport/TempFolder.h"

namespace {

using displaytest::WindowClass;

// Dereferences the log without a check, so the device passed in must be one made by the recording
// factory that SetUp installs.
D3D8CallLog& CallLog(HvD3D8RenderDevice& d) { return *D3D8RecordingAccess::Log(d.Device()); }

// Gives the position of the first call with that name, or the number of calls when there is none.
// A name that was not recorded therefore compares as later than every recorded one.
size_t IndexOf(const D3D8CallLog& log, const std::string& method)
{
    const auto& calls = log.Calls();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].method == method) return i;
    return calls.size();
}

// One text as the display handed it over: x and y are pixels, and of the two scales only the
// horizontal one is kept.
struct DrawnText {
    std::string text;
    float x, y;
    HvColor colour;
    float scaleX;
};

// Keeps every text drawn, and notes it in the device's call log so that it
// shows in the frame's order.
class Texts : public HvTextOutput {
public:
    // Installs itself as the text output for as long as it lives, so the display's texts land here
    // and not in a font renderer. There is one installed output at a time; the destructor clears
    // it, and a second Texts alive at once would take the first one's place.
    Texts() { Install(this); }
    ~Texts() override { Install(nullptr); }
    void DrawTextAtPixel(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX,
                         float) override
    {
        // Each 16-bit unit is cut down to a char, which keeps the text intact only for plain
        // ASCII. The names used in these tests stay within that.
        const std::string t(text.begin(), text.end());
        drawn.push_back({t, x, y, colour, scaleX});
        // The log is null until SetUp has a device to take it from, so the check covers texts
        // drawn before that.
        if (log) log->Add("<text " + t + ">", {});
    }
    // Fixed metrics, 6 pixels a character and 8 pixels of height at scale 1, let the tests work
    // out placements by hand: "mate!" is 5 * 6 = 30 wide, so centring moves it left by 15.
    float TextWidth(const std::u16string& text, float scaleX) const override { return float(text.size()) * 6 * scaleX; }
    float FontHeight(float scaleY) const override { return 8 * scaleY; }
    const DrawnText* Find(const std::string& t) const
    {
        // Returns the first match, as a pointer into the vector. The next Frame() clears that
        // vector, so the pointer must not be used across frames.
        for (const DrawnText& d : drawn)
            if (d.text == t) return &d;
        return nullptr;
    }
    std::vector<std::string> All() const
    {
        std::vector<std::string> out;
        for (const DrawnText& d : drawn) out.push_back(d.text);
        return out;
    }
    std::vector<DrawnText> drawn;
    D3D8CallLog* log = nullptr;
};

// Answers the display's questions about the game from plain fields that a test sets before a
// frame. The defaults describe a local player on team 1 with name level 0, no humans, no target
// and no sight hit, so a test turns on just what it wants to see drawn.
class FakeQueries : public IOrlDisplayQueries {
public:
    FakeQueries() { Install(this); }
    ~FakeQueries() { Install(nullptr); }
    void CollectHumans(HvArray<Human>& out) override
    {
        for (const Human& h : humans) out.Append(h);
    }
    bool HasLocalPlayerController() override { return controller; }
    int32_t GetLocalTeamIndex() override { return localTeam; }
    bool GetReticleTarget(Target& out) override
    {
        // The target is copied out even when the answer is false. A case with no target can thus
        // leave a complete friend in the output, and the display has to go by the return value.
        out = target;
        return hasTarget;
    }
    bool GetSightHit(SightHit& out) override
    {
        out = hit;
        return hasHit;
    }
    bool ReticleCondition() override { return reticleCondition; }
    int32_t GetOptionsNameLevel() override { return nameLevel; }
    void GetPlayerNameColour(uint8_t rgb[3]) override
    {
        // 51 / 255 is 0.2 and 255 / 255 is 1.0, the red and blue that the team-mate test expects.
        rgb[0] = 51;
        rgb[1] = 102;
        rgb[2] = 255;
    }
    bool IsMultiplayer() override { return multiplayer; }
    int32_t GetServerNameLevelLimit() override { return serverLimit; }
    bool LocalPlayerQualifies() override { return qualifies; }
    void GetLocalFireTeamRecords(FireTeamRecord out[3]) override
    {
        for (int i = 0; i < 3; ++i) out[i] = records[i];
    }
    // Whatever it is asked, the mask holds the local player's bit alone. The 1 is widened to 64
    // bits before the shift, so player numbers above 31 still give a proper bit.
    uint64_t GetPlayerMask(uint32_t, uint8_t) override { return uint64_t(1) << HvGameMessage::LocalPlayer(); }
    int32_t GetViewTargetId(float range) override
    {
        // Keeps the range the display asked with, so that the notice test can check it as well as
        // the answer.
        askedRange = range;
        return viewTarget;
    }

    std::vector<Human> humans;
    bool controller = true;
    int32_t localTeam = 1;
    Target target;
    bool hasTarget = false;
    SightHit hit;
    bool hasHit = false;
    bool reticleCondition = false;
    int32_t nameLevel = 0;
    bool multiplayer = false;
    int32_t serverLimit = 2;
    bool qualifies = true;
    FireTeamRecord records[3];
    int32_t viewTarget = -1;
    float askedRange = 0;
};

// The HUD objects, each call noted in the device's call log.
class FakeHud : public IOrlHudObjects {
public:
    // Published only while it lives. The tests make it as a local after SetUp, so the display
    // starts without HUD objects, and it is withdrawn again before TearDown destroys the display.
    FakeHud() { Publish(this); }
    ~FakeHud() { Publish(nullptr); }
    // Notes each step twice: in calls, for the order among the HUD steps, and in the device log,
    // for the order against the device's own calls and the texts. The log is optional; a test that
    // needs only the first leaves it null.
    void Note(const char* what)
    {
        if (log) log->Add(std::string("<hud ") + what + ">", {});
        calls.push_back(what);
    }
    void DrawClock() override { Note("clock"); }
    void DrawTeamPanel() override { Note("team"); }
    void DrawInventoryPanel() override { Note("inventory"); }
    void DrawMiniMap() override { Note("minimap"); }
    void DrawItem() override { Note("item"); }
    float GetMiniMapScreenX() const override { return miniMapX; }
    bool IsItemShown() const override { return itemShown; }
    // A fixed id, so SetHudItemShown with 5 reaches this item and with 4 must leave it alone.
    uint32_t GetItemId() const override { return 5; }
    void SetItemShown(bool shown) override { itemShown = shown; }
    void ItemCommand(uint32_t, uint32_t) override { Note("item command"); }
    bool HasCameraOverlay() const override { return overlay; }
    void CreateCameraOverlay() override
    {
        overlay = true;
        Note("overlay created");
    }
    void DestroyCameraOverlay() override
    {
        overlay = false;
        Note("overlay destroyed");
    }
    // Reports -1 while there is no overlay, whatever overlayState holds. A test that wants state 3
    // has to create the overlay too, and once it is destroyed the state is gone although the field
    // still says 3.
    int32_t GetCameraOverlayState() const override { return overlay ? overlayState : -1; }
    void DrawCameraOverlay() override
    {
        Note("overlay");
        // Runs in the middle of the frame, which lets a test read the display's state at the very
        // moment the overlay is drawn.
        if (onOverlayDraw) onOverlayDraw();
    }
    void CameraOverlayCommand(uint32_t, uint32_t) override { Note("overlay command"); }
    void InvalidateCameraOverlay() override { Note("overlay rebuild"); }
    void SetInventorySlotState(int32_t, int32_t) override { Note("slot"); }
    void RestoreDeviceResources() override { Note("restore"); }
    void RecreateForNewGame() override { Note("recreate"); }
    void AddMessage(const HvWString& text, const HvColor&) override
    {
        messages.emplace_back(text.GetBuffer(), text.GetBuffer() + text.Length());
    }
    void DrawMessageLog() override { Note("log"); }
    void ClearMessageLog() override { Note("clear log"); }

    float miniMapX = 0.79f;
    bool itemShown = false;
    bool overlay = false;
    int32_t overlayState = 0;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    D3D8CallLog* log = nullptr;
    std::function<void()> onOverlayDraw;
};

// Made directly, as the game's own manager is.
class Display : public OrlDisplayMgr {
public:
    Display() : OrlDisplayMgr(0) {}
};

// Returns a value that cannot be mistaken for the 0 the display reports when the camera has no
// owner.
class Owner : public IOrlCameraOwner {
public:
    uint32_t GetCameraOwnerValue() const override { return 0xC0FFEEu; }
};

// Brings up a display on a recording device with the text output and the queries replaced. Members
// are built in the order written and destroyed in reverse, so the environment exists before the
// fakes and the display, and outlives them.
class Overlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switches are static and outlive any one display. They are cleared before and after
        // each test so that one test's console commands cannot leak into the next.
        OrlDisplayMgr::Switches() = {};
        display = std::make_unique<Display>();
        // The factory has to be in place before Initialize, which creates the device through it;
        // the call logs read throughout these tests depend on that.
        display->SetDirect3DFactory([] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
        ASSERT_EQ(display->Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        device = display->GetDevice();
        // Possible only now, as the log belongs to the device that Initialize made.
        texts.log = &CallLog(*device);
        // The eye at the origin looking along +x.
        HvSceneCamera* world = display->GetWorldCamera();
        // With this view a position reads easily: x is the depth in front of the eye, y the
        // sideways offset and z the height. The fields are written directly, so UpdateTransform
        // must follow to carry them into the camera's transform.
        world->localPosition = HvVector3(0, 0, 0);
        world->localDirection = HvVector3(1, 0, 0);
        world->localUp = HvVector3(0, 0, 1);
        world->UpdateTransform();
    }
    void TearDown() override
    {
        // Destroyed here, while the environment, the texts and the queries are still in place. The
        // raw device pointer is not usable after this.
        display.reset();
        OrlDisplayMgr::Switches() = {};
    }
    // Sends a message through the router as the game would, with up to two parameters in order.
    // The reference from Create is given up in PostAndRelease, so the message must not be touched
    // afterwards.
    void Post(uint16_t id, HvObject* param = nullptr, HvObject* second = nullptr)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        if (param) m->AddParam(param);
        if (second) m->AddParam(second);
        env.router->PostAndRelease(m);
    }
    // Builds a living human of the local team by default. The player name is the name plus "!", so
    // a drawn text shows which of the two was used: "mate" would be the label, "mate!" the name
    // over a team-mate. The head point lies 1.7 above the position.
    static IOrlDisplayQueries::Human Human(const char* name, HvVector3 at, int32_t team = 1)
    {
        IOrlDisplayQueries::Human h;
        h.name = HvString(name);
        h.fileName = HvString("");
        h.position = at;
        h.headPoint = HvVector3(at.x, at.y, at.z + 1.7f);
        h.team = team;
        h.characterType = HvString("Rifleman");
        const std::string n = std::string(name) + "!";
        h.playerName.assign(n.begin(), n.end());
        return h;
    }
    // Forgets only the texts of the frame before. The device log and the HUD's calls go on
    // growing, so a test clears those itself where it needs one frame alone.
    void Frame()
    {
        texts.drawn.clear();
        display->Render(false);
    }

    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    WindowClass wc;
    Texts texts;
    FakeQueries queries;
    std::unique_ptr<Display> display;
    HvD3D8RenderDevice* device = nullptr;
};

// The notices as delivered: id and each parameter as 32 bits (the indices
// travel as HvULong).
class Notices {
public:
    // Listens to the given ids for as long as it lives. The handlers hold a pointer to this
    // object, so the ids are kept and the destructor unregisters each one; it asks for the manager
    // again because that may be gone by then.
    explicit Notices(std::vector<uint16_t> ids) : ids_(std::move(ids))
    {
        for (uint16_t id : ids_)
            HvGameMessageMgr::Existing()->RegisterProcessor(id, new HvGameMessageHandler<Notices>(this, &Notices::Note),
                                                            -10, true);
    }
    ~Notices()
    {
        if (HvGameMessageMgr* r = HvGameMessageMgr::Existing())
            for (uint16_t id : ids_) r->UnregisterProcessor(id, this);
    }
    void Note(HvGameMessage* m)
    {
        Posted p{m->GetId(), {}, {}};
        // Every parameter is read as 32 unsigned bits, so an index of -1 appears as uint32_t(-1)
        // in the expected lists.
        for (int i = 0; i < m->GetParamCount(); ++i) p.ints.push_back(m->GetParamU32(i));
        seen.push_back(p);
    }
    std::vector<uint16_t> Ids() const
    {
        std::vector<uint16_t> out;
        for (const auto& p : seen) out.push_back(p.id);
        return out;
    }
    std::vector<Posted> seen;

private:
    std::vector<uint16_t> ids_;
};

// Runs one line as if typed at the console and hands back ExecuteLine's result, so a test can stop
// at once when its command did not take.
bool Console(const char* line)
{
    HvConsole* console = HvConsole::GetInstance();
    console->Merge(console);
    return console->ExecuteLine(false, line);
}

} // namespace

// The stages build on one another: each changes a condition or two, clears the HUD's calls, draws
// a frame and reads the order. The multiplayer setting, the overlay and the reticle condition stay
// on for the later stages, so moving a stage changes what the following ones see.
TEST_F(Overlays, HudObjectsAndReticleStepsInOrder)
{
    FakeHud hud;
    hud.log = &CallLog(*device);
    display->AddMessageLine(u"line", HvColor::Yellow);
    Frame();
    // The message lines go to the HUD's log, drawn before the panels.
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"log", "team", "inventory", "minimap"}));
    EXPECT_EQ(hud.messages, (std::vector<std::string>{"line"}));
    EXPECT_TRUE(texts.All().empty()) << "the display keeps no lines of its own while the log is there";
    // Looks in the device log, where the first frame's entries are found because nothing has
    // cleared it since.
    EXPECT_LT(IndexOf(CallLog(*device), "<hud log>"), IndexOf(CallLog(*device), "<hud team>"));

    // The shown item takes the reticle's place; with the reticle off neither.
    hud.calls.clear();
    // The reticle is the last of the HUD steps, so whatever takes its place is found at the back
    // of the list.
    hud.itemShown = true;
    Frame();
    EXPECT_EQ(hud.calls.back(), "item");
    Console("togglereticule");
    hud.calls.clear();
    Frame();
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"log", "team", "inventory", "minimap"}));
    Console("togglereticule");

    // The camera overlay: the reticle condition, and the mini map far enough
    // from the edge (0.79 - 0.01 >= 0.001).
    hud.itemShown = false;
    // The overlay must exist before the display can draw it as the reticle, so it is created
    // before the condition is turned on.
    display->CreateCameraOverlay();
    queries.reticleCondition = true;
    hud.calls.clear();
    Frame();
    EXPECT_EQ(hud.calls.back(), "overlay");
    // 0.0105 - 0.01 leaves 0.0005, below the 0.001 needed, so the overlay is skipped and the mini
    // map is the last step again.
    hud.miniMapX = 0.0105f;
    hud.calls.clear();
    Frame();
    EXPECT_EQ(hud.calls.back(), "minimap");

    // In a multiplayer game that shows the clock, the clock takes the
    // message lines' place.
    queries.multiplayer = true;
    Post(OrlDisplayMgr::kMsgClock, HvBool::Create(true));
    hud.calls.clear();
    Frame();
    EXPECT_EQ(hud.calls.front(), "clock");
    EXPECT_EQ(std::count(hud.calls.begin(), hud.calls.end(), "log"), 0) << "the clock replaces the log";
    // The leaderboard is the player's own key: another player's 506 does
    // not take it away (nor would it show it).
    HvGameMessage* peer = HvGameMessage::Create(OrlDisplayMgr::kMsgClock);
    peer->AddParam(HvBool::Create(false));
    // Marks the message as one that came over the network from another player.
    peer->SetRouted(true);
    // Picks 3, or 4 when the local player is itself 3, so the sender is never the local player.
    peer->SetSender(uint8_t(HvGameMessage::LocalPlayer() == 3 ? 4 : 3));
    env.router->PostAndRelease(peer);
    hud.calls.clear();
    Frame();
    EXPECT_EQ(hud.calls.front(), "clock") << "a peer's 506 switches nothing";

    // HUD off: neither the lines nor the panels.
    Post(OrlDisplayMgr::kMsgHudToggle, HvBool::Create(true));
    hud.calls.clear();
    Frame();
    EXPECT_TRUE(hud.calls.empty());

    // Flag 0x20 stops the frame before the message lines.
    Post(OrlDisplayMgr::kMsgHudToggle, HvBool::Create(true));
    TestStateMgr state;
    // The state manager is a local object, so it has to be withdrawn at the end of the test before
    // it goes out of scope.
    HvGameStateMgr::Publish(&state);
    state.SetFlags(OrlDisplayMgr::kStateFlagNoHud, true);
    hud.calls.clear();
    Frame();
    EXPECT_TRUE(hud.calls.empty());
    HvGameStateMgr::Publish(nullptr);
}

TEST_F(Overlays, NameLabelsWithinTheRangeInFrontOfTheCamera)
{
    // Sets the label range to 10. "near" at 5 and "filed" at the square root of 37, about 6.1, lie
    // within it; "dead" at about 7.1 does too, so it is left out for being dead and not for its
    // distance.
    ASSERT_TRUE(Console("names 10"));
    queries.humans = {
        Human("near", HvVector3(5, 0, 0)),
        Human("edge", HvVector3(10, 0, 0)),   // exactly at the range: no label
        Human("side", HvVector3(0, 5, 0)),    // in the camera's plane: no label
        Human("behind", HvVector3(-5, 0, 0)), // behind
        Human("far", HvVector3(20, 0, 0)),
        Human("filed", HvVector3(6, 1, 0)),
        Human("dead", HvVector3(7, -1, 0)),
    };
    // Indexed by the order of the list above: 5 is "filed", 6 is "dead". A human put in before
    // them would shift both.
    queries.humans[5].fileName = HvString("guard.chr");
    queries.humans[6].dead = true;
    Frame();
    // A file name is added in brackets only when it is not empty, which is why "near" stands
    // alone.
    EXPECT_EQ(texts.All(), (std::vector<std::string>{"near", "filed(guard.chr)"}));
    const DrawnText* near = texts.Find("near");
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->colour.green, 1.0f);
    EXPECT_EQ(near->colour.blue, 128.0f / 255.0f);
    EXPECT_EQ(near->scaleX, 1.0f) << "at the font's own scale";
    // Raised by 2 over the position: above the screen's middle.
    EXPECT_LT(near->y, float(device->GetHeight()) / 2.0f);

    ASSERT_TRUE(Console("hidecorpse"));
    Frame();
    // The same dead human now gets a label, with a suffix that tells it from a living one.
    EXPECT_NE(texts.Find("dead's corpse"), nullptr);
    // Message 125 switches the labels off.
    Post(125);
    Frame();
    EXPECT_TRUE(texts.drawn.empty());
}

// Only "mate" meets every condition. Each of the others fails a single one: the team, the
// character type, being alive, or being in front of the camera.
TEST_F(Overlays, TeamMateNamesAtNameLevelTwo)
{
    queries.nameLevel = 2;
    queries.humans = {
        Human("mate", HvVector3(10, 0, 0)),
        Human("enemy", HvVector3(10, 2, 0), 2),
        Human("refugee", HvVector3(10, -2, 0)),
        Human("down", HvVector3(10, 3, 0)),
        Human("behind", HvVector3(-10, 0, 0)),
    };
    queries.humans[2].characterType = HvString("Refugee");
    queries.humans[3].dead = true;
    Frame();
    ASSERT_EQ(texts.All(), (std::vector<std::string>{"mate!"}));
    const DrawnText& d = texts.drawn[0];
    EXPECT_NEAR(d.colour.red, 0.2f, 1e-6);
    EXPECT_NEAR(d.colour.blue, 1.0f, 1e-6);
    // Centred over the head point: the projection's x less half the width.
    float point[3] = {10, 0, 1.85f}, x = 0, y = 0;
    ASSERT_TRUE(display->ProjectToScreenFraction(point, x, y));
    // 15 is half the width of "mate!" at scale 1.
    EXPECT_NEAR(d.x, x * float(device->GetWidth()) - 15.0f, 1e-3);
    // The text is lifted by its own height of 8 and by a 96th of the screen: on a screen 480 high
    // that is 5 + 8 = 13 pixels above the projected point.
    EXPECT_NEAR(d.y, y * float(device->GetHeight()) - (float(device->GetHeight()) / 96.0f + 8.0f), 1e-3);

    // The server's limit lowers the level in a multiplayer game; the names
    // display replaces these names too.
    queries.multiplayer = true;
    // The lower of the two levels counts: the option 2 under a limit of 1 gives 1, which draws no
    // names over team-mates.
    queries.serverLimit = 1;
    Frame();
    EXPECT_TRUE(texts.drawn.empty());
    queries.serverLimit = 2;
    Console("names");
    Frame();
    EXPECT_EQ(texts.Find("mate!"), nullptr);
    queries.controller = false;
    Console("names");
    Frame();
    EXPECT_TRUE(texts.drawn.empty()) << "without a local player controller";
}

// No humans are set, so every text seen here comes from the target label and its distance. The
// same target is drawn under each combination of name level, range display and target kind.
TEST_F(Overlays, TargetLabelAndDistance)
{
    queries.hasTarget = true;
    queries.target.human = true;
    queries.target.name = HvString("Ivan");
    queries.target.playerName = u"Jo";
    // Shown with one decimal, hence "12.3 M" in the cases.
    queries.target.distance = 12.34f;
    // At level 1 a team-mate is labelled with his player name, an enemy with his name and only
    // when the range display is on. At level 2 the label is left to refugees and the dead, since
    // living team-mates have their names over their heads.
    struct Case {
        const char* what;
        int32_t level;
        bool localTeam, range, dead, refugee;
        const char* name;
        std::vector<std::string> expected;
        bool playerNameShown;
    } cases[] = {
        {"level 0 draws nothing", 0, true, false, false, false, "Ivan", {}, false},
        {"an enemy without the range display", 1, false, false, false, false, "Ivan", {}, false},
        {"an enemy with the range display", 1, false, true, false, false, "Ivan", {"Ivan", "12.3 M"}, false},
        {"a team-mate: his player name", 1, true, false, false, false, "Ivan", {"Jo"}, true},
        {"an empty name: the distance only", 1, false, true, false, false, "", {"12.3 M"}, false},
        {"level 2, living, not a refugee", 2, true, false, false, false, "Ivan", {}, false},
        {"level 2, a refugee", 2, true, false, false, true, "Ivan", {"Jo"}, true},
        {"level 2, dead", 2, false, true, true, false, "Ivan", {"Ivan", "12.3 M"}, false},
    };
    for (const Case& c : cases) {
        queries.nameLevel = c.level;
        queries.target.localTeam = c.localTeam;
        queries.target.dead = c.dead;
        queries.target.characterType = HvString(c.refugee ? "Refugee" : "Rifleman");
        queries.target.name = HvString(c.name);
        // Written directly in place of a console command, so that each case sets the switch and
        // does not depend on the one before.
        OrlDisplayMgr::Switches().range = c.range;
        Frame();
        EXPECT_EQ(texts.All(), c.expected) << c.what;
        // True just in the cases that drew "Jo", the player name; an enemy's label does not count.
        EXPECT_EQ(display->WasPlayerNameShown(), c.playerNameShown) << c.what;
    }
    // Placement: the name centred at 0.65 of the height, the distance at
    // the column 0.56, centred on the middle line.
    queries.nameLevel = 1;
    queries.target.localTeam = false;
    queries.target.dead = false;
    queries.target.name = HvString("Ivan");
    OrlDisplayMgr::Switches().range = true;
    Frame();
    const float w = float(device->GetWidth()), h = float(device->GetHeight());
    // Whole-number scales from integer division, never below 1: a width of 800 gives 1, a width of
    // 1280 gives 2.
    const float sx = float(std::max(1, device->GetWidth() / 640)), sy = float(std::max(1, device->GetHeight() / 480));
    const DrawnText* name = texts.Find("Ivan");
    const DrawnText* distance = texts.Find("12.3 M");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(distance, nullptr);
    // "Ivan" is 4 * 6 = 24 wide at scale 1. On a screen 640 wide that puts its left edge at 320 -
    // 12 = 308.
    EXPECT_NEAR(name->x, (0.5f - (24.0f * sx / 2.0f) / w) * w, 1e-3);
    EXPECT_NEAR(name->y, (0.65f - (8.0f * sy / 2.0f) / h) * h, 1e-3);
    EXPECT_NEAR(name->colour.green, 0.8392f, 1e-6);
    // The distance starts at its column and is not centred on it; only its height is centred on
    // the line.
    EXPECT_NEAR(distance->x, 0.56f * w, 1e-3);
    EXPECT_NEAR(distance->y, (0.5f - (8.0f * sy / 2.0f) / h) * h, 1e-3);

    // The camera overlay in its ranging state shows the distance of any
    // target, even at name level 0 without the range display.
    FakeHud hud;
    // Needed for the ranging state to be seen at all, as the fake reports -1 without an overlay.
    display->CreateCameraOverlay();
    hud.overlayState = 3;
    queries.nameLevel = 0;
    OrlDisplayMgr::Switches().range = false;
    Frame();
    EXPECT_EQ(texts.All(), (std::vector<std::string>{"12.3 M"}));
    // The overlay is still ranging, so it is the lack of a target alone that empties the frame.
    queries.hasTarget = false;
    Frame();
    EXPECT_TRUE(texts.drawn.empty());
}

// The reticle's IFF state, set by each frame before the reticle is drawn:
// a living human of the local team under the reticle, with the IFF word at
// reticle or names (the server's limit lowering it in a multiplayer game).
TEST_F(Overlays, TheIffStateIsAFriendUnderTheReticle)
{
    FakeHud hud;
    display->CreateCameraOverlay();
    // With this on and the mini map at its default place, the overlay is drawn in every frame
    // below, and the hook reads the state each time.
    queries.reticleCondition = true;
    // A value the state never takes in these cases, so a frame that did not draw the overlay fails
    // the comparison.
    int32_t atDraw = -1;
    hud.onOverlayDraw = [&] { atDraw = display->GetIffState(); };
    // A friend needs a level above 0, a target, the local team, a human and a living one; most of
    // the cases giving 0 break just one of these. The server's limit is applied first: level 2
    // under a limit of 0 becomes 0 and gives no friend, under a limit of 1 it becomes 1 and does.
    struct Case {
        const char* what;
        int32_t level;
        bool multiplayer;
        int32_t serverLimit;
        bool hasTarget, localTeam, human, dead;
        int32_t overlayState;
        uint8_t expected;
    } cases[] = {
        {"a team-mate, IFF on the reticle", 1, false, 2, true, true, true, false, 0, 1},
        {"nothing under the reticle", 1, false, 2, false, true, true, false, 0, 0},
        {"a team-mate, IFF names", 2, false, 2, true, true, true, false, 0, 1},
        {"a team-mate, IFF off", 0, false, 2, true, true, true, false, 0, 0},
        {"IFF off, the overlay ranging", 0, false, 2, true, true, true, false, 3, 0},
        {"an enemy", 1, false, 2, true, false, true, false, 0, 0},
        {"a dead team-mate", 1, false, 2, true, true, true, true, 0, 0},
        {"an object of the local side", 2, false, 2, true, true, false, false, 0, 0},
        {"the server allows no IFF", 2, true, 0, true, true, true, false, 0, 0},
        {"the server allows the reticle", 2, true, 1, true, true, true, false, 0, 1},
        {"a multiplayer game at the options' own level", 1, true, 2, true, true, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        queries.nameLevel = c.level;
        queries.multiplayer = c.multiplayer;
        queries.serverLimit = c.serverLimit;
        queries.hasTarget = c.hasTarget;
        // A fresh target for each case, so that no field carries over from the one before.
        queries.target = IOrlDisplayQueries::Target{};
        queries.target.localTeam = c.localTeam;
        queries.target.human = c.human;
        queries.target.dead = c.dead;
        hud.overlayState = c.overlayState;
        atDraw = -1;
        Frame();
        EXPECT_EQ(display->GetIffState(), c.expected) << c.what;
        EXPECT_EQ(atDraw, c.expected) << c.what << ": the reticle is drawn with this frame's state";
        // The static rule is asked directly as well, with null for no target. NameLevel() reads
        // the queries, so it has to be called while this case's values are still set.
        const IOrlDisplayQueries::Target* target = c.hasTarget ? &queries.target : nullptr;
        EXPECT_EQ(OrlDisplayMgr::IffStateOf(OrlDisplayMgr::NameLevel(), target), c.expected) << c.what;
    }

    // The state follows the frame even while the reticle is not drawn (the
    // HUD off), and without the game's queries there is no friend.
    queries.nameLevel = 1;
    queries.multiplayer = false;
    queries.hasTarget = true;
    queries.target.dead = false;
    hud.overlayState = 0;
    Post(OrlDisplayMgr::kMsgHudToggle, HvBool::Create(true));
    Frame();
    EXPECT_EQ(display->GetIffState(), 1);
    Post(OrlDisplayMgr::kMsgHudToggle, HvBool::Create(true));
    // The frame before ended with state 1, so the 0 shows that the state is worked out anew and
    // not kept when there is nobody to ask.
    IOrlDisplayQueries::Install(nullptr);
    Frame();
    EXPECT_EQ(display->GetIffState(), 0);
    IOrlDisplayQueries::Install(&queries);
}

TEST_F(Overlays, MaterialDisplay)
{
    ASSERT_TRUE(Console("showtextureprops"));
    queries.hasHit = true;
    // No flag set is itself a case, shown as "SOLID". The value 5 further down has two bits set
    // and gives two lines.
    queries.hit.flags = 0;
    queries.hit.material = 26;
    // 3.25 is held exactly, so it lies midway between 3.2 and 3.3; the expected text is the lower
    // one.
    queries.hit.distance = 3.25f;
    // An empty texture name draws no line at all, so the list ends with the distance.
    queries.hit.textureName = HvString("");
    Frame();
    EXPECT_EQ(texts.All(), (std::vector<std::string>{"SOLID", "HeavyWood", "3.2"}));
    const float h = float(device->GetHeight());
    // The rows are a 32nd of the height apart, 15 pixels on a screen 480 high. The first flag sits
    // on the middle line and the second one row below at 0.53125; the material is two rows above
    // at 0.4375 and the texture name three at 0.40625.
    EXPECT_NEAR(texts.Find("SOLID")->y, 0.5f * h, 1e-3);
    EXPECT_NEAR(texts.Find("SOLID")->x, 0.5625f * float(device->GetWidth()), 1e-3);
    EXPECT_NEAR(texts.Find("HeavyWood")->y, 0.4375f * h, 1e-3);

    queries.hit.flags = 5;
    queries.hit.material = 2;
    queries.hit.textureName = HvString("wall01");
    Frame();
    EXPECT_EQ(texts.All(), (std::vector<std::string>{"GUNSHOT", "LOS", "Concrete", "3.2", "wall01"}));
    EXPECT_NEAR(texts.Find("LOS")->y, 0.53125f * h, 1e-3);
    EXPECT_NEAR(texts.Find("wall01")->y, 0.40625f * h, 1e-3);
    // These two entries, with 2 and 26 checked through the drawn texts, fix the table at four
    // places, so an entry put in or taken out between them shows up.
    EXPECT_STREQ(OrlDisplayMgr::kMaterialNames[0], "None");
    EXPECT_STREQ(OrlDisplayMgr::kMaterialNames[19], "BulletResistantGlass");

    // The hit's data stay filled in; the answer false must be enough to draw nothing.
    queries.hasHit = false;
    Frame();
    EXPECT_TRUE(texts.drawn.empty()) << "without a local view";
}

TEST_F(Overlays, TeamNoticesOnePerValidFireTeamRecord)
{
    Notices seen({OrlDisplayMgr::kMsgTeamNoticeA, OrlDisplayMgr::kMsgTeamNoticeB, OrlDisplayMgr::kMsgTargetNotice});
    Post(222);
    EXPECT_TRUE(seen.seen.empty()) << "no valid record";
    // Records 0 and 2 are valid and 1 is not, so the notices must skip the gap and still come in
    // record order.
    queries.records[0] = {true, {1, 2, 3}};
    queries.records[2] = {true, {4, 5, 6}};
    Post(222);
    Post(226);
    ASSERT_EQ(seen.Ids(), (std::vector<uint16_t>{417, 417, 418, 418}));
    // The three indices of the record come first. The last parameter tells the occasion: 1 for
    // message 222, 2 for 226, and 3 for the target notice, which puts the target's id before it.
    EXPECT_EQ(seen.seen[0].ints, (std::vector<uint32_t>{1, 2, 3, 1}));
    EXPECT_EQ(seen.seen[1].ints, (std::vector<uint32_t>{4, 5, 6, 1}));
    EXPECT_EQ(seen.seen[3].ints, (std::vector<uint32_t>{4, 5, 6, 2}));

    seen.seen.clear();
    Post(OrlDisplayMgr::kMsgNoticeTarget);
    ASSERT_EQ(seen.Ids(), (std::vector<uint16_t>{461, 461}));
    EXPECT_EQ(seen.seen[0].ints, (std::vector<uint32_t>{1, 2, 3, uint32_t(-1), 3})) << "no target: -1";
    EXPECT_EQ(queries.askedRange, 10.0f);
    queries.viewTarget = 77;
    seen.seen.clear();
    Post(OrlDisplayMgr::kMsgNoticeTarget);
    // Stops here if the count is wrong, because the next line reads the second entry.
    ASSERT_EQ(seen.seen.size(), 2u);
    EXPECT_EQ(seen.seen[1].ints, (std::vector<uint32_t>{4, 5, 6, 77, 3}));

    // The valid records and the target stay in place, so the empty list is down to the player not
    // qualifying.
    queries.qualifies = false;
    seen.seen.clear();
    Post(221);
    Post(OrlDisplayMgr::kMsgNoticeTarget);
    EXPECT_TRUE(seen.seen.empty()) << "the local player does not qualify";
}

TEST_F(Overlays, HudOperationsCameraOwnerAndTheHudAfterAReset)
{
    FakeHud hud;
    hud.log = &CallLog(*device);
    display->SetHudItemShown(true, 4);
    EXPECT_FALSE(hud.itemShown) << "another id";
    display->SetHudItemShown(true, 5);
    EXPECT_TRUE(hud.itemShown);
    // Without an overlay the state is -1, which does not count as idle; a newly created one
    // reports 0, which does.
    EXPECT_FALSE(display->IsCameraOverlayIdle());
    display->CreateCameraOverlay();
    EXPECT_TRUE(display->IsCameraOverlayIdle());
    hud.overlayState = 3;
    EXPECT_TRUE(display->IsCameraOverlayInState3());

    // The HUD's resources come back between the batches and the surfaces;
    // the overlay is rebuilt.
    hud.calls.clear();
    CallLog(*device).Clear();
    display->RestoreDeviceResources();
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"restore", "overlay rebuild"}));

    // The device's own restore step runs between the batches and the HUD: a
    // render target the device gave back is made again before the HUD's
    // resources come back.
    auto* target = new HvSurface("target");
    target->fileName = "target";
    target->renderTarget = true;
    target->width = target->height = 32;
    target->format = 1;
    // The texture has to exist first, so that giving it up and making it again can both be
    // observed.
    ASSERT_TRUE(target->CreateStagingTexture());
    // The surface is passed to the device's surface manager and is not deleted by the test.
    device->GetSurfaceMgr()->AddSurface(target);
    device->ReleaseDeviceObjects();
    ASSERT_EQ(target->stagingTexture, nullptr);
    // Drops the creation from the set-up above, so that only calls made during the restore are
    // looked at.
    CallLog(*device).Clear();
    display->RestoreDeviceResources();
    ASSERT_NE(target->stagingTexture, nullptr);
    // Read after the restore, as the texture made again is a new object. CreateTexture calls are
    // matched by this id in their last argument, which keeps other textures out of the list.
    const uint32_t targetId = D3D8RecordingAccess::Id(target->stagingTexture);
    std::vector<std::string> steps;
    for (const D3D8Call& c : CallLog(*device).Calls()) {
        if (c.method == "CreateTexture" && !c.args.empty() && c.args.back() == targetId) steps.push_back("target");
        if (c.method == "<hud restore>") steps.push_back("hud");
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"target", "hud"})) << CallLog(*device).ToString();

    Owner owner;
    EXPECT_EQ(display->GetCameraOwnerValue(), 0u);
    display->SetCameraView(&owner, HvVector3(1, 2, 3), HvQuaternion(0, 0, 0, 1));
    EXPECT_EQ(display->GetCameraOwnerValue(), 0xC0FFEEu);
    EXPECT_EQ(display->GetWorldCamera()->localPosition.y, 2.0f);
    hud.calls.clear();
    display->ResetCamera();
    EXPECT_EQ(display->GetCameraOwnerValue(), 0u);
    // Giving up the camera takes the overlay with it. The fake's overlayState is still 3, yet
    // state 3 is no longer reported because the overlay is gone.
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"overlay destroyed"}));
    EXPECT_FALSE(display->IsCameraOverlayInState3());
}

TEST_F(Overlays, LeavingTheGameRemakesTheHudObjects)
{
    FakeHud hud;
    // The kind sits in the top byte of the state: 6 becomes 0x06000000.
    auto state = [](uint32_t level3) { return HvInt::Create(int32_t(level3 << 24)); };
    display->AddMessageLine(u"kept", HvColor::Yellow);
    // A null message must be accepted and change nothing.
    display->OnStateChanging(nullptr);
    HvGameMessage* same = HvGameMessage::Create(38);
    // The next state goes in first and the previous one second. Here both are 6, so the game is
    // not being left and the HUD objects stay as they are.
    same->AddParam(state(6));
    same->AddParam(state(6));
    display->OnStateChanging(same);
    // The handler is called directly and not through the router, so the test still holds the
    // reference and releases it itself.
    same->Release();
    EXPECT_TRUE(hud.calls.empty());
    EXPECT_EQ(hud.messages, (std::vector<std::string>{"kept"}));
    // The line went to the HUD's log when it was added, so the display's own list is empty.
    EXPECT_EQ(display->GetMessageLineCount(), 0);
    HvGameMessage* leave = HvGameMessage::Create(38);
    leave->AddParam(state(7));
    leave->AddParam(state(6));
    display->OnStateChanging(leave);
    leave->Release();
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"recreate"}));
    EXPECT_FALSE(display->IsHudEnabled());
    // The transient reset empties the log at once.
    hud.calls.clear();
    display->OnGameCleared(nullptr);
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"clear log"}));
}

// The scene's quad draws through the interface camera at the end of a frame:
// the warning sign after the statistics pages, while a budget is exceeded.
// Message 38 by its kinds (the top bytes: next first, previous second):
// leaving the game's kind 6 remakes the HUD objects and drops the
// leaderboard; kind 7 alone switches the HUD off. The transient reset (125)
// drops the leaderboard and empties the log whatever the state.
TEST_F(Overlays, StateChangesRemakeTheHudOnlyLeavingTheGame)
{
    FakeHud hud;
    queries.multiplayer = true;
    auto kind = [](uint32_t level3) { return HvInt::Create(int32_t(level3 << 24)); };
    // The cases run in order on one display, so the HUD's on or off state carries over: 6 to 7
    // turns it off, and 6 to 3 right after must turn it on again. clockKept is read only where the
    // HUD is enabled, since otherwise nothing is drawn to show it.
    struct Case {
        uint32_t previous, next;
        bool remade, enabled, clockKept;
    } cases[] = {
        {6, 6, false, true, true}, {6, 7, true, false, false}, {6, 3, true, true, false},
        {3, 7, false, false, true}, {7, 6, false, true, true},  {5, 6, false, true, true},
    };
    for (const Case& c : cases) {
        // Sent again for each case, because leaving kind 6 drops the leaderboard.
        Post(OrlDisplayMgr::kMsgClock, HvBool::Create(true));
        hud.calls.clear();
        HvGameMessage* m = HvGameMessage::Create(38);
        m->AddParam(kind(c.next));
        m->AddParam(kind(c.previous));
        display->OnStateChanging(m);
        m->Release();
        const std::string what = std::to_string(c.previous) + " to " + std::to_string(c.next);
        EXPECT_EQ(std::count(hud.calls.begin(), hud.calls.end(), "recreate"), c.remade ? 1 : 0) << what;
        EXPECT_EQ(display->IsHudEnabled(), c.enabled) << what;
        hud.calls.clear();
        Frame();
        // A HUD that is off draws nothing, so there is no first step to compare.
        if (!c.enabled) {
            EXPECT_TRUE(hud.calls.empty()) << what;
            continue;
        }
        ASSERT_FALSE(hud.calls.empty()) << what;
        EXPECT_EQ(hud.calls.front(), c.clockKept ? "clock" : "log") << what;
    }
    Post(OrlDisplayMgr::kMsgClock, HvBool::Create(true));
    Post(125);
    // The reset itself notes "clear log", which would otherwise stand at the front of the list.
    hud.calls.clear();
    Frame();
    ASSERT_FALSE(hud.calls.empty());
    EXPECT_EQ(hud.calls.front(), "log") << "the reset drops the leaderboard";
}

TEST_F(Overlays, TheWarningSignIsDrawnAtTheEndOfAFrameOverBudget)
{
    // The pages are on because the sign is drawn with them. Their texts go to the fake output,
    // which issues no draw calls, so the primitives counted below are the sign's.
    device->statisticsVisible = true;
    device->menuBudget = true;
    device->showFrameRate = false;
    auto draws = [&] {
        size_t n = 0;
        for (const D3D8Call& c : CallLog(*device).Calls())
            if (c.method == "DrawIndexedPrimitive" || c.method == "DrawPrimitive") ++n;
        return n;
    };
    display->BeginFrame();
    // Cleared between the two halves of the frame, so that only what EndFrame draws is counted.
    CallLog(*device).Clear();
    display->EndFrame();
    EXPECT_EQ(draws(), 0u) << "within every budget";

    display->BeginFrame();
    // Added after BeginFrame, so that it belongs to this frame; 60 is enough to take that
    // statistic over its budget.
    device->AddStatisticTo(4, 0, 60);
    CallLog(*device).Clear();
    display->EndFrame();
    EXPECT_EQ(draws(), 1u) << CallLog(*device).ToString();
    const auto& calls = CallLog(*device).Calls();
    // Both start at 0, so a frame without a Present fails the comparison below.
    size_t draw = 0, present = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].method == "DrawIndexedPrimitive") draw = i;
        if (calls[i].method == "Present") present = i;
    }
    EXPECT_LT(draw, present);
    EXPECT_EQ(device->OverlayCamera(), display->GetOverlayCamera());
}
