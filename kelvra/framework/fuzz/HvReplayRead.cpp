// Feeds arbitrary bytes to journal playback as a damaged replay file would hold
// them: the version peek, then the snapshot read that opens playback. Neither
// may crash or read past the end; a journal that fails to load is closed.
#include <cstddef>
#include <cstdint>

#include "FuzzStateEnv.h"
#include "framework/HvGameMessage.h"
#include "foundation/HvStreamIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStateEnv& env = FuzzStateEnv::Get();
    if (!env.Begin()) return 0;
    env.WriteFile("data/save/replay/fuzz.rpf", data, size);
    env.state->PeekJournalVersion(HvFileName("fuzz.rpf"));
    env.state->CloseJournalInputStream();

    env.state->SetJournalInputName(HvFileName("fuzz.rpf"));
    env.state->OnBeginPlayback(nullptr);
    if (std::istream* in = env.state->GetJournalInputStream()) {
        // Playback began: the network manager reads the start time next.
        float startTime = 0.0f;
        ReadLE(*in, startTime);
        if (!env.state->IsPlaybackActive()) __builtin_trap();
        env.state->StopPlayback();
        env.state->CloseJournalInputStream();
    }
    return 0;
}
