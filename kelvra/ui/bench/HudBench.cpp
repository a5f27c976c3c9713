// The HUD's frame, run by hand (kelvra_ui_bench --benchmark_filter=Hud): the
// weapon panel updated for its soldier and drawn with the action ring, on
// the recording device, against the same meshes drawn through the render
// device directly (goal: within 1.5x, no allocation per frame once warm;
// the recording device itself allocates for every call it logs, in both).
// Each benchmark checks that its draws reached the device.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudItem.h"
#include "ui/hud/HudQuads.h"
#include "ui/hud/HudWeaponPanel.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
} // namespace

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// The replaced operator new allocates with malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct HudScene {
    rendertest::D3D8Device device;
    HvCamera view;
    SimHuman soldier{HvString("bench")};
    HudWeaponPanel panel;
    HudItem ring;
    HudScene()
    {
        HvRendererStateSets::Install();
        view.nearZ = 1;
        view.farZ = 100;
        view.UpdateTransform();
        view.Apply();
        auto* rifle = new FirearmItem();
        rifle->SetMagazineCount(3);
        rifle->SetRounds(0, 9);
        soldier.GetInventory()->SetItem(0, rifle);
        panel.SetSoldier(&soldier);
        panel.SetRules(HudSlotRules{0, 1});
        ring.SetShown(ring.Show(0.5f, 3), true);
    }
    size_t Draws() { return device.Log().Count("DrawIndexedPrimitive"); }
};

void BM_HudFrame(benchmark::State& state)
{
    HudScene s;
    for (int warm = 0; warm < 3; ++warm) {
        s.panel.Update(0, 3);
        s.panel.Draw(&s.view);
        s.ring.Draw(&s.view, true);
    }
    s.device.Log().Clear();
    const uint64_t before = g_allocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        s.panel.Update(0, 3);
        s.panel.Draw(&s.view);
        s.ring.Draw(&s.view, true);
        ++frames;
    }
    state.counters["allocations/frame"] = double(g_allocations.load() - before) / double(frames ? frames : 1);
    if (s.Draws() == 0) state.SkipWithError("nothing reached the device");
}
BENCHMARK(BM_HudFrame);

// The same quads in the same meshes, drawn straight through the device.
void BM_HudSameQuadsDirect(benchmark::State& state)
{
    HudScene s;
    // What the panel and the ring draw: the main mesh (6 quads), the one
    // picture of the one item, the fire mode and the ring (5).
    HvDynamicMeshNode meshes[4];
    const HvString texture("hud.hvb");
    HudBuildQuads(meshes[0], 6, &texture);
    HudBuildQuads(meshes[1], 1, nullptr);
    HudBuildQuads(meshes[2], 1, &texture);
    HudBuildQuads(meshes[3], 5, &texture);
    for (HvDynamicMeshNode& m : meshes)
        for (uint32_t q = 0; q * 4 < m.vertices.size(); ++q) HudSetQuadRect(m, 4 * q, HudRect{0.1f, 0.1f, 0.2f, 0.2f});
    for (HvDynamicMeshNode& m : meshes) HudDrawMesh(m, &s.view);
    s.device.Log().Clear();
    const uint64_t before = g_allocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        for (HvDynamicMeshNode& m : meshes) HudDrawMesh(m, &s.view);
        ++frames;
    }
    state.counters["allocations/frame"] = double(g_allocations.load() - before) / double(frames ? frames : 1);
    if (s.Draws() == 0) state.SkipWithError("nothing reached the device");
}
BENCHMARK(BM_HudSameQuadsDirect);

} // namespace
