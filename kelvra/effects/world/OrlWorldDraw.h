// What the world-bound effects draw with: a dynamic write-only vertex buffer
// of the default pool, refilled with a discard lock every frame and given up
// and made again around a device reset; and their render states (tint, a
// clamped linear texture, blending by the image's alpha, the depth test
// without depth writes), applied over the states in effect with the world at
// identity.
#pragma once

#include <cstdint>

#include "d3d8/d3d8.h"

class HvRenderStateSet;

class OrlDynamicVertices {
public:
    OrlDynamicVertices() = default;
    ~OrlDynamicVertices() { Release(); }
    OrlDynamicVertices(const OrlDynamicVertices&) = delete;
    OrlDynamicVertices& operator=(const OrlDynamicVertices&) = delete;

    // False when there is no device or the buffer cannot be made; the sizes
    // are kept for Restore either way.
    bool Create(uint32_t bytes, DWORD usage, DWORD fvf);
    bool Restore() { return buffer_ || Create(bytes_, usage_, fvf_); }
    void Release();
    // The whole buffer locked with discard, or null.
    uint8_t* Lock();
    void Unlock();
    IDirect3DVertexBuffer8* Buffer() const { return buffer_; }

private:
    IDirect3DVertexBuffer8* buffer_ = nullptr;
    uint32_t bytes_ = 0;
    DWORD usage_ = 0, fvf_ = 0;
};

// Tint, the texture (words 4, 3, 1), a blend by the image's factors when it
// has alpha (source alpha when it names none), the depth test without
// writes, and no culling when asked.
void OrlAddTextureStates(HvRenderStateSet& set, const char* texture, bool noCulling);
// A new set with those states, pushed, resolved and popped once.
HvRenderStateSet* OrlMakeTextureStates(const char* texture, bool noCulling);
// The device's states reclaimed, the world at identity, vertex blending off,
// the set applied over the states in effect, the texture stages prepared.
void OrlPrepareWorldDraw(HvRenderStateSet* states);
// The published device's Direct3D device, or null.
IDirect3DDevice8* OrlDirect3DDevice();
