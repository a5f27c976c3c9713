// HvUIDraw: draws the UI's surfaces (components and the text mesh) on the
// Direct3D 8 render device as pre-transformed, textured, coloured triangles.
// Textures are HvB files found by name in a texture folder, made into
// 32-bit device textures on first use and kept until Reset. The render
// states a draw changes are put back afterwards; a state already at the
// value a draw needs is not set at all.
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
} // namespace HvUIDraw
