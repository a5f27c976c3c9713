// OrlUnitInfo (type id 75): the game's unit record, which the rules manager
// makes per 16-bit unit id. Beside the engine part (HvUnitInfo) it holds five
// member entries and a member text, filled by game messages:
//   377 (char member index, ushort a, ushort b, ulong c): entry index :=
//       {valid = c != 0, a, b, c}; indexes outside 0 to 4 are ignored.
//   378 (string): the member text.
// Every other id goes to the engine part. The record is never streamed: its
// Read and Write do nothing. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvUnitInfo.h"

class OrlUnitInfo : public HvUnitInfo {
public:
    static constexpr uint16_t kTypeId = 75;
    static constexpr int32_t kMemberCount = 5;
    static constexpr uint16_t kMsgMember = 377;
    static constexpr uint16_t kMsgMemberText = 378;

    struct Member {
        uint8_t valid = 0;
        uint16_t a = 0;
        uint16_t b = 0xFFFF;
        uint32_t c = 0xFFFFFFFFu;
    };

    static HvObject* Create() { return new OrlUnitInfo(); }

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream&) override {}
    void Write(std::ostream&) const override {}
    // The engine part's reset, every entry {0, 0, 65535, -1} and the member
    // text emptied.
    void Reset() override;
    void HandleMessage(const HvGameMessage& message) override;

    // Null outside 0 to 4.
    const Member* GetMember(int32_t index) const;
    const HvString& GetMemberText() const { return memberText_; }

private:
    Member members_[kMemberCount];
    HvString memberText_;
};
