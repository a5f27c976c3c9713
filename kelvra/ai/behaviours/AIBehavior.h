// AIBehavior: the base of every behaviour the AI runs, and itself the
// "generic" behaviour (class id 105, type index 0): a group with no logic of
// its own that runs its sub-stack and is done when the sub-stack is empty.
//
// Every behaviour owns a sub-stack taken from the AI manager's stack pool (or
// given at construction) and is linked into at most one list. The list that
// ends a behaviour calls its Release: it deletes the behaviour, or, for the
// pooled classes, resets it and returns it to its pool.
//
// Stream form: sub-stack (object reference chain), next behaviour (object
// reference), then the class's own fields (ReadFields/WriteFields). The type
// index and the activity are not streamed. Reading and writing never recurse:
// AIBehaviorChain walks the nesting with its own stack of frames.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "ai/behaviours/AIBehaviorStack.h"
#include "framework/HvObject.h"

class AIController;

class AIBehavior : public HvObject {
public:
    static constexpr uint16_t kClassId = 105;
    static constexpr int32_t kTypeIndex = 0;

    AIBehavior();
    // Wraps a given pool stack as the sub-stack; null behaves as AIBehavior().
    explicit AIBehavior(AIBehaviorStack* stack);
    ~AIBehavior() override;

    // HvStreamable: the class id and the whole stream form.
    uint16_t GetTypeId() const override { return kClassId; }
    uint16_t GetClassID() const { return GetTypeId(); }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    // The class's own fields, after the base part. False on a short or bad stream.
    virtual bool ReadFields(std::istream&) { return true; }
    virtual void WriteFields(std::ostream&) const {}

    virtual bool IsValidFor(AIController* /*controller*/) { return true; }
    virtual void ForEachSub() {}
    // Called only by the list that ends the behaviour.
    virtual void Release();
    // Clears the sub-stack and both links; pooled classes restore every field.
    virtual void Reset();
    virtual void UpdateTeam(AIFireTeamController* controller, bool& done, AIBehavior*& pushed);
    virtual void UpdateVehicle(AIVehicleController* controller, bool& done, AIBehavior*& pushed);
    virtual void UpdateSoldier(AISoldierController* controller, bool& done, AIBehavior*& pushed);

    // A generic group reports (and keeps) the activity of what it runs.
    int32_t GetActivity();
    bool IsGeneric() const { return typeIndex == 0; }

    // HvObject's last reference goes through Release as well.
    void Delete() override { Release(); }

    int32_t typeIndex = kTypeIndex;
    int32_t activity = 0;
    AIBehaviorStack* subStack = nullptr;
    AIBehavior* next = nullptr;
    AIBehavior* previous = nullptr;
};

// Reads and writes behaviour chains without recursion.
class AIBehaviorChain {
public:
    // The 16-bit class id of an object reference and a new behaviour of that
    // class (its body still to read): null with ok for id 0; null and not ok
    // for an id that is no behaviour class, a short stream or a spent limit.
    static AIBehavior* ReadClass(std::istream& in, AIBehaviorReadLimits& limits, bool& ok);
    static void WriteReference(std::ostream& out, const AIBehavior* b);
    // The body of b (sub-stack, next behaviours, fields) after its class id.
    static bool ReadBody(std::istream& in, AIBehavior* b, AIBehaviorStack* owner, AIBehaviorReadLimits& limits);
    static void WriteBody(std::ostream& out, const AIBehavior* b);
};
