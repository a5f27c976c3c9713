// SimManipulatableObjectState: the replicated state record of an object a
// soldier can handle (class id 174). It carries nothing: its Encode only
// names message 347 (so the message holds the object id alone), its
// DiffersFrom never answers true, so no update is ever built for such an
// object, and Read, Write and Decode do nothing. Its two words are touched
// only by CopyFrom.
#pragma once

#include <cstdint>

#include "sim/HvGameObjectState.h"

class SimManipulatableObjectState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 174;
    static constexpr uint16_t kMessageId = 347;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream&) override {}
    void Write(std::ostream&) const override {}
    void Decode(HvGameMessage*) override {}
    void Encode(HvGameMessage* message) override;
    bool DiffersFrom(const HvGameObjectState&) override { return false; }
    virtual void Reset() {}
    // Every field of another record of this class, the base's included.
    virtual void CopyFrom(const HvGameObjectState& other);

    uint32_t word = 0;
    uint16_t halfWord = 0;
};
