// HvGameMessage: the numbered message through which managers, screens and
// simulated objects talk, locally and between the peers of a multiplayer game.
//
// A message carries a 16-bit id, a time stamp (game seconds at creation), the
// sending player, a 64-bit recipient set (bit i = player i), a routed flag (set
// by the network layer on a message from a peer) and an ordered list of typed
// parameter values (HvTypedValue.h).
//
// Ownership: messages come from the pool "HvGameMessage" (32 per block) and go
// back to it at their last Release, which also drops one reference of every
// parameter. Create hands the caller one reference; AddParam takes over the
// caller's reference on the value; a queue holds its own reference.
//
// Limits: a message holds any number of parameters, but the stream form
// counts them in one byte: Write writes the first (count mod 256) of them
// (kMaxParams is the most it carries whole).
// Player indices outside 0 to 63 name no bit.
//
// Stream form (little-endian):
//   u16 id, u16 whole seconds of the time stamp (mod 65536), u8 fraction in
//   1/256 s, u8 parameter count n, then n times: u16 type id, the value's form.
// Recipients, where a carrier sends them, precede it as an HvInt64 form (high
// 32 bits first). Read throws HvFileException, after a log line, for an id
// outside the router's table, a short stream, a parameter type id that cannot
// be made (or an HvVoidPtr, which never travels), a parameter that cannot be
// read, or messages nested as parameters more than 8 deep; parameters read
// before stay in the message.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "framework/HvObject.h"

class HvGameMessageQueue;
template <class T>
class HvMemoryPool;

class HvGameMessage : public HvObject {
public:
    static constexpr uint16_t kTypeId = 27;
    static constexpr int32_t kMaxParams = 255;

    // A reset message from the pool with one reference, or null when the pool
    // cannot grow. The reset: no parameters, time stamp = the clock's game time,
    // sender = the local player, recipients = the local player alone, not routed.
    static HvGameMessage* Create(uint16_t id);
    // The creator registered with HvClassUtils under type id 27: Create(0).
    static HvObject* AllocFromPool();
    static HvMemoryPool<HvGameMessage>& Pool();

    HvGameMessage();
    ~HvGameMessage() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void Delete() override;

    uint16_t GetId() const { return id_; }
    void SetId(uint16_t id) { id_ = id; }
    float GetTimeStamp() const { return timeStamp_; }
    void SetTimeStamp(float t) { timeStamp_ = t; }
    uint8_t GetSender() const { return sender_; }
    void SetSender(uint8_t player) { sender_ = player; }
    bool IsRouted() const { return routed_; }
    void SetRouted(bool routed) { routed_ = routed; }

    // Appends the value, taking over the caller's reference. False (and the
    // value released) for null, the message itself, or when it already holds 255.
    bool AddParam(HvObject* value);
    // The n-th value (from 0), or null when there is none.
    HvObject* GetParam(int32_t n) const;
    // Parameter n as a 32-bit unsigned value, whichever integer type the
    // sender chose (narrower ones widened); 0 when there is none or it is not
    // an integer.
    uint32_t GetParamU32(int32_t n) const;
    int32_t GetParamCount() const { return params_.Count(); }
    // Shares every parameter of the other message (each gets one more reference),
    // up to the 255 limit.
    void AppendParams(const HvGameMessage& other);
    // The value form of parameter n alone (no type id); nothing when absent.
    void WriteParam(int32_t n, std::ostream& out) const;

    uint64_t GetRecipients() const { return recipients_; }
    void SetRecipients(uint64_t mask) { recipients_ = mask; }
    void SetRecipient(int8_t player);
    void AddRecipient(int8_t player);
    void RemoveRecipient(int8_t player);
    // The rules manager's player mask of the group for relation 0 to 3.
    void SetRecipientsRelation0(uint8_t group);
    void SetRecipientsRelation1(uint8_t group);
    void SetRecipientsRelation2(uint8_t group);
    void SetRecipientsRelation3(uint8_t group);
    void SetRecipientsRelation1Except(uint8_t group, int8_t player);
    // Adds the server, the player of group 1.
    void AddServerRecipient();
    void RemoveLocalRecipient();
    bool IsForLocal() const;
    bool HasRemoteRecipients() const;

    // The time stamp in 3 bytes: 16-bit whole seconds, then the fraction in
    // 256ths, both truncated. Read returns false (stamp unchanged) when short.
    void WriteTimeStamp(std::ostream& out) const;
    bool ReadTimeStamp(std::istream& in);

    // The recipient set as an HvInt64 form (8 bytes, high 32 bits first). Read
    // returns false, leaving the set unchanged, on a short stream.
    bool ReadRecipients(std::istream& in);
    void WriteRecipients(std::ostream& out) const;

    // The local player's index: the rules manager's, or 0 without one.
    static uint8_t LocalPlayer();
    // The rules manager's player mask; without one the peer is player 0 alone.
    static uint64_t PlayerMask(uint8_t group, uint8_t relation);

private:
    friend class HvGameMessageQueue;

    void ResetForCreate(uint16_t id);
    void ReleaseParams();

    uint16_t id_ = 0;
    float timeStamp_ = 0.0f;
    uint8_t sender_ = 0;
    uint64_t recipients_ = 0;
    bool routed_ = false;
    HvArray<HvObject*> params_{4};
    HvGameMessage* queueNext_ = nullptr;
    HvGameMessageQueue* queue_ = nullptr;
};
