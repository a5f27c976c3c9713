// HvConstants: the engine base of the game's constants object: application
// name, identifier, registry key text, screenshot base name and a block of
// numbers that other parts read by position. Set by the constructor, never
// changed afterwards.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

class HvConstants {
public:
    HvConstants(const char* name, const uint8_t (&applicationId)[16]);
    virtual ~HvConstants();

    HvString name;
    HvString title;
    uint8_t applicationId[16] = {};
    HvString registryKey;
    HvString screenshotName;
    uint8_t b1 = 0;
    uint8_t b2 = 1;
    uint32_t b3 = 0;
    uint32_t b4 = 1;
    uint32_t b5 = 0;
    float b6 = 1.0f;
    float b7 = -1.0f;
    float b8 = 2.0f;
    float b9 = 0.5f;
    float b10;
    float b11;
    float b12 = 60.0f;
    float b13 = 1.0f / 60.0f;
    uint32_t b14 = 0, b15 = 0;
    float b16 = 1.0f, b17 = 1.0f;
    uint32_t b18 = 0, b19 = 0, b20 = 0;
    float b21 = -1.0f;
    uint32_t b22 = 0;
};
