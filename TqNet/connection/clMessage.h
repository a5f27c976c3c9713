// Wire messages of the service protocol.
//
// A service message (clTqMessage) is a six-byte header and the scrambled byte
// form of its payload list; a game message (clGameMessage) has a seven-byte
// header (sender, little-endian) and a scrambled opaque payload.
// Header: bytes 0-2 the total length (big-endian, 6 to MAXMESSAGESIZE), byte 3
// kind (bits 7-6), overwrite flag (bit 5) and priority (bits 4-0), byte 4 the
// type, byte 5 the source and destination nibbles. Encoders always send
// priority 0; decoders keep all six flag bits. Decoders refuse a length that
// differs from the bytes given or lies outside 6 to MAXMESSAGESIZE, and a
// payload that does not read back as a list. Messages are plain values, used
// by one thread at a time.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clDataList.h"
#include "connection/clDataSerialize.h"
#include "connection/clScramble.h"

#include <bit>
#include <cstdint>
#include <cstring>

constexpr uint32_t TqHEADERSIZE = 6;
constexpr uint32_t TqGAMEHEADERSIZE = 7;
constexpr uint32_t MAXMESSAGESIZE = 3000000;

constexpr uint8_t clMessageKindService = 0;
constexpr uint8_t clMessageKindGame = 1;
constexpr uint8_t clFlagOverwrite = 0x20;
constexpr uint8_t clFlagPriorityMask = 0x1F;

// Header accessors on the first bytes of an encoded message (no checks);
// inline, as every queued and received message reads several.
inline uint32_t GetMessageSize(const uint8_t* b) { return (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2]; }
inline uint8_t GetMessageKind(const uint8_t* b) { return b[3] >> 6; }
inline uint8_t GetMessageFlags(const uint8_t* b) { return b[3] & 0x3F; }
inline uint8_t GetMessageType(const uint8_t* b) { return b[4]; }
inline uint8_t GetMessageSource(const uint8_t* b) { return b[5] >> 4; }
inline uint8_t GetMessageDestination(const uint8_t* b) { return b[5] & 0x0F; }
inline uint16_t GetGameMessageSender(const uint8_t* b) { return uint16_t(b[5] | (b[6] << 8)); }

inline void SetMessageSize(uint8_t* b, uint32_t size)
{
    b[0] = uint8_t(size >> 16);
    b[1] = uint8_t(size >> 8);
    b[2] = uint8_t(size);
}
inline void SetMessageKind(uint8_t* b, uint8_t kind) { b[3] = uint8_t((b[3] & 0x1F) | ((kind & 3) << 6)); }
inline void SetMessageFlags(uint8_t* b, uint8_t flags) { b[3] |= flags & clFlagOverwrite; }
inline void SetMessageType(uint8_t* b, uint8_t type) { b[4] = type; }
inline void SetMessageSource(uint8_t* b, uint8_t source) { b[5] = uint8_t((b[5] & 0x0F) | ((source & 0x0F) << 4)); }
inline void SetMessageDestination(uint8_t* b, uint8_t destination)
{
    b[5] = uint8_t((b[5] & 0xF0) | (destination & 0x0F));
}
inline void SetGameMessageSender(uint8_t* b, uint16_t sender)
{
    b[5] = uint8_t(sender);
    b[6] = uint8_t(sender >> 8);
}

// Writes the line that names a length outside 6 to MAXMESSAGESIZE; false.
bool clReportMessageSize(uint32_t size);
// False for fewer than 6 bytes or a total length outside 6 to MAXMESSAGESIZE
// (reported on the standard output). Inline: every frame read passes it.
inline bool CheckMessageHeader(const uint8_t* bytes, uint32_t available)
{
    if (available < TqHEADERSIZE) return false;
    const uint32_t size = GetMessageSize(bytes);
    if (size > MAXMESSAGESIZE || size < TqHEADERSIZE) return clReportMessageSize(size);
    return true;
}

class clMessage : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clMessage(uint8_t kind, uint8_t type, uint8_t flags) : m_kind(kind), m_type(type), m_flags(flags) {}
    virtual ~clMessage() = default;
    // A new buffer with the whole wire form (free with ExtAllocFree); the base gives none.
    virtual uint8_t* Encode(uint32_t& length) const;
    virtual void ToText(ExtAlloc::string& out) const;
    virtual void Print() const;

    uint8_t m_kind;
    uint8_t m_type;
    uint8_t m_flags;
};

class clTqMessage : public clMessage {
public:
    clTqMessage(uint8_t type, uint8_t flags, uint8_t source, uint8_t destination, const clDataList* payload = nullptr)
        : clMessage(clMessageKindService, type, flags), m_source(source), m_destination(destination),
          m_payload(&m_ownPayload)
    {
        if (payload) m_ownPayload = *payload;
    }
    clTqMessage(const clTqMessage& other);
    clTqMessage& operator=(const clTqMessage&) = delete;
    ~clTqMessage() override;

    uint8_t* Encode(uint32_t& length) const override;
    // The wire form of a service message with these fields, as Encode gives it,
    // without building the message (no copy of the list); none when the list
    // does not serialise or the message would exceed MAXMESSAGESIZE.
    static uint8_t* EncodeFields(uint8_t type, uint8_t flags, uint8_t source, uint8_t destination,
                                 const clDataList* payload, uint32_t& length);
    // The same wire form written into a block that make(length) gives (null
    // when it has none): lets a queue keep the bytes inside its own element.
    // A short payload of a few items is scrambled from its items' own bytes
    // (no byte form in between); others from their byte form.
    template <class Make>
    [[gnu::always_inline]] static uint8_t* EncodeFieldsWith(uint8_t type, uint8_t flags, uint8_t source,
                                                            uint8_t destination, const clDataList* payload,
                                                            uint32_t& length, Make&& make)
    {
        // A flat list of a few plain items (most messages) is laid out in
        // one inline walk; other short ones by the general run writer.
        clByteRun runs[ShortRuns];
        uint8_t marks[ShortMarks];
        uint32_t count = 0, short_ = 0;
        const int flat = payload ? clDataSerialize::FlatRuns(*payload, runs, count, marks, ShortPayload, short_) : 0;
        if (flat > 0 || (flat == 0 && payload &&
                         clDataSerialize::SerializeRuns(*payload, runs, ShortRuns, count, marks, ShortMarks,
                                                        ShortPayload, short_))) {
            const uint32_t total = TqHEADERSIZE + short_;
            uint8_t* out = make(total);
            if (out) {
                length = total;
                WriteHeader(type, flags, source, destination, short_, out);
                ScrambleRunsTo(runs, count, out + TqHEADERSIZE, short_);
            }
            return out;
        }
        uint32_t body = 0;
        const uint8_t* plain = BodyOf(payload, body);
        if (!plain) return nullptr;
        const uint32_t total = TqHEADERSIZE + body;
        uint8_t* out = make(total);
        if (out) {
            length = total;
            WriteWire(type, flags, source, destination, plain, body, out);
        }
        return out;
    }
    void ToText(ExtAlloc::string& out) const override;
    void Print() const override;
    // Unscrambles the payload of bytes in place; none when the bytes are no message.
    static clTqMessage* Decode(uint8_t* bytes, uint32_t length);
    // The same message, leaving bytes as they were: the payload is
    // unscrambled into the message's own block (a long one into a
    // per-thread buffer) and read from there (one copy fewer than
    // unscrambling in place).
    // With room, the message's block holds that many more bytes behind the
    // object (from reinterpret_cast<char*>(message) + sizeof(clTqMessage),
    // aligned as the object), which go with the message.
    // Decided here: payloads of up to 4 KiB are kept in the message's block,
    // with up to 4 blocks of the root list (the 4-byte numbers of the login
    // and session messages; a room not taken costs no more than the block it
    // would have been); a longer payload is unscrambled aside and its blocks
    // copied out, so that a message keeps no second copy of a long payload.
    static constexpr uint32_t HostedPayload = 4096;
    static constexpr uint32_t HostedBlocks = 4;
    // The cache lines from the message's start that hold it, the element in
    // its room and, for a payload of about a hundred bytes, the payload and
    // its first kept block: what a reader of such a message touches.
    static constexpr int LeadingLines = 5;
    static clTqMessage* DecodeCopy(const uint8_t* bytes, uint32_t length, uint32_t room = 0);

    uint8_t m_source;
    uint8_t m_destination;
    // Points at the message's own list (kept inside the object: one
    // allocation less per message) unless an owner puts a list made with new
    // in its place; the destructor deletes only such a list.
    clDataList* m_payload;

private:
    // Payload's byte form (none for no list) in a per-thread buffer, valid
    // until the next encode on the thread, and its length; null when the list
    // does not serialise whole or the message would exceed MAXMESSAGESIZE.
    static const uint8_t* BodyOf(const clDataList* payload, uint32_t& length);
    // Decided here: payloads of up to 1 KiB (the scrambler's table lengths)
    // in up to 32 runs with up to 128 tag and length bytes go the short way.
    static constexpr uint32_t ShortPayload = 1024;
    static constexpr uint32_t ShortRuns = 32;
    static constexpr uint32_t ShortMarks = 128;
    static_assert(ShortRuns >= clDataSerialize::FlatRunRoom && ShortMarks >= clDataSerialize::FlatMarkRoom);
    // The six header bytes of a message with a payload of length bytes.
    static void WriteHeader(uint8_t type, uint8_t flags, uint8_t source, uint8_t destination, uint32_t length,
                            uint8_t* out)
    {
        // Size, kind and flags, then type, source and destination: two
        // stores for the six bytes where the byte order allows (every queued
        // message writes a header).
        const uint32_t size = TqHEADERSIZE + length;
        const uint8_t byte3 = uint8_t(clMessageKindService << 6 | (flags & clFlagOverwrite));
        const uint8_t byte5 = uint8_t((source & 0x0F) << 4 | (destination & 0x0F));
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t front = __builtin_bswap32((size & 0xFFFFFF) << 8 | byte3);
            const uint16_t back = uint16_t(type | byte5 << 8);
            std::memcpy(out, &front, 4);
            std::memcpy(out + 4, &back, 2);
        } else {
            SetMessageSize(out, size);
            out[3] = byte3;
            out[4] = type;
            out[5] = byte5;
        }
    }
    // Header and scrambled payload into out (the header and length bytes).
    static void WriteWire(uint8_t type, uint8_t flags, uint8_t source, uint8_t destination, const uint8_t* plain,
                          uint32_t length, uint8_t* out);

    clDataList m_ownPayload;
};

class clGameMessage : public clMessage {
public:
    clGameMessage(uint16_t sender, uint8_t type, uint8_t flags, const void* payload, uint32_t length);
    clGameMessage(const clGameMessage& other);
    clGameMessage& operator=(const clGameMessage& other);
    ~clGameMessage() override;

    uint8_t* Encode(uint32_t& length) const override;
    void ToText(ExtAlloc::string& out) const override;
    void Print() const override;
    void PrintHeader() const;
    static clGameMessage* Decode(uint8_t* bytes, uint32_t length);

    uint8_t* m_payload = nullptr;
    uint32_t m_length = 0;
    uint16_t m_sender;
};

// The keyword of a number, or its decimal text ("%d"); out holds at least 25 bytes.
void GetTqMessageName(int number, char* out);
void GetLobbyMessageName(int number, char* out);
void GetGameSendModeName(int mode, char* out);
void GetGameEventName(const clGameMessage& message, char* out);
// The keyword of a number, null when the table has none.
const char* FindTqMessageName(uint8_t number);
const char* FindLobbyMessageName(uint16_t number);

// The message's numbered item read as a one-byte block or as decimal text.
bool clReadSmallNumber(const clDataList& list, uint32_t index, uint32_t& out);

// The fields of a LOBBY_MSG (209) payload: item 0 is the lobby number and item 1
// its data list, or item 0 is a text (named, when asked for) and item 1 a list
// of the lobby number and the data list. False when it has neither form;
// data is null when the list holds none.
bool clLobbyParts(const clDataList& payload, int32_t& lobby, const clDataList*& data, bool& named,
                  ExtAlloc::string* name);
