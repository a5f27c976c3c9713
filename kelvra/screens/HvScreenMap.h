// The PDA map as the screens see it: a loaded map (UIMap) that names rooms by
// their geometry parts and holds named points, the one view (UIMapView) that
// shows the map of the screen shown last, and the source that shares loaded
// maps among the screens by reference count (IHvScreenMaps).
//
// The UI data manager keeps no map yet, so the screens reach maps only
// through an installed source (HvScreen::InstallMaps); without one every
// AcquireMap answers none and no screen shows a map view.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "render/device/HvColor.h"

class UIMap {
public:
    virtual ~UIMap() = default;
    // Index of the first room whose geometry has a part of that name, -1 when none.
    virtual int32_t FindRoomWithPart(const HvString& part) const = 0;
    // A named point (a part of a room or a child node of a room); false when none.
    virtual bool FindPoint(const HvString& name, HvVector3& position, HvColor& colour) const = 0;
};

struct UIMapView {
    struct PositionKey {
        float time = 0;
        HvVector3 position;
    };
    struct ColourKey {
        float time = 0;
        HvColor colour;
    };

    // Widens start and end time to the first and last key of a route array.
    template <class Key>
    void UpdateTimeRange(const std::vector<Key>& keys)
    {
        if (keys.empty()) return;
        if (keys.front().time < startTime) startTime = keys.front().time;
        if (keys.back().time > endTime) endTime = keys.back().time;
    }

    UIMap* currentMap = nullptr;
    int32_t currentRoom = -1;
    std::vector<PositionKey> routePositions;
    std::vector<ColourKey> routeColours;
    float startTime = 0, endTime = 0, currentTime = 0;
    float playbackStamp = 0;
    float durationLimit = 0;
    bool active = false;
    bool started = false;
    bool persistent = false;
    bool reverse = false;
    HvVector3 markerPosition;
    HvColor markerColour;
};

class IHvScreenMaps {
public:
    virtual ~IHvScreenMaps() = default;
    // The shared map of that file with its count raised; null when the file
    // is missing or cannot be read.
    virtual UIMap* AcquireMap(const HvString& file) = 0;
    virtual void ReleaseMap(UIMap* map) = 0;
    virtual UIMapView* GetMapView() = 0;
    // Advances the view's route and draws its map.
    virtual void UpdateView() = 0;
};
