// The HUD's frame, run by hand (kelvra_ui_bench --benchmark_filter=Hud): the
// weapon panel updated for its soldier and drawn with the action ring, on
// the recording device, against the same meshes drawn through the render
// device directly (goal: within 1.5x, no allocation per frame once warm;
// the recording device itself allocates for every call it logs, in both).
// Each benchmark checks that its draws reached the device.
#include <benchmark/benchmark.h>

#include "scene/bench/AllocationCounter.h"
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
    const uint64_t before = BenchAllocationCount();
    uint64_t frames = 0;
    size_t draws = 0;
    for (auto _ : state) {
        s.panel.Update(0, 3);
        s.panel.Draw(&s.view);
        s.ring.Draw(&s.view, true);
        ++frames;
        // The log would grow without end: counted and emptied every frame.
        draws += s.Draws();
        s.device.Log().Clear();
    }
    state.counters["allocations/frame"] = double(BenchAllocationCount() - before) / double(frames ? frames : 1);
    if (draws == 0) state.SkipWithError("nothing reached the device");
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
    const uint64_t before = BenchAllocationCount();
    uint64_t frames = 0;
    size_t draws = 0;
    for (auto _ : state) {
        for (HvDynamicMeshNode& m : meshes) HudDrawMesh(m, &s.view);
        ++frames;
        draws += s.Draws();
        s.device.Log().Clear();
    }
    state.counters["allocations/frame"] = double(BenchAllocationCount() - before) / double(frames ? frames : 1);
    if (draws == 0) state.SkipWithError("nothing reached the device");
}
BENCHMARK(BM_HudSameQuadsDirect);

} // namespace

#include <vector>

#include "CorvaneBuildPaths.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "scene/primitives/HvLineListNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvContainer.h"
#include "ui/hud/HudLeaderboard.h"
#include "ui/hud/HudMessageLog.h"
#include "ui/hud/HudMiniMap.h"
#include "ui/hud/HudReticle.h"
#include "ui/hud/HudSquadPanel.h"

namespace {

// The whole HUD of a multiplayer frame: the weapon and squad panels, the
// ring, the reticle, the message log, a mini-map of 5,000 line vertices and
// 64 markers, and a leaderboard of 36 players with the clock.
struct FullHud : HudScene {
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    HudSquadPanel squad;
    HudReticle reticle;
    HudMessageLog log;
    HvContainer root;
    std::vector<HvVector3> lines, markers;
    std::vector<int32_t> lineCodes, markerCodes;
    uint8_t sectors[16] = {1, 0, 0, 1};
    HudMiniMapFrame frame;
    HudMiniMap map;
    std::vector<std::unique_ptr<SimHuman>> players;
    std::vector<std::unique_ptr<OrlCompanyInfo>> companies;
    HudBoardSettings settings;
    HudBoard board;
    HudLeaderboard leaderboard;
    bool fontLoaded = false;

    FullHud()
    {
        fonts->Initialize(1024);
        fontLoaded = fonts->LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/font.res").c_str());
        HudSquadInputs in;
        in.hasSoldier = true;
        in.name = u"Red 1";
        in.members = {HudSquadMember{}, HudSquadMember{false, true, 0}, HudSquadMember{true, false, 1}};
        in.status = u"Objective secured";
        squad.SetReader([in] { return in; });
        HudReticleInputs aim;
        aim.soldier = &soldier;
        aim.player = &soldier;
        reticle.SetReader([aim] { return aim; });
        reticle.Init();
        log.Reset();
        for (int k = 0; k < 6; ++k) log.AddMessage(HvWString("Alpha team: moving up"), 0, HudMessageLog::kDefaultColour);
        for (int i = 0; i < 5000; ++i) {
            const float t = float(i) / 5000.0f;
            lines.push_back(HvVector3{0.41f + 0.18f * t, 0.8f + 0.18f * float(i % 7) / 7.0f, 0});
            lineCodes.push_back(i % 5);
        }
        for (int j = 0; j < 64; ++j) {
            markers.push_back(HvVector3{0.42f + 0.002f * float(j), 0.85f, 0});
            markerCodes.push_back(j % 4);
        }
        frame.lines = lines.data(), frame.lineColours = lineCodes.data(), frame.lineCount = 5000;
        frame.markers = markers.data(), frame.markerColours = markerCodes.data(), frame.markerCount = 64;
        frame.markerHalfSize = 0.005f;
        frame.sectors = sectors;
        map.SetFrame(&frame);
        map.SetThreatIndicator(1);
        map.SetRoot(&root);
        for (int c = 0; c < 4; ++c) {
            auto company = std::make_unique<OrlCompanyInfo>(HvString("c"));
            company->flag = 1;
            company->value = uint32_t(10 * c);
            company->value3 = uint32_t(c + 1);
            company->AddPlatoon(HvString("_Platoon1"));
            company->GetPlatoon(0)->AddFireTeam(HvString("_Alpha"));
            for (int k = 0; k < 9; ++k) company->GetPlatoon(0)->GetFireTeam(0)->AddMember(uint32_t(players.size()));
            for (int k = 0; k < 9; ++k) {
                players.push_back(std::make_unique<SimHuman>(HvString("p")));
                players.back()->displayName = u"Player";
            }
            companies.push_back(std::move(company));
        }
        std::vector<const OrlCompanyInfo*> list;
        for (auto& c : companies) list.push_back(c.get());
        settings.lobbyConfig = 3;
        settings.respawnType = 1;
        settings.respawnCount = 3;
        HudLeaderboard::Gather(
            board, settings, list.data(), int32_t(list.size()),
            [](int32_t id, void* self) -> ISimHuman* {
                auto& all = *static_cast<std::vector<std::unique_ptr<SimHuman>>*>(self);
                return id >= 0 && size_t(id) < all.size() ? all[size_t(id)].get() : nullptr;
            },
            &players, nullptr);
    }
    ~FullHud() { delete fonts; }
    void Frame()
    {
        panel.Update(0, 3);
        log.Draw();
        squad.Draw(&view);
        panel.Draw(&view);
        map.Draw(&view);
        reticle.Update(0.1f, 0);
        reticle.Draw(&view);
        ring.Draw(&view, true);
        leaderboard.DrawBoard(board, settings, HudLeaderboard::ClockText(u"Time", 599));
    }
};

void BM_HudFullFrame(benchmark::State& state)
{
    FullHud s;
    if (!s.fontLoaded) state.SkipWithError("no sample font");
    if (s.board.count != HudBoard::kMaxEntries) state.SkipWithError("not 36 players");
    for (int warm = 0; warm < 3; ++warm) s.Frame();
    s.device.Log().Clear();
    const uint64_t before = BenchAllocationCount();
    uint64_t frames = 0;
    size_t draws = 0;
    for (auto _ : state) {
        BenchTraceAllocations(true);
        s.Frame();
        BenchTraceAllocations(false);
        ++frames;
        draws += s.Draws();
        s.device.Log().Clear();
    }
    state.counters["allocations/frame"] = double(BenchAllocationCount() - before) / double(frames ? frames : 1);
    state.counters["texts"] = double(s.leaderboard.Texts().size());
    BenchPrintAllocationSites();
    if (draws == 0 || s.map.Lines().lines.size() != 2500) state.SkipWithError("the frame was not drawn");
}
BENCHMARK(BM_HudFullFrame);

// The same quads, lines and glyphs drawn straight through the device: the
// meshes' quad counts (weapon panel 6 + 1 picture + 1 fire mode, squad 9,
// ring 5, reticle 5, map background 1 and border 20), the map's two line
// lists (5,000 and 512 vertices) as filled, and the laid-out texts through
// the font manager.
void BM_HudFullFrameDirect(benchmark::State& state)
{
    FullHud s;
    if (!s.fontLoaded) state.SkipWithError("no sample font");
    s.Frame();
    const std::vector<HudBoardText> texts = s.leaderboard.Texts();
    const uint32_t quads[] = {6, 1, 1, 9, 5, 5, 1, 20};
    std::vector<HvDynamicMeshNode> meshes(std::size(quads));
    const HvString texture("hud.hvb");
    for (size_t k = 0; k < meshes.size(); ++k) {
        HudBuildQuads(meshes[k], quads[k], &texture);
        for (uint32_t q = 0; q < quads[k]; ++q) HudSetQuadRect(meshes[k], 4 * q, HudRect{0.1f, 0.1f, 0.2f, 0.2f});
    }
    // The map's own line lists as its last frame filled them.
    HvLineListNode* lists[2] = {&const_cast<HvLineListNode&>(s.map.Lines()),
                                &const_cast<HvLineListNode&>(s.map.Markers())};
    const HvFont* font = s.fonts->GetFont(1);
    const auto frame = [&] {
        for (HvDynamicMeshNode& m : meshes) HudDrawMesh(m, &s.view);
        for (HvLineListNode* l : lists) {
            l->CaptureStates();
            HvCapturedStates captured(l->stateSet);
            l->Render(&s.view, 2);
        }
        for (const HudBoardText& t : texts)
            if (!t.text.empty()) s.fonts->DrawText(t.text.c_str(), t.x / 640.0f, t.y / 480.0f, t.colour, font);
        s.fonts->FlushText();
    };
    for (int warm = 0; warm < 3; ++warm) frame();
    s.device.Log().Clear();
    const uint64_t before = BenchAllocationCount();
    uint64_t frames = 0;
    size_t draws = 0;
    for (auto _ : state) {
        frame();
        ++frames;
        draws += s.Draws();
        s.device.Log().Clear();
    }
    state.counters["allocations/frame"] = double(BenchAllocationCount() - before) / double(frames ? frames : 1);
    if (draws == 0) state.SkipWithError("nothing reached the device");
}
BENCHMARK(BM_HudFullFrameDirect);

} // namespace
