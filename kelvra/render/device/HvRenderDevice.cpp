/*
 * Ties the render-state cache, the state back ends, the texture combiner and the draw submitter
 * into one device object, reached through a module-wide pointer. State objects come from the
 * cache; the render-state setters first take back lent states, then pass their values to a back
 * end or the combiner, and skip that step while the object does not exist. A batch draw books its
 * counts, lets the combiner set up the batch, then has the submitter draw through DrawPasses.
 * Statistics add up in totals and per category until ResetStatistics clears them.
 */
#include "render/device/HvRenderDevice.h"

#include "render/device/HvTextOutput.h"

#include "render/device/HvDeviceSceneParts.h"
#include "render/states/HvRenderStateInterface.h"
#include "render/surfaces/HvSurface.h"
#include "render/states/HvRenderStateSlots.h"
#include "render/states/HvTextureCombiner.h"

#include "foundation/HvLog.h"

#include <cstring>

namespace {

HvRenderDevice* gDevice = nullptr;

} // namespace

HvRenderDevice::HvRenderDevice()
    : context_(std::make_unique<HvDeviceContext>()), submitter_(std::make_unique<HvPrimitiveSubmitter>()),
      cache_(std::make_unique<HvRenderStateCache>())
{
    // The light manager and model cache are made only if the scene parts are installed by now;
    // installing them later does not fill these two members for a device that already exists.
    if (const HvDeviceSceneParts* parts = HvDeviceSceneParts::Installed()) {
        lightMgr_ = parts->MakeLightMgr();
        modelCache_ = parts->MakeModelCache();
    }
    // A plain back pointer for the draw-call statistics. It cannot outlive its target, since this
    // device owns the submitter and destroys it first.
    submitter_->SetOwner(this);
}

HvRenderDevice::~HvRenderDevice()
{
    context_.reset();
    lightMgr_.reset();
    modelCache_.reset();
    submitter_.reset();
    stateBackEnd_.reset();
    // The cached states give their surfaces back while the surface manager
    // and the texture memory still know them.
    cache_.reset();
    combiner_.reset();
    fogBackEnd_.reset();
    surfaceManager_.reset();
    // Cleared last, so that code run by the destructors above still finds this device through Get.
    // The comparison leaves another device alone if that one has been published in the meantime.
    if (gDevice == this) gDevice = nullptr;
}

// Empties the cache by replacing it. The new cache is built before the assignment destroys the old
// one, and cache_ is non-null again afterwards, which the GetState methods need because they use
// it without a check.
void HvRenderDevice::ShutdownStateCache()
{
    cache_ = std::make_unique<HvRenderStateCache>();
}

HvRenderDevice* HvRenderDevice::Get()
{
    return gDevice;
}

namespace {

// A handful of classes at most: a fixed table that allocates nothing.
constexpr size_t kMaxReleaseHooks = 16;
HvRenderDevice::ReleaseHook gReleaseHooks[kMaxReleaseHooks] = {};
size_t gReleaseHookCount = 0;

} // namespace

// Adding the same hook twice keeps one entry, so a class may register each time it is set up
// without being run twice. A null hook is ignored, and when the table is full the hook is logged
// and dropped.
void HvRenderDevice::AddReleaseHook(ReleaseHook hook)
{
    if (!hook) return;
    for (size_t i = 0; i < gReleaseHookCount; ++i)
        if (gReleaseHooks[i] == hook) return;
    if (gReleaseHookCount == kMaxReleaseHooks) {
        HvLog::Line("HvRenderDevice: no room for another release hook");
        return;
    }
    gReleaseHooks[gReleaseHookCount++] = hook;
}

// Hooks run in the order they were added. The count is read again on each turn, so a hook added by
// a running hook is called in this same pass. The table is kept, and the next call runs them all
// again.
void HvRenderDevice::RunReleaseHooks()
{
    for (size_t i = 0; i < gReleaseHookCount; ++i) gReleaseHooks[i]();
}

namespace {
HvRenderDevice::PutBackHook gLentStates = nullptr;
}

// There is one slot: lending again replaces the earlier put-back without running it, and null ends
// the loan without a put-back. Otherwise the loan lasts until the next ReclaimStates, which the
// render-state setters and the binding draws call before they touch the device.
void HvRenderDevice::LendStates(PutBackHook putBack) { gLentStates = putBack; }

void HvRenderDevice::ReclaimStates()
{
    // Cleared first: the put-back draws nothing and may not lend again.
    if (PutBackHook putBack = gLentStates) {
        gLentStates = nullptr;
        putBack();
    }
}

bool HvRenderDevice::StatesLent() { return gLentStates != nullptr; }

void HvRenderDevice::Publish(HvRenderDevice* device)
{
    // Set before BindStateSets, so that the binding can already reach the device through Get.
    // Publishing null withdraws the device and binds nothing.
    gDevice = device;
    // The scene nodes reach render-state sets through the renderer's binding
    // from the moment a device exists.
    if (device)
        if (const HvDeviceSceneParts* parts = HvDeviceSceneParts::Installed()) parts->BindStateSets();
}

// GetState0 to GetState12 only ask the cache for a state with these values; nothing reaches
// Direct3D until a setter is called. A state obtained here is given up through ReleaseState.
HvBlendState* HvRenderDevice::GetState0(uint32_t mode, uint32_t source, uint32_t destination)
{
    return cache_->GetBlend(mode, source, destination);
}

HvAlphaTestState* HvRenderDevice::GetState1(uint32_t mode, uint32_t function, uint8_t reference)
{
    return cache_->GetAlphaTest(mode, function, reference);
}

HvFirstTextureState* HvRenderDevice::GetState2(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                               uint32_t transform)
{
    return cache_->GetFirstTexture(surface, addressing, filter, transform);
}

HvSecondTextureState* HvRenderDevice::GetState3(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                                uint32_t transform)
{
    return cache_->GetSecondTexture(surface, addressing, filter, transform);
}

HvFogState* HvRenderDevice::GetState4(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start,
                                      float end, float density)
{
    return cache_->GetFog(mode, red, green, blue, start, end, density);
}

HvFillModeState* HvRenderDevice::GetState5(uint32_t fillMode)
{
    return cache_->GetFillMode(fillMode);
}

HvCullState* HvRenderDevice::GetState6(uint32_t cullMode)
{
    return cache_->GetCull(cullMode);
}

HvMaterialState* HvRenderDevice::GetState7(const HvMaterial& material)
{
    return cache_->GetMaterial(material);
}

HvTextureLayersState* HvRenderDevice::GetState8(uint32_t count, HvSurface* const* surfaces, const uint32_t* modes,
                                                const uint32_t* addressing, const uint32_t* filters,
                                                const uint32_t* transforms)
{
    return cache_->GetTextureLayers(count, surfaces, modes, addressing, filters, transforms);
}

HvBaseTextureState* HvRenderDevice::GetState9(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2)
{
    return cache_->GetBaseTexture(surface, w0, w1, w2);
}

HvTintState* HvRenderDevice::GetState10(uint32_t mode, const HvColor& color, float scale)
{
    return cache_->GetTint(mode, color, scale);
}

HvDepthState* HvRenderDevice::GetState11(uint32_t depthTest, uint32_t function, uint32_t depthWrite,
                                         uint32_t biasMode, uint32_t bias)
{
    return cache_->GetDepth(depthTest, function, depthWrite, biasMode, bias);
}

HvEnvironmentTextureState* HvRenderDevice::GetState12(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2)
{
    return cache_->GetEnvironmentTexture(surface, w0, w1, w2);
}

void HvRenderDevice::ReleaseState(HvRenderState* state)
{
    // The combiner reads a layers state's arrays in place: a state going away
    // must not leave it reading them at the next batch.
    if (state && state->kind == HvRenderState::kTextureLayers && combiner_ &&
        combiner_->extra.surfaces == static_cast<const HvTextureLayersState*>(state)->surfaces.data())
        combiner_->SetTextureLayers(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Comes after the test above, which still reads the state's kind and its surface array. The
    // slots are told as well, so that the current set does not go on referring to the state.
    cache_->Remove(state);
    HvRenderStateSlots::Current().Forget(state);
}

bool HvRenderDevice::BeginFrame()
{
    ++frameCount;
    return true;
}

bool HvRenderDevice::EndFrame(const HvScreenRect*, bool)
{
    // The counts are drawn before they are cleared. While the page is hidden neither happens, so
    // the totals run on over several frames until the statistics are shown or ResetStatistics is
    // called.
    if (statisticsVisible) {
        DrawStatistics();
        ResetStatistics();
    }
    return true;
}

void HvRenderDevice::ResetStatistics()
{
    std::memset(totals, 0, sizeof totals);
    std::memset(byCategory, 0, sizeof byCategory);
}

void HvRenderDevice::ToggleStatisticsPage(uint32_t page)
{
    if (page >= kPageCount) return;
    pageFlags[page] = !pageFlags[page];
    // The bit is not always 1 shifted by the page number: page 5 has 64 and page 6 has 32. With
    // pages 0, 2 and 5 on, the mask is 1 + 4 + 64 = 69. It is rebuilt from the flags on each
    // toggle, so the two cannot drift apart.
    static constexpr uint32_t kBits[kPageCount] = {1, 2, 4, 8, 16, 64, 32, 128};
    pageMask = 0;
    for (uint32_t k = 0; k < kPageCount; ++k)
        if (pageFlags[k]) pageMask |= kBits[k];
}

void HvRenderDevice::AddTextureMemory(uint32_t category, uint32_t bytes)
{
    if (category < kCategoryCount) textureMemory[category] += bytes;
}

// The counters are unsigned, so a caller must take away just what it added, under the same
// category; subtracting more would wrap to a huge value. A category out of range is ignored both
// when adding and when subtracting, which keeps such pairs balanced.
void HvRenderDevice::SubtractTextureMemory(uint32_t category, uint32_t bytes)
{
    if (category < kCategoryCount) textureMemory[category] -= bytes;
}

uint32_t HvRenderDevice::GetTextureMemory(uint32_t category) const
{
    return category < kCategoryCount ? textureMemory[category] : 0;
}

void HvRenderDevice::AddCounter(uint32_t category, uint32_t bytes)
{
    if (category < kCategoryCount) geometryMemory[category] += bytes;
}

void HvRenderDevice::SubtractCounter(uint32_t category, uint32_t bytes)
{
    if (category < kCategoryCount) geometryMemory[category] -= bytes;
}

// Books under the category of the batch prepared last, as PrepareBatch stores it in
// currentCategory.
void HvRenderDevice::AddStatistic(uint32_t statistic, uint32_t amount)
{
    AddStatisticTo(statistic, currentCategory, amount);
}

// An unknown statistic is dropped. An unknown category still counts in the total, so the category
// columns may sum to less than the total.
void HvRenderDevice::AddStatisticTo(uint32_t statistic, uint32_t category, uint32_t amount)
{
    if (statistic >= kStatisticCount) return;
    totals[statistic] += amount;
    if (category < kCategoryCount) byCategory[statistic][category] += amount;
}

// Gives way to an earlier ForceFillMode: once fillLocked is set, the request is dropped and not
// remembered. SetFillModeState itself does not test the lock.
void HvRenderDevice::SetFillMode(uint32_t mode)
{
    if (!fillLocked) SetFillModeState(mode);
}

void HvRenderDevice::ForceFillMode(uint32_t mode)
{
    fillLocked = true;
    SetFillModeState(mode);
}

void HvRenderDevice::SetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                            float density)
{
    if (!fogLocked) SetFogState(mode, red, green, blue, start, end, density);
}

// Locks first, then sets through SetFogState, which ignores the lock. A second ForceFog therefore
// still changes the fog, while SetFog no longer does.
void HvRenderDevice::ForceFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                              float density)
{
    fogLocked = true;
    SetFogState(mode, red, green, blue, start, end, density);
}

// --- owned objects and setters ---

HvSurfaceMgr* HvRenderDevice::GetSurfaceMgr()
{
    return surfaceManager_.get();
}

// A null surface counts as ready, as there is nothing to prepare. A real surface fails while no
// combiner exists.
bool HvRenderDevice::PrepareSurface(HvSurface* surface)
{
    if (!surface) return true;
    return combiner_ ? combiner_->PrepareSurface(surface) : false;
}

void HvRenderDevice::ForgetSurface(HvSurface* surface)
{
    if (combiner_) combiner_->ReleaseSurface(surface);
}

void HvRenderDevice::SetBlendState(uint32_t mode, uint32_t source, uint32_t destination)
{
    ReclaimStates();
    // Remembered even without a back end, so that RestoreBlending can set the same blend again
    // after other code has changed it on the back end.
    blend_[0] = mode;
    blend_[1] = source;
    blend_[2] = destination;
    if (stateBackEnd_) stateBackEnd_->SetBlend(mode, source, destination);
}

// False without a combiner, so a loop that goes on while this is true ends after its first pass.
bool HvRenderDevice::NextPass()
{
    return combiner_ && combiner_->NextPass();
}

// Writes the values of the last SetBlendState straight to the back end. It does not call
// ReclaimStates, so lent states stay lent.
void HvRenderDevice::RestoreBlending()
{
    if (stateBackEnd_) stateBackEnd_->SetBlend(blend_[0], blend_[1], blend_[2]);
}

void HvRenderDevice::SetAlphaTestState(uint32_t mode, uint32_t function, uint8_t reference)
{
    ReclaimStates();
    if (stateBackEnd_) stateBackEnd_->SetAlphaTest(mode, function, reference);
}

void HvRenderDevice::SetFirstTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                          uint32_t transform)
{
    ReclaimStates();
    // The combiner takes the transform as a signed number, so 0xFFFFFFFF arrives there as -1.
    if (combiner_) combiner_->SetFirstTexture(surface, addressing, filter, int32_t(transform));
}

void HvRenderDevice::SetSecondTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                           uint32_t transform)
{
    ReclaimStates();
    if (combiner_) combiner_->SetSecondTexture(surface, addressing, filter, int32_t(transform));
}

void HvRenderDevice::SetFillModeState(uint32_t fillMode)
{
    ReclaimStates();
    if (stateBackEnd_) stateBackEnd_->SetFillMode(fillMode);
}

void HvRenderDevice::SetCullState(uint32_t cullMode)
{
    ReclaimStates();
    if (stateBackEnd_) stateBackEnd_->SetCullMode(cullMode);
}

void HvRenderDevice::SetFogState(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                                 float density)
{
    ReclaimStates();
    if (fogBackEnd_) fogBackEnd_->SetFog(mode, red, green, blue, start, end, density);
}

// The material goes to two places: the back end and the combiner. Each is tested on its own, so
// one gets it even while the other does not exist.
void HvRenderDevice::SetMaterialState(const HvMaterial& material)
{
    ReclaimStates();
    if (stateBackEnd_) stateBackEnd_->SetMaterial(material);
    if (combiner_) combiner_->SetMaterial(&material);
}

void HvRenderDevice::SetTextureLayersState(const HvTextureLayersState* layers)
{
    ReclaimStates();
    if (!combiner_) return;
    if (!layers || layers->LayerCount() == 0) {
        combiner_->SetTextureLayers(0, nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The combiner gets pointers into the state's own arrays, not copies. While the layers are
    // set, the state must stay alive and its arrays must not be resized; ReleaseState detaches
    // them when the state goes away.
    combiner_->SetTextureLayers(layers->LayerCount(), layers->surfaces.data(), layers->modes.data(),
                                layers->addressing.data(), layers->filters.data(), layers->transforms.data());
}

void HvRenderDevice::SetBaseTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter)
{
    ReclaimStates();
    if (combiner_) combiner_->SetBaseTexture(surface, addressing, filter);
}

void HvRenderDevice::SetTintState(uint32_t mode, const HvColor& color, float scale)
{
    ReclaimStates();
    if (combiner_) combiner_->SetTint(mode, color, scale);
}

void HvRenderDevice::SetDepthState(uint32_t depthTest, uint32_t function, uint32_t depthWrite, uint32_t biasMode,
                                   uint32_t bias)
{
    ReclaimStates();
    // Unlike fill mode and fog, the lock is tested in the setter itself, so depth values from a
    // cached state are held back as well. Lent states are still reclaimed.
    if (!depthLocked && stateBackEnd_) stateBackEnd_->SetDepth(depthTest, function, depthWrite, biasMode, bias);
}

void HvRenderDevice::SetEnvironmentTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter)
{
    ReclaimStates();
    if (combiner_) combiner_->SetEnvironmentTexture(surface, addressing, filter);
}

bool HvRenderDevice::SupportsRangeFog() const
{
    return fogBackEnd_ && fogBackEnd_->SupportsRangeFog();
}

// Claims no message: it clears the handled flag, if the caller passed one, and returns true. The
// result argument is left unwritten.
bool HvRenderDevice::HandleWindowMessage(bool* handled, LRESULT*, HWND, UINT, WPARAM, LPARAM)
{
    if (handled) *handled = false;
    return true;
}

void HvRenderDevice::GetFog(uint32_t& mode, uint32_t& red, uint32_t& green, uint32_t& blue, float& start,
                            float& end, float& density) const
{
    // Without a fog back end the arguments keep the caller's values, so the caller should
    // initialise them before the call.
    if (!fogBackEnd_) return;
    mode = fogBackEnd_->mode;
    red = fogBackEnd_->red;
    green = fogBackEnd_->green;
    blue = fogBackEnd_->blue;
    start = fogBackEnd_->start;
    end = fogBackEnd_->end;
    density = fogBackEnd_->density;
}

// --- camera frame and transforms ---

void HvRenderDevice::SetCameraFrame(const float* position, const float* lookAt, const float* forward,
                                    const float* up, float left, float right, float top, float bottom, float nearZ,
                                    float farZ, const HvScreenRect& viewport)
{
    HvDeviceContext& c = *context_;
    // The four vectors are kept as pointers, not copied. The caller's arrays must live as long as
    // anyone may read the frame back, and later changes to them show through GetCameraFrame and
    // GetContextParams.
    c.position = position;
    c.lookAt = lookAt;
    c.forward = forward;
    c.up = up;
    c.left = left;
    c.right = right;
    c.top = top;
    c.bottom = bottom;
    c.nearZ = nearZ;
    c.farZ = farZ;
    c.viewport = viewport;
    // Whole pixels, cut toward zero; a negative edge or size gives 0, not a
    // wrapped unsigned value.
    auto whole = [](float v) { return v > 0.0f && v < 4294967040.0f ? DWORD(v) : DWORD(0); };
    // Width and height are cut from the difference, not taken between the cut edges: minX 10.6 and
    // maxX 650.4 give X 10 and Width 639 (from 639.8), not 640. The upper bound in the helper
    // keeps the value within 32 bits, and a NaN fails both comparisons and gives 0.
    c.hardwareViewport.X = whole(viewport.minX);
    c.hardwareViewport.Y = whole(viewport.minY);
    c.hardwareViewport.Width = whole(viewport.maxX - viewport.minX);
    c.hardwareViewport.Height = whole(viewport.maxY - viewport.minY);
    c.hardwareViewport.MinZ = 0.0f;
    c.hardwareViewport.MaxZ = 1.0f;
    if (c.device) c.device->SetViewport(&c.hardwareViewport);
    // Fog gets the same near and far distances, so it follows each change of the camera's depth
    // range.
    if (fogBackEnd_) fogBackEnd_->SetRange(nearZ, farZ);
}

void HvRenderDevice::GetCameraFrame(const float*& position, const float*& lookAt, const float*& forward,
                                    const float*& up, float& left, float& right, float& top, float& bottom,
                                    float& nearZ, float& farZ, HvScreenRect& viewport) const
{
    const HvDeviceContext& c = *context_;
    position = c.position;
    lookAt = c.lookAt;
    forward = c.forward;
    up = c.up;
    left = c.left;
    right = c.right;
    top = c.top;
    bottom = c.bottom;
    nearZ = c.nearZ;
    farZ = c.farZ;
    viewport = c.viewport;
}

// The rectangle comes out as minX, maxX, minY, maxY, so both horizontal edges come before the
// vertical ones. The numbers are left, right, top, bottom, near and far, and the vectors are the
// stored pointers themselves.
void HvRenderDevice::GetContextParams(const float* vectors[4], float numbers[6], float rect[4]) const
{
    const HvDeviceContext& c = *context_;
    vectors[0] = c.position;
    vectors[1] = c.lookAt;
    vectors[2] = c.forward;
    vectors[3] = c.up;
    const float values[6] = {c.left, c.right, c.top, c.bottom, c.nearZ, c.farZ};
    for (int i = 0; i < 6; ++i) numbers[i] = values[i];
    rect[0] = c.viewport.minX;
    rect[1] = c.viewport.maxX;
    rect[2] = c.viewport.minY;
    rect[3] = c.viewport.maxY;
}

// The matrix goes straight to Direct3D and is not kept here, so a call made while the context has
// no device has no later effect. The projection and world setters work the same way.
void HvRenderDevice::SetViewMatrix(D3DMATRIX matrix)
{
    if (context_->device) context_->device->SetTransform(D3DTS_VIEW, &matrix);
}

void HvRenderDevice::SetProjectionMatrix(D3DMATRIX matrix)
{
    if (context_->device) context_->device->SetTransform(D3DTS_PROJECTION, &matrix);
}

void HvRenderDevice::SetWorldMatrix(const D3DMATRIX& matrix)
{
    if (context_->device) context_->device->SetTransform(D3DTS_WORLD, &matrix);
}

// --- batches ---

void HvRenderDevice::PrepareBatch(uint32_t, const void*, uint32_t lightingMode, uint32_t category)
{
    // Stored before the combiner runs, so that anything booked through AddStatistic during the
    // set-up already falls under this batch's category.
    currentCategory = category;
    if (combiner_) combiner_->SetupBatch(lightingMode);
}

void HvRenderDevice::PrepareTextureStages(uint32_t count, const uint32_t record[4], uint32_t lightingMode,
                                          uint32_t performanceType)
{
    // The performance type also serves as the statistics category of the batch.
    currentPerformanceType = performanceType;
    PrepareBatch(count, record, lightingMode, performanceType);
}

// Primitives and vertices are booked once per batch, while the submitter books a draw call each
// time it draws. A mesh of 100 triangles and 60 vertices drawn in two passes adds 100, 60 and 2.
void HvRenderDevice::BeginBatchDraw(const HvPrimitiveMesh& mesh, uint32_t counter, uint32_t primitives,
                                    uint32_t vertices, uint32_t category)
{
    AddStatisticTo(counter, category, primitives);
    AddStatisticTo(kVertices, category, vertices);
    PrepareBatch(0, &mesh, mesh.lightingMode, category);
}

void HvRenderDevice::DrawBatch1(const HvPrimitiveMesh& mesh, uint32_t category)
{
    BeginBatchDraw(mesh, kIndexedTriangles, mesh.triangleCount, mesh.vertexCount, category);
    // DrawIndexedMesh sets the index buffer at each call, and the stream too for vertex types 0
    // and 1. Types 4 and 5 draw from the stream already bound, so theirs must be bound beforehand.
    DrawPasses([&] { submitter_->DrawIndexedMesh(mesh, category); });
}

void HvRenderDevice::DrawBatch2(const HvPrimitiveMesh& mesh, uint32_t category)
{
    BeginBatchDraw(mesh, kColoredTriangles, mesh.triangleCount, mesh.triangleCount, category);
    DrawPasses([&] { submitter_->DrawTriangles(mesh, category); });
}

void HvRenderDevice::DrawBatch3(const HvPrimitiveMesh& mesh, uint32_t category)
{
    BeginBatchDraw(mesh, kIndexedTriangles, mesh.triangleCount, mesh.triangleCount, category);
    DrawPasses([&] { submitter_->DrawTriangles(mesh, category); });
}

void HvRenderDevice::DrawBatch4(const HvPrimitiveMesh& mesh, uint32_t category)
{
    BeginBatchDraw(mesh, kTwoStreamTriangles, mesh.triangleCount, mesh.vertexCount, category);
    // Bound once ahead of the passes, because DrawIndexed only draws. The passes must leave the
    // stream and indices alone.
    submitter_->BindMeshBuffersUnblended(mesh);
    HvPrimitiveMesh range = mesh;
    // The copy is widened to the whole mesh, so range values the caller left in the mesh have no
    // effect here.
    range.minIndex = 0;
    range.rangeVertexCount = mesh.vertexCount;
    range.startIndex = 0;
    range.rangePrimitiveCount = mesh.triangleCount;
    DrawPasses([&] { submitter_->DrawIndexed(range, category); });
}

void HvRenderDevice::DrawBatch5(const HvPrimitiveMesh& mesh, uint32_t category)
{
    BeginBatchDraw(mesh, kLines, mesh.lineCount, mesh.vertexCount, category);
    DrawPasses([&] { submitter_->DrawLines(mesh, category); });
}

void HvRenderDevice::DrawText(int32_t x, int32_t y, const HvColor& colour, const std::u16string& text)
{
    // Text goes to the text output directly: no batch is prepared and no statistic is booked here.
    HvTextOutput::Draw(float(x), float(y), colour, text);
}
