// The scripted input file a headless game replays: what its lines say, when
// each step reaches the keyboard and the mouse, and what a bad file does.
#include "ui/OrlInputScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "LogCapture.h"
#include "dinput/DInput.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvRootContainer.h"
#include "win/WindowClass.h"

namespace {

using dinput::ScriptedInput;

// The keyboard and mouse as the game's devices read them.
struct Devices {
    // Goes through the same DirectInput calls as a game. If the first one fails the pointers stay
    // null, so tests check a device before they read it.
    Devices()
    {
        void* made = nullptr;
        if (DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr) != DI_OK) return;
        input = static_cast<IDirectInput8A*>(made);
        input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr);
        input->CreateDevice(GUID_SysMouse, &mouse, nullptr);
        // DirectInput needs the data format before Acquire, and a device gives no state until it
        // is acquired.
        keyboard->SetDataFormat(&c_dfDIKeyboard);
        mouse->SetDataFormat(&c_dfDIMouse2);
        keyboard->Acquire();
        mouse->Acquire();
    }
    ~Devices()
    {
        // The devices go before the interface that made them; the checks cover a constructor that
        // returned early.
        if (keyboard) keyboard->Release();
        if (mouse) mouse->Release();
        if (input) input->Release();
    }
    // Reads the whole keyboard afresh; the high bit of a key's byte says that it is down.
    bool Down(BYTE key)
    {
        BYTE keys[256] = {};
        keyboard->GetDeviceState(sizeof keys, keys);
        return (keys[key] & 0x80) != 0;
    }
    // lX and lY are relative motion rather than a place, so a test reads once and checks both from
    // the same copy.
    DIMOUSESTATE2 Mouse()
    {
        DIMOUSESTATE2 m;
        mouse->GetDeviceState(sizeof m, &m);
        return m;
    }
    IDirectInput8A* input = nullptr;
    IDirectInputDevice8A* keyboard = nullptr;
    IDirectInputDevice8A* mouse = nullptr;
};

// Binary mode keeps the line ends as the test wrote them. The folder is declared before the path
// because members are initialised in that order and the path is built from it.
struct ScriptFile {
    explicit ScriptFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    testsupport::TempFolder folder{"kelvra-input"};
    std::string path = folder.path + "/steps.input";
};

// Scripted input is shared by the whole process. Declared first in a test, this is destroyed last,
// after the devices and the script, and the next test starts without it.
struct Uninstalled {
    ~Uninstalled()
    {
        ScriptedInput::Clear();
        ScriptedInput::Uninstall();
    }
};

} // namespace

// One text holds the forms a line may take: a comment, CRLF ends, an empty line, leading blanks
// and tabs, and a last line without an end.
TEST(OrlInputScript, ReadsKeyAndMouseStepsInTickOrder)
{
    OrlInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# walk, then turn\r\n"
                             "150 W up\r\n"
                             "\n"
                             "  30\tW   down\n"
                             "30 LSHIFT down\n"
                             "200 mouse -40 7\n"
                             "0 SPACE down",
                             error))
        << error;
    const auto& s = script.GetSteps();
    ASSERT_EQ(s.size(), 5u);
    // The last line of the text comes first, as the steps are sorted by tick: 0, 30, 30, 150, 200.
    EXPECT_EQ(s[0].tick, 0);
    EXPECT_EQ(s[0].key, DIK_SPACE);
    // Steps of one tick keep the file's order.
    EXPECT_EQ(s[1].tick, 30);
    EXPECT_EQ(s[1].key, DIK_W);
    EXPECT_TRUE(s[1].down);
    EXPECT_EQ(s[2].key, DIK_LSHIFT);
    EXPECT_EQ(s[3].tick, 150);
    EXPECT_FALSE(s[3].down);
    EXPECT_TRUE(s[4].mouse);
    // Mouse steps carry signed motion, so the minus has to survive the parse.
    EXPECT_EQ(s[4].dx, -40);
    EXPECT_EQ(s[4].dy, 7);
}

TEST(OrlInputScript, RefusesAFileWithALineThatDoesNotRead)
{
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"30 W sideways", "line 1: a key goes \"down\" or \"up\""},
        {"# fine\n30 NOKEY down", "line 2: unknown key name"},
        {"30 w down", "line 1: unknown key name"},
        {"-1 W down", "line 1: the tick is not a number of 0 or more"},
        {"3x W down", "line 1: the tick is not a number of 0 or more"},
        {"99999999999 W down", "line 1: the tick is not a number of 0 or more"},
        {"30 W", "line 1: a key step is \"<tick> <key name> down|up\""},
        {"30 W down now", "line 1: a key step is \"<tick> <key name> down|up\""},
        {"30 mouse 4", "line 1: a mouse step is \"<tick> mouse <dx> <dy>\""},
        {"30 mouse 4 y", "line 1: a mouse step is \"<tick> mouse <dx> <dy>\""},
        {"5 click", "line 1: a click step is \"<frame> click <screen>/<child>/...\""},
        {"5 click MAIN QUIT", "line 1: a click step is \"<frame> click <screen>/<child>/...\""},
        {"5 click MAIN//QUIT", "line 1: a click path names each component by 1 to 64 characters"},
        {"5 click MAIN/", "line 1: a click path names each component by 1 to 64 characters"},
        {"5 click " + std::string(65, 'X'), "line 1: a click path names each component by 1 to 64 characters"},
        {"5 type", "line 1: a type step is \"<frame> type <text>\""},
        {"5 type a\tb", "line 1: a typed text has no control characters"},
        {"5 key", "line 1: a key step is \"<frame> key <key name>\""},
        {"5 key escape", "line 1: unknown key name"},
        {"5 wait", "line 1: a wait step is \"<frame> wait <screen>\" or \"<frame> wait phase <3-7>\""},
        {"5 wait MAIN now", "line 1: a wait step is \"<frame> wait <screen>\" or \"<frame> wait phase <3-7>\""},
        {"5 wait phase 8", "line 1: a phase is 3 to 7"},
        {"5 shot now", "line 1: a shot step is \"<frame> shot\""},
        {"5 wait phase x", "line 1: a phase is 3 to 7"},
    };
    for (const Case& c : cases) {
        OrlInputScript script;
        std::string error;
        // A good script goes in first, so that steps left over from it would show after the
        // refusal.
        ASSERT_TRUE(script.Parse("1 W down", error));
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(script.GetSteps().empty()) << "nothing of a refused file is kept: " << c.text;
        EXPECT_TRUE(script.GetFrontEndSteps().empty()) << c.text;
    }
}

TEST(OrlInputScript, ReplaysEachStepAtItsPlayTick)
{
    Uninstalled restore;
    LogCapture log;
    // Tick 2 stands last in the file and must still be replayed between 1 and 3.
    ScriptFile file("1 W down\n3 W up\n2 mouse 5 -3\n");
    OrlInputScript script;
    // A successful load also installs the scripted input, which the devices made below then read
    // from.
    ASSERT_TRUE(script.LoadFile(file.path)) << LogCapture::Text();
    EXPECT_NE(LogCapture::Text().find("OrlInputScript: replaying 3 steps from " + file.path), std::string::npos);
    ASSERT_TRUE(ScriptedInput::IsInstalled());
    Devices dev;
    ASSERT_NE(dev.keyboard, nullptr);
    // Frames outside the state of play count nothing.
    for (int i = 0; i < 5; ++i) script.Tick(false);
    EXPECT_EQ(script.GetTick(), 0);
    // A call with true plays the steps of the current tick and then counts on, so the first call
    // is tick 0 and the step for tick 1 waits for the second.
    script.Tick(true); // tick 0
    EXPECT_FALSE(dev.Down(DIK_W));
    script.Tick(true); // tick 1
    EXPECT_TRUE(dev.Down(DIK_W));
    // A frame out of play in the middle neither counts a tick nor lets go of a key that is held.
    script.Tick(false);
    script.Tick(true); // tick 2
    EXPECT_TRUE(dev.Down(DIK_W));
    const DIMOUSESTATE2 m = dev.Mouse();
    EXPECT_EQ(m.lX, 5);
    EXPECT_EQ(m.lY, -3);
    script.Tick(true); // tick 3
    EXPECT_FALSE(dev.Down(DIK_W));
    // Four calls with true played ticks 0 to 3, so the next one due is 4.
    EXPECT_EQ(script.GetTick(), 4);
}

TEST(OrlInputScript, AFileThatCannotBeUsedChangesNothing)
{
    Uninstalled restore;
    LogCapture log;
    // Starts from a known state, so that the checks of IsInstalled below speak of these loads and
    // not of an earlier test.
    ScriptedInput::Uninstall();
    {
        // The first line is good. It must not be replayed on its own, nor the scripted input
        // installed for it, when the second line fails.
        ScriptFile file("1 W down\n2 Q sideways\n");
        OrlInputScript script;
        EXPECT_FALSE(script.LoadFile(file.path));
        EXPECT_NE(LogCapture::Text().find("OrlInputScript: " + file.path +
                                          " refused: line 2: a key goes \"down\" or \"up\""),
                  std::string::npos)
            << LogCapture::Text();
        EXPECT_FALSE(script.IsActive());
        EXPECT_FALSE(ScriptedInput::IsInstalled()) << "the host's keyboard stays";
    }
    {
        OrlInputScript script;
        EXPECT_FALSE(script.LoadFile("/nonexistent/kelvra-input.txt"));
        EXPECT_NE(LogCapture::Text().find("OrlInputScript: cannot read /nonexistent/kelvra-input.txt"),
                  std::string::npos);
    }
    {
        // A single long comment would parse without error, so its length, one byte over the limit,
        // is the one reason to refuse it.
        ScriptFile file(std::string(OrlInputScript::kMaxFileBytes + 1, '#'));
        OrlInputScript script;
        EXPECT_FALSE(script.LoadFile(file.path));
        EXPECT_NE(LogCapture::Text().find(" refused: longer than 1048576 bytes"), std::string::npos);
    }
    EXPECT_FALSE(ScriptedInput::IsInstalled());
}

TEST(OrlInputScript, TheEnvironmentNamesTheFile)
{
    Uninstalled restore;
    LogCapture log;
    // Clears whatever the surrounding shell has set, or the first load could find a file.
    unsetenv(OrlInputScript::kEnvironmentVariable);
    OrlInputScript none;
    EXPECT_FALSE(none.LoadFromEnvironment());
    EXPECT_EQ(LogCapture::Text(), "") << "no variable, nothing to say";
    ScriptFile file("0 D down\n");
    setenv(OrlInputScript::kEnvironmentVariable, file.path.c_str(), 1);
    OrlInputScript script;
    EXPECT_TRUE(script.LoadFromEnvironment());
    // The variable belongs to the process, so it is removed as soon as the load has read it.
    unsetenv(OrlInputScript::kEnvironmentVariable);
    EXPECT_TRUE(script.IsActive());
    EXPECT_EQ(script.GetSteps().size(), 1u);
}

TEST(OrlInputScript, ReadsFrontEndStepsInFrameOrderBesideThePlaySteps)
{
    OrlInputScript script;
    std::string error;
    // Sorted by frame this gives 0 wait, 3 click, 12 type, 12 key, 30 wait, 31 shot, 40 click. "5
    // W down" names a key directly and is a play step counted in ticks; "12 key F4" is a front-end
    // step counted in frames.
    ASSERT_TRUE(script.Parse("40 click TRAINING/BOX/TRAINING2\n"
                             "0 wait MAIN\n"
                             "5 W down\n"
                             "12 type  two  words \r\n"
                             "12 key F4\n"
                             "30 wait phase 6\n"
                             "3 click CREDITS\n"
                             "31 shot\n",
                             error))
        << error;
    using A = OrlInputScript::Action;
    ASSERT_EQ(script.GetSteps().size(), 1u) << "the key step stays a play step";
    const auto& f = script.GetFrontEndSteps();
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0].action, A::kWaitScreen);
    EXPECT_EQ(f[0].text, "MAIN");
    EXPECT_EQ(f[1].action, A::kClick);
    EXPECT_EQ(f[1].path, (std::vector<std::string>{"CREDITS"}));
    EXPECT_EQ(f[2].action, A::kType);
    EXPECT_EQ(f[2].text, " two  words ") << "the rest of the line after one blank, line end cut";
    EXPECT_EQ(f[3].action, A::kPress);
    EXPECT_EQ(f[3].key, DIK_F4);
    EXPECT_EQ(f[4].action, A::kWaitPhase);
    EXPECT_EQ(f[4].phase, 6);
    EXPECT_EQ(f[5].action, A::kShot);
    EXPECT_EQ(f[6].tick, 40);
    // The path is split at the slashes, from the screen down to the component to click.
    EXPECT_EQ(f[6].path, (std::vector<std::string>{"TRAINING", "BOX", "TRAINING2"}));
}

namespace {

// A root with a shown "MAIN" (a button "GO" and a hidden "GONE") and a
// hidden "CREDITS", and what the script did to cursor and window.
struct FrontEnd : OrlInputScript::Target {
    FrontEnd()
    {
        for (const char* n : {"MAIN", "CREDITS"}) {
            auto* s = new HvContainer();
            s->name = n;
            s->width = 640;
            s->height = 480;
            // Both screens are enabled but only "MAIN" is visible, so a refused click on "CREDITS"
            // is down to its being hidden.
            s->flags = HvComponent::kEnabled | (n[0] == 'M' ? HvComponent::kVisible : 0);
            root.AddChild(s);
        }
        HvContainer* main = root.FindComponent("MAIN")->AsContainer();
        for (const char* n : {"GO", "GONE"}) {
            auto* b = new HvComponent();
            b->name = n;
            b->screenX = 100;
            b->screenY = 50;
            // An odd width shows how the centre is rounded: 100 + 41 / 2 is 120.
            b->width = 41;
            b->height = 20;
            // n[2] is the terminator in "GO" and 'N' in "GONE", so the shorter name is the visible
            // one. Both lie at the same place, and the path alone tells them apart.
            b->flags = HvComponent::kEnabled | (n[2] ? 0 : HvComponent::kVisible);
            main->AddChild(b);
        }
    }
    HvRootContainer* Root() override { return &root; }
    uint8_t Phase() override { return phase; }
    // Cursor moves and window messages are recorded in order instead of being carried out, so a
    // test can count them and look at each.
    void SetCursor(int32_t x, int32_t y) override { cursor.push_back({x, y}); }
    void PostToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        posted.push_back({message, wParam, lParam});
    }
    void QueueScreenShot() override { ++shots; }
    struct Posted {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    HvRootContainer root;
    // 3 is the lowest phase a script can wait for; tests raise it to let a wait end.
    uint8_t phase = 3;
    int32_t shots = 0;
    std::vector<std::pair<int32_t, int32_t>> cursor;
    std::vector<Posted> posted;
};

// A script of front-end steps loaded against the root above, with the
// devices it drives.
struct Played {
    // The target is set before the load, so the steps have a front end from the first frame. The
    // devices come after it, once the scripted input is installed, which is why they are held by
    // pointer and not as a plain member.
    explicit Played(const std::string& text) : file(text)
    {
        script.SetTarget(&ui);
        loaded = script.LoadFile(file.path);
        dev = std::make_unique<Devices>();
    }
    // First member, therefore destroyed last: the scripted input stays in place until the devices
    // are gone.
    Uninstalled restore;
    LogCapture log;
    ScriptFile file;
    OrlInputScript script;
    FrontEnd ui;
    bool loaded = false;
    std::unique_ptr<Devices> dev;
};

} // namespace

TEST(OrlInputScript, AClickPressesTheButtonAtTheComponentsCentreForOneFrame)
{
    // Two clicks share frame 1. The second cannot start while the first holds the button, so it is
    // tried, and refused, in frame 2.
    Played p("1 click MAIN/GO\n1 click MAIN/GONE\n4 click CREDITS\n5 click MAIN/NONE\n");
    ASSERT_TRUE(p.loaded);
    OrlInputScript& script = p.script;
    FrontEnd& ui = p.ui;
    Devices& dev = *p.dev;
    ASSERT_NE(dev.mouse, nullptr);
    script.Tick(false); // frame 0
    EXPECT_EQ(dev.Mouse().rgbButtons[0], 0);
    script.Tick(false); // frame 1: down at the centre
    ASSERT_EQ(ui.cursor.size(), 1u);
    EXPECT_EQ(ui.cursor[0], (std::pair<int32_t, int32_t>{120, 60}));
    // 0x80 is DirectInput's mark for a button that is down.
    EXPECT_EQ(dev.Mouse().rgbButtons[0], 0x80);
    script.Tick(false); // frame 2: up where it went down; the hidden one is refused
    EXPECT_EQ(dev.Mouse().rgbButtons[0], 0);
    ASSERT_EQ(ui.cursor.size(), 2u);
    // The release sends the cursor to the same place again, so press and release land on one
    // component even if something moved the cursor in between.
    EXPECT_EQ(ui.cursor[1], ui.cursor[0]);
    EXPECT_NE(LogCapture::Text().find("OrlInputScript: frame 2: cannot click MAIN/GONE: not shown"), std::string::npos)
        << LogCapture::Text();
    // Frames 3 to 6, enough for the clicks at 4 and 5 to be tried.
    for (int i = 0; i < 4; ++i) script.Tick(false);
    EXPECT_NE(LogCapture::Text().find("cannot click CREDITS: not shown"), std::string::npos) << "a hidden screen";
    EXPECT_NE(LogCapture::Text().find("cannot click MAIN/NONE: not shown"), std::string::npos);
    // Still the one press and its release: a refused click leaves the cursor alone.
    EXPECT_EQ(ui.cursor.size(), 2u) << "no other click was made";
    EXPECT_EQ(dev.Mouse().rgbButtons[0], 0);
}

TEST(OrlInputScript, AWaitHoldsTheFramesUntilItsScreenOrPhaseComes)
{
    // The steps after a wait in the same frame are held too, so the shot must not come before
    // phase 6, although all three share frame 1.
    Played p("0 wait CREDITS\n1 type ok\n1 wait phase 6\n1 shot\n2 key RETURN\n");
    ASSERT_TRUE(p.loaded);
    OrlInputScript& script = p.script;
    FrontEnd& ui = p.ui;
    Devices& dev = *p.dev;
    // Five calls and the frame number stays 0: while a wait is open, the frames of later steps are
    // pushed back with it.
    for (int i = 0; i < 5; ++i) script.Tick(false);
    EXPECT_EQ(script.GetFrame(), 0);
    EXPECT_TRUE(script.IsWaiting());
    EXPECT_NE(LogCapture::Text().find("OrlInputScript: frame 0: waiting for CREDITS"), std::string::npos);
    HvContainer* credits = ui.root.FindComponent("CREDITS")->AsContainer();
    // Being visible is not enough. The screen must also have stopped sliding and be in front, and
    // the next calls take these conditions one at a time.
    credits->flags |= HvComponent::kVisible;
    credits->sliding = 1;
    script.Tick(false);
    EXPECT_EQ(script.GetFrame(), 0) << "still sliding in";
    credits->sliding = 0;
    ui.root.BringToFront(ui.root.FindComponent("MAIN"));
    script.Tick(false);
    EXPECT_EQ(script.GetFrame(), 0) << "under the main menu";
    ui.root.BringToFront(credits);
    script.Tick(false); // frame 0: in front
    script.Tick(false); // frame 1: typed, then waits for play
    // The text is posted once, a WM_CHAR for each character, before the wait in the same frame
    // stops the script.
    ASSERT_EQ(ui.posted.size(), 2u);
    EXPECT_EQ(ui.posted[0].message, WM_CHAR);
    EXPECT_EQ(ui.posted[0].wParam, uintptr_t('o'));
    EXPECT_EQ(ui.posted[1].wParam, uintptr_t('k'));
    // For WM_CHAR the low bits of lParam hold the repeat count, here a single press.
    EXPECT_EQ(ui.posted[1].lParam, 1);
    script.Tick(false);
    EXPECT_EQ(script.GetFrame(), 1);
    EXPECT_FALSE(dev.Down(DIK_RETURN));
    EXPECT_EQ(ui.shots, 0);
    ui.phase = 6;
    // Front-end steps go on when play has begun; the argument decides only whether the play tick
    // counts as well.
    script.Tick(true); // frame 1: the phase came, then the shot
    EXPECT_EQ(ui.shots, 1);
    EXPECT_EQ(script.GetFrame(), 2);
    EXPECT_EQ(script.GetTick(), 1) << "play ticks count on their own";
    script.Tick(true); // frame 2: the key goes down for one frame
    EXPECT_TRUE(dev.Down(DIK_RETURN));
    // The frame after the press lets the key go, without a step of its own in the file.
    script.Tick(true);
    EXPECT_FALSE(dev.Down(DIK_RETURN));
    const std::string text = LogCapture::Text();
    EXPECT_NE(text.find("OrlInputScript: frame 0: CREDITS shown"), std::string::npos) << text;
    EXPECT_NE(text.find("OrlInputScript: frame 1: phase 6"), std::string::npos) << text;
    EXPECT_NE(text.find("OrlInputScript: frame 2: key RETURN"), std::string::npos) << text;
}

TEST(OrlInputScript, AKeyMayBeHeldDuringAClickButASecondClickWaitsForTheRelease)
{
    Played p("1 click MAIN/GO\n1 key F4\n1 click MAIN/GO\n1 type z\n");
    ASSERT_TRUE(p.loaded);
    OrlInputScript& script = p.script;
    FrontEnd& ui = p.ui;
    Devices& dev = *p.dev;
    script.Tick(false);
    script.Tick(false); // frame 1: the button and the key go down
    EXPECT_EQ(dev.Mouse().rgbButtons[0], 0x80);
    // The device is asked by the scan code DIK_F4, while the window message carries the virtual
    // key code, 0x73 for F4.
    EXPECT_TRUE(dev.Down(DIK_F4));
    // The key's window message goes with it, as from a keyboard.
    ASSERT_EQ(ui.posted.size(), 1u) << "the step after the waiting click waits too";
    EXPECT_EQ(ui.posted[0].message, WM_KEYDOWN);
    EXPECT_EQ(ui.posted[0].wParam, uintptr_t(0x73));
    // Releases come before new steps. That frees the button for the second click within this
    // frame, and puts WM_KEYUP ahead of the WM_CHAR of the text that was held behind it.
    script.Tick(false); // frame 2: both up, the second click down, then the text
    EXPECT_FALSE(dev.Down(DIK_F4));
    EXPECT_EQ(dev.Mouse().rgbButtons[0], 0x80);
    EXPECT_EQ(ui.cursor.size(), 3u) << "down, up, down again";
    ASSERT_EQ(ui.posted.size(), 3u);
    EXPECT_EQ(ui.posted[1].message, WM_KEYUP);
    EXPECT_EQ(ui.posted[1].wParam, uintptr_t(0x73));
    EXPECT_EQ(ui.posted[2].message, WM_CHAR);
    // Frame 3 releases the second click; nothing is left to play.
    script.Tick(false);
    EXPECT_EQ(dev.Mouse().rgbButtons[0], 0);
}

// What a person test reads to know where to point: the front screen's shown
// components with their places, logged again only when they change; in play
// one line, then a screen only when another comes to the front.
TEST(OrlInputScript, TheLayoutLogNamesTheFrontScreensShownComponentsWhenTheyChange)
{
    Uninstalled restore;
    LogCapture log;
    FrontEnd ui;
    OrlInputScript script;
    script.SetTarget(&ui);
    // With the script's own variable gone, the layout variable is the one thing that
    // LoadFromEnvironment can act on.
    unsetenv(OrlInputScript::kEnvironmentVariable);
    setenv(OrlInputScript::kLayoutVariable, "1", 1);
    EXPECT_FALSE(script.LoadFromEnvironment()) << "no script: the layout log alone";
    unsetenv(OrlInputScript::kLayoutVariable);
    // Counts in the whole log since the test began, so later numbers include the earlier ones.
    // Ending the text in "\n" matches a full line, without a "disabled" after it.
    const auto count = [](const std::string& line) {
        const std::string text = LogCapture::Text();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    script.Tick(false);
    EXPECT_EQ(count("OrlLayout: MAIN 0,0 640x480\n"), 1u) << LogCapture::Text();
    EXPECT_EQ(count("OrlLayout: MAIN/GO 100,50 41x20\n"), 1u);
    EXPECT_EQ(count("MAIN/GONE"), 0u) << "a hidden component is not where a click lands";
    script.Tick(false);
    // The blank after "GO" keeps "GONE" from matching.
    EXPECT_EQ(count("OrlLayout: MAIN/GO "), 1u) << "unchanged: not logged again";
    HvComponent* go = ui.root.FindComponent("MAIN")->AsContainer()->FindComponent("GO");
    // A change of state counts like a change of place, and the whole screen is logged again, not
    // just the line that differs.
    go->SetFlag(HvComponent::kEnabled, false);
    script.Tick(false);
    EXPECT_EQ(count("OrlLayout: MAIN/GO 100,50 41x20 disabled\n"), 1u);
    script.Tick(true);
    EXPECT_EQ(count("OrlLayout: in play\n"), 1u);
    // Once at the start, once when "GO" was disabled and once on entering play.
    EXPECT_EQ(count("OrlLayout: MAIN 0,0"), 3u) << "the front screen once more after play began";
    // Out of play this move would be logged; in play the same screen is still in front, so neither
    // it nor the "in play" line appears again.
    go->screenX = 300;
    script.Tick(true);
    EXPECT_EQ(count("OrlLayout: MAIN/GO 300"), 0u) << "in play a screen's moves are not logged";
    EXPECT_EQ(count("OrlLayout: in play\n"), 1u);
}
