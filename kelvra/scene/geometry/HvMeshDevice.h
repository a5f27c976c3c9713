// The device side the mesh parts and geometry nodes share: their Direct3D 8
// buffers (dynamic ones write-only in the default pool and filled with
// discard locks, the others write-only in the managed pool), the draw
// tallies, the world matrix and the render-state sets as the renderer holds
// them. Internal to the scene nodes.
#pragma once

#include <cstdint>

#include "d3d8/d3d8.h"

class HvRenderStateSet;
class HvRenderStateSetBase;

namespace hvmesh {

// The published render device's Direct3D device, or null.
IDirect3DDevice8* Device();

// Null (logged) when the device refuses or bytes is 0.
IDirect3DVertexBuffer8* CreateVertices(uint32_t bytes, bool dynamic, DWORD fvf);
IDirect3DIndexBuffer8* CreateIndices(uint32_t bytes, bool dynamic);
// Copies bytes into the whole buffer; false when it cannot be locked.
bool Fill(IDirect3DVertexBuffer8* buffer, bool dynamic, const void* data, uint32_t bytes);
bool Fill(IDirect3DIndexBuffer8* buffer, bool dynamic, const void* data, uint32_t bytes);

template <class Buffer>
void Release(Buffer*& buffer)
{
    if (buffer) buffer->Release();
    buffer = nullptr;
}

// The frame tallies of the scene-node drawing.
enum Tally : uint32_t { kModelsDrawn = 0, kMeshesDrawn = 1, kModelsCulled = 2, kMeshesCulled = 3 };
// One more of a tally, overall and for the statistics counter.
void Count(Tally tally, int32_t counter);

// The memory a node books with the device: added on the first draw under
// the draw's counter, taken back when its buffers go.
void Book(int32_t& statCounter, uint32_t statAmount, int32_t counter);
void Unbook(int32_t& statCounter, uint32_t statAmount);

void SetWorldMatrix(const float (&matrix)[16]);

// The renderer's own set, or null while another binding (a test stand-in)
// makes the sets.
HvRenderStateSetBase* RendererSet(HvRenderStateSet* set);
void Apply(HvRenderStateSet* set);
// Two sets holding the same state in every slot; identical pointers match.
bool SameStates(const HvRenderStateSetBase* a, HvRenderStateSet* b);

} // namespace hvmesh
