// HvDeviceContext: the plain record every drawing path reaches through the
// render device: the Direct3D object and device (not owned; the device
// releases them), and the active camera's frame as the camera or
// HvRenderDevice::SetCameraFrame last stored it. The four camera vectors
// point into the camera that set them and stay valid while it lives.
#pragma once

#include "d3d8/d3d8.h"

// A screen rectangle in viewport pixels, shared by portals, cameras and room
// views: minX (left), maxX (right), minY (top), maxY (bottom). A new
// rectangle is empty: both minima FLT_MAX and both maxima -FLT_MAX, so that
// the first union takes the other rectangle whole and no intersection with
// it succeeds. Owners that want the zero rectangle say so explicitly.
class HvScreenRect {
public:
    static constexpr float kEmptyMin = 3.4028235e38f;
    static constexpr float kEmptyMax = -3.4028235e38f;

    HvScreenRect() = default;
    HvScreenRect(float left, float right, float top, float bottom) : minX(left), maxX(right), minY(top), maxY(bottom) {}
    virtual ~HvScreenRect() = default;
    HvScreenRect(const HvScreenRect&) = default;
    HvScreenRect& operator=(const HvScreenRect&) = default;

    // Overlap (touching edges count): the rectangle becomes the intersection
    // and the answer is true; otherwise it is left as it was.
    bool IntersectWith(const HvScreenRect& other)
    {
        if (!(other.minX <= maxX && minX <= other.maxX && other.minY <= maxY && minY <= other.maxY)) return false;
        if (other.minX >= minX) minX = other.minX;
        if (other.minY >= minY) minY = other.minY;
        if (other.maxX <= maxX) maxX = other.maxX;
        if (other.maxY <= maxY) maxY = other.maxY;
        return true;
    }
    void UnionWith(const HvScreenRect& other)
    {
        if (other.minX <= minX) minX = other.minX;
        if (other.minY <= minY) minY = other.minY;
        if (other.maxX >= maxX) maxX = other.maxX;
        if (other.maxY >= maxY) maxY = other.maxY;
    }
    bool IsEmpty() const { return !(minX <= maxX && minY <= maxY); }

    float minX = kEmptyMin, maxX = kEmptyMax, minY = kEmptyMin, maxY = kEmptyMax;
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
    HvScreenRect viewport{0, 0, 0, 0}; // no viewport set yet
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
