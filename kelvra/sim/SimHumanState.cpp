#include "sim/SimHumanState.h"

void SimHumanState::CopyFieldsFrom(const SimHumanState& o)
{
    headerA = o.headerA;
    headerB = o.headerB;
    fullSendMark = o.fullSendMark;
    timeStamp = o.timeStamp;
    advanceTime = o.advanceTime;
    position = o.position;
    velocity = o.velocity;
    actionFlags = o.actionFlags;
    statusFlags = o.statusFlags;
    itemIndex = o.itemIndex;
    heading = o.heading;
    yaw = o.yaw;
    pitch = o.pitch;
    targetFieldOfView = o.targetFieldOfView;
    motionIndex = o.motionIndex;
    modeA = o.modeA;
    modeB = o.modeB;
    bodyDirection = o.bodyDirection;
    facing = o.facing;
    turnRates = o.turnRates;
    lastThrottledSend = o.lastThrottledSend;
    woundBits = o.woundBits;
    deathTime = o.deathTime;
    alive = o.alive;
    stateFlag = o.stateFlag;
    triggerTime = o.triggerTime;
    shotCounter = o.shotCounter;
    lastShotTime = o.lastShotTime;
    triggerHeld = o.triggerHeld;
    fieldOfView = o.fieldOfView;
    modeC = o.modeC;
    flagD = o.flagD;
    flagE = o.flagE;
}
