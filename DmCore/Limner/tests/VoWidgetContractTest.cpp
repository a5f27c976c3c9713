// What the lobby relies on of the widget library beyond its dialogs: radio
// groups, a button's logical font, and the message box types it uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "Limner/VoControls.h"
#include "testsupport/WindowDriver.h"
#include "shell/WebOpener.h"
#include "ui/Controls.h"

namespace {

HWND Button(HWND parent, int id, DWORD style)
{
    return CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 40, 20, parent,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

TEST(VoButtonRadioTest, CheckingOneClearsItsGroupUnderTheSameParentOnly)
{
    testsupport::WindowDriver driver;
    ui::RegisterControlClasses();
    HWND a = CreateHeadlessWindow(nullptr, "a"), b = CreateHeadlessWindow(nullptr, "b");
    VoButtonRadio r1, r2, r3, other, elsewhere;
    r1.Attach(Button(a, 1, BS_AUTORADIOBUTTON));
    r2.Attach(Button(a, 2, BS_AUTORADIOBUTTON));
    r3.Attach(Button(a, 3, BS_AUTORADIOBUTTON));
    other.Attach(Button(a, 4, BS_AUTORADIOBUTTON));
    elsewhere.Attach(Button(b, 5, BS_AUTORADIOBUTTON));
    for (VoButtonRadio* r : {&r1, &r2, &r3, &elsewhere}) r->SetGroupId(7);
    other.SetGroupId(8);
    other.SetCheck(1);
    elsewhere.SetCheck(1);
    r1.SetCheck(1);
    r2.SetCheck(1);
    EXPECT_EQ(r1.GetCheck(), 0);
    EXPECT_EQ(r2.GetCheck(), 1);
    EXPECT_EQ(r3.GetCheck(), 0);
    EXPECT_EQ(other.GetCheck(), 1);     // another group
    EXPECT_EQ(elsewhere.GetCheck(), 1); // another window
    r2.SetCheck(0);
    EXPECT_EQ(r2.GetCheck(), 0);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(VoButtonFontTest, TheLogicalFontSetIsTheOneRead)
{
    testsupport::WindowDriver driver;
    ui::RegisterControlClasses();
    HWND parent = CreateHeadlessWindow(nullptr, "p");
    VoButton button;
    LOGFONTA font{};
    EXPECT_FALSE(button.SetLogFont(font)); // no window yet
    button.Attach(Button(parent, 1, BS_PUSHBUTTON));
    EXPECT_FALSE(button.GetLogFont(&font)); // none set
    font.lfHeight = -13;
    font.lfWeight = FW_BOLD;
    std::strcpy(font.lfFaceName, "Arial Black");
    ASSERT_TRUE(button.SetLogFont(font));
    LOGFONTA read{};
    ASSERT_TRUE(button.GetLogFont(&read));
    EXPECT_EQ(read.lfHeight, -13);
    EXPECT_EQ(read.lfWeight, FW_BOLD);
    EXPECT_STREQ(read.lfFaceName, "Arial Black");
    EXPECT_NE(button.Send(WM_GETFONT), 0);
    EXPECT_FALSE(button.GetLogFont(nullptr));
    DestroyWindow(parent);
}

struct BoxCase {
    UINT type;
    UINT key;
    int answer;
};

class DoMsgBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(DoMsgBoxTest, TheLobbysTypesAnswerAsExpected)
{
    testsupport::WindowDriver driver;
    const BoxCase& c = GetParam();
    driver.OnModal([&](HWND) { driver.Key(c.key); });
    EXPECT_EQ(DoMsgBox("Leave the session?", "Game Lobby", c.type), c.answer) << c.type;
}

const BoxCase kBoxes[] = {
    {16, VK_RETURN, IDOK},  {32, VK_RETURN, IDOK},  {48, VK_RETURN, IDOK},
    {64, VK_RETURN, IDOK},  {52, VK_RETURN, IDYES}, {52, VK_ESCAPE, IDNO},
};

INSTANTIATE_TEST_SUITE_P(Types, DoMsgBoxTest, ::testing::ValuesIn(kBoxes));

LRESULT LinkParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND) {
        *reinterpret_cast<int*>(GetWindowLongPtrA(h, GWLP_USERDATA)) += 1;
        return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
}

// A link draws its text in the link colour, keeps telling its parent of a
// click, and opens its address (a web address only) when it has one.
TEST(VoURLStaticTest, DrawsAsALinkAndOpensOnlyAWebAddress)
{
    testsupport::WindowDriver driver;
    ui::RegisterControlClasses();
    WNDCLASSEXA wc;
    wc.lpfnWndProc = LinkParentProc;
    wc.lpszClassName = "VoURLStaticTestParent";
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "VoURLStaticTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr,
                               nullptr, nullptr);
    int clicks = 0;
    SetWindowLongPtrA(top, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&clicks));
    HWND button = CreateWindowExA(0, "Button", "Write to joe", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 200, 20,
                                  top, reinterpret_cast<void*>(uintptr_t(7)), nullptr, nullptr);
    VoURLStatic link;
    link.Subclass(button);
    const testsupport::Image shot = driver.Snapshot(button);
    size_t blue = 0;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) blue += (shot.Rgba(x, y) >> 8) == (0x0033CCu);
    EXPECT_GT(blue, 20u) << "the text and its line in the link colour";
    EXPECT_EQ(shot.Rgba(0, 0), shot.Rgba(199, 19)) << "no button edge";
    std::vector<std::string> opened;
    shell::SetWebLauncher([&](const std::string& program, const std::string& address) {
        opened.push_back(program + " " + address);
        return true;
    });
    driver.Click(button);
    EXPECT_EQ(clicks, 1);
    link.SetURL("https://example.com/joe");
    driver.Click(button);
    EXPECT_EQ(opened, (std::vector<std::string>{"xdg-open https://example.com/joe"}));
    EXPECT_EQ(clicks, 1) << "an address is opened in place of the notice";
    link.SetURL("file:///etc/passwd");
    driver.Click(button);
    EXPECT_EQ(opened.size(), 1u) << "not a web address: never opened";
    EXPECT_EQ(clicks, 2);
    shell::SetWebLauncher(nullptr);
    DestroyWindow(top);
}

} // namespace
