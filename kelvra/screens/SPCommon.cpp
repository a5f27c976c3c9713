/*
 * Holds the steps that several single-player pages repeat: requesting a mission lock, listing
 * files from two folders, and setting up rows and buttons by hand. The one piece of state is the
 * last requested mission, shared by all callers. The row and button helpers accept missing
 * components and do nothing for them, so pages can call them without checks of their own.
 */
#include "screens/SPCommon.h"

#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/SPLists.h"
#include "screens/SPServices.h"
#include "screens/ScreenText.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvTextComponent.h"

namespace SPCommon {

namespace {
std::string g_requestedMission;
} // namespace

const std::string& RequestedMission() { return g_requestedMission; }

void PostLockMission(const std::string& mission, const std::string* gameType)
{
    // Recorded before the message is created, so RequestedMission reports this mission even when
    // nothing could be posted.
    g_requestedMission = mission;
    HvGameMessage* m = HvGameMessage::Create(384);
    if (!m) return;
    m->AddParam(HvStr::Create(HvString(mission.c_str())));
    m->AddParam(HvBool::Create(gameType != nullptr));
    if (gameType) m->AddParam(HvStr::Create(HvString(gameType->c_str())));
    m->SetRecipientsRelation0(1);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
    m->Release();
}

namespace {
// Lists a, then adds the files of b that are not yet known by full path. When both name the same
// folder the second listing is skipped.
std::vector<std::string> MergedFiles(const std::string& a, const std::string& b, const char* pattern)
{
    const SPServices& services = SPServices::Get();
    std::vector<std::string> out = services.ListFiles(a, pattern);
    if (SPLists::SameName(a, b)) return out;
    for (const std::string& f : services.ListFiles(b, pattern)) {
        bool known = false;
        for (const std::string& g : out) known = known || SPLists::SameName(f, g);
        if (!known) out.push_back(f);
    }
    return out;
}
} // namespace

std::vector<std::string> SaveFiles()
{
    const SPServices& services = SPServices::Get();
    return MergedFiles(services.DefaultSaveFolder(), services.CurrentSaveFolder(), "*.sav");
}

std::vector<std::string> ReplayFiles()
{
    const SPServices& services = SPServices::Get();
    return MergedFiles(services.DefaultReplayFolder(), services.CurrentReplayFolder(), "*.rpf");
}

// Replaces the top byte and keeps the rest: 0x05020003 with phase 6 gives 0x06020003. A zero mode
// byte becomes 1, so state 0 with phase 6 gives 0x06010000.
uint32_t SinglePlayerState(uint32_t current, uint32_t phase)
{
    uint32_t low = current & 0x00FFFFFFu;
    if ((low & 0x00FF0000u) == 0) low |= 0x00010000u;
    return low | (phase << 24);
}

bool IsCheckpoint(const std::string& path) { return SPLists::SameName(SPLists::FilePart(path), "checkpoint.sav"); }

// Stops at the first save that passes. The pointer with is handed to the test untouched.
bool AnySave(bool (*test)(const std::string& campaign, const void* with), const void* with, bool unreadableAsEmpty)
{
    const SPServices& services = SPServices::Get();
    for (const std::string& path : SaveFiles()) {
        std::string campaign;
        if (!services.ReadSaveCampaign(path, campaign)) {
            if (!unreadableAsEmpty) continue;
            // Discards whatever a failed read may have left in the field.
            campaign.clear();
        }
        if (!IsCheckpoint(path) && test(campaign, with)) return true;
    }
    return false;
}

void SetRow(HvComponent* row, const HvWString& text, int32_t value, bool enabled)
{
    if (!row) return;
    ScreenText::Set(row, text);
    // A value of -1 is stored as 0xFFFFFFFF and reads back as -1 through int32_t.
    row->frameIndex = uint32_t(value);
    row->SetFlag(HvComponent::kEnabled, enabled);
}

HvComponent* Row(HvContainer* box, int32_t first, int32_t r)
{
    return box && first >= 0 ? box->GetComponentAt(first + r) : nullptr;
}

void Enable(HvContainer* in, const char* name, bool on)
{
    if (HvComponent* c = in ? in->FindComponent(name) : nullptr) c->SetFlag(HvComponent::kEnabled, on);
}

} // namespace SPCommon
