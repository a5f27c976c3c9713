// OrlScreenOverlays: where the full-screen overlays go and how strongly they
// show. The night-vision and binocular masks are a 3 x 3 grid of vertices
// (row by row) whose corner quarters mirror one quarter of the mask image;
// the white-out is one quad. Positions are screen fractions (0 to 1), moved
// by half a pixel so that texel centres meet pixel centres.
//
// - Night vision and the binocular view at once: only the night mask.
// - The white-out's alpha for level w (0 to 1) is 1 - (1 - w)^3.
// - The noise layer's offset moves by a random step in [-1, 1] on each axis
//   at most every 0.025 s of game time, kept in [0, 1) (the noise repeats,
//   and an unbounded sum would lose float precision over a long night).
#pragma once

#include <cstdint>
#include <memory>

class HvCamera;
class HvDynamicMeshNode;
class HvRandom;

class OrlScreenOverlays {
public:
    enum class Mask { None, NightVision, Binocular };
    struct Point {
        float x = 0, y = 0;
    };

    // Which mask a frame shows.
    static Mask Choose(bool nightVision, bool binocular)
    {
        return nightVision ? Mask::NightVision : (binocular ? Mask::Binocular : Mask::None);
    }
    // The mask grid for a screen of width x height pixels (0 x 0: no move).
    static void MaskGrid(int32_t width, int32_t height, Point (&out)[9]);
    // The white-out quad's corners, a half pixel past each edge.
    static void WhiteOutQuad(int32_t width, int32_t height, Point (&out)[4]);
    static float WhiteOutAlpha(float level);

    // The noise step at gameTime: false (nothing moved) before 0.025 s have
    // passed since the last step.
    bool StepNoise(float gameTime, HvRandom& random);
    void ResetNoise()
    {
        noiseTime = 0.0f;
        offset[0] = offset[1] = 0.0f;
    }

    // ---- the meshes (made by Build, gone with Release) ----
    OrlScreenOverlays();
    ~OrlScreenOverlays();
    OrlScreenOverlays(const OrlScreenOverlays&) = delete;
    OrlScreenOverlays& operator=(const OrlScreenOverlays&) = delete;
    // The night-vision mask (green, two coordinate sets: the mask's quarter
    // mirrored into the four screen quarters, and the noise repeating 8
    // times across), the binocular mask (white, one set) and the white-out
    // quad (white).
    void Build();
    void Release();
    bool IsBuilt() const { return nightMask_ != nullptr; }
    // Places and draws the frame's overlays with the view camera on a
    // screen of width x height: the chosen mask, then the white-out when
    // its level is above 0. Nothing before Build.
    void Draw(HvCamera* view, int32_t width, int32_t height, bool nightVision, bool binocular, float whiteOut);
    HvDynamicMeshNode* NightMask() const { return nightMask_.get(); }
    HvDynamicMeshNode* BinocularMask() const { return binocMask_.get(); }
    HvDynamicMeshNode* WhiteOut() const { return whiteQuad_.get(); }

    static constexpr float kNoiseStep = 0.025f;
    static constexpr float kDepth = 0.01f;
    float noiseTime = 0.0f;
    float offset[2] = {0.0f, 0.0f};

private:
    void PlaceGrid(HvDynamicMeshNode& mesh, int32_t width, int32_t height);
    static void Show(HvDynamicMeshNode& mesh, HvCamera* view);
    std::unique_ptr<HvDynamicMeshNode> nightMask_, binocMask_, whiteQuad_;
};
