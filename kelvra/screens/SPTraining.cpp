/*
 * Runs the page on which a training mission is picked and started. Activate caches the text and
 * map shot children; a show fills the mission rows and sends a click for the first one. Row clicks
 * reach Choose through HandleGameMessage, and Choose stores the index that Accept later uses.
 * Accept saves the organisation, posts the assignment, pushes the state, requests the next one and
 * sets the training mark last.
 */
#include "screens/SPTraining.h"

#include <filesystem>

#include "core/PathMapper.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPCommon.h"
#include "screens/ScreenText.h"
#include "ui/widgets/HvPicture.h"

void SPTraining::Activate()
{
    HvScreen::Activate();
    if (!ControlsDue()) return;
    text_ = FindNestedChild("BOX", "TEXT");
    mapShot_ = dynamic_cast<HvPicture*>(FindNestedChild("BOX", "MAP_SHOTS"));
    FindNestedChild("BOX", "TRAINING0");
}

void SPTraining::SetVisible(bool visible)
{
    // Without this test a repeated show would blank both fields and throw the choice back to the
    // first mission.
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    ScreenText::Set(text_, HvWString(""));
    if (mapShot_) mapShot_->SetImage("");
    if (!visible) return;
    chosen_ = 0;
    HvContainer* box = FindComponent("BOX") ? FindComponent("BOX")->AsContainer() : nullptr;
    // Rows are addressed by position, not by name: with TRAINING0 at index 5, mission i goes to
    // child 5 + i. The seven rows must therefore be consecutive children of BOX in mission order.
    const int32_t first = box ? box->IndexOfComponent(HvWString("TRAINING0")) : -1;
    if (first < 0) return;
    const OrlScreenServices& services = OrlScreenServices::Get();
    for (int32_t i = 0; i < kMissionCount; ++i)
        ScreenText::Set(box->GetComponentAt(first + i), services.GetMissionName(kMissions[i]));
    box->SendClick(box->GetComponentAt(first));
}

void SPTraining::Choose(HvComponent* row)
{
    const int32_t value = static_cast<int32_t>(row->frameIndex);
    // Keeps chosen_ within 0 to 6, which Accept relies on when it indexes kMissions without a
    // test.
    if (value < 0 || value >= kMissionCount) return;
    chosen_ = value;
    ScreenText::Set(text_, ScreenText::Get(row));
    if (mapShot_) mapShot_->SetImage(OrlScreenServices::Get().GetMapShot(kMissions[chosen_]).c_str());
}

void SPTraining::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kMsgFocus) return;
    if (id != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* child = ClickedComponent(message);
    const HvWString name = ClickedName(message);
    if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("ACCEPT")) {
        Accept();
    } else if (child && name.StartsWith(u"TRAINING")) {
        Choose(child);
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

void SPTraining::Back()
{
    Close();
    PostToLocal(HvGameMessage::Create(kMsgLeave));
}

bool SPTraining::PrepareTrainingOrganisation()
{
    const std::filesystem::path host = core::ToHostPath(kOrganisation);
    // The overload with an error code reports a folder that cannot be made without throwing; the
    // result comes from the save alone.
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    const bool ok = OrlScreenServices::Get().SaveTrainingOrganisation(kOrganisation);
    if (!ok) HvLog::Line("SPTraining: could not write ", kOrganisation);
    return ok;
}

void SPTraining::Accept()
{
    PrepareTrainingOrganisation();
    OrlScreenServices& services = OrlScreenServices::Get();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgAssignMission)) {
        m->AddParam(HvStr::Create(HvString(kMissions[chosen_])));
        m->AddParam(HvBool::Create(false));
        m->SetRecipientsRelation0(1);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
            router->PostIfLocalRole(1, m, false);
        // Released whether or not a manager was there to post it.
        m->Release();
    }
    services.PushState();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
        m->AddParam(HvULong::Create(SPCommon::SinglePlayerState(services.GetState(), 0x04)));
        PostToLocal(m);
    }
    services.SetTrainingMission(true);
}
