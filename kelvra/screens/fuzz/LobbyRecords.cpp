// Feeds arbitrary bytes to the lobby as what the server sends: up to 64
// player records (id, name, place numbers, flags), the settings the lobby
// reads, then messages 256, 258, 280, 297, 302, 303, 319, 361 and 363 with
// parameters from the bytes. The roster, the ready count and the count-down
// are drawn from them; every row and index stays in range. Then a kit
// restriction from the bytes, the soldier and kit page's clicks, the
// server's 297 and its 256 and 258: the chosen indices stay within the
// restriction's lists.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "data/KitRestriction.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCPregame.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvContainer.h"

namespace {

using Bytes = FuzzBytes;

// Answers the page's queries from public fields that the entry point fills. Storing and loading a
// choice do nothing, so no choice passes from one input to the next.
class FuzzLobby : public MPPCPregame {
public:
    void GatherPlayers(std::vector<LobbyPlayer>& out) const override { out = players; }
    const OrlGameInfo* Settings() const override { return &settings; }
    int32_t LocalPlayer() const override { return local; }
    bool IsServer() const override { return true; }
    const KitRestriction* Kits() const override { return &kits; }
    bool IsDataSynchronised() const override { return true; }
    void StoreChoice() override {}
    void LoadChoice() override {}
    KitRestriction kits;
    std::vector<LobbyPlayer> players;
    OrlGameInfo settings;
    int32_t local = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    auto* lobby = new FuzzLobby();
    lobby->name = "MULTI_PREGAME";
    auto* roster = static_cast<HvContainer*>(FuzzNamed(1, "ROSTERBOX"));
    auto* view = static_cast<HvContainer*>(FuzzNamed(1, "ROSTER_VIEW"));
    // PLRHI must stay the first child: the click loop below finds slot row r at child 1 + r.
    view->AddChild(FuzzNamed(3, "PLRHI"));
    for (int r = 0; r < MPPCPregame::kSlotRows; ++r) view->AddChild(FuzzNamed(3, "PLAYERS" + std::to_string(r), r));
    view->AddChild(FuzzNamed(3, "OBSERVE"));
    roster->AddChild(view);
    lobby->AddChild(roster);
    lobby->AddChild(FuzzNamed(3, "SUB2"));
    // The + 1 lets a full roster occur: the count runs from 0 to kMaxPlayers inclusive.
    const int count = in.U8() % (MPPCPregame::kMaxPlayers + 1);
    for (int i = 0; i < count; ++i) {
        LobbyPlayer p;
        // The cast keeps the sign, so byte FF becomes id -1. Ids may also repeat between records.
        p.id = int8_t(in.U8());
        p.name.assign(in.n ? std::string(reinterpret_cast<const char*>(in.p), std::min<size_t>(in.n, in.U8() % 40)) : "");
        // The place numbers are left unclamped, negatives included, so the lobby has to cope with
        // any 32-bit value.
        p.platoon = in.I32();
        p.fireTeam = in.I32();
        p.position = in.I32();
        // The three low bits are independent: 5 makes a player assigned and ready but not an
        // observer.
        const uint8_t flags = in.U8();
        p.assigned = flags & 1;
        p.observer = flags & 2;
        p.ready = flags & 4;
        lobby->players.push_back(p);
    }
    OrlGameInfo& s = lobby->settings;
    s.lobbyConfig = uint32_t(in.I32());
    for (uint32_t& c : s.platoonCompanies) c = uint32_t(in.I32());
    s.autoStart = in.U8();
    // Four bytes are used up though only the low 16 bits are kept; changing that would shift every
    // later field of existing inputs.
    s.missionIndex = uint16_t(in.I32());
    s.voteToKickActive = in.U8();
    s.allowObservers = in.U8();
    s.dedicatedServer = in.U8();
    union {
        int32_t i;
        float f;
    } time{in.I32()};
    // The time is a raw bit pattern, so NaN, infinities and negative times occur; 0x3F800000 is
    // 1.0.
    s.remainingSetupTime = time.f;
    time.i = in.I32();
    s.gameTimeLimit = time.f;
    // May be negative or match no player record at all.
    lobby->local = int8_t(in.U8());
    lobby->Activate();
    lobby->RefreshAll();
    lobby->FillPlatoon(in.I32());
    lobby->PeriodicRefresh();
    lobby->selectedPlatoon = 1 + in.U8() % 4;
    lobby->RunTimers(3.0f, uint32_t(in.I32()));
    // Each message gets the same two parameters, a signed byte and the text "x", whatever its id
    // would normally carry.
    for (uint16_t id : {256, 258, 280, 297, 302, 303, 319, 361, 363}) {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvChar::Create(int8_t(in.U8())));
        m->AddParam(HvStr::Create(HvString("x")));
        lobby->HandleGameMessage(m);
        m->Release();
    }
    for (int r = 0; r < MPPCPregame::kSlotRows; ++r) view->SendClick(view->GetComponentAt(1 + r));

    // Soldiers and kits draw from the same few names, so repeated names, an empty one and one
    // without the platoon prefix all come up.
    const char* const names[] = {"mp_plt1_a", "mp_plt2_b", "mp_plt3_c", "other", ""};
    for (int e = in.U8() % 8; e > 0; --e) {
        KitRestrictionEntry entry;
        entry.actorName = HvString(names[in.U8() % 5]);
        for (int k = in.U8() % 4; k > 0; --k) entry.kits.Append(HvString(names[in.U8() % 5]));
        // The platoon lists hold positions in entries, not the entries themselves. Using the index
        // Append returns keeps each of them valid.
        const int32_t at = lobby->kits.entries.Append(entry);
        lobby->kits.platoons[in.U8() % KitRestriction::kPlatoonCount].Append(at);
    }
    lobby->RefreshPlayers();
    // Both indices start as raw 32-bit values, so the steps below begin from choices that may lie
    // far outside the lists.
    lobby->soldierIndex = in.I32();
    lobby->kitIndex = in.I32();
    for (int step = in.U8() % 16; step > 0; --step) {
        switch (in.U8() % 7) {
        case 0: lobby->PreviousSoldier(); break;
        case 1: lobby->NextSoldier(); break;
        case 2: lobby->PreviousKit(); break;
        case 3: lobby->NextKit(); break;
        case 4: lobby->SendSoldierChoice(); break;
        // Values 5 and 6 land here. The parity of step picks both the message id and its handler,
        // so the two tests must agree: step 3 assigns a kit, step 2 a soldier.
        default: {
            HvGameMessage* m = HvGameMessage::Create(step % 2 ? MPPCPregame::kMsgKitAssigned : MPPCPregame::kMsgSoldierAssigned);
            // An odd byte addresses the local player, which arbitrary ids would seldom hit; an
            // even one takes the id from the next byte.
            m->AddParam(HvChar::Create(int8_t(in.U8() % 2 ? lobby->local : in.U8())));
            m->AddParam(HvStr::Create(HvString(names[in.U8() % 5])));
            if (step % 2) lobby->HandleKitAssignment(m);
            else lobby->HandleActorAssignment(m);
            m->Release();
        }
        }
        (void)lobby->ChosenSoldierFile();
        (void)lobby->ChosenKitFile();
    }
    // With zero steps the raw indices are still in place, so the choice is normalised before it is
    // checked.
    lobby->NormaliseChoice();
    const int32_t k = lobby->GetKitClass();
    // Checked first because k then indexes the platoon lists.
    if (k < 1 || k > 4) __builtin_trap();
    const int32_t soldiers = lobby->kits.platoons[k].Count();
    // With three soldiers, index 2 passes and 3 traps. An empty list has no valid index, so there
    // 0 is accepted as the resting value and 1 traps.
    if (lobby->soldierIndex >= soldiers && !(soldiers == 0 && lobby->soldierIndex == 0)) __builtin_trap();
    lobby->Release();
    return 0;
}
