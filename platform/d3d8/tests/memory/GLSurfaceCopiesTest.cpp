// The OpenGL device keeps one copy of a surface's pixels where one does: GL's
// own for what it draws into, the CPU's for what the caller fills. Shown by
// the bytes this program's operator new hands out while a surface is made
// (every operator new of the program is counted here, on the test's thread).
#include "d3d8/GLDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local size_t tBytes = 0;

void* Allocate(size_t size)
{
    if (tCounting) tBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(size_t size, std::align_val_t align)
{
    if (tCounting) tBytes += size;
    const size_t a = size_t(align);
    const size_t rounded = size == 0 ? a : (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}

// The bytes the call allocates on this thread.
template <class F> size_t BytesOf(F&& call)
{
    tBytes = 0;
    tCounting = true;
    call();
    tCounting = false;
    return tBytes;
}

} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting) tBytes += size;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr UINT kSide = 1024;
constexpr size_t kSurfaceBytes = size_t(kSide) * kSide * 4;

class GLSurfaceCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        device_ = CreateGLDevice(32, 32, &error);
        ASSERT_NE(device_, nullptr) << "no OpenGL device: " << error;
    }
    void TearDown() override
    {
        if (device_) device_->Release();
    }
    IDirect3DDevice8* device_ = nullptr;
};

// What GL draws into (a render target, a render-target texture, the back and
// front buffers and the depth buffer a reset makes) takes no CPU copy when it
// is made; a managed texture, which the caller fills, holds its copy.
TEST_F(GLSurfaceCopiesTest, OnlyWhatTheCallerFillsHoldsACpuCopy)
{
    IDirect3DSurface8* target = nullptr;
    IDirect3DTexture8* targetTexture = nullptr;
    IDirect3DTexture8* managed = nullptr;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = kSide;
    params.BackBufferHeight = kSide;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    const struct {
        const char* what;
        size_t bytes;
        bool copy;
    } cases[] = {
        // First: a reset is refused while default-pool surfaces live.
        {"reset's back, front and depth buffers", BytesOf([&] { EXPECT_EQ(device_->Reset(&params), D3D_OK); }),
         false},
        {"render target", BytesOf([&] {
             EXPECT_EQ(device_->CreateRenderTarget(kSide, kSide, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target),
                       D3D_OK);
         }),
         false},
        {"render-target texture", BytesOf([&] {
             EXPECT_EQ(device_->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                              D3DPOOL_DEFAULT, &targetTexture),
                       D3D_OK);
         }),
         false},
        {"managed texture", BytesOf([&] {
             EXPECT_EQ(device_->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed),
                       D3D_OK);
         }),
         true},
    };
    for (const auto& c : cases) {
        if (c.copy) EXPECT_GE(c.bytes, kSurfaceBytes) << c.what;
        else EXPECT_LT(c.bytes, kSurfaceBytes / 4) << c.what;
    }
    for (IUnknown* made : {static_cast<IUnknown*>(target), static_cast<IUnknown*>(targetTexture),
                           static_cast<IUnknown*>(managed)})
        if (made) made->Release();
}

// A render target's copy comes with its first lock and holds what GL drew.
TEST_F(GLSurfaceCopiesTest, ARenderTargetLockReadsWhatWasDrawn)
{
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(64, 48, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(&back), D3D_OK);
    device_->GetDepthStencilSurface(&depth);
    ASSERT_EQ(device_->SetRenderTarget(target, nullptr), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
    const D3DRECT corner{60, 40, 64, 48};
    ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF405060u, 1.0f, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(locked.Pitch, 64 * 4);
    EXPECT_EQ(bytes[0], 0x30);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x10);
    const uint8_t* last = bytes + size_t(47) * 64 * 4 + 63 * 4;
    EXPECT_EQ(last[0], 0x60);
    EXPECT_EQ(last[1], 0x50);
    EXPECT_EQ(last[2], 0x40);
    EXPECT_EQ(target->UnlockRect(), D3D_OK);
    device_->SetRenderTarget(back, depth);
    back->Release();
    if (depth) depth->Release();
    target->Release();
}

} // namespace
