// The framed text styles: text components drawn on a frame cut from their
// texture (named by the component's text) by their source rectangles.
// - HvFramedText13 (type 13): 17 pieces, two tabs at 34 % and 66 % of the
//   width on the top and bottom edges; placed at the content offset.
// - HvFramedText14, 15 (types 14, 15): one quad, a picture per state.
// - HvFramedText16 (type 16): 13 pieces, one tab at 66 %, the right-hand
//   corners from rectangle 4; HvFramedText17 (type 17) its mirror image with
//   the tab at 34 %.
// - HvFramedText18 (type 18): one quad of picture 0, mirrored and turned by
//   the style flags.
// - HvFramedText19 (type 19): a three-piece bar whose caps follow the state.
// - HvFramedText28 (type 28): one quad skinned by state, two sets of five
//   pictures chosen by the frame index, mirrored by style 0x100000.
// Their frame colour follows one of three rules (by state, by flags,
// indexed by state); the text component's fading highlight blends it.
//
// Every record is checked when loaded against the rectangles its drawing
// reads (13: five, 16 and 17: six, 19: ten, 28: five or, with a frame index
// other than 0, ten) and a texture size above 0; a failing one is dropped.
// A state without its picture keeps the quad's texture coordinates.
#pragma once

#include "ui/components/HvTextComponent.h"

class HvFramedText : public HvTextComponent {
public:
    // The frame colour rules.
    HvColor ByStateColour() const;
    HvColor ByFlagsColour() const;
    HvColor IndexedColour() const;
    // True while the lingering highlight fades; t its progress 0..1.
    bool FadeRunning(float& t) const;

protected:
    const HvUIRect* Rect(size_t i) const { return i < sourceRects.size() ? &sourceRects[i] : nullptr; }
};

class HvFramedText13 : public HvFramedText {
public:
    HvFramedText13() { quadCount = 17; }
    void Render() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    float cornerW = 0, cornerH = 0, tabW = 0, tabH = 0;
};

class HvFramedText14 : public HvFramedText {
public:
    void Render() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;
};

class HvFramedText15 : public HvFramedText14 {};

class HvFramedText16 : public HvFramedText {
public:
    HvFramedText16() { quadCount = 13; }
    void Render() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    float w0 = 0, h0 = 0, w2 = 0, h2 = 0, w4 = 0, h4 = 0;
};

class HvFramedText17 : public HvFramedText16 {
public:
    void BuildGeometry() override;
};

class HvFramedText18 : public HvFramedText {
public:
    void Render() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;
};

class HvFramedText19 : public HvFramedText {
public:
    HvFramedText19() { quadCount = 3; }
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    float w0 = 0, h0 = 0, w5 = 0;
};

class HvFramedText28 : public HvFramedText {
public:
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;
};
