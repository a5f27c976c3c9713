// What the lobby's scripted client programs share: the profile
// (ServiceProfile.h), the components started and the last word said.
#pragma once

#include <chrono>
#include <cstdio>
#include <thread>

#include "Mirrendel/preview/ServiceProfile.h"
#include "com/Com.h"
#include "Mirrendel/MirrendelModule.h"
#include "win/Win.h"
#include "CorvaneBuildPaths.h"

namespace lobbypeer {

// The configuration and chat components registered and the lobby's library
// started; false (said on standard error for the program) when one fails.
inline bool StartComponents(const char* program)
{
    if (com::RegisterServerLibrary(LOBBY_PEER_CENRICK) == S_OK && com::RegisterServerLibrary(LOBBY_PEER_CHATTOCK) == S_OK &&
        SUCCEEDED(mirrendel::StartLibrary()))
        return true;
    std::fprintf(stderr, "%s: the components did not start\n", program);
    return false;
}

// "done" said, then a second of the window queue for the others to hear the
// last word.
inline void SayDoneAndLinger()
{
    std::printf("done\n");
    std::fflush(stdout);
    // Long enough for the last line said to leave a loaded machine.
    for (int i = 0; i < 300; ++i) {
        win::DispatchWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace lobbypeer
