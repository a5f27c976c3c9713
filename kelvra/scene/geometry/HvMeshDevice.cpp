/*
 * Wraps the Direct3D 8 and render device calls that geometry nodes and mesh parts need. Each call
 * looks up the current device afresh, so without one the creators return null and the rest do
 * nothing. A buffer must be filled with the same dynamic flag it was created with, since that flag
 * picks pool, usage and lock mode together. Booking pairs Book with Unbook through the caller's
 * counter, where 4 stands for not booked.
 */
#include "scene/geometry/HvMeshDevice.h"

#include <cstring>

#include "foundation/HvLog.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/nodes/HvGraphNode.h"

namespace hvmesh {

IDirect3DDevice8* Device()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    return device && device->Context() ? device->Context()->device : nullptr;
}

namespace {

// Dynamic usage goes with the default pool because Direct3D 8 does not allow it in the managed
// one.
DWORD Usage(bool dynamic) { return dynamic ? D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC : D3DUSAGE_WRITEONLY; }
D3DPOOL Pool(bool dynamic) { return dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED; }

template <class Buffer>
bool FillBuffer(Buffer* buffer, bool dynamic, const void* data, uint32_t bytes)
{
    if (!buffer) return false;
    // Nothing to copy counts as success and avoids a lock, but a null buffer has already failed
    // above.
    if (bytes == 0) return true;
    BYTE* target = nullptr;
    // Discard lets the driver hand out new memory instead of waiting for a draw in progress. The
    // old contents are lost, so callers pass the whole buffer's data.
    if (FAILED(buffer->Lock(0, 0, &target, dynamic ? D3DLOCK_DISCARD : 0)) || !target) return false;
    std::memcpy(target, data, bytes);
    buffer->Unlock();
    return true;
}

} // namespace

IDirect3DVertexBuffer8* CreateVertices(uint32_t bytes, bool dynamic, DWORD fvf)
{
    IDirect3DDevice8* device = Device();
    IDirect3DVertexBuffer8* buffer = nullptr;
    if (!device || bytes == 0) return nullptr;
    if (FAILED(device->CreateVertexBuffer(bytes, Usage(dynamic), fvf, Pool(dynamic), &buffer)) || !buffer) {
        HvLog::Line("HvMeshDevice: a vertex buffer of ", bytes, " bytes cannot be created");
        return nullptr;
    }
    return buffer;
}

IDirect3DIndexBuffer8* CreateIndices(uint32_t bytes, bool dynamic)
{
    IDirect3DDevice8* device = Device();
    IDirect3DIndexBuffer8* buffer = nullptr;
    if (!device || bytes == 0) return nullptr;
    if (FAILED(device->CreateIndexBuffer(bytes, Usage(dynamic), D3DFMT_INDEX16, Pool(dynamic), &buffer)) ||
        !buffer) {
        HvLog::Line("HvMeshDevice: an index buffer of ", bytes, " bytes cannot be created");
        return nullptr;
    }
    return buffer;
}

bool Fill(IDirect3DVertexBuffer8* buffer, bool dynamic, const void* data, uint32_t bytes)
{
    return FillBuffer(buffer, dynamic, data, bytes);
}

bool Fill(IDirect3DIndexBuffer8* buffer, bool dynamic, const void* data, uint32_t bytes)
{
    return FillBuffer(buffer, dynamic, data, bytes);
}

void Count(Tally tally, int32_t counter)
{
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->AddStatisticTo(tally, uint32_t(counter), 1);
}

void Book(int32_t& statCounter, uint32_t statAmount, int32_t counter)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    // Nothing booked yet (no device side made) leaves the counter free for
    // the draw that makes it.
    if (statCounter != 4 || !device || statAmount == 0) return;
    // Remembers which counter was charged, so Unbook can credit the same one. Later draws under
    // other counters change nothing.
    statCounter = counter;
    device->AddCounter(uint32_t(counter), statAmount);
}

// statAmount must still be the amount that was booked. Resetting the counter to 4 makes a second
// call harmless.
void Unbook(int32_t& statCounter, uint32_t statAmount)
{
    if (statCounter == 4) return;
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->SubtractCounter(uint32_t(statCounter), statAmount);
    statCounter = 4;
}

void SetWorldMatrix(const float (&matrix)[16])
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    D3DMATRIX m;
    // The flat array is read row by row, so element 13 lands in m[3][1].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = matrix[r * 4 + c];
    device->SetWorldMatrix(m);
}

HvRenderStateSetBase* RendererSet(HvRenderStateSet* set)
{
    // Under another binding the set is not the renderer's, so callers get null instead.
    if (!set || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return nullptr;
    return set;
}

void Apply(HvRenderStateSet* set)
{
    if (HvRenderStateSetBase* s = RendererSet(set)) s->Apply();
}

// Two nulls match, while a null and a real set do not.
bool SameStates(const HvRenderStateSetBase* a, HvRenderStateSet* b)
{
    if (a == RendererSet(b)) return true;
    const HvRenderStateSetBase* other = RendererSet(b);
    return a && other && a->Equals(*other);
}

} // namespace hvmesh
