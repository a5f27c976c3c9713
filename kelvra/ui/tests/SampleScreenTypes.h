// The sample "orl.res" names the front-end screens' types, which the screens'
// layer registers above the UI. The UI's own tests read the file with
// stand-ins while one of these lives: plain containers that read past a
// screen's record (types 37, 38, 44 to 53, 56 to 60), plain containers in the file
// (33 to 36, 39 to 42, 54, 55, 61), dialogs (43, the pop-up menus) and a plain pager for the
// player list (32). Their children load and draw as the UI's own.
#pragma once

#include <new>

#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvContainer.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"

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
    static constexpr int32_t kScreens[] = {37, 38, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 56, 57, 59, 58, 60};
    static constexpr int32_t kContainers[] = {33, 34, 35, 36, 39, 40, 41, 42, 54, 55, 61};
    static constexpr int32_t kDialog = 43;
    // Read as the pager it derives from.
    static constexpr int32_t kPagers[] = {32};
    SampleScreenTypes()
    {
        for (int32_t t : kScreens) HvComponentFactory::Register(t, [] () -> HvComponent* { return new (std::nothrow) SampleScreenStandIn(); });
        for (int32_t t : kContainers) HvComponentFactory::Register(t, [] () -> HvComponent* { return new (std::nothrow) HvContainer(); });
        HvComponentFactory::Register(kDialog, [] () -> HvComponent* { return new (std::nothrow) HvDialog(); });
        for (int32_t t : kPagers) HvComponentFactory::Register(t, [] () -> HvComponent* { return new (std::nothrow) HvPager(); });
    }
    ~SampleScreenTypes()
    {
        for (int32_t t : kScreens) HvComponentFactory::Register(t, nullptr);
        for (int32_t t : kContainers) HvComponentFactory::Register(t, nullptr);
        HvComponentFactory::Register(kDialog, nullptr);
        for (int32_t t : kPagers) HvComponentFactory::Register(t, nullptr);
    }
};
