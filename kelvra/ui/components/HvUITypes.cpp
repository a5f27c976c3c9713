#include "ui/components/HvUITypes.h"

#include <new>

#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"

namespace {
template <class T>
HvComponent* Make()
{
    return new (std::nothrow) T();
}
} // namespace

namespace HvUITypes {
void RegisterTextTypes(HvComponentFactory::Constructor* t)
{
    t[3] = &Make<HvTextComponent>;
    t[5] = &Make<HvTextBox>;
    t[6] = &Make<HvTextBox6>;
    t[7] = &Make<HvTextBox7>;
    t[8] = &Make<HvTextBox8>;
    t[27] = &Make<HvTextComponent27>;
    t[29] = &Make<HvColumnText>;
}
} // namespace HvUITypes
