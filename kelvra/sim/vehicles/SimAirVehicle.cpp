/*
 * Advances the state first, then lets the room transitions follow it and the base class finish the
 * frame; an owner copies the result into receivedState last, for the next Advance.
 */
#include "sim/vehicles/SimAirVehicle.h"

HvObject* SimAirVehicle::Create() { return new SimAirVehicle(HvString("")); }

void SimAirVehicle::UpdateFrame()
{
    const float now = Now();
    if (now >= SimVehicle::nextUpdateTime && velocityCleared == 0) {
        velocityCleared = 1;
        currentState.velocity = receivedState.velocity;
    }
    const bool owned = OwnedHere();
    if (owned) UpdateSpeed();
    currentState.Advance(now, receivedState.heading);
    FollowTransition(referenceState.position, currentState.position);
    SimVehicle::UpdateFrame();
    if (owned) receivedState.CopyFrom(currentState);
}
