// The scripted input file a headless game replays: what its lines say, when
// each step reaches the keyboard and the mouse, and what a bad file does.
#include "ui/OrlInputScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "LogCapture.h"
#include "dinput/DInput.h"

namespace {

using dinput::ScriptedInput;

// The keyboard and mouse as the game's devices read them.
struct Devices {
    Devices()
    {
        void* made = nullptr;
        if (DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr) != DI_OK) return;
        input = static_cast<IDirectInput8A*>(made);
        input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr);
        input->CreateDevice(GUID_SysMouse, &mouse, nullptr);
        keyboard->SetDataFormat(&c_dfDIKeyboard);
        mouse->SetDataFormat(&c_dfDIMouse2);
        keyboard->Acquire();
        mouse->Acquire();
    }
    ~Devices()
    {
        if (keyboard) keyboard->Release();
        if (mouse) mouse->Release();
        if (input) input->Release();
    }
    bool Down(BYTE key)
    {
        BYTE keys[256] = {};
        keyboard->GetDeviceState(sizeof keys, keys);
        return (keys[key] & 0x80) != 0;
    }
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

struct ScriptFile {
    explicit ScriptFile(const std::string& text)
    {
        char name[] = "/tmp/kelvra-input-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
        std::ofstream(path, std::ios::binary) << text;
    }
    ~ScriptFile() { std::remove(path.c_str()); }
    std::string path;
};

struct Uninstalled {
    ~Uninstalled()
    {
        ScriptedInput::Clear();
        ScriptedInput::Uninstall();
    }
};

} // namespace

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
    EXPECT_EQ(s[4].dx, -40);
    EXPECT_EQ(s[4].dy, 7);
}

TEST(OrlInputScript, RefusesAFileWithALineThatDoesNotRead)
{
    struct Case {
        const char* text;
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
    };
    for (const Case& c : cases) {
        OrlInputScript script;
        std::string error;
        ASSERT_TRUE(script.Parse("1 W down", error));
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(script.GetSteps().empty()) << "nothing of a refused file is kept: " << c.text;
    }
}

TEST(OrlInputScript, ReplaysEachStepAtItsPlayTick)
{
    Uninstalled restore;
    LogCapture log;
    ScriptFile file("1 W down\n3 W up\n2 mouse 5 -3\n");
    OrlInputScript script;
    ASSERT_TRUE(script.LoadFile(file.path)) << LogCapture::Text();
    EXPECT_NE(LogCapture::Text().find("OrlInputScript: replaying 3 steps from " + file.path), std::string::npos);
    ASSERT_TRUE(ScriptedInput::IsInstalled());
    Devices dev;
    ASSERT_NE(dev.keyboard, nullptr);
    // Frames outside the state of play count nothing.
    for (int i = 0; i < 5; ++i) script.Tick(false);
    EXPECT_EQ(script.GetTick(), 0);
    script.Tick(true); // tick 0
    EXPECT_FALSE(dev.Down(DIK_W));
    script.Tick(true); // tick 1
    EXPECT_TRUE(dev.Down(DIK_W));
    script.Tick(false);
    script.Tick(true); // tick 2
    EXPECT_TRUE(dev.Down(DIK_W));
    const DIMOUSESTATE2 m = dev.Mouse();
    EXPECT_EQ(m.lX, 5);
    EXPECT_EQ(m.lY, -3);
    script.Tick(true); // tick 3
    EXPECT_FALSE(dev.Down(DIK_W));
    EXPECT_EQ(script.GetTick(), 4);
}

TEST(OrlInputScript, AFileThatCannotBeUsedChangesNothing)
{
    Uninstalled restore;
    LogCapture log;
    ScriptedInput::Uninstall();
    {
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
    unsetenv(OrlInputScript::kEnvironmentVariable);
    OrlInputScript none;
    EXPECT_FALSE(none.LoadFromEnvironment());
    EXPECT_EQ(LogCapture::Text(), "") << "no variable, nothing to say";
    ScriptFile file("0 D down\n");
    setenv(OrlInputScript::kEnvironmentVariable, file.path.c_str(), 1);
    OrlInputScript script;
    EXPECT_TRUE(script.LoadFromEnvironment());
    unsetenv(OrlInputScript::kEnvironmentVariable);
    EXPECT_TRUE(script.IsActive());
    EXPECT_EQ(script.GetSteps().size(), 1u);
}
