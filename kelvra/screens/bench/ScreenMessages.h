// The root's navigation as the screens' benchmarks send it: 181 opens a
// screen (no opener), 182 closes it.
#pragma once

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "ui/components/HvRootContainer.h"

inline void SendScreenMessage(HvRootContainer& root, uint16_t id, const HvWString& screen)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (id == 181) m->AddParam(HvUIStr::Create(HvWString("")));
    m->AddParam(HvUIStr::Create(screen));
    if (id == 181) m->AddParam(HvBool::Create(false));
    root.HandleGameMessage(m);
    m->Release();
}
