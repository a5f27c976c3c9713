// HvDeviceContext: the plain record every drawing path reaches through the
// render device: the Direct3D object and device (not owned; the device
// releases them), and the active camera's frame as the camera or
// HvRenderDevice::SetCameraFrame last stored it. The four camera vectors
// point into the camera that set them and stay valid while it lives.
#pragma once

#include "d3d8/d3d8.h"

// The viewport as four floats in pixels: left, right, top, bottom.
class HvScreenRect {
public:
    HvScreenRect() = default;
    HvScreenRect(float left, float right, float top, float bottom) : minX(left), maxX(right), minY(top), maxY(bottom) {}
    virtual ~HvScreenRect() = default;
    HvScreenRect(const HvScreenRect&) = default;
    HvScreenRect& operator=(const HvScreenRect&) = default;

    float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

struct HvDeviceContext {
    HvDeviceContext()
    {
        for (int i = 0; i < 4; ++i) cameraMatrix.m[i][i] = 1.0f;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    const float* position = nullptr;
    const float* lookAt = nullptr;
    const float* forward = nullptr;
    const float* up = nullptr;
    float left = 0, right = 0, top = 0, bottom = 0, nearZ = 0, farZ = 0;
    HvScreenRect viewport;
    D3DVIEWPORT8 hardwareViewport{0, 0, 0, 0, 0.0f, 0.0f};
    D3DMATRIX cameraMatrix;
    // The texture transform of environment reflection stages.
    D3DMATRIX reflectionMatrix = Identity();

    static D3DMATRIX Identity()
    {
        D3DMATRIX m;
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }
};
