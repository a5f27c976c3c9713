// Two components with the same eight-piece frame (corners from rectangle 0,
// top and bottom edges from 1, sides from 2) and a second drawing of their
// own on a separate surface:
// - HvStatsGraph (type 25): a container with a child "STATS" holding the
//   labels "CONNECTOR", "WTEXT", "STEXT", "ETEXT", "LTEXT", and a framed box
//   of 168 x 112 pixels with a 70 % black middle (rectangle 3) at the box
//   offset; "STATS" is updated once more on top. A click handed to it
//   reaches its parent as message 180 carrying the graph.
// - HvTextComponent24 (type 24): a text component with a 64 x 64 picture
//   quad at its top-left corner; the picture's surface is dropped when a
//   state of kind 5 is reached (message 39) and made again when next shown.
// The piece size is shared by all components of a type: the one loaded
// last decides it. Type 25 needs four rectangles, type 24 three.
#pragma once

#include <memory>

#include "ui/components/HvContainer.h"
#include "ui/components/HvTextComponent.h"

class HvStatsGraph : public HvContainer {
public:
    static constexpr float kBoxWidth = 168, kBoxHeight = 112;

    HvStatsGraph() { quadCount = 9; }
    ~HvStatsGraph() override;

    void HandleGameMessage(HvGameMessage* message) override;
    void Activate() override;
    void ReleaseSurface() override;
    void RestoreSurface() override;
    void Update() override;
    void Render() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    HvUISurface* GetBoxSurface() const { return box_.get(); }
    static float PieceWidth() { return s_cw; }
    static float PieceHeight() { return s_ch; }

    int32_t boxX = 0, boxY = 0;
    HvComponent* stats = nullptr;
    HvComponent* connector = nullptr;
    HvComponent* wText = nullptr;
    HvComponent* sText = nullptr;
    HvComponent* eText = nullptr;
    HvComponent* lText = nullptr;

private:
    void MakeBox();
    void BuildBox();

    std::unique_ptr<HvUISurface> box_;
    static inline float s_cw = 0, s_ch = 0;
};

class HvTextComponent24 : public HvTextComponent {
public:
    static constexpr uint16_t kMsgStateChanged = 39;

    HvTextComponent24() { quadCount = 9; }
    ~HvTextComponent24() override;

    void HandleGameMessage(HvGameMessage* message) override;
    void Activate() override;
    void Render() override;
    void BuildGeometry() override;
    void SetVisible(bool visible) override;
    bool Load(HvUILoad& load) override;

    HvUISurface* GetPictureSurface() const { return picture_.get(); }
    // Picture surfaces made so far (tests count them).
    uint32_t picturesMade = 0;

    static float PieceWidth() { return s_cw; }
    static float PieceHeight() { return s_ch; }

private:
    void BuildPicture();

    std::unique_ptr<HvUISurface> picture_;
    bool registered_ = false;
    static inline float s_cw = 0, s_ch = 0;
};
