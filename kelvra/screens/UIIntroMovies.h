// UIIntroMovies (type 45, the screen "INTRO_MOVIE"): plays the two logo
// videos and the intro in a row, then hands over to the main menu; or, with
// the last-video flag set by the after-action screen, one end movie that
// gives control back when it is over. A video ends by itself (its end is
// posted as a typed Escape, so both ways run one path) or is skipped by a
// released mouse button (163, 165, 167), a key press (185) or a typed
// character (187) that no key press came just before (a keystroke skips one
// video, not one for its press and one for its character). While a video plays the sound device is closed and the
// cursor hidden; the mouse messages are taken only while the screen shows.
//
// Decisions:
// - A video that cannot be opened (or no player) ends through the same
//   Escape path, so the sequence moves on.
// - The sound device this screen closed is opened again on every way out:
//   the end of the sequence, the end movie's close, and a hide.
// - The mouse subscriptions go on hide and in the destructor.
// - A mouse release counts once: through the screen's own subscription. The
//   root also hands a release over no child to the top screen's handler;
//   there it is not counted again.
#pragma once

#include <string>

#include "screens/HvScreen.h"

class HvMediaPlayer;
class HvSurface;

// What the intro tells the after-action screen "AFTER_ACTION".
class IOrlMovieListener {
public:
    virtual ~IOrlMovieListener() = default;
    virtual void OnMovieFinished() = 0;
};

// Where the intro gets the surface its player renders into.
class IOrlVideoSurfaces {
public:
    virtual ~IOrlVideoSurfaces() = default;
    virtual HvSurface* Acquire(const char* name) = 0;
    virtual void Release(HvSurface* surface) = 0;
};

class UIIntroMovies : public HvScreen {
public:
    static constexpr const char* kLogo1 = "logoobra.avi";
    static constexpr const char* kLogo2 = "logohalvorn.avi";
    static constexpr const char* kIntro = "intro.avi";
    static constexpr const char* kVideoSurface = "video.hvb";
    static constexpr int32_t kMousePriority = 8;
    static constexpr uint32_t kEscape = 27, kEscapeKeyData = 0x10001;

    UIIntroMovies();
    ~UIIntroMovies() override;

    void Render() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override {}

    void SetVideo(const std::string& file);
    void Play();
    void SignalEnd();
    void NextVideo();
    void CloseAfterLastVideo();
    void OnMouseRelease(HvGameMessage* message);

    const std::string& GetVideo() const { return video_; }
    HvMediaPlayer* GetPlayer() const { return player_; }
    bool IsEnding() const { return ending_; }
    bool lastVideo = false;

    // The render device's surface manager by default; tests put their own.
    static void SetSurfaces(IOrlVideoSurfaces* surfaces);

private:
    void Advance();
    void DropPlayer();
    void DropSurface();
    void ReopenSound();
    void Unsubscribe();

    HvMediaPlayer* player_ = nullptr;
    HvSurface* surface_video_ = nullptr;
    std::string video_;
    bool ending_ = false;
    bool soundClosed_ = false;
    bool subscribed_ = false;
    bool keyDown_ = false; // a key press whose character may follow
};
