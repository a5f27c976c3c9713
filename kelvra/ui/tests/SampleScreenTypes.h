// The sample "orl.res" names the front-end screens' types, which the screens'
// layer registers above the UI. The UI's own tests read the file with
// stand-ins while one of these lives: plain containers that read past a
// screen's record (types 38, 44 to 46, 48 to 53) or that are plain containers in the file
// (33, 36, 42, 54, 55). Their children load and draw as the UI's own.
#pragma once

#include <new>

#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvContainer.h"

class SampleScreenStandIn : public HvContainer {
public:
    bool Load(HvUILoad& load) override
    {
        load.in.U32();
        const uint32_t n = load.in.U32();
        if (!load.in.Ok() || n > load.in.Remaining()) return load.Refuse("short screen record");
        load.in.Skip(n);
        return HvContainer::Load(load);
    }
};

struct SampleScreenTypes {
    static constexpr int32_t kScreens[] = {38, 44, 45, 46, 48, 49, 50, 51, 52, 53};
    static constexpr int32_t kContainers[] = {33, 36, 42, 54, 55};
    SampleScreenTypes()
    {
        for (int32_t t : kScreens) HvComponentFactory::Register(t, [] () -> HvComponent* { return new (std::nothrow) SampleScreenStandIn(); });
        for (int32_t t : kContainers) HvComponentFactory::Register(t, [] () -> HvComponent* { return new (std::nothrow) HvContainer(); });
    }
    ~SampleScreenTypes()
    {
        for (int32_t t : kScreens) HvComponentFactory::Register(t, nullptr);
        for (int32_t t : kContainers) HvComponentFactory::Register(t, nullptr);
    }
};
