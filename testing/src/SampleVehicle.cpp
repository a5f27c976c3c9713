#include "testing/SampleVehicle.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <tuple>

#include "testing/MapWriter.h"
#include "testing/SampleContent.h"

namespace sample {

namespace {

mapwriter::Room Box(const std::string& name, const mapwriter::Vec3& lo, const mapwriter::Vec3& hi)
{
    mapwriter::Room r;
    r.name = name;
    mapwriter::AddBox(r, lo, hi);
    return r;
}

// A box in the vehicle's one texture (the first of its list): drawn in its
// planks, not the white of an untextured part, so the lamps' glow shows.
mapwriter::Room Textured(const std::string& name, const mapwriter::Vec3& lo, const mapwriter::Vec3& hi)
{
    mapwriter::Room r = Box(name, lo, hi);
    r.floorTexture = r.wallTexture = 0;
    PlanarCoordinates(r, 1.0f);
    return r;
}

// A group node at a place, with its children (model references and nodes).
std::string Node(const std::string& name, const mapwriter::Vec3& at, const std::vector<std::string>& children = {})
{
    return mapwriter::NodeChunk(47, name, mapwriter::NodeRecord(name, at), children);
}

std::string Shows(const std::string& geometry) { return mapwriter::ModelReference(geometry, true); }

// A headlight's lamp: a small box facing forward with the "[hl]" helper
// points of its spot light and its halo, aimed forward and 12 degrees down.
mapwriter::Room Lamp()
{
    mapwriter::Room lamp = Box("jeep_lamp", {-0.05f, -0.15f, -0.1f}, {0.05f, 0.15f, 0.1f});
    const float down = 12.0f * 3.14159265f / 180.0f, c = std::cos(down), s = std::sin(down);
    // Rows: side (y), up, and the facing direction (forward and down).
    const float rotation[9] = {0, 1, 0, s, 0, c, c, 0, -s};
    for (const char* name : {"[hl]spotlight_type1(4)(4)(0.2)(30)", "[hl]lighthalo_type1(0.35)(2.5)(255)(244)(214)(255)"}) {
        mapwriter::Helper h;
        h.name = name;
        h.position = {0.3f, 0, 0};
        std::copy(std::begin(rotation), std::end(rotation), std::begin(h.rotation));
        lamp.helpers.push_back(h);
    }
    return lamp;
}

// A headlight node: its own copy of the lamp, so that the helpers' effects
// follow this node.
std::string Headlight(const std::string& name, const mapwriter::Vec3& at)
{
    return Node(name, at, {mapwriter::ModelReference("jeep_lamp", false)});
}

} // namespace

std::vector<ContentFile> VehicleFiles()
{
    const std::vector<mapwriter::Room> geometries = {
        Textured("jeep_hull", {-2.0f, -1.0f, 0.4f}, {2.0f, 1.0f, 1.6f}),
        Textured("jeep_engine", {1.0f, -0.6f, 0.5f}, {1.9f, 0.6f, 1.2f}),
        Textured("jeep_wheel", {-0.4f, -0.15f, -0.4f}, {0.4f, 0.15f, 0.4f}),
        Textured("jeep_ring", {-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 0.3f}),
        Textured("jeep_gun", {0.0f, -0.05f, -0.05f}, {1.2f, 0.05f, 0.05f}),
        Lamp(),
    };
    const float ax = 1.3f, ay = 0.85f;
    const std::string body = Node("<body>", {0, 0, 0},
                                  {Shows("jeep_hull"), Node("staticengineblock", {0, 0, 0}, {Shows("jeep_engine")}),
                                   Node("seat0", {0.3f, 0.45f, 1.0f}), Node("eject0", {0.3f, 1.8f, 0.0f}),
                                   Node("seat1", {-0.8f, -0.45f, 1.0f}), Node("eject1", {-0.8f, -1.8f, 0.0f}),
                                   Node("leftwheel0anchor", {ax, ay, 1.0f}), Node("leftwheel1anchor", {-ax, ay, 1.0f}),
                                   Node("rightwheel0anchor", {ax, -ay, 1.0f}),
                                   Node("rightwheel1anchor", {-ax, -ay, 1.0f}),
                                   Headlight("headlight0", {2.05f, 0.65f, 1.2f}),
                                   Headlight("headlight1", {2.05f, -0.65f, 1.2f})});
    const std::string turret =
        Node("<turret>", {-0.5f, 0, 1.6f},
             {Shows("jeep_ring"), Node("<maingun>", {0, 0, 0.3f}, {Shows("jeep_gun"), Node("WeaponFX0", {1.2f, 0, 0})})});
    std::vector<std::string> parts = {body, turret};
    for (const auto& [name, x, y] : {std::tuple<const char*, float, float>{"<leftwheel0>", ax, ay},
                                     {"<leftwheel1>", -ax, ay},
                                     {"<rightwheel0>", ax, -ay},
                                     {"<rightwheel1>", -ax, -ay}})
        parts.push_back(Node(name, {x, y, 0.4f}, {Shows("jeep_wheel")}));
    const std::string tree = Node("jeep", {0, 0, 0}, parts);
    return {{"actor/jeep.pob", mapwriter::WritePOB(geometries, tree, {"sample_crate.hvb"})}};
}

std::vector<ContentFile> PropFiles()
{
    const std::vector<mapwriter::Room> grenade = {Box("frag_body", {-0.04f, -0.04f, -0.05f}, {0.04f, 0.04f, 0.05f})};
    const std::string frag = Node("frag", {0, 0, 0}, {Shows("frag_body")});
    const std::vector<mapwriter::Room> gun = {
        Box("mg_tripod", {-0.5f, -0.4f, 0.0f}, {0.3f, 0.4f, 0.9f}),
        Box("mg_barrel", {-0.3f, -0.06f, -0.08f}, {1.2f, 0.06f, 0.08f}),
    };
    const std::string gunNode =
        Node("<gun>", {0, 0, 1.0f},
             {Shows("mg_barrel"), Node("MuzzleFlashPoint", {1.2f, 0, 0}), Node("CameraPoint", {-0.6f, 0, 0.3f}),
              Node("BrassEjectionPoint", {0.2f, -0.1f, 0})});
    const std::string mounted = Node("mg_mounted", {0, 0, 0}, {Shows("mg_tripod"), gunNode});
    return {{"equip/frag.pob", mapwriter::WritePOB(grenade, frag)},
            {"equip/mg_mounted.pob", mapwriter::WritePOB(gun, mounted)}};
}

} // namespace sample
