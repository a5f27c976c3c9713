// OrlUnitInfo (type id 75): the replicated team record. The server's rules
// manager creates one per slot (message 128) and every peer mirrors it; the
// values reach it as game messages carried as parameters of the update
// message (133), each applied by HandleMessage:
//
//   134 (string)                 name
//   135 (string)                 text
//   136 (one three-float value)  the three 32-bit values (their bit patterns)
//   377 (char member, ushort a, ushort b, ulong c)  member entry 0 to 4
//                                := {c != 0, a, b, c}; other indices ignored
//   378 (string)                 member text
//
// Reference counted (HvObject); never streamed (Read and Write do nothing).
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvObject.h"

class HvGameMessage;

class OrlUnitInfo : public HvObject {
public:
    static constexpr uint16_t kTypeId = 75;
    static constexpr int32_t kMembers = 5;

    struct Member {
        uint8_t valid = 0;
        uint16_t a = 0;
        uint16_t b = 65535;
        uint32_t c = 0xFFFFFFFFu;
    };

    OrlUnitInfo() { Reset(); }
    uint16_t GetTypeId() const override { return kTypeId; }

    void Reset();
    uint16_t GetId() const { return id_; }
    void SetId(uint16_t id) { id_ = id; }
    uint8_t GetOwner() const { return owner_; }
    void SetOwner(uint8_t owner) { owner_ = owner; }
    bool HasKind() const { return kind_ > 0; }
    bool HasNoKind() const { return kind_ == 0; }
    uint8_t GetKind() const { return kind_; }
    void SetKind(uint8_t kind) { kind_ = kind; }
    const HvString& GetName() const { return name_; }
    const HvString& GetText() const { return text_; }
    const uint32_t* GetValues() const { return values_; }
    const Member& GetMember(int32_t i) const { return members_[i >= 0 && i < kMembers ? i : 0]; }
    const HvString& GetMemberText() const { return memberText_; }
    // Applies one value message (see above); other ids change nothing.
    void HandleMessage(const HvGameMessage* message);
    // The applied value when it is a game message; other values are ignored.
    void ApplyValue(const HvObject* value);
    // Name, text and values of the other record.
    void CopyFrom(const OrlUnitInfo& other);

private:
    uint16_t id_ = 65535;
    uint8_t owner_ = 0;
    uint8_t kind_ = 0;
    HvString name_{""};
    HvString text_{""};
    uint32_t values_[3] = {0, 0, 0};
    Member members_[kMembers];
    HvString memberText_{""};
};
