/*
 * Keeps an element's link to its node, its saved head and its place in a live list, and routes
 * calls for a kind number to that kind's table. Creating and pooling stay with the class template
 * in the header, which calls back into the list, Read, Write and OnRelease here. Both links are
 * plain pointers that own nothing, so each has to be undone before an element goes back to its
 * pool.
 */
#include "effects/HvEffectElement.h"

#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

HvEffectElement::HvEffectElement() : serial(s_serial++)
{
    kind = static_cast<int32_t>(HvEffectElementKind::None);
}

HvEffectElement::~HvEffectElement()
{
    // Goes to the node directly because a virtual call from a destructor would not reach a derived
    // override.
    if (owner_) owner_->RemoveAttachment(this);
}

void HvEffectElement::DetachOwner(HvTransformNode* owner)
{
    if (!owner_ || owner_ != owner) return;
    owner_->RemoveAttachment(this);
    owner_ = nullptr;
    ownerId = -1;
}

void HvEffectElement::AttachTo(HvTransformNode* node)
{
    if (owner_ == node) return;
    // The old link goes first, since an element has one owner at a time; a null node therefore
    // ends as a plain detach.
    if (owner_) DetachOwner(owner_);
    if (!node) return;
    owner_ = node;
    ownerId = node->hostId;
    node->AddAttachment(this);
}

// Runs after the element has left the live list. Kind and serial are kept, so a pooled element
// still belongs to its class.
void HvEffectElement::OnRelease()
{
    if (owner_) DetachOwner(owner_);
    effectIndex = 0;
    persistent = 0;
    saved = 1;
    ownerId = -1;
}

HvEffectElement::ReadResult HvEffectElement::Read(std::istream& in)
{
    uint32_t storedKind = 0, storedSerial = 0;
    int32_t index = 0;
    uint8_t keep = 0, save = 0;
    // The head goes into locals first, so a short stream or a foreign kind leaves the element's
    // fields unchanged.
    if (!ReadLE(in, storedKind) || !ReadLE(in, index) || !ReadLE(in, keep) || !ReadLE(in, save) ||
        !ReadLE(in, storedSerial))
        return ReadResult::Short;
    if (elementKind != static_cast<uint32_t>(HvEffectElementKind::None) && storedKind != elementKind)
        return ReadResult::OtherKind;
    elementKind = storedKind;
    effectIndex = index;
    persistent = keep;
    saved = save;
    serial = storedSerial;
    return ReadBody(in) ? ReadResult::Ok : ReadResult::Short;
}

void HvEffectElement::Write(std::ostream& out) const
{
    WriteLE(out, elementKind);
    WriteLE(out, effectIndex);
    WriteLE(out, persistent);
    WriteLE(out, saved);
    WriteLE(out, serial);
    WriteBody(out);
}

// ---- the live list ----------------------------------------------------------

void HvEffectElementList::Append(HvEffectElement* e)
{
    // The links live in the element, so it can be in one list only; a second append is ignored.
    if (!e || e->list_) return;
    e->prev_ = tail_;
    e->next_ = nullptr;
    (tail_ ? tail_->next_ : head_) = e;
    tail_ = e;
    e->list_ = this;
    ++count_;
}

bool HvEffectElementList::Remove(HvEffectElement* e)
{
    if (!Contains(e)) return false;
    (e->prev_ ? e->prev_->next_ : head_) = e->next_;
    (e->next_ ? e->next_->prev_ : tail_) = e->prev_;
    e->prev_ = e->next_ = nullptr;
    e->list_ = nullptr;
    --count_;
    return true;
}

bool HvEffectElementList::Contains(const HvEffectElement* e) const
{
    return e && e->list_ == this;
}

// ---- the kinds' table -------------------------------------------------------

void HvEffectKinds::Install(uint32_t kind, const HvEffectKindOps* ops)
{
    if (kind < kHvEffectKindCount) s_ops[kind] = ops;
}

const HvEffectKindOps* HvEffectKinds::Get(uint32_t kind)
{
    // None (15) equals the table size, so an element without a kind gets null here.
    return kind < kHvEffectKindCount ? s_ops[kind] : nullptr;
}

bool HvEffectKinds::Release(HvEffectElement* e)
{
    const HvEffectKindOps* ops = e ? Get(e->elementKind) : nullptr;
    if (!ops || !ops->release) return false;
    ops->release(e);
    return true;
}

void HvEffectKinds::WriteAll(uint32_t kind, std::ostream& out)
{
    const HvEffectKindOps* ops = Get(kind);
    if (ops && ops->writeAll) ops->writeAll(out);
    else HvEffectWriteCount(out, 0);
}

bool HvEffectKinds::ReadAll(uint32_t kind, std::istream& in, const HvEffectReadCheck& check)
{
    const HvEffectKindOps* ops = Get(kind);
    if (ops && ops->readAll) return ops->readAll(in, check);
    int32_t n = 0;
    if (!HvEffectReadCount(in, n)) {
        HvEffectLogReadFailure(kind, "short stream before the count", 0);
        return false;
    }
    // A negative count passes as empty, as in the template's ReadAll.
    if (n < 1) return true;
    HvEffectLogReadFailure(kind, "elements of a kind this program does not build", n);
    // The count itself was read successfully, so the stream would otherwise still look good to the
    // caller.
    in.setstate(std::ios::failbit);
    return false;
}

bool HvEffectKinds::ReleaseAll(uint32_t kind, bool keepPersistent)
{
    const HvEffectKindOps* ops = Get(kind);
    return ops && ops->releaseAll ? ops->releaseAll(keepPersistent) : true;
}

void HvEffectLogReadFailure(uint32_t kind, const char* what, int64_t value)
{
    HvLog::Line("Effects: saved elements of kind ", kind, " refused: ", what, " (", value, ")");
}

bool HvEffectReadCount(std::istream& in, int32_t& n)
{
    return ReadLE(in, n);
}

void HvEffectWriteCount(std::ostream& out, uint32_t n)
{
    WriteLE(out, n);
}

bool HvEffectStreamHolds(std::istream& in, int32_t count, int32_t unitBytes)
{
    // The sign test comes before the cast, which would turn -1 into a huge unsigned count. With
    // 14-byte heads, a count of 10 asks for 10 units of 14, a lower bound because bodies are not
    // included.
    return count >= 0 && HvStreamHolds(in, uint64_t(count), uint64_t(unitBytes));
}
