// HvUIDraw: draws the UI's surfaces (components and the text mesh) on the
// Direct3D 8 render device as pre-transformed, textured, coloured triangles.
// Textures are HvB files found by name in a texture folder, made into
// 32-bit device textures on first use and kept until Reset. The render
// states a draw changes are put back afterwards; a state already at the
// value a draw needs is not set at all. Within a Frame the surfaces share
// one put-back: the device is asked for its states at the first surface,
// each later surface sets only what differs from the one before, and what
// the device held goes back when the frame ends, or earlier when another
// drawer reclaims the states through the render device (whose state caches
// then hold the truth again).
//
// The two blend modes of a surface: 1 blends by the source alpha over what
// is there (texture times vertex colour); 0 adds the texture times the
// vertex colour, weighted by its alpha, onto what is there (glows).
#pragma once

#include <string>

class HvUISurface;

namespace HvUIDraw {
// Installs the drawer for every HvUISurface.
void Install(const std::string& textureFolder);
void Uninstall();
// The folder textures are read from ("" before the first Install).
const std::string& TextureFolder();
// Releases the device textures (before the device goes).
void Reset();
void Draw(const HvUISurface& surface);
// Puts back now what the surfaces changed; the next surface asks again.
void PutBack();

// A UI frame: the surfaces drawn while one exists leave their states on the
// device until the outermost one goes. Frames nest.
class Frame {
public:
    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};
} // namespace HvUIDraw
