// The player's controls in the running game: the sample yard mission loaded
// with an organisation whose first rifleman the local player owns, played at
// the fixed step; each control is pressed through the real input manager on
// the key or button its default binding names (the binding is looked up in
// the device layer, not assumed), and the soldier's state shows the effect.
// Each case runs in its own child process, from the same start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "PlayerInput.h"
#include "core/PathMapper.h"
#include "dinput/DInput.h"
#include "foundation/HvRandom.h"
#include "framework/HvInputImpl.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "scene/nodes/HvNode.h"
#include "sim/props/SimDoor.h"
#include "testing/MapWriter.h"
#include "ui/OrlInputMgr.h"
#include "world/HvModelFileLoaders.h"

namespace {

using dinput::ScriptedInput;

constexpr const char* kPlayerTOE = R"(<TOEFile>
	<VersionNumber>2.000000</VersionNumber>
	<Company VaskId="1" Name="Training Company" Allied="1">
		<Platoon VaskId="2" Name="Platoon 1">
			<Team VaskId="3" Name="Red">
				<Actor VaskId="4" Name="Red 1" File="rifleman.atr" Kit="rifleman.kit" Owner="0"/>
			</Team>
		</Platoon>
	</Company>
</TOEFile>
)";

constexpr float kPi = 3.14159265f;
constexpr int32_t kSettleTicks = 90; // the start synch, then the soldier draws his rifle

// The action ids of the default bindings.
enum Action : int32_t {
    kForward = 1, kUseItem = 11, kRun = 12, kToggleStance = 20, kChangeMagazine = 205, kSelect1 = 199,
    kSelectNext = 203, kPerformAction = 18,
};

// The sample map's own door stands between rooms "2" and "3": the test hangs one
// in the doorway between the yard and room "0" (from (4, 100) to (6, 100))
// the way the map's object scan does, a node tagged "<door>" handed to the
// simulation.
SimDoor* HangDoor()
{
    mapwriter::Room leaf;
    leaf.name = "door_mesh";
    mapwriter::AddBox(leaf, {-1.0f, -0.05f, 0.0f}, {1.0f, 0.05f, 2.2f});
    const std::string bytes = mapwriter::WritePOB(
        {leaf}, mapwriter::NodeChunk(47, "door", mapwriter::NodeRecord("collision2d=box\ncollision3d=box\n", {0, 0, 0}),
                                     {mapwriter::ModelReference("door_mesh", true)}));
    std::istringstream in(bytes);
    POBLoader loader;
    HvNode* node = loader.ReadFile(in, "door.pob", 0);
    if (!node) return nullptr;
    node->name = HvString("0_door01<door>");
    node->SetLocalPosition(HvVector3(5.0f, 100.0f, 0.0f));
    node->UpdateWorld();
    OrlSimulationMgr::SendTaggedNode(node, node->name);
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject())
        if (auto* door = dynamic_cast<SimDoor*>(c); door && door->name == node->name) return door;
    return nullptr;
}

// One input step: from tick `from` to tick `to` (exclusive) the action's key
// is held, or the mouse moves by (dx, dy) each tick.
struct Step {
    int32_t from, to;
    int32_t action; // 0: the mouse moves
    int32_t dx, dy;
};

// What one run saw of the player's soldier.
struct Seen {
    int32_t ok = 0;          // a player's soldier stood ready
    int32_t ticks = 0;
    float walked = 0.0f;     // horizontal way from the start of the steps
    float yawTurned = 0.0f;  // the aim's turn, wrapped to (-pi, pi]
    float pitchTurned = 0.0f;
    uint16_t moveBitsHeld = 0;   // every move bit seen while a step held its key
    uint8_t actionBitsHeld = 0;  // every action bit seen then
    uint16_t moveBitsAfter = 0;  // at the end
    uint8_t actionBitsAfter = 0;
    int32_t postureMax = 0;      // the deepest posture seen
    int32_t postureAfter = -1;
    int32_t roundsBefore = -1, roundsLeast = -1, roundsAfter = -1; // the slot-0 magazine
    int32_t shots = 0;           // rounds the simulation was given (405)
    int32_t reloadSeen = 0;      // a reload motion ran
    int32_t switchSeen = 0;      // a weapon-change motion ran
    int32_t itemBefore = -9, itemAfter = -9;
    int32_t keyCode = -1;        // the binding's key code of the first step's action
    int32_t doorHung = 0;        // a door stood in the doorway
    int32_t doorOpenBefore = -1, doorOpenAfter = -1;
    int32_t doorRequests = 0;    // open requests the use made (457)
};

float Wrap(float a)
{
    while (a > kPi) a -= 2.0f * kPi;
    while (a <= -kPi) a += 2.0f * kPi;
    return a;
}

using gametest::KeyOf;
using gametest::PlayersSoldier;
using gametest::Press;

// With atDoor the soldier is placed (as the console places him) in the yard a
// pace before the doorway, facing the door.
Seen Play(const Step* steps, int32_t count, int32_t ticks, bool atDoor = false)
{
    Seen out;
    TheGame();
    std::filesystem::create_directories("mission");
    std::ofstream("mission/player.toe") << kPlayerTOE;
    core::DropListingCache();
    UseFixedStepClock();
    g_HvRandom.Seed(3);
    ScriptedInput::Clear();
    LoadMissionWithOrganisation("mission\\yard.mis", "mission\\player.toe");
    for (int32_t t = 0; t < kSettleTicks; ++t) PlayFrame();
    SimHuman* h = PlayersSoldier();
    if (!h || h->GetAIControlMode() != 0 || !h->motion) return out;
    out.ok = 1;
    SimDoor* door = nullptr;
    if (atDoor) {
        door = HangDoor();
        out.doorHung = door != nullptr;
        if (!door || !h->TeleportTo(HvVector3(5.0f, 98.8f, 0.0f))) return out;
        h->SetHeading(kPi / 2.0f);
        for (int32_t t = 0; t < 5; ++t) PlayFrame();
        out.doorOpenBefore = door->GetDoorState();
    }
    MessageRecorder rounds;
    rounds.Listen({405, SimDoor::kMsgOpenRequest});
    out.keyCode = count > 0 && steps[0].action ? KeyOf(steps[0].action) : -1;
    const HvVector3 start = *h->GetWorldPosition();
    const float yaw0 = h->currentState.yaw, pitch0 = h->currentState.pitch;
    out.roundsBefore = out.roundsLeast = h->inventory.GetRoundsAt(0);
    out.itemBefore = h->currentState.itemIndex;
    for (int32_t t = 0; t < ticks; ++t) {
        bool holding = false;
        for (int32_t i = 0; i < count; ++i) {
            const Step& s = steps[i];
            if (s.action == 0) {
                if (t >= s.from && t < s.to) ScriptedInput::MoveMouse(s.dx, s.dy);
                continue;
            }
            if (t == s.from) Press(KeyOf(s.action), true);
            if (t == s.to) Press(KeyOf(s.action), false);
            holding = holding || (t > s.from && t < s.to);
        }
        PlayFrame();
        out.ticks = t + 1;
        if (holding) {
            out.moveBitsHeld |= h->currentState.actionFlags;
            out.actionBitsHeld |= h->currentState.statusFlags;
        }
        if (h->motion->posture > out.postureMax) out.postureMax = h->motion->posture;
        if (h->motion->reloadActive) out.reloadSeen = 1;
        if (h->motion->switchActive) out.switchSeen = 1;
        const int32_t r = h->inventory.GetRoundsAt(0);
        if (r >= 0 && r < out.roundsLeast) out.roundsLeast = r;
    }
    const HvVector3 end = *h->GetWorldPosition();
    out.walked = std::sqrt((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y));
    out.yawTurned = Wrap(h->currentState.yaw - yaw0);
    out.pitchTurned = h->currentState.pitch - pitch0;
    out.moveBitsAfter = h->currentState.actionFlags;
    out.actionBitsAfter = h->currentState.statusFlags;
    out.postureAfter = h->motion->posture;
    out.roundsAfter = h->inventory.GetRoundsAt(0);
    out.itemAfter = h->currentState.itemIndex;
    for (const RecordedMessage& m : rounds.seen) {
        if (m.id == 405 && !m.longs.empty() && m.longs[0] == h->GetObjectId()) ++out.shots;
        if (m.id == SimDoor::kMsgOpenRequest && door && m.longs.size() > 2 && m.longs[0] == door->GetObjectId() &&
            m.longs[1] == h->GetObjectId() && m.longs[2])
            ++out.doorRequests;
    }
    if (door) out.doorOpenAfter = door->GetDoorState();
    rounds.Stop();
    ScriptedInput::Clear();
    return out;
}

template <size_t N>
Seen PlayInChild(const Step (&steps)[N], int32_t ticks, bool atDoor = false)
{
    Seen out;
    const bool ran = RunInChild([&] { return Play(steps, int32_t(N), ticks, atDoor); }, out);
    EXPECT_TRUE(ran);
    EXPECT_EQ(out.ok, 1) << "the player's soldier stands ready";
    return out;
}

void Print(const char* name, const Seen& s)
{
    std::printf("%s: key %d, walked %.2f m, yaw %+.3f, pitch %+.3f, bits held %#x/%#x, after %#x/%#x, posture max %d "
                "end %d, rounds %d..%d..%d, shots %d, reload %d, item %d -> %d\n",
                name, s.keyCode, s.walked, s.yawTurned, s.pitchTurned, s.moveBitsHeld, s.actionBitsHeld,
                s.moveBitsAfter, s.actionBitsAfter, s.postureMax, s.postureAfter, s.roundsBefore, s.roundsLeast,
                s.roundsAfter, s.shots, s.reloadSeen, s.itemBefore, s.itemAfter);
}

// W walks, W with the run button runs: the run bit follows the button and
// the same time covers more ground.
TEST(PlayerControls, WalkAndRun)
{
    TheGame();
    const Step walk[] = {{0, 60, kForward, 0, 0}};
    const Step run[] = {{0, 60, kForward, 0, 0}, {0, 60, kRun, 0, 0}};
    const Seen walked = PlayInChild(walk, 70);
    const Seen ran = PlayInChild(run, 70);
    Print("walk", walked);
    Print("run", ran);
    EXPECT_EQ(walked.keyCode, 79) << "forward on W";
    EXPECT_GT(walked.walked, 1.0f) << "2 s of W";
    EXPECT_EQ(walked.moveBitsHeld & 0x11, 0x1) << "forward, not running";
    EXPECT_EQ(ran.moveBitsHeld & 0x11, 0x11) << "the run button sets the run bit while moving";
    EXPECT_GT(ran.walked, walked.walked * 1.3f) << "running covers more ground";
    EXPECT_EQ(walked.moveBitsAfter & 0x1F, 0) << "let go, he stops";
    EXPECT_EQ(ran.moveBitsAfter & 0x1F, 0);
}

// C crouches an upright soldier; a second press stands him up again.
TEST(PlayerControls, TheStanceKeyCrouchesAndStandsUp)
{
    TheGame();
    const Step once[] = {{0, 3, kToggleStance, 0, 0}};
    const Step twice[] = {{0, 3, kToggleStance, 0, 0}, {90, 93, kToggleStance, 0, 0}};
    const Seen crouched = PlayInChild(once, 80);
    const Seen stood = PlayInChild(twice, 180);
    Print("crouch", crouched);
    Print("stand", stood);
    EXPECT_EQ(crouched.keyCode, 108) << "toggle_stance on C";
    EXPECT_EQ(crouched.postureAfter, 1) << "crouched";
    EXPECT_EQ(stood.postureMax, 1);
    EXPECT_EQ(stood.postureAfter, 0) << "upright again";
}

// The mouse turns the soldier's aim (to the right for a rightward movement)
// and looks up and down, through the UI manager's mouse look.
TEST(PlayerControls, TheMouseTurnsAndPitchesTheAim)
{
    TheGame();
    const Step right[] = {{0, 10, 0, 10, 0}};
    const Step down[] = {{0, 5, 0, 0, 6}};
    const Seen turned = PlayInChild(right, 15);
    const Seen pitched = PlayInChild(down, 10);
    Print("turn", turned);
    Print("pitch", pitched);
    // Ten movements of 10 pixels at the default 0.008727 rad a pixel.
    EXPECT_NEAR(turned.yawTurned, -10.0f * std::atan(0.08727f), 0.02f);
    EXPECT_NEAR(pitched.pitchTurned, 5.0f * std::atan(6 * 0.008727f), 0.02f);
    EXPECT_NEAR(pitched.yawTurned, 0.0f, 1e-4f);
}

// The fire button fires the rifle in hand: rounds go to the simulation and
// the magazine runs down; the reload key then starts a reload that fills it.
TEST(PlayerControls, FireAndReload)
{
    TheGame();
    const Step fire[] = {{0, 20, kUseItem, 0, 0}};
    const Step fireThenReload[] = {{0, 20, kUseItem, 0, 0}, {40, 43, kChangeMagazine, 0, 0}};
    const Seen fired = PlayInChild(fire, 30);
    const Seen reloaded = PlayInChild(fireThenReload, 300);
    Print("fire", fired);
    Print("reload", reloaded);
    EXPECT_EQ(fired.keyCode, 54) << "use_item on the first mouse button";
    EXPECT_EQ(fired.itemBefore, 0) << "the rifle in hand";
    EXPECT_NE(fired.actionBitsHeld & 0x1, 0) << "the use bit while the button is held";
    EXPECT_GT(fired.shots, 0);
    EXPECT_LT(fired.roundsAfter, fired.roundsBefore);
    EXPECT_EQ(fired.roundsBefore - fired.roundsAfter, fired.shots) << "one round a shot";
    EXPECT_EQ(reloaded.reloadSeen, 1) << "Z starts a reload";
    EXPECT_EQ(reloaded.roundsAfter, reloaded.roundsBefore) << "a full magazine again";
}

// The number keys choose a slot; the select-next key goes on to the next
// filled one.
TEST(PlayerControls, SwitchItem)
{
    TheGame();
    const Step second[] = {{0, 3, kSelect1, 0, 0}};
    const Step next[] = {{0, 3, kSelectNext, 0, 0}};
    const Seen chosen = PlayInChild(second, 90);
    const Seen stepped = PlayInChild(next, 90);
    Print("select 1", chosen);
    Print("select next", stepped);
    EXPECT_EQ(chosen.keyCode, 65) << "select_1 on 2";
    EXPECT_EQ(chosen.itemBefore, 0);
    EXPECT_EQ(chosen.itemAfter, 1);
    EXPECT_EQ(chosen.switchSeen, 1) << "through the weapon-change motion";
    EXPECT_EQ(stepped.itemAfter, 1) << "one press, one slot on: from the rifle to the next filled slot";
    EXPECT_EQ(stepped.switchSeen, 1);
}

// The use key at a shut door: the soldier's door action ends in the use of
// the door, which the simulation answers with the door's open request, and
// the door opens.
TEST(PlayerControls, TheUseKeyOpensTheDoorInFront)
{
    TheGame();
    const Step use[] = {{0, 3, kPerformAction, 0, 0}};
    const Seen opened = PlayInChild(use, 90, true);
    std::printf("door: key %d, hung %d, open %d -> %d, requests %d, bits held %#x/%#x\n", opened.keyCode,
                opened.doorHung, opened.doorOpenBefore, opened.doorOpenAfter, opened.doorRequests,
                opened.moveBitsHeld, opened.actionBitsHeld);
    EXPECT_EQ(opened.keyCode, 119) << "perform_action on the space bar";
    ASSERT_EQ(opened.doorHung, 1);
    EXPECT_EQ(opened.doorOpenBefore, 0) << "shut at first";
    EXPECT_NE(opened.actionBitsHeld & 0x8, 0) << "the perform-action bit while the key is held";
    EXPECT_EQ(opened.doorRequests, 1) << "one open request, for this soldier";
    EXPECT_EQ(opened.doorOpenAfter, 1) << "the door opened";
}

} // namespace
