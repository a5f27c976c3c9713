// AIController: the common base of the company, platoon, fire-team, soldier
// and vehicle controllers: a name, a behaviour stack taken from the AI
// manager's stack pool, a stream form and the kind tests.
//
// Stream form (the start of every controller's record): the name in the
// HvString form, then the behaviour stack's chain.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "ai/behaviours/AIBehaviorStack.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvSimLevel;

class AIController {
public:
    AIController();
    AIController(const AIController&) = delete;
    AIController& operator=(const AIController&) = delete;
    virtual ~AIController();

    // False with the stream's failbit set on a short or damaged record.
    virtual bool Read(std::istream& in, AIBehaviorReadLimits& limits);
    bool Read(std::istream& in);
    virtual void Write(std::ostream& out) const;
    virtual void Update() = 0;
    virtual bool IsSoldier() const { return false; }
    virtual bool IsFireTeam() const { return false; }
    virtual bool IsPlatoon() const { return false; }
    virtual bool IsCompany() const { return false; }
    virtual bool IsVehicle() const { return false; }
    virtual int32_t GetTrailCount() const { return 0; }
    virtual HvVector3 GetTrailPoint(int32_t) const { return HvVector3(1.0f, 0.0f, 0.0f); }
    virtual HvSimLevel* GetTrailLevel(int32_t) const { return nullptr; }

    HvString name;
    AIBehaviorStack* behaviours = nullptr;
};
