/*
 * Supplies the Direct3D 8 side shared by the weather effects: a refillable vertex buffer, a state
 * set built once from a texture, and the setup that comes before a draw. An effect makes its
 * buffer and states up front, then in each frame locks, writes, unlocks, calls OrlPrepareWorldDraw
 * and issues its own draw call. A missing device shows up as null or false, which callers test.
 */
#include "effects/world/OrlWorldDraw.h"

#include "render/device/HvRenderDevice.h"
#include "render/images/HvImageInfo.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/primitives/HvSpriteListNode.h"

IDirect3DDevice8* OrlDirect3DDevice()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvDeviceContext* context = device ? device->Context() : nullptr;
    return context ? context->device : nullptr;
}

bool OrlDynamicVertices::Create(uint32_t bytes, DWORD usage, DWORD fvf)
{
    // Dropping the old buffer first lets Create be called on a live object without leaking a
    // reference.
    Release();
    bytes_ = bytes;
    usage_ = usage;
    fvf_ = fvf;
    IDirect3DDevice8* d3d = OrlDirect3DDevice();
    if (!d3d || bytes == 0) return false;
    if (d3d->CreateVertexBuffer(bytes, usage, fvf, D3DPOOL_DEFAULT, &buffer_) != D3D_OK) buffer_ = nullptr;
    return buffer_ != nullptr;
}

void OrlDynamicVertices::Release()
{
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
}

uint8_t* OrlDynamicVertices::Lock()
{
    BYTE* bytes = nullptr;
    // Discard hands back memory with undefined contents, so a caller may draw only the vertices it
    // has written since this lock.
    if (!buffer_ || buffer_->Lock(0, 0, &bytes, D3DLOCK_DISCARD) != D3D_OK) return nullptr;
    return bytes;
}

void OrlDynamicVertices::Unlock()
{
    if (buffer_) buffer_->Unlock();
}

void OrlAddTextureStates(HvRenderStateSet& set, const char* texture, bool noCulling)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    set.AddState(device->GetState10(1, HvColor::White, 1.0f));
    HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
    // A missing texture draws untextured and unblended.
    if (HvSurface* s = surfaces ? surfaces->AcquireSurface(HvString(texture), 2, 1) : nullptr) {
        set.AddState(device->GetState9(s, 4, 3, 1));
        const HvImageInfo info = HvImageInfo::Of(*s);
        const bool alpha = s->fullAlpha || s->oneBitAlpha ||
                           (!s->images.empty() && (s->images[0].properties.flags[0] || s->images[0].properties.flags[1]));
        if (alpha) {
            // One named factor is enough to take both from the image: a source of 0 with a
            // destination of 5 passes 0 and 5, and only 0 with 0 falls back to 2 and 3.
            const bool named = info.SourceBlend() != 0 || info.DestinationBlend() != 0;
            set.AddState(device->GetState0(0, named ? info.SourceBlend() : 2, named ? info.DestinationBlend() : 3));
        }
        surfaces->ReleaseSurface(s); // the state holds its own reference
    }
    set.AddState(device->GetState11(1, 3, 0, 0, 0));
    if (noCulling) set.AddState(device->GetState6(0));
}

HvRenderStateSet* OrlMakeTextureStates(const char* texture, bool noCulling)
{
    // The caller owns the set and deletes it.
    auto* set = new HvRenderStateSet;
    OrlAddTextureStates(*set, texture, noCulling);
    set->Push();
    set->Resolve();
    set->Pop();
    return set;
}

void OrlPrepareWorldDraw(HvRenderStateSet* states)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    IDirect3DDevice8* d3d = OrlDirect3DDevice();
    // A Direct3D device can only come from a published device, so this one test also covers the
    // use of device below.
    if (!d3d) return;
    HvRenderDevice::ReclaimStates();
    device->SetWorldMatrix(HvDeviceContext::Identity());
    d3d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    if (states) {
        HvCapturedStates captured(states);
        states->Apply();
    }
    const uint32_t record[4] = {0, 0, 0, 0};
    device->PrepareTextureStages(0, record, 0, 2);
}
