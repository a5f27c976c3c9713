// Canvas: what a picture is drawn into. An ARGB buffer (0xAARRGGBB words,
// rows from the top) with a clip box: drawing touches only the pixels inside
// the clip box, reading may take any pixel of the buffer. The client's windows
// implement it over their own surfaces; MemoryCanvas is the plain buffer that
// tests, off-screen work and the first windows use.
#pragma once

#include <cstdint>
#include <vector>

#include "win/Win.h"

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Row y (0 = top) of Width() words; y must lie inside the canvas.
    virtual uint32_t* Row(int y) = 0;
    virtual const uint32_t* Row(int y) const = 0;
    // The drawable part, always inside the canvas.
    virtual RECT ClipBox() const = 0;
};

class MemoryCanvas final : public Canvas {
public:
    MemoryCanvas(int width, int height, uint32_t fill = 0);
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    uint32_t* Row(int y) override { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const uint32_t* Row(int y) const override
    {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    RECT ClipBox() const override { return clip_; }
    // Limits drawing to the part of r inside the canvas.
    void SetClip(const RECT& r);
    void ResetClip();
    uint32_t At(int x, int y) const { return Row(y)[x]; }
    void Fill(uint32_t word);

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    RECT clip_;
};
