/*
 * Keeps a list of child components and passes position, scale, surface, update and message calls
 * down to them. children_ holds the order of adding, which lookups and focus moves follow, while
 * zOrder_ holds indexes into it from back to front for updating and picking. Load fills both from
 * the file, asking the factory for each child and letting it read its own record. At run time the
 * screen calls post messages or queue them on the root, and HandleGameMessage routes arriving ones
 * to the focused child, the typing target, the opener or the parent.
 */
#include "ui/components/HvContainer.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvRootContainer.h"

namespace {
HvRootContainer* g_root = nullptr;

// Uses up the caller's reference on both paths: the manager takes it, or it is released here when
// there is no manager. Null is accepted, so CloseAllScreens can pass on the result of NewMessage
// unchecked.
void PostToLocal(HvGameMessage* m)
{
    if (!m) return;
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing())
        mgr->PostAndRelease(m);
    else
        m->Release();
}

HvGameMessage* NewMessage(uint16_t id) { return HvGameMessage::Create(id); }
} // namespace

namespace {
// A name as FindComponent(const char*) takes it: each byte widened as it is.
struct ChildNarrowName {
    const char* text;
};

// Both overloads must give one hash for the same characters, or a narrow name would miss its wide
// key. With is_transparent here and in ChildNameEqual, find takes a narrow name without building
// an HvWString.
struct ChildNameHash {
    using is_transparent = void;
    static size_t Mix(size_t h, uint32_t c) { return (h ^ c) * 1099511628211ull; }
    size_t operator()(const HvWString& w) const
    {
        size_t h = 14695981039346656037ull;
        for (const char16_t* p = w.GetBuffer(); p && *p; ++p) h = Mix(h, *p);
        return h;
    }
    size_t operator()(ChildNarrowName n) const
    {
        size_t h = 14695981039346656037ull;
        // The cast stops sign extension where char is signed: byte 0xE9 must mix as 0xE9, like the
        // wide character, not as 0xFFFFFFE9.
        for (const char* p = n.text; p && *p; ++p) h = Mix(h, static_cast<unsigned char>(*p));
        return h;
    }
};

// As w == HvWString(n.text): a null text is the null buffer, which equals
// only another null buffer, not "".
bool SameChildName(const HvWString& w, ChildNarrowName n)
{
    const char16_t* p = w.GetBuffer();
    const char* q = n.text;
    if (!p || !q) return !p && !q;
    for (; *p && *q; ++p, ++q)
        if (*p != static_cast<unsigned char>(*q)) return false;
    // The loop also ends when just one text runs out, so "ab" against "abc" arrives here with c
    // unread and is unequal.
    return !*p && !*q;
}

struct ChildNameEqual {
    using is_transparent = void;
    bool operator()(const HvWString& a, const HvWString& b) const { return a == b; }
    bool operator()(const HvWString& a, ChildNarrowName b) const { return SameChildName(a, b); }
    bool operator()(ChildNarrowName a, const HvWString& b) const { return SameChildName(b, a); }
};

// Gives IndexOfName one spelling for both kinds of name, so its template scan compiles for wide
// and narrow alike.
bool SameChildName(const HvWString& a, const HvWString& b) { return a == b; }
} // namespace

struct HvContainer::NameIndex {
    // The TreeGeneration value at the time of building; once the two differ, Names fills the map
    // again.
    uint64_t generation = 0;
    // The first child of each name (FindComponent's answer).
    std::unordered_map<HvWString, int32_t, ChildNameHash, ChildNameEqual> first;
};

HvRootContainer* HvUIRoot() { return g_root; }
void HvSetUIRoot(HvRootContainer* root) { g_root = root; }

HvContainer::HvContainer()
{
    // The default flags 0x13 include kVisible, so a new container has to be hidden explicitly; it
    // appears when it is shown or when its flags are replaced.
    HvContainer::SetVisible(false);
    SetFlag(kWrapFocus, true);
}

HvContainer::~HvContainer()
{
    TreeChanged();
    for (HvComponent* c : children_) {
        // The container holds one reference to each child, and a child may live on if someone else
        // holds another. Its link back is cleared so that it does not point at a dead parent,
        // unless it already belongs to a different one.
        if (c->parent == this) c->parent = nullptr;
        c->Release();
    }
}

void HvContainer::SetPosition(int32_t px, int32_t py)
{
    // The shift is taken before the base call moves this container, since it is measured from the
    // old place. Going from 100 to 130 moves each child by 30, which keeps their layout.
    const int32_t dx = px - screenX, dy = py - screenY;
    HvComponent::SetPosition(px, py);
    for (HvComponent* c : children_) c->MoveBy(dx, dy);
}

void HvContainer::MoveBy(int32_t dx, int32_t dy)
{
    HvComponent::MoveBy(dx, dy);
    for (HvComponent* c : children_) c->MoveBy(dx, dy);
}

int32_t HvContainer::Initialize()
{
    RegisterHandlers();
    return 0;
}

void HvContainer::UpdateScreenPosition()
{
    HvComponent::UpdateScreenPosition();
    for (HvComponent* c : children_) c->UpdateScreenPosition();
}

HvComponent* HvContainer::Pick(int32_t px, int32_t py)
{
    if (!IsVisible()) return nullptr;
    // Runs from front to back, so the uppermost of two overlapping children wins. Disabled
    // children let the point through to what lies behind them, and the container itself is tried
    // last.
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
        HvComponent* c = children_[*it];
        if (!c->IsEnabled()) continue;
        if (HvComponent* hit = c->Pick(px, py)) return hit;
    }
    return HvComponent::Pick(px, py);
}

void HvContainer::SetFocus(HvComponent* component)
{
    // The old component hears of its loss before the new one hears of its gain, and setting the
    // same one again sends nothing. Null, the container itself or a disabled component leaves no
    // focus at all.
    if (component == focused_) return;
    if (focused_) focused_->OnFocus(false);
    if (component && component != this && component->IsEnabled()) {
        focused_ = component;
        focused_->OnFocus(true);
    } else {
        focused_ = nullptr;
    }
}

void HvContainer::Activate()
{
    HvComponent::Activate();
    for (HvComponent* c : children_) c->Activate();
    focused_ = nullptr;
    // Marks this container as activated in the current pass, so that RestoreSurface does not run
    // the base restore on it a second time.
    if (restoring_) activatedPass_ = restorePass_;
}

void HvContainer::ReleaseSurface()
{
    HvComponent::ReleaseSurface();
    for (HvComponent* c : children_) c->ReleaseSurface();
}

void HvContainer::RestoreSurface()
{
    // The call that finds restoring_ clear opens the pass, and only that call ends it. Calls made
    // meanwhile leave both switches alone, so surfaces stay deferred until the whole pass is done.
    // The new pass number makes marks from earlier showings stale.
    const bool outer = !restoring_;
    if (outer) {
        restoring_ = true;
        deferSurfaces_ = true;
        ++restorePass_;
    }
    if (activatedPass_ != restorePass_) HvComponent::RestoreSurface();
    for (HvComponent* c : children_) c->RestoreSurface();
    if (outer) restoring_ = deferSurfaces_ = false;
}

void HvContainer::Update()
{
    PreUpdate();
    // Rendering first puts the container behind its children; renderAfterChildren moves the draw
    // after them, so it covers them.
    if (!renderAfterChildren) Render();
    if (sliding && slideKind == kSlideIn) {
        HvClock* clock = HvClock::Existing();
        // Without a clock no time is added, so the slide stands still instead of jumping to its
        // end.
        slideElapsed += clock ? clock->frameTime : 0.0f;
        if (slideElapsed > slideDuration) {
            sliding = 0;
            slideKind = 0;
            for (HvComponent* c : children_) c->contentX = c->contentY = 0;
        } else {
            // Runs from 0 to 1 over the slide; a duration of 0 counts as finished, which avoids
            // the division.
            const float t = slideDuration > 0 ? slideElapsed / slideDuration : 1.0f;
            for (HvComponent* c : children_) {
                // The masked value is compared as one number, not bit by bit, so 0x300 is a case
                // of its own and not 0x100 together with 0x200.
                switch (c->style & 0xF00) {
                case 0x100:
                    // The offset starts at the child's width plus the container's screenX, to the
                    // left, and shrinks to 0. With width 200, screenX 40 and t 0.25 it is -(240 *
                    // 0.75) = -180.
                    c->contentX = -static_cast<int32_t>(float(c->width + screenX) * (1.0f - t));
                    break;
                case 0x200:
                    c->contentX = static_cast<int32_t>(float(kLayoutRight - screenX) * (1.0f - t));
                    break;
                case 0x300:
                case 0x400:
                    c->contentY = 0;
                    break;
                default:
                    break;
                }
            }
        }
    }
    UpdateChildren();
    if (renderAfterChildren) Render();
    PostUpdate();
}

void HvContainer::SetScale(float sx, float sy, float px, float py)
{
    HvComponent::SetScale(sx, sy, px, py);
    for (HvComponent* c : children_) c->SetScale(sx, sy, px, py);
}

int32_t HvContainer::AddChild(HvComponent* child)
{
    // The limit of 256 also keeps each index within the uint8_t entries of zOrder_, 0 to 255. On
    // success the container takes over the caller's reference and the child becomes the frontmost;
    // on -1 the caller still owns it.
    if (!child || children_.size() >= HvUILoad::kMaxChildren) return -1;
    TreeChanged();
    child->parent = this;
    children_.push_back(child);
    zOrder_.push_back(static_cast<uint8_t>(children_.size() - 1));
    return static_cast<int32_t>(children_.size() - 1);
}

void HvContainer::SetVisible(bool visible)
{
    // Each showing starts the slide again from 0, even if the container was visible already;
    // hiding stops it.
    if (transition == kSlideIn) {
        sliding = visible;
        slideKind = visible ? kSlideIn : 0;
        slideDuration = visible ? kSlideSeconds : 0.0f;
        slideElapsed = 0;
    }
    HvComponent::SetVisible(visible);
}

void HvContainer::ShowScreen()
{
    // The restore comes first because activation clears focused_; a caller that wants an initial
    // focus has to set it after ShowScreen.
    RestoreSurface();
    SetVisible(true);
}

void HvContainer::HideScreen()
{
    SetVisible(false);
    typingTarget_ = nullptr;
    ReleaseSurface();
    for (HvComponent* c : children_) {
        c->SetFlag(kHighlighted, false);
        c->SetFlag(kPressed, false);
    }
    focused_ = nullptr;
}

void HvContainer::CloseScreen(const char* screen) { CloseScreen(HvWString(screen)); }

void HvContainer::CloseScreen(const HvWString& screen)
{
    HvGameMessage* m = NewMessage(182);
    if (!m) return;
    m->AddParam(HvUIStr::Create(screen));
    PostToLocal(m);
}

void HvContainer::OpenScreen(const char* screen, bool remember) { OpenScreen(HvWString(screen), remember); }

void HvContainer::OpenScreen(const HvWString& screen, bool remember)
{
    HvGameMessage* m = NewMessage(181);
    if (!m) return;
    // The order is the sender's name, the screen to open, then the remember flag; QueueOpenScreen
    // builds its 181 the same way.
    m->AddParam(HvUIStr::Create(name));
    m->AddParam(HvUIStr::Create(screen));
    m->AddParam(HvBool::Create(remember));
    PostToLocal(m);
}

void HvContainer::CloseAllScreens() { PostToLocal(NewMessage(183)); }

void HvContainer::UpdateChildren()
{
    // A child's update may reorder the z order (a screen opened from a click),
    // so walk a copy: on the stack for the usual few children, as this runs
    // for every container every frame.
    constexpr size_t kOnStack = 64;
    uint8_t onStack[kOnStack];
    std::vector<uint8_t> large;
    const size_t n = zOrder_.size();
    const uint8_t* order = onStack;
    if (n <= kOnStack) std::copy(zOrder_.begin(), zOrder_.end(), onStack);
    else order = (large = zOrder_).data();
    for (size_t k = 0; k < n; ++k) {
        const uint8_t i = order[k];
        // Both tests are made at the moment of use, since an earlier child's update may have
        // shortened the list or hidden this child.
        if (i < children_.size() && children_[i]->IsVisible()) children_[i]->Update();
    }
}

const HvContainer::NameIndex* HvContainer::Names() const
{
    // Few children are quicker to scan than to index, so an index left from a larger list is freed
    // and null tells IndexOfName to scan.
    if (children_.size() < kIndexedFrom) {
        names_.reset();
        return nullptr;
    }
    const uint64_t now = TreeGeneration();
    if (names_ && names_->generation == now) return names_.get();
    if (!names_) names_ = std::make_unique<NameIndex>();
    names_->generation = now;
    names_->first.clear();
    names_->first.reserve(children_.size());
    // emplace keeps an entry that exists, so of several children with one name the lowest index
    // stays, the same answer as the scan gives.
    for (size_t i = 0; i < children_.size(); ++i) names_->first.emplace(children_[i]->name, static_cast<int32_t>(i));
    return names_.get();
}

template <class Name>
int32_t HvContainer::IndexOfName(const Name& childName) const
{
    if (const NameIndex* index = Names()) {
        const auto it = index->first.find(childName);
        return it != index->first.end() ? it->second : -1;
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (SameChildName(children_[i]->name, childName)) return static_cast<int32_t>(i);
    return -1;
}

HvComponent* HvContainer::FindComponent(const HvWString& childName) const
{
    const int32_t i = IndexOfName(childName);
    return i >= 0 ? children_[size_t(i)] : nullptr;
}

HvComponent* HvContainer::FindComponent(const char* childName) const
{
    const int32_t i = IndexOfName(ChildNarrowName{childName});
    return i >= 0 ? children_[size_t(i)] : nullptr;
}

HvComponent* HvContainer::FindNestedComponent(const HvWString& outer, const HvWString& inner) const
{
    HvComponent* c = FindComponent(outer);
    HvContainer* box = c ? c->AsContainer() : nullptr;
    return box ? box->FindComponent(inner) : nullptr;
}

int32_t HvContainer::IndexOfComponent(const HvWString& childName) const { return IndexOfName(childName); }

HvComponent* HvContainer::GetComponentAt(int32_t index) const
{
    return index >= 0 && size_t(index) < children_.size() ? children_[size_t(index)] : nullptr;
}

HvComponent* HvContainer::GetTopVisibleChild() const
{
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
        if (children_[*it]->IsVisible()) return children_[*it];
    return nullptr;
}

// The other children return to plain child order rather than keeping their stacking: from 2, 0, 3,
// 1, bringing 0 forward gives 1, 2, 3, 0. A component that is not a child only resets the order.
void HvContainer::BringToFront(HvComponent* component)
{
    std::vector<uint8_t> order;
    int32_t front = -1;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == component)
            front = static_cast<int32_t>(i);
        else
            order.push_back(static_cast<uint8_t>(i));
    }
    if (front >= 0) order.push_back(static_cast<uint8_t>(front));
    zOrder_ = std::move(order);
}

bool HvContainer::Focusable(int32_t index) const
{
    const HvComponent* c = GetComponentAt(index);
    // HasFlag needs all three bits at once, and GetComponentAt gives null for an index out of
    // range, so callers may pass any number.
    return c && c->HasFlag(kFocusable | kVisible | kEnabled);
}

int32_t HvContainer::FirstFocusable() const
{
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (Focusable(i)) return i;
    return -1;
}

int32_t HvContainer::NextFocusable(int32_t index) const
{
    // An index of -1 starts at the first child. When wrapping, the answer can be index itself if
    // no other child can take the focus.
    for (int32_t i = std::max(index + 1, 0); i < GetChildCount(); ++i)
        if (Focusable(i)) return i;
    return (flags & kWrapFocus) ? FirstFocusable() : -1;
}

int32_t HvContainer::PreviousFocusable(int32_t index) const
{
    // An index past the end starts at the last child. With -1 this loop does not run at all, so
    // only wrapping can give an answer, namely the last focusable child.
    for (int32_t i = std::min(index, GetChildCount()) - 1; i >= 0; --i)
        if (Focusable(i)) return i;
    if (!(flags & kWrapFocus)) return -1;
    for (int32_t i = GetChildCount() - 1; i >= 0; --i)
        if (Focusable(i)) return i;
    return -1;
}

void HvContainer::MoveFocus(int32_t n, int32_t from, int32_t d)
{
    // d is the direction: 0 and 2 go back, 1 and 3 go forward. n names a wanted child or is -1 for
    // none, and then only 2 and 3 act, searching the child order from the index in from.
    if (d < 0 || d > 3) return;
    const bool back = d == 0 || d == 2;
    if (n != -1) {
        // A chain of neighbour links may loop among children that cannot take
        // the focus: after as many steps as there are children the walk falls
        // back to the child order.
        for (int32_t steps = 0; n != -1 && steps <= GetChildCount(); ++steps) {
            if (Focusable(n)) {
                SetFocus(GetComponentAt(n));
                return;
            }
            HvComponent* c = GetComponentAt(n);
            // Past a child that cannot take the focus the walk follows link 2 or 3, even when d
            // was 0 or 1. An index with no child ends it.
            n = c ? c->GetNeighbour(back ? 2 : 3) : -1;
        }
        const int32_t i = back ? PreviousFocusable(-1) : NextFocusable(-1);
        if (i >= 0) SetFocus(GetComponentAt(i));
        return;
    }
    if (d == 2 || d == 3) {
        const int32_t i = d == 2 ? PreviousFocusable(from) : NextFocusable(from);
        if (i >= 0) SetFocus(GetComponentAt(i));
    }
}

void HvContainer::SendClick(HvComponent* child)
{
    if (!child) return;
    HvGameMessage* m = NewMessage(179);
    if (!m) return;
    m->AddParam(HvUIStr::Create(name));
    m->AddParam(HvBool::Create(false));
    m->AddParam(HvBool::Create(false));
    // Handed over directly instead of posted, so the child has dealt with the click when this
    // returns and the reference from NewMessage can be dropped here.
    child->HandleGameMessage(m);
    m->Release();
}

void HvContainer::ClickComponent(const HvWString& childName)
{
    HvComponent* c = FindComponent(childName);
    if (!c) {
        HvLog::Line("HvContainer::ClickComponent() failed on [", childName, "]");
        return;
    }
    SendClick(c);
}

void HvContainer::ClickComponent(int32_t index)
{
    HvComponent* c = GetComponentAt(index);
    if (!c) {
        HvLog::Line("HvContainer::ClickComponent() failed on [", index, "]");
        return;
    }
    SendClick(c);
}

void HvContainer::SetTypingTarget(HvComponent* component)
{
    // The old field leaves editing before the new one enters it, so two fields are not left
    // editing at once.
    if (typingTarget_) typingTarget_->SetEditing(false);
    typingTarget_ = component;
    if (typingTarget_) typingTarget_->SetEditing(true);
    // The typed characters come down from the screen (187 goes to each
    // box's typing target in turn): a field in a nested box, as the lobby's
    // chat line in its chat box, is reached only if every box above it
    // leads to this one. The root hands keys to its top screen itself.
    HvContainer* up = parent;
    // The climb stops below a box without a parent, and also where the link already leads here.
    // Clearing the target does not climb, so the boxes above keep pointing at this one.
    if (component && up && up->parent && up->typingTarget_ != this) up->SetTypingTarget(this);
}

void HvContainer::QueueOpenScreen(const HvWString& target, int32_t value, bool remember)
{
    HvRootContainer* root = HvUIRoot();
    if (!root) return;
    if (HvGameMessage* open = NewMessage(181)) {
        open->AddParam(HvUIStr::Create(name));
        open->AddParam(HvUIStr::Create(target));
        open->AddParam(HvBool::Create(remember));
        root->QueueDeferredMessage(open);
    }
    // Code 2 makes HandleGameMessage run the root's deferred messages again. It is queued behind
    // the 181, so the opening comes first.
    if (HvGameMessage* next = NewMessage(184)) {
        next->AddParam(HvInt::Create(2));
        next->AddParam(HvInt::Create(value));
        // The other parameters are freshly created objects given away to the message; this one
        // already exists, so it needs a reference of its own to give.
        AddRef();
        next->AddParam(this);
        root->QueueDeferredMessage(next);
    }
}

void HvContainer::QueueCloseScreen(int32_t value)
{
    HvRootContainer* root = HvUIRoot();
    if (!root) return;
    // The reverse of QueueOpenScreen: the 184 goes in ahead of the 182, so it is taken from the
    // queue before the screen is closed.
    if (HvGameMessage* next = NewMessage(184)) {
        next->AddParam(HvInt::Create(2));
        next->AddParam(HvInt::Create(value));
        AddRef();
        next->AddParam(this);
        root->QueueDeferredMessage(next);
    }
    if (HvGameMessage* close = NewMessage(182)) {
        close->AddParam(HvUIStr::Create(name));
        root->QueueDeferredMessage(close);
    }
}

void HvContainer::RunDeferredMessages()
{
    if (HvRootContainer* root = HvUIRoot()) root->ProcessDeferredMessage();
}

void HvContainer::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    // The opener has precedence over the parent and takes only 180. With passToParent a 184 never
    // reaches the switch below: codes 4 and 5 go up and the others end here, so such a box does
    // not move its own focus.
    if (passToOpener && opener) {
        if (id == 180) {
            opener->HandleGameMessage(message);
            return;
        }
    } else if (passToParent && parent) {
        if (id == 180) {
            parent->HandleGameMessage(message);
            return;
        }
        if (id == 184) {
            const uint32_t code = message->GetParamU32(0);
            if (code == 4 || code == 5) parent->HandleGameMessage(message);
            return;
        }
    }
    switch (id) {
    case 179:
        if (focused_) focused_->HandleGameMessage(message);
        break;
    case 184:
        switch (message->GetParamU32(0)) {
        case 0:
            // The parameters travel unsigned, and the casts bring back the sign: 0xFFFFFFFF
            // becomes -1, which MoveFocus reads as no wanted child.
            MoveFocus(static_cast<int32_t>(message->GetParamU32(1)), static_cast<int32_t>(message->GetParamU32(2)),
                      static_cast<int32_t>(message->GetParamU32(3)));
            break;
        case 1:
            // With nothing focused, the message only puts the focus on the first child able to
            // take it; the next one is then handed to that child.
            if (focused_)
                focused_->HandleGameMessage(message);
            else if (const int32_t i = FirstFocusable(); i >= 0)
                SetFocus(GetComponentAt(i));
            break;
        case 2:
            RunDeferredMessages();
            break;
        case 4: {
            HvObject* p = message->GetParam(1);
            // Only a component of this tree is taken: the parameter is a
            // local pointer, never a value from a peer.
            SetTypingTarget(dynamic_cast<HvComponent*>(p));
            break;
        }
        default:
            break;
        }
        break;
    case 186:
        // A true second parameter keeps the message from the focused child; a missing one counts
        // as false.
        if (!(message->GetParam(1) && message->GetParam(1)->AsBool()) && focused_) focused_->HandleGameMessage(message);
        break;
    case 187:
        if (typingTarget_) typingTarget_->HandleGameMessage(message);
        break;
    default:
        break;
    }
}

void HvContainer::AdoptChildren(HvContainer& other)
{
    TreeChanged();
    children_.reserve(children_.size() + other.children_.size());
    zOrder_.reserve(zOrder_.size() + other.zOrder_.size());
    for (HvComponent* c : other.children_) {
        // The reference moves along with the child. One that no longer fits under the limit of 256
        // is released here, as neither container would own it.
        if (AddChild(c) < 0) {
            c->parent = nullptr;
            c->Release();
        }
    }
    // Without emptying the other list, its destructor would release the same children again. Its
    // focus and typing pointers go too, as they may name children it no longer has.
    other.children_.clear();
    other.zOrder_.clear();
    other.focused_ = nullptr;
    other.typingTarget_ = nullptr;
}

void HvContainer::TakeRecordFields(const HvContainer& o)
{
    flags = o.flags;
    state = o.state;
    style = o.style;
    name = o.name;
    frameIndex = o.frameIndex;
    x = o.x;
    y = o.y;
    width = o.width;
    height = o.height;
    colourId = o.colourId;
    neighbours = o.neighbours;
    textureWidth = o.textureWidth;
    textureHeight = o.textureHeight;
    textId = o.textId;
    text = o.text;
    // The two lists are appended, not replaced: 2 rectangles here and 3 in o make 5, with the
    // present ones first. Position on screen, parent and children are not taken over.
    sourceRects.insert(sourceRects.end(), o.sourceRects.begin(), o.sourceRects.end());
    colourIds.insert(colourIds.end(), o.colourIds.begin(), o.colourIds.end());
    drawsSurface = o.drawsSurface;
    blendMode = o.blendMode;
    spareByte = o.spareByte;
    transition = o.transition;
    passToParent = o.passToParent;
    passToOpener = o.passToOpener;
    spareWord = o.spareWord;
    renderAfterChildren = o.renderAfterChildren;
}

bool HvContainer::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    core::ByteReader& in = load.in;
    spareByte = in.U8();
    transition = in.U8();
    passToParent = in.U8();
    passToOpener = in.U8();
    spareWord = in.U32();
    if (!in.Ok()) return load.Refuse("short container record");
    if (!LoadChildren(load)) return false;
    // This byte stands after all the child records in the file, so it can be read only once
    // LoadChildren has left the reader at their end.
    renderAfterChildren = in.U8();
    if (!in.Ok()) return load.Refuse("short container record");
    return true;
}

bool HvContainer::LoadChildren(HvUILoad& load)
{
    core::ByteReader& in = load.in;
    const uint32_t count = in.U32();
    if (!in.Ok()) return load.Refuse("short child count");
    if (count > HvUILoad::kMaxChildren) return load.Refuse("more than 256 children");
    // Checked before the reserve and the loop: at 69 bytes for the shortest child, 690 remaining
    // bytes allow at most 10.
    if (count > in.Remaining() / HvComponentFactory::kMinChildBytes) return load.Refuse("child count past the end");
    // At the deepest level a container may still appear, provided it has no children.
    if (load.depth >= HvUILoad::kMaxDepth) {
        if (count > 0) return load.Refuse("tree deeper than 32 levels");
    }
    children_.reserve(children_.size() + count);
    zOrder_.reserve(zOrder_.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = in.Position();
        const uint8_t type = in.U8();
        if (!in.Ok()) return load.Refuse("short child type");
        HvComponent* child = HvComponentFactory::Create(type);
        if (!child) {
            load.Refuse("unknown or unregistered component type", type);
            // Moves the reported place to the type byte, whose position was taken before it was
            // read.
            load.offset = at;
            return false;
        }
        // Loading the child sets currentType again for its own children, so the outer value is
        // kept and put back afterwards.
        const int32_t outerType = load.currentType;
        load.currentType = type;
        ++load.depth;
        child->Initialize();
        const bool ok = child->Load(load);
        --load.depth;
        load.currentType = outerType;
        if (!ok) {
            // Only the failed child is released here; siblings already added go with this
            // container when the caller discards the tree.
            child->Release();
            return false;
        }
        // A dropped child was read whole, so the reader stands at the next record and the loop can
        // go on. The reason must be cleared, or the next sibling would be dropped as well.
        if (!load.dropped.empty()) {
            HvLog::Line("HvContainer::LoadChildren() dropped [", child->name, "] of type ", int32_t(type),
                        " at offset ", at, ": ", load.dropped.c_str());
            load.dropped.clear();
            child->Release();
            continue;
        }
        AddChild(child);
    }
    return true;
}
