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

    static constexpr float kNoiseStep = 0.025f;
    float noiseTime = 0.0f;
    float offset[2] = {0.0f, 0.0f};
};
