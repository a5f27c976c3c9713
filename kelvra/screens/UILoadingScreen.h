// UILoadingScreen (type 33, the screen "LOADING"): covers the display while
// a mission or a replay loads. A frame of 17 quads cut from
// "load-screen.hvb" (taken as 1024 x 512 texels, so a smaller picture of the
// same layout serves) around the whole display, in colour 43; the mission's
// title ("MISSION"), a box ("BOX": map shot, location, date and time, game
// type, difficulty, weather text and picture, four objective lines from
// "OBJ0") or the replay box ("REPLAYBOX"), a random hint ("RANDOMTEXT" in
// "RANDOMTEXTBOX") below it, and a line of dots ("PROGRESS") that grows by
// one for each loading step (190). The game root opens it at the loading
// phase; while release is not allowed its surfaces stay.
//
// Decisions:
// - A hint file is read at most kMaxHintBytes and ends at its first NUL.
// - Without the frame's texture the frame is not drawn (no division by a
//   missing size); without a display size the frame waits for one.
// - A child the layout lacks is logged once at activation and skipped.
// - The screen registers for 190 at priority 0.
// - The dots stop once the next one would not fit the width of "PROGRESS"
//   in its font (and at kMaxDots).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <array>

#include "ui/components/HvContainer.h"
#include "ui/components/HvUISurface.h"

class HvGameMessage;
class HvPicture;

class UILoadingScreen : public HvContainer {
public:
    static constexpr uint16_t kMsgClicked = 180;
    static constexpr uint16_t kMsgProgress = 190;
    static constexpr int32_t kFrameQuads = 17;
    static constexpr int32_t kObjectiveLines = 4;
    static constexpr size_t kMaxHintBytes = 4096;
    static constexpr uint32_t kMaxDots = 1024;
    static constexpr const char* kFrameTexture = "load-screen.hvb";
    static constexpr uint32_t kFrameColour = 43;
    // Table 38 of the strings.
    static constexpr uint32_t kTextWeather = 0x02600000u + 365, kTextGameMode = 0x02600000u + 321,
                              kTextSessionMode = 0x02600000u + 299, kTextDifficulty = 0x02600000u + 142,
                              kTextDifficultyName = 0x02600000u + 200;

    UILoadingScreen();
    ~UILoadingScreen() override;

    void Activate() override;
    void ReleaseSurface() override;
    void RestoreSurface() override;
    void Update() override;
    void Render() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void OnProgress(HvGameMessage* message);
    void ShowRandomHint();
    // Sets every quad of the frame for the screen's rectangle on a display
    // of width x height pixels.
    void BuildFrame(float displayWidth, float displayHeight);

    // One of the frame's pieces for a rectangle at (x, y) of w x h: its
    // screen pixels, its texels in the 1024 x 512 "load-screen.hvb", and
    // whether it is drawn mirrored. The connecting dialog draws the same frame.
    struct FramePiece {
        float left, top, right, bottom;
        float x0, y0, x1, y1;
        bool mirrored;
    };
    // The ornaments sit about the column `centre` (each caller rounds it as
    // it must).
    static std::array<FramePiece, kFrameQuads> FramePieces(float x, float y, float w, float h, float centre);
    // The pieces into the surface's first quads on a display of W x H pixels,
    // half a pixel up and left.
    static void WriteFrame(HvUISurface& surface, const std::array<FramePiece, kFrameQuads>& pieces, float W, float H,
                           const HvColor& colour);

    // The text of a hint file's bytes: at most kMaxHintBytes, up to the first
    // NUL, each byte widened.
    static HvWString HintText(const std::string& bytes);

    bool releaseAllowed = true;
    HvUISurface* GetFrame() const { return frame_.get(); }
    HvPicture* GetMapShot() const { return mapShot_; }

private:
    void MissionPath(int32_t width, int32_t height, int32_t hintHalf);
    void ReplayPath(int32_t width, int32_t height, int32_t hintHalf);
    void PlaceBoxes(HvComponent* box, int32_t width, int32_t height, int32_t hintHalf);
    void SetupFrame();

    std::unique_ptr<HvUISurface> frame_;
    HvPicture* mapShot_ = nullptr;
    bool registered_ = false;
};
