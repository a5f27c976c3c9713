// The effects demo's world scene (kelvra_effects_demo --world): the weather,
// the grass, debris, spent cases and cracked glass over a patch of ground.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "d3d8/GLDevice.h"

class HvGeometryNode;
class HvRenderDevice;

// The node's parts wear the texture (by bare name; none when it is missing).
void DressWithTexture(HvRenderDevice& device, HvGeometryNode& node, const char* texture);

// frames at the demo's rate; show(frame) puts each frame out (false: stop).
// Headless, the result is 1 unless every kind drew in the run.
int RunWorldScene(HvRenderDevice& device, IDirect3DDevice8* gl, const std::string& data, int frames, int32_t w,
                  int32_t h, bool headless, const std::function<bool(int)>& show);
