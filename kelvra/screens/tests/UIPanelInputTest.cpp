// The orders panel, the chat bar and the console on the sample "orl.res":
// orders and their answers, the door order, the cached fire-team rules;
// the chat history, recall clamps, the line's kind and cleaning, Escape in
// team mode, key-up only; the console's five lines, paging, history, help
// growth and "> " lines.
#include <gtest/gtest.h>

#include <array>

#include "SampleRoot.h"
#include "foundation/HvConsole.h"
#include "framework/HvGameMessageHandler.h"
#include "screens/UIChatBar.h"
#include "screens/UICommandMode.h"
#include "screens/UIConsole.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/game/OrlRootHooks.h"

using namespace screentest;

namespace {

// Matches how the spy prints an unsigned long parameter, so U(1) gives "u1"; signed values appear
// in the expected strings without the letter.
std::string U(uint32_t v) { return "u" + std::to_string(v); }

// The sender, kind and second code of every chat line (89) delivered.
struct ChatCatcher {
    // Parameter 2, the text, is skipped because the spy's own printout already shows it. The three
    // codes read here print there only as "?4", so their values can be checked nowhere else.
    void On(HvGameMessage* m)
    {
        lines.push_back({m->GetParam(0)->AsChar(), m->GetParam(1)->AsChar(), m->GetParam(3)->AsChar()});
    }
    std::vector<std::array<int32_t, 3>> lines;
};

class PanelInput : public SampleRoot {
protected:
    // The base must be set up and the root loaded before the lookups. The processor for 89 goes in
    // last, so if the ASSERT fails it is not registered and gtest skips the test body.
    void SetUp() override
    {
        SampleRoot::SetUp();
        Load();
        orders = Find<UICommandMode>("COMMAND_MODE");
        chat = Find<UIChatBar>("CHATBAR");
        console = Find<UIConsole>("CONSOLE");
        ASSERT_TRUE(orders && chat && console);
        services.state = 0x06010000u;
        spy.RegisterProcessor(89, new HvGameMessageHandler<ChatCatcher>(&catcher, &ChatCatcher::On), 0, true);
    }
    void TearDown() override
    {
        // The registration holds a raw pointer to the catcher member, so it has to end before the
        // fixture is destroyed; it is undone ahead of the base teardown, the reverse of SetUp.
        spy.UnregisterProcessor(89, &catcher);
        SampleRoot::TearDown();
    }
    // A message with one parameter, handed to a panel or posted.
    static HvGameMessage* Make(uint16_t id, HvObject* p0 = nullptr, HvObject* p1 = nullptr)
    {
        // Parameters are numbered in the order they are added, so a p1 given without p0 would
        // become parameter 0. HvBool::Create(false) is still a pointer to an object and does get
        // added.
        HvGameMessage* m = HvGameMessage::Create(id);
        if (p0) m->AddParam(p0);
        if (p1) m->AddParam(p1);
        return m;
    }
    // Calls the component directly instead of going through the spy, so spy.posted holds only what
    // the component posted in reply. The caller's reference is given up here: m must not be used
    // afterwards.
    void Hand(HvComponent* to, HvGameMessage* m)
    {
        to->HandleGameMessage(m);
        m->Release();
    }
    // 186 is the release and 185 the press. The default is the release, because that is when the
    // bar and the console act.
    void Key(HvComponent* to, int32_t code, bool up = true)
    {
        Hand(to, Make(up ? 186 : 185, HvLong::Create(code), HvBool::Create(false)));
    }
    // A press and its release, as the window's key messages come.
    void Stroke(HvComponent* to, int32_t code)
    {
        Key(to, code, false);
        Key(to, code);
    }
    void Type(HvComponent* to, const std::u16string& text)
    {
        // One message 187 per UTF-16 unit, so a character outside the basic plane would arrive as
        // two messages.
        for (char16_t c : text) Hand(to, Make(187, HvLong::Create(int32_t(c)), HvBool::Create(false)));
    }
    // Unlike Key, this goes through the spy to the local player and reaches whichever processors
    // are registered for the id.
    void PostKey(uint16_t id, bool pressed)
    {
        HvGameMessage* m = Make(id, HvBool::Create(pressed));
        m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        spy.PostAndRelease(m);
    }
    // Builds an order as it would come back from the game: company, two zeros, then the value.
    // Order(418, 1, 0) therefore prints as "418(u1 u0 u0 0)".
    void Order(uint16_t id, uint32_t company, int32_t value)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (uint32_t v : {company, 0u, 0u}) m->AddParam(HvULong::Create(v));
        m->AddParam(HvInt::Create(value));
        m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        spy.PostAndRelease(m);
    }
    // Keeps the posting order and drops unrelated traffic such as the key messages themselves. The
    // "(" in each prefix stops "464" from matching a longer id that begins with the same digits.
    std::vector<std::string> Orders()
    {
        std::vector<std::string> out;
        for (const std::string& s : spy.Game())
            for (const char* id : {"464(", "417(", "418(", "461("})
                if (s.rfind(id, 0) == 0) out.push_back(s);
        return out;
    }
    // The lookup result is used without a null check, so the name must exist in the sample
    // resource.
    bool Shown(const char* image) { return orders->FindComponent(image)->IsVisible(); }
    std::string Edit(HvContainer* c) { return Narrow(ScreenTextOf(c, "EDIT")); }

    // Found by name in SetUp and valid only while the loaded root lives; the fixture does not
    // delete them.
    UICommandMode* orders = nullptr;
    UIChatBar* chat = nullptr;
    UIConsole* console = nullptr;
    ChatCatcher catcher;
};

// --- the orders panel ---

TEST_F(PanelInput, OrderKeysSendOnPressOnlyAndAnswersMoveTheFlags)
{
    PostKey(512, true);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"464(" + U(1) + " " + U(0) + " " + U(0) + " 1)"}));
    // 17 is 16 + 1: both bits must be set in the recipient mask, while other bits are ignored.
    EXPECT_EQ(spy.recipients.back() & 17u, 17u) << "the company mask of (company 1, relation 1)";
    spy.posted.clear();
    PostKey(512, false);
    PostKey(510, false);
    EXPECT_TRUE(Orders().empty());
    // The answer about our own team moves the flag; another team's does not.
    EXPECT_TRUE(orders->formationSpread) << "the 464 above came back";
    // For 418 and 417 the value 0 turns the flag on, whereas for 464 it is 1 that means spread.
    Order(418, 1, 0);
    EXPECT_TRUE(orders->combatRecon);
    // The value 1 would clear the flag if it were accepted, so a flag that stays true shows that
    // company 2 was ignored.
    Order(418, 2, 1);
    EXPECT_TRUE(orders->combatRecon);
    Order(417, 1, 0);
    EXPECT_TRUE(orders->movementHold);
    spy.posted.clear();
    // Both flags are true by now, so the keys ask for the opposite, which is 1 in both messages:
    // 511 posts 418 and 510 posts 417.
    PostKey(511, true);
    PostKey(510, true);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"418(" + U(1) + " " + U(0) + " " + U(0) + " 1)",
                                                  "417(" + U(1) + " " + U(0) + " " + U(0) + " 1)"}));
}

TEST_F(PanelInput, TheChoiceInForceOnlyClosesAndTheRulesAreReadOnceUntilAReset)
{
    services.formation = 1; // spread
    Open("COMMAND_MODE", "");
    ASSERT_TRUE(orders->IsVisible());
    // The "_H" image marks the choice in force and the plain image the other one, so exactly one
    // of each pair is visible.
    EXPECT_TRUE(Shown("FO_IMAGE_H"));
    EXPECT_TRUE(Shown("FC_IMAGE"));
    EXPECT_FALSE(Shown("FO_IMAGE"));
    EXPECT_FALSE(Shown("FC_IMAGE_H"));
    EXPECT_TRUE(services.paused);
    EXPECT_EQ(services.calls.back(), "cursor 185,370");
    // The panel's bottom edge ends 4 above the 480 line, whatever its height.
    EXPECT_EQ(orders->screenY, 480 - orders->height - 4);
    spy.posted.clear();
    orders->SendClick(orders->FindComponent("FORMATION_S"));
    EXPECT_TRUE(Orders().empty());
    EXPECT_FALSE(orders->IsVisible());
    EXPECT_FALSE(services.paused);
    EXPECT_FALSE(services.menuInput);
    // Cached: a second show does not read the AI again, a reset makes it.
    const int32_t reads = services.rulesReads;
    Open("COMMAND_MODE", "");
    Close("COMMAND_MODE");
    EXPECT_EQ(services.rulesReads, reads);
    // 122 drops the cached rules; the next Open then has to read them again, which raises the
    // count by exactly one.
    PostKey(122, false);
    Open("COMMAND_MODE", "");
    EXPECT_EQ(services.rulesReads, reads + 1);
    Close("COMMAND_MODE");
    // No controller: all three flags false.
    services.hasController = false;
    // The reset is needed here too: the cache still holds spread from formation 1, and without a
    // new read the missing controller would go unnoticed.
    PostKey(122, false);
    Open("COMMAND_MODE", "");
    EXPECT_FALSE(orders->formationSpread || orders->movementHold || orders->combatRecon);
    EXPECT_TRUE(Shown("FC_IMAGE_H"));
}

TEST_F(PanelInput, DoorOrdersNeedTheLeaderAndCarryTheTarget)
{
    Open("COMMAND_MODE", "");
    spy.posted.clear();
    orders->SendClick(orders->FindComponent("OPEN_CLEAR"));
    // With nothing looked at the target goes out as -1; the last number, 2, is the button's order
    // code.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"461(" + U(1) + " " + U(0) + " " + U(0) + " -1 2)"}));
    services.lookedAt = 77;
    spy.posted.clear();
    // The argument is sent unchanged as the last parameter, after the looked-at target 77.
    orders->SendDoorOrder(4);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"461(" + U(1) + " " + U(0) + " " + U(0) + " 77 4)"}));
    services.leader = false;
    spy.posted.clear();
    orders->SendDoorOrder(0);
    EXPECT_TRUE(Orders().empty());
    // No soldier: nothing is sent; a dead one keeps the panel from showing.
    services.leader = true;
    // The leader flag is back to true, so the missing soldier is the only thing left that can hold
    // the orders back.
    services.hasSoldier = false;
    orders->SendDoorOrder(0);
    orders->ToggleFormation();
    EXPECT_TRUE(Orders().empty());
    services.hasSoldier = true;
    services.soldierDead = true;
    Open("COMMAND_MODE", "");
    EXPECT_FALSE(orders->IsVisible());
    EXPECT_FALSE(services.paused);
    // In a multiplayer game the panel pauses nothing.
    services.soldierDead = false;
    services.multiplayer = true;
    // Closed first so that the next Open is a fresh showing, the moment at which pausing is
    // decided.
    Close("COMMAND_MODE");
    Open("COMMAND_MODE", "");
    EXPECT_TRUE(orders->IsVisible());
    EXPECT_FALSE(services.paused);
}

// --- the chat bar ---

TEST_F(PanelInput, ChatSendsOnKeyUpWithItsKindAndCleansTheLine)
{
    // The expected kind is 0 for an ordinary line and 1 for a team line, but 3 for a player who is
    // out, in either mode.
    struct Case {
        bool team, out;
        int8_t kind;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 3}, {true, true, 3}};
    for (const Case& c : cases) {
        services.playerOut = c.out;
        chat->SetTeamMode(c.team);
        Type(chat, u"hi");
        spy.posted.clear();
        Key(chat, 13, false);
        EXPECT_TRUE(spy.Game().empty());
        Key(chat, 13);
        // Groups as (!out && team) ? 2 : 1. Team while in play gives 2; team while out falls back
        // to 1, although the bar still closes with 195.
        const int8_t second = !c.out && c.team ? 2 : 1;
        // Fatal, because the checks below index the first two messages: the line itself, then the
        // closing message.
        ASSERT_GE(spy.Game().size(), 2u);
        EXPECT_EQ(spy.Game()[0], "89(?4 ?4 hi ?4)");
        ASSERT_FALSE(catcher.lines.empty());
        EXPECT_EQ(catcher.lines.back(), (std::array<int32_t, 3>{HvGameMessage::LocalPlayer(), c.kind, second}));
        EXPECT_EQ(spy.Game()[1], c.team ? "195(false)" : "169(false)");
        EXPECT_FALSE(chat->GetTeamMode());
    }
    // Control characters, here a tab and 0x7f, are removed, not replaced. The literal is split
    // because "\x7fc" would be read as one longer hex escape.
    EXPECT_EQ(Narrow(UIChatBar::CleanLine(HvWString(u"a\tb\x7f" u"c"))), "abc");
    // Lines are cut to 125 characters, so 200 go in and 125 come out.
    EXPECT_EQ(UIChatBar::CleanLine(HvWString(std::u16string(200, u'x').c_str())).Length(), 125u);
    // An empty line sends nothing but closes; Escape in team mode posts 195.
    spy.posted.clear();
    Stroke(chat, 13);
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"169(false)"}));
    chat->SetTeamMode(true);
    Type(chat, u"abandoned");
    spy.posted.clear();
    // Escape acts on its release without a press seen first, unlike Enter, and discards the typed
    // text instead of sending it.
    Key(chat, 27);
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"195(false)"}));
    EXPECT_EQ(Edit(chat), "");
    EXPECT_FALSE(chat->GetTeamMode());
}

// The team-chat key is Enter: the bar it opens on Enter's release gets that
// release too, and must neither send nor close on it.
TEST_F(PanelInput, ChatOpenedByEnterIgnoresThatEntersRelease)
{
    chat->SetVisible(true);
    chat->SetTeamMode(true);
    spy.posted.clear();
    // A release with no press before it, so the bar stays open in team mode. The Stroke further
    // down supplies both halves and does send.
    Key(chat, 13);
    EXPECT_TRUE(spy.Game().empty());
    EXPECT_TRUE(chat->GetTeamMode());
    Type(chat, u"flank left");
    Stroke(chat, 13);
    ASSERT_EQ(spy.Game().size(), 2u);
    EXPECT_EQ(catcher.lines.back(), (std::array<int32_t, 3>{HvGameMessage::LocalPlayer(), 1, 2}));
    EXPECT_EQ(spy.Game()[1], "195(false)");
    // A press before the bar showed does not carry over into the next showing.
    Key(chat, 13, false);
    chat->SetVisible(false);
    chat->SetVisible(true);
    Type(chat, u"held");
    spy.posted.clear();
    Key(chat, 13);
    EXPECT_TRUE(spy.Game().empty());
    chat->SetVisible(false);
}

TEST_F(PanelInput, ChatHistoryHoldsTwentySixAndRecallClamps)
{
    for (int i = 1; i <= 26; ++i) {
        // i = 1 gives "lineA" and i = 26 gives "lineZ", filling the history exactly to its limit.
        Type(chat, std::u16string(u"line") + char16_t(u'A' + (i - 1) % 26));
        Stroke(chat, 13);
    }
    EXPECT_EQ(chat->GetHistory().size(), 26u);
    Key(chat, 38);
    EXPECT_EQ(Edit(chat), "lineZ");
    // The cursor counts back from the empty line at 0: 1 is the newest entry, 26 the oldest. One
    // press plus these forty would make 41, but it stops at 26.
    for (int i = 0; i < 40; ++i) Key(chat, 38);
    EXPECT_EQ(chat->GetCursor(), 26);
    EXPECT_EQ(Edit(chat), "lineA");
    for (int i = 0; i < 40; ++i) Key(chat, 40);
    EXPECT_EQ(chat->GetCursor(), 0);
    EXPECT_EQ(Edit(chat), "");
    // The 27th line empties the history first.
    Type(chat, u"fresh");
    Stroke(chat, 13);
    ASSERT_EQ(chat->GetHistory().size(), 1u);
    EXPECT_EQ(Narrow(chat->GetHistory()[0]), "fresh");
    // The team flag reaches the bar through the root hooks.
    OrlRootContainer::GetHooks()->SetChatTeamOnly(true);
    EXPECT_TRUE(chat->GetTeamMode());
}

// --- the console ---

class ConsoleScreen : public PanelInput {
protected:
    void SetUp() override
    {
        // The engine console and the help flag are shared by the whole process, so both are reset
        // before the screen opens and again in TearDown; otherwise one test's lines would show in
        // the next.
        PanelInput::SetUp();
        HvConsole::GetInstance()->ClearScrollback();
        UIConsole::SetHelpFlag(false);
        Open("CONSOLE", "");
    }
    void TearDown() override
    {
        UIConsole::SetHelpFlag(false);
        HvConsole::GetInstance()->ClearScrollback();
        PanelInput::TearDown();
    }
    std::string Line(int i) { return Narrow(ScreenTextOf(console, ("LINE" + std::to_string(i)).c_str())); }
};

TEST_F(ConsoleScreen, EmptyScrollBackShowsPromptsAndPagingClamps)
{
    console->RefreshOutputLines();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Line(i), "> ") << i;
    // -1 stands for an empty scroll-back; 0 means the newest line is on the bottom row.
    EXPECT_EQ(console->GetScrollOffset(), -1);
    for (int i = 0; i < 12; ++i) HvConsole::GetInstance()->Printf("line %d", i);
    console->RefreshOutputLines();
    EXPECT_EQ(Line(4), "> line 11");
    EXPECT_EQ(Line(0), "> line 7");
    Key(console, 33);
    EXPECT_EQ(console->GetScrollOffset(), 5);
    EXPECT_EQ(Line(4), "> line 6");
    Key(console, 33);
    Key(console, 33);
    // Two more pages would reach 15; the offset stops at 11, the oldest of the twelve lines, and
    // the rows above it show bare prompts.
    EXPECT_EQ(console->GetScrollOffset(), 11);
    EXPECT_EQ(Line(4), "> line 0");
    EXPECT_EQ(Line(3), "> ");
    for (int i = 0; i < 4; ++i) Key(console, 34);
    EXPECT_EQ(console->GetScrollOffset(), 0);
}

// A refresh leaves the rows that already show their line; a line with a tag
// shows it as a blank on every refresh, and a byte above 127 stays that character.
TEST_F(ConsoleScreen, RefreshesShowTheNewestLinesTagsAsBlanksAndHighBytesAsTheirCharacters)
{
    HvConsole* c = HvConsole::GetInstance();
    // Passed through "%s" so that the text is stored as it stands and not read as a format.
    c->Printf("%s", "two{br}rows");
    c->Printf("%s", "caf\xe9");
    for (int round = 0; round < 2; ++round) {
        console->RefreshOutputLines();
        EXPECT_EQ(Line(3), "> two rows") << round;
        // Compared as wide text, because the check is on the character U+00E9 itself and not on
        // the byte it came from.
        EXPECT_EQ(ScreenTextOf(console, "LINE4"), HvWString(u"> caf\u00e9")) << round;
        EXPECT_EQ(Line(2), "> ") << round;
    }
    c->Printf("newest");
    console->RefreshOutputLines();
    EXPECT_EQ(Line(4), "> newest");
    EXPECT_EQ(Line(3), "> caf\xe9");
    EXPECT_EQ(Line(2), "> two rows");
    c->ClearScrollback();
    // Rows that held text must go back to the bare prompt once the scroll-back is empty.
    console->RefreshOutputLines();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Line(i), "> ") << i;
}

TEST_F(ConsoleScreen, SubmitPostsTheLineAndTheTwentySeventhResetsTheHistory)
{
    Type(console, u"echo hello");
    spy.posted.clear();
    Key(console, 13, false);
    EXPECT_TRUE(spy.Game().empty());
    Key(console, 13);
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"175(echo hello)"}));
    EXPECT_EQ(Edit(console), "");
    EXPECT_TRUE(console->IsVisible());
    // With "echo hello" these 25 lines make 26. They are identical, so the count also shows that
    // repeats are stored. The console takes a release alone, with no press before it.
    for (int i = 1; i < 26; ++i) {
        Type(console, u"rem");
        Key(console, 13);
    }
    EXPECT_EQ(console->GetHistory().size(), 26u);
    Type(console, u"last");
    Key(console, 13);
    // The 27th line empties the history and is then stored itself, which leaves one entry and a
    // notice in the scroll-back.
    EXPECT_EQ(console->GetHistory().size(), 1u);
    EXPECT_STREQ(HvConsole::GetInstance()->GetScrollbackLine(0), "Command History Reset");
    // Recall: Up with one line, clamps at both ends; Escape posts 174 false.
    Key(console, 38);
    Key(console, 38);
    EXPECT_EQ(Edit(console), "last");
    Key(console, 40);
    Key(console, 40);
    EXPECT_EQ(Edit(console), "");
    spy.posted.clear();
    Key(console, 27);
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"174(false)"}));
    EXPECT_EQ(console->GetHistory().size(), 1u);
}

TEST_F(ConsoleScreen, HelpGrowsTheConsoleAndListsTheCommands)
{
    EXPECT_EQ(console->height, 120);
    UIConsole::SetHelpFlag(true);
    // Setting the flag alone changes nothing on screen; Render applies it and makes the console
    // 200 taller.
    console->Render();
    EXPECT_EQ(console->height, 320);
    HvContainer* help = console->FindComponent("COMMANDHELP")->AsContainer();
    EXPECT_TRUE(help->IsVisible());
    HvConsole* engine = HvConsole::GetInstance();
    engine->Merge(engine);
    // Switched off and on with a Render between, so that the help is shown anew after the Merge.
    UIConsole::SetHelpFlag(false);
    console->Render();
    UIConsole::SetHelpFlag(true);
    console->Render();
    HvArray<HvString> names(16);
    engine->CollectCommandNames(names);
    // Fatal, since names[0] and names[1] are read next; the help rows follow the order of
    // CollectCommandNames.
    ASSERT_GT(names.Count(), 1);
    EXPECT_EQ(Narrow(ScreenTextOf(help, "HELP0")), names[0].CStr());
    EXPECT_EQ(Narrow(ScreenTextOf(help, "HELP1")), names[1].CStr());
    UIConsole::SetHelpFlag(false);
    console->Render();
    EXPECT_EQ(console->height, 120);
    EXPECT_FALSE(help->IsVisible());
}

} // namespace
