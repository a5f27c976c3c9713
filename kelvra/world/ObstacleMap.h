// ObstacleMap: the overhead map of the world around one simulated object,
// drawn in software into a 16-bit pixel buffer the caller owns: the walls
// and transition lines of every level whose floor box meets the view, then,
// as the scene settings' display switches ask, path-point links, path
// points, cover points and level routes, and last the object itself. The map
// turns with the object so that its facing always points up the map.
//
// Drawing never writes outside the buffer: lines are clipped to the view,
// dots and pluses stay inside the inner rectangle, circles that would leave
// the buffer are skipped.
#pragma once

#include <cstdint>

#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

class HvSimController;
class HvSimLevel;
class HvSimRoom;

class ObstacleMap {
public:
    // The six colours in the display's 16-bit (5-6-5) form. The system
    // assigns none; these defaults are chosen to be told apart on the map.
    struct Colours {
        uint16_t walls = 0xFFFF;          // white
        uint16_t transitionLines = 0xF800; // red
        uint16_t followed = 0x07E0;       // green
        uint16_t pathPoints = 0x001F;     // blue
        uint16_t links = 0x8410;          // grey
        uint16_t cover = 0xFD20;          // orange
    };

    // Registers the drawing callback with the published display manager,
    // and takes it back at destruction.
    ObstacleMap();
    virtual ~ObstacleMap();
    ObstacleMap(const ObstacleMap&) = delete;
    ObstacleMap& operator=(const ObstacleMap&) = delete;

    // Stores the size; after the first sizing the cell size follows the
    // width so that the same world area stays on the map.
    void Resize(int32_t newWidth, int32_t newHeight);
    // Computes the view around the followed object and hands the display
    // the map's size; nothing without an object.
    virtual void Prepare();
    virtual bool GetViewInfo(HvVector3& position, HvVector3& facing, HvSimLevel*& level, HvSimRoom*& room);
    virtual void DrawObjects(uint16_t* pixels, int32_t pitch);
    // The display's drawing callback: the scene layers, then the objects.
    void Draw(uint16_t* pixels, int32_t pitch);

    // ---- primitives (points already turned); public for the map's users
    HvVector2 Turn(const HvVector2& world) const;
    bool PixelOf(const HvVector2& turned, int32_t& column, int32_t& row) const;
    void DrawLine(uint16_t* pixels, int32_t pitch, HvVector2 a, HvVector2 b, uint16_t colour) const;
    void DrawDot(uint16_t* pixels, int32_t pitch, const HvVector2& p, uint16_t colour) const;
    void DrawPlus(uint16_t* pixels, int32_t pitch, const HvVector2& p, uint16_t colour) const;
    void DrawCircle(uint16_t* pixels, int32_t pitch, int32_t column, int32_t row, int32_t r, uint16_t colour) const;
    void DrawObject(uint16_t* pixels, int32_t pitch, HvSimController& object, uint16_t colour);

    int32_t screenX = 0, screenY = 0;
    int32_t width = 0, height = 0;
    uint32_t surface = 0;
    HvSimController* followed = nullptr;
    HvSimRoom* viewerRoom = nullptr;
    HvSimLevel* viewerLevel = nullptr;
    Colours colours;
    float cell = 0.1f;
    float inverseCell = 10.0f;
    HvVector2 viewMin, viewMax;
    HvVector2 innerMin, innerMax;
    HvVector2 centre;
    HvVector2 turn{1.0f, 0.0f};
    uint32_t settings[3] = {1, 2, 1};
    uint8_t flag = 0;

private:
    void Plot(uint16_t* pixels, int32_t pitch, int32_t column, int32_t row, uint16_t colour) const;
    bool Inner(const HvVector2& p) const;
    void DrawLevel(uint16_t* pixels, int32_t pitch, const HvSimLevel& level);
};
