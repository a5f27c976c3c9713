/*
 * An entered line is not run here: it is posted as a message, and its answer is noticed later,
 * when Render finds that the scroll-back count differs from the one last drawn. The help panel
 * follows a single flag that both the console variable and the static setters write, and Render
 * brings the panel and the console's height into line with it. Activate looks up the child
 * components that the other methods use, so it comes first.
 */
#include "screens/UIConsole.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/HvConsole.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "screens/InGamePanel.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"

namespace {
// The console variable is bound to this byte by address, so a change typed in the console and a
// call of SetHelpFlag meet in the same place. Neither touches the panel; the next Render does.
uint8_t g_help = 0;
HvConsoleVar g_helpVar("gXHelp", &g_help, "bool");
} // namespace

bool UIConsole::GetHelpFlag() { return g_help != 0; }
void UIConsole::SetHelpFlag(bool on) { g_help = on ? 1 : 0; }

void UIConsole::Activate()
{
    // The background is the console's own surface, made here with the children's.
    HvContainer::Activate();
    edit_ = FindComponent("EDIT");
    help_ = FindComponent("COMMANDHELP");
    for (int i = 0; i < 5; ++i) lines_[size_t(i)] = FindComponent(("LINE" + std::to_string(i)).c_str());
    // The help rows are searched for inside the help panel; without that panel all their pointers
    // are null.
    HvContainer* box = help_ ? help_->AsContainer() : nullptr;
    for (int i = 0; i < kHelpRows; ++i)
        helpLines_[size_t(i)] = box ? box->FindComponent(("HELP" + std::to_string(i)).c_str()) : nullptr;
    FillCommandHelp();
}

void UIConsole::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    if (!visible) return;
    int32_t w = 640, h = 480;
    OrlScreenServices::Get().GetDisplaySize(w, h);
    width = w;
}

void UIConsole::Render()
{
    // Help and output are brought up to date before the children draw, so a change shows in the
    // same frame.
    SetHelpVisible(g_help != 0);
    // A line's answer comes when the UI manager has run it, after the submit.
    const HvConsole* console = HvConsole::GetInstance();
    if (console && console->GetScrollbackCount() != shownCount_) RefreshOutputLines();
    HvContainer::Render();
}

void UIConsole::SetHelpVisible(bool shown)
{
    // Render calls this every frame, so the early return is what keeps the height from growing by
    // 200 each time. Showing takes 120 to 320; hiding sets 120 outright.
    if (!help_ || help_->IsVisible() == shown) return;
    // The flag is set before FillCommandHelp runs, because that method does nothing while the flag
    // is off.
    g_help = shown ? 1 : 0;
    help_->SetVisible(shown);
    height = shown ? height + kHelpHeight : kPlainHeight;
    if (shown) FillCommandHelp();
}

void UIConsole::FillCommandHelp()
{
    HvConsole* console = HvConsole::GetInstance();
    if (!g_help || !console) return;
    HvArray<HvString> names(16);
    console->CollectCommandNames(names);
    // Rows past the last name are blanked, and names past the twentieth are not shown.
    for (int32_t i = 0; i < kHelpRows; ++i)
        ScreenText::Set(helpLines_[size_t(i)], i < names.Count() ? HvWString(names[i].CStr()) : HvWString(""));
}

void UIConsole::RefreshOutputLines()
{
    const HvConsole* console = HvConsole::GetInstance();
    const int32_t n = console ? console->GetScrollbackCount() : 0;
    shownCount_ = n;
    // Holds the offset within the stored lines: with 3 lines, an offset of 5 becomes 2. With none
    // it becomes -1, the row loop finds no line at any index, and the next refresh lifts it back
    // to 0.
    scroll_ = std::min(std::max(scroll_, 0), n - 1);
    int32_t i = scroll_;
    for (int32_t row = 4; row >= 0; --row, ++i) {
        // "> " and the line, each byte one character (as HvWString takes a narrow text).
        const char* line = i >= 0 && i < n ? console->GetScrollbackLine(i) : nullptr;
        const size_t length = line ? std::strlen(line) : 0;
        lineText_.resize(2 + length);
        lineText_[0] = u'>';
        lineText_[1] = u' ';
        // The cast keeps a byte above 127 from being sign-extended where char is signed: 0xE9
        // becomes 0x00E9, not 0xFFE9.
        for (size_t c = 0; c < length; ++c) lineText_[2 + c] = static_cast<unsigned char>(line[c]);
        const bool tagged = length && std::memchr(line, '{', length);
        // A row that already shows the line is left as it is (a line with a
        // tag is set each time, since the row shows it without its tags).
        if (!tagged && ScreenText::Get(lines_[size_t(row)]) == lineText_.c_str()) continue;
        ScreenText::Set(lines_[size_t(row)], HvWString(lineText_.c_str()));
    }
}

void UIConsole::OnKeyUp(int32_t code)
{
    switch (code) {
    case 13: Submit(); break;
    case 27: Close(); break;
    case 33:
    case 34:
        // The offset may run out of range here; RefreshOutputLines clamps it before use.
        scroll_ += code == 33 ? 5 : -5;
        RefreshOutputLines();
        break;
    default: break;
    }
}

void UIConsole::Submit()
{
    const HvWString line = ScreenText::Get(edit_);
    if (line.Length() == 0) return;
    ScreenText::Set(edit_, HvWString(""));
    cursor_ = 0;
    // A true result means the history was reset, so the view returns to offset 0 and a notice is
    // printed.
    if (Remember(line)) {
        scroll_ = 0;
        if (HvConsole* console = HvConsole::GetInstance()) console->Printf("Command History Reset");
    }
    if (HvGameMessage* m = HvGameMessage::Create(kMsgConsoleLine)) {
        m->AddParam(HvUIStr::Create(line));
        InGamePanel::Post(m);
    }
    RefreshOutputLines();
}

// Hiding is not done here: the posted message, with false as its parameter, asks for it.
void UIConsole::Close()
{
    ScreenText::Set(edit_, HvWString(""));
    if (HvGameMessage* m = HvGameMessage::Create(kMsgConsoleKey)) {
        m->AddParam(HvBool::Create(false));
        InGamePanel::Post(m);
    }
}
