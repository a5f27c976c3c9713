// Feeds arbitrary bytes to the campaign pages as a saved campaign state (a
// ".csf", its stream form) and the campaign it names (the campaign file's
// byte form): the input is a little-endian u16 length, the state's bytes,
// the rest the campaign's. On the sample layout the campaign page shows it
// and its details, resumes it into the mission list, the briefing shows its
// intelligence and squad, and the page deletes it; every row and list index
// lies within the campaign's list and the state's history, and nothing is
// deleted outside the save folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "../tests/SPServicesFake.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreens.h"
#include "screens/SPBriefing.h"
#include "screens/SPCampaignMission.h"
#include "screens/SPCampaignSelect.h"
#include "testing/SampleUi.h"
#include "ui/components/HvRootContainer.h"

// The do/while wrapper makes the check one statement, so it can stand as the body of the unbraced
// if and for below. The failed condition is printed as text before the trap, which tells failures
// apart in the log.
#define CAMPAIGN_CHECK(c)                                                      \
    do {                                                                       \
        if (!(c)) {                                                            \
            std::fprintf(stderr, "CampaignScreens: %s fails\n", #c);          \
            __builtin_trap();                                                  \
        }                                                                      \
    } while (0)

namespace {

struct CampaignRouter : HvGameMessageMgr {
    CampaignRouter() : HvGameMessageMgr(515)
    {
        Publish(this);
        Initialize();
    }
};

const std::string kSaveFolder = "C:\\game\\data\\save\\game";

struct CampaignWorld {
    CampaignWorld()
    {
        // Registration comes before the layout is loaded, so the pages can be built as the classes
        // the casts in the entry point look for.
        OrlScreens::Register();
        const std::vector<uint8_t> layout = uires::Write(sample::UiLayout());
        CAMPAIGN_CHECK(root.LoadFromBytes(layout.data(), layout.size(), false));
        root.Initialize();
    }
    // Declared before root, so the router is built and published before the component tree exists,
    // and is destroyed after it.
    CampaignRouter router;
    HvRootContainer root;
};

void Navigate(HvRootContainer& root, uint16_t id, const char* screen, const char* opener)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    // Parameter order matters: 181 carries opener, screen and a true flag, other ids the screen
    // alone. The opener is read only for 181, since callers pass null with 183.
    if (id == 181) m->AddParam(HvUIStr::Create(HvWString(opener)));
    m->AddParam(HvUIStr::Create(HvWString(screen)));
    if (id == 181) m->AddParam(HvBool::Create(true));
    root.HandleGameMessage(m);
    m->Release();
}

void Click(HvContainer* in, const char* name)
{
    // A null container or an unknown name makes the click a no-op, so a page without that
    // component does not stop the run.
    if (HvComponent* c = in ? in->FindComponent(name) : nullptr) in->SendClick(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept for the whole process, so the component tree and its pages carry over
    // from one input to the next.
    static CampaignWorld* world = new CampaignWorld();
    HvRootContainer& root = world->root;
    // Bytes 05 01 give 5 + 256 = 261, cut below to the bytes that remain. An input under two bytes
    // has no length: the state gets nothing and the campaign gets what there is.
    size_t a = size >= 2 ? size_t(data[0] | data[1] << 8) : 0;
    if (size >= 2) {
        data += 2;
        size -= 2;
    }
    a = a < size ? a : size;

    screentest::FakeSP sp;
    auto state = std::make_unique<CampaignStateFile>();
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), a));
        // A state that does not read is reset and the run goes on, so the campaign bytes still
        // reach the pages.
        if (!state->ReadBin(in, true)) state->Reset(true);
    }
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data + a), size - a));
        sp.campaign.Read(in);
    }
    for (int32_t m = 0; m < sp.campaign.missions.Count(); ++m) {
        SPMission record;
        record.file = sp.campaign.missions[m].file.CStr();
        record.missionName = HvWString("M");
        sp.missions.push_back(record);
    }
    // The state's name is read for the file table here, before the pointer is moved into sp.states
    // and left null. Only a.sav holds the campaign's path; b.sav is empty and must outlive the
    // deletion.
    state->name = HvFileName((kSaveFolder + "\\fuzz.csf").c_str());
    sp.files[state->name.CStr()] = "";
    sp.files[kSaveFolder + "\\a.sav"] = state->name.CStr();
    sp.files[kSaveFolder + "\\b.sav"] = "";
    sp.teamMembers = {"C:\\game\\data\\actor\\team members\\a.atr", "C:\\game\\data\\actor\\team members\\b.atr"};
    sp.states.push_back(std::move(state));
    sp.saved = 1;

    auto* select = dynamic_cast<SPCampaignSelect*>(root.FindComponent("SINGLE_SETUP"));
    auto* missions = dynamic_cast<SPCampaignMission*>(root.FindComponent("CAMPAIGN_MISSION"));
    auto* briefing = dynamic_cast<SPBriefing*>(root.FindComponent("SINGLE_BRIEFING"));
    CAMPAIGN_CHECK(select && missions && briefing);
    // A fixed seed keeps the briefing's random choices the same when an input is run again.
    briefing->GetRandom().Seed(1);

    Navigate(root, 181, "SINGLE_SETUP", "MAIN");
    Click(select->FindComponent("BOX")->AsContainer(), "PLAYER0");
    Click(select, "RESUME_CAMPAIGN");
    const SPRowList& rows = missions->GetList();
    CAMPAIGN_CHECK(rows.count >= 0 && rows.count <= sp.campaign.missions.Count());
    CAMPAIGN_CHECK(rows.first >= 0 && rows.selected >= 0 && rows.selected < SPCampaignMission::kRows);
    // Nothing may be chosen, so null passes. The signed cast turns a frame index of 0xFFFFFFFF
    // into -1, which fails the lower bound.
    if (HvComponent* chosen = missions->GetChosen())
        CAMPAIGN_CHECK(int32_t(chosen->frameIndex) >= 0 && int32_t(chosen->frameIndex) < rows.count);
    Click(missions, "NEXT");
    Click(missions, "PREV");

    Navigate(root, 183, "", nullptr);
    Navigate(root, 181, "SINGLE_BRIEFING", "CAMPAIGN_MISSION");
    for (const auto& [group, entry] : briefing->GetIntelList()) {
        // The group is a mission's index and is checked first, because the next check uses it to
        // reach that mission's intel list.
        CAMPAIGN_CHECK(group >= 0 && group < sp.campaign.missions.Count());
        CAMPAIGN_CHECK(entry >= 0 && entry < sp.campaign.missions[group].intel.Count());
    }
    Click(briefing, "CONTINUE");

    Navigate(root, 183, "", nullptr);
    Navigate(root, 181, "SINGLE_SETUP", "MAIN");
    Click(select->FindComponent("BOX")->AsContainer(), "PLAYER0");
    select->DeleteCampaign();
    // Only recorded calls that start with "delete " count; substr(7) drops that prefix and leaves
    // the path, whose folder must be the save folder.
    for (const std::string& call : sp.calls)
        if (call.rfind("delete ", 0) == 0)
            CAMPAIGN_CHECK(SPLists::SameName(SPLists::FolderPart(call.substr(7)), kSaveFolder));
    CAMPAIGN_CHECK(sp.files.count(kSaveFolder + "\\b.sav") == 1);
    Navigate(root, 183, "", nullptr);
    return 0;
}
