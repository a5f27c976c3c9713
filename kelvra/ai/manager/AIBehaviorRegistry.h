// The behaviour classes by class id: type index, class name and creator. The
// one table from which the AI manager registers its creators with the class
// utilities and from which behaviour chains are read, so that a behaviour
// slot can only ever hold a behaviour.
#pragma once

#include <cstdint>

class AIBehavior;
class HvObject;

struct AIBehaviorClass {
    uint16_t classId;
    int32_t typeIndex;
    const char* className;
    bool pooled;
    AIBehavior* (*create)();
    // The same creator in the class utilities' form.
    HvObject* (*createObject)();
};

inline constexpr int32_t kAIBehaviorClassCount = 51;

// The table, in class-id order.
const AIBehaviorClass* AIBehaviorClasses();
// The class of an id, or null for any id that is no behaviour class.
const AIBehaviorClass* AIFindBehaviorClass(uint16_t classId);
