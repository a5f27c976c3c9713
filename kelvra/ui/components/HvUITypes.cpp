/*
 * Fills some slots of the caller's constructor table with functions that each create one text
 * component, or return null when memory runs out; the table must reach at least index 29.
 */
#include "ui/components/HvUITypes.h"

#include <new>

#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"

namespace {
template <class T>
HvComponent* MakeTextType()
{
    return new (std::nothrow) T();
}
} // namespace

namespace HvUITypes {
void RegisterTextTypes(HvComponentFactory::Constructor* t)
{
    t[3] = &MakeTextType<HvTextComponent>;
    t[5] = &MakeTextType<HvTextBox>;
    t[6] = &MakeTextType<HvTextBox6>;
    t[7] = &MakeTextType<HvTextBox7>;
    t[8] = &MakeTextType<HvTextBox8>;
    t[27] = &MakeTextType<HvTextComponent27>;
    t[29] = &MakeTextType<HvColumnText>;
}
} // namespace HvUITypes
