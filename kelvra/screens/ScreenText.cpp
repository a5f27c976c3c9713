#include "screens/ScreenText.h"

#include <string>

#include "foundation/HvLog.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"

namespace ScreenText {

HvWString WithoutLineTags(const HvWString& text)
{
    std::u16string out;
    const std::u16string in(text.GetBuffer(), text.Length());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in.compare(i, 4, u"{br}") == 0) {
            out += u' ';
            i += 3;
        } else if (in.compare(i, 3, u"{p}") == 0) {
            out += u' ';
            i += 2;
        } else {
            out += in[i];
        }
    }
    return HvWString(out.c_str());
}

void Set(HvComponent* component, const HvWString& text)
{
    // Only the tagged box breaks lines at the tags; every other field shows
    // a blank where a text meant for such a box breaks its line.
    if (auto* t = dynamic_cast<HvTextComponent*>(component))
        t->label = WithoutLineTags(text);
    else if (auto* tagged = dynamic_cast<HvTextBox8*>(component))
        tagged->SetText(text);
    else if (auto* box = dynamic_cast<HvTextBox*>(component))
        box->SetText(WithoutLineTags(text));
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
