/*
 * Connects the screen classes to the UI layer in both directions. The UI creates a screen by
 * asking the component factory for a numeric type, which lands in a Make instance. The game root
 * reaches live screens through the single ScreenHooks object, which finds them by name in the
 * current root on each call or forwards to OrlScreenServices. Register fills both connections and
 * Unregister empties them again, so the two must cover the same set of types.
 */
#include "screens/OrlScreens.h"

#include <new>
#include <utility>

#include "screens/MPPCClientJoin.h"
#include "screens/MPPCConnectDialog.h"
#include "screens/MPPCMain.h"
#include "screens/MPPCPregame.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPAfterAction.h"
#include "screens/SPBriefing.h"
#include "screens/SPCampaignMission.h"
#include "screens/SPCampaignSelect.h"
#include "screens/SPNewCampaign.h"
#include "screens/SPQuickMission.h"
#include "screens/SPReplayList.h"
#include "screens/SPTraining.h"
#include "screens/UICredits.h"
#include "screens/UIInGameMenu.h"
#include "screens/UIIntroMovies.h"
#include "screens/UILoadingScreen.h"
#include "screens/UIKeyCaptureDialog.h"
#include "screens/UIKeyMapDialogs.h"
#include "screens/UIMainMenu.h"
#include "screens/UIOptions.h"
#include "screens/SPLoadGame.h"
#include "screens/UIActionMenu.h"
#include "screens/UIChatBar.h"
#include "screens/UICommandMode.h"
#include "screens/UIConsole.h"
#include "screens/UISaveGame.h"
#include "screens/UIPlayerListPager.h"
#include "screens/MPPCServerSetup.h"
#include "screens/MPPCAfterAction.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/game/OrlRootHooks.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvRootContainer.h"

namespace {

// Gives the factory a plain function pointer per class, so T needs a default constructor and a
// conversion to HvComponent*. Failed allocation returns null instead of throwing; an exception
// from T's constructor would still pass through. The caller receives a raw pointer and with it the
// ownership.
template <class T>
HvComponent* Make()
{
    return new (std::nothrow) T();
}

// What the game root asks of the screens' layer.
class ScreenHooks : public IOrlRootHooks {
public:
    // Training, play mode and campaign mode live in OrlScreenServices, so these hooks work even
    // when no root or screen exists.
    void ClearTraining() override { OrlScreenServices::Get().SetTrainingMission(false); }
    // SPAfterAction::SetVisible compares this same mode with 27 to tell a return from the replay
    // from a fresh show, then sets it to 0.
    int32_t GetPlayMode() const override { return OrlScreenServices::Get().GetPlayMode(); }
    void SetPlayMode(int32_t mode) override { OrlScreenServices::Get().SetPlayMode(mode); }
    void SetChatTeamOnly(bool team) override
    {
        // The bar is looked up anew on each call, so no pointer can outlive a rebuilt UI. Without
        // a root, without "CHATBAR", or when that name belongs to another class, the cast gives
        // null and the request is dropped.
        HvRootContainer* root = HvUIRoot();
        if (auto* bar = root ? dynamic_cast<UIChatBar*>(root->FindComponent("CHATBAR")) : nullptr) bar->SetTeamMode(team);
    }
    void SetLoadingMayRelease(bool on) override
    {
        // Same tolerant lookup: with no loading screen present the flag is not remembered for a
        // later one.
        HvRootContainer* root = HvUIRoot();
        if (auto* loading = root ? dynamic_cast<UILoadingScreen*>(root->FindComponent("LOADING")) : nullptr)
            loading->releaseAllowed = on;
    }
    // The pop-up menu's "SAVE_CAMPAIGN": while a won campaign mission waits.
    bool CanSaveCampaign() const override
    {
        // A missing page answers false, and so does a pending win outside campaign mode.
        // SPAfterAction::FillMissionSummary sets campaignProgressPending on a campaign win and
        // clears it for other results.
        HvRootContainer* root = HvUIRoot();
        auto* after = root ? dynamic_cast<SPAfterAction*>(root->FindComponent("AFTER_ACTION")) : nullptr;
        return after && after->campaignProgressPending && OrlScreenServices::Get().IsCampaignMode();
    }
};

// Static storage, because InstallHooks receives its address and the root may call through it at
// any time until Unregister. The address also serves as the identity that Unregister compares.
ScreenHooks g_hooks;

// The single-player pages.
const std::pair<int32_t, HvComponent* (*)()> kSinglePlayerScreens[] = {
    {OrlScreens::kReplayListType, &Make<SPReplayList>},     {OrlScreens::kCampaignSelectType, &Make<SPCampaignSelect>},
    {OrlScreens::kNewCampaignType, &Make<SPNewCampaign>},   {OrlScreens::kCampaignMissionType, &Make<SPCampaignMission>},
    {OrlScreens::kQuickMissionType, &Make<SPQuickMission>}, {OrlScreens::kBriefingType, &Make<SPBriefing>}};

} // namespace

namespace OrlScreens {

// Must run before components of these types are created, since the factory can build a screen
// class only once its type is known. A new screen needs a line here or in kSinglePlayerScreens,
// and its type in the matching place in Unregister.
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
    HvComponentFactory::Register(kAfterActionType, &Make<SPAfterAction>);
    HvComponentFactory::Register(kInGameMenuType, &Make<UIInGameMenu>);
    HvComponentFactory::Register(kConsoleType, &Make<UIConsole>);
    HvComponentFactory::Register(kChatBarType, &Make<UIChatBar>);
    HvComponentFactory::Register(kActionMenuType, &Make<UIActionMenu>);
    HvComponentFactory::Register(kCommandModeType, &Make<UICommandMode>);
    HvComponentFactory::Register(kSaveGameType, &Make<UISaveGame>);
    HvComponentFactory::Register(kLoadGameType, &Make<SPLoadGame>);
    HvComponentFactory::Register(kMultiSetupType, &Make<MPPCMain>);
    HvComponentFactory::Register(kConnectType, &Make<MPPCConnectDialog>);
    HvComponentFactory::Register(kPregameType, &Make<MPPCPregame>);
    HvComponentFactory::Register(kPlayerListType, &Make<UIPlayerListPager>);
    HvComponentFactory::Register(kClientJoinType, &Make<MPPCClientJoin>);
    // This table is walked by both functions, so a page added to it is registered and withdrawn
    // without a second edit.
    for (const auto& [type, make] : kSinglePlayerScreens) HvComponentFactory::Register(type, make);
    HvComponentFactory::Register(kServerSetupType, &Make<MPPCServerSetup>);
    HvComponentFactory::Register(kMPAfterActionType, &Make<MPPCAfterAction>);
    OrlRootContainer::InstallHooks(&g_hooks);
}

// Overwrites each entry with a null maker, which takes the class away from its type.
void Unregister()
{
    // Written out by hand to mirror Register; a type left out here would keep its maker after
    // Unregister.
    for (int32_t type : {kLoadingType, kCreditsType, kMainMenuType, kIntroMoviesType, kTrainingType, kOptionsType,
                         kKeyCaptureType, kKeyMapSaveType, kKeyMapLoadType, kAfterActionType, kInGameMenuType,
                         kConsoleType, kChatBarType, kActionMenuType, kCommandModeType, kSaveGameType,
                         kLoadGameType,
                         kMultiSetupType, kConnectType, kPregameType, kPlayerListType, kClientJoinType,
                         kServerSetupType, kMPAfterActionType})
        HvComponentFactory::Register(type, nullptr);
    for (const auto& entry : kSinglePlayerScreens) HvComponentFactory::Register(entry.first, nullptr);
    // Hooks that someone else installed in the meantime are left in place.
    if (OrlRootContainer::GetHooks() == &g_hooks) OrlRootContainer::InstallHooks(nullptr);
}

} // namespace OrlScreens
