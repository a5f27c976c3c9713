/*
 * Brings up the five managers the interface depends on, then keeps a short log of text lines fed
 * by game messages. The display manager has to come first, because the sound manager is started
 * with its window. Line messages arrive through the processors set up in RegisterHandlers and end
 * in AddLine, which stores the line at index 0 and sends a composed string to the display. GetLine
 * and CountLines read that same array, and ResetTextSlots empties it.
 */
#include "ui/HvUIMgr.h"

#include "effects/OrlEffectsMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "display/OrlDisplayMgr.h"
#include "sound/HvSoundMgr.h"
#include "ui/HvFontMgr.h"
#include "ui/HvUIDataMgr.h"
#include "render/device/HvRenderDevice.h"

namespace {

// Answers 0 when there is no clock, so a line can still be stamped.
float GameTime()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

void Log(const char* text) { HvLog::Line(text); }

} // namespace

// The copy shares the text object but takes its own reference, because each line's destructor
// releases one.
HvUIMgr::TextLine::TextLine(const TextLine& other)
    : player(other.player), text(other.text), channel(other.channel), kind(other.kind), senderName(other.senderName)
{
    if (text) text->AddRef();
}

HvUIMgr::TextLine& HvUIMgr::TextLine::operator=(const TextLine& other)
{
    if (this == &other) return *this;
    // The pointer copied below needs a reference of its own, and the text being replaced gives up
    // the one this line held.
    if (other.text) other.text->AddRef();
    if (text) text->Release();
    player = other.player;
    text = other.text;
    channel = other.channel;
    kind = other.kind;
    senderName = other.senderName;
    return *this;
}

HvUIMgr::TextLine::~TextLine()
{
    if (text) text->Release();
}

void HvUIMgr::TextLine::Clear()
{
    if (text) text->Release();
    // Nulling the pointer keeps the destructor or a second Clear from releasing the text twice.
    // The -1 in player and channel reads as 255 in InUse, so a cleared line counts as free.
    text = nullptr;
    player = -1;
    channel = -1;
    kind = -1;
    senderName = u"";
}

HvUIMgr::HvUIMgr() = default;

HvUIMgr::~HvUIMgr()
{
    UnregisterManagerHooks();
    // The line processors call back into this object and are keyed by its address, so they are
    // taken off the router before the members go.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        const void* key = static_cast<const void*>(this);
        router->UnregisterProcessor(kMsgChatLine, key);
        router->UnregisterProcessor(kMsgTeamLine, key);
        router->UnregisterProcessor(kMsgNoticeLine, key);
    }
    // The managers are HvObjects: their last reference deletes them.
    if (displayMgr_) displayMgr_->Release();
    // A start that stopped early leaves the later pointers null, hence a check before each
    // release.
    if (effectsMgr_) effectsMgr_->Release();
    if (fontMgr_) fontMgr_->Release();
    if (soundMgr_) soundMgr_->Release();
    if (uiDataMgr_) uiDataMgr_->Release();
    for (TextLine& line : lines_) line.Clear();
}

int32_t HvUIMgr::Fail(const char* text, int32_t r)
{
    Log(text);
    return r;
}

int32_t HvUIMgr::Initialize(const char*, HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                            bool tool)
{
    int32_t r = HvManager::Initialize();
    if (r != 0) {
        initialized_ = false;
        return r;
    }
    // Held false until the steps below have succeeded, so an early return leaves the manager
    // marked as not initialised.
    initialized_ = false;
    displayMgr_ = HvDisplayMgr::GetInstance();
    if (!displayMgr_) return Fail("HvUIMgr::Initialize() : Could not initialize mDisplayMgr", -1);
    r = displayMgr_->Initialize(instance, previousInstance, showCommand, tool);
    if (r != 0) return Fail("HvUIMgr::Initialize() : Could not initialize mDisplayMgr", r);
    HvMemoryLog::WriteLine("HvUIMgr::Initialize: Display manager initialized");

    effectsMgr_ = OrlEffectsMgr::GetInstance();
    r = effectsMgr_->Initialize();
    if (r != 0) return Fail("HvUIMgr::Initialize() : Could not initialize mEffectsMgr", r);
    HvMemoryLog::WriteLine("HvUIMgr::Initialize: Effects manager initialized");

    fontMgr_ = HvFontMgr::GetInstance();
    r = fontMgr_->Initialize(1024);
    if (r != 0) return Fail("HvUIMgr::Initialize() : Could not initialize mFontMgr", r);
    HvMemoryLog::WriteLine("HvUIMgr::Initialize: Font manager initialized");

    soundMgr_ = HvSoundMgr::GetInstance();
    if (!soundMgr_) return Fail("HvUIMgr::Initialize() : Could not initialize mSoundMgr", -1);
    r = soundMgr_->Initialize(displayMgr_->GetWindow(), tool);
    if (r != 0) return Fail("HvUIMgr::Initialize() : Could not initialize mSoundMgr", r);
    HvMemoryLog::WriteLine("HvUIMgr::Initialize: Sound manager initialized");

    uiDataMgr_ = HvUIDataMgr::GetInstance();
    r = uiDataMgr_->Initialize();
    if (r != 0) return Fail("HvUIMgr::Initialize() : Could not initialize mUIDataMgr", r);
    HvMemoryLog::WriteLine("HvUIMgr::Initialize: UI data manager initialized");

    // Children are added only once all five managers are up, so a failed start leaves none of them
    // for Update to drive.
    AddChild(displayMgr_->GetRunnable());
    AddChild(effectsMgr_->GetRunnable());
    AddChild(soundMgr_->GetRunnable());
    AddChild(uiDataMgr_->GetRunnable());
    // Runs before the flag is set, so an override that reads initialized_ here still sees false.
    OnInitialized();
    initialized_ = true;
    return 0;
}

void HvUIMgr::Update()
{
    HvManager::Update();
}

bool HvUIMgr::HandleWindowMessage(uintptr_t, uintptr_t, HWND, UINT, WPARAM, LPARAM)
{
    return true;
}

HvWString HvUIMgr::GetTextByKey(const HvString& key)
{
    // Without a string manager the caller gets an empty string, as in GetText.
    HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetTextByKey(key.CStr()) : HvWString();
}

HvWString HvUIMgr::GetText(uint32_t textId)
{
    HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(textId) : HvWString();
}

void HvUIMgr::OnUIOperation(void*) {}

void HvUIMgr::DrawText(int32_t x, int32_t y, const HvWString& text)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    // An empty literal stands in for a null buffer, since a std::u16string must not be built from
    // a null pointer.
    device->DrawText(x, y, lineColors[0], std::u16string(text.GetBuffer() ? text.GetBuffer() : u""));
}

void HvUIMgr::OnInitialized() {}

void HvUIMgr::SetCursorPosition(int32_t x, int32_t y)
{
    // The position is stored first, so the getters are right even when no message can be created
    // or posted.
    cursorX_ = x;
    cursorY_ = y;
    HvGameMessage* msg = HvGameMessage::Create(kMsgCursor);
    if (!msg) return;
    msg->AddParam(HvLong::Create(x));
    msg->AddParam(HvLong::Create(y));
    msg->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(msg, false);
    // Drops the local reference whether or not there was a router to post to.
    msg->Release();
}

void HvUIMgr::AddLine(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetParamCount() < 4) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvUIMgr::AddLine() : Line message " << message->GetId() << " with "
                 << message->GetParamCount() << " parameters ignored\n";
            log->Flush();
        }
        return;
    }
    for (int32_t i = kLineCount - 1; i > 0; --i) lines_[i] = lines_[i - 1];
    TextLine& line = lines_[0];
    // Slot 0 still shares its text with slot 1 after the shift. Clearing it releases only its own
    // reference.
    line.Clear();
    line.player = message->GetParam(0)->AsChar();
    line.channel = message->GetParam(1)->AsChar();
    line.text = message->GetParam(2);
    // The line releases its text later, so it takes its own reference and can outlive the message.
    line.text->AddRef();
    line.kind = message->GetParam(3)->AsChar();
    OrlNetworkMgr* network = OrlNetworkMgr::Existing();
    OrlStateMgr* state = OrlStateMgr::Existing();
    // player is a signed byte, so it is compared unsigned: a stored -1 counts as 255.
    if (state && static_cast<uint8_t>(line.player) == HvGameMessage::LocalPlayer()) {
        const OrlPlayerInfo* me = state->GetLocalPlayerInfo();
        line.senderName = me ? me->username.CStr() : "";
    } else if (network && network->IsPlayerKnown(line.player)) {
        line.senderName = network->GetPlayerInfo(line.player).name;
    }
    // Another speaker of the game: his name as his user record holds it, as
    // the lobby's roster shows it.
    if (line.senderName.Length() == 0 && network)
        if (const OrlPlayerInfo* user = network->FindPlayerInfo(line.player)) line.senderName = user->username.CStr();
    lastLineTime_ = GameTime();

    HvWString shown;
    // A working copy: it may become 3 below to pick a colour, while the stored line keeps the kind
    // the message gave, which is what GetLine reports.
    int8_t kind = line.kind;
    if (kind != 0) {
        // The speaker's name comes first; a speaker without one (not yet
        // known, or never named) gets no ": " before the text.
        HvWString name = network ? network->GetPlayerDisplayName(line.player).name : HvWString();
        // The display name is preferred, and the name stored with the line is the fallback.
        if (name.Length() == 0) name = line.senderName;
        if (name.Length() > 0) {
            shown = name;
            shown += u": ";
        }
        OrlRulesMgr* rules = OrlRulesMgr::Existing();
        if (rules && static_cast<uint8_t>(line.player) == rules->GetGroupPlayer(3) && kind == 1) kind = 3;
    }
    shown += line.text->AsUIStr();
    // The kind is not the index into lineColors: 0 gives entry 0, 2 gives entry 1, 3 gives entry
    // 3, and anything else, such as 1, gives entry 2.
    const HvColor& color = kind == 0   ? lineColors[0]
                           : kind == 2 ? lineColors[1]
                           : kind == 3 ? lineColors[3]
                                       : lineColors[2];
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->AddMessageLine(shown, color);
}

int32_t HvUIMgr::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return RegisterManagerHooks();
    RegisterManagerHooks(*router);
    using H = HvGameMessageHandler<HvUIMgr>;
    // All three ids lead to the same handler. The destructor unregisters them one by one, so an id
    // added here has to be added there too.
    for (uint16_t id : {kMsgChatLine, kMsgTeamLine, kMsgNoticeLine})
        router->RegisterProcessor(id, new H(this, &HvUIMgr::OnLineMessage), 0, true);
    return 0;
}

void HvUIMgr::OnGameCleared(HvGameMessage*)
{
    ResetTextSlots();
}

void HvUIMgr::Shutdown()
{
    HvManager::Shutdown();
}

void HvUIMgr::ResetTextSlots()
{
    for (TextLine& line : lines_) line.Clear();
    // Restamped so that the last line time does not refer to a line that has just been removed.
    lastLineTime_ = GameTime();
}

// When it answers false the outputs are left untouched. An unused slot within range still answers
// true, with empty text and -1 for channel and kind.
bool HvUIMgr::GetLine(int32_t n, HvWString& senderName, HvWString& text, int8_t& channel, int8_t& kind) const
{
    if (n < 0 || n >= kLineCount) return false;
    const TextLine& line = lines_[n];
    senderName = line.senderName;
    text = line.text ? line.text->AsUIStr() : u"";
    channel = line.channel;
    kind = line.kind;
    return true;
}

// Counts by InUse, so a stored line whose player or channel is -1 is left out although GetLine
// still returns it.
int32_t HvUIMgr::CountLines() const
{
    int32_t n = 0;
    for (const TextLine& line : lines_)
        if (line.InUse()) ++n;
    return n;
}
