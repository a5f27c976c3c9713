#include "testing/SampleCompound.h"

#include <cmath>
#include <string>
#include <vector>

#include "testing/SampleContent.h"
#include "testsupport/ScriptAssembler.h"

namespace sample {

namespace {

using mapwriter::Level;
using mapwriter::Map;
using mapwriter::Room;
using mapwriter::Vec3;

enum Texture : int32_t { kGround, kPlaster, kTiles, kBrick, kCrate, kLamp, kFlow };
const std::vector<std::string> kTextures = {"sample_ground.hvb", "sample_plaster.hvb", "sample_tiles.hvb",
                                            "sample_brick.hvb",  "sample_crate.hvb",   "sample_lamp.hvb",
                                            "sample_flow.hvb"};

constexpr float kSide = 80.0f, kCell = 10.0f, kUpper = 3.0f;

// The ground's height at a corner of the band of 10 m cells along the walls:
// a berm 0.4 high at the wall, down to the flat ground within.
float GroundAt(int i, int j)
{
    const int n = int(kSide / kCell);
    return i == 0 || j == 0 || i == n || j == n ? 0.4f : 0.0f;
}

// Collision codes of the surface table (its index less one).
constexpr int32_t kConcrete = 1, kWood = 2, kHighGrass = 7, kThickMetal = 12;

mapwriter::Helper Point(const std::string& name, const Vec3& at)
{
    mapwriter::Helper h;
    h.name = name;
    h.position = at;
    return h;
}

// A room raised by dz: its floors, walls and levels.
Room Raised(Room r, float dz)
{
    for (auto* list : {&r.floors, &r.walls})
        for (mapwriter::Triangle& t : *list) t.a.z += dz, t.b.z += dz, t.c.z += dz;
    for (Level& l : r.levels) l.min.z += dz, l.max.z += dz;
    return r;
}

// An indoor room's storey: its floor's height as its level's level-map value
// and its one level-map entry, so that the rooms joined by portals form a
// building whose storeys the team behaviours tell apart.
Room Storey(Room r, float floor)
{
    for (Level& l : r.levels) l.values = {floor};
    r.entries = {floor};
    return r;
}

mapwriter::Portal Window(const Opening& o, int a, int b, float dz = 0.0f)
{
    mapwriter::Portal p;
    p.tag = "w1"; // a "w" without a "d": looked through, never walked
    p.corners[0] = {o.x0, o.y0, o.bottom + dz}, p.corners[1] = {o.x1, o.y1, o.bottom + dz};
    p.corners[2] = {o.x1, o.y1, o.top + dz}, p.corners[3] = {o.x0, o.y0, o.top + dz};
    p.roomA = a, p.roomB = b;
    return p;
}

// The main building's doors and windows, both storeys (the upper ones 3 up), and the small building's door.
const Opening kSouthDoor{29, 40, 31, 40}, kWestDoor{25, 45, 25, 47}, kSouthWindow{38, 40, 40, 40, 0.9f, 1.8f};
const Opening kUpperDoor{45, 48, 45, 50}, kNorthWindow{32, 52, 35, 52, 0.9f, 1.8f};
const Opening kSmallDoor{63, 23, 65, 23};
constexpr float kSmallHeight = 2.8f; // the small building's walls, inside and out
const std::vector<Opening> kMainOpenings = {kSouthDoor, kWestDoor, kSouthWindow,
                                            {45, 48, 45, 50, kUpper, kUpper + 2.2f},
                                            {32, 52, 35, 52, kUpper + 0.9f, kUpper + 1.8f}};

// A building's outside as the yard sees it: four walls facing out and the roof.
void Outside(Room& yard, float x0, float y0, float x1, float y1, float height, const std::vector<Opening>& openings)
{
    WallSide(yard.walls, {x0, y0, 0}, {x1, y0, 0}, height, openings);
    WallSide(yard.walls, {x1, y0, 0}, {x1, y1, 0}, height, openings);
    WallSide(yard.walls, {x1, y1, 0}, {x0, y1, 0}, height, openings);
    WallSide(yard.walls, {x0, y1, 0}, {x0, y0, 0}, height, openings);
    Quad(yard.walls, {x0, y0, height}, {x1, y0, height}, {x1, y1, height}, {x0, y1, height});
}

Room Yard()
{
    Room yard;
    yard.name = "1";
    const int n = int(kSide / kCell);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i > 0 && j > 0 && i < n - 1 && j < n - 1) continue; // the flat ground within, below
            const float x0 = float(i) * kCell, y0 = float(j) * kCell, x1 = x0 + kCell, y1 = y0 + kCell;
            Quad(yard.floors, {x0, y0, GroundAt(i, j)}, {x1, y0, GroundAt(i + 1, j)}, {x1, y1, GroundAt(i + 1, j + 1)},
                 {x0, y1, GroundAt(i, j + 1)});
        }
    // The flat ground within the band, round the buildings and the stairs:
    // a point inside a building stands on its room's floor alone.
    const struct {
        float x0, y0, x1, y1;
    } flat[] = {{10, 10, 25, 70}, {25, 10, 45, 40}, {25, 52, 45, 70}, {45, 10, 47, 40}, {45, 50, 47, 70},
                {47, 10, 60, 70}, {60, 10, 68, 15}, {60, 23, 68, 70}, {68, 10, 70, 70}};
    for (const auto& f : flat) Quad(yard.floors, {f.x0, f.y0, 0}, {f.x1, f.y0, 0}, {f.x1, f.y1, 0}, {f.x0, f.y1, 0});
    // The stairs up the main building's east side, and their landing by the upper door.
    Quad(yard.floors, {45, 40, 0}, {47, 40, 0}, {47, 48, kUpper}, {45, 48, kUpper});
    Quad(yard.floors, {45, 48, kUpper}, {47, 48, kUpper}, {47, 50, kUpper}, {45, 50, kUpper});
    Quad(yard.walls, {47, 40, 0}, {47, 50, 0}, {47, 50, kUpper}, {47, 48, kUpper}); // the stairs' outer side
    for (const auto& w : {std::pair<Vec3, Vec3>{{kSide, 0, 0}, {0, 0, 0}}, {{kSide, kSide, 0}, {kSide, 0, 0}},
                          {{0, kSide, 0}, {kSide, kSide, 0}}, {{0, 0, 0}, {0, kSide, 0}}})
        WallSide(yard.walls, w.first, w.second, 2.5f, {});
    // The buildings seen from the yard: their outer faces (facing out, the
    // openings cut out of them) and their roofs.
    Outside(yard, 25, 40, 45, 52, 2.0f * kUpper, kMainOpenings);
    Outside(yard, 60, 15, 68, 23, kSmallHeight, {kSmallDoor});
    yard.floorFlags = 0x10; // tagged floors: the landing stands 3 up
    // The ground is long grass (the stairs and landing with it: one code per
    // group), the walls concrete; the grass grows on it from the foliage point.
    yard.floorSurface = kHighGrass, yard.wallSurface = kConcrete;
    // The map's effect points: smoke rising from the wreck (the sample's smoke
    // column, "general_type01": its "smoke_small_type1" is the grass's impact
    // puff), a lamp's halo over the small building's door, and the yard's
    // grass tufts.
    yard.helpers.push_back(Point("general_type01", {40.5f, 22, 2.1f}));
    yard.helpers.push_back(Point("lighthalo_type1(0.6)(2)", {64, 23.25f, 2.5f}));
    yard.helpers.push_back(Point("foliagesetup(1)(grass_tuft.qob)(1)", {20, 20, 0}));
    yard.levels.push_back(Level{"ground", {-1, -1, -0.5f}, {kSide + 1, kSide + 1, 1.0f}, {0}});
    yard.levels.push_back(Level{"upper", {44.5f, 39.5f, -0.5f}, {47.5f, 50.5f, kUpper + 0.5f}, {kUpper}});
    return yard;
}

// A room's ceiling over [x0, x1] x [y0, y1] at height z, facing down into
// it: seen from inside, the roof or the floor above faces up and away, and
// the sky showed through.
void Ceiling(Room& r, float x0, float y0, float x1, float y1, float z)
{
    Quad(r.walls, {x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z});
}

// A two-sided rectangle a, b, c, d with the whole texture across it.
mapwriter::Panel Pane(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, int32_t texture, int32_t material)
{
    mapwriter::Panel p;
    p.texture = texture, p.material = material;
    const mapwriter::Vec2 ua{0, 0}, ub{1, 0}, uc{1, 1}, ud{0, 1};
    p.triangles = {{a, b, c}, {a, c, d}, {c, b, a}, {d, c, a}};
    p.uvs = {ua, ub, uc, ua, uc, ud, uc, ub, ua, ud, uc, ua};
    return p;
}

// The map's animated surfaces: the small building's ceiling lamp, a glowing
// material (kind 6: the map light) whose texture flickers through its frames,
// and a strip of moving stripes on the main building's north wall inside
// (a scrolling texture).
void AddLampAndStrip(Map& m)
{
    m.materials.push_back({-1, 6, {1.0f, 0.9f, 0.7f}});
    for (Room& r : m.rooms) {
        if (r.name == "3")
            r.panels.push_back(Pane({63, 18, 2.78f}, {65, 18, 2.78f}, {65, 20, 2.78f}, {63, 20, 2.78f}, kLamp, 0));
        if (r.name == "0")
            r.panels.push_back(Pane({40, 51.98f, 1.0f}, {36, 51.98f, 1.0f}, {36, 51.98f, 1.6f}, {40, 51.98f, 1.6f},
                                    kFlow, -1));
    }
}

// The wreck: a burnt-out truck's body, cab and wheels as one cover geometry.
Room Wreck()
{
    Room r;
    r.name = "wreck";
    mapwriter::AddBox(r, {-2.2f, -1.0f, 0.35f}, {1.0f, 1.0f, 1.5f});
    mapwriter::AddBox(r, {1.0f, -0.95f, 0.35f}, {2.4f, 0.95f, 2.0f});
    for (float x : {-1.4f, 1.6f})
        for (float y : {-1.05f, 0.75f}) mapwriter::AddBox(r, {x - 0.4f, y, 0}, {x + 0.4f, y + 0.3f, 0.8f});
    return r;
}

} // namespace

Map CompoundMap()
{
    Map m;
    m.stamp = 0x504D4F43; // "COMP"
    // Each room has its ceiling. The ground floor's is cut round the hatch
    // (x 41..43, y 49..51) up to the upper floor.
    Room ground = WalledRoom("0", 25, 40, 45, 52, kUpper, {kSouthDoor, kWestDoor, kSouthWindow});
    Ceiling(ground, 25, 40, 41, 52, kUpper);
    Ceiling(ground, 43, 40, 45, 52, kUpper);
    Ceiling(ground, 41, 40, 43, 49, kUpper);
    Ceiling(ground, 41, 51, 43, 52, kUpper);
    m.rooms.push_back(Storey(ground, 0));
    m.rooms.push_back(Yard());
    Room storey = Raised(WalledRoom("2", 25, 40, 45, 52, kUpper, {kUpperDoor, kNorthWindow}), kUpper);
    Ceiling(storey, 25, 40, 45, 52, 2.0f * kUpper);
    m.rooms.push_back(Storey(storey, kUpper));
    Room small = WalledRoom("3", 60, 15, 68, 23, kSmallHeight, {kSmallDoor});
    Ceiling(small, 60, 15, 68, 23, kSmallHeight);
    m.rooms.push_back(Storey(small, 0));

    m.portals.push_back(Door(29, 40, 31, 40, 0, 1));
    m.portals.push_back(Door(25, 45, 25, 47, 0, 1));
    m.portals.push_back(Window(kSouthWindow, 0, 1));
    mapwriter::Portal upper = Door(45, 48, 45, 50, 2, 1);
    for (Vec3& c : upper.corners) c.z += kUpper;
    m.portals.push_back(upper);
    m.portals.push_back(Window(kNorthWindow, 2, 1, kUpper));
    m.portals.push_back(Door(63, 23, 65, 23, 3, 1));
    // The hatch in the ground floor's ceiling: looked through, never walked;
    // it joins the two storeys into one building (one room group).
    mapwriter::Portal hatch;
    hatch.tag = "w1";
    hatch.corners[0] = {41, 49, kUpper}, hatch.corners[1] = {43, 49, kUpper};
    hatch.corners[2] = {43, 51, kUpper}, hatch.corners[3] = {41, 51, kUpper};
    hatch.roomA = 0, hatch.roomB = 2;
    m.portals.push_back(hatch);

    m.lights.push_back({1, 1, {40, 30, 30}, 200, ""});
    m.lights.push_back({0, 2, {35, 46, 2.6f}, 10, ""});
    m.lights.push_back({2, 2, {35, 46, 5.6f}, 10, ""});
    m.lights.push_back({3, 2, {64, 19, 2.4f}, 7, ""});

    m.props.push_back(Prop("crate", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}));
    m.props.push_back(Prop("wall_low", {-2, -0.2f, 0}, {2, 0.2f, 1.1f}));
    m.props.push_back(Wreck());
    const struct {
        const char *name, *model;
        Vec3 at;
    } placed[] = {{"1_crate01", "crate", {20, 30, 0}},       {"1_crate02", "crate", {21.2f, 30, 0}},
                  {"1_crate03", "crate", {20.6f, 30, 1}},    {"1_crate04", "crate", {52, 36, 0}},
                  {"1_wall_low01", "wall_low", {30, 28, 0}}, {"1_wall_low02", "wall_low", {55, 52, 0}},
                  {"1_wall_low03", "wall_low", {14, 50, 0}}, {"1_wreck01", "wreck", {40, 22, 0}},
                  {"0_crate05", "crate", {27, 50, 0}},       {"2_crate06", "crate", {43, 42, kUpper}},
                  {"3_crate07", "crate", {66, 16, 0}},       {"1_InsertAttack", "", {12, 12, 0}},
                  {"1_InsertDefence", "", {35, 58, 0}}};
    for (const auto& p : placed) {
        if (!*p.model) {
            m.models.push_back(Place(p.name, p.model, p.at));
            continue;
        }
        const std::string model = p.model;
        m.models.push_back(SolidProp(p.name, model, p.at,
                                     model == "crate"   ? "solidThickWood"
                                     : model == "wreck" ? "solidThickMetal"
                                                        : "concrete"));
    }
    // A breakable crate by the yard's stack: shot apart it throws planks and blocks.
    m.models.push_back(BreakableCrate("1_crate08", {23, 31, 0}));

    m.lines.push_back({"stairs", {45, 40, 0.5f}, {47, 40, 0.5f}});
    // A soldier steps from a room's level onto the yard's only across a
    // transition line. The scene draws one through a doorway whose portal
    // faces away from its first room (the south and the upper door); these
    // two face it, so the map carries their lines.
    m.lines.push_back({"west_door", {25, 45, 0.5f}, {25, 47, 0.5f}});
    m.lines.push_back({"small_door", {63, 23, 0.5f}, {65, 23, 0.5f}});
    m.textures = kTextures;
    for (Room& r : m.rooms) {
        if (r.name == "1") Dress(r, kGround, 4, kPlaster, 2);
        else Dress(r, kTiles, 2, kBrick, 2);
    }
    for (Room& r : m.rooms)
        if (r.name != "1") r.floorSurface = r.wallSurface = kConcrete;
    AddLampAndStrip(m);
    for (Room& p : m.props) {
        Dress(p, kCrate, 1, kCrate, 1);
        p.floorSurface = p.wallSurface = p.name == "crate" ? kWood : p.name == "wreck" ? kThickMetal : kConcrete;
    }
    return m;
}

std::string CompoundEnvironment()
{
    return "<EnvironmentFile>\n"
           "\t<VersionNumber>1.000000</VersionNumber>\n"
           "\t<MapFileName>maps\\compound.map</MapFileName>\n"
           "\t<SkyboxFileName>maps\\training_sky.pob</SkyboxFileName>\n"
           "\t<FarPlane>300</FarPlane>\n"
           "\t<MaxSpot>75</MaxSpot>\n"
           "\t<Fog Near=\"200\" Far=\"300\" Red=\"160\" Green=\"170\" Blue=\"180\" LayerRange=\"90\" "
           "LayerHeight=\"20\"/>\n"
           "</EnvironmentFile>\n";
}

namespace {

std::string Defender(int id, const std::string& name, float x, float y, float facing)
{
    return "\t\t\t\t\t\t<Actor VaskId=\"" + std::to_string(id) + "\" Name=\"" + name +
           "\" File=\"opposing_force_0.atr\" Kit=\"rifleman.kit\" Pos=\"" + SetupPoint(x, y) + "\" Facing=\"" +
           std::to_string(facing).substr(0, 4) + "\"/>\n";
}

std::string Team(int platoon, int team, const std::string& platoonName, const std::string& teamName,
                 const std::string& actors)
{
    return "\t\t\t\t<Platoon VaskId=\"" + std::to_string(platoon) + "\" Name=\"" + platoonName + "\">\n" +
           "\t\t\t\t\t<Team VaskId=\"" + std::to_string(team) + "\" Name=\"" + teamName + "\">\n" + actors +
           "\t\t\t\t\t</Team>\n\t\t\t\t</Platoon>\n";
}

} // namespace

namespace {

std::string Zone(int id, const std::string& name, float x0, float y0, float x1, float y1, const std::string& extra)
{
    return "\t\t\t<Zone VaskId=\"" + std::to_string(id) + "\" Name=\"" + name + "\" Type=\"0\" Pos0=\"" +
           SetupPoint(x0, y0) + "\" Pos1=\"" + SetupPoint(x1, y1) + "\"" + extra + "/>\n";
}

// The shell: the map, the mission's names and flags, its zones. The attackers
// come in at the south-west corner, facing the buildings.
std::string Shell(const std::string& names, const std::string& zones)
{
    return "<MissionFile>\n"
           "\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Shell>\n"
           "\t\t<Environment>maps\\compound.env</Environment>\n"
           "\t\t<MapName>Compound</MapName>\n" +
           names + "\t\t<ZoneList>\n" + Zone(101, "Insertion", 8, 8, 16, 16, " Facing=\"0.78\" Insertion=\"1\"") +
           zones + "\t\t</ZoneList>\n\t</Shell>\n";
}

// Every defender starts out of sight of the insertion corner (8..16 square):
// the main building's doors and south window open onto it across 45 m of
// open yard, and a defender in their line saw the attackers on the first
// tick and, an aimed shot after his reaction delay, brought them down before
// they could move. The house team stands clear of those lines; the yard team
// stands behind the buildings (north of the main one, east of the small one).
std::string HouseTeam()
{
    return Team(202, 203, "Defenders 1", "House",
                Defender(204, "House 1", 28, 42, 4.71f) + Defender(205, "House 2", 37, 43, 4.71f) +
                    Defender(206, "House 3", 40, 46, 3.14f) + Defender(207, "House 4", 43.5f, 50.5f, 4.71f));
}

// The weather, and the units' defending company: the house team and the
// second team given.
std::string Defenders(const std::string& secondTeam)
{
    return "\t\t<Weather>100</Weather>\n"
           "\t\t<Units>\n"
           "\t\t\t<Company VaskId=\"201\" Name=\"Defenders\">\n" +
           HouseTeam() + secondTeam + "\t\t\t</Company>\n";
}

// The locations and their paths, in the form a team's move order reads: a
// location within 2 m of the ordered point that carries a plan walks the
// plan's "Path" points in order. From the insertion corner to the main
// building's south door, and round the wreck to the small building's door.
std::string Paths()
{
    std::string s = "\t\t<PlanList>\n";
    const struct {
        int id;
        const char* name;
        std::vector<std::pair<float, float>> points;
    } paths[] = {{401, "To the house", {{14, 20}, {22, 28}, {30, 34}, {30, 38.5f}}},
                 {402, "To the small building", {{20, 12}, {36, 16}, {50, 26}, {64, 25}}}};
    for (const auto& p : paths) {
        s += "\t\t\t<Plan VaskId=\"" + std::to_string(p.id) + "\" Name=\"" + p.name + "\">\n\t\t\t\t<Path>\n";
        for (const auto& [x, y] : p.points) s += "\t\t\t\t\t<Point Pos=\"" + SetupPoint(x, y) + "\"/>\n";
        s += "\t\t\t\t</Path>\n\t\t\t</Plan>\n";
    }
    s += "\t\t</PlanList>\n"
         "\t\t<WaypointList>\n"
         "\t\t\t<Waypoint VaskId=\"501\" Pos=\"" + SetupPoint(14, 20) + "\" Plan=\"401\"/>\n"
         "\t\t\t<Waypoint VaskId=\"502\" Pos=\"" + SetupPoint(20, 12) + "\" Plan=\"402\"/>\n"
         "\t\t</WaypointList>\n";
    return s;
}

// The mission's default plan, the route the HUD's map draws: from the
// insertion corner across the yard to the main building's south door.
std::string DefaultPlan()
{
    std::string s = "\t\t<DefaultPlanList>\n\t\t\t<DefaultPlan VaskId=\"701\">\n";
    for (const auto& [x, y] : {std::pair<float, float>{14, 20}, {22, 28}, {30, 34}, {30, 38.5f}})
        s += "\t\t\t\t<Point Pos=\"" + SetupPoint(x, y) + "\" Lvl=\"0\"/>\n";
    return s + "\t\t\t</DefaultPlan>\n\t\t</DefaultPlanList>\n";
}

// The cover points: behind the crates, the low walls and the wreck.
std::string Stations()
{
    std::string s = "\t\t<StationList>\n";
    int id = 601;
    for (const auto& p : {std::pair<float, float>{20.6f, 29}, {30, 27}, {40, 20.5f}, {14, 49}, {55, 51}, {52, 35}})
        s += "\t\t\t<Station VaskId=\"" + std::to_string(id++) + "\" Pos0=\"" + SetupPoint(p.first, p.second) +
             "\" Pos1=\"" + SetupPoint(35, 46) + "\"/>\n";
    return s + "\t\t</StationList>\n";
}

const char* const kEnd = "\t</Engine>\n\t<Editor/>\n</MissionFile>\n";

} // namespace

std::string CompoundAssaultMission()
{
    std::string s = Shell("", Zone(102, "Defence", 30, 55, 40, 62, "")) + "\t<Engine>\n" +
                    Defenders(Team(212, 213, "Defenders 2", "Yard",
                                   Defender(214, "Yard 1", 62, 17, 1.57f) + Defender(215, "Yard 2", 66, 21, 3.14f) +
                                       Defender(216, "Yard 3", 72, 20, 1.57f) +
                                       Defender(217, "Yard 4", 54, 57, 3.92f))) +
                    "\t\t</Units>\n";
    return s + Paths() + DefaultPlan() + Stations() + kEnd;
}

std::string CompoundRescueScript()
{
    return R"(string 1 "Free the two hostages in the small building and bring them to the evacuation point."
string 2 "Both hostages are safe."
string 3 "A hostage is dead."

block 38                  # start: no end by elimination, the task
  cmd 81
  push 1
  cmd 17                  # ShowText 1
end

block 0                   # the first update, the soldiers active: the hostages held
  push 301
  cmd 87                  # MakeActorHostage: Hostage 1
  push 302
  cmd 87                  # MakeActorHostage: Hostage 2
end

block 28 301              # Hostage 1 reached the evacuation point
  push 1
  cmd 4                   # IncrementIntVariable 1
  push 1
  call 1
  push 2
  push 0
  call 12                 # both there?
  cmd 12                  # StopIfFalse
  push 2
  cmd 20                  # WinMission
end

block 28 302              # Hostage 2 reached the evacuation point
  push 1
  cmd 4
  push 1
  call 1
  push 2
  push 0
  call 12
  cmd 12
  push 2
  cmd 20
end

block 8 301               # Hostage 1 killed
  push 3
  cmd 21                  # LoseMission
end

block 8 302               # Hostage 2 killed
  push 3
  cmd 21
end
)";
}

std::string CompoundRescueMission()
{
    std::string s = Shell("\t\t<Name>Compound Rescue</Name>\n",
                          Zone(103, "Evacuation", 60, 27, 68, 36, " Extraction=\"1\"")) +
                    "\t<Engine>\n"
                    "\t\t<ScriptCompiled>" +
                    scriptasm::Assemble(CompoundRescueScript()) +
                    "</ScriptCompiled>\n"
                    "\t\t<DependencyList>\n"
                    "\t\t\t<Actor Tag=\"Hostage 1\" Id=\"301\"/>\n"
                    "\t\t\t<Actor Tag=\"Hostage 2\" Id=\"302\"/>\n"
                    "\t\t</DependencyList>\n" +
                    Defenders(Team(212, 213, "Defenders 2", "Guards",
                                   Defender(214, "Guard 1", 61.2f, 16.3f, 0.78f) +
                                       Defender(215, "Guard 2", 66.8f, 16.3f, 2.35f)));
    // The hostages: a company of their own, on the attackers' side, held on
    // their knees with their hands up (the surrendering ambient animation,
    // 18) until a rescuer reaches them.
    s += "\t\t\t<Company VaskId=\"301\" Name=\"Hostages\" Allied=\"1\">\n" +
         Team(302, 303, "Hostages 1", "Hostages",
              "\t\t\t\t\t\t<Actor VaskId=\"304\" Name=\"Hostage 1\" File=\"hostage.atr\" Kit=\"hostage.kit\" Pos=\"" +
                  SetupPoint(64, 19.8f) + "\" Facing=\"4.71\" Idle=\"18\"/>\n"
                  "\t\t\t\t\t\t<Actor VaskId=\"305\" Name=\"Hostage 2\" File=\"hostage.atr\" Kit=\"hostage.kit\" Pos=\"" +
                  SetupPoint(64, 21.3f) + "\" Facing=\"4.71\" Idle=\"18\"/>\n") +
         "\t\t\t</Company>\n"
         "\t\t</Units>\n";
    // A mission runs its script only when it names the script's source.
    return s + Paths() + Stations() +
           "\t</Engine>\n\t<Editor>\n\t\t<ScriptSource>compound_rescue.scr</ScriptSource>\n\t</Editor>\n"
           "</MissionFile>\n";
}

std::string CompoundTeamScript()
{
    return R"(string 1 "The other side is down: the compound is yours."
string 2 "Your side is down: the compound is lost."

block 41 1                # a soldier is down (object variable 1: him)
  cmd 13                  # KeepBlock: every loss is looked at
  call 32                 # ActiveCompanyCount
  push 1
  push 0
  call 12                 # one side left?
  cmd 12                  # StopIfFalse
  call 33                 # FirstActiveCompany: the side left
  push 1
  push 2
  cmd 24                  # UnitWinsMission: it wins, the others lose
end
)";
}

std::string CompoundTeamMission()
{
    // A team game: the game types' list takes it ("GameTypes"), the team
    // mode's all-types list too ("Team"); the teams start in their team zones
    // (Base 0 to 3: the corners). Its script ends it when one side is left.
    std::string zones;
    const struct {
        float x0, y0, x1, y1, facing;
    } corners[] = {{6, 6, 14, 14, 0.78f}, {66, 66, 74, 74, 3.92f}, {66, 6, 74, 14, 2.35f}, {6, 66, 14, 74, 5.49f}};
    for (int t = 0; t < 4; ++t)
        zones += Zone(110 + t, "Team " + std::to_string(t + 1), corners[t].x0, corners[t].y0, corners[t].x1,
                      corners[t].y1, " Facing=\"" + std::to_string(corners[t].facing).substr(0, 4) +
                                         "\" Base=\"" + std::to_string(t) + "\"");
    std::string s = Shell("\t\t<Name>Compound Teams</Name>\n\t\t<GameTypes>1</GameTypes>\n\t\t<Team>1</Team>\n"
                          "\t\t<Bases>1</Bases>\n",
                          zones);
    // The names and flags stand before the zone list, as the shell is written.
    s += "\t<Engine>\n\t\t<ScriptCompiled>" + scriptasm::Assemble(CompoundTeamScript()) +
         "</ScriptCompiled>\n\t\t<Weather>100</Weather>\n";
    // A mission runs its script only when it names the script's source.
    return s + Paths() + Stations() +
           "\t</Engine>\n\t<Editor>\n\t\t<ScriptSource>compound_team.scr</ScriptSource>\n\t</Editor>\n"
           "</MissionFile>\n";
}

std::string CompoundSideOrganisation(int side)
{
    // The company a team game builds for a team ("_Red Team" or "_Blue
    // Team", platoon "_Platoon1", fire team "_Alpha") with two riflemen:
    // red in the south-west corner, its first the player's (Owner 0), blue
    // in the north-east one.
    const bool red = side == 0;
    const int id = red ? 1 : 11;
    const float x = red ? 9.0f : 69.0f, y = red ? 10.0f : 70.0f;
    std::string s = "<TOEFile>\n"
                    "\t<VersionNumber>2.000000</VersionNumber>\n"
                    "\t<Company VaskId=\"" + std::to_string(id) + "\" Name=\"" + (red ? "_Red Team" : "_Blue Team") +
                    "\"" + (red ? " Allied=\"1\"" : "") + ">\n" + "\t\t<Platoon VaskId=\"" + std::to_string(id + 1) +
                    "\" Name=\"_Platoon1\">\n" + "\t\t\t<Team VaskId=\"" + std::to_string(id + 2) +
                    "\" Name=\"_Alpha\">\n";
    for (int m = 0; m < 2; ++m)
        s += "\t\t\t\t<Actor VaskId=\"" + std::to_string(id + 3 + m) + "\" Name=\"" + (red ? "Red " : "Blue ") +
             std::to_string(m + 1) + "\" File=\"" + (red ? "rifleman.atr" : "rifleman_blue.atr") +
             "\" Kit=\"rifleman.kit\" Pos=\"" + SetupPoint(x + 2.0f * float(m), y) + "\" Facing=\"" +
             (red ? "0.78" : "3.92") + "\"" + (red && m == 0 ? " Owner=\"0\"" : "") + "/>\n";
    return s + "\t\t\t</Team>\n\t\t</Platoon>\n\t</Company>\n</TOEFile>\n";
}

std::string CompoundRescueOrganisation()
{
    // The player's fire teams carry the names the game gives the teams a
    // player commands; the first leads the player. Its name sorts after
    // "training.toe", the organisation a mission without its own plays with.
    return "<TOEFile>\n"
           "\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Company VaskId=\"1\" Name=\"Rescue Company\" Allied=\"1\">\n"
           "\t\t<Platoon VaskId=\"2\" Name=\"_Platoon 1\">\n"
           "\t\t\t<Team VaskId=\"3\" Name=\"_Alpha\">\n"
           "\t\t\t\t<Actor VaskId=\"4\" Name=\"Alpha 1\" File=\"rifleman.atr\" Kit=\"rifleman.kit\" Owner=\"0\"/>\n"
           "\t\t\t\t<Actor VaskId=\"5\" Name=\"Alpha 2\" File=\"rifleman.atr\" Kit=\"rifleman.kit\"/>\n"
           "\t\t\t</Team>\n"
           "\t\t\t<Team VaskId=\"13\" Name=\"_Bravo\">\n"
           "\t\t\t\t<Actor VaskId=\"14\" Name=\"Bravo 1\" File=\"rifleman_blue.atr\" Kit=\"rifleman.kit\"/>\n"
           "\t\t\t\t<Actor VaskId=\"15\" Name=\"Bravo 2\" File=\"rifleman_blue.atr\" Kit=\"rifleman.kit\"/>\n"
           "\t\t\t</Team>\n"
           "\t\t</Platoon>\n"
           "\t</Company>\n"
           "</TOEFile>\n";
}

std::string HostageActor()
{
    return "<ActorFile>\n"
           "\t<VersionNumber>1.000000</VersionNumber>\n"
           "\t<ArmorLevel>0</ArmorLevel>\n"
           "\t<ActorName>Hostage</ActorName>\n"
           "\t<ModelFace>hostage_face.tga</ModelFace>\n"
           "\t<BlinkFaceName>hostage_blink.tga</BlinkFaceName>\n"
           "\t<KitPath>hostage.kit</KitPath>\n"
           "\t<ModelName>soldier.chr</ModelName>\n"
           "\t<LOD2>soldier.chr</LOD2>\n"
           "\t<Weapon>0</Weapon>\n"
           "\t<Stamina>2</Stamina>\n"
           "\t<Stealth>0</Stealth>\n"
           "\t<Leadership>0</Leadership>\n"
           "\t<ScaleX>1.000000</ScaleX>\n"
           "\t<ScaleY>1.000000</ScaleY>\n"
           "\t<ScaleZ>1.000000</ScaleZ>\n"
           "\t<VoiceType>1</VoiceType>\n"
           "</ActorFile>\n";
}

std::string HostageKit()
{
    return "<KitFile>\n"
           "\t<VersionNumber>1.000000</VersionNumber>\n"
           "\t<KitTexture>hostage_face.tga</KitTexture>\n"
           "</KitFile>\n";
}

std::vector<ContentFile> CompoundFiles()
{
    return {{"maps/compound.map", mapwriter::WriteMap(CompoundMap())},
            {"maps/compound.env", CompoundEnvironment()},
            {"mission/compound_assault.mis", CompoundAssaultMission()},
            {"mission/compound_rescue.mis", CompoundRescueMission()},
            {"mission/compound_rescue.scr", CompoundRescueScript()},
            {"mission/compound_team.mis", CompoundTeamMission()},
            {"mission/compound_team.scr", CompoundTeamScript()},
            {"mission/volunteers.toe", CompoundRescueOrganisation()},
            {"actor/hostage.atr", HostageActor()},
            {"kits/hostage.kit", HostageKit()}};
}

} // namespace sample
