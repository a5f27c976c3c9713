/*
 * Keeps a record's texts and vector up to date from parameter 0 of game messages, and resets or
 * copies them.
 */
#include "net/HvNamedRecord.h"

#include "framework/HvGameMessage.h"
#include "framework/HvPlayerInfo.h"

void HvNamedRecord::Reset()
{
    mId = kNoId;
    mFlagA = mFlagB = 0;
    mFirstText.Assign("");
    mSecondText.Assign("");
    mVector[0] = mVector[1] = mVector[2] = 0;
}

// A message without parameter 0 changes nothing, so the old value stays.
void HvNamedRecord::HandleMessage(const HvGameMessage* message)
{
    if (!message) return;
    const HvObject* p = message->GetParam(0);
    switch (message->GetId()) {
    case kMsgFirstText:
        if (p) mFirstText.Assign(p->AsStr());
        break;
    case kMsgSecondText:
        if (p) mSecondText.Assign(p->AsStr());
        break;
    case kMsgVector:
        if (p) {
            // The parameter must supply three consecutive floats.
            const float* v = p->AsFloat3();
            mVector[0] = v[0];
            mVector[1] = v[1];
            mVector[2] = v[2];
        }
        break;
    default: break;
    }
}

// Copies the texts and vector only; this record keeps its own id and flags.
void HvNamedRecord::CopyFrom(const HvNamedRecord& other)
{
    mFirstText = other.GetFirstText();
    mSecondText = other.GetSecondText();
    const float* v = other.GetVector();
    mVector[0] = v[0];
    mVector[1] = v[1];
    mVector[2] = v[2];
}
