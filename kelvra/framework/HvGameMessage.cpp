/*
 * Implements pooled, reference-counted game messages: an id, a time stamp, a set of recipients
 * held as one bit per player, and a list of parameter objects the message owns. Create takes a
 * message from the pool and resets it, senders add parameters and recipients, and Delete releases
 * the parameters and returns it to the pool. Write and Read carry the id, stamp and parameters;
 * recipients travel separately through WriteRecipients and ReadRecipients. Read reports bad input
 * by throwing HvFileException.
 */
#include "framework/HvGameMessage.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryPool.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"
#include "framework/HvGameRulesMgr.h"

namespace {

// Players outside 0 to 63 give an empty mask, so adding or removing them changes nothing and the
// shift stays within 64 bits.
uint64_t PlayerBit(int player)
{
    return player >= 0 && player < 64 ? uint64_t(1) << player : 0;
}

// Flushes before throwing so the reason is in the log even if nobody catches the exception.
[[noreturn]] void ReadFailure(const char* text, long long number)
{
    if (HvLog* log = HvLog::Get()) {
        *log << "HvGameMessage: " << text << number << '\n';
        log->Flush();
    }
    throw HvFileException();
}

// Messages can be parameters of messages (type id 27); a peer must not be able
// to nest them deep enough to exhaust the stack.
constexpr int kMaxNesting = 8;
int g_readDepth = 0;

// Counts Read calls in progress. The destructor also lowers the count when an exception unwinds,
// so one bad message does not use up depth for later ones.
struct ReadDepth {
    ReadDepth() { ++g_readDepth; }
    ~ReadDepth() { --g_readDepth; }
};

} // namespace

HvMemoryPool<HvGameMessage>& HvGameMessage::Pool()
{
    static HvMemoryPool<HvGameMessage> pool("HvGameMessage", 32, 1, 1);
    return pool;
}

// Returns null when the pool has no message to give. Pooled objects come back with old contents,
// so every field is set again here.
HvGameMessage* HvGameMessage::Create(uint16_t id)
{
    HvGameMessage* m = Pool().Alloc();
    if (m) m->ResetForCreate(id);
    return m;
}

HvObject* HvGameMessage::AllocFromPool()
{
    return Create(0);
}

HvGameMessage::HvGameMessage() = default;

// Messages are destroyed only with their pool at exit, when the value pools may
// already be gone: parameters are released by Delete, never here.
HvGameMessage::~HvGameMessage() = default;

// The new message is from the local player and addressed to that player alone; senders must add or
// set other recipients. Without a clock the stamp is 0.
void HvGameMessage::ResetForCreate(uint16_t id)
{
    ResetRefCount();
    ReleaseParams();
    id_ = id;
    HvClock* clock = HvClock::Existing();
    timeStamp_ = clock ? clock->gameTime : 0.0f;
    queueNext_ = nullptr;
    queue_ = nullptr;
    sender_ = LocalPlayer();
    recipients_ = PlayerBit(sender_);
    routed_ = false;
}

void HvGameMessage::ReleaseParams()
{
    for (int32_t i = params_.Count() - 1; i >= 0; --i) {
        if (HvObject* p = params_[i]) p->Release();
    }
    params_.SetSize(0);
}

// Parameters are released now rather than at the next Create, so an idle pooled message keeps no
// objects alive.
void HvGameMessage::Delete()
{
    ReleaseParams();
    Pool().Release(this);
}

// Takes over the caller's reference in every case: a refused value is released here, so the caller
// must not release it again after false.
bool HvGameMessage::AddParam(HvObject* value)
{
    if (!value) return false;
    if (value == this) {
        // A message holding itself would never be released and never finish writing.
        value->Release();
        return false;
    }
    if (params_.Append(value) < 0) {
        value->Release();
        return false;
    }
    return true;
}

HvObject* HvGameMessage::GetParam(int32_t n) const
{
    return n >= 0 && n < params_.Count() ? params_[n] : nullptr;
}

// A missing parameter reads as 0, the same as a stored zero. An HvChar of -1 widens to 0xFFFFFFFF,
// while an HvUChar of 255 gives 255.
uint32_t HvGameMessage::GetParamU32(int32_t n) const
{
    const HvObject* p = GetParam(n);
    if (!p) return 0;
    // Senders pick the narrowest type that holds a value, so every integer
    // kind widens here (signed ones by sign extension, as an HvInt would).
    switch (p->GetTypeId()) {
    case HvBool::kTypeId: return p->AsBool() ? 1u : 0u;
    case HvChar::kTypeId: return static_cast<uint32_t>(static_cast<int32_t>(p->AsChar()));
    case HvUChar::kTypeId: return p->AsUChar();
    case HvShort::kTypeId: return static_cast<uint32_t>(static_cast<int32_t>(p->AsShort()));
    case HvUShort::kTypeId: return p->AsUShort();
    case HvInt::kTypeId: return static_cast<uint32_t>(p->AsInt());
    case HvLong::kTypeId: return static_cast<uint32_t>(p->AsLong());
    case HvULong::kTypeId: return p->AsULong();
    default: return p->AsUInt();
    }
}

// Shares the parameter objects instead of copying them. Appending a message to itself is refused,
// since the list would grow as the loop walks it.
void HvGameMessage::AppendParams(const HvGameMessage& other)
{
    if (&other == this) return;
    for (int32_t i = 0; i < other.params_.Count(); ++i) {
        HvObject* p = other.params_[i];
        // The extra reference is for this message, and AddParam releases it again if it refuses
        // the value.
        p->AddRef();
        if (!AddParam(p)) break;
    }
}

void HvGameMessage::WriteParam(int32_t n, std::ostream& out) const
{
    if (HvObject* p = GetParam(n)) p->Write(out);
}

void HvGameMessage::WriteTimeStamp(std::ostream& out) const
{
    // Through a 64-bit integer: a stamp out of range keeps its low bits
    // instead of an undefined conversion.
    const double t = timeStamp_ > -1e15f && timeStamp_ < 1e15f ? timeStamp_ : 0.0;
    const int64_t whole = static_cast<int64_t>(t);
    const int64_t fraction = static_cast<int64_t>((t - static_cast<double>(whole)) * 256.0);
    // 70000.5 is stored as 4464 (70000 - 65536) and 128 (0.5 * 256).
    WriteLE(out, static_cast<uint16_t>(whole & 0xFFFF));
    WriteLE(out, static_cast<uint8_t>(fraction & 0xFF));
}

// The stamp changes only when both parts were read. Whole multiples of 65536 seconds are lost:
// 70000.5 comes back as 4464.5.
bool HvGameMessage::ReadTimeStamp(std::istream& in)
{
    uint16_t whole = 0;
    uint8_t fraction = 0;
    if (!ReadLE(in, whole) || !ReadLE(in, fraction)) return false;
    timeStamp_ = static_cast<float>(whole) + static_cast<float>(fraction) / 256.0f;
    return true;
}

uint8_t HvGameMessage::LocalPlayer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetLocalPlayer() : 0;
}

// Without a rules manager, relation 3 gives nobody and the others give player 0 alone, matching
// LocalPlayer's default of 0.
uint64_t HvGameMessage::PlayerMask(uint8_t group, uint8_t relation)
{
    if (group >= HvGameRulesMgr::kGroupCount || relation >= HvGameRulesMgr::kRelationCount) return 0;
    if (HvGameRulesMgr* rules = HvGameRulesMgr::Existing()) return rules->GetPlayerMask(group, relation);
    return relation == 3 ? 0 : 1;
}

void HvGameMessage::SetRecipient(int8_t player)
{
    recipients_ = PlayerBit(player);
}

void HvGameMessage::AddRecipient(int8_t player)
{
    recipients_ |= PlayerBit(player);
}

void HvGameMessage::RemoveRecipient(int8_t player)
{
    recipients_ &= ~PlayerBit(player);
}

// Like the next three methods, replaces the whole recipient set instead of adding to it.
void HvGameMessage::SetRecipientsRelation0(uint8_t group)
{
    recipients_ = PlayerMask(group, 0);
}

void HvGameMessage::SetRecipientsRelation1(uint8_t group)
{
    recipients_ = PlayerMask(group, 1);
}

void HvGameMessage::SetRecipientsRelation2(uint8_t group)
{
    recipients_ = PlayerMask(group, 2);
}

void HvGameMessage::SetRecipientsRelation3(uint8_t group)
{
    recipients_ = PlayerMask(group, 3);
}

void HvGameMessage::SetRecipientsRelation1Except(uint8_t group, int8_t player)
{
    // The set must be filled first, as it overwrites whatever was removed before.
    SetRecipientsRelation1(group);
    RemoveRecipient(player);
}

void HvGameMessage::AddServerRecipient()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // Takes the player the rules hold for group 1, or player 0 when there are no rules.
    recipients_ |= PlayerBit(rules ? rules->GetGroupPlayer(1) : 0);
}

void HvGameMessage::RemoveLocalRecipient()
{
    recipients_ &= ~PlayerBit(LocalPlayer());
}

bool HvGameMessage::IsForLocal() const
{
    return (recipients_ & PlayerBit(LocalPlayer())) != 0;
}

bool HvGameMessage::HasRemoteRecipients() const
{
    return (recipients_ & ~PlayerBit(LocalPlayer())) != 0;
}

// Uses a temporary HvInt64 so the mask has that type's stream form. On a failed read the old
// recipients stay.
bool HvGameMessage::ReadRecipients(std::istream& in)
{
    HvInt64* v = HvInt64::Create();
    if (!v) return false;
    v->Read(in);
    const bool ok = !in.fail();
    if (ok) recipients_ = static_cast<uint64_t>(v->value);
    v->Release();
    return ok;
}

void HvGameMessage::WriteRecipients(std::ostream& out) const
{
    HvInt64* v = HvInt64::Create(static_cast<int64_t>(recipients_));
    if (!v) return;
    v->Write(out);
    v->Release();
}

void HvGameMessage::Write(std::ostream& out) const
{
    // Whole seconds mod 65536 and a fraction in 1/256 s; negative or non-finite
    // stamps travel as 0.
    double t = timeStamp_;
    // Written as a negated comparison so that NaN is caught as well.
    if (!(t >= 0.0) || !std::isfinite(t)) t = 0.0;
    const double whole = std::floor(t);
    const auto whole16 = static_cast<uint16_t>(static_cast<uint64_t>(std::fmod(whole, 65536.0)));
    // Subtracting whole16 instead of whole still works: for 70000.5 it leaves 65536.5, times 256
    // is 16777344, and the low byte is 128.
    const auto fraction = static_cast<uint8_t>(static_cast<uint64_t>((t - whole16) * 256.0) & 0xFF);
    WriteLE(out, id_);
    WriteLE(out, whole16);
    WriteLE(out, fraction);
    // The count byte and the parameters it counts agree, so the form reads back.
    const int32_t n = params_.Count() & 0xFF;
    WriteLE(out, static_cast<uint8_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const HvObject* p = params_[i];
        // The type id goes before the value because Read needs it to create the right object.
        WriteLE(out, p->GetTypeId());
        p->Write(out);
    }
}

// Appends to the parameters already held, so it expects a freshly created message. After a throw
// the message keeps what was read so far, and the caller still has to release it.
void HvGameMessage::Read(std::istream& in)
{
    // Counted before the check, so eight levels pass and the ninth throws, with the destructor
    // undoing its count.
    ReadDepth depth;
    if (g_readDepth > kMaxNesting) ReadFailure("Messages nested deeper than ", kMaxNesting);
    uint16_t id = 0, whole = 0;
    uint8_t fraction = 0, count = 0;
    if (!ReadLE(in, id) || !ReadLE(in, whole) || !ReadLE(in, fraction) || !ReadLE(in, count))
        ReadFailure("Stream ended inside the header of a message; bytes read ", static_cast<long long>(in.gcount()));
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // The router's limit applies when there is one, otherwise the fixed constant.
    const uint16_t maxId = router ? router->GetMaxMessageId() : OrlMessageMgr::kMaxMessageId;
    if (id > maxId) ReadFailure("Message id out of range ", id);
    id_ = id;
    timeStamp_ = static_cast<float>(whole + fraction / 256.0);

    HvClassUtils* classes = HvClassUtils::Existing();
    for (int i = 0; i < count; ++i) {
        uint16_t typeId = 0;
        if (!ReadLE(in, typeId)) ReadFailure("Stream ended before parameter ", i);
        // A pointer value means nothing outside the process that wrote it, so that type is refused
        // like an unknown one. Without the class registry only messages with no parameters can be
        // read.
        HvObject* value = typeId == HvVoidPtr::kTypeId || !classes ? nullptr : classes->Create(typeId);
        if (!value) ReadFailure("Could not create object for id ", typeId);
        try {
            value->Read(in);
        } catch (...) {
            value->Release(); // a nested message that failed, with what it had read
            throw;
        }
        if (in.fail()) {
            value->Release();
            ReadFailure("Could not read parameter of type id ", typeId);
        }
        // No release is needed here, as AddParam has already released a value it refused.
        if (!AddParam(value)) ReadFailure("Too many parameters in message ", id);
    }
}
