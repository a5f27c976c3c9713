// Pictrel: one 32-bit picture of the client's windows (skins, icons, buttons,
// tile sheets, shaped windows).
//
// Pixels are 0xAARRGGBB words stored bottom row first: pixel (x, y), counted
// from the top-left, is word x + (height - y - 1) * width. Alpha 0 is
// transparent; any other value is opaque for drawing and regions, and is the
// weight of a blend. Colours given as 0x00RRGGBB. Every operation on an image
// without a picture does nothing (or gives 0 / an empty result).
//
// Loading results: 0 success, 1 unknown kind or a remote file that cannot be
// fetched, 2 a file that cannot be opened (or a temporary file that cannot be
// made), 4 a picture that cannot be read or decoded. Loaders treat their input
// as hostile: sizes are bounded (kMaxSide per side, kMaxPixels in all) with
// overflow-checked arithmetic, palette indices must lie below the palette's
// entry count, and a file shorter than its pixel data is refused. A refused
// load leaves no picture. Remote pictures are fetched through the internet
// layer (size and time limits, https checked) into a temporary file of our
// own making, never a name taken from the address.
//
// Drawing goes into a Canvas, clipped to its clip box. Copies are deep.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gdi/Canvas.h"
#include "win/Win.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;

class Pictrel {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t(1) << 25;

    enum LoadResult : unsigned {
        kLoadOk = 0,
        kLoadUnknownKind = 1,
        kLoadCannotOpen = 2,
        kLoadNoResource = 3,
        kLoadUnreadable = 4,
    };

    Pictrel() = default;
    virtual ~Pictrel();
    Pictrel(const Pictrel& other) = default;
    Pictrel& operator=(const Pictrel& other) = default;

    // 0 when a size is not positive or too large (any earlier picture stays);
    // otherwise a new picture of that size with every word 0, and 1.
    int Create(int width, int height);
    int Destroy();
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool IsCreated() const { return created_; }
    // The pixel words in storage order (bottom row first); null without a picture.
    const uint32_t* GetPixels() const { return created_ ? pixels_.data() : nullptr; }

    // Outside the picture GetPixel gives 0 and the setters do nothing.
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t colour); // keeps alpha
    void SetPixelEx(int x, int y, uint32_t word);

    unsigned Load(const char* pathOrAddress);
    unsigned LoadBMPFromFile(const char* path);
    unsigned LoadJPGFromFile(const char* path);
    unsigned LoadBMPFromStream(FILE* stream);
    unsigned LoadJPGFromStream(FILE* stream);
    unsigned LoadBMPFromMemory(const void* data, size_t size);
    unsigned LoadJPGFromMemory(const void* data, size_t size);

    // 1:1 with the top-left corner at (x, y).
    void Display(Canvas& canvas, int x, int y) const;
    void Display(Canvas& canvas, const RECT& destination) const;
    // Equal sizes: the source copied 1:1, its rows counted from the bottom edge
    // of the picture. Otherwise the source (rows from the top) resampled to the
    // destination's size.
    void Display(Canvas& canvas, const RECT& destination, const RECT& source) const;
    // Shows the canvas where this picture's alpha is 0; nothing for a negative x or y.
    void DisplayTransparent(Canvas& canvas, int x, int y) const;
    // The source's rows start at storage position left + top * width (bottom row first).
    void DisplayTransparent(Canvas& canvas, const RECT& destination, const RECT& source) const;
    // Composes this picture over background at (x, y) into work (made when
    // null, re-sized when needed) and draws the result there.
    void DisplayTransparentOnBackground(const Pictrel& background, Canvas& canvas, int x, int y,
                                        Pictrel* work = nullptr) const;
    // Reads the canvas area into this picture (re-created when its size
    // differs); alpha comes back 0, pixels outside the canvas 0.
    void GetImage(const Canvas& canvas, int x, int y, int width, int height);
    // Reads the canvas's pixels from its top-left, as many rows as this picture has.
    void SetBitmap(const Canvas& canvas);
    // The bridge to the window layer's bitmaps (image lists, memory contexts):
    // a new bitmap of the picture's size holding its words, rows from the top.
    // The caller deletes it (DeleteObject); null without a picture.
    HBITMAP CreateBitmap() const;

    // Destination coordinates from the top-left, clipped to this image's right
    // and bottom; negative offsets do nothing.
    void Copy(const Pictrel& source, int x, int y);
    // The rectangle's right and bottom are inclusive.
    void CopyRect(const Pictrel& source, int x, int y, const RECT& rect);
    void CopyStretch(const Pictrel& source, const RECT& rect);
    void MergeImage(const Pictrel& source, int x, int y);
    void MergeImage(const Pictrel& source, int x, int y, uint8_t alpha);

    void ColorFill(uint32_t word);
    void ReplaceColor(uint32_t newWord, uint32_t oldWord);
    void SetTransparentColor(uint32_t colour);
    void SetTransparencyMask(const Pictrel& mask);
    void Negative();
    void BlendWithColor(uint32_t colour);
    void Desaturate(uint8_t level);
    void Grayscale() { Desaturate(0); }
    void HueShift(int degrees);
    // This image's pixels from the source turned by degrees (clockwise on the
    // screen) about both centres; outside the source the fill word, or the
    // pixel left as it was when the fill word is kKeepPixel.
    static constexpr uint32_t kKeepPixel = 0x08000000u;
    void Rotate(const Pictrel& source, double degrees, uint32_t fill);
    void RotateZoomTranslate(const Pictrel& source, double degrees, double zoom, int xOffset, int yOffset,
                             uint32_t fill);

    // The opaque pixels as rectangles (top-left coordinates); empty without a picture.
    std::vector<RECT> CreateRgnFromImage() const;

private:
    uint32_t& At(int x, int y) { return pixels_[Index(x, y)]; }
    uint32_t At(int x, int y) const { return pixels_[Index(x, y)]; }
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(x) + static_cast<size_t>(height_ - y - 1) * static_cast<size_t>(width_);
    }
    bool Inside(int x, int y) const { return created_ && x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Copies w x h pixels from (sx, sy) of this picture (rows from the top) to
    // (x, y) of the canvas, clipped on both sides.
    void Blit(Canvas& canvas, int x, int y, int sx, int sy, int w, int h) const;
    void Resample(const RECT& source, Pictrel& out) const;
    unsigned LoadRemote(const char* address, const char* upper);
    unsigned LoadFile(const char* path, unsigned (Pictrel::*fromStream)(FILE*));
    unsigned LoadStream(FILE* stream, const char* kind, unsigned (Pictrel::*fromMemory)(const void*, size_t));
    template <class F> void ForEachPixel(F f);

    std::vector<uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    bool created_ = false;
};
