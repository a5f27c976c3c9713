#include "GameTestEnvironment.h"

#include "framework/HvTypedValue.h"
#include "framework/HvGameMessageMgr.h"
#include "display/OrlDisplayMgr.h"
#include "ui/hud/HudElements.h"
#include "ui/hud/HudMessageLog.h"
#include "render/device/HvRenderDevice.h"
#include "render/device/HvTextOutput.h"
#include "framework/HvGameStateMgr.h"
#include "foundation/HvConsole.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "ui/OrlInputMgr.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds the parameters in the order player, channel, text, kind. Player, channel and kind are all
// HvChar, so swapping two of them would still compile and would show up merely as a wrong sender,
// channel or colour.
void PostLine(int8_t player, int8_t channel, const char16_t* text, int8_t kind)
{
    HvGameMessage* msg = HvGameMessage::Create(89);
    msg->AddParam(HvChar::Create(player));
    msg->AddParam(HvChar::Create(channel));
    msg->AddParam(HvUIStr::Create(text));
    msg->AddParam(HvChar::Create(kind));
    HvGameMgr::PostToSelf(msg);
}

TEST(HvUIMgrTest, LineLogKeepsTheNewestTwentyNewestFirst)
{
    // The 21 posts run from "line A" to "line U" (u'A' + 20). With room for 20, "line A" drops
    // out, so index 0 holds "line U", index 19 holds "line B", and index 20 is past the end and
    // makes GetLine return false.
    TheGame();
    OrlUIMgr* ui = OrlUIMgr::Existing();
    HvGameMgr::PostToSelf(HvGameMessage::Create(125)); // clears the log
    EXPECT_EQ(ui->CountLines(), 0);
    for (int i = 0; i < 21; ++i) {
        std::u16string text = u"line " + std::u16string(1, char16_t(u'A' + i));
        PostLine(5, 1, text.c_str(), 0);
    }
    EXPECT_EQ(ui->CountLines(), 20);
    HvWString sender, text;
    int8_t channel = 0, kind = 0;
    ASSERT_TRUE(ui->GetLine(0, sender, text, channel, kind));
    EXPECT_EQ(std::u16string(text.GetBuffer()), u"line U");
    ASSERT_TRUE(ui->GetLine(19, sender, text, channel, kind));
    EXPECT_EQ(std::u16string(text.GetBuffer()), u"line B");
    EXPECT_EQ(channel, 1);
    EXPECT_FALSE(ui->GetLine(20, sender, text, channel, kind));
    EXPECT_EQ(sender.Length(), 0) << "player 5 is not known to the network manager";
}

TEST(HvUIMgrTest, LineKindsChooseColourAndNamePrefix)
{
    TheGame();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    // One posted line and what the HUD must show for it: kind picks the colour, while player and
    // kind together decide whether a name goes before the text.
    struct Row {
        int8_t player;
        int8_t kind;
        HvColor color;
        const char16_t* shown;
    } rows[] = {{3, 0, HvColor::Red, u"hi"},    // a notice: no name
                {3, 2, HvColor::Green, u"hi"},  // a speaker without a name: no ": "
                {0, 1, HvColor::Blue, u"defPlayr: hi"}, // the group-3 player, here the local one: his name
                {3, 7, HvColor::Yellow, u"hi"}};
    // The display's lines go to the HUD's message log.
    ASSERT_NE(HudElements::Game(), nullptr);
    const HudMessageLog& log = *HudElements::Game()->GetMessageLog();
    // The display manager's own count is zero although it is the way to the log, so the rows below
    // have to be looked up in the HUD's log.
    EXPECT_EQ(display->GetMessageLineCount(), 0);
    for (const Row& r : rows) {
        PostLine(r.player, 0, u"hi", r.kind);
        ASSERT_GT(log.GetLineCount(), 0);
        // This log runs the other way from the UI manager's: a new line is appended, so the newest
        // is at count - 1, not at index 0.
        const int32_t last = log.GetLineCount() - 1;
        EXPECT_EQ(std::u16string(log.GetLine(last).GetBuffer()), r.shown) << int(r.kind);
        EXPECT_EQ(log.GetColour(last), r.color) << int(r.kind);
    }
}

// A line from another player of the game (a lobby's chat) starts with his
// name as his user record holds it.
TEST(HvUIMgrTest, AnotherPlayersLineStartsWithHisUserName)
{
    TheGame();
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    ASSERT_NE(net, nullptr);
    OrlPlayerInfo* info = OrlPlayerInfo::CreateReset();
    // The same id, 6, has to appear in the record, in the first parameter of message 137 and in
    // the posted line; it is what ties the line to the name "Joiner".
    info->systemID = 6;
    info->username = "Joiner";
    HvGameMessage* joined = HvGameMessage::Create(137);
    joined->AddParam(HvChar::Create(6));
    joined->AddParam(HvUChar::Create(uint8_t{2}));
    joined->AddParam(HvUChar::Create(uint8_t{3}));
    joined->AddParam(info);
    joined->AddParam(HvInt::Create(0));
    // Handing the message straight to the network manager puts the record in place before the line
    // is posted. The message never goes through PostToSelf, so the reference from Create is
    // released here.
    net->OnUserMessage(joined);
    joined->Release();
    ASSERT_NE(net->FindPlayerInfo(6), nullptr);
    PostLine(6, 0, u"hello", 1);
    const HudMessageLog& log = *HudElements::Game()->GetMessageLog();
    ASSERT_GT(log.GetLineCount(), 0);
    EXPECT_EQ(std::u16string(log.GetLine(log.GetLineCount() - 1).GetBuffer()), u"Joiner: hello");
    HvWString sender, text;
    int8_t channel = 0, kind = 0;
    ASSERT_TRUE(OrlUIMgr::Existing()->GetLine(0, sender, text, channel, kind));
    EXPECT_EQ(std::u16string(sender.GetBuffer()), u"Joiner");
}

TEST(HvUIMgrTest, ShortLineMessageIsRefusedAndCursorIsPosted)
{
    TheGame();
    OrlUIMgr* ui = OrlUIMgr::Existing();
    // Other cases may have left lines in the log, so the check is that the count stays the same,
    // not that it is zero.
    const int32_t before = ui->CountLines();
    HvGameMessage* shortLine = HvGameMessage::Create(103);
    shortLine->AddParam(HvChar::Create(1));
    HvGameMgr::PostToSelf(shortLine);
    EXPECT_EQ(ui->CountLines(), before);

    MessageRecorder rec;
    // Listening has to begin before the cursor moves, or its message 168 would go unrecorded. The
    // message carries x first, then y.
    rec.Listen({168});
    ui->SetCursorPosition(10, 20);
    ASSERT_EQ(rec.Ids(), std::vector<uint16_t>{168});
    EXPECT_EQ(rec.seen[0].longs, (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(ui->GetCursorX(), 10);
    rec.Stop();
}

// Notes what reaches the device's text drawing.
class TextNotes : public HvTextOutput {
public:
    // The earlier output is read in the initialiser, before Install(this) runs in the body; the
    // other way round, before_ would point at this object and the destructor would leave a dead
    // output installed.
    TextNotes() : before_(Installed()) { Install(this); }
    ~TextNotes() override { Install(before_); }
    void DrawTextAtPixel(float x, float y, const HvColor& colour, const std::u16string& text, float sx,
                         float sy) override
    {
        drawn.push_back({x, y, colour, text, sx, sy});
    }
    float TextWidth(const std::u16string&, float) const override { return 0; }
    float FontHeight(float) const override { return 0; }
    struct Drawn {
        float x, y;
        HvColor colour;
        std::u16string text;
        float sx, sy;
    };
    std::vector<Drawn> drawn;

private:
    // Not owned, just put back by the destructor. Objects of this class must therefore end in the
    // reverse order of their creation, as locals do.
    HvTextOutput* before_;
};

TEST(HvUIMgrTest, DrawTextGoesToTheDeviceInTheRedLineColour)
{
    TheGame();
    OrlUIMgr* ui = OrlUIMgr::Existing();
    ASSERT_NE(HvRenderDevice::Get(), nullptr);
    // As a local it also uninstalls itself when an ASSERT leaves the case early.
    TextNotes notes;
    ui->DrawText(12, 34, HvWString(u"status"));
    ui->DrawText(0, 0, HvWString());
    ASSERT_EQ(notes.drawn.size(), 2u);
    EXPECT_EQ(notes.drawn[0].x, 12.0f);
    EXPECT_EQ(notes.drawn[0].y, 34.0f);
    EXPECT_EQ(notes.drawn[0].colour, HvColor::Red);
    EXPECT_EQ(notes.drawn[0].text, u"status");
    EXPECT_EQ(notes.drawn[0].sx, 1.0f) << "the font's own size";
    EXPECT_EQ(notes.drawn[1].text, u"") << "an empty text is drawn as empty";
}

} // namespace

namespace {

// Flushes after posting, so the message's effect can be checked as soon as this returns. An empty
// list sends a message without parameters, as for 191.
void SendToSelf(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* msg = HvGameMessage::Create(id);
    for (HvObject* p : params) msg->AddParam(p);
    HvGameMgr::PostToSelf(msg);
    FlushMessages();
}

// The game opens on the main menu; each frame draws the cursor, except
// under state flag 0x20, while drawing is off (170) or the cursor hidden;
// 191 draws one frame more.
TEST(OrlUIMgrFrameTest, FramesDrawTheCursorUnlessDrawingIsOffOrTheStateHidesIt)
{
    TheGame();
    OrlUIMgr* ui = OrlUIMgr::Existing();
    ASSERT_NE(ui->GetRootContainer(), nullptr);
    EXPECT_TRUE(ui->GetRootContainer()->IsScreenOpen(HvWString("MAIN")));
    const HvUISurface* cursor = ui->GetCursorMesh();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->texture, u"arrow.hvb");
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    const bool hidden = state->HasFlags(OrlUIMgr::kStateNoCursor);
    state->SetFlags(OrlUIMgr::kStateNoCursor, false);

    // The counter keeps running for the life of the cursor, so the checks compare differences.
    uint32_t before = cursor->draws;
    ui->Update();
    EXPECT_EQ(cursor->draws, before + 1);
    SendToSelf(191, {});
    EXPECT_EQ(cursor->draws, before + 2) << "191 draws an extra frame";

    SendToSelf(170, {HvBool::Create(false)});
    EXPECT_FALSE(ui->IsDrawingOn());
    before = cursor->draws;
    ui->Update();
    SendToSelf(191, {});
    EXPECT_EQ(cursor->draws, before) << "nothing is drawn while drawing is off";
    // Drawing has to be on again before the next checks, otherwise they would pass for the wrong
    // reason. Switching it on draws no frame by itself, so the earlier value of before still holds
    // until the last Update, which adds one.
    SendToSelf(170, {HvBool::Create(true)});

    state->SetFlags(OrlUIMgr::kStateNoCursor, true);
    ui->Update();
    EXPECT_EQ(cursor->draws, before) << "flag 0x20 hides the cursor";
    state->SetFlags(OrlUIMgr::kStateNoCursor, false);
    ui->SetCursorShown(false);
    ui->Update();
    EXPECT_EQ(cursor->draws, before);
    ui->SetCursorShown(true);
    ui->Update();
    EXPECT_EQ(cursor->draws, before + 1);
    state->SetFlags(OrlUIMgr::kStateNoCursor, hidden);
}


// The game opens on the main menu with the keyboard focus on its first button.
TEST(OrlUIMgrFrameTest, TheMainMenuOpensWithTheFocusOnItsFirstButton)
{
    TheGame();
    OrlRootContainer* root = OrlUIMgr::Existing()->GetRootContainer();
    ASSERT_NE(root, nullptr);
    HvComponent* main = root->FindComponent("MAIN");
    ASSERT_NE(main, nullptr);
    // Other cases share this game and move the focus: open the menu afresh.
    root->CloseAll();
    auto* box = main->AsContainer();
    ASSERT_NE(box, nullptr);
    // Clears any focus left on the menu, so that the focus found below must have been set by
    // opening the screen.
    box->SetFocus(nullptr);
    OpenScreen(*root, u"MAIN");
    ASSERT_TRUE(root->IsScreenOpen(HvWString("MAIN")));
    ASSERT_NE(main->GetFocus(), nullptr);
    EXPECT_EQ(main->GetFocus()->name, u"TRAINING");
}

// While a mission is played the mouse turns the soldier: no cursor, unless
// the input manager stops recentring the mouse; in the menus it is drawn.
TEST(OrlUIMgrFrameTest, TheCursorIsHiddenWhileTheMouseLooksAround)
{
    TheGame();
    OrlUIMgr* ui = OrlUIMgr::Existing();
    OrlInputMgr* input = OrlInputMgr::Existing();
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    ASSERT_NE(input, nullptr);
    const uint32_t was = state->GetCurrentState();
    const bool recentre = input->GetRecentre();
    // Other cases share this game: the cursor is shown and nothing else hides it.
    const bool shown = ui->IsCursorShown();
    const bool noCursor = state->HasFlags(OrlUIMgr::kStateNoCursor);
    // With drawing off no row would draw a cursor, and the row that expects 0 would prove nothing.
    ASSERT_TRUE(ui->IsDrawingOn());
    ui->SetCursorShown(true);
    state->SetFlags(OrlUIMgr::kStateNoCursor, false);
    struct Row {
        const char* what;
        uint32_t state;
        bool recentre;
        uint32_t draws;
    };
    // The two playing rows share one state word and differ in recentring alone, which shows that
    // it decides there. The last row recentres too but differs in the state's top byte, and the
    // cursor is back.
    const Row rows[] = {
        {"menus", 0x03010000, true, 1},
        {"playing, mouse look", 0x06011A00, true, 0},
        {"playing, mouse free", 0x06011A00, false, 1},
        {"mission end", 0x07011A00, true, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        state->SetState(r.state);
        input->SetRecentre(r.recentre);
        const uint32_t before = ui->GetCursorMesh()->draws;
        ui->Update();
        EXPECT_EQ(ui->GetCursorMesh()->draws - before, r.draws);
    }
    input->SetRecentre(recentre);
    state->SetState(was);
    state->SetFlags(OrlUIMgr::kStateNoCursor, noCursor);
    ui->SetCursorShown(shown);
}

} // namespace

namespace {

// 175 runs its text as one console line, but not in a multiplayer game
// (mode 2 host, 3 client); an empty text runs nothing.
TEST(OrlUIMgrFrameTest, ConsoleLineMessageRunsTheLine)
{
    TheGame();
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    ASSERT_NE(rules, nullptr);
    const uint32_t was = state->GetCurrentState();
    const bool before = rules->GetFlag(OrlRulesMgr::kShadow);
    const auto line = [](const char16_t* text) {
        SendToSelf(175, {HvUIStr::Create(text)});
        FlushMessages(); // the line's own message (32) goes at the next step
    };
    for (uint32_t mode : {2u, 3u}) {
        // Replaces bits 16 to 23, where the mode sits, and keeps the rest: 0x03010000 with mode 2
        // becomes 0x03020000.
        EnterState((was & 0xFF00FFFFu) | mode << 16);
        ASSERT_EQ(state->GetCurrentLevel2(), mode);
        line(u"shadow");
        EXPECT_EQ(rules->GetFlag(OrlRulesMgr::kShadow), before) << "mode " << mode;
    }
    EnterState((was & 0xFF00FFFFu) | 1u << 16);
    ASSERT_EQ(state->GetCurrentLevel2(), 1u);
    // "shadow" is a toggle: the first line flips the flag, the empty one leaves it flipped, and
    // the second flips it back, so the shared rules end as they began.
    line(u"shadow");
    EXPECT_NE(rules->GetFlag(OrlRulesMgr::kShadow), before);
    line(u"");
    EXPECT_NE(rules->GetFlag(OrlRulesMgr::kShadow), before);
    line(u"shadow");
    EXPECT_EQ(rules->GetFlag(OrlRulesMgr::kShadow), before);
    EnterState(was);
}

} // namespace

namespace {

// Calls the console directly, without the message 175 used in the case above.
void Line(const char* text) { HvConsole::GetInstance()->ExecuteLine(false, text); }

// The console's display and UI switches on the game's device and root.
TEST(OrlUIConsoleGameTest, SwitchesToggleTheDeviceAndTheTree)
{
    TheGame();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    ASSERT_NE(display->GetDevice(), nullptr);
    // A reference, so the checks see the device as it is after each command, while perf, rate and
    // mask are copies of the earlier values.
    auto& device = *display->GetDevice();
    const bool perf = device.statisticsVisible;
    Line("ToggleShowPerfCounters");
    EXPECT_NE(device.statisticsVisible, perf);
    Line("perf");
    EXPECT_EQ(device.statisticsVisible, perf) << "one switch under two names";
    const bool rate = device.showFrameRate;
    Line("ToggleShowFrameRate");
    EXPECT_NE(device.showFrameRate, rate);
    Line("ToggleShowFrameRate");
    EXPECT_EQ(device.showFrameRate, rate);
    const uint32_t mask = device.pageMask;
    Line("ToggleShowTextureMemoryStats");
    // The exclusive or leaves just the bits that changed, so 32 means that this one page bit
    // flipped and the others stayed.
    EXPECT_EQ(device.pageMask ^ mask, 32u);
    Line("ToggleShowTextureMemoryStats");
    EXPECT_EQ(device.pageMask, mask);

    OrlRootContainer* root = OrlUIMgr::Existing()->GetRootContainer();
    ASSERT_NE(root, nullptr);
    const uint8_t shown = root->shown;
    Line("ToggleUI");
    EXPECT_NE(root->shown, shown);
    Line("ToggleUI");
    EXPECT_EQ(root->shown, shown);
}


// While delivery is deferred the cheat's message waits: the flag and the
// printed state are the old ones until the deferral ends.
// The deferral's switch reaches the router past its own queue.
void Defer(bool on)
{
    HvGameMessage* m = HvGameMessage::Create(HvGameMessageMgr::kMsgDeferral);
    m->AddParam(HvBool::Create(on));
    HvGameMessageMgr::Existing()->DeliverLocal(m);
    m->Release();
}

TEST(OrlUIConsoleGameTest, ShadowWhileDeliveryIsDeferredPrintsTheOldState)
{
    TheGame();
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    HvConsole* console = HvConsole::GetInstance();
    const bool before = rules->GetFlag(OrlRulesMgr::kShadow);
    const bool scrolling = console->IsScrollbackEnabled();
    // Must be on before the command runs, or its printed line would not be kept for the check
    // below.
    console->EnableScrollback();
    Defer(true);
    Line("shadow");
    EXPECT_EQ(rules->GetFlag(OrlRulesMgr::kShadow), before) << "the message waits";
    ASSERT_GT(console->GetScrollbackCount(), 0);
    // With the flag off beforehand the console prints "shadow Off", although the waiting message
    // will turn it on.
    EXPECT_STREQ(console->GetScrollbackLine(0), before ? "shadow On" : "shadow Off");
    Defer(false);
    FlushMessages();
    EXPECT_NE(rules->GetFlag(OrlRulesMgr::kShadow), before) << "and is delivered once the deferral ends";
    Line("shadow");
    FlushMessages();
    EXPECT_EQ(rules->GetFlag(OrlRulesMgr::kShadow), before);
    // Turns the scrollback off again only if this case turned it on.
    if (!scrolling) console->DisableScrollback();
}

} // namespace
