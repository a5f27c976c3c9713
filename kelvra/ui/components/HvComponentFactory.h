// HvComponentFactory: the component type number of the UI resource file to a
// new, default-constructed component. The front-end screens sit above the
// UI library, so the factory is a table: the UI fills types 0 to 31 itself
// (those built so far), the screens' layer registers 32 to 61 at start-up;
// any other type, and a type nobody registered, gives null.
#pragma once

#include <cstdint>

class HvComponent;

class HvComponentFactory {
public:
    using Constructor = HvComponent* (*)();
    static constexpr int32_t kFirstScreenType = 32;
    static constexpr int32_t kLastType = 61;
    // One type byte and the shortest component record (the text id not inline).
    static constexpr uint32_t kMinChildBytes = 1 + 68;

    // A new component with one reference for the caller, or null.
    static HvComponent* Create(int32_t type);
    // Types 32 to 61 only; false for another type. Null unregisters.
    static bool Register(int32_t type, Constructor constructor);
    static bool IsKnown(int32_t type);
};
