// EnvironmentFile: the environment of a map (sky box, far plane, fog, night),
// read from XML (root "EnvironmentFile").
//
// Rules:
// - A new object and Reset hold: no map or sky box, far plane 100, fog on with
//   colour 128,128,128, near 80, far 100, layer range 90, layer height 20, max
//   spot 75, day; version 1.0 and an empty name.
// - "Fog" switches fog on and takes its attributes; "Night" is true only for
//   the exact text "1". Numbers are read as atof/atoi would and written "%g"
//   ("%f" for the version, "%d" for colours), in the C locale.
// - Saving leaves out "SkyboxFileName" without a sky box, "Night" by day and
//   "Fog" with fog off.
#pragma once

#include <cstdint>

#include "foundation/HvFileName.h"
#include "data/HvDataFile.h"

class EnvironmentFile : public HvDataFile {
public:
    EnvironmentFile();
    ~EnvironmentFile() override;

    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

    HvFileName mapFileName;
    bool hasSkybox = false;
    HvFileName skyboxFileName;
    float farPlane = 100.0f;
    bool fogEnabled = true;
    int32_t fogRed = 128;
    int32_t fogGreen = 128;
    int32_t fogBlue = 128;
    float fogNear = 80.0f;
    float fogFar = 100.0f;
    float fogLayerRange = 90.0f;
    float fogLayerHeight = 20.0f;
    float maxSpot = 75.0f;
    bool night = false;
};
