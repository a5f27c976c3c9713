/*
 * Builds a map of one room, made of a floor and a single wall at x = 5, and returns it as
 * mapwriter::WriteMap writes it. Quad adds triangles and their corner colours in step;
 * MenuRoomFiles then joins the colours and derives the texture coordinates, with the floor before
 * the wall in both lists.
 */
#include "testing/SampleMenuRoom.h"

#include "testing/MapWriter.h"

namespace sample {

namespace {

using mapwriter::Triangle;
using mapwriter::Vec3;

// A quad as two triangles each way round, with one colour per corner.
void Quad(std::vector<Triangle>& out, std::vector<Vec3>& colours, const Vec3& a, const Vec3& b, const Vec3& c,
          const Vec3& d, const Vec3& near, const Vec3& far)
{
    // The first two corners take near and the last two far, so the wall shades from its foot to
    // its top.
    const Vec3 shade[4] = {near, near, far, far};
    const Vec3 corners[4] = {a, b, c, d};
    // The last two triples are the first two with the winding reversed, so a quad yields four
    // triangles and twelve colours.
    static const int kTriangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    for (const int* t : kTriangles) {
        out.push_back({corners[t[0]], corners[t[1]], corners[t[2]]});
        for (int k = 0; k < 3; ++k) colours.push_back(shade[t[k]]);
    }
}

} // namespace

std::vector<ContentFile> MenuRoomFiles()
{
    mapwriter::Room room;
    room.name = "0";
    std::vector<Vec3> floorColours, wallColours;
    Quad(room.floors, floorColours, {-1, -3, 0}, {-1, 3, 0}, {5, 3, 0}, {5, -3, 0}, {0.30f, 0.32f, 0.28f},
         {0.18f, 0.20f, 0.17f});
    Quad(room.walls, wallColours, {5, -3, 0}, {5, 3, 0}, {5, 3, 3}, {5, -3, 3}, {0.22f, 0.26f, 0.32f},
         {0.12f, 0.14f, 0.20f});
    room.colours = floorColours;
    room.colours.insert(room.colours.end(), wallColours.begin(), wallColours.end());
    // The training map's tiles and plaster, a texture every two metres.
    room.floorTexture = 0, room.wallTexture = 1;
    // One pair per triangle corner, in the order of room.colours: 12 for the floor, then 12 for
    // the wall.
    for (const Triangle& t : room.floors)
        for (const Vec3* p : {&t.a, &t.b, &t.c}) room.uvs.push_back({p->x / 2, p->y / 2});
    for (const Triangle& t : room.walls)
        for (const Vec3* p : {&t.a, &t.b, &t.c}) room.uvs.push_back({p->y / 2, -p->z / 2});
    mapwriter::Map map;
    map.textures = {"sample_tiles.hvb", "sample_plaster.hvb"};
    map.rooms.push_back(room);
    return {{"maps/menu_room.map", mapwriter::WriteMap(map)}};
}

} // namespace sample
