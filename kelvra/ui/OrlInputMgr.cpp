/*
 * Keeps two key mappings, the built-in defaults and the player's current set, and fills the input
 * device with one of two binding sets: a mostly fixed menu set, or a game set drawn from the
 * current mapping. Initialize loads the player's key file and applies the set that fits the state;
 * later state-change messages arrive in HandleGameMessage and apply it afresh. Each Update feeds
 * scripted input first and then lets the base poll. PostInputMessage renumbers a few messages
 * during playback before the base posts them, and StopControlledObject is the shared way to halt
 * the object under control.
 */
#include "ui/OrlInputMgr.h"

#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlStateMgr.h"
#include "win/EventPump.h"

namespace {

// The default bindings: key1, key2, action.
struct DefaultBinding {
    int32_t key1, key2, action;
};
// The row count must match kDefaultBindingCount: a missing row would be zero-filled and still be
// added, as key 0 for action 0. A second key of -1 stands where an action has only one key.
constexpr DefaultBinding kDefaults[OrlInputMgr::kDefaultBindingCount] = {
    {54, -1, 11},   {55, -1, 12},   {52, -1, 208},  {53, -1, 215},  {106, -1, 205}, {79, -1, 1},
    {93, -1, 2},    {92, -1, 3},    {94, -1, 4},    {108, -1, 20},  {78, -1, 14},   {80, -1, 15},
    {103, -1, 203}, {104, -1, 207}, {119, -1, 18},  {118, -1, 13},  {107, -1, 204}, {109, -1, 211},
    {64, -1, 198},  {65, -1, 199},  {66, -1, 200},  {67, -1, 201},  {187, -1, 27},  {182, -1, 28},
    {102, -1, 169}, {90, -1, 195},  {167, -1, 174}, {121, -1, 104}, {124, -1, 111}, {126, -1, 474},
    {127, -1, 509}, {128, -1, 475}, {129, -1, 112}, {147, -1, 61},  {148, -1, 62},  {144, -1, 479},
    {141, -1, 480}, {142, -1, 481}, {143, -1, 482}, {137, -1, 483}, {138, -1, 484}, {139, -1, 485},
    {133, -1, 486}, {134, -1, 487}, {135, -1, 488}, {110, -1, 506}, {74, 136, 471}, {75, 140, 470},
    {81, -1, 510},  {95, -1, 511},  {82, -1, 512},  {91, -1, 467},  {77, -1, 468},
};

// Actions that share the same flags. A list shorter than 26 must end in -1, because the elements
// after it are zero and would otherwise be applied as action 0; a full list of 26 needs no end
// mark.
struct GameSet {
    uint32_t flags;
    int32_t actions[26];
};

HvGameStateMgr* State()
{
    return HvGameStateMgr::Existing();
}

// False also while there is no state manager, so early start-up counts as the menu.
bool InGame()
{
    HvGameStateMgr* state = State();
    return state && state->IsLevel3_6();
}

} // namespace

OrlInputMgr* OrlInputMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlInputMgr();
    return s_instance;
}

OrlInputMgr::OrlInputMgr() : defaults_(GetDevice()), current_(GetDevice())
{
    name_ = "Orl";
    SetDefaultBindings();
}

OrlInputMgr::~OrlInputMgr()
{
    // The router's handlers point at this object's processor part, so they are taken out before
    // the object goes.
    UnregisterHandlers();
    if (s_instance == this) s_instance = nullptr;
}

void OrlInputMgr::SetDefaultBindings()
{
    for (const DefaultBinding& b : kDefaults) defaults_.AddBinding(b.key1, b.key2, b.action);
    // The player's set becomes a full copy of the defaults; calling this later discards whatever a
    // key file had loaded.
    current_ = defaults_;
}

int32_t OrlInputMgr::Initialize(HWND window)
{
    const int32_t r = HvInputMgr::Initialize(window);
    // The console and the chat bar read Enter, Escape and the arrows as the
    // window's key messages, as on Windows.
    if (window) win::PostKeyMessages(window);
    defaults_.BuildNameTables();
    current_.BuildNameTables();
    OrlStateMgr* state = OrlStateMgr::Existing();
    OrlOptions* options = state ? state->GetOptions() : nullptr;
    HvGameDirectories* folders = state ? state->GetDirectories() : nullptr;
    // With no state manager, no options or no file name the load is skipped and the current
    // mapping stays at the defaults.
    if (options && options->keyFileName.Length() > 0) {
        HvString path = folders ? folders->saveFolder : HvString("");
        path += "\\";
        path += options->keyFileName;
        // The result can be ignored: a missing file leaves the mapping as it was and an unreadable
        // one puts the defaults back, so there is a set to apply either way.
        LoadKeyFile(path);
    }
    // Until the first state change the device had no binding at all: the
    // mouse and keys did nothing on the main menu the game opens on.
    ApplyBindingsForState();
    inputScript_.LoadFromEnvironment();
    return r;
}

void OrlInputMgr::Update()
{
    inputScript_.Tick(InGame());
    HvInputMgr::Update();
}

void OrlInputMgr::EnableKeyCapture()
{
    keyCapture_ = true;
}

bool OrlInputMgr::LoadKeyFile(const HvString& fileName)
{
    HvFileName file;
    file.SetPath(fileName);
    // Tested before the reset, so that a missing file costs the player nothing. Only the mapping
    // changes in this method; the device keeps its old bindings until ApplyBindingsForState runs.
    if (!file.Exists()) return false;
    current_.Reset();
    HvFileData* finder = HvFileData::Get();
    const int32_t index = finder ? finder->Open(fileName) : -1;
    // An index of -1 stands for both a missing file layer and a failed open, and leads to the same
    // fallback as a failed read.
    bool loaded = index >= 0 && current_.LoadFromFile(index);
    if (finder && index >= 0) finder->CloseIndex(index);
    if (!loaded) {
        // An unreadable file would leave the player without controls.
        current_ = defaults_;
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlInputMgr: Could not load key file " << core::ToHostPath(fileName.CStr()).c_str()
                 << ", using the default bindings\n";
            log->Flush();
        }
    }
    return loaded;
}

bool OrlInputMgr::SaveKeyFile(int32_t fileIndex)
{
    return current_.SaveToFile(fileIndex);
}

void OrlInputMgr::ApplyBindingsForState()
{
    if (InGame()) ApplyGameBindings();
    else ApplyMenuBindings();
}

void OrlInputMgr::ApplyMenuBindings()
{
    HvInputImpl& d = *GetDevice();
    recentre_ = false;
    // Cleared first, so that the menu set replaces the game set instead of adding to it.
    d.ClearBindings();
    SetDoubleClick(true);
    d.Bind(50, 160, 0, -1);
    d.Bind(51, 161, 0, -1);
    d.Bind(54, 162, 0x820, 163);
    d.Bind(55, 164, 0x820, 165);
    d.Bind(56, 166, 0x820, 167);
    for (int32_t key : {181, 186, 183, 184, 45, 46, 47, 48}) d.Bind(key, 186, 0x1120, -1);
    d.Bind(1, 160, 7, -1);
    d.Bind(2, 161, 3, -1);
    d.Bind(15, 188, 0x40, -1);
    d.Bind(16, 189, 0x40, -1);
    // Return, keypad Enter and space press the highlighted button, as the
    // pad's button 3 does (on the release, so the press does not reach the
    // next screen). The typing fields read both Enter keys as the window's
    // Return (win::VirtualKeyOfSdl).
    d.Bind(90, 188, 0x40, -1);
    d.Bind(167, 188, 0x40, -1);
    d.Bind(119, 188, 0x40, -1);
    d.Bind(124, 111, 0x40, -1);
    d.Bind(63, 466, 0x120, -1);
    // These two come from the player's mapping, so a rebound key works on the menus too; by
    // default they are keys 91 and 77.
    current_.ApplyBinding(d, 467, 0x120, -1);
    current_.ApplyBinding(d, 468, 0x120, -1);
}

void OrlInputMgr::ApplyGameBindings()
{
    HvGameStateMgr* state = State();
    // Leaves before anything is touched: while this flag is set, the bindings already on the
    // device stay in force.
    if (state && state->HasFlags(0x20)) return;
    HvInputImpl& d = *GetDevice();
    recentre_ = true;
    d.ClearBindings();
    SetDoubleClick(false);
    d.Bind(50, 196, 0x600, -1);
    d.Bind(51, 197, 0x600, -1);
    // Which key serves an action is looked up in the current mapping, while the flags are fixed
    // here. Key 54, for instance, posts 162 on the menus but by default serves action 11 here,
    // with flags 0x320.
    static const GameSet kSets[] = {
        {0x320, {11, 12, 205, 1, 2, 3, 4, 20, 14, 15, 198, 199, 200, 201, 203, 18, 13, 204, -1}},
        {0x2320, {206, 207, 211, 208, 215, -1}},
        {0x2120, {506, -1}},
        {0x80, {221, 222, 223, 224, 225, 226, 227, 228, 229, -1}},
        {0x120, {470, 471, 169, 195, 174, 27, 28, 104, 61, 62, 509, 474, 475, 510, 511, 512, 479, 480, 481, 482, 483,
                 484, 485, 486, 487, 488}},
        {0x40, {111, -1}},
        {0x120, {112, 467, 468, -1}},
    };
    for (const GameSet& set : kSets)
        for (int32_t action : set.actions) {
            if (action == -1) break;
            current_.ApplyBinding(d, action, set.flags, -1);
        }
    d.Bind(63, 466, 0x120, -1);
}

void OrlInputMgr::PostInputMessage(int32_t message, int32_t value, int32_t key, uint32_t flags)
{
    HvGameStateMgr* state = State();
    // Both flags and an active playback are needed before a message is renumbered; 207 then goes
    // out as 217. Note that 211 and 215 become 220 and 219, not the other way round.
    if ((flags & kFlagObjectParam) && (flags & kFlagDuringPlayback) && state && state->IsPlaybackActive()) {
        switch (message) {
        case 206: message = 216; break;
        case 207: message = 217; break;
        case 208: message = 218; break;
        case 211: message = 220; break;
        case 215: message = 219; break;
        default: break;
        }
        // Cleared for every message that gets this far, also for those whose number stays the
        // same.
        flags &= ~kFlagObjectParam;
    }
    HvInputMgr::PostInputMessage(message, value, key, flags);
}

void OrlInputMgr::StopControlledObject()
{
    HvGameStateMgr* state = State();
    // Does nothing outside play or when no object is tracked (-1), so callers need not test
    // either.
    if (!state || !state->IsLevel3_6() || state->GetTrackedObjectA() == -1) return;
    HvGameMessage* msg = HvGameMessage::Create(kMsgStopObject);
    if (!msg) return;
    msg->AddParam(HvLong::Create(state->GetTrackedObjectA()));
    msg->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(msg, false);
    // The reference from Create is given up whether or not there was a router to post to.
    msg->Release();
}

int32_t OrlInputMgr::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return RegisterManagerHooks();
    RegisterManagerHooks(*router);
    // Keyed by the processor part, so that these and the manager part's state
    // hooks (also on 39) are two records of the router.
    HvGameMessageProcessor* processor = this;
    using H = HvGameMessageHandler<HvGameMessageProcessor>;
    for (uint16_t id : {kMsgSuspend, kMsgFocus, kMsgActivate, kMsgRecentre, kMsgStateChanged, kMsgTrackedObject,
                        kMsgEscape, kMsgCommandMode})
        router->RegisterProcessor(id, new H(processor, &HvGameMessageProcessor::HandleGameMessage),
                                  kHandlerPriority, true);
    return 0;
}

void OrlInputMgr::UnregisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    // Must be the same processor pointer that was registered: casting this straight to void* could
    // give another address and match no record. The id list has to stay equal to the one in
    // RegisterHandlers.
    const void* key = static_cast<const void*>(static_cast<HvGameMessageProcessor*>(this));
    for (uint16_t id : {kMsgSuspend, kMsgFocus, kMsgActivate, kMsgRecentre, kMsgStateChanged, kMsgTrackedObject,
                        kMsgEscape, kMsgCommandMode})
        router->UnregisterProcessor(id, key);
}

void OrlInputMgr::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    HvObject* first = message->GetParam(0);
    // A message without a parameter counts as off, so a bare activation message deactivates.
    const bool on = first ? first->AsBool() : false;
    switch (message->GetId()) {
    case kMsgActivate:
        active_ = on;
        if (!on) StopControlledObject();
        break;
    case kMsgFocus:
        enabled_ = on;
        break;
    case kMsgRecentre:
        recentre_ = on;
        break;
    case kMsgSuspend:
        SetSuspended(on);
        break;
    case kMsgStateChanged:
        ApplyBindingsForState();
        break;
    case kMsgTrackedObject:
        StopControlledObject();
        break;
    // Key 63 is bound to 466 in both sets and action 467 comes from the mapping, so these are the
    // manager's own key messages coming back to it.
    case kMsgEscape:
    case kMsgCommandMode:
        if (InGame()) StopControlledObject();
        break;
    default:
        break;
    }
}
