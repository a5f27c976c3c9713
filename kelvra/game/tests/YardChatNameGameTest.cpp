// A chat line from another player in the sample yard mission: once the
// session has given the game that player's record (message 137, as a peer's
// user record arrives), his line shows on the HUD behind his name; the line
// of a player without a record shows bare. Each run in a child process.
#include <gtest/gtest.h>

#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "dinput/DInput.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlStateMgr.h"
#include "ui/hud/HudElements.h"
#include "ui/hud/HudMessageLog.h"

namespace yardchat {

struct Lines {
    int32_t running = 0;
    char16_t known[64] = {}, unknown[64] = {};
};

void Keep(const std::u16string& line, char16_t (&out)[64])
{
    line.copy(out, 63);
}

void Deliver(HvGameMessage* m)
{
    HvGameMessageMgr::Existing()->PostAndRelease(m);
    FlushMessages();
    PlayFrame();
}

void Say(int8_t player, const char16_t* text)
{
    HvGameMessage* m = HvGameMessage::Create(89);
    m->AddParam(HvChar::Create(player));
    m->AddParam(HvChar::Create(int8_t{0}));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(int8_t{1}));
    Deliver(m);
}

std::u16string NewestLine()
{
    HudElements* hud = HudElements::Game();
    HudMessageLog* log = hud ? hud->GetMessageLog() : nullptr;
    if (!log || log->GetLineCount() == 0) return u"";
    const HvWString& line = log->GetLine(log->GetLineCount() - 1);
    return line.GetBuffer() ? std::u16string(line.GetBuffer()) : u"";
}

Lines PlayChatOnce()
{
    Lines out;
    OrlGameMgr& game = TheGame();
    OrlStateMgr* states = OrlStateMgr::Existing();
    if (!states) return out;
    UseFixedStepClock();
    dinput::ScriptedInput::Clear();
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    game.SelectInitialState();
    for (int32_t t = 0; t < 120; ++t) PlayFrame();
    out.running = HvGameStateMgr::Level3(states->GetCurrentState()) == 6;
    // Player 5's record, as the session hands a joined peer's over.
    auto* record = new OrlPlayerInfo();
    record->systemID = 5;
    record->username = HvString("Vance");
    HvGameMessage* user = HvGameMessage::Create(137);
    user->AddParam(HvInt::Create(5));
    user->AddParam(HvInt::Create(2));
    user->AddParam(HvInt::Create(0));
    user->AddParam(record);
    user->AddParam(HvInt::Create(0));
    Deliver(user);
    Say(5, u"moving up");
    Keep(NewestLine(), out.known);
    Say(6, u"who goes there");
    Keep(NewestLine(), out.unknown);
    return out;
}

TEST(YardChatName, AnotherPlayersLineShowsBehindHisName)
{
    TheGame();
    Lines l;
    ASSERT_TRUE(RunInChild([] { return PlayChatOnce(); }, l));
    ASSERT_EQ(l.running, 1);
    EXPECT_EQ(std::u16string(l.known), u"Vance: moving up");
    EXPECT_EQ(std::u16string(l.unknown), u"who goes there") << "a player without a record";
}

} // namespace yardchat
