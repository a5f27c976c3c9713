// The player's soldier and his keys in a game test: the key the game
// bindings give an action, pressed through the scripted input source.
#pragma once

#include <cstdint>

#include "dinput/DInput.h"
#include "framework/HvInputImpl.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/human/SimHuman.h"
#include "ui/OrlInputMgr.h"

namespace gametest {

// The soldier the state manager tracks for the local player, or null.
inline SimHuman* PlayersSoldier()
{
    OrlStateMgr* states = OrlStateMgr::Existing();
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    const int32_t id = states ? states->GetTrackedObjectA() : -1;
    return id < 0 || !objects ? nullptr : dynamic_cast<SimHuman*>(objects->GetGameObject(id));
}

// The key code the game bindings give an action (-1: unbound).
inline int32_t KeyOf(int32_t action)
{
    const HvInputImpl* device = OrlInputMgr::Existing()->GetDevice();
    for (int32_t k = 0; k < HvInputImpl::kKeyCount; ++k)
        if (device->GetBinding(k).message == action) return k;
    return -1;
}

// A mouse button or keyboard key of the game's key codes, down or up.
inline void Press(int32_t key, bool down)
{
    const HvInputImpl* device = OrlInputMgr::Existing()->GetDevice();
    if (key >= HvInputImpl::kMouseButton1 && key < HvInputImpl::kMouseButton1 + 8)
        dinput::ScriptedInput::SetButton(key - HvInputImpl::kMouseButton1, down);
    else if (key >= HvInputImpl::kFirstKeyboardKey)
        dinput::ScriptedInput::SetKey(static_cast<BYTE>(device->ScanCodeOf(key)), down);
}

} // namespace gametest
