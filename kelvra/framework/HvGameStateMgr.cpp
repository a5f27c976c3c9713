/*
 * Holds the game's current state, a stack of states to return to, and what is needed to save,
 * load, record and replay a game. A state request passes through ProcessMessage, which announces
 * the change before and after SetState makes it; a server's broadcast is turned into such a
 * request. Saved games and journals share one format, written by Write and read by Read, and flags
 * tell the managers which of the two is under way. Exceptions from Read and Write end in
 * LoadGameFromStream and in the SaveGame that takes a stream, which return false. Initialize must
 * have created the directories before the options are loaded.
 */
#include "framework/HvGameStateMgr.h"

#include <cerrno>
#include <cstdio>

#include <cstring>
#include <string>

#include "core/PathMapper.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "framework/HvConstants.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvOptions.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvTypedValue.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameInfo.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"

namespace {

void Log(const char* a, const HvString& b = HvString(), const char* c = nullptr) { HvLog::Line(a, b, c); }

// Any 32-bit integer parameter, whichever integer type the sender chose.
uint32_t ParamU32(const HvGameMessage* m, int32_t n)
{
    // A null message reads as 0, so a state request without a message asks for state 0.
    return m ? m->GetParamU32(n) : 0;
}

bool ParamBool(const HvGameMessage* m, int32_t n)
{
    const HvObject* p = m ? m->GetParam(n) : nullptr;
    // A missing parameter is false, which makes the toggles and the quick save and load do
    // nothing.
    return p && p->AsBool();
}

HvString ParamStr(const HvGameMessage* m, int32_t n)
{
    const HvObject* p = m ? m->GetParam(n) : nullptr;
    return HvString(p ? p->AsStr() : "");
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// folder + "\" + name, without doubling a trailing backslash.
HvString Join(const HvString& folder, const HvString& name)
{
    // An empty folder returns the name alone, a relative path: "" and "a.sav" give "a.sav", while
    // "save" and "a.sav" give "save\a.sav".
    if (folder.Length() == 0 || IsSeparator(folder.CStr()[folder.Length() - 1])) return folder + name;
    return folder + "\\" + name;
}

// The text after the last backslash (or slash).
HvString FilePart(const HvString& path)
{
    // A text without a separator comes back whole, and one that ends in a separator gives an empty
    // name.
    const char* text = path.CStr();
    const char* last = text;
    for (const char* p = text; *p; ++p)
        if (IsSeparator(*p)) last = p + 1;
    return HvString(last);
}

bool HasFolderPart(const HvString& path)
{
    // The colon counts as well, so a drive-relative name such as "C:a.sav" has a folder part.
    for (const char* p = path.CStr(); *p; ++p)
        if (IsSeparator(*p) || *p == ':') return true;
    return false;
}

HvFileName AsIs(const HvString& text)
{
    HvFileName name;
    name.SetPath(text);
    return name;
}

} // namespace

HvGameStateMgr::HvGameStateMgr() = default;

HvGameStateMgr::~HvGameStateMgr()
{
    // The registered handlers call into this object, so they are taken out of the router before
    // any member is released.
    UnregisterHandlers();
    if (journalOutput_.is_open()) journalOutput_.close();
    // Passing null releases the reference held, if there is one.
    SetHostGameInfo(nullptr);
    SetLocalPlayerInfo(nullptr);
    if (playerRecord_) playerRecord_->Release();
    playerRecord_ = nullptr;
    if (s_instance == this) s_instance = nullptr;
}

// ---- initialisation -------------------------------------------------------

int32_t HvGameStateMgr::Initialize(const char* /*title*/, const char* commandLine)
{
    const int32_t r = HvManager::Initialize();
    if (r != 0) {
        initialized_ = false;
        return r;
    }
    // Stays false until every step below has succeeded.
    initialized_ = false;
    if (commandLine && *commandLine) {
        // Parsed before the directories and options are created, so on a first start
        // ParseCommandLine must not use either.
        StoreCommandLine(commandLine);
        ParseCommandLine();
    }
    // The steps run from left to right and stop at the first failure. Options come last because
    // CreateOptions hands them the directories object.
    if (CreateConstants() != 0 || CreateDirectories() != 0 || CreateOptions() != 0) return -1;
    if (CreatePlayerRecords() != 0) return -1;
    initialized_ = true;
    return 0;
}

void HvGameStateMgr::StoreCommandLine(const char* commandLine)
{
    if (!commandLine) commandLine = "";
    // Room for 254 characters and the zero: a longer line is cut.
    std::strncpy(commandLine_, commandLine, kCommandLineSize - 1);
    // strncpy writes no closing zero when it cuts the line, so it is set here.
    commandLine_[kCommandLineSize - 1] = '\0';
    commandLineGiven_ = *commandLine != '\0';
    commandLineHandled_ = false;
}

void HvGameStateMgr::ParseCommandLine() {}

// The base has no constants to offer and reports failure: Initialize returns -1 unless a subclass
// overrides this.
int32_t HvGameStateMgr::CreateConstants() { return -1; }

int32_t HvGameStateMgr::CreateDirectories()
{
    directories_ = std::make_unique<HvGameDirectories>();
    directories_->InitFromWorkingFolder();
    return 0;
}

int32_t HvGameStateMgr::CreateOptions()
{
    options_ = std::make_unique<HvOptions>(directories_.get());
    options_->Load();
    return 0;
}

int32_t HvGameStateMgr::CreatePlayerRecords()
{
    // A second call keeps the existing record; replacing it would lose a reference that the
    // destructor has to release.
    if (!playerRecord_) playerRecord_ = static_cast<HvPlayerInfo*>(HvPlayerInfo::Create());
    return 0;
}

// Takes over the caller's reference: the former object is released and none is added for the new
// one. Setting the same pointer again releases nothing, which would otherwise leave a dead object
// in the field.
void HvGameStateMgr::SetHostGameInfo(HvGameInfo* info)
{
    if (hostGameInfo_ && hostGameInfo_ != info) hostGameInfo_->Release();
    hostGameInfo_ = info;
}

// The same ownership rule as for the host's game info: the caller's reference passes to this
// manager.
void HvGameStateMgr::SetLocalPlayerInfo(HvPlayerInfo* info)
{
    if (localPlayerInfo_ && localPlayerInfo_ != info) localPlayerInfo_->Release();
    localPlayerInfo_ = info;
}

// The name and the player number are refreshed at every call, so changed options or a new player
// number show up without a separate update. No reference is added for the caller.
HvPlayerInfo* HvGameStateMgr::GetLocalPlayerInfo()
{
    if (!localPlayerInfo_) return nullptr;
    if (options_) localPlayerInfo_->username = options_->playerName;
    localPlayerInfo_->systemID = static_cast<int8_t>(HvGameMessage::LocalPlayer());
    return localPlayerInfo_;
}

void HvGameStateMgr::ResetHostGameInfo()
{
    if (!hostGameInfo_) return;
    hostGameInfo_->mGameName = "Default Game Name ";
    hostGameInfo_->mMapName = "Default Map Name ";
    hostGameInfo_->mMissionName = "Default Mission Name";
    hostGameInfo_->mMultiplayerGameType = "MP Game Type";
    hostGameInfo_->ClearPlayerNames();
    const HvNetworkMgr* network = HvNetworkMgr::Existing();
    if (!network) return;
    // The highest index is included, and indices without a user are skipped. The loop ends at the
    // first name the game info refuses to take. Without a network manager the list stays empty.
    for (int32_t i = 0; i <= network->GetHighestUserIndex(); ++i)
        if (const HvPlayerInfo* user = network->GetUserInfo(i))
            if (!hostGameInfo_->AddPlayerName(user->username)) break;
}

void HvGameStateMgr::OnGameLoaded() {}

int32_t HvGameStateMgr::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Unlike the rules manager, this one cannot do its work without messages, so a missing router
    // is an error.
    if (!router) {
        Log("HvGameStateMgr: No message manager to register with");
        return -1;
    }
    RegisterManagerHooks(*router);
    using H = HvGameMessageHandler<HvGameStateMgr>;
    // UnregisterHandlers has its own list of these ids. A message added here must be added there
    // too, or the router keeps a handler pointing at a destroyed object.
    const struct {
        uint16_t id;
        H::Member member;
    } table[] = {
        {kMsgTrackedA, &HvGameStateMgr::OnTrackedObjectA},
        {kMsgTrackedB, &HvGameStateMgr::OnTrackedObjectB},
        {kMsgStateBroadcast, &HvGameStateMgr::OnStateBroadcast},
        {kMsgStateRequest, &HvGameStateMgr::ProcessMessage},
        {kMsgTogglePlayback, &HvGameStateMgr::OnTogglePlayback},
        {kMsgBeginRecording, &HvGameStateMgr::OnBeginRecording},
        {kMsgBeginPlayback, &HvGameStateMgr::OnBeginPlayback},
        {kMsgSave, &HvGameStateMgr::OnSaveRequest},
        {kMsgLoad, &HvGameStateMgr::OnLoadRequest},
        {kMsgQuickSave, &HvGameStateMgr::OnQuickSave},
        {kMsgQuickLoad, &HvGameStateMgr::OnQuickLoad},
        {kMsgToggleRecording, &HvGameStateMgr::OnToggleRecording},
        {kMsgEnvironmentFile, &HvGameStateMgr::OnEnvironmentFile},
        {kMsgMapFile, &HvGameStateMgr::OnMapFile},
    };
    for (const auto& e : table) router->RegisterProcessor(e.id, new H(this, e.member), 0, true);
    return 0;
}

void HvGameStateMgr::UnregisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    const uint16_t ids[] = {kMsgTrackedA,      kMsgTrackedB,       kMsgStateBroadcast, kMsgStateRequest,
                            kMsgTogglePlayback, kMsgBeginRecording, kMsgBeginPlayback, kMsgSave,
                            kMsgLoad,          kMsgQuickSave,      kMsgQuickLoad,      kMsgToggleRecording,
                            kMsgEnvironmentFile, kMsgMapFile};
    for (uint16_t id : ids) router->UnregisterProcessor(id, static_cast<const void*>(this));
    UnregisterManagerHooks();
}

// ---- runnable face --------------------------------------------------------

void HvGameStateMgr::Update()
{
    HvManager::Update();
    if (HasFlags(kFlagReplay)) {
        // Cleared before the post, so one setting of the flag starts one playback instead of one
        // in every frame.
        SetFlags(kFlagReplay, false);
        PostLocal(HvGameMessage::Create(kMsgBeginPlayback));
    }
}

void HvGameStateMgr::Shutdown()
{
    // A repeated call does nothing. On the first, both journals are closed before the manager part
    // shuts down.
    if (IsShutDown()) return;
    if (journalInput_) CloseJournalInputStream();
    CloseJournalOutputStream();
    HvManager::Shutdown();
}

void HvGameStateMgr::Reset(bool arg)
{
    HvManager::Reset(arg);
    // -1 stands for no object. The state, the state stack and the two file names are left alone.
    trackedObjectA_ = -1;
    trackedObjectB_ = -1;
    playbackActive_ = false;
}

void HvGameStateMgr::Setup()
{
    if (hostGameInfo_) hostGameInfo_->Reset();
}

// ---- posting --------------------------------------------------------------

void HvGameStateMgr::PostLocal(HvGameMessage* message)
{
    // Null is accepted so that the result of Create can be passed straight in. Otherwise the
    // message's reference is used up here, with or without a router.
    if (!message) return;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostAndRelease(message);
    else message->Release();
}

bool HvGameStateMgr::IsServer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // Without a rules manager this peer does not count as the server, so it neither records a
    // journal nor refuses broadcasts on that ground.
    return rules && rules->IsLocalPlayerOfGroup(1);
}

// ---- state changes --------------------------------------------------------

void HvGameStateMgr::SetState(uint32_t newState)
{
    previousState_ = currentState_;
    currentState_ = newState;
    // Asked only after both fields are updated. When it holds, the states pushed earlier are
    // dropped and PopState can no longer lead back to them.
    if (Level3Changed()) ClearStateStack();
}

void HvGameStateMgr::ProcessMessage(HvGameMessage* message)
{
    const uint32_t requested = ParamU32(message, 0);
    // A repeated request ends here, so listeners hear of real changes only.
    if (requested == currentState_) {
        Log("HvGameStateMgr::ProcessMessage() duplicate state change request");
        return;
    }
    // Copied because SetState overwrites it and both announcements carry it.
    const uint32_t old = currentState_;
    // What changed the state and on whose word: a mission that ends at once
    // names the request that ended it and the player it came from.
    char line[112];
    std::snprintf(line, sizeof line, "HvGameStateMgr: state %08X to %08X on message %u from player %u", unsigned(old),
                  unsigned(requested), message ? unsigned(message->GetId()) : 0u,
                  message ? unsigned(message->GetSender()) : 0u);
    HvLog::Line(line);
    // Sent before the change, with the new state first and the old one second; the later message
    // uses the same order.
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateChanging)) {
        m->AddParam(HvUInt::Create(requested));
        m->AddParam(HvUInt::Create(old));
        PostLocal(m);
    }
    SetState(requested);
    if (ui_) ui_->Update();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateChanged)) {
        m->AddParam(HvUInt::Create(requested));
        m->AddParam(HvUInt::Create(old));
        // This message goes to the queue, whereas the one announcing the change is posted. Enqueue
        // leaves the caller's reference in place, so it is released here whether or not there is a
        // router.
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Enqueue(m);
        m->Release();
    }
    if (ui_) ui_->Update();
}

void HvGameStateMgr::BroadcastState(uint8_t group, bool adopt3, bool adopt2, bool adopt1, bool adopt0)
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Only the group's lead may broadcast its state.
    if (!rules || !router || !rules->IsLocalPlayerOfGroup(group)) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgStateBroadcast);
    if (!m) return;
    m->AddParam(HvUInt::Create(currentState_));
    // The four flags follow the state from the highest byte to the lowest, and OnStateBroadcast
    // reads them by that position.
    m->AddParam(HvBool::Create(adopt3));
    m->AddParam(HvBool::Create(adopt2));
    m->AddParam(HvBool::Create(adopt1));
    m->AddParam(HvBool::Create(adopt0));
    // Relation 3 is the ordinary members, so the lead is not among the recipients.
    m->SetRecipientsRelation3(group);
    router->PostIfLocalRole(group, m, true);
    m->Release();
}

void HvGameStateMgr::OnStateBroadcast(HvGameMessage* message)
{
    // The server sets the state itself and takes it from no broadcast.
    if (IsServer()) return;
    // Only the server leads the state of the game.
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (!rules || !message || message->GetSender() != rules->GetGroupPlayer(1)) {
        Log("HvGameStateMgr: state broadcast from a player other than the server ignored");
        return;
    }
    const uint32_t received = ParamU32(message, 0);
    // Each flag replaces one byte of the current state. With 0x03010000 current, 0x06020500
    // received and the first and third flags set, the top byte gives 0x06010000 and the third
    // 0x06010500; the second byte stays 01.
    const uint32_t masks[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    uint32_t state = currentState_;
    for (int level = 0; level < 4; ++level)
        if (ParamBool(message, 1 + level)) state = (state & ~masks[level]) | (received & masks[level]);
    if (state == currentState_) return;
    // Sent as an ordinary request rather than set here, so ProcessMessage makes its announcements
    // on this peer as well.
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
        m->AddParam(HvUInt::Create(state));
        PostLocal(m);
    }
}

// The cast brings back negative numbers: -1 travels as 0xFFFFFFFF and is stored as -1 again. A
// message without a parameter stores 0, not -1.
void HvGameStateMgr::OnTrackedObjectA(HvGameMessage* message) { trackedObjectA_ = static_cast<int32_t>(ParamU32(message, 0)); }

void HvGameStateMgr::OnTrackedObjectB(HvGameMessage* message) { trackedObjectB_ = static_cast<int32_t>(ParamU32(message, 0)); }

// Copy-assigned, never moved: the old buffer is kept when it is large enough, so a
// shorter name after a longer one is saved with the larger capacity, as saves
// written before always were.
void HvGameStateMgr::OnEnvironmentFile(HvGameMessage* message)
{
    const HvFileName name = AsIs(ParamStr(message, 0));
    environmentFile_ = name;
}

void HvGameStateMgr::OnMapFile(HvGameMessage* message)
{
    const HvFileName name = AsIs(ParamStr(message, 0));
    mapFile_ = name;
}

// ---- state stack ----------------------------------------------------------

void HvGameStateMgr::ClearStateStack() { stateStack_.SetSize(0); }

// A caller that pushes before asking for a change may push again every frame
// while the change does not come (a mission end waiting on its state): the
// state already on top is not pushed twice, so the stack stays as it is.
int32_t HvGameStateMgr::PushState()
{
    const int32_t n = stateStack_.Count();
    // The result is the index of the entry already there.
    if (n > 0 && stateStack_[n - 1] == currentState_) return n - 1;
    return stateStack_.Append(currentState_);
}

uint32_t HvGameStateMgr::PopState()
{
    const int32_t n = stateStack_.Count();
    // On an empty stack the current state comes back; requesting that state is then dropped by
    // ProcessMessage as a duplicate. Popping does not itself change the current state.
    if (n == 0) return currentState_;
    const uint32_t top = stateStack_[n - 1];
    stateStack_.SetSize(n - 1);
    return top;
}

uint32_t HvGameStateMgr::PeekState(int32_t depth) const
{
    const int32_t n = stateStack_.Count();
    // Depth 1 is the top. With three states on the stack, depth 3 reads the oldest, and depths 0
    // and 4 give 0.
    if (depth < 1 || depth > n) return 0;
    return stateStack_[n - depth];
}

// ---- playback -------------------------------------------------------------

void HvGameStateMgr::StartPlayback()
{
    // Sets the flag and tells the listeners; opening and loading the journal is the work of
    // OnBeginPlayback.
    playbackActive_ = true;
    PostLocal(HvGameMessage::Create(kMsgPlaybackOn));
}

void HvGameStateMgr::StopPlayback()
{
    playbackActive_ = false;
    PostLocal(HvGameMessage::Create(kMsgPlaybackOff));
}

// ---- saved games ----------------------------------------------------------

void HvGameStateMgr::Write(std::ostream& out) const
{
    // The order and width of these fields are the file format. Read and JournalFault take them in
    // the same order, so a change here must be made in both and leaves existing saves unreadable
    // unless the version tells them apart.
    WriteLE(out, kSaveVersion);
    HvString::Write(out, environmentFile_);
    HvString::Write(out, mapFile_);
    WriteLE(out, trackedObjectA_);
    WriteLE(out, trackedObjectB_);
    WriteLE(out, static_cast<uint8_t>(playbackActive_ ? 1 : 0));
    // The managers' states come last and follow the engine block directly.
    if (gameManager_) gameManager_->Write(out);
}

void HvGameStateMgr::Read(std::istream& in)
{
    float version = 0.0f;
    if (!ReadLE(in, version)) {
        Log("HvGameStateMgr: Save game ends before its version");
        throw HvFileException();
    }
    loadedSaveVersion_ = version;
    // Written as a negation so that a version that is not a number is refused too; "version <
    // minimum" would let it through.
    if (!(version >= kMinSaveVersion)) {
        if (HvLog* log = HvLog::Get()) {
            *log << " HvGameStateMgr: Cannot load save game version # " << version << ", min version is "
                 << "1.0" << "\n";
            log->Flush();
        }
        throw HvFileException();
    }
    // The block is read into locals first. A file that ends inside it is refused while the running
    // game is still whole.
    HvString environment;
    HvString map;
    int32_t trackedA = -1;
    int32_t trackedB = -1;
    uint8_t playback = 0;
    if (!HvString::Read(in, environment) || !HvString::Read(in, map) || !ReadLE(in, trackedA) ||
        !ReadLE(in, trackedB) || !ReadLE(in, playback)) {
        Log("HvGameStateMgr: Save game ends inside its engine block");
        throw HvFileException();
    }
    playbackActive_ = playback != 0;

    // From here on a failure can leave the managers half restored; LoadGameFromStream sees this
    // mark and sends the game back to the menu.
    managersTouched_ = true;
    // The argument tells the managers whether the save belongs to the map that is already set.
    if (gameManager_) gameManager_->Reset(map == HvString(mapFile_));
    OnGameLoaded();
    // Posted after the reset but before the managers read their states.
    if (HvGameMessage* m = HvGameMessage::Create(kMsgEnvironmentFile)) {
        m->AddParam(HvStr::Create(environment));
        PostLocal(m);
    }
    if (gameManager_) gameManager_->Read(in);
    // One check covers all the managers: a read past the end sets the stream's fail bit and it
    // stays set. A save that ends exactly after the last value passes.
    if (in.fail()) {
        Log("HvGameStateMgr: Save game ends inside the managers' states");
        throw HvFileException();
    }
    // Reset puts both tracked numbers back to -1, so the saved ones are sent only after the reset
    // and the managers' states.
    if (HvGameMessage* m = HvGameMessage::Create(kMsgTrackedA)) {
        m->AddParam(HvInt::Create(trackedA));
        PostLocal(m);
    }
    if (HvGameMessage* m = HvGameMessage::Create(kMsgTrackedB)) {
        m->AddParam(HvInt::Create(trackedB));
        PostLocal(m);
    }
}

bool HvGameStateMgr::IsSafeSaveName(const HvString& name)
{
    const std::string text = name.CStr();
    if (text.empty() || IsSeparator(text[0]) || IsSeparator(text.back())) return false;
    if (text.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Checks the name part by part. "sub\a.sav" passes; "sub\..\a.sav" fails on its second part,
    // and "sub\\a.sav" on the empty part between the two separators. After the last part, start
    // becomes the length plus one and ends the loop.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool HvGameStateMgr::IsInSaveFolder(const HvString& path, HvString* folderOut) const
{
    // A path that passes this test is not empty, which the look at its first character below
    // relies on.
    if (!directories_ || !HasFolderPart(path)) return false;
    const std::string text = path.CStr();
    // Only the last separator splits the path, so the file must lie directly in one of the two
    // folders; a subfolder of them does not match.
    const size_t cut = text.find_last_of("\\/");
    const std::string file = text.substr(cut + 1);
    if (file.empty() || file == "." || file == "..") return false;
    // Both sides in the host's form, so that "C:\x\" and "/x/" compare.
    const auto host = [](const std::string& folder) {
        std::string h = core::ToHostPath(folder.c_str());
        while (h.size() > 1 && (h.back() == '/' || h.back() == '\\')) h.pop_back();
        return h;
    };
    // A host path ("/home/...", no backslash) is taken as it stands: the
    // mapper would root it in the game folder.
    const bool hostForm = text[0] == '/' && text.find('\\') == std::string::npos;
    std::string folder = hostForm ? text.substr(0, cut) : host(text.substr(0, cut));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The current save folder is tried first. The caller gets the folder in its configured
    // spelling, not the converted one used for comparing.
    for (const HvString* f : {&directories_->currentSaveFolder, &directories_->saveFolder})
        if (folder == host(f->CStr())) {
            if (folderOut) *folderOut = *f;
            return true;
        }
    return false;
}

bool HvGameStateMgr::SaveGame(std::ostream& out, bool forJournal)
{
    // The managers are written while both marks are set, so they can tell a journal snapshot from
    // a saved game. The marks are cleared on failure too, because the catch lets no exception
    // past.
    savingForJournal_ = forJournal;
    saving_ = true;
    bool ok = true;
    try {
        Write(out);
        // Flushed before the state is checked, so that a write error still waiting in the buffer
        // counts as a failure.
        out.flush();
        ok = out.good();
    } catch (...) {
        ok = false;
    }
    saving_ = false;
    savingForJournal_ = false;
    if (!ok) Log("HvGameStateMgr::SaveGame( std::ofstream ) Could not save game to stream ");
    return ok;
}

bool HvGameStateMgr::WriteSaveFile(const HvString& path)
{
    // The old file stays until the new one is complete on disk.
    const HvString temp = path + ".tmp";
    // Cleared so that the log does not show an error left behind by an earlier call.
    errno = 0;
    std::ofstream out(core::HostPathForWrite(temp.CStr()), std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        HvLog::Line("HvGameStateMgr::SaveGame(filename) Could not open file ", path,
                    " to save the game: ", HvLog::SystemError(errno));
        return false;
    }
    bool ok = SaveGame(out, false);
    out.close();
    // Closing writes what is still buffered and can fail by itself, so the stream is checked again
    // before the old save is replaced.
    ok = ok && !out.fail();
    if (ok && !core::RenameFile(temp.CStr(), path.CStr())) {
        HvLog::Line("HvGameStateMgr::SaveGame(filename) Could not replace ", path,
                    " with the new save: ", HvLog::SystemError(errno));
        ok = false;
    }
    // After a failure only the temporary file goes; an earlier save under the final name was not
    // touched by the writing.
    if (!ok) core::RemoveFile(temp.CStr());
    return ok;
}

bool HvGameStateMgr::SaveGame(const HvFileName& fileName)
{
    // Set here so that it also covers creating the folder. The inner SaveGame clears it when it
    // ends; the line after WriteSaveFile clears it when the file could not be opened.
    saving_ = true;
    const HvString folder = directories_ ? directories_->currentSaveFolder : HvString();
    const HvString path = Join(folder, fileName);
    CreateDirectoryPath(path);
    const bool ok = WriteSaveFile(path);
    saving_ = false;
    // Quick load reads the last game that was actually written.
    if (ok) currentSaveName_ = AsIs(FilePart(fileName));
    return ok;
}

bool HvGameStateMgr::LoadGame(const HvFileName& fileName)
{
    loading_ = true;
    const HvString folder = directories_ ? directories_->currentSaveFolder : HvString();
    // A name with a folder part is taken as it stands, without a check. OnLoadRequest does the
    // checking and then passes the joined path.
    const HvString path = HasFolderPart(fileName) ? HvString(fileName) : Join(folder, fileName);
    errno = 0;
    std::ifstream in(core::ToHostPath(path.CStr()), std::ios::binary);
    if (!in.is_open()) {
        HvLog::Line("HvGameStateMgr::LoadGame( filename ) Could not open file ", path,
                    " to load the game: ", HvLog::SystemError(errno));
        // Nothing has been read yet, so the running game goes on unchanged.
        loading_ = false;
        return false;
    }
    // Named as the refusal is: a restart or a load from the menus shows in the log which file it took.
    const bool loaded = LoadGameFromStream(in, false);
    if (loaded) HvLog::Line("HvGameStateMgr: the game is loaded from ", path);
    return loaded;
}

bool HvGameStateMgr::LoadGameFromStream(std::istream& in, bool fromJournal)
{
    loadingFromJournal_ = fromJournal;
    loading_ = true;
    // Cleared for this load; only Read sets it, once it starts to change the managers.
    managersTouched_ = false;
    try {
        Read(in);
    } catch (...) {
        Log("HvGameStateMgr::LoadGameFromStream( std::ifstream ) Could not read stream ");
        loading_ = false;
        loadingFromJournal_ = false;
        // A file refused before that point leaves the player in the running game.
        if (managersTouched_) {
            // The managers hold part of the save: leave the game for the menu.
            managersTouched_ = false;
            PostLocal(HvGameMessage::Create(kMsgReturnToMenu));
        }
        return false;
    }
    managersTouched_ = false;
    // The managers start while the load is still marked as under way. ClearFlag1 comes only after
    // the marks are cleared.
    if (gameManager_) gameManager_->Start();
    loading_ = false;
    loadingFromJournal_ = false;
    if (gameManager_) gameManager_->ClearFlag1();
    return true;
}

void HvGameStateMgr::OnSaveRequest(HvGameMessage* message)
{
    // Routed requests are ignored here and in the other save and load handlers.
    if (!message || message->IsRouted()) return;
    const HvString name = ParamStr(message, 0);
    // Checked before the name is joined to the save folder, since SaveGame itself checks nothing.
    if (!IsSafeSaveName(name)) {
        Log("HvGameStateMgr: Save request refused, the name leaves the save folder: ", name);
        return;
    }
    SaveGame(AsIs(name));
}

void HvGameStateMgr::OnLoadRequest(HvGameMessage* message)
{
    if (!message || message->IsRouted()) return;
    const HvString name = ParamStr(message, 0);
    // A full path is loaded from the save folder it names, in the folder's own form.
    const HvString folder = directories_ ? directories_->currentSaveFolder : HvString();
    HvString inFolder;
    if (IsInSaveFolder(name, &inFolder)) {
        // The path is rebuilt from the configured folder and the bare file name, so the sender's
        // spelling of the folder is not used for opening the file.
        LoadGame(AsIs(Join(inFolder, FilePart(name))));
        return;
    }
    if (!IsSafeSaveName(name)) {
        Log("HvGameStateMgr: Load request refused, the name leaves the save folder: ", name);
        return;
    }
    // Joined here, so LoadGame normally finds a folder part and adds none. With an empty save
    // folder the name stays as it is.
    LoadGame(AsIs(Join(folder, name)));
}

void HvGameStateMgr::OnQuickSave(HvGameMessage* message)
{
    if (!message || message->IsRouted()) return;
    // A request stopped here gets no answer; the done message with its result follows only a save
    // that was tried.
    if (quickSaveLocked_ || IsLevel2_2or3() || !ParamBool(message, 0)) return;
    const bool ok = SaveGame(HvFileName(kQuickSaveName));
    if (HvGameMessage* m = HvGameMessage::Create(kMsgQuickSaveDone)) {
        m->AddParam(HvBool::Create(ok));
        PostLocal(m);
    }
}

void HvGameStateMgr::OnQuickLoad(HvGameMessage* message)
{
    if (!message || message->IsRouted()) return;
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    // Beyond the conditions of a quick save, a load is also refused while the network manager is
    // playing. Without a network manager that condition does not apply.
    if (quickSaveLocked_ || IsLevel2_2or3() || (net && net->IsPlaying()) || !ParamBool(message, 0)) return;
    PostLocal(HvGameMessage::Create(kMsgQuickLoadBegins));
    // Remembered before the message that ends the recording is posted, since the question could be
    // answered differently afterwards.
    const bool recording = net && net->IsRecording();
    if (recording) PostLocal(HvGameMessage::Create(kMsgRecordingEnds));
    const bool ok = LoadGame(currentSaveName_);
    if (HvGameMessage* m = HvGameMessage::Create(kMsgQuickLoadDone)) {
        m->AddParam(HvBool::Create(ok));
        PostLocal(m);
    }
    // Follows a failed load as well, so a recording that was under way is asked to begin again in
    // either case.
    if (recording) PostLocal(HvGameMessage::Create(kMsgBeginRecording));
}

// ---- journals -------------------------------------------------------------

bool HvGameStateMgr::OpenJournalInputStream()
{
    const HvString folder = directories_ ? directories_->currentReplayFolder : HvString();
    // Any folder in the stored name is dropped; journals are read from the replay folder only.
    const HvString path = Join(folder, FilePart(journalInputName_));
    // A journal still being written is read as far as it has been written, not as far as the file stood.
    if (journalOutput_.is_open()) journalOutput_.flush();
    errno = 0;
    // The stream object stays in place even when opening fails. The next opening replaces it, and
    // Shutdown removes it.
    journalInput_ = std::make_unique<std::ifstream>(core::ToHostPath(path.CStr()), std::ios::binary);
    if (journalInput_->good()) return true;
    HvLog::Line("HvGameStateMgr::OpenJournalInputStream() Could not open file: ", path, ": ",
                HvLog::SystemError(errno));
    return false;
}

void HvGameStateMgr::CloseJournalInputStream()
{
    if (journalInput_) journalInput_->close();
    journalInput_.reset();
}

bool HvGameStateMgr::OpenJournalOutputStream()
{
    const HvString folder = directories_ ? directories_->currentReplayFolder : HvString();
    const HvString path = Join(folder, journalOutputName_);
    CreateDirectoryPath(path);
    errno = 0;
    // A journal already open is kept with what it holds; only a newly opened file is emptied.
    // Error bits from an earlier attempt are cleared first.
    if (!journalOutput_.is_open()) {
        journalOutput_.clear();
        journalOutput_.open(core::HostPathForWrite(path.CStr()), std::ios::binary | std::ios::trunc);
    }
    if (journalOutput_.is_open()) return true;
    HvLog::Line("HvGameStateMgr::OpenJournalOutputStream() Could not open file: ", path, ": ",
                HvLog::SystemError(errno));
    return false;
}

void HvGameStateMgr::CloseJournalOutputStream()
{
    if (journalOutput_.is_open()) journalOutput_.close();
}

float HvGameStateMgr::PeekJournalVersion(const HvFileName& fileName)
{
    // Replaces both the input name and the input stream, so call it while no journal is being
    // read. The result is 0 when the file cannot be opened or ends before its version.
    journalInputName_ = AsIs(FilePart(fileName));
    if (!OpenJournalInputStream()) return 0.0f;
    // The version stands behind the game's own snapshot header, as in the check before playback.
    float version = 0.0f;
    if (!SkipSnapshotHeader(*journalInput_) || !ReadLE(*journalInput_, version)) version = 0.0f;
    CloseJournalInputStream();
    return version;
}

void HvGameStateMgr::OnBeginRecording(HvGameMessage*)
{
    if (!IsServer()) return;
    if (!OpenJournalOutputStream()) return;
    // The journal begins with a full snapshot, so recording is allowed only after that has been
    // written. If it fails the file is closed again.
    if (SaveGame(journalOutput_, true)) PostLocal(HvGameMessage::Create(kMsgRecordingMayBegin));
    else CloseJournalOutputStream();
}

void HvGameStateMgr::OnToggleRecording(HvGameMessage* message)
{
    if (!IsServer() || !ParamBool(message, 0)) return;
    if (journalOutput_.is_open()) {
        // Only asks for the end of the recording; the stream is not closed here.
        PostLocal(HvGameMessage::Create(kMsgRecordingEnds));
        return;
    }
    journalOutputName_ = AsIs(HvString(kDefaultJournalName));
    if (!OpenJournalOutputStream()) {
        CloseJournalOutputStream();
        return;
    }
    if (SaveGame(journalOutput_, true)) PostLocal(HvGameMessage::Create(kMsgRecordingMayBegin));
}

// The base format has no header, so nothing is skipped. An override must leave the stream exactly
// at the version, which PeekJournalVersion and JournalFault read next.
bool HvGameStateMgr::SkipSnapshotHeader(std::istream&) { return true; }

namespace {

// The journal as far as it can be read without touching a manager: the game's
// header, the engine block, and room for the managers and the recorded start
// time behind it. The stream is put back at its start. Null when sound, else
// what is wrong.
const char* JournalFault(HvGameStateMgr& state, std::istream& in)
{
    const char* why = nullptr;
    float version = 0.0f;
    HvString environment, map;
    int32_t tracked[2] = {};
    uint8_t playback = 0;
    // The tests form one chain in file order: each reads on from where the one before stopped, and
    // the first failure names the reason.
    if (!state.SkipSnapshotHeader(in)) why = "it ends inside its header";
    else if (!ReadLE(in, version)) why = "it ends before its version";
    else if (!(version >= 1.0f)) why = "its version is below 1.0";
    else if (!HvString::Read(in, environment) || !HvString::Read(in, map) || !ReadLE(in, tracked[0]) ||
             !ReadLE(in, tracked[1]) || !ReadLE(in, playback))
        why = "it ends inside its engine block";
    else if (playback > 1) why = "its playback flag is neither 0 nor 1";
    else if (!HvStreamFits(in, 4)) why = "it ends before the managers' states";
    // The error bits go first, because seekg does nothing on a stream that has failed.
    in.clear();
    in.seekg(0);
    return why;
}

} // namespace

// A damaged journal is refused by its name before anything is built from it;
// one that passes that check and still fails inside the managers' states is
// named too (LoadGameFromStream has sent the game back to the menu then).
void HvGameStateMgr::OnBeginPlayback(HvGameMessage*)
{
    if (!OpenJournalInputStream()) return;
    const HvString folder = directories_ ? directories_->currentReplayFolder : HvString();
    // Built the same way as in OpenJournalInputStream, and used only to name the file in the log.
    const HvString path = Join(folder, FilePart(journalInputName_));
    if (const char* why = JournalFault(*this, *journalInput_)) {
        HvLog::Line("HvGameStateMgr: Replay journal ", path, " refused: ", why);
        CloseJournalInputStream();
        return;
    }
    // On success the stream stays open behind the snapshot, and listeners are told that playback
    // may begin before StartPlayback sets its flag.
    if (LoadGameFromStream(*journalInput_, true)) {
        PostLocal(HvGameMessage::Create(kMsgPlaybackMayBegin));
        StartPlayback();
    } else {
        HvLog::Line("HvGameStateMgr: Replay journal ", path, " could not be read; it is not played");
        CloseJournalInputStream();
    }
}

void HvGameStateMgr::OnTogglePlayback(HvGameMessage* message)
{
    // The toggle only switches the playback flag and posts its message; no journal is opened,
    // loaded or closed.
    if (!ParamBool(message, 0) || !QuickSaveAllowed()) return;
    if (playbackActive_) StopPlayback();
    else StartPlayback();
}
