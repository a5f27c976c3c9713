// HvMediaPlayer: the video player that the UI manager hands out. Open a
// ".mpg" or ".avi" file into a surface, then call Update once a frame and draw
// the surface while it returns true.
#pragma once

class HvSurface;

class HvMediaPlayer {
public:
    virtual ~HvMediaPlayer() = default;
    virtual bool Open(const char* fileName, HvSurface* surface) = 0;
    virtual bool Close() = 0;
    virtual bool Play() = 0;
    virtual bool Update() = 0;
    virtual bool Pause() = 0;
    virtual bool Stop() = 0;
    virtual bool Rewind() = 0;
    // Called each frame by the intro screen once it has finished while the
    // video still plays; this player has nothing to do then.
    virtual void Idle() {}
    // The picture's size in pixels once the video is open (false before).
    virtual bool GetFrameSize(int& width, int& height) const
    {
        (void)width;
        (void)height;
        return false;
    }
};
