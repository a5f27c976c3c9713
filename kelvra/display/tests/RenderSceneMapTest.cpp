// The render scene on the sample map: which rooms the visibility walk reaches
// (and through which rectangles) from several camera positions, and the draw
// order and material batches as the recording device logs them.
//
// The sample map: room "0" (x 0..10, y 100..110) opens east into the corridor
// "2" (x 10..20) and through it into room "3" (x 20..30), and south into the
// yard "1" (x 0..100, y 0..100). The doors are 2 wide and 2.2 high.
#include "display/HvMapScene.h"

#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderState.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvOccluder.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/MAPLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "CorvaneBuildPaths.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// A node that notes in the device's call log when it is drawn.
class Marker : public HvNode {
public:
    Marker(D3D8CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void Render(HvCamera*, int32_t flags) override { log_.Add(name_, {uint32_t(flags)}); }

private:
    D3D8CallLog& log_;
    std::string name_;
};

class SampleMapScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        HvModelCache::Publish(&cache_);
        HvMeshBatch::SetDevice(device_.device);
        MAPLoader loader;
        root_.reset(loader.LoadStandalone((kData + "/maps/training.map").c_str(), 0, false));
        ASSERT_NE(root_, nullptr);
        ASSERT_TRUE(HvMapScene::Build(*root_, *scene_));
        scene_->FinishLoading();
        camera_.viewport = HvScreenRect(0, 640, 0, 480);
        camera_.aspect = 640.0f / 480.0f;
        camera_.nearZ = 0.1f;
        camera_.farZ = 500.0f;
        camera_.localUp = HvVector3(0, 0, 1);
        camera_.scene = scene_.get();
    }
    ~SampleMapScene() override
    {
        scene_.reset();
        root_.reset();
        HvMeshBatch::SetDevice(nullptr);
        cache_.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }
    HvRoom* Named(const char* name)
    {
        for (size_t i = 0; i < root_->rooms.size(); ++i)
            if (root_->rooms[i]->Name() == name) return scene_->rooms[int32_t(i)];
        return nullptr;
    }
    std::string Look(const char* room, const HvVector3& at, const HvVector3& direction)
    {
        camera_.room = Named(room);
        camera_.localPosition = at;
        camera_.localDirection = direction;
        camera_.UpdateTransform();
        camera_.UpdateScene();
        std::string names;
        const HvSceneView& view = scene_->views[0];
        for (const HvRoomView& rv : view.rooms) {
            if (!names.empty()) names += " ";
            names += rv.room->geometry ? rv.room->geometry->name.CStr() : "?";
        }
        return names;
    }
    const HvRoomView& ViewOf(const char* room) { return *Named(room)->view; }
    static float Width(const HvScreenRect& r) { return r.maxX - r.minX; }

    HvModelCache cache_;
    rendertest::TestDevice device_;
    std::unique_ptr<HvMapRoot> root_;
    std::unique_ptr<HvScene> scene_ = std::make_unique<HvScene>();
    HvSceneCamera camera_;
};

} // namespace

TEST_F(SampleMapScene, WalksFromSeveralCameraPositions)
{
    struct Case {
        const char* room;
        HvVector3 at, direction;
        const char* reached;
    };
    const Case cases[] = {
        {"0", {2, 105, 1.5f}, {1, 0, 0}, "0 2 3"},   // east through the corridor into room 3
        {"0", {5, 108, 1.5f}, {0, -1, 0}, "0 1"},    // south into the yard
        {"0", {8, 105, 1.5f}, {-1, 0, 0}, "0"},      // at the west wall
        {"1", {5, 90, 1.5f}, {0, 1, 0}, "1 0"},      // from the yard: room 0, not the corridor beside it
        {"1", {50, 50, 1.5f}, {0, -1, 0}, "1"},      // the yard, its door behind the camera
        {"3", {28, 105, 1.5f}, {-1, 0, 0}, "3 2 0"}, // back west to room 0
        {"2", {15, 105, 1.5f}, {0, 1, 0}, "2"},      // at the corridor's wall: both doors out of view
    };
    for (const Case& c : cases) EXPECT_EQ(Look(c.room, c.at, c.direction), c.reached) << c.room;
}

TEST_F(SampleMapScene, RectanglesNarrowDoorByDoor)
{
    ASSERT_EQ(Look("0", {2, 105, 1.1f}, {1, 0, 0}), "0 2 3");
    const HvRoomView& start = ViewOf("0");
    const HvRoomView& corridor = ViewOf("2");
    const HvRoomView& far = ViewOf("3");
    EXPECT_EQ(start.minX, 0);
    EXPECT_EQ(start.maxX, 640);
    EXPECT_EQ(corridor.depth, 1);
    EXPECT_EQ(far.depth, 2);
    // The doors are centred ahead of the camera (y 105, and their middle
    // height 1.1): both rectangles sit around the screen's centre, the far
    // one as much narrower as it is farther (18 against 8), but for the two
    // pixels each rectangle is widened by.
    for (const HvRoomView* rv : {&corridor, &far}) {
        EXPECT_NEAR((rv->minX + rv->maxX) / 2, 320.0f, 0.5f);
        EXPECT_NEAR((rv->minY + rv->maxY) / 2, 240.0f, 0.5f);
    }
    EXPECT_NEAR((Width(far) - 4) / (Width(corridor) - 4), 8.0f / 18.0f, 0.01f);
    EXPECT_GT(Width(corridor), 4.0f);
}

TEST_F(SampleMapScene, DrawsTheSkyFirstThenTheRoomsBatchesThenTheirNodes)
{
    D3D8CallLog& log = device_.Log();
    // The map's own objects are hidden: every indexed draw below is a batch.
    ASSERT_GT(scene_->sceneNodes.Count(), 0);
    for (HvSceneNode* placed : scene_->sceneNodes) placed->Hide();
    scene_->SetSky(new Marker(log, "sky"));
    HvSceneNode* lamp = scene_->CreateSceneNode();
    auto* lampNode = new Marker(log, "node in 3");
    lampNode->worldSphere = HvSphere{HvVector3(25, 105, 1.5f), 0.5f};
    lamp->SetNode(lampNode);
    lamp->SetPlacementType(1);
    lamp->SetRoom(Named("3"));
    HvSceneNode* yardThing = scene_->CreateSceneNode();
    auto* yardNode = new Marker(log, "node in 1");
    yardNode->worldSphere = HvSphere{HvVector3(50, 50, 1), 0.5f};
    yardThing->SetNode(yardNode);
    yardThing->SetPlacementType(1);
    yardThing->SetRoom(Named("1"));

    // Frame 1 builds the batches; frame 2 is an ordinary frame.
    ASSERT_EQ(Look("0", {2, 105, 1.5f}, {1, 0, 0}), "0 2 3");
    scene_->Draw(camera_);
    ASSERT_GT(scene_->batches.Count(), 0);
    EXPECT_FALSE(scene_->restorePending);
    log.Clear();
    scene_->Draw(camera_);

    const std::vector<D3D8Call>& calls = log.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().method, "sky");
    size_t lastBatchDraw = 0, nodeAt = 0, draws = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].method == "DrawIndexedPrimitive") lastBatchDraw = i, ++draws;
        if (calls[i].method == "node in 3") nodeAt = i;
        EXPECT_NE(calls[i].method, "node in 1") << "the yard is not reached";
    }
    ASSERT_GT(draws, 0u);
    EXPECT_GT(nodeAt, lastBatchDraw) << "scene nodes after the batches";
    // The rooms' geometry was merged: one run per batch at most, never one
    // call per part.
    int32_t parts = 0;
    for (const HvMeshBatch* b : scene_->batches) parts += int32_t(b->partCount);
    EXPECT_LE(draws, size_t(scene_->batches.Count()));
    EXPECT_LT(int32_t(draws), parts);
    // Only the reached rooms' parts are drawn: from room 0 alone, fewer
    // triangles go out than through both doors.
    auto triangles = [&] {
        uint32_t n = 0;
        for (const D3D8Call& c : log.Of("DrawIndexedPrimitive")) n += c.args.back();
        return n;
    };
    const uint32_t throughDoors = triangles();
    ASSERT_EQ(Look("0", {8, 105, 1.5f}, {-1, 0, 0}), "0");
    log.Clear();
    scene_->Draw(camera_);
    EXPECT_GT(triangles(), 0u);
    EXPECT_LT(triangles(), throughDoors);
    EXPECT_EQ(log.Count("node in 3"), 0u);

    // Without batching nothing goes through the scene's batches: the rooms
    // draw their geometry themselves.
    scene_->ReleaseBatches();
    scene_->batchingEnabled = false;
    log.Clear();
    scene_->Draw(camera_);
    EXPECT_EQ(scene_->batches.Count(), 0);
    EXPECT_GT(triangles(), 0u) << "room 0 drew itself";
}

// An occluder's texture named in the map is made on the device as a
// first-texture state that holds its surface; without a device, without a
// name or for a name not found there is none.
TEST(HvMapSceneOccluder, TheTextureTheMapNamesIsMadeOnTheDevice)
{
    HvMapOccluder record;
    record.kind = 41;
    record.points = {HvVector3(0, 0, 0), HvVector3(1, 0, 0), HvVector3(0, 0, 1)};
    record.model = HvString("Hedge.HVB");
    {
        std::unique_ptr<HvOccluder> none(HvMapScene::MakeOccluder(record));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->texture, nullptr) << "no device";
    }
    rendertest::CountingDevice device;
    std::unique_ptr<HvOccluder> made(HvMapScene::MakeOccluder(record));
    ASSERT_NE(made, nullptr);
    const auto* state = dynamic_cast<const HvTextureState*>(made->texture);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->kind, HvRenderState::kFirstTexture);
    ASSERT_NE(state->surface, nullptr);
    EXPECT_STREQ(state->surface->fileName.CStr(), "hedge.hvb");
    EXPECT_EQ(state->surface->refCount, 1) << "held by the state alone";
    EXPECT_EQ(state->words[0], 3u);
    record.model = HvString("");
    std::unique_ptr<HvOccluder> unnamed(HvMapScene::MakeOccluder(record));
    EXPECT_EQ(unnamed->texture, nullptr);
}
