// IOrlRootHooks: what the game root's navigation asks of the layers above the
// UI and of values no manager keeps yet: the play mode (0 a normal game, 6 a
// replay from the replay list, 27 a replay from the after-action screen), the
// training flag, the interface size, whether the campaign may be saved, the
// chat bar's team flag and the loading screen's permission to release its
// surfaces. The front-end screens install one (not owned); without it the play
// mode is 0, the campaign cannot be saved and the other steps are skipped.
#pragma once

#include <cstdint>

class IOrlRootHooks {
public:
    virtual ~IOrlRootHooks() = default;

    virtual int32_t GetPlayMode() const { return 0; }
    virtual void SetPlayMode(int32_t) {}
    virtual void ClearTraining() {}
    virtual void SetInterfaceSize(int32_t, int32_t) {}
    virtual bool CanSaveCampaign() const { return false; }
    virtual void SetChatTeamOnly(bool) {}
    virtual void SetLoadingMayRelease(bool) {}
};
