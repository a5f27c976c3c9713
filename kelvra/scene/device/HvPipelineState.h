// HvPipelineState: a block of pipeline settings (fill and shade mode, depth
// test, writes, function and bias, culling, dithering, edge antialiasing,
// alpha test and blending), implemented by the device's pipeline-state class.
// The interface has no fields of its own.
#pragma once

class HvPipelineState {
public:
    HvPipelineState() = default;
    HvPipelineState(const HvPipelineState&) = default;
    HvPipelineState& operator=(const HvPipelineState&) = default;
    virtual ~HvPipelineState() = default;
};
