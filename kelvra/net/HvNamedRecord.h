// HvNamedRecord: an identified record with two flags, two texts and a vector,
// updated by game messages 134 (first text), 135 (second text) and 136 (the
// vector); the game state manager keeps one and the game derives its own.
// It has no stream form: Read and Write do nothing.
//
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvObject.h"
#include "framework/HvUserRecord.h"

class HvGameMessage;
class HvPlayerInfo;

class HvNamedRecord : public HvObject {
public:
    static constexpr uint16_t kTypeId = 53;
    static constexpr uint16_t kNoId = 65535;
    static constexpr uint16_t kMsgFirstText = 134;
    static constexpr uint16_t kMsgSecondText = 135;
    static constexpr uint16_t kMsgVector = 136;

    uint16_t GetTypeId() const override { return kTypeId; }
    virtual void Reset();
    uint16_t GetId() const { return mId; }
    void SetId(uint16_t id) { mId = id; }
    uint8_t GetFlagA() const { return mFlagA; }
    void SetFlagA(uint8_t v) { mFlagA = v; }
    bool HasFlagB() const { return mFlagB != 0; }
    bool IsFlagBZero() const { return mFlagB == 0; }
    uint8_t GetFlagB() const { return mFlagB; }
    void SetFlagB(uint8_t v) { mFlagB = v; }
    const HvString& GetFirstText() const { return mFirstText; }
    const HvString& GetSecondText() const { return mSecondText; }
    const float* GetVector() const { return mVector; }
    // 134, 135 and 136 as above; other ids are ignored.
    virtual void HandleMessage(const HvGameMessage* message);
    virtual void CopyFrom(const HvNamedRecord& other);

private:
    uint16_t mId = kNoId;
    uint8_t mFlagA = 0;
    uint8_t mFlagB = 0;
    HvString mFirstText{""};
    HvString mSecondText{""};
    float mVector[3] = {0, 0, 0};
};
