// The game's additions to the engine's state change and to the end of a load.
#include "multiplayer/OrlStateMgr.h"

#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlConstants.h"

namespace {

constexpr uint8_t kMainMissionSetup = 5;
constexpr uint8_t kMainMission = 6;
constexpr uint8_t kSinglePlayer = 1;
constexpr uint32_t kTextAutoSaveTitle = 0x2600038;

} // namespace

// The engine's change runs first because the tests below ask what changed. The checkpoint debt is
// raised here and paid by WriteOwedCheckpoint, at once or later.
void OrlStateMgr::SetState(uint32_t newState)
{
    HvGameStateMgr::SetState(newState);
    const bool mainChanged = Level3Changed();
    if (mainChanged && GetCurrentLevel3() == kMainMissionSetup) saveCount_ = 0;
    // A level 3 change drops a debt left from the state before; only entry to the main mission in
    // single player, outside network play, raises it again.
    if (mainChanged) checkpointOwed_ = false;
    if (mainChanged && GetCurrentLevel3() == kMainMission && GetCurrentLevel2() == kSinglePlayer) {
        HvNetworkMgr* net = HvNetworkMgr::Existing();
        if (!(net && net->IsPlaying())) {
            checkpointOwed_ = true;
            // The command line's mission is not loaded yet: its load's end writes it.
            if (!HasFlags(kFlagMission)) WriteOwedCheckpoint();
        }
    }
    const uint8_t before = GetPreviousLevel2();
    if (Level2Changed() && GetCurrentLevel2() == kSinglePlayer && (before == 2 || before == 3))
        if (OrlPlayerInfo* local = GetLocalPlayerInfo()) local->Reset();
}

// The debt is cleared before the save, so a second call without a new debt writes nothing. Missing
// strings give an empty title, and constants of another type give the fixed file name.
void OrlStateMgr::WriteOwedCheckpoint()
{
    if (!checkpointOwed_) return;
    checkpointOwed_ = false;
    HvStrMgr* strings = HvStrMgr::Get();
    pendingSaveTitle_ = strings ? strings->GetText(kTextAutoSaveTitle) : HvWString(u"");
    const OrlConstants* constants = dynamic_cast<const OrlConstants*>(GetConstants());
    SaveGame(HvFileName(constants ? constants->checkpointFileName.CStr() : "checkpoint.sav"));
}

void OrlStateMgr::SignalMissionEntry()
{
    missionEntered_ = 1;
    PostLocal(HvGameMessage::Create(64));
}

// Message 383 carries the mission file, then whether a second file was loaded, and the second name
// only when that is true. A reader must test parameter 1 before it takes parameter 2.
void OrlStateMgr::OnGameLoaded()
{
    HvGameStateMgr::OnGameLoaded();
    HvGameMessage* m = HvGameMessage::Create(383);
    if (!m) return;
    const bool second = loadedSecondFile_.Length() > 0;
    m->AddParam(HvStr::Create(HvString(loadedMissionFile_.CStr())));
    m->AddParam(HvBool::Create(second));
    if (second) m->AddParam(HvStr::Create(HvString(loadedSecondFile_.CStr())));
    PostLocal(m);
}
