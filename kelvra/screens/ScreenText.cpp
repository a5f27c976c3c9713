#include "screens/ScreenText.h"

#include <string>
#include <string_view>

#include "foundation/HvLog.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"

namespace ScreenText {

HvWString WithoutLineTags(const HvWString& text)
{
    const std::u16string_view in(text.GetBuffer() ? text.GetBuffer() : u"", text.Length());
    // Most texts hold no tag: they are shared as they are, with no copy.
    size_t at = in.find(u'{');
    if (at == std::u16string_view::npos) return text;
    std::u16string out(in.substr(0, at));
    out.reserve(in.size());
    for (size_t i = at; i < in.size(); ++i) {
        const std::u16string_view rest = in.substr(i);
        if (rest.starts_with(u"{br}")) {
            out += u' ';
            i += 3;
        } else if (rest.starts_with(u"{p}")) {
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

bool Is(const HvWString& text, const char* name)
{
    // As the wide comparison: a text without a buffer equals nothing.
    const char16_t* p = text.GetBuffer();
    if (!p || !name) return false;
    for (; *name; ++p, ++name)
        if (*p != char16_t(static_cast<unsigned char>(*name))) return false;
    return *p == 0;
}

} // namespace ScreenText
