// HvPlayerInfo: one player's index and name, the record the multiplayer layer
// keeps for the local player and for every user. Reference counted (HvObject);
// the game derives its own player record from it.
//
// Stream form: systemID (1 byte), then username in the HvString form (u32
// capacity, then that many bytes). A short stream sets the stream's failbit.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvObject.h"

class HvPlayerInfo : public HvObject {
public:
    static constexpr uint16_t kTypeId = 48;
    static constexpr const char* kUnnamedPlayer = "[unnamed player]";

    // The creator the class utilities and the state manager use.
    static HvObject* Create() { return new HvPlayerInfo(); }

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    // "[ HvPlayerInfo:  username: <name> systemID: <index> ]", no line end.
    void Dump(std::ostream& out) const override;
    // systemID -1, username "[unnamed player]".
    virtual void Reset();
    // Copies both fields.
    virtual void Assign(const HvPlayerInfo& other);

    int8_t systemID = -1;
    HvString username{kUnnamedPlayer};
};
