/*
 * Issues Direct3D 8 draws for engine meshes and books one draw call for each. A draw either binds
 * its own stream or, for DrawIndexed, relies on buffers bound by an earlier BindMeshBuffers call.
 * Paths that bind first call ReclaimStates, so that states lent to other code are put back before
 * the device is touched.
 */
#include "render/device/HvPrimitiveSubmitter.h"

#include "render/device/HvRenderDevice.h"

// Type 0 is 12 bytes of position, 4 of colour and 8 of texture coordinates, 24 in all; a second
// set makes 32, a normal instead makes 36. Bind takes 0 as a refusal.
UINT HvPrimitiveSubmitter::StrideOf(uint32_t vertexType)
{
    switch (vertexType) {
    case 0: return 24;
    case 1: return 32;
    case 4: return 36;
    case 5: return 44;
    default: return 0;
    }
}

// On false the device keeps whatever stream, indices and vertex format were bound before.
bool HvPrimitiveSubmitter::Bind(const HvPrimitiveMesh& mesh)
{
    HvRenderDevice::ReclaimStates();
    const UINT stride = StrideOf(mesh.vertexType);
    if (stride == 0 || !device_) return false;
    device_->SetVertexShader(mesh.fvf);
    device_->SetStreamSource(0, mesh.vertexBuffer, stride);
    device_->SetIndices(mesh.indexBuffer, 0);
    return true;
}

void HvPrimitiveSubmitter::BindMeshBuffers(const HvPrimitiveMesh& mesh)
{
    Bind(mesh);
}

void HvPrimitiveSubmitter::BindMeshBuffersUnblended(const HvPrimitiveMesh& mesh)
{
    if (!Bind(mesh)) return;
    // Render states persist between draws, so blending left on by an earlier draw would otherwise
    // apply to this mesh too.
    device_->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

void HvPrimitiveSubmitter::Count(uint32_t category)
{
    if (owner_) owner_->AddStatisticTo(HvRenderDevice::kDrawCalls, category, 1);
}

// Binds nothing: the range must lie inside the buffers bound last.
void HvPrimitiveSubmitter::DrawIndexed(const HvPrimitiveMesh& range, uint32_t category)
{
    if (device_)
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.minIndex, range.rangeVertexCount, range.startIndex,
                                      range.rangePrimitiveCount);
    Count(category);
}

void HvPrimitiveSubmitter::DrawIndexedMesh(const HvPrimitiveMesh& mesh, uint32_t category)
{
    HvRenderDevice::ReclaimStates();
    if (device_) {
        // Only the two unlit vertex types bind their stream here; the others
        // draw with what is bound.
        if (mesh.vertexType == 0 || mesh.vertexType == 1) {
            device_->SetVertexShader(mesh.fvf);
            device_->SetStreamSource(0, mesh.vertexBuffer, StrideOf(mesh.vertexType));
        }
        device_->SetIndices(mesh.indexBuffer, 0);
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, mesh.vertexCount, 0, mesh.triangleCount);
    }
    Count(category);
}

// The count is in primitives, not vertices: 2 triangles read 6 vertices (144 bytes), 2 lines read
// 4.
void HvPrimitiveSubmitter::DrawList(const HvPrimitiveMesh& mesh, D3DPRIMITIVETYPE type, UINT count,
                                    uint32_t category)
{
    HvRenderDevice::ReclaimStates();
    if (device_) {
        device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device_->SetStreamSource(0, mesh.vertexBuffer, 24);
        device_->DrawPrimitive(type, 0, count);
    }
    Count(category);
}

void HvPrimitiveSubmitter::DrawTriangles(const HvPrimitiveMesh& mesh, uint32_t category)
{
    DrawList(mesh, D3DPT_TRIANGLELIST, mesh.triangleCount, category);
}

void HvPrimitiveSubmitter::DrawLines(const HvPrimitiveMesh& mesh, uint32_t category)
{
    DrawList(mesh, D3DPT_LINELIST, mesh.lineCount, category);
}
