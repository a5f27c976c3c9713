/*
 * Supplies the neutral defaults of a state record: comparing and decoding only stamp the game
 * time, validation accepts every argument, and encoding adds nothing.
 */
#include "sim/HvGameObjectState.h"

#include "framework/HvClock.h"

HvGameObjectState::~HvGameObjectState() = default;

float HvGameObjectState::GameTime()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

bool HvGameObjectState::UpdateFrom(const HvGameObjectState& other)
{
    if (other.GetTypeId() != GetTypeId()) return false;
    const bool differs = DiffersFrom(other);
    // Stamped even when nothing differs, so a newer time is no sign of a change.
    timeStamp = GameTime();
    return differs;
}

void HvGameObjectState::Decode(HvGameMessage*) { timeStamp = GameTime(); }

bool HvGameObjectState::ValidateA(int32_t) { return true; }

bool HvGameObjectState::ValidateB(int32_t) { return true; }

void HvGameObjectState::Encode(HvGameMessage*) {}

bool HvGameObjectState::DiffersFrom(const HvGameObjectState&) { return false; }
