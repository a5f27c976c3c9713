// The dialogs: HvDialog (type 20) is a container drawn as a framed panel of
// nine pieces behind its children, with three text lines "TEXT1" to "TEXT3"
// that screens fill with one call. HvEditDialog (type 26) closes itself after
// an optional time-out, after a click of a child (handed to its opener first)
// and on the back message, unless its keep-open flag is set, and drives the
// edit field "EDIT". An edit dialog is hidden right after loading.
//
// The piece size is shared by every dialog of the program: each Load sets it
// from its own rectangle 0, so the dialog loaded last decides it. A record
// with fewer than five source rectangles or no texture size is dropped.
#pragma once

#include "ui/components/HvContainer.h"

class HvDialog : public HvContainer {
public:
    HvDialog() { quadCount = 9; }

    // The text queued so far in the frame is drawn first, so that the panel
    // covers what lies behind the dialog.
    void Render() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    // A missing line is skipped.
    void SetTexts(const HvWString& text1, const HvWString& text2, const HvWString& text3);
    // Sets the shown text of a text component or a text box child.
    static void SetChildText(HvComponent* child, const HvWString& text);

    static float PieceWidth() { return s_pieceW; }
    static float PieceHeight() { return s_pieceH; }

private:
    static inline float s_pieceW = 0, s_pieceH = 0;
};

class HvEditDialog : public HvDialog {
public:
    static constexpr int32_t kMsgClick = 180, kMsgBack = 189;

    void HandleGameMessage(HvGameMessage* message) override;
    void Render() override;
    void SetVisible(bool visible) override;
    bool Load(HvUILoad& load) override;

    // Closes at the first Render once the game clock reaches now + ms.
    void SetTimeout(uint32_t milliseconds);
    void StartEditing();
    void ClearEdit();
    void SetEditMaxLength(int32_t n);

    uint32_t timeout = 0; // game-clock milliseconds, 0 for none
    uint8_t keepOpen = 0;
};
