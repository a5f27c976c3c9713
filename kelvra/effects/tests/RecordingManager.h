// The effects manager for a case on the recording types (EffectMessageFakes.h):
// made for the case when there is none (and deleted after it), fully reset
// around it, with the options' default settings.
#pragma once

#include <gtest/gtest.h>

#include "effects/OrlEffectsMgr.h"
#include "effects/tests/EffectMessageFakes.h"

namespace effectmsg {

struct RecordingManager : ::testing::Test {
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    void SetUp() override
    {
        mgr->Reset(false, true);
        mgr->ApplySettings(OrlEffectsSettings{});
        InstallRecorders();
    }
    void TearDown() override
    {
        mgr->Reset(false, true);
        EffectManager::ClearRegistries();
        Log().clear();
        if (made) delete mgr;
    }
};

} // namespace effectmsg
