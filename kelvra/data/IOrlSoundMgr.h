// IOrlSoundMgr: what the data manager asks of the sound manager when a data
// transfer from the server has ended. The sound manager implements it and
// publishes itself here while it lives; with none published the data manager
// does without.
#pragma once

class IOrlSoundMgr {
public:
    // Drops the music track that is playing.
    virtual void StopMusic(bool fade) = 0;
    // Resets the manager's playing state.
    virtual void ResetSounds(bool all) = 0;
    // Reads the data manager's sound volumes again.
    virtual void ReloadSoundVolumes() = 0;
    // Starts one of the shell music tracks.
    virtual void PlayShellMusic() = 0;

    // The published sound manager, or null.
    static IOrlSoundMgr* Existing() { return s_instance; }
    static void Publish(IOrlSoundMgr* manager) { s_instance = manager; }

protected:
    ~IOrlSoundMgr() = default;

private:
    static inline IOrlSoundMgr* s_instance = nullptr;
};
