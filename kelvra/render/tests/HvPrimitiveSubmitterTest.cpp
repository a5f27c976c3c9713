/*
 * Checks HvPrimitiveSubmitter by the Direct3D calls it leaves in the log: what it binds for each
 * vertex type, and which draw it issues and books. Buffers owns a small vertex and index buffer
 * and builds meshes that borrow them; a test passes such a mesh to the device's submitter. The log
 * is cleared before a step, so an expected list is that step's complete sequence.
 */
#include "render/device/HvPrimitiveSubmitter.h"

#include "RenderTestDevice.h"

#include <gtest/gtest.h>

using rendertest::D3D8Device;

namespace {

// Meshes made here hold plain pointers, so this object must outlive them and has to be destroyed
// before the device.
struct Buffers {
    explicit Buffers(IDirect3DDevice8* device)
    {
        // Room for 8 vertices at 44 bytes, the widest stride tested, and below for 12 indices,
        // which is 4 triangles.
        device->CreateVertexBuffer(44 * 8, 0, 0, D3DPOOL_SYSTEMMEM, &vertices);
        device->CreateIndexBuffer(2 * 12, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &indices);
    }
    ~Buffers()
    {
        vertices->Release();
        indices->Release();
    }
    HvPrimitiveMesh Mesh(uint32_t type)
    {
        HvPrimitiveMesh m;
        m.vertexBuffer = vertices;
        m.indexBuffer = indices;
        m.fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
        m.vertexType = type;
        m.vertexCount = 8;
        m.triangleCount = 4;
        m.lineCount = 3;
        return m;
    }
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
};

} // namespace

TEST(HvPrimitiveSubmitter, BindsByVertexTypeAndNothingForTheOthers)
{
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    Buffers buffers(d->Device());
    const uint32_t vb = D3D8RecordingAccess::Id(buffers.vertices), ib = D3D8RecordingAccess::Id(buffers.indices);
    const struct {
        uint32_t type;
        // 0 means the type must bind nothing at all.
        uint32_t stride;
    } cases[] = {{0, 24}, {1, 32}, {2, 0}, {3, 0}, {4, 36}, {5, 44}};
    for (const auto& c : cases) {
        d.Log().Clear();
        d->Submitter()->BindMeshBuffers(buffers.Mesh(c.type));
        if (c.stride == 0) {
            EXPECT_EQ(d.Log().Size(), 0u) << c.type;
            continue;
        }
        ASSERT_EQ(d.Log().Size(), 3u) << c.type;
        EXPECT_EQ(d.Log().Calls()[0], (D3D8Call{"SetVertexShader", {D3DFVF_XYZ | D3DFVF_NORMAL}}));
        // The stride comes from the vertex type alone. The format is passed on as given and
        // describes 24 bytes even where the stride is 44.
        EXPECT_EQ(d.Log().Calls()[1], (D3D8Call{"SetStreamSource", {0, vb, c.stride}}));
        EXPECT_EQ(d.Log().Calls()[2], (D3D8Call{"SetIndices", {ib, 0}}));
    }

    d.Log().Clear();
    // The three bindings come first, then blending is turned off. A type without bindings skips
    // the two render states as well.
    d->Submitter()->BindMeshBuffersUnblended(buffers.Mesh(4));
    ASSERT_EQ(d.Log().Size(), 5u);
    EXPECT_EQ(d.Log().Calls()[3], (D3D8Call{"SetRenderState", {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE}}));
    EXPECT_EQ(d.Log().Calls()[4], (D3D8Call{"SetRenderState", {D3DRS_VERTEXBLEND, D3DVBF_DISABLE}}));
    d.Log().Clear();
    d->Submitter()->BindMeshBuffersUnblended(buffers.Mesh(2));
    EXPECT_EQ(d.Log().Size(), 0u);
}

TEST(HvPrimitiveSubmitter, EveryDrawCountsOneDrawCallInItsCategory)
{
    D3D8Device d;
    Buffers buffers(d->Device());
    HvPrimitiveSubmitter& s = *d->Submitter();
    const uint32_t ib = D3D8RecordingAccess::Id(buffers.indices);

    d.Log().Clear();
    s.DrawIndexedMesh(buffers.Mesh(4), 1); // a lit type binds no stream of its own here
    EXPECT_EQ(d.Log().Calls(), (std::vector<D3D8Call>{{"SetIndices", {ib, 0}},
                                                       {"DrawIndexedPrimitive", {D3DPT_TRIANGLELIST, 0, 8, 0, 4}}}));
    d.Log().Clear();
    s.DrawIndexedMesh(buffers.Mesh(1), 1);
    EXPECT_EQ(d.Log().Count("SetStreamSource"), 1u);
    EXPECT_EQ(d.Log().Of("SetStreamSource")[0].args[2], 32u);

    // DrawIndexed draws only the given range and binds nothing, so its buffers have to be bound
    // beforehand.
    HvPrimitiveMesh range = buffers.Mesh(0);
    range.minIndex = 2;
    range.rangeVertexCount = 5;
    range.startIndex = 3;
    range.rangePrimitiveCount = 1;
    d.Log().Clear();
    s.DrawIndexed(range, 2);
    EXPECT_EQ(d.Log().Calls(), (std::vector<D3D8Call>{{"DrawIndexedPrimitive", {D3DPT_TRIANGLELIST, 2, 5, 3, 1}}}));
    d.Log().Clear();
    s.DrawTriangles(buffers.Mesh(5), 3);
    s.DrawLines(buffers.Mesh(5), 3);
    const auto draws = d.Log().Of("DrawPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args, (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 0, 4}));
    EXPECT_EQ(draws[1].args, (std::vector<uint32_t>{D3DPT_LINELIST, 0, 3}));
    // DrawTriangles binds type 5 with a stride of 24, unlike the 44 of BindMeshBuffers.
    EXPECT_EQ(d.Log().Of("SetStreamSource")[0].args[2], 24u);

    // Sums up all draws since the device was made: two in category 1, one in 2 and two in 3.
    EXPECT_EQ(d->totals[HvRenderDevice::kDrawCalls], 5u);
    EXPECT_EQ(d->byCategory[HvRenderDevice::kDrawCalls][1], 2u);
    EXPECT_EQ(d->byCategory[HvRenderDevice::kDrawCalls][2], 1u);
    EXPECT_EQ(d->byCategory[HvRenderDevice::kDrawCalls][3], 2u);
    EXPECT_EQ(d->totals[HvRenderDevice::kVertices], 0u); // vertices are the callers' to book
}
