// HvLightMgr: the render device's hardware light manager. Only the device
// hand-over is here so far: the device gives it the Direct3D object and device
// after creating and after every reset, and it sets the three material colour
// sources to the vertex colour. The light records come with its own work.
#pragma once

#include "d3d8/d3d8.h"

class HvLightMgr {
public:
    virtual ~HvLightMgr() = default;

    void SetDevice(IDirect3D8* newD3d, IDirect3DDevice8* newDevice)
    {
        d3d = newD3d;
        device = newDevice;
        if (!device) return;
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR1);
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};
