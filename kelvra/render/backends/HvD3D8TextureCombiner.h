// HvD3D8TextureCombiner: the Direct3D 8 stage programs of HvTextureCombiner.
//
// At most two stages are used, whatever the hardware offers. A pass of one
// stage gets the tinted program B1 (layers after the first, second and
// environment groups, with the tint active) or the plain C1; a pass of two
// stages gets B2 (tinted) or C2. A program is sent only when it differs from
// the one last sent (tint flag, stage count, the stages' operations), and a
// stage's texture only when it differs from the one bound there. Init runs at
// device creation and after every reset, so everything remembered is
// forgotten then. Owns the Direct3D 8 texture memory.
#pragma once

#include "render/states/HvTextureCombiner.h"

#include "d3d8/d3d8.h"

struct HvDeviceContext;

class HvD3D8TextureCombiner : public HvTextureCombiner {
public:
    HvD3D8TextureCombiner();

    void Init(IDirect3D8* d3d, IDirect3DDevice8* device);
    // The context holds the reflection matrix of environment stages.
    void SetContext(const HvDeviceContext* context) { context_ = context; }

    void SetPassBlending() override;
    void ResetStages() override;
    void SetMipmapBias(float bias) override;
    void SetStageTexture(uint32_t stage, HvSurface* surface) override;
    void CommitStages(uint32_t stageCount) override;
    void SetStageTexCoord(uint32_t stage, int32_t texCoordIndex) override;
    void SetStageFilter(uint32_t stage, uint32_t filter) override;
    void SetStageAddressing(uint32_t stage, uint32_t addressing) override;

    struct Program {
        bool tinted = false;
        uint32_t count = 0;
        uint32_t mode0 = kNoMode;
        uint32_t mode1 = kNoMode;
        bool operator==(const Program&) const = default;
    };
    const Program& LastProgram() const { return last_; }
    IDirect3DDevice8* Device() const { return device_; }

protected:
    void SetLighting(bool on) override;

private:
    void Forget();
    void Stage(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void Disable(uint32_t stage);
    void SendB1(uint32_t mode);
    void SendC1Stage0(uint32_t mode);
    void SendB2Stage0(uint32_t mode);
    void SendTwoStageStage1(uint32_t mode);

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    const HvDeviceContext* context_ = nullptr;
    Program last_;
    HvSurface* stageSurface_[2] = {};
    HvSurface* boundSurface_[2] = {};
    bool boundValid_[2] = {};
};
