#include "screens/ScreenText.h"

#include "foundation/HvLog.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"

namespace ScreenText {

void Set(HvComponent* component, const HvWString& text)
{
    if (auto* t = dynamic_cast<HvTextComponent*>(component))
        t->label = text;
    else if (auto* box = dynamic_cast<HvTextBox*>(component))
        box->SetText(text);
}

HvWString Get(const HvComponent* component)
{
    if (const auto* t = dynamic_cast<const HvTextComponent*>(component)) return t->label;
    if (const auto* box = dynamic_cast<const HvTextBox*>(component)) return box->content;
    return HvWString();
}

HvComponent* FindLogged(const HvContainer& screen, const char* name)
{
    HvComponent* c = screen.FindComponent(name);
    if (!c) HvLog::Line("Screen [", screen.name, "] has no child [", name, "]");
    return c;
}

HvComponent* FindLogged(const HvContainer& screen, const char* box, const char* name)
{
    HvComponent* c = screen.FindNestedComponent(HvWString(box), HvWString(name));
    if (!c) HvLog::Line("Screen [", screen.name, "] has no child [", box, "/", name, "]");
    return c;
}

} // namespace ScreenText
