// The scene's transition lines from the map file: each line finds the level
// on each of its sides and the floor points there.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/HvLog.h"
#include "world/HvFloorTriangle.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

// For log text only: %g keeps six significant digits, so (1.5, 2, -0.25) prints as "<1.5, 2,
// -0.25>".
std::string PointText(const HvVector3& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "<%g, %g, %g>", double(p.x), double(p.y), double(p.z));
    return text;
}

} // namespace

// Looks half a normal's length to each side of the line's middle: for ends (0,0,0) and (4,0,2)
// with normal (0,1), the probes are (2,0.5,1) and (2,-0.5,1). Level A is the one the normal points
// to, and the path code relies on that. Every failure logs and deletes the line; only a complete
// one is handed on.
void HvSimScene::AddTransitionLine(const HvString& name, const HvVector3& a, const HvVector3& b)
{
    auto* line = new HvTransitionLine();
    line->name = name;
    // The test is case-sensitive and matches anywhere in the name: "old_ladder2" sets it, "Ladder"
    // doesn't. BuildLevelRoutes treats such lines more leniently.
    line->ladder = std::strstr(name.CStr(), "ladder") ? 1 : 0;
    line->SetEndPoints(HvVector2(a.x, a.y), HvVector2(b.x, b.y));
    const HvVector3 mid((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    const HvVector3 side(line->normal.x * 0.5f, line->normal.y * 0.5f, 0.0f);
    const HvVector3 probeA = mid + side, probeB = mid - side;
    HvSimLevel* levelA = FindLevelAtPoint(probeA);
    HvSimLevel* levelB = FindLevelAtPoint(probeB);
    if (!levelA || !levelB) {
        std::string text = "SIMSCENE ERROR: HvTransitionLine " + std::string(name.CStr()) +
                           " cannot find a point on one of its levels:";
        text += levelA ? " found level " + std::string(levelA->name.CStr()) : " point " + PointText(probeA) + " bad";
        text += levelB ? " found level " + std::string(levelB->name.CStr()) : " point " + PointText(probeB) + " bad";
        HvLog::Line(text);
        delete line;
        return;
    }
    if (levelA == levelB) {
        HvLog::Line("SIMSCENE ERROR: HvTransitionLine ", name.CStr(), " found the same level ", levelA->name.CStr(),
                    " on both sides");
        delete line;
        return;
    }
    HvVector3 floorA, floorB;
    // Both sides are looked up before giving up, so one load logs both missing floors.
    const bool foundA = levelA->FloorPointAt(probeA, floorA);
    const bool foundB = levelB->FloorPointAt(probeB, floorB);
    if (!foundA)
        HvLog::Line("SIMSCENE ERROR: HvTransitionLine ", name.CStr(), " cannot find a floor polygon in level ",
                    levelA->name.CStr());
    if (!foundB)
        HvLog::Line("SIMSCENE ERROR: HvTransitionLine ", name.CStr(), " cannot find a floor polygon in level ",
                    levelB->name.CStr());
    if (!foundA || !foundB) {
        delete line;
        return;
    }
    line->floorPointA = floorA;
    line->floorPointB = floorB;
    const HvFloorTriangle* triangle = nullptr;
    float height = 0.0f;
    // If no triangle is found the height keeps the value the line was constructed with; the line
    // is still added.
    if (levelA->FindFloorTriangle(probeA, height, triangle)) line->floorHeightA = height;
    line->levelA = levelA;
    line->levelB = levelB;
    AddTransitionLine(line);
}
