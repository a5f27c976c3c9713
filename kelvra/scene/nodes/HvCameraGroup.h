// HvCameraGroup: the scene node the display manager gives its main camera,
// which keeps a pointer to it. It carries a table of 32 entries; the display
// manager makes it empty and destroys it, and nothing fills it yet.
#pragma once

#include "scene/nodes/HvTransformNode.h"

class HvCameraGroup : public HvTransformNode {
public:
    static constexpr int32_t kEntryCount = 32;

    int32_t EntryCount() const
    {
        int32_t n = 0;
        for (const HvTransformNode* e : entries) n += e ? 1 : 0;
        return n;
    }

    HvTransformNode* entries[kEntryCount] = {}; // not owned
};
