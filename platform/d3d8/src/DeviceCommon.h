// Private to platform_d3d8: the logic the GL device and the recording device
// share, so that both answer a caller alike.
#pragma once

#include "d3d8/DeviceState.h"
#include "d3d8/RecordingDevice.h"
#include "d3d8/d3d8.h"

#include <cstdint>

// The levels a chain of the size gets: 0 or too many asks for the full chain.
UINT D3D8LevelCount(UINT width, UINT height, UINT levels);

// Bytes of a chain of levels on every face.
uint64_t D3D8ChainBytes(D3DFORMAT format, UINT width, UINT height, UINT levels, UINT faces);

// Fills in a windowed back buffer's size and format as D3D8 does and checks a
// full-screen one against the adapter's modes. A device with limits of its own
// passes them as targetOk, asked once the size and format are settled.
bool D3D8ValidParams(const D3D8RecordingConfig& config, UINT adapter, D3DPRESENT_PARAMETERS& params,
                     bool (*targetOk)(const D3DPRESENT_PARAMETERS&) = nullptr);

// Unbinds the textures, streams and indices the state holds and releases them.
void D3D8ReleaseBindings(D3D8DeviceState& state);

// Copies rectangles between the CPU copies of two surfaces of one format (the
// caller has checked the surfaces). No rectangles copies the whole source; no
// points puts each at its own place. False at the first rectangle out of
// bounds, with the ones before it copied.
bool D3D8CopyRectBits(const D3DSURFACE_DESC& source, const uint8_t* sourceBits, const D3DSURFACE_DESC& dest,
                      uint8_t* destBits, const RECT* sourceRects, UINT count, const POINT* destPoints);
