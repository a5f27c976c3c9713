#include "testing/SampleContent.h"
#include "testing/SampleTrainingEffects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/ScriptAssembler.h"

namespace sample {

using mapwriter::Level;
using mapwriter::Map;
using mapwriter::Room;
using mapwriter::Vec3;

void Quad(std::vector<mapwriter::Triangle>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

constexpr float kDoorHeight = 2.2f;
constexpr float kDoorSwing = 2.0f; // seconds from shut to open

// One side of a wall from p to q, height high, with the openings that lie on
// it cut out: full-height pieces beside each opening, a lintel above it and,
// under a window, its sill.
void WallSide(std::vector<mapwriter::Triangle>& out, const Vec3& p, const Vec3& q, float height,
              const std::vector<Opening>& openings)
{
    const float dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
    struct Cut {
        float first, second, bottom, top;
        bool operator<(const Cut& o) const { return first < o.first; }
    };
    std::vector<Cut> cuts;
    for (const Opening& o : openings) {
        auto along = [&](float x, float y) { return ((x - p.x) * dx + (y - p.y) * dy) / len2; };
        auto off = [&](float x, float y) { return (x - p.x) * dy - (y - p.y) * dx; };
        if (off(o.x0, o.y0) != 0.0f || off(o.x1, o.y1) != 0.0f) continue;
        float a = along(o.x0, o.y0), b = along(o.x1, o.y1);
        if (a > b) std::swap(a, b);
        if (b <= 0.0f || a >= 1.0f) continue;
        cuts.push_back({a, b, o.bottom, o.top});
    }
    std::sort(cuts.begin(), cuts.end());
    auto at = [&](float t, float z) { return Vec3{p.x + t * dx, p.y + t * dy, z}; };
    float t = 0.0f;
    for (const auto& c : cuts) {
        if (c.first > t) Quad(out, at(t, 0), at(c.first, 0), at(c.first, height), at(t, height));
        Quad(out, at(c.first, c.top), at(c.second, c.top), at(c.second, height), at(c.first, height));
        if (c.bottom > 0.0f) Quad(out, at(c.first, 0), at(c.second, 0), at(c.second, c.bottom), at(c.first, c.bottom));
        t = c.second;
    }
    if (t < 1.0f) Quad(out, at(t, 0), at(1, 0), at(1, height), at(t, height));
}

// A walled room over [x0, x1] x [y0, y1]: its floor at z 0 and four walls
// facing the room, with the door openings cut out of them.
Room WalledRoom(const std::string& name, float x0, float y0, float x1, float y1, float height,
                const std::vector<Opening>& openings)
{
    Room r;
    r.name = name;
    Quad(r.floors, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0});
    WallSide(r.walls, {x1, y0, 0}, {x0, y0, 0}, height, openings);
    WallSide(r.walls, {x1, y1, 0}, {x1, y0, 0}, height, openings);
    WallSide(r.walls, {x0, y1, 0}, {x1, y1, 0}, height, openings);
    WallSide(r.walls, {x0, y0, 0}, {x0, y1, 0}, height, openings);
    r.levels.push_back(Level{"level0", {x0 - 0.5f, y0 - 0.5f, -0.5f}, {x1 + 0.5f, y1 + 0.5f, height}, {}});
    return r;
}

mapwriter::Portal Door(float x0, float y0, float x1, float y1, int a, int b)
{
    mapwriter::Portal p;
    p.tag = "door";
    p.corners[0] = {x0, y0, 0}, p.corners[1] = {x1, y1, 0};
    p.corners[2] = {x1, y1, 2.2f}, p.corners[3] = {x0, y0, 2.2f};
    p.roomA = a, p.roomB = b;
    return p;
}

Room Prop(const std::string& name, const Vec3& lo, const Vec3& hi)
{
    Room r;
    r.name = name;
    mapwriter::AddBox(r, lo, hi);
    return r;
}

mapwriter::PlacedModel Place(const std::string& name, const std::string& model, const Vec3& at)
{
    return {name, model, mapwriter::NodeRecord(model, at), {}};
}

mapwriter::PlacedModel SolidProp(const std::string& name, const std::string& model, const Vec3& at,
                                 const std::string& penetration)
{
    // A plain placed model is only drawn: the scenery that takes rounds and
    // stops soldiers is a dynamic prop that nothing destroys. Rounds meet its
    // polygons (their holes take the polygon's surface) and pass through by
    // its material's penetration; soldiers meet its box. Each holds its own
    // instance of the model (an unshared reference): a shared one has one
    // place, where the polygons of every copy would be.
    return {name + "<dyn>", "",
            mapwriter::NodeRecord("collision2d=box\ncollision3d=polygon\ndestroycatagory=indestructible\n"
                                  "penetrationType=" +
                                      penetration + "\n",
                                  at),
            {mapwriter::ModelReference(model, false)}};
}

mapwriter::PlacedModel BreakableCrate(const std::string& name, const Vec3& at)
{
    // Its own instance too: the model cache hands the first private request
    // the cached node itself, so a shared reference beside it would take
    // that node, and the two crates' polygons would stand in one place.
    return {name + "<dyn>", "",
            mapwriter::NodeRecord("collision2d=box\ncollision3d=box\ndestroycatagory=light\n"
                                  "penetrationType=solidThickWood\n"
                                  "debris=debris_plank.qob\ndebris=debris_block.qob\n",
                                  at),
            {mapwriter::ModelReference("crate", false)}};
}

namespace {

// ---- textures

// The training map's texture list (SampleTextures.h draws them).
enum TrainingTexture : int32_t { kGround, kPlaster, kTiles, kBrick, kCrate };
const std::vector<std::string> kTrainingTextures = {"sample_ground.hvb", "sample_plaster.hvb", "sample_tiles.hvb",
                                                    "sample_brick.hvb", "sample_crate.hvb"};

} // namespace

void PlanarCoordinates(Room& r, float metres)
{
    r.uvs.clear();
    for (const auto* list : {&r.floors, &r.walls})
        for (const mapwriter::Triangle& t : *list) {
            const Vec3 e1{t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z};
            const Vec3 e2{t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z};
            const float nx = std::fabs(e1.y * e2.z - e1.z * e2.y), ny = std::fabs(e1.z * e2.x - e1.x * e2.z),
                        nz = std::fabs(e1.x * e2.y - e1.y * e2.x);
            for (const Vec3* p : {&t.a, &t.b, &t.c}) {
                if (nz >= nx && nz >= ny) r.uvs.push_back({p->x / metres, p->y / metres});
                else if (nx >= ny) r.uvs.push_back({p->y / metres, -p->z / metres});
                else r.uvs.push_back({p->x / metres, -p->z / metres});
            }
        }
}

void Dress(Room& r, int32_t floor, float floorMetres, int32_t wall, float wallMetres)
{
    r.floorTexture = floor, r.wallTexture = wall;
    // One scale per room: the wall scale when the two differ is applied to
    // the walls alone below.
    PlanarCoordinates(r, floorMetres);
    if (wallMetres != floorMetres) {
        Room walls;
        walls.walls = r.walls;
        PlanarCoordinates(walls, wallMetres);
        std::copy(walls.uvs.begin(), walls.uvs.end(), r.uvs.begin() + std::ptrdiff_t(r.floors.size() * 3));
    }
}

namespace {

// The training map's surfaces: gravel and plaster in the yard, tiles and
// brick indoors, planks on the props.
void DressTrainingMap(Map& m)
{
    m.textures = kTrainingTextures;
    for (Room& r : m.rooms) {
        if (r.name == "1") Dress(r, kGround, 4, kPlaster, 2);
        else Dress(r, kTiles, 2, kBrick, 2);
    }
    // The glass pane keeps no texture: it draws plain.
    for (Room& p : m.props)
        if (p.name != "pane") Dress(p, kCrate, 1, kCrate, 1);
}

// The window in room "3"'s south wall, onto the yard.
constexpr Opening kYardWindow{24, 100, 26, 100, 0.9f, 1.8f};

// The map's door and glass pane, made objects by the simulation's scan of
// the placed nodes by the tags in their names; the node's own text holds the
// prop's keys. The door leaf fills the doorway between rooms "2" and "3"
// (x = 20), the pane the window of room "3" (its portal onto the yard).
void AddDoorAndPane(Map& m)
{
    // The leaf hangs from its hinge at the doorway's south post (20, 104):
    // its geometry runs north from the hinge, and the keyframed hinge node
    // turns it a quarter about the post into room "3" over kDoorSwing seconds
    // (the door's animation: forwards opens, backwards closes). Shut, the
    // leaf stands where the placement puts the door.
    m.props.push_back(Prop("door", {-0.05f, 0, 0}, {0.05f, 2, kDoorHeight}));
    const float half = std::sqrt(0.5f);
    const std::string hinge = mapwriter::NodeChunk(
        50, "3_door01_hinge",
        mapwriter::NodeRecord("", {0, -1, 0}) +
            mapwriter::KeyframeRotations(0, kDoorSwing, {{0, {0, 0, 0, 1}}, {kDoorSwing, {0, 0, -half, half}}}),
        {mapwriter::ModelReference("door", true)});
    m.models.push_back({"3_door01<door>", "",
                        mapwriter::NodeRecord("collision2d=box\ncollision3d=box\ndestroycatagory=heavy\n"
                                              "penetrationType=solidThickWood\n"
                                              "startSound=0:door_open.wav:0:0:\nstopSound=0:door_close.wav:0:0:\n",
                                              {20, 105, 0}),
                        {hinge}});
    const float width = kYardWindow.x1 - kYardWindow.x0, height = kYardWindow.top - kYardWindow.bottom;
    m.props.push_back(Prop("pane", {-width / 2, -0.01f, 0}, {width / 2, 0.01f, height}));
    m.models.push_back({"3_pane01<glass>", "pane",
                        mapwriter::NodeRecord("collision2d=box\npenetrationType=standardGlass\n",
                                              {(kYardWindow.x0 + kYardWindow.x1) / 2, kYardWindow.y0,
                                               kYardWindow.bottom}),
                        {}});
    // The tag's letters flag the portal: a "w" without a "d" is a window,
    // looked through but never walked ("window" itself holds a "d").
    mapwriter::Portal window;
    window.tag = "w1";
    window.corners[0] = {kYardWindow.x0, kYardWindow.y0, kYardWindow.bottom};
    window.corners[1] = {kYardWindow.x1, kYardWindow.y1, kYardWindow.bottom};
    window.corners[2] = {kYardWindow.x1, kYardWindow.y1, kYardWindow.top};
    window.corners[3] = {kYardWindow.x0, kYardWindow.y0, kYardWindow.top};
    window.roomA = 3, window.roomB = 1;
    m.portals.push_back(window);
}

} // namespace

Map TrainingMap()
{
    Map m;
    m.stamp = 0x54524E31; // "1NRT"
    m.rooms.push_back(WalledRoom("0", 0, 100, 10, 110, 3, {{10, 104, 10, 106}, {4, 100, 6, 100}}));
    Room yard;
    yard.name = "1";
    Quad(yard.floors, {0, 20, 0}, {100, 20, 0}, {100, 100, 0}, {0, 100, 0});
    Quad(yard.floors, {0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0});
    Quad(yard.floors, {40, 0, 0}, {60, 0, 3}, {60, 20, 3}, {40, 20, 0}); // the ramp
    Quad(yard.floors, {60, 0, 3}, {100, 0, 3}, {100, 20, 3}, {60, 20, 3}); // the platform
    Quad(yard.walls, {100, 20, 0}, {60, 20, 0}, {60, 20, 3}, {100, 20, 3}); // the platform's face
    // The yard's walls face in; the door into room "0" is cut out of the north wall.
    for (const auto& w : {std::pair<Vec3, Vec3>{{100, 0, 0}, {0, 0, 0}}, {{100, 100, 0}, {100, 0, 0}},
                          {{0, 100, 0}, {100, 100, 0}}, {{0, 0, 0}, {0, 100, 0}}})
        WallSide(yard.walls, w.first, w.second, 2, {{4, 100, 6, 100}, kYardWindow});
    // Floors tagged as floors (group flag 0x10): untagged outdoor floors count
    // only near the ground, and the platform stands 3 up.
    yard.floorFlags = 0x10;
    yard.levels.push_back(Level{"ground", {-1, -1, -0.5f}, {101, 101, 0.5f}, {}});
    yard.levels.push_back(Level{"upper", {39.5f, -0.5f, -0.5f}, {100.5f, 20.5f, 3.5f}, {}});
    m.rooms.push_back(yard);
    m.rooms.push_back(WalledRoom("2", 10, 104, 20, 106, 2.5f, {{10, 104, 10, 106}, {20, 104, 20, 106}}));
    m.rooms.push_back(WalledRoom("3", 20, 100, 30, 110, 3, {{20, 104, 20, 106}, kYardWindow}));

    m.portals.push_back(Door(10, 104, 10, 106, 0, 2));
    m.portals.push_back(Door(20, 104, 20, 106, 2, 3));
    m.portals.push_back(Door(4, 100, 6, 100, 0, 1));

    m.lights.push_back({0, 2, {5, 105, 2.5f}, 8, ""});
    m.lights.push_back({3, 2, {25, 105, 2.5f}, 8, ""});
    m.lights.push_back({1, 1, {50, 50, 30}, 200, ""});

    m.props.push_back(Prop("crate", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}));
    m.props.push_back(Prop("table", {-1, -0.5f, 0}, {1, 0.5f, 0.8f}));
    m.props.push_back(Prop("barrel", {-0.4f, -0.4f, 0}, {0.4f, 0.4f, 1.2f}));
    m.models.push_back(SolidProp("1_crate01", "crate", {20, 50, 0}, "solidThickWood"));
    m.models.push_back(Place("1_crate02", "crate", {21.2f, 50, 0}));
    m.models.push_back(Place("1_barrel01", "barrel", {70, 10, 3}));
    m.models.push_back(Place("3_table01", "table", {25, 105, 0}));
    m.models.push_back(SolidProp("0_crate03", "crate", {2, 108, 0}, "solidThickWood"));
    m.models.push_back(Place("1_Start", "", {7.5f, 5, 0}));
    m.models.push_back(Place("1_Exit", "", {95, 95, 0}));
    AddDoorAndPane(m);

    // Its ends stand half a metre up: each side's probe must lie above its floor.
    m.lines.push_back({"ramp", {40, 20, 0.5f}, {40, 0, 0.5f}});
    AddTrainingEffects(m);
    DressTrainingMap(m);
    // Every level names the floor it stands on (0 on the ground, 3 the yard's
    // platform), so the mini-map draws the walls and soldiers of the player's
    // floor. The rooms keep no level-map entries: the scene numbers no floors,
    // and placing on floors stays the highest-floor search.
    for (Room& r : m.rooms) {
        if (r.levels.empty()) r.levels.push_back(Level{r.levelName, {-1, -1, -1}, {1, 1, 1}, {}});
        for (Level& l : r.levels) l.values = {l.name == "upper" ? 3.0f : 0.0f};
    }
    return m;
}

std::string TrainingEnvironment()
{
    return "<EnvironmentFile>\n"
           "\t<VersionNumber>1.000000</VersionNumber>\n"
           "\t<MapFileName>maps\\training.map</MapFileName>\n"
           "\t<SkyboxFileName>maps\\training_sky.pob</SkyboxFileName>\n"
           "\t<FarPlane>300</FarPlane>\n"
           "\t<MaxSpot>75</MaxSpot>\n"
           "\t<Fog Near=\"200\" Far=\"300\" Red=\"160\" Green=\"170\" Blue=\"180\" LayerRange=\"90\" "
           "LayerHeight=\"20\"/>\n"
           "</EnvironmentFile>\n";
}

Map TrainingNightMap()
{
    Map m = TrainingMap();
    m.stamp = 0x54524E32; // "2NRT"
    // The same surfaces by moonlight: the night copies of the textures
    // (SampleTextures.cpp), which night vision's four-fold brightening
    // keeps below white.
    for (std::string& name : m.textures) {
        const std::string night = name.substr(0, name.rfind('.')) + "_night.hvb";
        if (std::find(kTrainingTextures.begin(), kTrainingTextures.end(), name) != kTrainingTextures.end()) name = night;
    }
    return m;
}

std::string TrainingNightEnvironment()
{
    return "<EnvironmentFile>\n"
           "\t<VersionNumber>1.000000</VersionNumber>\n"
           "\t<MapFileName>maps\\training_night.map</MapFileName>\n"
           "\t<SkyboxFileName>maps\\training_night_sky.pob</SkyboxFileName>\n"
           "\t<FarPlane>300</FarPlane>\n"
           "\t<MaxSpot>75</MaxSpot>\n"
           "\t<Night>1</Night>\n"
           "\t<Fog Near=\"200\" Far=\"300\" Red=\"8\" Green=\"10\" Blue=\"16\" LayerRange=\"90\" "
           "LayerHeight=\"20\"/>\n"
           "</EnvironmentFile>\n";
}

std::string TrainingSky() { return TrainingSky("training_sky", "sample_sky.hvb"); }

std::string TrainingNightSky() { return TrainingSky("training_night_sky", "sample_night_sky.hvb"); }

std::string TrainingSky(const std::string& name, const std::string& texture)
{
    // A box 100 on a side about the camera, its faces turned inwards,
    // textured `texture` (a texture of its own: a sky box without one
    // would show whatever texture was drawn before it). The sides are split
    // at the horizon: the gradient runs from the top corners down to the
    // horizon, the haze holds below it. Texture rows are sampled at their
    // centres so that the wrap never mixes the two ends.
    constexpr float h = 50.0f;
    const auto row = [](float t) { return (0.5f + t * 63.0f) / 64.0f; };
    Room box;
    box.name = name;
    const Vec3 c[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    auto at = [&](int i, float z) { return Vec3{c[i % 4].x, c[i % 4].y, z}; };
    // Quad(a, b, c, d) makes the triangles (a, b, c) and (a, c, d).
    auto quad = [&](const Vec3& a, const Vec3& b, const Vec3& cc, const Vec3& d, const float (&v)[4]) {
        Quad(box.walls, a, b, cc, d);
        for (int k : {0, 1, 2, 0, 2, 3}) box.uvs.push_back({0.5f, v[k]});
    };
    for (int i = 0; i < 4; ++i) {
        // Inwards: the corners run clockwise seen from outside.
        quad(at(i + 1, 0), at(i, 0), at(i, h), at(i + 1, h), {row(1), row(1), row(0), row(0)});
        quad(at(i + 1, -h), at(i, -h), at(i, 0), at(i + 1, 0), {row(1), row(1), row(1), row(1)});
    }
    quad(at(3, h), at(2, h), at(1, h), at(0, h), {row(0), row(0), row(0), row(0)});     // the top, seen from below
    quad(at(0, -h), at(1, -h), at(2, -h), at(3, -h), {row(1), row(1), row(1), row(1)}); // the bottom, seen from above
    box.wallTexture = 0;
    const std::string tree = mapwriter::NodeChunk(
        47, name, mapwriter::NodeRecord("", {0, 0, 0}),
        {mapwriter::NodeChunk(47, "<skybox>", mapwriter::NodeRecord("", {0, 0, 0}),
                              {mapwriter::ModelReference(name, true)})});
    return mapwriter::WritePOB({box}, tree, {texture});
}

std::string YardScript()
{
    // Timers count script time, which starts when the mission is ready. The
    // players' organisations name no "_Platoon" platoon, so the elimination
    // check would find nobody to examine and end the mission at once: the
    // script turns its announcement off and ends the mission itself.
    return R"(string 1 "Cross the yard to the exit."
string 2 "Keep moving: the exit is in the far corner."
string 3 "Training complete."

block 38                  # start: no end by elimination, the task, two timers
  cmd 81
  push 1
  cmd 17                  # show text 1
  push 1
  pushf 5.0
  cmd 0                   # timer 1 in 5 s
  push 2
  pushf 14.0
  cmd 0                   # timer 2 in 14 s
end

block 2 1                 # timer 1: a timed message for 4 s
  push 2
  pushf 4.0
  cmd 31
end

block 2 2                 # timer 2: the mission is won; it ends 3 s later
  push 3
  cmd 20
end
)";
}

std::string YardMission()
{
    // Setup points are (x, height, y): Start lies around the map's "1_Start"
    // marker at (7.5, 5), Exit around "1_Exit" at (95, 95).
    return "<MissionFile>\n"
           "\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Shell>\n"
           "\t\t<Environment>maps\\training.env</Environment>\n"
           "\t\t<MapName>Training Yard</MapName>\n"
           "\t\t<ZoneList>\n"
           "\t\t\t<Zone VaskId=\"101\" Name=\"Start\" Type=\"0\" Pos0=\"5;0;2.5;\" Pos1=\"10;0;7.5;\" "
           "Facing=\"1.5\" Insertion=\"1\"/>\n"
           "\t\t\t<Zone VaskId=\"102\" Name=\"Exit\" Type=\"0\" Pos0=\"92.5;0;92.5;\" Pos1=\"97.5;0;97.5;\" "
           "Extraction=\"1\"/>\n"
           // The sounds' zones: a hall's reverb (environment 9) north of the
           // start, and the gusty wind (level 26) over the yard's far half.
           "\t\t\t<Zone VaskId=\"104\" Name=\"Echo\" Type=\"0\" Pos0=\"2;0;20;\" Pos1=\"14;0;32;\" Sound=\"1\" "
           "EnvTag=\"9\"/>\n"
           "\t\t\t<Zone VaskId=\"105\" Name=\"Gusts\" Type=\"0\" Pos0=\"50;0;50;\" Pos1=\"99;0;99;\" Sound=\"1\" "
           "EnvTag=\"26\"/>\n"
           "\t\t</ZoneList>\n"
           "\t</Shell>\n"
           // The mission's weather value is the soldiers' sight range (113);
           // without it the reader's default lets no one see past half a metre.
           "\t<Engine>\n"
           "\t\t<ScriptCompiled>" +
           scriptasm::Assemble(YardScript()) +
           "</ScriptCompiled>\n"
           "\t\t<Weather>100</Weather>\n"
           // Its ambience: a humming generator by the start, a stream along
           // the yard's west side, a crow between two trees, birds and
           // thunder at random, the rain on the building's tin roof; the
           // building's rooms sound like rooms.
           "\t\t<SoundList>\n"
           "\t\t\t<Sound VaskId=\"601\" File=\"sound\\amb_generator.wav\" Volume=\"0.8\" MinPeriod=\"0\" "
           "MaxPeriod=\"0\" Pos=\"12;0;6;\"/>\n"
           "\t\t\t<Sound VaskId=\"602\" File=\"sound\\amb_stream.wav\" Volume=\"0.6\" MinPeriod=\"0\" "
           "MaxPeriod=\"0\" Type=\"1\" Pos=\"2;0;40;\">\n"
           "\t\t\t\t<Point Pos=\"2;0;90;\"/>\n"
           "\t\t\t</Sound>\n"
           "\t\t\t<Sound VaskId=\"603\" File=\"sound\\amb_crow.wav\" Volume=\"0.7\" MinPeriod=\"4\" "
           "MaxPeriod=\"9\" Type=\"2\" Pos=\"30;0;30;\">\n"
           "\t\t\t\t<Point Pos=\"60;0;40;\"/>\n"
           "\t\t\t</Sound>\n"
           "\t\t\t<Sound VaskId=\"604\" File=\"sound\\ambient_fx_birds.wav\" Volume=\"0.5\" MinPeriod=\"5\" "
           "MaxPeriod=\"12\" Pos=\"40;0;20;\"/>\n"
           "\t\t\t<Sound VaskId=\"605\" File=\"sound\\e_thunder1.wav\" Volume=\"1\" MinPeriod=\"20\" "
           "MaxPeriod=\"40\" Pos=\"80;0;80;\"/>\n"
           "\t\t\t<Sound VaskId=\"606\" File=\"sound\\rain_tag_metal\" Volume=\"1\" MinPeriod=\"0\" "
           "MaxPeriod=\"0\" Pos=\"25;3;105;\"/>\n"
           "\t\t</SoundList>\n"
           "\t\t<RoomList>\n"
           "\t\t\t<Room Room=\"0\" EnvTag=\"2\"/>\n"
           "\t\t\t<Room Room=\"2\" EnvTag=\"5\"/>\n"
           "\t\t\t<Room Room=\"3\" EnvTag=\"5\"/>\n"
           "\t\t</RoomList>\n"
           "\t</Engine>\n"
           // The mission names its script's source: the listing beside it.
           "\t<Editor>\n"
           "\t\t<ScriptSource>yard.scr</ScriptSource>\n"
           "\t</Editor>\n"
           "</MissionFile>\n";
}

std::string ReinforceScript()
{
    // Forces are spawned only while the start blocks run: the wave is
    // spawned at the start in the landing zone and sent off by a timer.
    return R"(string 1 "Hold the yard: reinforcements are landing."
string 2 "The reinforcements move up to the gate."
string 3 "The gate is held."
string 4 "The reinforcements won the yard."
string 5 "The yard is lost."
string 6 "rifleman.atr"
string 7 "rifleman.kit"

block 38                  # start: the objective, the text, the wave, its timer
  cmd 81                  # no end by elimination
  push 50
  cmd 54                  # AddObjective 50
  push 1
  cmd 17                  # ShowText 1
  push 100
  cmd 106                 # SpawnCompany -> unit 100
  push 101
  push 100
  cmd 105                 # SpawnPlatoon -> unit 101
  push 102
  push 101
  cmd 104                 # SpawnTeam -> unit 102
  push 103
  push 102
  push 6
  push 7
  push 107
  cmd 103                 # SpawnActor in the landing zone -> object 103
  push 104
  push 102
  push 6
  push 7
  push 107
  cmd 103                 # SpawnActor in the landing zone -> object 104
  push 1
  pushf 3.0
  cmd 0                   # StartTimer 1 in 3 s
end

block 2 1                 # timer 1: the wave moves up to the gate
  push 2
  pushf 4.0
  cmd 31                  # ShowMessage for 4 s
  push 401
  push 102
  cmd 26                  # RunPlanForUnit: the advance
end

block 5 102 109           # the wave entered the gate area
  push 50
  cmd 56                  # CompleteObjective 50
  push 3
  cmd 17
  push 60
  cmd 51                  # OpenDoor: the building's inner door
  push 402
  push 102
  cmd 26                  # RunPlanForUnit: the hold, which restarts itself
  push 2
  pushf 12.0
  cmd 0                   # StartTimer 2 in 12 s
end

block 2 2                 # timer 2: the wave's company wins
  push 100
  push 4
  push 5
  cmd 24                  # EndByCompany: winners' and losers' texts
end
)";
}

std::string ReinforceMission()
{
    // No weather value: the soldiers see no further than half a metre, so
    // the wave and the organisation's teams never fight and the mission
    // runs as its script says.
    return "<MissionFile>\n"
           "\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Shell>\n"
           "\t\t<Environment>maps\\training.env</Environment>\n"
           "\t\t<MapName>Training Reinforcements</MapName>\n"
           "\t\t<ZoneList>\n"
           "\t\t\t<Zone VaskId=\"101\" Name=\"Start\" Type=\"0\" Pos0=\"5;0;2.5;\" Pos1=\"10;0;7.5;\" "
           "Facing=\"1.5\" Insertion=\"1\"/>\n"
           // The wave's landing zone, an insertion zone of its own: a strip
           // along the advance, so both riflemen land on the path's line.
           "\t\t\t<Zone VaskId=\"107\" Name=\"Landing\" Type=\"0\" Pos0=\"27;0;40;\" Pos1=\"27;0;46;\" "
           "Facing=\"1.57\" Insertion=\"1\"/>\n"
           // The trigger area before the gate.
           "\t\t\t<Zone VaskId=\"109\" Name=\"Gate\" Type=\"0\" Pos0=\"21;0;56;\" Pos1=\"33;0;72;\"/>\n"
           "\t\t</ZoneList>\n"
           "\t</Shell>\n"
           "\t<Engine>\n"
           "\t\t<ScriptCompiled>" +
           scriptasm::Assemble(ReinforceScript()) +
           "</ScriptCompiled>\n"
           // The advance: a path over the yard to the gate; the hold: cover
           // at the gate facing the building for 4 s, then the plan again.
           "\t\t<PlanList>\n"
           "\t\t\t<Plan VaskId=\"401\" Name=\"Advance\">\n"
           "\t\t\t\t<Path>\n"
           "\t\t\t\t\t<Point Pos=\"27;0;52;\"/>\n"
           "\t\t\t\t\t<Point Pos=\"27;0;66;\"/>\n"
           "\t\t\t\t</Path>\n"
           "\t\t\t</Plan>\n"
           "\t\t\t<Plan VaskId=\"402\" Name=\"Hold\">\n"
           "\t\t\t\t<Cover Pos0=\"27;0;66;\" Pos1=\"27;0;76;\" Time=\"4\"/>\n"
           "\t\t\t\t<Restart/>\n"
           "\t\t\t</Plan>\n"
           "\t\t</PlanList>\n"
           // The door the script opens: the map's door between the corridor
           // and room "3".
           "\t\t<DoorList>\n"
           "\t\t\t<Door VaskId=\"60\" Door=\"3_door01&lt;door&gt;\"/>\n"
           "\t\t</DoorList>\n"
           "\t</Engine>\n"
           "\t<Editor>\n"
           "\t\t<ScriptSource>reinforce.scr</ScriptSource>\n"
           "\t</Editor>\n"
           "</MissionFile>\n";
}


// A setup point: world (x, y) on the ground, written height second.
std::string SetupPoint(float x, float y)
{
    auto num = [](float v) {
        std::string t = std::to_string(v);
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
        return t;
    };
    return num(x) + ";0;" + num(y) + ";";
}

namespace {

std::string BuildingActor(int id, const std::string& name, float x, float y, float facing)
{
    // Blue's holders in blue, Red's stormers in the rifleman's colours.
    const std::string file = name.rfind("Holder", 0) == 0 ? "rifleman_blue.atr" : "rifleman.atr";
    return "\t\t\t\t\t\t<Actor VaskId=\"" + std::to_string(id) + "\" Name=\"" + name + "\" File=\"" + file +
           "\" Kit=\"rifleman.kit\" Pos=\"" + SetupPoint(x, y) + "\" Facing=\"" +
           std::to_string(facing).substr(0, 4) + "\"/>\n";
}

} // namespace

std::string BuildingMission()
{
    // The building is rooms "0", "2" and "3" north of the yard; its door to
    // the yard is at (5, 100). Blue holds it, Red comes over the yard.
    std::string s =
        "<MissionFile>\n"
        "\t<VersionNumber>2.000000</VersionNumber>\n"
        "\t<Shell>\n"
        "\t\t<Environment>maps\\training.env</Environment>\n"
        "\t\t<MapName>Training Building</MapName>\n"
        "\t\t<ZoneList>\n"
        // The player's team starts on the yard behind Red's line, facing the
        // building: both teams within the soldiers' sight, Red's between.
        "\t\t\t<Zone VaskId=\"101\" Name=\"Start\" Type=\"0\" Pos0=\"" + SetupPoint(5, 35) + "\" Pos1=\"" +
        SetupPoint(10, 40) + "\" Facing=\"1.57\" Insertion=\"1\"/>\n"
        // A circle (its centre and a point on its edge) in front of the building.
        "\t\t\t<Zone VaskId=\"103\" Name=\"Front\" Type=\"1\" Pos0=\"" + SetupPoint(15, 90) +
        "\" Pos1=\"" + SetupPoint(23, 90) + "\"/>\n"
        "\t\t</ZoneList>\n"
        "\t</Shell>\n"
        "\t<Engine>\n"
        "\t\t<Weather>100</Weather>\n"
        "\t\t<Units>\n"
        "\t\t\t<Company VaskId=\"201\" Name=\"Blue\">\n"
        "\t\t\t\t<Platoon VaskId=\"202\" Name=\"Blue 1\">\n"
        "\t\t\t\t\t<Team VaskId=\"203\" Name=\"Holders\">\n";
    s += BuildingActor(204, "Holder 1", 3, 103, 4.71f) + BuildingActor(205, "Holder 2", 7, 103, 4.71f) +
         BuildingActor(206, "Holder 3", 22, 103, 3.14f) + BuildingActor(207, "Holder 4", 27, 107, 3.14f);
    s += "\t\t\t\t\t</Team>\n"
         "\t\t\t\t</Platoon>\n"
         "\t\t\t</Company>\n"
         "\t\t\t<Company VaskId=\"211\" Name=\"Red\">\n"
         "\t\t\t\t<Platoon VaskId=\"212\" Name=\"Red 1\">\n"
         "\t\t\t\t\t<Team VaskId=\"213\" Name=\"Stormers\" Plan=\"401\">\n";
    s += BuildingActor(214, "Stormer 1", 3, 60, 1.57f) + BuildingActor(215, "Stormer 2", 5, 60, 1.57f) +
         BuildingActor(216, "Stormer 3", 7, 60, 1.57f) + BuildingActor(217, "Stormer 4", 9, 60, 1.57f);
    s += "\t\t\t\t\t</Team>\n"
         "\t\t\t\t</Platoon>\n"
         "\t\t\t</Company>\n"
         "\t\t</Units>\n"
         // The approach: three points over the yard and through the door.
         "\t\t<PlanList>\n"
         "\t\t\t<Plan VaskId=\"401\" Name=\"Approach\">\n"
         "\t\t\t\t<Path>\n";
    for (const auto& p : {std::pair<float, float>{5, 70}, {5, 90}, {5, 103}})
        s += "\t\t\t\t\t<Point Pos=\"" + SetupPoint(p.first, p.second) + "\"/>\n";
    s += "\t\t\t\t</Path>\n"
         "\t\t\t</Plan>\n"
         "\t\t</PlanList>\n"
         // The approach's start, a location carrying the path; and the place
         // for a demolition charge (a typed point of kind 2) in room "3".
         "\t\t<WaypointList>\n"
         "\t\t\t<Waypoint VaskId=\"501\" Pos=\"" + SetupPoint(5, 70) + "\" Plan=\"401\"/>\n"
         "\t\t\t<Waypoint VaskId=\"502\" Pos=\"" + SetupPoint(28, 108) + "\" Action=\"2\"/>\n"
         "\t\t</WaypointList>\n"
         // Stations are the mission's cover points: four in the circle,
         // watching the building, and Blue's posts in rooms "0" and "3".
         "\t\t<StationList>\n";
    int id = 601;
    for (const auto& p : {std::pair<float, float>{10, 86}, {20, 86}, {10, 94}, {20, 94}})
        s += "\t\t\t<Station VaskId=\"" + std::to_string(id++) + "\" Pos0=\"" + SetupPoint(p.first, p.second) +
             "\" Pos1=\"" + SetupPoint(p.first, 100) + "\"/>\n";
    for (const auto& p : {std::pair<float, float>{3, 104}, {7, 104}, {23, 102}, {23, 108}})
        s += "\t\t\t<Station VaskId=\"" + std::to_string(id++) + "\" Pos0=\"" + SetupPoint(p.first, p.second) +
             "\" Pos1=\"" + SetupPoint(p.first < 10 ? 5 : 20, p.first < 10 ? 100 : 105) +
             "\" Interior=\"1\" Platoon=\"202\"/>\n";
    s += "\t\t</StationList>\n"
         // A mounted machine gun in the circle, facing the building.
         "\t\t<ObjectList>\n"
         "\t\t\t<Object VaskId=\"701\" Name=\"Front gun\" File=\"mg_mounted.gun\" Pos=\"" +
         SetupPoint(15, 92) + "\" Facing=\"1.5708\"/>\n"
         "\t\t</ObjectList>\n"
         "\t</Engine>\n"
         "\t<Editor/>\n"
         "</MissionFile>\n";
    return s;
}

namespace {

// A rifleman of the sample character and the kit "rifleman.kit"; his face
// textures dress the character in his side's colours (SampleTextures.h).
std::string Rifleman(const std::string& name, const std::string& face, const std::string& blink)
{
    // The character is the sample soldier ("characters/soldier/soldier.CHR",
    // with its skeleton and mesh beside it), for both detail levels.
    return "<ActorFile>\n"
           "\t<VersionNumber>1.000000</VersionNumber>\n"
           "\t<ArmorLevel>2</ArmorLevel>\n"
           "\t<ActorName>" + name + "</ActorName>\n"
           "\t<ModelFace>" + face + "</ModelFace>\n"
           "\t<BlinkFaceName>" + blink + "</BlinkFaceName>\n"
           "\t<KitPath>rifleman.kit</KitPath>\n"
           "\t<ModelName>soldier.chr</ModelName>\n"
           "\t<LOD2>soldier.chr</LOD2>\n"
           "\t<Weapon>4</Weapon>\n"
           "\t<Stamina>3</Stamina>\n"
           "\t<Stealth>2</Stealth>\n"
           "\t<Leadership>2</Leadership>\n"
           "\t<HeadAttachment>helmet.qob</HeadAttachment>\n"
           "\t<SpineMidAttachment>vest.qob</SpineMidAttachment>\n"
           "\t<ScaleX>1.000000</ScaleX>\n"
           "\t<ScaleY>1.000000</ScaleY>\n"
           "\t<ScaleZ>1.000000</ScaleZ>\n"
           "\t<VoiceType>1</VoiceType>\n"
           "</ActorFile>\n";
}

} // namespace

std::string RiflemanActor() { return Rifleman("Sgt. Hale", "rifleman_face.tga", "rifleman_blink.tga"); }

std::string BlueRiflemanActor() { return Rifleman("Cpl. Voss", "blue_face.tga", "blue_blink.tga"); }

std::vector<ContentFile> MultiplayerFiles()
{
    std::vector<ContentFile> files;
    // The lobby gives a player "mp_plt1_male.atr" and writes his platoon's
    // colour digit into its seventh character, so each platoon folder holds
    // its own copy; all are the sample character.
    for (int p = 1; p <= 4; ++p) {
        const std::string n = std::to_string(p);
        files.push_back({"actor/MP Actor Files/Platoon " + n + "/mp_plt" + n + "_male.atr",
                         "<ActorFile>\n"
                         "\t<VersionNumber>1.000000</VersionNumber>\n"
                         "\t<ArmorLevel>2</ArmorLevel>\n"
                         "\t<ActorName>Platoon " + n + " Rifleman</ActorName>\n"
                         "\t<ModelFace>rifleman_face.tga</ModelFace>\n"
                         "\t<BlinkFaceName>rifleman_blink.tga</BlinkFaceName>\n"
                         "\t<KitPath>multi_01.kit</KitPath>\n"
                         "\t<ModelName>soldier.chr</ModelName>\n"
                         "\t<LOD2>soldier.chr</LOD2>\n"
                         "\t<Weapon>3</Weapon>\n"
                         "\t<Stamina>3</Stamina>\n"
                         "\t<Stealth>2</Stealth>\n"
                         "\t<Leadership>2</Leadership>\n"
                         "\t<HeadAttachment>helmet.qob</HeadAttachment>\n"
                         "\t<SpineMidAttachment>vest.qob</SpineMidAttachment>\n"
                         "\t<ScaleX>1.000000</ScaleX>\n"
                         "\t<ScaleY>1.000000</ScaleY>\n"
                         "\t<ScaleZ>1.000000</ScaleZ>\n"
                         "\t<VoiceType>1</VoiceType>\n"
                         "</ActorFile>\n"});
    }
    files.push_back({"kits/multi_01.kit", "<KitFile>\n"
                                          "\t<VersionNumber>1.000000</VersionNumber>\n"
                                          "\t<KitTexture>kit_standard.tga</KitTexture>\n"
                                          "\t<Firearm SlotNumber=\"0\">\n"
                                          "\t\t<VersionNumber>1.000000</VersionNumber>\n"
                                          "\t\t<ItemFileName>m16.gun</ItemFileName>\n"
                                          "\t\t<MagazineCount>6</MagazineCount>\n"
                                          "\t\t<ExtraAmmo>0</ExtraAmmo>\n"
                                          "\t</Firearm>\n"
                                          "\t<ThrownItem SlotNumber=\"2\">\n"
                                          "\t\t<VersionNumber>1.000000</VersionNumber>\n"
                                          "\t\t<ItemFileName>frag.prj</ItemFileName>\n"
                                          "\t\t<Count>2</Count>\n"
                                          "\t</ThrownItem>\n"
                                          "</KitFile>\n"});
    return files;
}

std::string TrainingOrganisation()
{
    std::string teams;
    const char* names[2] = {"Red", "Blue"};
    // Each team in its side's colours.
    const char* files[2] = {"rifleman.atr", "rifleman_blue.atr"};
    for (int t = 0; t < 2; ++t) {
        teams += "\t\t\t<Team VaskId=\"" + std::to_string(3 + t * 10) + "\" Name=\"" + names[t] + "\">\n";
        // Red 1 is the player's own soldier (player 0 of a single-player
        // game); the others are driven by the AI.
        for (int a = 1; a <= 2; ++a)
            teams += "\t\t\t\t<Actor VaskId=\"" + std::to_string(3 + t * 10 + a) + "\" Name=\"" + names[t] + " " +
                     std::to_string(a) + "\" File=\"" + files[t] + "\" Kit=\"rifleman.kit\"" +
                     (t == 0 && a == 1 ? " Owner=\"0\"" : "") + "/>\n";
        teams += "\t\t\t</Team>\n";
    }
    // The player's platoon is named "_Platoon ...": the script's elimination
    // check looks only at such platoons of flagged companies, and a mission
    // with none ends by elimination at its first check.
    return "<TOEFile>\n"
           "\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Company VaskId=\"1\" Name=\"Training Company\" Allied=\"1\">\n"
           "\t\t<Platoon VaskId=\"2\" Name=\"_Platoon 1\">\n" +
           teams +
           "\t\t</Platoon>\n"
           "\t</Company>\n"
           "</TOEFile>\n";
}

Map RowOfRooms(int n)
{
    Map m;
    m.props.push_back(Prop("crate", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}));
    for (int i = 0; i < n; ++i) {
        const float x = float(i) * 10;
        // Room names are decimal numbers; outdoor names begin with "1", so
        // a row of indoor rooms takes numbers that begin with "2".
        const int number = 2000 + i;
        std::vector<Opening> doors;
        if (i > 0) doors.push_back({x, 4, x, 6});
        if (i + 1 < n) doors.push_back({x + 10, 4, x + 10, 6});
        Room r = WalledRoom(std::to_string(number), x, 0, x + 10, 10, 3, doors);
        m.rooms.push_back(r);
        if (i > 0) m.portals.push_back(Door(x, 4, x, 6, 2000 + i - 1, number));
        m.lights.push_back({number, 2, {x + 5, 5, 2.5f}, 8, ""});
        m.models.push_back(Place(std::to_string(number) + "_crate", "crate", {x + 2, 2, 0}));
    }
    return m;
}

Map GridOfRooms(int columns, int rows)
{
    Map m;
    const auto number = [columns](int x, int y) { return 2000 + y * columns + x; };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const float x0 = float(x) * 10, y0 = float(y) * 10;
            // A doorway in the middle of each wall shared with a neighbour.
            std::vector<Opening> doors;
            if (x > 0) doors.push_back({x0, y0 + 4, x0, y0 + 6});
            if (x + 1 < columns) doors.push_back({x0 + 10, y0 + 4, x0 + 10, y0 + 6});
            if (y > 0) doors.push_back({x0 + 4, y0, x0 + 6, y0});
            if (y + 1 < rows) doors.push_back({x0 + 4, y0 + 10, x0 + 6, y0 + 10});
            m.rooms.push_back(WalledRoom(std::to_string(number(x, y)), x0, y0, x0 + 10, y0 + 10, 3, doors));
            if (x > 0) m.portals.push_back(Door(x0, y0 + 4, x0, y0 + 6, number(x - 1, y), number(x, y)));
            if (y > 0) m.portals.push_back(Door(x0 + 4, y0, x0 + 6, y0, number(x, y - 1), number(x, y)));
        }
    return m;
}

namespace {

// A wave file of 16-bit mono samples at 22050 Hz.
std::string Wave(const std::vector<int16_t>& samples)
{
    constexpr uint32_t kRate = 22050;
    mapwriter::Bytes out;
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.data += "RIFF";
    out.U32(36 + bytes);
    out.data += "WAVEfmt ";
    out.U32(16);
    out.U16(1), out.U16(1), out.U32(kRate), out.U32(kRate * 2), out.U16(2), out.U16(16);
    out.data += "data";
    out.U32(bytes);
    for (int16_t s : samples) out.U16(uint16_t(s));
    return out.data;
}

// A triangle wave whose period runs from `from` to `to` samples, with noise
// mixed in (noise of 256 is all noise), fading out linearly unless it is a
// loop (a fade would click at every turn of an ambient loop).
std::vector<int16_t> Sweep(uint32_t count, uint32_t from, uint32_t to, int32_t noise, int32_t peak,
                           bool loop = false)
{
    std::vector<int16_t> out(count);
    uint32_t phase = 0, seed = 12345;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t period = from + (to - from) * i / count;
        phase = (phase + 1) % period;
        const int32_t tri = int32_t(4 * phase * 32767 / period) - 32767;
        const int32_t wave = tri < 32767 ? tri : 2 * 32767 - tri;
        seed = seed * 1103515245u + 12345u;
        const int32_t rnd = int32_t((seed >> 16) & 0xFFFF) - 32768;
        const int64_t mixed = (int64_t(wave) * (256 - noise) + int64_t(rnd) * noise) / 256;
        const int64_t fade = loop ? int64_t(count) : int64_t(count - i);
        out[i] = int16_t(mixed * peak / 32767 * fade / int64_t(count));
    }
    return out;
}

} // namespace

std::vector<ContentFile> SoundFiles()
{
    // The effects table's sounds: the rifle shot, a footstep and the yard's
    // ambient wind, beside the door's two.
    return {{"sound/door_open.wav", Wave(Sweep(11025, 60, 110, 96, 9000))},
            {"sound/door_close.wav", Wave(Sweep(6615, 300, 420, 160, 20000))},
            {"sound/m16_single.wav", Wave(Sweep(5513, 30, 90, 224, 30000))},
            {"sound/footstep_grass.wav", Wave(Sweep(3308, 200, 260, 240, 7000))},
            {"sound/wind.wav", Wave(Sweep(44100, 400, 400, 250, 2500, true))}};
}

} // namespace sample
