// Software vertex records: the per-vertex data that scene nodes keep for
// lighting on the processor (HvLight::LightModel reads colour, normal and the
// position of the shared form). Plain values with their initial values set by
// the member initialisers; no virtual operations.
//
// HvSoftVertexShared points at a position the node owns: the reference is null
// until the node sets it, and lighting code must not be reached before then.
#pragma once

#include <cstdint>

struct HvSoftVertex {
    float uv0[2] = {0, 0};
    float uv1[2] = {0, 0};
    float color[4] = {1, 1, 1, 1};
    float normal[3] = {1, 1, 1};
    uint32_t packedColor = 0xFFFFFFFFu; // ARGB, opaque white
    uint32_t extra = 0;
};

struct HvSoftVertexShared : HvSoftVertex {
    float* position = nullptr; // three floats owned by the node
};

struct HvSoftVertexLocal : HvSoftVertex {
    float position[3] = {0, 0, 0};
};

struct HvSoftVertexLocalExt : HvSoftVertex {
    float position[3] = {0, 0, 0};
    float plane[4] = {0, 0, 1.0f, 0};
};
