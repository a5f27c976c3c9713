/*
 * Maps a component type number to a new object through one table of creator functions, which
 * lookups and registrations share and index only after a range check.
 */
#include "ui/components/HvComponentFactory.h"

#include <array>
#include <new>

#include "ui/components/HvContainer.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvUITypes.h"
#include "ui/widgets/HvWidgetTypes.h"

namespace {
template <class T>
HvComponent* Make()
{
    return new (std::nothrow) T();
}

using Table = std::array<HvComponentFactory::Constructor, HvComponentFactory::kLastType + 1>;

Table& Constructors()
{
    // Built on the first call, so a Register that runs during static initialisation still finds a
    // filled table. Slots nobody fills stay null from the value initialisation, and Create answers
    // those with null.
    static Table table = [] {
        Table t{};
        t[0] = &Make<HvComponent>;
        t[1] = &Make<HvContainer>;
        t[2] = &Make<HvRootContainer>;
        HvUITypes::RegisterTextTypes(t.data());
        HvWidgetTypes::Register(t.data());
        return t;
    }();
    return table;
}
} // namespace

HvComponent* HvComponentFactory::Create(int32_t type)
{
    if (type < 0 || type > kLastType) return nullptr;
    Constructor make = Constructors()[size_t(type)];
    return make ? make() : nullptr;
}

bool HvComponentFactory::Register(int32_t type, Constructor constructor)
{
    if (type < kFirstScreenType || type > kLastType) return false;
    Constructors()[size_t(type)] = constructor;
    return true;
}

bool HvComponentFactory::IsKnown(int32_t type)
{
    return type >= 0 && type <= kLastType && Constructors()[size_t(type)] != nullptr;
}
