// HvFileUtilsImpl: the file utilities entry of the manager registry. Created by
// the game manager with the core managers and initialised fifth; its
// initialisation does nothing and succeeds.
#pragma once

#include <cstdint>

class HvFileUtilsImpl {
public:
    static HvFileUtilsImpl* GetInstance();
    static HvFileUtilsImpl* Existing();
    // Deletes the instance (the game manager's core-manager tear-down).
    static void Destroy();

    virtual ~HvFileUtilsImpl() = default;
    virtual int32_t Initialize() { return 0; }
};
