// What the lobby relies on of the widget library beyond its dialogs: radio
// groups, a button's logical font, and the message box types it uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Limner/Limner.h"
#include "Limner/VoControls.h"
#include "testsupport/WindowDriver.h"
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

} // namespace
