// The components that draw textures rather than text:
// - HvSprite (type 4): one quad cut from the texture (rectangle 0, or the one
//   numbered by the frame index with pick by index), optionally stretched to
//   one texel a pixel, then mirrored and turned by the style flags.
// - HvPicture (type 10): a strip of five 185 x 140 images from a picture file
//   (texture coordinates for 1024 x 256) held 4 s each and cross-faded to the
//   next in 1.5 s on a second surface, on the game clock.
// - HvTextureImage (type 11): texture region 0 stamped at the placements
//   given by rectangles 1 on; fewer than two rectangles give no surface.
// - HvTextureImageContainer (type 12): a container drawn as a five-piece bar
//   (caps, fills, middle); it needs five source rectangles.
// A picture without a rectangle keeps the quad's texture coordinates.
#pragma once

#include <memory>
#include <string>

#include "foundation/HvFileName.h"
#include "ui/components/HvContainer.h"

class HvSprite : public HvComponent {
public:
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    uint8_t stretchX = 0, stretchY = 0, pickByIndex = 0;
};

class HvPicture : public HvComponent {
public:
    static constexpr float kHoldSeconds = 4.0f, kFadeSeconds = 1.5f;
    static constexpr int32_t kFrames = 5;
    static constexpr float kFrameWidth = 185, kFrameHeight = 140, kTextureWidth = 1024, kTextureHeight = 256;
    // The data-file search: true with the found path. The default resolves
    // the name through HvFileName; tests put their own in.
    using Finder = bool (*)(const std::string& name, std::string& found);

    HvPicture();
    ~HvPicture() override;

    void Activate() override;
    void ReleaseSurface() override;
    void RestoreSurface() override;
    void Render() override;
    void SetVisible(bool visible) override;
    bool Load(HvUILoad& load) override;

    void SetImage(const char* file);
    void ClearImage();
    HvUISurface* GetSecondSurface() const { return second_.get(); }
    // The texture rectangle of frame n for this component's width.
    HvUIRect FrameRect(int32_t n) const;

    static void SetFinder(Finder finder) { s_finder = finder; }
    static Finder GetFinder() { return s_finder; }

    HvFileName pictureFile;
    int32_t currentFrame = 0, nextFrame = 1;
    uint8_t blank = 1, cycling = 0;
    int32_t phase = 0;
    float phaseTime = 0, blend = 0;
    uint8_t drawCurrent = 0, drawNext = 0;

private:
    void SetUpSurface(HvUISurface& s);
    void ShowFrame(HvUISurface& s, int32_t frame, float alpha);

    std::unique_ptr<HvUISurface> second_;
    static Finder s_finder;
};

class HvTextureImage : public HvComponent {
public:
    void Render() override;
    void CreateSurface() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;
};

class HvTextureImageContainer : public HvContainer {
public:
    HvTextureImageContainer() { quadCount = 5; }
    void Render() override;
    void CreateSurface() override;
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    float capW = 0, capH = 0, middleW = 0, middleH = 0;
};
