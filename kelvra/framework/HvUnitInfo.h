// HvUnitInfo: the engine's record of one unit of a multiplayer game: a 16-bit
// unit id (65535 while unset), an owner and a kind byte, a name, a text and
// three 32-bit values. Game messages addressed to the record fill it:
//   134 (string) the name, 135 (string) the text, 136 (one three-component
//   value) the values, taken as its three 32-bit words.
// A message of another id, or without the parameter it needs, changes nothing.
// The game derives its own unit record from it; main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvObject.h"

class HvGameMessage;

class HvUnitInfo : public HvObject {
public:
    static constexpr uint16_t kNoId = 0xFFFF;
    static constexpr uint16_t kMsgName = 134;
    static constexpr uint16_t kMsgText = 135;
    static constexpr uint16_t kMsgValues = 136;

    // Unit id 65535, owner and kind 0, name and text empty, values 0.
    virtual void Reset();
    uint16_t GetId() const { return unitId_; }
    void SetId(uint16_t id) { unitId_ = id; }
    uint8_t GetOwner() const { return owner_; }
    void SetOwner(uint8_t owner) { owner_ = owner; }
    bool HasKind() const { return kind_ > 0; }
    bool HasNoKind() const { return kind_ == 0; }
    uint8_t GetKind() const { return kind_; }
    void SetKind(uint8_t kind) { kind_ = kind; }
    const HvString& GetName() const { return name_; }
    const HvString& GetText() const { return text_; }
    const uint32_t* GetValues() const { return values_; }
    virtual void HandleMessage(const HvGameMessage& message);
    // Copies the name, the text and the values.
    virtual void CopyFrom(const HvUnitInfo& other);

private:
    uint16_t unitId_ = kNoId;
    uint8_t owner_ = 0;
    uint8_t kind_ = 0;
    HvString name_;
    HvString text_;
    uint32_t values_[3] = {};
};
