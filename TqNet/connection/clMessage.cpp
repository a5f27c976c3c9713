/*
 * Turns service and game messages into wire bytes and back, and describes them as text. Encoding
 * checks the size limit, writes the header and scrambles the payload behind it; decoding checks
 * length and kind first, then unscrambles and builds a new message. The service path goes through
 * two buffers per thread, one for encoding and one for decoding, so bytes from BodyOf have to
 * reach WriteWire before the thread encodes again. The text form is built by one routine for
 * service messages, which unpacks the nested request and lobby types.
 */
#include "connection/clMessage.h"

#include "connection/clDataSerialize.h"
#include "connection/clScramble.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// The result is false even for a size in range, which prints nothing, so that CheckMessageHeader
// can return this call directly as its refusal.
bool clReportMessageSize(uint32_t size)
{
    if (size > MAXMESSAGESIZE) std::printf("On a lSize>MAXMESSAGESIZE\n");
    else if (size < TqHEADERSIZE) std::printf("On a lSize<TqHEADERSIZE\n");
    return false;
}

bool clReadSmallNumber(const clDataList& list, uint32_t index, uint32_t& out)
{
    uint8_t b;
    // The one-byte block is tried first; an item of another form is left to GetNumber, whose
    // success or failure becomes the result.
    if (list.GetBinary(&b, 1, index)) {
        out = b;
        return true;
    }
    return list.GetNumber(out, index);
}

bool clLobbyParts(const clDataList& payload, int32_t& lobby, const clDataList*& data, bool& named,
                  ExtAlloc::string* name)
{
    // The outputs other than name are set before anything is read, so a caller that ignores a
    // false result still finds defined values.
    data = nullptr;
    lobby = 0;
    named = false;
    clDataList* inner = nullptr;
    // Only a nonzero number selects the plain form. With item 0 as the number 7, lobby is 7 and
    // the result is true even without a list at item 1; data then stays null. A number 0 is
    // treated like the named form.
    if (payload.GetNumber(lobby, 0) && lobby != 0) {
        if (payload.GetListItemAt(inner, 1)) data = inner;
        return true;
    }
    named = true;
    lobby = 0;
    if (name) {
        // Sixteen characters and the NUL fit. The zero fill leaves an empty string when item 0
        // yields no text.
        char text[17] = {};
        payload.GetStringN(text, 0, sizeof text);
        *name = text;
    }
    // Without the inner list there is no lobby number to find, so this fails with named already
    // true and lobby 0. Once the list is there, a missing number or data list inside it is no
    // failure.
    if (!payload.GetListItemAt(inner, 1)) return false;
    inner->GetNumber(lobby, 0);
    clDataList* d = nullptr;
    if (inner->GetListItemAt(d, 1)) data = d;
    return true;
}

// ---- base ------------------------------------------------------------------

uint8_t* clMessage::Encode(uint32_t&) const { return nullptr; }
void clMessage::ToText(ExtAlloc::string&) const {}
void clMessage::Print() const {}

// ---- service message ---------------------------------------------------------

clTqMessage::clTqMessage(const clTqMessage& other)
    : clMessage(clMessageKindService, other.m_type, other.m_flags), m_source(other.m_source),
      m_destination(other.m_destination), m_payload(&m_ownPayload)
{
    // Copies the list other points at now, its own or one put in its place, into this object's own
    // list. The two messages never share a list, so each can be destroyed on its own.
    if (other.m_payload) m_ownPayload = *other.m_payload;
}

clTqMessage::~clTqMessage()
{
    if (m_payload != &m_ownPayload) delete m_payload;
}

uint8_t* clTqMessage::Encode(uint32_t& length) const
{
    return EncodeFields(m_type, m_flags, m_source, m_destination, m_payload, length);
}

namespace {
// The byte form is written into one buffer per thread that keeps its size
// (it is resized only to grow, so a stream of messages neither allocates nor
// clears it), then scrambled into the wire form.
thread_local ExtAlloc::vector<uint8_t> t_body;
} // namespace

const uint8_t* clTqMessage::BodyOf(const clDataList* payload, uint32_t& length)
{
    // Stands for an empty body: callers take null as failure, so a length of 0 needs a pointer
    // that is not null.
    static const uint8_t kNone = 0;
    length = 0;
    if (!payload) return &kNone;
    // A list that does not serialise whole (too deep, a cycle, a null item)
    // would go out cut short and read back as another list.
    if (!clDataSerialize::SerializeInto(*payload, t_body, MAXMESSAGESIZE - TqHEADERSIZE, length)) {
        // A refused list may have grown the buffer before it failed, and WriteWire will not run to
        // release it. On success the buffer has to stay, since the returned pointer leads into it.
        if (t_body.capacity() > (1u << 20)) ExtAlloc::vector<uint8_t>().swap(t_body);
        return nullptr;
    }
    return length ? t_body.data() : &kNone;
}

void clTqMessage::WriteWire(uint8_t type, uint8_t flags, uint8_t source, uint8_t destination, const uint8_t* plain,
                            uint32_t length, uint8_t* out)
{
    WriteHeader(type, flags, source, destination, length, out);
    // An empty body points at a single static byte, which must not be scrambled as payload.
    if (length == 0) return;
    // Has to come before the swap below, which frees the buffer that plain may point into.
    ScramblePayloadTo(plain, out + TqHEADERSIZE, length);
    if (t_body.capacity() > (1u << 20)) ExtAlloc::vector<uint8_t>().swap(t_body); // keep no large block per thread
}

uint8_t* clTqMessage::EncodeFields(uint8_t type, uint8_t flags, uint8_t source, uint8_t destination,
                                   const clDataList* payload, uint32_t& length)
{
    // An allocation that fails gives null, which passes through to the caller with length left
    // unset.
    return EncodeFieldsWith(type, flags, source, destination, payload, length,
                            [](uint32_t n) { return static_cast<uint8_t*>(ExtAllocMalloc(n)); });
}

namespace {
thread_local ExtAlloc::vector<uint8_t> t_plain; // DecodeCopy's unscrambled payload, grown only
} // namespace

clTqMessage* clTqMessage::DecodeCopy(const uint8_t* bytes, uint32_t length, uint32_t room)
{
    // The length test stands before GetMessageSize, which reads the first three bytes unchecked;
    // the same order guards the kind byte read next.
    if (!bytes || length < TqHEADERSIZE || length > MAXMESSAGESIZE || GetMessageSize(bytes) != length) return nullptr;
    if (GetMessageKind(bytes) != clMessageKindService) return nullptr;
    static_assert(sizeof(clTqMessage) % alignof(clTqMessage) == 0);
    // Keeps the 32-bit sum for front, object plus room plus 15 for rounding, from wrapping.
    if (room > UINT32_MAX - sizeof(clTqMessage) - 16) throw std::bad_alloc();
    const uint32_t n = length - TqHEADERSIZE;
    // A payload of up to HostedPayload bytes is unscrambled into the
    // message's own block, and the first blocks of its list are kept there
    // over their bytes: one allocation and one copy for the message and its
    // blocks instead of one a block more each.
    const uint32_t front = (uint32_t(sizeof(clTqMessage)) + room + 15) & ~15u;
    // A block item takes at least 5 bytes, its tag and length, so n / 5 bounds how many there can
    // be. A payload of 12 bytes gets 2 rooms and one of 100 gets 4; one of 4 bytes, or of 4097,
    // gets none and goes through the per-thread buffer.
    const uint32_t slots = n >= 5 && n <= HostedPayload ? std::min<uint32_t>(HostedBlocks, n / 5) : 0;
    // Message, payload, then the rooms (those not taken stay untouched at the end).
    // In 64 bits: a large room must not wrap the places behind it.
    const uint64_t plainAt = front;
    // Rounds up to a multiple of 16 from the block's start: with plainAt 128 and n 100, the
    // payload ends at 228 and the rooms begin at 240.
    const uint64_t roomAt = (plainAt + n + 15) & ~uint64_t(15);
    // Without slots the block holds just the object and the caller's room, as the payload is then
    // unscrambled elsewhere.
    const uint64_t total = slots ? uint64_t(roomAt) + slots * clDataBin::HostedRoom : uint64_t(sizeof(clTqMessage)) + room;
    if (total > UINT32_MAX) throw std::bad_alloc(); // a room that leaves no place for the payload
    void* block = ExtAllocMalloc(uint32_t(total));
    if (!block) throw std::bad_alloc();
    // The global placement form (the class's operator new takes no place);
    // the deleting destructor gives the whole block back.
    auto* message = ::new (block) clTqMessage(GetMessageType(bytes), GetMessageFlags(bytes), GetMessageSource(bytes),
                                              GetMessageDestination(bytes));
    if (slots) {
        uint8_t* plain = static_cast<uint8_t*>(block) + plainAt;
        UnscramblePayloadTo(bytes + TqHEADERSIZE, plain, n);
        // The payload lies in the message's own block, so it lasts as long as the list inside the
        // object, as ReadHosted requires. On failure the delete takes the partly read list and the
        // bytes together.
        if (!clDataSerialize::ReadHosted(plain, n, *message->m_payload, static_cast<char*>(block) + roomAt, slots)) {
            delete message;
            return nullptr;
        }
    } else if (n > 0) {
        // Bytes of an earlier, longer payload may remain behind n; the reader is given n and does
        // not reach them.
        if (t_plain.size() < n) t_plain.resize(n);
        UnscramblePayloadTo(bytes + TqHEADERSIZE, t_plain.data(), n);
        // The result is held back so that an oversized buffer is released on the failure path too.
        const bool read = clDataSerialize::Read(t_plain.data(), n, *message->m_payload);
        if (t_plain.capacity() > (1u << 20)) ExtAlloc::vector<uint8_t>().swap(t_plain); // keep no large block per thread
        if (!read) {
            delete message;
            return nullptr;
        }
    }
    return message;
}

clTqMessage* clTqMessage::Decode(uint8_t* bytes, uint32_t length)
{
    if (!bytes || length < TqHEADERSIZE || length > MAXMESSAGESIZE || GetMessageSize(bytes) != length) return nullptr;
    if (GetMessageKind(bytes) != clMessageKindService) return nullptr;
    auto* message = new clTqMessage(GetMessageType(bytes), GetMessageFlags(bytes), GetMessageSource(bytes),
                                    GetMessageDestination(bytes));
    // A message of just the header is valid and keeps an empty list.
    if (length > TqHEADERSIZE) {
        // From here the caller's bytes are changed, also when the list then fails to read, so the
        // same buffer cannot be decoded a second time. A refusal by the checks above leaves them
        // as they were.
        UnscramblePayload(bytes + TqHEADERSIZE, length - TqHEADERSIZE);
        if (!clDataSerialize().Deserialize(bytes + TqHEADERSIZE, length - TqHEADERSIZE, *message->m_payload)) {
            delete message;
            return nullptr;
        }
    }
    return message;
}

namespace {

void Append(ExtAlloc::string& out, const char* format, const char* text)
{
    char buf[64];
    // A result longer than 63 characters is cut; the names passed here come from 32-byte buffers
    // and fit.
    std::snprintf(buf, sizeof buf, format, text);
    out += buf;
}

// "[%s" in the printed form, "[ %s " in the text form.
void OpenName(ExtAlloc::string& out, const char* name, bool spaced)
{
    Append(out, spaced ? "[ %s " : "[%s", name);
}

void DescribeServiceMessage(uint8_t type, const clDataList& payload, ExtAlloc::string& out, bool spaced)
{
    char name[32];
    GetTqMessageName(type, name);
    Append(out, "[%s] ", name);
    // These two types carry another message's number in item 0 and its details in item 1, so the
    // output nests that message's name and list inside the outer one.
    if (type == 38 || type == 39) {
        uint32_t request = 0;
        clReadSmallNumber(payload, 0, request);
        // Reuses the buffer, which works because Append has already copied the outer name into
        // out.
        GetTqMessageName(int(request), name);
        OpenName(out, name, spaced);
        clDataList* detail;
        if (payload.GetListItemAt(detail, 1)) detail->ToText(out);
        out += "]\n";
        return;
    }
    if (type == 209) {
        int32_t lobby = 0;
        const clDataList* data = nullptr;
        bool quoted = false;
        ExtAlloc::string text;
        // The result can be ignored: lobby, data and quoted are set on each path, and a payload of
        // neither form prints with lobby number 0 and no data.
        clLobbyParts(payload, lobby, data, quoted, &text);
        if (quoted) {
            out += "[\"";
            out += text;
            out += "\" ";
        }
        GetLobbyMessageName(lobby, name);
        OpenName(out, name, spaced);
        if (data) {
            // The lobby numbers have the same wrapping pair, one level further down: data then
            // holds the request number and its detail list.
            if (lobby == 38 || lobby == 39) {
                int32_t request = 0;
                data->GetNumber(request, 0);
                GetLobbyMessageName(request, name);
                OpenName(out, name, spaced);
                clDataList* detail;
                if (data->GetListItemAt(detail, 1)) detail->ToText(out);
            } else {
                data->ToText(out);
            }
        }
        // The named form opened a bracket before its quoted text, so it gets one closing bracket
        // more.
        if (quoted) out += "] ";
        out += "]\n";
        return;
    }
    payload.ToText(out);
    out += "\n";
}

} // namespace

void clTqMessage::ToText(ExtAlloc::string& out) const
{
    // The conditional yields a temporary, so a present list is copied for the call and a null one
    // is described as empty.
    DescribeServiceMessage(m_type, m_payload ? *m_payload : clDataList(), out, true);
}

void clTqMessage::Print() const
{
    ExtAlloc::string text;
    DescribeServiceMessage(m_type, m_payload ? *m_payload : clDataList(), text, false);
    std::fputs(text.c_str(), stdout);
}

// ---- game message ------------------------------------------------------------

clGameMessage::clGameMessage(uint16_t sender, uint8_t type, uint8_t flags, const void* payload, uint32_t length)
    : clMessage(clMessageKindGame, type, flags), m_sender(sender)
{
    m_payload = static_cast<uint8_t*>(ExtAllocMalloc(length));
    if (!m_payload) throw std::bad_alloc();
    // The copy is skipped at length 0, so payload may then be null.
    if (length) std::memcpy(m_payload, payload, length);
    m_length = length;
}

clGameMessage::clGameMessage(const clGameMessage& other)
    : clGameMessage(other.m_sender, other.m_type, other.m_flags, other.m_payload, other.m_length)
{
}

clGameMessage& clGameMessage::operator=(const clGameMessage& other)
{
    if (this == &other) return *this;
    // The new block is filled before the old one is freed, so an allocation that throws leaves
    // this message unchanged.
    auto* copy = static_cast<uint8_t*>(ExtAllocMalloc(other.m_length));
    if (!copy) throw std::bad_alloc();
    if (other.m_length) std::memcpy(copy, other.m_payload, other.m_length);
    ExtAllocFree(m_payload);
    m_payload = copy;
    m_length = other.m_length;
    m_sender = other.m_sender;
    m_type = other.m_type;
    m_flags = other.m_flags;
    return *this;
}

clGameMessage::~clGameMessage() { ExtAllocFree(m_payload); }

uint8_t* clGameMessage::Encode(uint32_t& length) const
{
    // The sum is taken in 64 bits: a length of 4294967295 would wrap to 6 in 32 bits and pass the
    // limit. The longest payload accepted is 2999993 bytes.
    const uint64_t total = TqGAMEHEADERSIZE + uint64_t(m_length);
    if (total > MAXMESSAGESIZE) return nullptr;
    auto* out = static_cast<uint8_t*>(ExtAllocMalloc(uint32_t(total)));
    if (!out) return nullptr;
    length = uint32_t(total);
    // The kind and flag setters combine with what byte 3 already holds, so it has to start at
    // zero.
    std::memset(out, 0, TqGAMEHEADERSIZE);
    SetMessageSize(out, length);
    SetMessageKind(out, clMessageKindGame);
    // Has to follow SetMessageKind, which keeps just the low five bits and would clear the
    // overwrite bit. Kind 1 gives 0x40, and the overwrite flag makes it 0x60.
    SetMessageFlags(out, m_flags);
    SetMessageType(out, m_type);
    SetGameMessageSender(out, m_sender);
    if (m_length) ScramblePayloadTo(m_payload, out + TqGAMEHEADERSIZE, m_length);
    return out;
}

clGameMessage* clGameMessage::Decode(uint8_t* bytes, uint32_t length)
{
    if (!bytes || length < TqGAMEHEADERSIZE || length > MAXMESSAGESIZE || GetMessageSize(bytes) != length)
        return nullptr;
    if (GetMessageKind(bytes) != clMessageKindGame) return nullptr;
    // Unscrambles in the caller's buffer, which is changed by it; the constructor then copies the
    // payload, so the message does not depend on bytes afterwards.
    UnscramblePayload(bytes + TqGAMEHEADERSIZE, length - TqGAMEHEADERSIZE);
    return new clGameMessage(GetGameMessageSender(bytes), GetMessageType(bytes), GetMessageFlags(bytes),
                             bytes + TqGAMEHEADERSIZE, length - TqGAMEHEADERSIZE);
}

void clGameMessage::ToText(ExtAlloc::string& out) const
{
    char name[32];
    GetGameSendModeName(m_type, name);
    Append(out, "%s:", name);
    GetGameEventName(*this, name);
    Append(out, "%s:   ", name);
    char buf[32];
    std::snprintf(buf, sizeof buf, "  Sender=%d", m_sender);
    out += buf;
    out += "  Message=";
    // Each payload byte is written in decimal with a dash behind it, the last one too: the bytes 1
    // and 255 give "1-255-".
    for (uint32_t i = 0; i < m_length; ++i) {
        std::snprintf(buf, sizeof buf, "%d-", m_payload[i]);
        out += buf;
    }
    out += "\n";
}

void clGameMessage::Print() const
{
    ExtAlloc::string text;
    ToText(text);
    std::fputs(text.c_str(), stdout);
}

void clGameMessage::PrintHeader() const
{
    std::printf("------- Game Message --------\nSender= %d\nType:%d\nMessage: ", m_sender, m_type);
}
