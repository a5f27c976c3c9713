#include "screens/OrlScreens.h"

#include <new>
#include <utility>

#include "screens/OrlScreenServices.h"
#include "screens/SPBriefing.h"
#include "screens/SPCampaignMission.h"
#include "screens/SPCampaignSelect.h"
#include "screens/SPNewCampaign.h"
#include "screens/SPQuickMission.h"
#include "screens/SPReplayList.h"
#include "screens/SPTraining.h"
#include "screens/UICredits.h"
#include "screens/UIIntroMovies.h"
#include "screens/UILoadingScreen.h"
#include "screens/UIKeyCaptureDialog.h"
#include "screens/UIKeyMapDialogs.h"
#include "screens/UIMainMenu.h"
#include "screens/UIOptions.h"
#include "ui/OrlRootContainer.h"
#include "ui/OrlRootHooks.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvRootContainer.h"

namespace {

template <class T>
HvComponent* Make()
{
    return new (std::nothrow) T();
}

// What the game root asks of the screens' layer.
class ScreenHooks : public IOrlRootHooks {
public:
    void ClearTraining() override { OrlScreenServices::Get().SetTrainingMission(false); }
    int32_t GetPlayMode() const override { return OrlScreenServices::Get().GetPlayMode(); }
    void SetPlayMode(int32_t mode) override { OrlScreenServices::Get().SetPlayMode(mode); }
    void SetLoadingMayRelease(bool on) override
    {
        HvRootContainer* root = HvUIRoot();
        if (auto* loading = root ? dynamic_cast<UILoadingScreen*>(root->FindComponent("LOADING")) : nullptr)
            loading->releaseAllowed = on;
    }
};

ScreenHooks g_hooks;

// The single-player pages.
const std::pair<int32_t, HvComponent* (*)()> kSinglePlayerScreens[] = {
    {OrlScreens::kReplayListType, &Make<SPReplayList>},     {OrlScreens::kCampaignSelectType, &Make<SPCampaignSelect>},
    {OrlScreens::kNewCampaignType, &Make<SPNewCampaign>},   {OrlScreens::kCampaignMissionType, &Make<SPCampaignMission>},
    {OrlScreens::kQuickMissionType, &Make<SPQuickMission>}, {OrlScreens::kBriefingType, &Make<SPBriefing>}};

} // namespace

namespace OrlScreens {

void Register()
{
    HvComponentFactory::Register(kMainMenuType, &Make<UIMainMenu>);
    HvComponentFactory::Register(kLoadingType, &Make<UILoadingScreen>);
    HvComponentFactory::Register(kTrainingType, &Make<SPTraining>);
    HvComponentFactory::Register(kIntroMoviesType, &Make<UIIntroMovies>);
    HvComponentFactory::Register(kCreditsType, &Make<UICredits>);
    HvComponentFactory::Register(kOptionsType, &Make<UIOptions>);
    HvComponentFactory::Register(kKeyCaptureType, &Make<UIKeyCaptureDialog>);
    HvComponentFactory::Register(kKeyMapSaveType, &Make<UIKeyMapSave>);
    HvComponentFactory::Register(kKeyMapLoadType, &Make<UIKeyMapLoad>);
    for (const auto& [type, make] : kSinglePlayerScreens) HvComponentFactory::Register(type, make);
    OrlRootContainer::InstallHooks(&g_hooks);
}

void Unregister()
{
    for (int32_t type : {kLoadingType, kCreditsType, kMainMenuType, kIntroMoviesType, kTrainingType, kOptionsType,
                         kKeyCaptureType, kKeyMapSaveType, kKeyMapLoadType})
        HvComponentFactory::Register(type, nullptr);
    for (const auto& entry : kSinglePlayerScreens) HvComponentFactory::Register(entry.first, nullptr);
    if (OrlRootContainer::GetHooks() == &g_hooks) OrlRootContainer::InstallHooks(nullptr);
}

} // namespace OrlScreens
