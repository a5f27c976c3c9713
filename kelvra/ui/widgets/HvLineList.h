// Line lists: containers that frame a block of lines. HvLineList (type 23)
// draws a nine-piece frame with an 80 % black middle; HvTitledLineList
// (type 22) a seventeen-piece frame with a title tab, side ornaments and the
// same middle, mirrored by style 0x100000 and 0x200000. Each frame: the
// child "LINES" is updated first (visible or not), then the frame is drawn,
// then the other visible children in z order, so the lines' text is queued
// before the frame and the frame's middle lies under it once the font
// manager draws the queued text.
//
// The piece sizes exist once per type: every load overwrites them, so all
// lists of one type are drawn with the sizes of the one loaded last. Type 23
// needs four source rectangles, type 22 seventeen, both a texture size.
#pragma once

#include "ui/components/HvContainer.h"

class HvLineListBase : public HvContainer {
public:
    void Activate() override;
    void Update() override;
    void Render() override;

    HvComponent* lines = nullptr;
};

class HvLineList : public HvLineListBase {
public:
    HvLineList() { quadCount = 9; }
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    static float CornerWidth() { return s_cw; }
    static float CornerHeight() { return s_ch; }

private:
    static inline float s_cw = 0, s_ch = 0;
};

class HvTitledLineList : public HvLineListBase {
public:
    HvTitledLineList() { quadCount = 17; }
    void Activate() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    // Width and height of rectangles 0 to 3 and 12 to 15 (the others 0).
    static float PieceWidth(int i) { return i >= 0 && i < 16 ? s_w[i] : 0; }
    static float PieceHeight(int i) { return i >= 0 && i < 16 ? s_h[i] : 0; }

private:
    static inline float s_w[16] = {}, s_h[16] = {};
};
