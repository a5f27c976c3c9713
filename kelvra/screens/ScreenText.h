// The texts the screens write and read on their children: a text
// component's label, a text box's text; nothing for a null child or one that
// shows no text. A child found by name and missing from the layout is logged
// once (FindLogged).
#pragma once

#include "foundation/HvWString.h"

class HvComponent;
class HvContainer;

namespace ScreenText {
// A field that does not read the line tags ("{br}", "{p}") shows a blank
// for each; the tagged box (HvTextBox8) takes them as they are.
void Set(HvComponent* component, const HvWString& text);
HvWString Get(const HvComponent* component);
// A child of the container; a missing one is logged with the screen's name.
HvComponent* FindLogged(const HvContainer& screen, const char* name);
HvComponent* FindLogged(const HvContainer& screen, const char* box, const char* name);
// The text with a blank for each line tag.
HvWString WithoutLineTags(const HvWString& text);
// text == HvWString(name), without making the wide name (the handlers test
// a click's name against dozens).
bool Is(const HvWString& text, const char* name);
} // namespace ScreenText
