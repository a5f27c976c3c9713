/*
 * Turns registered game messages into presses, clicks and screen changes, and reads the UI
 * resource into the tree. HandleGameMessage is the hub: it picks a helper by message id, and Click
 * and Hand build and deliver what goes down to the components. The press helpers share pressed_
 * and the repeat flags, which Update advances each frame through RepeatStep. Opening and closing
 * by name share stack_ and end by taking the next deferred message. Initialize must run before
 * messages arrive and before Update does any work. Loading keeps what it reads in locals until the
 * whole input has been accepted.
 */
#include "ui/components/HvRootContainer.h"

#include <string>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "ui/components/HvColorTable.h"

namespace {
// RegisterHandlers and UnregisterHandlers both walk this list, so the two stay matched. Ids
// without a case in HandleGameMessage, such as 164 or 177, reach its default and do nothing here.
constexpr uint16_t kRegistered[] = {162, 164, 166, 163, 165, 167, 168, 193, 194, 186,
                                    177, 178, 179, 180, 181, 182, 183, 184, 188, 189};

// A missing parameter gives an empty text rather than a null to check.
HvWString ParamText(HvGameMessage* m, int32_t i)
{
    HvObject* p = m->GetParam(i);
    return HvWString(p ? p->AsUIStr() : u"");
}
bool ParamBool(HvGameMessage* m, int32_t i)
{
    HvObject* p = m->GetParam(i);
    return p && p->AsBool();
}
int32_t ParamInt(HvGameMessage* m, int32_t i) { return static_cast<int32_t>(m->GetParamU32(i)); }

// Builds message 179: source name, double click, confirmed. A release passes true for the last
// one, a held-button repeat false. The result may be null, which Hand accepts; otherwise the
// caller must release it or give it to Hand.
HvGameMessage* Click(const HvWString& from, bool dbl, bool confirmed)
{
    HvGameMessage* m = HvGameMessage::Create(179);
    if (!m) return nullptr;
    m->AddParam(HvUIStr::Create(from));
    m->AddParam(HvBool::Create(dbl));
    m->AddParam(HvBool::Create(confirmed));
    return m;
}

// Uses up the caller's reference even when there is no receiver, so the message must not be
// touched afterwards.
void Hand(HvComponent* to, HvGameMessage* m)
{
    if (!m) return;
    if (to) to->HandleGameMessage(m);
    m->Release();
}
} // namespace

// The old member hears 184 with (3, false) before the new one hears (3, true), and selected still
// names the old one during the first call. Null just deselects; choosing the selected member again
// sends it both messages.
void HvSelectionGroup::Select(HvComponent* component)
{
    auto tell = [](HvComponent* c, bool on) {
        HvGameMessage* m = HvGameMessage::Create(184);
        if (!m) return;
        m->AddParam(HvInt::Create(3));
        m->AddParam(HvBool::Create(on));
        Hand(c, m);
    };
    if (selected) tell(selected, false);
    selected = component;
    if (selected) tell(selected, true);
}

void HvSelectionGroup::Clear()
{
    if (!selected) return;
    HvGameMessage* m = HvGameMessage::Create(184);
    HvComponent* was = selected;
    // Emptied before the message goes out, so a receiver that looks at the group finds nothing
    // selected, and the group is cleared even if no message could be made.
    selected = nullptr;
    if (!m) return;
    m->AddParam(HvInt::Create(3));
    m->AddParam(HvBool::Create(false));
    Hand(was, m);
}

HvRootContainer::HvRootContainer()
{
    // The first root made becomes the framework's root; a later one leaves it in place.
    if (!HvUIRoot()) HvSetUIRoot(this);
}

HvRootContainer::~HvRootContainer()
{
    // Comes first, so the message manager no longer has this object registered while it is torn
    // down. The queue owns its messages, so those still waiting are released here.
    UnregisterHandlers();
    for (HvGameMessage* m : deferred_) m->Release();
    deferred_.clear();
    if (HvUIRoot() == this) {
        HvSetUIRoot(nullptr);
        HvColorTableMgr::Destroy();
    }
}

int32_t HvRootContainer::Initialize()
{
    RegisterHandlers();
    active = 1;
    return 0;
}

int32_t HvRootContainer::RegisterHandlers()
{
    HvGameMessageMgr* mgr = HvGameMessageMgr::Existing();
    // Without a manager registered_ stays false, so a later call can still register; once it is
    // true, a repeated call adds no second set of processors.
    if (!mgr || registered_) return 0;
    for (uint16_t id : kRegistered)
        mgr->RegisterProcessor(id, new HvGameMessageHandler<HvRootContainer>(this, &HvRootContainer::HandleGameMessage),
                               0, true);
    registered_ = true;
    return 0;
}

void HvRootContainer::UnregisterHandlers()
{
    if (!registered_) return;
    registered_ = false;
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing())
        for (uint16_t id : kRegistered) mgr->UnregisterProcessor(id, this);
}

bool HvRootContainer::Load(HvUILoad& load) { return HvContainer::Load(load); }

bool HvRootContainer::LoadFromFile(const char* path, bool skipTree)
{
    // A file that cannot be opened leaves lastError_ as it was, since no bytes reach
    // LoadFromBytes.
    std::ifstream file(path ? path : "", std::ios::binary);
    if (!file) {
        UpdateScreenPosition();
        Activate();
        return false;
    }
    const std::vector<uint8_t> bytes = HvReadRest<std::vector<uint8_t>>(file);
    return LoadFromBytes(bytes.data(), bytes.size(), skipTree, path);
}

// The layout is colour tables, a 32-bit group count, one root byte, then the tree. Tables wait in
// a local vector and children in staging, so a refusal simply lets them go; the groups are the one
// thing added to the root early.
bool HvRootContainer::LoadFromBytes(const uint8_t* data, size_t size, bool skipTree, const char* what)
{
    core::ByteReader in(data, size);
    HvUILoad load(in);
    std::vector<std::unique_ptr<HvColorTable>> tables;
    HvContainer staging;
    uint32_t groups = 0;
    uint8_t byte = 0;
    bool ok = HvColorTableMgr::ReadTables(in, tables);
    if (!ok) load.Refuse("colour tables short or past the end");
    if (ok) {
        groups = in.U32();
        byte = in.U8();
        // One check covers both reads above, and the count is tested before any group is made from
        // it.
        if (!in.Ok()) ok = load.Refuse("short selection group count or root byte");
        else if (groups > kMaxSelectionGroups) ok = load.Refuse("too many selection groups");
    }
    // The groups exist while the tree is read, so that text components can
    // join them; a refused file takes them away again and gives the groups
    // that were there their selected members back.
    const size_t groupsBefore = groups_.size();
    std::vector<HvComponent*> selectedBefore;
    for (const auto& g : groups_) selectedBefore.push_back(g->selected);
    // New groups go after the old ones: with 3 present and 2 in the file, the new indexes are 3
    // and 4, and a refusal cuts the list back to 3.
    if (ok) CreateSelectionGroups(groups);
    if (ok && !skipTree) {
        load.currentType = 2;
        // The load points at this root, not at staging, because the groups live here.
        load.root = this;
        ok = staging.Load(load);
        // Bytes after the tree are no part of it: a file with them is damaged
        // (cut short elsewhere, joined with another), refused like any other.
        if (ok && in.Remaining() > 0)
            ok = load.Refuse((std::to_string(in.Remaining()) + " bytes after the end of the tree").c_str(), 2);
    }
    if (!ok) {
        groups_.resize(groupsBefore);
        for (size_t i = 0; i < groupsBefore; ++i) groups_[i]->selected = selectedBefore[i];
        lastError_ = load.why;
        HvLog::Line("HvRootContainer::LoadFromFile() refused [", what ? what : "", "] at offset ", load.offset,
                    ", type ", load.type, ": ", load.why.c_str());
    } else {
        lastError_.clear();
        HvColorTableMgr::Create()->Initialize();
        HvColorTableMgr::Existing()->Append(std::move(tables));
        rootByte = byte;
        // With skipTree the tables, groups and root byte are still taken. AdoptChildren must run
        // before staging goes out of scope, or the children would go with it.
        if (!skipTree) {
            TakeRecordFields(staging);
            AdoptChildren(staging);
        }
    }
    UpdateScreenPosition();
    Activate();
    return ok;
}

void HvRootContainer::CloseAll()
{
    // HideScreen must not change stack_ while this loop walks it.
    for (HvComponent* s : stack_)
        if (HvContainer* c = s->AsContainer()) c->HideScreen();
    stack_.clear();
}

bool HvRootContainer::IsScreenOpen(const HvWString& screen) const
{
    return std::any_of(stack_.begin(), stack_.end(), [&](HvComponent* c) { return c->name == screen; });
}

void HvRootContainer::AddSelectionGroup()
{
    auto g = std::make_unique<HvSelectionGroup>();
    // The index equals the position in groups_, which GetSelectionGroup relies on.
    g->index = static_cast<int32_t>(groups_.size());
    groups_.push_back(std::move(g));
}

void HvRootContainer::CreateSelectionGroups(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) AddSelectionGroup();
}

HvSelectionGroup* HvRootContainer::GetSelectionGroup(int32_t i) const
{
    return i >= 0 && size_t(i) < groups_.size() ? groups_[size_t(i)].get() : nullptr;
}

// Takes over the caller's reference; ProcessDeferredMessage or the destructor releases it.
void HvRootContainer::QueueDeferredMessage(HvGameMessage* message)
{
    if (message) deferred_.push_back(message);
}

void HvRootContainer::ProcessDeferredMessage()
{
    if (deferred_.empty()) return;
    HvGameMessage* m = deferred_.front();
    // Popped before it is handled, because handling can come back here. With a close and then an
    // open queued, the close ends by calling this method, which then takes the open; left at the
    // front, the close would run again without end.
    deferred_.pop_front();
    HandleGameMessage(m);
    m->Release();
}

void HvRootContainer::OpenScreenByName(const HvWString& openerName, const HvWString& target, bool remember)
{
    HvComponent* screen = FindComponent(target);
    if (!screen) {
        HvLog::Line("HvRootContainer() kMsgID_OpenScreen: cannot find HvComponent [", target, "]");
    } else if (std::find(stack_.begin(), stack_.end(), screen) == stack_.end()) {
        HvComponent* from = FindComponent(openerName);
        // An opener that cannot be found is replaced by the root itself.
        if (!from) from = this;
        if (remember) screen->opener = from;
        // On the stack before it is shown, so IsScreenOpen is already true while ShowScreen runs.
        // A screen already on the stack is neither pushed nor shown again.
        stack_.push_back(screen);
        BringToFront(screen);
        if (HvContainer* c = screen->AsContainer())
            c->ShowScreen();
        else
            screen->SetVisible(true);
    }
    // Reached on failure too, so one unknown screen name does not stall the queue.
    ProcessDeferredMessage();
}

void HvRootContainer::CloseScreenByName(const HvWString& screen)
{
    if (HvComponent* c = FindComponent(screen)) {
        // Before hiding, so the press is dropped while the parent links from the pressed component
        // still lead to this screen.
        Forget(c);
        if (HvContainer* box = c->AsContainer())
            box->HideScreen();
        else
            c->SetVisible(false);
        stack_.erase(std::remove(stack_.begin(), stack_.end(), c), stack_.end());
    }
    ProcessDeferredMessage();
}

// The pressed component goes with its screen, so no repeat reaches a hidden one.
void HvRootContainer::Forget(HvComponent* screen)
{
    // Walks up from the pressed component, so a press on the screen itself or at any depth inside
    // it matches.
    for (HvComponent* p = pressed_; p; p = p->parent) {
        if (p == screen) {
            pressed_ = nullptr;
            repeatArmed = repeating = 0;
            return;
        }
    }
}

void HvRootContainer::ButtonDown(int32_t px, int32_t py)
{
    HvComponent* screen = GetTopVisibleChild();
    HvComponent* hit = screen ? screen->Pick(px, py) : nullptr;
    // A hit on the screen itself is its bare background, which cannot be pressed.
    if (!hit || hit == screen || !hit->IsEnabled()) return;
    hit->SetFlag(kPressed, true);
    if (pressed_ && pressed_ != hit) pressed_->SetFlag(kPressed, false);
    pressed_ = hit;
    if (hit->flags & kRepeat) {
        repeatArmed = 1;
        repeatDelayTimer = 0;
        repeatDelay = kRepeatDelay;
    }
}

void HvRootContainer::ButtonUp(HvGameMessage* message, bool dbl)
{
    repeatArmed = 0;
    repeating = 0;
    if (pressed_) {
        pressed_->SetFlag(kPressed, false);
        pressed_ = nullptr;
    }
    HvComponent* screen = GetTopVisibleChild();
    if (!screen) return;
    // The click goes to the enabled component under the release point, found afresh. If there is
    // none, the screen gets the original message.
    HvComponent* hit = screen->Pick(ParamInt(message, 0), ParamInt(message, 1));
    if (hit && hit != screen && hit->IsEnabled()) {
        hit->SetFlag(kPressed, false);
        Hand(hit, Click(screen->name, dbl, true));
    } else {
        screen->HandleGameMessage(message);
    }
}

void HvRootContainer::MouseMove(int32_t px, int32_t py)
{
    HvComponent* screen = GetTopVisibleChild();
    if (!screen) return;
    HvComponent* hit = screen->Pick(px, py);
    screen->SetFocus(hit);
    // The pressed look follows the pointer while pressed_ stays: moving onto another component
    // clears the flag, moving back sets it again.
    if (hit && pressed_) pressed_->SetFlag(kPressed, pressed_ == hit && pressed_->IsEnabled());
}

// Two phases, armed and then repeating. With frames of 0.1 the 0.25 delay is passed on the third,
// which only switches phase; the fourth sends the first click. Without a clock the step is 0 and
// the timers stand still.
void HvRootContainer::RepeatStep()
{
    HvClock* clock = HvClock::Existing();
    const float dt = clock ? clock->realFrameTime : 0.0f;
    if (repeatArmed) {
        repeatDelayTimer += dt;
        if (repeatDelayTimer >= repeatDelay) {
            repeatArmed = 0;
            repeating = 1;
            repeatTimer = 0;
            repeatInterval = kRepeatInterval;
        }
        return;
    }
    if (!repeating) return;
    repeatTimer += dt;
    if (repeatTimer < repeatInterval) return;
    // The remainder past the interval is dropped: at most one click a frame.
    repeatTimer = 0;
    if (pressed_ && pressed_->IsEnabled() && pressed_->IsVisible()) {
        Hand(pressed_, Click(pressed_->parent ? pressed_->parent->name : HvWString(), false, false));
    } else {
        // A button that became disabled or hidden ends the repeat until another press arms it.
        repeating = 0;
    }
}

void HvRootContainer::Update()
{
    if (!active || !shown) return;
    RepeatStep();
    HvContainer::Update();
}

// Hands keys straight to KeyTarget, not through HandleGameMessage, so 185 and 187 need no
// registration. The result is 1 whether or not a key was delivered.
int32_t HvRootContainer::HandleKeyEvent(void*, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    uint16_t id = 0;
    switch (message) {
    case 256:
    case 260:
        id = 185;
        break;
    case 257:
    case 261:
        id = 186;
        break;
    case 258:
        id = 187;
        break;
    default:
        return 1;
    }
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return 1;
    m->AddParam(HvLong::Create(static_cast<int32_t>(wparam)));
    m->AddParam(HvBool::Create(lparam != 0));
    Hand(KeyTarget(), m);
    return 1;
}

void HvRootContainer::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 162:
        ButtonDown(ParamInt(message, 0), ParamInt(message, 1));
        break;
    case 163:
    case 193:
        ButtonUp(message, message->GetId() == 193);
        break;
    case 168:
        MouseMove(ParamInt(message, 0), ParamInt(message, 1));
        break;
    case 181:
        OpenScreenByName(ParamText(message, 0), ParamText(message, 1), ParamBool(message, 2));
        break;
    case 182:
        CloseScreenByName(ParamText(message, 0));
        break;
    case 183:
        CloseAll();
        break;
    case 184:
        // A first parameter of 2 advances the deferred queue by hand; other values, such as the 3
        // sent by selection groups, get the container's handling.
        if (message->GetParamU32(0) == 2)
            ProcessDeferredMessage();
        else
            HvContainer::HandleGameMessage(message);
        break;
    case 186:
    case 189:
    case 194: // a captured key, for the key-capture dialog on top
        if (HvComponent* screen = GetTopVisibleChild()) screen->HandleGameMessage(message);
        break;
    case 188: {
        HvComponent* screen = GetTopVisibleChild();
        HvComponent* focus = screen ? screen->GetFocus() : nullptr;
        // While a field takes the typing (a chat box, a name), Return and
        // space are its own: they press no button.
        HvContainer* box = screen ? screen->AsContainer() : nullptr;
        if (box && box->GetTypingTarget()) break;
        if (focus && focus->IsEnabled()) Hand(focus, Click(screen->name, false, true));
        break;
    }
    default:
        break;
    }
}
