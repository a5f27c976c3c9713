// A fake of the screens' services: answers set by the test, every call
// noted in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "screens/OrlScreenServices.h"
#include "sound/video/HvMediaPlayer.h"

namespace screentest {

class FakeServices : public OrlScreenServices {
public:
    FakeServices() { Install(this); }
    ~FakeServices() override { Install(nullptr); }

    uint32_t GetVersion() const override { return version; }
    bool GetProgramTime(std::tm& local) const override
    {
        if (!dated) return false;
        local = when;
        return true;
    }
    uint32_t GetState() const override { return state; }
    void PushState() override { calls.push_back("push state"); }
    void SetCampaignMode(bool on) override { calls.push_back(on ? "campaign on" : "campaign off"); }
    void SetTrainingMission(bool on) override
    {
        training = on;
        calls.push_back(on ? "training on" : "training off");
    }
    bool IsTrainingMission() const override { return training; }
    void ReturnToMainMenu() override { calls.push_back("main menu"); }
    bool IsPlaying() const override { return playing; }
    int32_t GetPlayMode() const override { return playMode; }
    void SetPlayMode(int32_t mode) override { playMode = mode; }
    void GetDisplaySize(int32_t& w, int32_t& h) const override
    {
        w = displayWidth;
        h = displayHeight;
    }
    void GetMissionFacts(OrlMissionFacts& f) const override { f = facts; }
    HvWString GetMissionName(const std::string& file) const override { return HvWString(("Name of " + file).c_str()); }
    std::string GetMapShot(const std::string& file) const override { return "shot_" + file; }
    bool SaveTrainingOrganisation(const std::string& target) override
    {
        calls.push_back("save " + target);
        if (onSave) onSave();
        return saved;
    }
    int32_t GetLoadingHintCount() const override { return int32_t(hints.size()); }
    bool ReadLoadingHint(int32_t i, size_t maxBytes, std::string& bytes) const override
    {
        if (i < 0 || size_t(i) >= hints.size() || i == unreadable) return false;
        bytes = hints[size_t(i)].substr(0, maxBytes);
        return true;
    }
    bool HasReplays() const override { return replays; }
    std::string ResolveFile(const std::string& name) const override { return folder + name; }
    bool FileExists(const std::string& path) const override
    {
        for (const std::string& f : files)
            if (folder + f == path) return true;
        return false;
    }
    std::string TempFolder() const override { return temp; }
    void StartSound() override { calls.push_back("sound on"); }
    void StopSound() override { calls.push_back("sound off"); }
    void PlayShellMusic() override { calls.push_back("shell music"); }
    void PlayMusic(const char* wave, int32_t loops, bool fadeIn) override
    {
        calls.push_back(std::string("music ") + wave + " " + std::to_string(loops) + (fadeIn ? " fade" : ""));
    }
    void UpdateNetworkSettings() override { calls.push_back("network settings"); }
    HvMediaPlayer* CreateMediaPlayer() override
    {
        calls.push_back("create player");
        return makePlayer ? makePlayer() : nullptr;
    }
    void DestroyMediaPlayer(HvMediaPlayer* player) override
    {
        calls.push_back("destroy player");
        delete player;
    }
    void PostCharacter(uint32_t character, uint32_t) override { calls.push_back("char " + std::to_string(character)); }

    uint32_t version = 0;
    bool dated = false;
    std::tm when{};
    uint32_t state = 0x03010000u;
    bool training = false;
    bool replays = false;
    std::string folder = "/game/";
    std::vector<std::string> files;
    std::string temp = "/tmp/none";
    HvMediaPlayer* (*makePlayer)() = nullptr;
    bool playing = false;
    int32_t playMode = 0;
    int32_t displayWidth = 640, displayHeight = 480;
    OrlMissionFacts facts;
    bool saved = true;
    std::function<void()> onSave;
    std::vector<std::string> hints;
    int32_t unreadable = -1;
    std::vector<std::string> calls;
};

} // namespace screentest
