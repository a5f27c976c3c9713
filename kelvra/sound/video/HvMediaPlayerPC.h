// HvMediaPlayerPC: the player over the filter graph (platform/video). States:
// 0 closed, 1 stopped (also after the video ended), 2 paused, 3 playing.
// Every operation runs on the game thread; the graph's streaming thread only
// runs the texture renderer, and Close ends that thread before it releases
// anything.
#pragma once

#include "sound/video/HvMediaPlayer.h"

#include "video/DShow.h"

#include "sync/Sync.h"

#include <cstdint>

class HvTextureRenderer;

class HvMediaPlayerPC : public HvMediaPlayer {
public:
    static constexpr uint32_t kMinSurfaceWidth = 1024;
    static constexpr DWORD kFrameWaitMs = 28;
    static constexpr size_t kMaxNameLength = 259;

    HvMediaPlayerPC() = default;
    ~HvMediaPlayerPC() override;
    HvMediaPlayerPC(const HvMediaPlayerPC&) = delete;
    HvMediaPlayerPC& operator=(const HvMediaPlayerPC&) = delete;

    bool Open(const char* fileName, HvSurface* surface) override;
    bool Close() override;
    bool Play() override;
    bool Update() override;
    bool Pause() override;
    bool Stop() override;
    bool Rewind() override;
    bool GetFrameSize(int& width, int& height) const override;

    uint32_t State() const { return state_; }
    bool HasSound() const { return soundRenderer_ != nullptr; }

private:
    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaPosition* position_ = nullptr;
    IMediaEvent* event_ = nullptr;
    IBaseFilter* source_ = nullptr;
    IBaseFilter* splitter_ = nullptr;
    IBaseFilter* soundRenderer_ = nullptr;
    HvTextureRenderer* textureRenderer_ = nullptr;
    IPin* sourceOut_ = nullptr;
    IPin* splitterIn_ = nullptr;
    IPin* splitterAudioOut_ = nullptr;
    IPin* splitterVideoOut_ = nullptr;
    IPin* soundIn_ = nullptr;
    IPin* textureIn_ = nullptr;
    uint32_t state_ = 0;
    HANDLE frameEvent_ = nullptr;
    bool comInitialised_ = false;
};
