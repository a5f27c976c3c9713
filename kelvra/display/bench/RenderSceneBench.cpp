// A frame of the render scene: the visibility walk from the camera's room and
// the draw (rooms into material batches, then the scene nodes). Two maps:
// the sample map from its first room looking east through the corridor, and a
// generated row of 300 rooms seen down its doors to the frame budgets (about
// 20 rooms and their portals, 240 scene-node meshes of 256 vertices: about
// 250 draw calls and 60k vertices).
//
// Two devices: the recording Direct3D 8 device (the renderer's CPU time per
// frame; the log is emptied each frame) and the OpenGL device (frames per
// second, the frame read back so that it is finished). Each run checks that
// the rooms were reached and draw calls made, else it reports an error.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "d3d8/GLDevice.h"
#include "display/HvMapScene.h"
#include "render/device/HvMeshBatch.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "scene/rooms/HvSceneNode.h"
#include "testing/MapWriter.h"
#include "testing/SampleContent.h"
#include "testsupport/TempFolder.h"
#include "world/MAPLoader.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// A flat n x n grid of quads: (n + 1)² vertices, 2n² triangles.
HvGeometryNode* Grid(int n, float size, const HvVector3& at)
{
    auto* g = new HvGeometryNode;
    const int side = n + 1;
    g->positions.SetSize(side * side);
    auto* part = new HvMeshPart;
    part->SetVertexCount(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int k = y * side + x;
            g->positions[k] = HvVector3(size * x / n, 0, size * y / n);
            part->SetPositionIndex(k, uint32_t(k));
            part->SetNormal(k, HvVector3(0, -1, 0));
        }
    part->SetFaceCount(2 * n * n);
    int f = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = uint32_t(y * side + x), b = a + 1, c = a + uint32_t(side), d = c + 1;
            const uint32_t faces[2][3] = {{a, b, c}, {b, d, c}};
            for (const auto& face : faces) {
                for (int i = 0; i < 3; ++i) part->Faces()[f].corner[i] = face[i];
                ++f;
            }
        }
    g->AddPart(part);
    g->batched = 0; // one mesh, one draw call
    g->localPosition = at;
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

struct Rig {
    explicit Rig(bool generated)
    {
        HvModelCache::Publish(&cache);
        std::string path = kData + "/maps/training.map";
        if (generated) {
            path = folder.path + "/row.map";
            std::ofstream(path, std::ios::binary) << mapwriter::WriteMap(sample::RowOfRooms(300));
        }
        MAPLoader loader;
        root.reset(loader.LoadStandalone(path.c_str(), 0, false));
        if (!root || !HvMapScene::Build(*root, scene)) return;
        scene.FinishLoading();
        scene.RelightAll(HvVertexColour{0.5f, 0.5f, 0.5f, 1}, 1);
        camera.viewport = HvScreenRect(0, 640, 0, 480);
        camera.nearZ = 0.1f;
        camera.localUp = HvVector3(0, 0, 1);
        camera.localDirection = HvVector3(1, 0, 0);
        camera.scene = &scene;
        if (generated) {
            // 12 meshes on the far wall side of each of the first 20 rooms.
            for (int r = 0; r < 20; ++r)
                for (int k = 0; k < 12; ++k) {
                    HvSceneNode* sn = scene.CreateSceneNode();
                    auto* node = new HvNode;
                    const HvVector3 at(10.0f * float(r) + 1.0f + 0.7f * float(k), 8.0f, 0.2f);
                    node->AddChild(Grid(15, 0.6f, at));
                    meshes.push_back(node->children[0]);
                    holders.push_back(node);
                    node->worldSphere = HvSphere{at + HvVector3(0.3f, 0, 0.3f), 0.5f};
                    sn->SetNode(node);
                    sn->SetPlacementType(1);
                    sn->SetRoom(scene.rooms[r]);
                }
            camera.farZ = 200.0f;
            camera.localPosition = HvVector3(1, 5, 1.5f);
        } else {
            camera.farZ = 500.0f;
            camera.localPosition = HvVector3(1, 105, 1.4f);
        }
        camera.UpdateTransform();
        camera.room = scene.rooms[0];
        ready = true;
    }
    ~Rig()
    {
        scene.ReleaseBatches();
        // The meshes the rig made go by its own hand, not their holders'; the
        // map's objects keep their children, which their nodes delete.
        for (HvNode* holder : holders) holder->children.SetSize(0);
        for (HvTransformNode* m : meshes) {
            static_cast<HvGeometryNode*>(m)->ReleaseDeviceResources();
            delete m;
        }
        for (HvRoom* r : scene.rooms)
            if (r->geometry) r->geometry->ReleaseDeviceResources();
        HvMeshBatch::SetDevice(nullptr);
    }
    void Frame()
    {
        camera.UpdateScene();
        camera.DrawScene();
    }

    testsupport::TempFolder folder{"corvane-scene-bench"};
    HvModelCache cache;
    std::unique_ptr<HvMapRoot> root;
    HvScene scene;
    HvSceneCamera camera;
    std::vector<HvTransformNode*> meshes;
    std::vector<HvNode*> holders;
    bool ready = false;
};

void RecordingFrame(benchmark::State& state, bool generated)
{
    rendertest::TestDevice device;
    device.Context()->device = device.device;
    HvMeshBatch::SetDevice(device.device);
    {
        Rig rig(generated);
        if (!rig.ready) {
            state.SkipWithError("the map did not load");
            return;
        }
        rig.Frame();
        size_t draws = 0, rooms = 0, vertices = 0;
        for (auto _ : state) {
            device.Log().Clear();
            rig.Frame();
            draws = device.Log().Count("DrawIndexedPrimitive");
            vertices = 0;
            for (const D3D8Call& c : device.Log().Of("DrawIndexedPrimitive")) vertices += c.args[2];
            rooms = size_t(rig.scene.views[0].RoomViewCount());
        }
        if (draws == 0 || rooms < (generated ? 20u : 3u)) {
            state.SkipWithError("rooms not reached or nothing drawn");
            return;
        }
        state.counters["rooms"] = double(rooms);
        state.counters["vertices"] = double(vertices);
        state.counters["draw_calls"] = double(draws);
    }
    device.Context()->device = nullptr;
    HvModelCache::Publish(nullptr);
}

void GLFrame(benchmark::State& state, bool generated)
{
    std::string error;
    IDirect3DDevice8* gl = CreateGLDevice(640, 480, &error);
    if (!gl) {
        state.SkipWithError(("no OpenGL device: " + error).c_str());
        return;
    }
    rendertest::CountingDevice device;
    device.Context()->device = gl;
    HvMeshBatch::SetDevice(gl);
    gl->SetRenderState(D3DRS_ZENABLE, TRUE);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    {
        Rig rig(generated);
        if (!rig.ready) {
            state.SkipWithError("the map did not load");
            gl->Release();
            return;
        }
        UINT width = 0, height = 0;
        std::vector<uint8_t> pixels;
        bool painted = false;
        for (auto _ : state) {
            gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
            gl->BeginScene();
            rig.Frame();
            gl->EndScene();
            D3D8GLAccess::ReadRenderTarget(gl, &width, &height, &pixels);
            painted = false;
            for (size_t i = 0; i < pixels.size() && !painted; i += 4) painted = (pixels[i] | pixels[i + 1]) != 0;
        }
        if (!painted) state.SkipWithError("the frame shows nothing");
        else state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    device.Context()->device = nullptr;
    gl->Release();
    HvModelCache::Publish(nullptr);
}

void BM_SampleMapFrameRecording(benchmark::State& state) { RecordingFrame(state, false); }
void BM_RowOf300FrameRecording(benchmark::State& state) { RecordingFrame(state, true); }
void BM_SampleMapFrameGL(benchmark::State& state) { GLFrame(state, false); }
void BM_RowOf300FrameGL(benchmark::State& state) { GLFrame(state, true); }

BENCHMARK(BM_SampleMapFrameRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowOf300FrameRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleMapFrameGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowOf300FrameGL)->Unit(benchmark::kMillisecond);

} // namespace
