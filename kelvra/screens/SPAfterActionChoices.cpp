// The after-action page's input side: its buttons and dialogs, where
// continue leads, the restarts, the replay kept under a name and watched.
#include "screens/SPAfterAction.h"

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <sys/syscall.h>

#include "data/CampaignStateFile.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlOptions.h"
#include "screens/AfterActionServices.h"
#include "screens/OrlScreenServices.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"

namespace {

// Swaps the top byte of the state for the phase and keeps the low 24 bits: state 0x04000123 with
// phase 5 gives 0x05000123.
uint32_t AaWithPhase(uint32_t state, uint32_t phase) { return (state & 0x00FFFFFFu) | (phase << 24); }

} // namespace

// Subscribes once: a second call finds subscribed_ set and does nothing. With no router it returns
// early and leaves the flag clear, so a later call can still register. The result is 0 in each
// case and does not tell whether anything was registered.
int32_t SPAfterAction::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router || subscribed_) return 0;
    router->RegisterProcessor(kMsgMissionEnd, new HvGameMessageHandler<SPAfterAction>(this, &SPAfterAction::OnMissionEnd),
                              0, true);
    router->RegisterProcessor(kMsgStopJournal,
                              new HvGameMessageHandler<SPAfterAction>(this, &SPAfterAction::OnJournalStopped), 0, true);
    subscribed_ = true;
    return 0;
}

// The handlers are removed by id and by this object's address, the same object they were built on.
// The flag is cleared even when the router no longer exists, so a later RegisterHandlers can
// subscribe again.
void SPAfterAction::UnregisterHandlers()
{
    if (!subscribed_) return;
    subscribed_ = false;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : {kMsgMissionEnd, kMsgStopJournal}) router->UnregisterProcessor(id, static_cast<const void*>(this));
}

// First half of the replay hand-over: a running journal is asked to stop here, and the resulting
// kMsgStopJournal reaches OnJournalStopped, which marks the replay as available.
void SPAfterAction::OnMissionEnd(HvGameMessage*)
{
    if (AfterActionServices::Get().IsJournalRecording()) PostToLocal(HvGameMessage::Create(kMsgStopJournal));
}

void SPAfterAction::OnJournalStopped(HvGameMessage*)
{
    if (AfterActionServices::Get().IsSinglePlayer()) replayAvailable_ = true;
}

void SPAfterAction::Post(HvGameMessage* m) { PostToLocal(m); }

void SPAfterAction::PostState(uint32_t state)
{
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
        m->AddParam(HvULong::Create(state));
        Post(m);
    }
}

// The parameters are positional: mission, flag, then the game type only when the flag is true. A
// reader must check the flag before expecting a third parameter.
void SPAfterAction::PostLock(const HvString& mission, bool withGameType, const HvString& gameType)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    HvGameMessage* m = router ? HvGameMessage::Create(kMsgLockMission) : nullptr;
    if (!m) return;
    m->AddParam(HvStr::Create(mission));
    m->AddParam(HvBool::Create(withGameType));
    if (withGameType) m->AddParam(HvStr::Create(gameType));
    m->SetRecipientsRelation0(1);
    router->PostIfLocalRole(1, m, false);
    // Drops the reference held here; the message must not be touched after this line.
    m->Release();
}

// Both forms send the same reset with a false parameter. They differ in the recipients and in the
// role check: relation1 posts only when the local role matches, the other form posts whatever the
// role.
void SPAfterAction::PostReset(bool relation1)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    HvGameMessage* m = router ? HvGameMessage::Create(kMsgMissionReset) : nullptr;
    if (!m) return;
    m->AddParam(HvBool::Create(false));
    if (relation1) {
        // The back action: only the server role resets the rules.
        m->SetRecipientsRelation1(1);
        router->PostIfLocalRole(1, m, false);
    } else {
        m->SetRecipientsRelation0(1);
        router->Post(m, false);
    }
    m->Release();
}

void SPAfterAction::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    const HvWString child = ClickedName(message);
    const auto is = [&](const char* n) { return child == HvWString(n); };
    // Cleared before the answer is handled, because SaveReplay may ask for the name again and set
    // keepOpen back to 1. Clearing it afterwards would close the dialog on that second question.
    if (is("YES") || is("NO"))
        if (auto* edit = dynamic_cast<HvEditDialog*>(Root("DIALOG_EDIT_LCD_SHORT"))) edit->keepOpen = 0;
    if (is("QUIT")) {
        auto* dialog = dynamic_cast<HvDialog*>(Root("DIALOG_AAYESNOCANCEL_LCD"));
        if (dialog) dialog->SetTexts(Text(campaignProgressPending ? kTextQuitPending : kTextQuit), HvWString(), HvWString());
        OpenScreen("DIALOG_AAYESNOCANCEL_LCD", true);
        // Accept reads this flag: while it is set, continuing plays the same mission again instead
        // of moving the campaign on.
        choiceOpen_ = true;
    } else if (is("CONTINUE")) {
        Accept();
    } else if (is("SAVE")) {
        AskReplayName(kTextReplayName);
    } else if (is("VIEW")) {
        ViewReplay();
    } else if (is("NO")) {
        overwriteOpen_ = false;
        choiceOpen_ = false;
    } else if (is("YES")) {
        // YES answers two questions. With overwriteOpen_ set it confirms replacing a file, so the
        // old one is removed first, since MoveNoReplace refuses an existing target. The name is
        // worked out again from the edit box, which still holds it. If the removal fails, the move
        // reports the name as taken and the question comes up again.
        if (overwriteOpen_) {
            overwriteOpen_ = false;
            const std::string name = ReplayFileName(TypedReplayName());
            if (!name.empty()) std::remove((AfterActionServices::Get().GetReplayFolder() + "/" + name).c_str());
        }
        SaveReplay();
    } else if (is("RESTARTACTION")) {
        RestartMission(true);
        choiceOpen_ = false;
    } else if (is("REPICKTEAM")) {
        // Accept must run while choiceOpen_ is still set, otherwise a won campaign mission would
        // be committed and the next one locked. The flag is cleared only afterwards.
        Accept();
        choiceOpen_ = false;
    } else if (is("LOADLASTSAVE")) {
        RestartMission(false);
        choiceOpen_ = false;
    } else if (is("STATS_TOGGLE")) {
        careerView_ = !careerView_;
        RefreshSoldierStats();
    } else if (is("PDA_CENTER")) {
        // Set before the base class acts on the click, so the flag already stands when that click
        // leads away from the page.
        keepStatistics = true;
        HvScreen::HandleGameMessage(message);
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

// The posting order is the sequence of the restart: phase 5, the load request, then phase 6. With
// fromCheckpoint the save named by kCheckpoint is loaded, otherwise the last save.
void SPAfterAction::RestartMission(bool fromCheckpoint)
{
    Close();
    CloseAllScreens();
    OrlScreenServices& services = OrlScreenServices::Get();
    if (const OrlOptions* options = services.GetOptions()) services.SetDisplayMode(options->width, options->height);
    OpenScreen("LOADING", true);
    PostState(AaWithPhase(services.GetState(), 5));
    if (fromCheckpoint) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgLoadSave)) {
            m->AddParam(HvStr::Create(HvString(kCheckpoint)));
            Post(m);
        }
    } else if (HvGameMessage* m = HvGameMessage::Create(kMsgLoadLastSave)) {
        m->AddParam(HvBool::Create(true));
        Post(m);
    }
    PostState(AaWithPhase(services.GetState(), 6));
}

// A campaign mission with result 1 and no open choice commits progress and leads to the credits or
// the next briefing. Any other campaign case locks the current mission again. Outside a campaign,
// no open choice leads to the quick mission page without a lock, and an open choice locks the same
// mission with its game type, if it has one.
void SPAfterAction::Accept()
{
    AfterActionServices& aa = AfterActionServices::Get();
    OrlScreenServices& services = OrlScreenServices::Get();
    aa.StopMusic(true);
    const char* target = "";
    if (services.IsCampaignMode()) {
        target = "SINGLE_BRIEFING";
        if (!choiceOpen_ && aa.GetMissionResult() == 1) {
            // The commit comes first: campaignFinished_ and the state's mission index are read
            // after it to pick the target.
            CommitCampaignProgress();
            if (campaignFinished_) {
                target = "CREDITS";
            } else {
                const CampaignStateFile* state = services.GetCampaignState();
                const HvString next = aa.GetCampaignMissionFile(state ? state->missionIndex : -1);
                // A state the list cannot follow plays the mission again.
                PostLock(next.Length() > 0 ? next : aa.GetCurrentMission().fileName, false, HvString());
            }
        } else {
            PostLock(aa.GetCurrentMission().fileName, false, HvString());
        }
    } else if (!choiceOpen_) {
        target = "QUICK_MISSION";
    } else {
        const bool typed = aa.HasGameType();
        PostLock(aa.GetCurrentMission().fileName, typed, typed ? aa.GetGameTypeFileName() : HvString());
        target = "SINGLE_BRIEFING";
    }
    // Follows any mission lock posted above, so the lock is sent before the reset and the reset
    // before the request for phase 3.
    PostReset(false);
    PostState(AaWithPhase(services.GetState(), 3));
    aa.ShareState();
    CloseAllScreens();
    OpenScreen(target, true);
}

// Unlike Accept, this posts the fixed kBackState instead of changing the phase of the current
// state, and it locks no mission.
void SPAfterAction::Back()
{
    AfterActionServices& aa = AfterActionServices::Get();
    aa.StopMusic(true);
    PostReset(true);
    PostState(kBackState);
    CloseAllScreens();
    OpenScreen(OrlScreenServices::Get().IsCampaignMode() ? "CAMPAIGN_MISSION" : "QUICK_MISSION", true);
}

// Serves the first question and the repeated ones; only the text differs. An open dialog is kept
// and edited again, a closed one is opened.
void SPAfterAction::AskReplayName(uint32_t text)
{
    auto* dialog = dynamic_cast<HvEditDialog*>(Root("DIALOG_EDIT_LCD_SHORT"));
    if (!dialog) return;
    dialog->SetTexts(Text(text), HvWString(), HvWString());
    dialog->SetEditMaxLength(int32_t(kReplayNameMax));
    HvRootContainer* root = HvUIRoot();
    // Asked again from its own answer: the dialog stays open past that click
    // (it closes itself after handing a click over unless kept open).
    const bool open = root && root->IsScreenOpen(HvWString("DIALOG_EDIT_LCD_SHORT"));
    if (open) dialog->keepOpen = 1;
    dialog->StartEditing();
    if (!open) OpenScreen("DIALOG_EDIT_LCD_SHORT", true);
}

// Gives an empty string when the dialog or its edit box is not there; SaveReplay then stops
// without moving anything.
HvWString SPAfterAction::TypedReplayName() const
{
    auto* dialog = dynamic_cast<HvContainer*>(Root("DIALOG_EDIT_LCD_SHORT"));
    auto* edit = dialog ? dynamic_cast<HvTextBox*>(dialog->FindComponent("EDIT")) : nullptr;
    return edit ? edit->GetText() : HvWString();
}

// Turns typed text into a lower-case file name with its extension replaced: "My Run.v2" becomes
// "my run.rpf", and "run.rpf" stays "run.rpf". An empty result means that no usable name was
// typed.
std::string SPAfterAction::ReplayFileName(const HvWString& typed)
{
    // The dialog's limit is the UI's; a longer name (pasted, or another
    // layout) is cut here, and only plain file-name characters pass, so the
    // name never leaves the replay folder.
    std::string name;
    const char16_t* s = typed.GetBuffer();
    // The limit counts the characters kept, not those typed, and does not include the extension
    // added at the end.
    for (uint32_t i = 0; s && i < typed.Length() && name.size() < kReplayNameMax; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80 || c < 0x20 || c == '/' || c == '\\' || c == ':') continue;
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    // Names made only of dots, spaces or dropped characters end here; "..." for instance is
    // stripped to nothing.
    if (name.empty()) return "";
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    if (name.empty()) return "";
    return name + ".rpf";
}

// Returns 0 or an errno value, and never replaces an existing target. SaveReplay relies on that to
// ask before overwriting.
int SPAfterAction::MoveNoReplace(const std::string& from, const std::string& to)
{
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0) return 0;
    // Only these two errors mean that the call or its flag is not supported. Others, such as
    // EEXIST, are real answers and go to the caller without trying the link.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A file system without the flag: link refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

void SPAfterAction::SaveReplay()
{
    const std::string name = ReplayFileName(TypedReplayName());
    if (name.empty()) return;
    AfterActionServices& aa = AfterActionServices::Get();
    const std::string folder = aa.GetReplayFolder();
    const int error = MoveNoReplace(folder + "/" + replayFile_.CStr(), folder + "/" + name);
    if (error == 0) {
        // The file now has the new name, and ViewReplay plays whatever replayFile_ names, so the
        // member has to follow the move.
        replayFile_ = HvString(name.c_str());
        if (save_) save_->SetFlag(kEnabled, false);
        replaySaved_ = true;
        return;
    }
    // These errors are treated as a name already taken. The flag set below makes the next YES
    // remove that file and try the move again.
    if (error == EACCES || error == EEXIST || error == ENOTEMPTY) {
        if (auto* dialog = dynamic_cast<HvDialog*>(Root("DIALOG_YESNO_LCD")))
            dialog->SetTexts(Text(kTextOverwrite), HvWString(), HvWString());
        OpenScreen("DIALOG_YESNO_LCD", true);
        overwriteOpen_ = true;
        return;
    }
    // ENOENT means that the recorded file or its folder was not found; other errors are put down
    // to the name. Either way the user is asked again.
    AskReplayName(error == ENOENT ? kTextNoReplay : kTextInvalidName);
}

// The play mode, file and awards backup are set before the state is pushed, and the request for
// phase 4 goes out last, so the replay phase is asked for with all of them in place.
void SPAfterAction::ViewReplay()
{
    AfterActionServices& aa = AfterActionServices::Get();
    OrlScreenServices& services = OrlScreenServices::Get();
    services.SetPlayMode(kReplayModeAfterAction);
    aa.SetReplayFile(replayFile_);
    aa.BackupAwards();
    services.PushState();
    PostState(AaWithPhase(services.GetState(), 4));
}
