// The game root's screen navigation: one table of (state, screen stack,
// message) -> what is posted, what the screens are handed, the stack after.
// The router records every post and then delivers it as the real one does,
// so the root's own navigation messages (181, 182, 183) act at once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include "../../multiplayer/tests/RulesTestEnv.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageHandler.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/game/OrlRootHooks.h"
#include "ui/components/HvTextComponent.h"

namespace navtest {

// The list every Screen writes its notes to. SetUp points it at the fixture's own vector and
// TearDown sets it back to null, so a screen handed a message outside a test drops the note
// instead of writing to a destroyed vector.
std::vector<std::string>* g_handed = nullptr;

// Renders one parameter with a type prefix, so an expectation checks the type as well as the
// value: an HvLong of 101 gives "l101", an HvFloat of 0 gives "f0". Those two types are handled
// here, and other non-null ones go to ShowParam.
std::string P(const HvObject* p)
{
    if (!p) return "null";
    if (p->GetTypeId() == HvFloat::kTypeId) {
        std::ostringstream out;
        out << "f" << p->AsFloat();
        return out.str();
    }
    if (p->GetTypeId() == HvLong::kTypeId) return "l" + std::to_string(p->AsLong());
    return ShowParam(p);
}

// Each 16-bit character is cut down to one byte, so the result is faithful for ASCII text.
// Expected and actual strings pass through different conversions, so a text beyond ASCII would not
// compare reliably.
std::string Text(uint32_t id)
{
    std::string out;
    const HvWString t = HvStrMgr::Get()->GetText(id);
    for (const char16_t* c = t.GetBuffer(); *c; ++c) out += static_cast<char>(*c);
    return out;
}

// Gives "id(p p p)" with single spaces, for example "171(true)", or "52()" for a message without
// parameters. The posts in kCases are written in this form and compared as whole strings, so a
// change of format here breaks every one of them.
std::string Show(HvGameMessage* m)
{
    std::string out = std::to_string(m->GetId()) + "(";
    for (int32_t i = 0; i < m->GetParamCount(); ++i) out += (i ? " " : "") + P(m->GetParam(i));
    return out + ")";
}

// "#hhhhhhhh" in an expectation stands for the text of that string id.
std::string Resolve(std::string s)
{
    // Each pass replaces nine characters, the '#' and its eight hex digits, so two ids may stand
    // side by side as in "#02600088#02600072". The search starts again from the front after each
    // replacement, so a text put in must hold no '#' of its own.
    for (size_t at = s.find('#'); at != std::string::npos; at = s.find('#')) {
        const uint32_t id = static_cast<uint32_t>(std::stoul(s.substr(at + 1, 8), nullptr, 16));
        s.replace(at, 9, Text(id));
    }
    return s;
}

// A screen that notes every message handed to it as "NAME:id params".
class Screen : public HvContainer {
public:
    // Takes the message without passing it to the base class, so it ends here: a 189 handed to
    // OPTIONS is noted as "OPTIONS:189" and the stack stays as it was. That lets the rows check
    // who received a message apart from what a real screen would do with it.
    void HandleGameMessage(HvGameMessage* m) override
    {
        std::string s;
        for (const char16_t* c = name.GetBuffer(); *c; ++c) s += static_cast<char>(*c);
        s += ":" + std::to_string(m->GetId());
        for (int32_t i = 0; i < m->GetParamCount(); ++i) s += " " + P(m->GetParam(i));
        if (g_handed) g_handed->push_back(s);
    }
};

// Stands in as the published message manager for as long as it lives. Posts made by the root are
// noted as text at the moment of posting, so the record doesn't depend on the message living on
// after its delivery.
class DeliveringRouter : public HvGameMessageMgr {
public:
    DeliveringRouter() : HvGameMessageMgr(515)
    {
        // The manager published so far has to be read before Publish replaces it, because the
        // destructor puts this one back.
        was_ = Existing();
        Publish(this);
        Initialize();
    }
    ~DeliveringRouter() override { Publish(was_); }
    // Notes the message before passing it on, so a post made while this one is being delivered
    // comes after it in the record. Navigation messages 181 to 183 are passed on as well but not
    // noted; their effect is checked through the screen stack. A null message is dropped.
    void Post(HvGameMessage* m, bool flush) override
    {
        if (!m) return;
        if (m->GetId() < 181 || m->GetId() > 183) {
            sent.push_back(Show(m));
            to.push_back(m->GetRecipients());
        }
        HvGameMessageMgr::Post(m, flush);
    }
    std::vector<std::string> sent;
    // The recipient mask of each noted message, one bit per player, filled together with sent, so
    // that to[i] belongs to sent[i].
    std::vector<uint64_t> to;

private:
    HvGameMessageMgr* was_;
};

// Test double for the calls the root makes outward. The setters write to one log, so their
// relative order is checked too. SetPlayMode logs the mode but leaves playMode alone: what the
// root reads back is what the row has set.
struct Hooks : IOrlRootHooks {
    int32_t GetPlayMode() const override { return playMode; }
    void SetPlayMode(int32_t m) override { log.push_back("mode " + std::to_string(m)); }
    void ClearTraining() override { log.push_back("training off"); }
    void SetInterfaceSize(int32_t w, int32_t h) override
    {
        log.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    bool CanSaveCampaign() const override { return campaign; }
    void SetChatTeamOnly(bool on) override { log.push_back(on ? "team on" : "team off"); }
    void SetLoadingMayRelease(bool on) override { log.push_back(on ? "release on" : "release off"); }
    int32_t playMode = 0;
    bool campaign = false;
    std::vector<std::string> log;
};

// The fixture builds one Screen per name, and the table test goes through the same list to compare
// visibility with the stack. A screen used in a new row has to be added here first.
const char* const kScreens[] = {"MAIN",          "OPTIONS",        "SAVE_MENU",          "DIALOG_QUIT",
                                "COMMAND_MODE",  "ACTION_MENU",    "ACTION_INFO",        "SINGLE_BRIEFING",
                                "MPAFTER_ACTION", "MULTI_PREGAME", "MULTI_SERVER_SETUP", "AFTER_ACTION",
                                "SHELL_MENU",    "SHELL_MENU2",    "SHELL_MENU3",        "CLIENT_JOIN",
                                "CONSOLE",       "CHATBAR",        "LOADING",            "REPLAY"};

using Params = std::function<std::vector<HvObject*>()>;

// One row of the navigation table. The state, flags, play mode and open screens are set up first,
// then the message is sent, and the last four lists are compared exactly, so an empty list means
// that nothing of that kind may happen.
struct Case {
    // Becomes part of the test's name as well, so it has to stay unique after its punctuation has
    // been replaced by underscores.
    const char* what;
    uint32_t state;
    uint32_t flags;
    int32_t playMode;
    std::vector<const char*> open; // bottom first
    uint16_t id;
    // A function and not a list of objects: the table is built during static initialisation, and
    // the message objects are created when the row runs, fresh for each run.
    Params params;
    std::vector<std::string> posts; // "id(params)", navigation (181-183) left out
    std::vector<std::string> handed;
    std::vector<const char*> stack;
    std::vector<std::string> hooks;
};

// A message with a single bool. For the controls (466, 467, 169, 174 and the macros) false is the
// press and true the release, which the root ignores; for 66 and 67 the same bool tells whether
// the save or load worked. The value is captured by copy because the lambda outlives this call.
Params Flag(bool on) { return [on] { return std::vector<HvObject*>{B(on)}; }; }

// The top byte moves with the stage of the game: 03 front end, 04 loading, 05 loaded, 06 playing,
// 07 the end. The root asks for the next stage by raising it, so loading at 0x04011A00 posts 37
// with 0x05011A00. The lower bytes are carried along unchanged, and a new constant has to keep
// them for such a row to match.
constexpr uint32_t kPlaying = 0x06011A00, kPlayingMP = 0x06021A00, kFrontEnd = 0x03010000;
constexpr uint32_t kEnd = 0x07011A00, kEndMP = 0x07021A00, kLoading = 0x04011A00, kLoadingMP = 0x04031A00;
// What the menu control posts first in a mission. Its 0 seconds take down the script's pop-up, as
// the time-out test below shows. It has to be defined above kCases, which copies it while being
// initialised in the same order.
const std::string k505Clear = "505(u4294967295 '' f0 false false)";


// Shared by the table test and the single tests: a root with a full set of noting screens, a
// router that delivers, and the logging hooks. The tests drive the root through Send or direct
// calls and then read the posts, the handed notes, the hook log and the stack.
class OrlRootScreensTest : public ::testing::Test {
protected:
    // The note list and the hooks are in place before the handlers are registered, so nothing the
    // root does from then on goes unrecorded. The router was already published when the fixture's
    // members were constructed, which is why a message sent through it reaches this root.
    void SetUp() override
    {
        g_handed = &handed;
        for (const char* n : kScreens) {
            auto* s = new Screen;
            s->name = HvWString(n);
            // The width enters the centring test: on a 640 pixel layout the pop-up's left edge is
            // expected at (640 - 300) / 2 = 170.
            s->width = 300;
            s->height = 100;
            // The root enables or disables this child when the menu opens, so the screen needs one
            // of that name for the campaign test to look at.
            if (std::string(n) == "SHELL_MENU3") {
                auto* save = new HvComponent;
                save->name = HvWString("SAVE_CAMPAIGN");
                s->AddChild(save);
            }
            // The pop-up's text goes into these lines by name. They have to be HvTextComponent
            // objects, since the test casts them to that type without a check.
            if (std::string(n) == "ACTION_INFO") {
                for (const char* line : {"TEXT1", "TEXT2", "TEXT3"}) {
                    auto* t = new HvTextComponent;
                    t->name = HvWString(line);
                    s->AddChild(t);
                }
            }
            root.AddChild(s);
        }
        OrlRootContainer::InstallHooks(&hooks);
        OrlOptions* options = env.state->GetOptions();
        // Entry 0 answers message 479, entry 1 answers 480 and entry 2 answers 481. The second
        // value picks the audience: "Go" with 0 goes to everyone, "Hold" with 1 to the team. The
        // entry without text must lead to no post.
        options->chatMessages[0] = {HvWString(u"Go"), 0};
        options->chatMessages[1] = {HvWString(u"Hold"), 1};
        options->chatMessages[2] = {HvWString(u""), 0};
        root.RegisterHandlers();
    }
    // Handlers come off while the root and the router still exist. The hooks and the note list are
    // members of this fixture, so the pointers to them are taken back before it is destroyed.
    void TearDown() override
    {
        root.UnregisterHandlers();
        OrlRootContainer::InstallHooks(nullptr);
        // Clears all 32 flag bits, so the 0x20 set by a client-join row doesn't stay behind for
        // whatever runs next.
        env.state->SetFlags(0xFFFFFFFFu, false);
        g_handed = nullptr;
    }
    // The explicit vector picks the other overload; handing the names on as they are would call
    // this one again without end.
    void Open(std::initializer_list<const char*> names) { Open(std::vector<const char*>(names)); }
    // Hands each 181 straight to the root instead of posting it, one screen after another, so the
    // first name ends up at the bottom of the stack. The opener is left empty and the last
    // parameter false, as for a screen the game itself asks for.
    void Open(const std::vector<const char*>& names)
    {
        for (const char* n : names) {
            HvGameMessage* m = HvGameMessage::Create(181);
            m->AddParam(HvUIStr::Create(u""));
            m->AddParam(HvUIStr::Create(HvWString(n)));
            m->AddParam(HvBool::Create(false));
            root.HandleGameMessage(m);
            m->Release();
        }
    }
    // Posts through the base class by its qualified name, which bypasses the recording override:
    // the test's own message is delivered but doesn't show up among the root's posts. Player 0 is
    // the local player, so the message comes back to this peer.
    void Send(uint16_t id, const std::vector<HvObject*>& params)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        m->SetRecipient(0);
        router.HvGameMessageMgr::Post(m, false);
        m->Release();
    }
    // Hands over the record and leaves it empty, so each call returns what was posted since the
    // last one. The recipient masks are cleared along with it to keep the two lists paired; a test
    // that needs them has to copy router.to first.
    std::vector<std::string> Posts()
    {
        std::vector<std::string> out;
        out.swap(router.sent);
        router.to.clear();
        return out;
    }
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        for (HvComponent* c : root.ScreenStack()) {
            std::string s;
            for (const char16_t* ch = c->name.GetBuffer(); *ch; ++ch) s += static_cast<char>(*ch);
            out.push_back(s);
        }
        return out;
    }
    HvComponent* Find(const char* n) const { return root.FindComponent(n); }

    // The order of these members matters. The router is constructed after env and destroyed before
    // it, so it takes over the manager published at that point and puts it back while env still
    // exists. The root comes last and is therefore the first to go.
    RulesEnv env;
    DeliveringRouter router;
    Hooks hooks;
    std::vector<std::string> handed;
    OrlRootContainer root;
};

// Adds the parameter to the shared fixture in a class of its own, so the plain tests can use the
// base without having one.
class OrlRootNavigationTest : public OrlRootScreensTest, public ::testing::WithParamInterface<Case> {};

// Runs one row of kCases. State, flags and play mode are set before the screens open, so the root
// already sees the row's situation at that point.
TEST_P(OrlRootNavigationTest, MessageGivesPostsAndStack)
{
    const Case& c = GetParam();
    env.state->SetState(c.state);
    env.state->SetFlags(c.flags, true);
    hooks.playMode = c.playMode;
    Open(c.open);
    // Drops what opening the screens has caused, leaving the effects of the one message under
    // test. The hook log is not cleared, so a hook called while the screens open would fail the
    // row.
    router.sent.clear();
    handed.clear();
    Send(c.id, c.params());
    std::vector<std::string> posts;
    // Done here and not in the table, because the lookup needs the string manager and the table is
    // built before main runs.
    for (const std::string& p : c.posts) posts.push_back(Resolve(p));
    EXPECT_EQ(Posts(), posts);
    EXPECT_EQ(handed, c.handed);
    EXPECT_EQ(Stack(), std::vector<std::string>(c.stack.begin(), c.stack.end()));
    EXPECT_EQ(hooks.log, c.hooks);
    // Every screen off the stack is hidden, every one on it shown.
    for (const char* n : kScreens)
        EXPECT_EQ(Find(n)->IsVisible(), root.IsScreenOpen(HvWString(n))) << n;
}

// Each row is traced like "menu: the action menu opens": playing, no screen open, 466 with false;
// the root posts the clearing 505 and then 506(false), hands nothing to a screen and leaves
// ACTION_MENU on the stack. From COMMAND_MODE the same menu opens without the 506. In the rows for
// 39 the state equals the message's first value, the second being the state before. Flag 0x20
// marks the client-join start: chat stays shut, and playing ends on CLIENT_JOIN instead of an
// empty stack.
const Case kCases[] = {
    // The menu control in a mission.
    {"menu: OPTIONS at the bottom takes it as back", kPlaying, 0, 0, {"OPTIONS"}, 466, Flag(false),
     {k505Clear}, {"OPTIONS:189"}, {"OPTIONS"}, {}},
    {"menu: back goes to the top screen over OPTIONS", kPlaying, 0, 0, {"OPTIONS", "DIALOG_QUIT"}, 466,
     Flag(false), {k505Clear}, {"DIALOG_QUIT:189"}, {"OPTIONS", "DIALOG_QUIT"}, {}},
    {"menu: a dialog at the bottom takes it as back", kPlaying, 0, 0, {"DIALOG_QUIT"}, 466, Flag(false),
     {k505Clear}, {"DIALOG_QUIT:189"}, {"DIALOG_QUIT"}, {}},
    {"menu: command mode closes and the action menu opens", kPlaying, 0, 0, {"COMMAND_MODE"}, 466, Flag(false),
     {k505Clear}, {}, {"ACTION_MENU"}, {}},
    {"menu: the action menu closes", kPlaying, 0, 0, {"ACTION_MENU"}, 466, Flag(false), {k505Clear}, {}, {}, {}},
    {"menu: the action menu opens", kPlaying, 0, 0, {}, 466, Flag(false), {k505Clear, "506(false)"}, {},
     {"ACTION_MENU"}, {}},
    {"menu: over the console the action menu opens", kPlaying, 0, 0, {"CONSOLE"}, 466, Flag(false),
     {k505Clear, "506(false)"}, {}, {"CONSOLE", "ACTION_MENU"}, {}},
    {"menu: its release is ignored", kPlaying, 0, 0, {}, 466, Flag(true), {}, {}, {}, {}},
    {"menu: nothing while loading", kLoading, 0, 0, {"LOADING"}, 466, Flag(false), {}, {}, {"LOADING"}, {}},
    // The menu control in the front end and after a mission.
    {"menu: the front end with no screen opens MAIN", kFrontEnd, 0, 0, {}, 466, Flag(false), {}, {}, {"MAIN"}, {}},
    {"menu: nothing while MAIN is open", kFrontEnd, 0, 0, {"MAIN", "OPTIONS"}, 466, Flag(false), {}, {},
     {"MAIN", "OPTIONS"}, {}},
    {"menu: the briefing toggles SHELL_MENU", kFrontEnd, 0, 0, {"SINGLE_BRIEFING"}, 466, Flag(false), {}, {},
     {"SINGLE_BRIEFING", "SHELL_MENU"}, {}},
    {"menu: the lobby closes SHELL_MENU", kFrontEnd, 0, 0, {"MULTI_PREGAME", "SHELL_MENU"}, 466, Flag(false), {},
     {}, {"MULTI_PREGAME"}, {}},
    {"menu: another screen over the lobby", kFrontEnd, 0, 0, {"MULTI_PREGAME", "OPTIONS"}, 466, Flag(false), {},
     {}, {"MULTI_PREGAME", "OPTIONS"}, {}},
    {"menu: the server setup toggles SHELL_MENU2", kFrontEnd, 0, 0, {"MULTI_SERVER_SETUP"}, 466, Flag(false), {},
     {}, {"MULTI_SERVER_SETUP", "SHELL_MENU2"}, {}},
    {"menu: after the mission SHELL_MENU3 opens", kEnd, 0, 0, {"AFTER_ACTION"}, 466, Flag(false), {}, {},
     {"AFTER_ACTION", "SHELL_MENU3"}, {}},
    {"menu: after the mission SHELL_MENU3 closes", kEnd, 0, 0, {"AFTER_ACTION", "SHELL_MENU3"}, 466, Flag(false),
     {}, {}, {"AFTER_ACTION"}, {}},
    {"menu: a screen over the after-action page", kEnd, 0, 0, {"AFTER_ACTION", "OPTIONS"}, 466, Flag(false), {},
     {}, {"AFTER_ACTION", "OPTIONS"}, {}},
    {"menu: the multiplayer after-action page", kEndMP, 0, 0, {"MPAFTER_ACTION"}, 466, Flag(false), {}, {},
     {"MPAFTER_ACTION", "SHELL_MENU"}, {}},
    {"menu: any other screen takes back", kFrontEnd, 0, 0, {"CLIENT_JOIN", "DIALOG_QUIT"}, 466, Flag(false), {},
     {"CLIENT_JOIN:189"}, {"CLIENT_JOIN", "DIALOG_QUIT"}, {}},
    {"menu: OPTIONS hands back to the top", kFrontEnd, 0, 0, {"OPTIONS", "DIALOG_QUIT"}, 466, Flag(false), {},
     {"DIALOG_QUIT:189"}, {"OPTIONS", "DIALOG_QUIT"}, {}},
    // Command mode.
    {"command mode opens", kPlaying, 0, 0, {}, 467, Flag(false), {"506(false)"}, {}, {"COMMAND_MODE"}, {}},
    {"command mode closes", kPlaying, 0, 0, {"COMMAND_MODE"}, 467, Flag(false), {}, {}, {}, {}},
    {"command mode: not over the action menu", kPlaying, 0, 0, {"ACTION_MENU"}, 467, Flag(false), {}, {},
     {"ACTION_MENU"}, {}},
    {"command mode: not over OPTIONS", kPlaying, 0, 0, {"OPTIONS"}, 467, Flag(false), {}, {}, {"OPTIONS"}, {}},
    {"command mode: only in a mission", kFrontEnd, 0, 0, {}, 467, Flag(false), {}, {}, {}, {}},
    {"command mode: its release is ignored", kPlaying, 0, 0, {}, 467, Flag(true), {}, {}, {}, {}},
    // The console and the chat bar.
    {"console opens", kPlaying, 0, 0, {}, 174, Flag(false), {"171(true)"}, {}, {"CONSOLE"}, {}},
    {"console closes", kPlaying, 0, 0, {"CONSOLE"}, 174, Flag(false), {"171(false)"}, {}, {}, {}},
    {"console: not in a multiplayer game", kPlayingMP, 0, 0, {}, 174, Flag(false), {}, {}, {}, {}},
    {"console: its release is ignored", kPlaying, 0, 0, {}, 174, Flag(true), {}, {}, {}, {}},
    {"chat: nothing in a single-player game", kPlaying, 0, 0, {}, 169, Flag(false), {}, {}, {}, {}},
    {"chat opens", kPlayingMP, 0, 0, {}, 169, Flag(false), {"171(true)"}, {}, {"CHATBAR"}, {}},
    {"chat closes", kPlayingMP, 0, 0, {"CHATBAR"}, 169, Flag(false), {"171(false)"}, {}, {}, {}},
    {"team chat opens", kPlayingMP, 0, 0, {}, 195, Flag(false), {"171(true)"}, {}, {"CHATBAR"}, {"team on"}},
    {"team chat closes", kPlayingMP, 0, 0, {"CHATBAR"}, 195, Flag(false), {"171(false)"}, {}, {}, {"team off"}},
    {"chat: not in the client-join start", kPlayingMP, 0x20, 0, {}, 169, Flag(false), {}, {}, {}, {}},
    // Multiplayer screen requests and the return to the main menu.
    {"98: the lobby", kFrontEnd, 0, 0, {"MAIN"}, 98, [] { return std::vector<HvObject*>{C(0), I(1)}; }, {}, {},
     {"MULTI_PREGAME"}, {}},
    {"98: the client join", kFrontEnd, 0, 0, {"MAIN"}, 98, [] { return std::vector<HvObject*>{C(0), I(2)}; }, {},
     {}, {"CLIENT_JOIN"}, {}},
    {"98: another player's", kFrontEnd, 0, 0, {"MAIN"}, 98, [] { return std::vector<HvObject*>{C(3), I(1)}; }, {},
     {}, {"MAIN"}, {}},
    {"98: an unknown code", kFrontEnd, 0, 0, {"MAIN"}, 98, [] { return std::vector<HvObject*>{C(0), I(7)}; }, {},
     {}, {"MAIN"}, {}},
    {"146: back to the main menu", kFrontEnd, 0, 0, {"OPTIONS", "DIALOG_QUIT"}, 146,
     [] { return std::vector<HvObject*>{HvUInt::Create(0)}; }, {}, {}, {"MAIN"}, {}},
    {"146: another value", kFrontEnd, 0, 0, {"OPTIONS"}, 146,
     [] { return std::vector<HvObject*>{HvUInt::Create(1)}; }, {}, {}, {"OPTIONS"}, {}},
    // UI commands for the top screen.
    {"186: key 181 moves the focus", kFrontEnd, 0, 0, {"MAIN", "OPTIONS"}, 186,
     [] { return std::vector<HvObject*>{HvLong::Create(181), B(false)}; }, {}, {"OPTIONS:184 1 2"},
     {"MAIN", "OPTIONS"}, {}},
    {"186: key 46 moves it the other way", kFrontEnd, 0, 0, {"MAIN"}, 186,
     [] { return std::vector<HvObject*>{HvLong::Create(46), B(false)}; }, {}, {"MAIN:184 1 3"}, {"MAIN"}, {}},
    {"186: key 47", kFrontEnd, 0, 0, {"MAIN"}, 186,
     [] { return std::vector<HvObject*>{HvLong::Create(47), B(false)}; }, {}, {"MAIN:184 1 0"}, {"MAIN"}, {}},
    {"186: key 184", kFrontEnd, 0, 0, {"MAIN"}, 186,
     [] { return std::vector<HvObject*>{HvLong::Create(184), B(false)}; }, {}, {"MAIN:184 1 1"}, {"MAIN"}, {}},
    {"186: any other key as it is", kFrontEnd, 0, 0, {"MAIN"}, 186,
     [] { return std::vector<HvObject*>{HvLong::Create(100), B(false)}; }, {}, {"MAIN:186 l100 false"}, {"MAIN"},
     {}},
    {"186: its release is ignored", kFrontEnd, 0, 0, {"MAIN"}, 186,
     [] { return std::vector<HvObject*>{HvLong::Create(181), B(true)}; }, {}, {}, {"MAIN"}, {}},
    {"186: no visible screen", kFrontEnd, 0, 0, {}, 186,
     [] { return std::vector<HvObject*>{HvLong::Create(181), B(false)}; }, {}, {}, {}, {}},
    {"194: for the top screen", kPlayingMP, 0, 0, {"CHATBAR"}, 194,
     [] { return std::vector<HvObject*>{HvLong::Create(65)}; }, {}, {"CHATBAR:194 l65"}, {"CHATBAR"}, {}},
    // The state changes.
    {"39: the front end", kFrontEnd, 0, 0, {"CONSOLE"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kFrontEnd), HvULong::Create(kEnd)}; }, {}, {}, {"MAIN"},
     {"size 640x480", "mode 0", "training off"}},
    {"39: loading", kLoading, 0, 0, {"MAIN"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kLoading), HvULong::Create(kFrontEnd)}; },
     {"37(ul" + std::to_string(0x05011A00) + ")"}, {}, {"LOADING"},
     {"release off", "release on", "size 640x480"}},
    {"39: loading into the client-join screen", kLoadingMP, 0x20, 0, {}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kLoadingMP), HvULong::Create(kFrontEnd)}; },
     {"37(ul" + std::to_string(0x05031A00) + ")"}, {}, {"LOADING"}, {"release off", "release on"}},
    {"39: a replay loaded", 0x05011A00, 0, 6, {"LOADING"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(0x05011A00), HvULong::Create(kLoading)}; },
     {"52()", "37(ul" + std::to_string(kPlaying) + ")"}, {}, {"LOADING"}, {}},
    {"39: a replay from the after-action page loaded", 0x05011A00, 0, 27, {"LOADING"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(0x05011A00), HvULong::Create(kLoading)}; },
     {"52()", "37(ul" + std::to_string(kPlaying) + ")"}, {}, {"LOADING"}, {}},
    {"39: loaded in another play mode", 0x05011A00, 0, 3, {"LOADING"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(0x05011A00), HvULong::Create(kLoading)}; }, {}, {},
     {"LOADING"}, {}},
    {"39: playing", kPlaying, 0, 0, {"LOADING"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kPlaying), HvULong::Create(0x05011A00)}; },
     {"36(u" + std::to_string(kPlaying) + " true false true false)"}, {}, {}, {}},
    {"39: playing after the client-join start", kPlayingMP, 0x20, 0, {"LOADING"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kPlayingMP), HvULong::Create(0x05021A00)}; },
     {"36(u" + std::to_string(kPlayingMP) + " true false true false)"}, {}, {"CLIENT_JOIN"}, {}},
    {"39: the mission's end", kEnd, 0, 0, {"CONSOLE"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kEnd), HvULong::Create(kPlaying)}; }, {"171(false)"}, {},
     {"AFTER_ACTION"}, {"size 640x480", "training off"}},
    {"39: a replay's end", kEnd, 0, 6, {}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kEnd), HvULong::Create(kPlaying)}; }, {"171(false)"}, {},
     {"REPLAY"}, {"size 640x480", "training off"}},
    {"39: a multiplayer game's end", kEndMP, 0, 0, {"CHATBAR"}, 39,
     [] { return std::vector<HvObject*>{HvULong::Create(kEndMP), HvULong::Create(kPlayingMP)}; }, {"171(false)"},
     {}, {"MPAFTER_ACTION"}, {"size 640x480", "training off"}},
    // Quick save and load results.
    {"66: saved", kPlaying, 0, 0, {}, 66, Flag(true), {"89(c0 c0 \"#026001A8\" c0)"}, {}, {}, {}},
    {"66: not saved", kPlaying, 0, 0, {}, 66, Flag(false), {"89(c0 c0 \"#026001A9\" c0)"}, {}, {},
     {}},
    {"67: loaded", kPlaying, 0, 0, {}, 67, Flag(true), {"89(c0 c0 \"#026001AA\" c0)"}, {}, {}, {}},
    {"67: not loaded", kPlaying, 0, 0, {}, 67, Flag(false), {"89(c0 c0 \"#026001AC\" c0)"}, {}, {},
     {}},
    // Chat macros (the fixture's options: 1 "Go", 2 "Hold" for the team, 3 empty).
    {"macro 1 to everyone", kPlayingMP, 0, 0, {}, 479, Flag(false), {"89(c0 c0 \"Go\" c1)"}, {}, {}, {}},
    {"macro 2 to the team", kPlayingMP, 0, 0, {}, 480, Flag(false), {"89(c0 c1 \"Hold\" c2)"}, {}, {}, {}},
    {"macro 3 is empty", kPlayingMP, 0, 0, {}, 481, Flag(false), {}, {}, {}, {}},
    {"macros: not in a single-player game", kPlaying, 0, 0, {}, 479, Flag(false), {}, {}, {}, {}},
    {"macros: the release is ignored", kPlayingMP, 0, 0, {}, 488, Flag(true), {}, {}, {}, {}},
};


// The pop-up's time-out: seconds x 1000 from the game clock, seconds held to
// 0..3600 (NaN none) so that the product stays in 32 bits; 0 or less closes a
// shown pop-up and leaves a hidden one hidden.
TEST_F(OrlRootScreensTest, ActionInfoTimeOutAndShowing)
{
    struct Row {
        const char* what;
        float seconds;
        bool shownBefore;
        // An absolute time on the game clock, not a duration: 2.5 s from 1000 gives 3500.
        uint32_t timeout; // after the clock's 1000 ms; 0 none
        bool shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The large values show why the seconds are held: 1e9 x 1000 is far beyond 32 bits, while 3600
    // x 1000 + 1000 = 3601000 fits. Infinity ends at the same upper limit, but NaN counts as no
    // time and closes the pop-up.
    const Row rows[] = {
        {"2.5 s", 2.5f, false, 1000 + 2500, true},
        {"0 s closes it", 0.0f, true, 0, false},
        {"0 s leaves it hidden", 0.0f, false, 0, false},
        {"below 0", -4.0f, true, 0, false},
        {"NaN is none", nan, true, 0, false},
        {"held to an hour", 1e9f, false, 1000 + 3600000, true},
        {"infinity held too", std::numeric_limits<float>::infinity(), true, 1000 + 3600000, true},
    };
    env.state->SetState(kPlaying);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A start other than 0 tells a time-out counted from the clock (3500) apart from a bare
        // duration (2500). Clock and stack are set again for every row, so no row depends on the
        // one before.
        HvClock::GetInstance()->gameTimeMs = 1000;
        root.CloseAll();
        if (r.shownBefore) Open({"ACTION_INFO"});
        Send(505, {HvUInt::Create(0xFFFFFFFFu), S("Halt"), HvFloat::Create(r.seconds), B(false), B(false)});
        EXPECT_EQ(root.GetInfoTimeout(), r.timeout);
        EXPECT_EQ(Find("ACTION_INFO")->IsVisible(), r.shown);
        EXPECT_EQ(root.IsScreenOpen(HvWString("ACTION_INFO")), r.shown);
    }
}

// Both lines shown, centred across the display (no display: the layout's 640
// pixels), closed by the root once the game clock reaches the time-out.
TEST_F(OrlRootScreensTest, ActionInfoShowsBothLinesCentredUntilItsTime)
{
    env.state->SetState(kPlaying);
    HvClock::GetInstance()->gameTimeMs = 5000;
    HvComponent* info = Find("ACTION_INFO");
    // The expected vertical position of 46 is the sum of these two, 40 + 6.
    info->screenY = 40;
    info->contentY = 6;
    // Both flags are set and a string id follows, so the second line is expected to be the id's
    // text; the trailing "unused" must appear in none of the three lines. The later message stops
    // after five parameters and has to work as well.
    Send(505, {HvUInt::Create(0xFFFFFFFFu), S("Halt"), HvFloat::Create(2.5f), B(true), B(true),
               HvUInt::Create(0x02600088), S("unused")});
    ASSERT_TRUE(info->IsVisible());
    // Reads the label afresh at each call, so the same lambda serves before and after the second
    // message. The null check covers a label whose buffer has not been allocated.
    const auto line = [&](const char* n) {
        const auto* t = static_cast<HvTextComponent*>(info->AsContainer()->FindComponent(n));
        std::string out;
        for (const char16_t* c = t->label.GetBuffer(); c && *c; ++c) out += static_cast<char>(*c);
        return out;
    };
    EXPECT_EQ(line("TEXT1"), "Halt");
    EXPECT_EQ(line("TEXT2"), Text(0x02600088));
    EXPECT_EQ(line("TEXT3"), "");
    EXPECT_EQ(info->screenX, (640 - 300) / 2);
    EXPECT_EQ(info->screenY, 46);
    // 5000 on the clock plus 2.5 x 1000.
    EXPECT_EQ(root.GetInfoTimeout(), 7500u);

    // Sent while the first text is still up and the clock still at 5000: the new time-out of 5000
    // + 1000 = 6000 replaces 7500, and the old second line has to be wiped.
    Send(505, {HvUInt::Create(0xFFFFFFFFu), S("Go"), HvFloat::Create(1.0f), B(false), B(false)});
    EXPECT_EQ(line("TEXT1"), "Go");
    EXPECT_EQ(line("TEXT2"), "") << "no second line wanted";
    // One millisecond early the pop-up stays; at exactly 6000 it goes, so the limit itself counts
    // as reached. The clock alone changes nothing here, the closing happens in Update.
    HvClock::GetInstance()->gameTimeMs = 5999;
    root.Update();
    EXPECT_TRUE(info->IsVisible());
    HvClock::GetInstance()->gameTimeMs = 6000;
    root.Update();
    EXPECT_FALSE(info->IsVisible());
    EXPECT_FALSE(root.IsScreenOpen(HvWString("ACTION_INFO")));
}

// The window's keys go to the top screen, but a console or chat bar under the
// script's pop-up keeps them; once it closes, the pop-up has them again.
TEST_F(OrlRootScreensTest, TypedKeysReachTheConsoleUnderThePopUp)
{
    struct Row {
        const char* what;
        std::vector<const char*> open; // bottom first
        const char* takes;
    };
    // The last two rows fence in the exception: the pop-up gives way to a console or chat bar but
    // not to the action menu, and the action menu over a console takes the keys itself.
    const Row rows[] = {
        {"the pop-up over the console", {"CONSOLE", "ACTION_INFO"}, "CONSOLE"},
        {"the pop-up over the chat bar", {"CHATBAR", "ACTION_INFO"}, "CHATBAR"},
        {"the console over the pop-up", {"ACTION_INFO", "CONSOLE"}, "CONSOLE"},
        {"the pop-up alone", {"ACTION_INFO"}, "ACTION_INFO"},
        {"the pop-up over the action menu", {"ACTION_MENU", "ACTION_INFO"}, "ACTION_INFO"},
        {"another screen over the console", {"CONSOLE", "ACTION_MENU"}, "ACTION_MENU"},
    };
    env.state->SetState(kPlaying);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        root.CloseAll();
        Open(r.open);
        handed.clear();
        // The two event numbers take different paths: 258 with 'e' (101) arrives as message 187,
        // and 257 with 13 arrives as 186. Both have to follow the same choice of screen.
        root.HandleKeyEvent(nullptr, 258, 'e', 0);
        root.HandleKeyEvent(nullptr, 257, 13, 0);
        EXPECT_EQ(handed, (std::vector<std::string>{std::string(r.takes) + ":187 l101 false",
                                                    std::string(r.takes) + ":186 l13 false"}));
    }
    root.CloseAll();
    Open({"CONSOLE", "ACTION_INFO"});
    // Takes out the lower screen while the pop-up stays open above it, so the choice of receiver
    // has to be made anew for the next key.
    root.CloseScreen("CONSOLE");
    handed.clear();
    root.HandleKeyEvent(nullptr, 258, 'e', 0);
    EXPECT_EQ(handed, std::vector<std::string>{"ACTION_INFO:187 l101 false"});
}

// A toggled screen's opener is the one under it; "SAVE_CAMPAIGN" is enabled
// as the campaign allows.
TEST_F(OrlRootScreensTest, ToggledScreenRemembersTheOneUnderItAndTheCampaignButton)
{
    env.state->SetState(kEnd);
    // Looked up once for both passes, since closing a screen hides it but leaves the component in
    // the root.
    HvComponent* save = Find("SHELL_MENU3")->AsContainer()->FindComponent("SAVE_CAMPAIGN");
    // The allowed pass runs first, so the second one also shows that an enabled button is disabled
    // again when the menu reopens, instead of keeping its earlier state.
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        root.CloseAll();
        hooks.campaign = allowed;
        Open({"AFTER_ACTION"});
        Send(466, {B(false)});
        ASSERT_TRUE(root.IsScreenOpen(HvWString("SHELL_MENU3")));
        EXPECT_EQ(Find("SHELL_MENU3")->opener, Find("AFTER_ACTION"));
        EXPECT_EQ(save->IsEnabled(), allowed);
    }
}

// A fire team's radio phrase: its label and the phrase's text, from the
// platoon's player (the local one when it has none) to the team's players;
// only the server sends it, and only phrases 0 to 21 exist.
TEST_F(OrlRootScreensTest, RadioPhraseLabelsAndSendsOnlyOnTheServer)
{
    OrlRulesMgr* rules = env.rules;
    const auto message = [](std::vector<HvObject*> params) {
        HvGameMessage* m = HvGameMessage::Create(100);
        for (HvObject* p : params) m->AddParam(p);
        return m;
    };
    // The rules need a company and a platoon before the teams can be added. The teams then get the
    // indices 0 to 4 in the order of the list below, and the rows refer to them by those indices,
    // so a new name belongs at the end.
    HvGameMessage* m = message({S("Company"), I(0), B(false)});
    rules->HandleAddCompany(m);
    m->Release();
    m = message({S("Platoon"), I(0), I(0)});
    rules->HandleAddPlatoon(m);
    m->Release();
    for (const char* team : {"_Alpha", "_Bravo", "Support Team 2", "Support Team 3", "Recon"}) {
        m = message({S(team), I(0), I(0)});
        rules->HandleAddFireTeam(m);
        m->Release();
    }
    // Players 4 and 9 are the ones who must receive every phrase.
    env.rules->AddPlayerToCompanyMask(0, 4, 1);
    env.rules->AddPlayerToCompanyMask(0, 9, 1);
    // The phrase's text id is 0x02600072 plus the phrase number: phrase 0 gives 0x02600072 and
    // phrase 21 gives 0x02600087. The label ids start right after, at 0x02600088 for "_Alpha", so
    // a phrase 22 let through would pick up a label's text.
    struct Row {
        const char* what;
        // The platoon's player. Both -1 and 255 count as none and fall back to the local player,
        // shown as c0. The sender travels as a signed byte, which is why 254 is expected as c-2.
        int32_t fireTeam, phrase, leader;
        bool server;
        std::string sent; // "" for nothing
    };
    const Row rows[] = {
        {"Alpha, phrase 0, no platoon player", 0, 0, -1, true, "90(c0 c1 \"#02600088#02600072\" c0)"},
        {"Bravo, the last phrase", 1, 21, 7, true, "90(c7 c1 \"#02600089#02600087\" c0)"},
        {"Support Team 2", 2, 3, 255, true, "90(c0 c1 \"#0260008A#02600075\" c0)"},
        {"Support Team 3", 3, 3, 254, true, "90(c-2 c1 \"#0260008B#02600075\" c0)"},
        {"another name has no label", 4, 1, -1, true, "90(c0 c1 \"#02600073\" c0)"},
        {"phrase 22 is none", 1, 22, -1, true, ""},
        {"nor a negative one", 1, -1, -1, true, ""},
        {"a client sends nothing", 1, 5, -1, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        env.rules->GetPlatoon(0, 0)->leader = r.leader;
        // Group player 0 makes this peer the server; 5 gives that role to another player, and the
        // same message must then post nothing.
        env.rules->SetGroupPlayer(r.server ? 0 : 5, 1);
        Send(504, {I(0), I(0), I(r.fireTeam), I(r.phrase)});
        // Copied before Posts, which clears the masks together with the messages.
        const std::vector<uint64_t> to = router.to;
        const std::vector<std::string> sent = Posts();
        if (r.sent.empty()) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], Resolve(r.sent));
        // Bits 4 and 9, that is 16 + 512 = 528, whoever the phrase comes from.
        EXPECT_EQ(to[0], (uint64_t{1} << 4) | (uint64_t{1} << 9));
    }
    // The last row leaves player 5 in charge, so the local player is put back.
    env.rules->SetGroupPlayer(0, 1);
}

// Texts are missing from the test's string manager, which names their ids.
INSTANTIATE_TEST_SUITE_P(Cases, OrlRootNavigationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold letters, digits and underscores, so every other
                             // character becomes an underscore: "98: the lobby" turns into
                             // "98__the_lobby". Two rows that end up with the same name would make
                             // the suite's registration fail.
                             std::string n;
                             for (const char* c = info.param.what; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

// The server names one screen to every peer (the after-action page's
// continue, 181 from the server): from another peer only the lobby opens.
TEST_F(OrlRootScreensTest, AScreenNamedByAnotherPeerOpensOnlyTheLobby)
{
    // Hands the root a 181 whose sender is the player after the local one, so it counts as coming
    // from another peer. It bypasses the router, leaving the root's own check of the sender as the
    // thing under test.
    const auto fromPeer = [&](const char* target) {
        HvGameMessage* m = HvGameMessage::Create(181);
        m->AddParam(HvUIStr::Create(HvWString("MPAFTER_ACTION")));
        m->AddParam(HvUIStr::Create(HvWString(target)));
        m->AddParam(HvBool::Create(true));
        m->SetSender(uint8_t(HvGameMessage::LocalPlayer() + 1));
        root.HandleGameMessage(m);
        m->Release();
    };
    // The refused screen is tried first, on an empty stack, so its absence can't be due to another
    // screen having replaced it.
    fromPeer("MULTI_SERVER_SETUP");
    EXPECT_FALSE(root.IsScreenOpen(HvWString("MULTI_SERVER_SETUP")));
    fromPeer("MULTI_PREGAME");
    EXPECT_TRUE(root.IsScreenOpen(HvWString("MULTI_PREGAME")));
}

// The main menu the root opens when no screen is open stands in only until
// the game asks for a screen itself (181 with no opener, not remembered):
// that one takes its place. A screen opened from the menu, or a second
// request after the game's first, goes over it.
TEST_F(OrlRootScreensTest, TheStandInMainMenuGivesWayToTheGamesOwnFirstScreen)
{
    const auto open = [&](const char* opener, const char* target, bool remember) {
        HvGameMessage* m = HvGameMessage::Create(181);
        m->AddParam(HvUIStr::Create(HvWString(opener)));
        m->AddParam(HvUIStr::Create(HvWString(target)));
        m->AddParam(HvBool::Create(remember));
        root.HandleGameMessage(m);
        m->Release();
    };
    const struct Row {
        const char* name;
        bool standIn; // the menu opened by the root itself, else by the game's 181
        std::vector<std::pair<const char*, const char*>> opens; // (opener, target); the game's are ""
        std::vector<std::string> stack;
    } rows[] = {
        {"the game's first screen replaces it", true, {{"", "CLIENT_JOIN"}}, {"CLIENT_JOIN"}},
        {"a dialog from the menu goes over it", true, {{"MAIN", "DIALOG_QUIT"}}, {"MAIN", "DIALOG_QUIT"}},
        {"a menu the game asked for stays", false, {{"", "OPTIONS"}}, {"MAIN", "OPTIONS"}},
        {"only the first request after it", true, {{"", "MAIN"}, {"", "OPTIONS"}}, {"MAIN", "OPTIONS"}},
    };
    for (const Row& r : rows) {
        // Empties the stack through the message the game uses, since OpenMainMenuIfNone acts when
        // no screen is open.
        HvGameMessage* closeAll = HvGameMessage::Create(183);
        root.HandleGameMessage(closeAll);
        closeAll->Release();
        if (r.standIn) root.OpenMainMenuIfNone();
        else open("", "MAIN", false);
        EXPECT_EQ(root.IsMainMenuStandIn(), r.standIn) << r.name;
        for (const auto& [opener, target] : r.opens) open(opener, target, *opener != 0);
        std::vector<std::string> stack;
        for (const HvComponent* c : root.ScreenStack()) {
            std::string n;
            for (const char16_t* ch = c->name.GetBuffer(); ch && *ch; ++ch) n += char(*ch);
            stack.push_back(n);
        }
        EXPECT_EQ(stack, r.stack) << r.name;
    }
}

} // namespace navtest

