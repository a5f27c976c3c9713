/*
 * Drives the DirectInput layer through its public calls, from creation to device state. Most tests
 * read a keyboard and a mouse that the Devices fixture has already made ready. Input comes from
 * the process-wide script, so what one test leaves there is seen by the next, except in the last
 * test, which sends events through SDL2 and needs video.
 */
#include "dinput/DInput.h"
#include "win/EventPump.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Brings both devices up in the order the layer demands, format before acquisition, and releases
// all three objects at the end. The checks are EXPECT because a constructor can't use the fatal
// ASSERT forms.
struct Devices {
    IDirectInput8A* input = nullptr;
    IDirectInputDevice8A* keyboard = nullptr;
    IDirectInputDevice8A* mouse = nullptr;

    Devices()
    {
        void* out = nullptr;
        EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
        input = static_cast<IDirectInput8A*>(out);
        EXPECT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
        EXPECT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
        EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        EXPECT_EQ(mouse->SetDataFormat(&c_dfDIMouse2), DI_OK);
        EXPECT_EQ(keyboard->Acquire(), DI_OK);
        EXPECT_EQ(mouse->Acquire(), DI_OK);
    }
    ~Devices()
    {
        keyboard->Release();
        mouse->Release();
        input->Release();
    }
};

TEST(DInputTest, CreationRefusesOldVersionsOtherInterfacesAndUnknownDevices)
{
    // Starts as a non-null junk value, so the null check below proves that the refused call
    // overwrote it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(out, nullptr);
    // A device GUID stands in as an interface id that the function doesn't know.
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, GUID_SysMouse, &out, nullptr), E_NOINTERFACE);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, nullptr, nullptr), E_POINTER);
    Devices d;
    IDirectInputDevice8A* other = nullptr;
    // The reverse case: a valid GUID that names no device.
    EXPECT_EQ(d.input->CreateDevice(IID_IDirectInput8A, &other, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(other, nullptr);
}

TEST(DInputTest, StateNeedsFormatAcquisitionAndTheRightSize)
{
    Devices d;
    // Made by hand because the fixture's keyboard is already formatted and acquired.
    IDirectInputDevice8A* fresh = nullptr;
    ASSERT_EQ(d.input->CreateDevice(GUID_SysKeyboard, &fresh, nullptr), DI_OK);
    EXPECT_EQ(fresh->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    EXPECT_EQ(fresh->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM) << "a keyboard takes the keyboard format";
    ASSERT_EQ(fresh->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    BYTE keys[256];
    // The size is right here, so the refusal can come only from the missing acquisition.
    EXPECT_EQ(fresh->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(fresh->Acquire(), DI_OK);
    EXPECT_EQ(fresh->Acquire(), DI_NOEFFECT);
    // One byte short of the 256 a keyboard state takes.
    EXPECT_EQ(fresh->GetDeviceState(255, keys), DIERR_INVALIDPARAM) << "never writes past a short buffer";
    // Both sharing flags at once contradict each other, although the foreground choice alone would
    // be valid.
    EXPECT_EQ(fresh->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_EXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(fresh->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY), DI_OK);
    fresh->Release();
}

TEST(DInputTest, ScriptedKeyboardAndMouseAreReadAsDeviceStates)
{
    dinput::ScriptedInput::Guard scripted;
    // The script outlives each test, so leftovers are cleared before exact states are compared.
    dinput::ScriptedInput::Clear();
    Devices d;
    dinput::ScriptedInput::SetKey(DIK_W, true);
    dinput::ScriptedInput::SetKey(DIK_RMENU, true);
    BYTE keys[256];
    ASSERT_EQ(d.keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    // Looks at all 256 codes, so a key set at a wrong index fails as well as one that is missing.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(keys[i], (i == DIK_W || i == DIK_RMENU) ? 0x80 : 0) << i;

    // The two moves add up before the read: 5 + 2 = 7 across and -3 + 1 = -2 down.
    dinput::ScriptedInput::MoveMouse(5, -3);
    dinput::ScriptedInput::MoveMouse(2, 1);
    dinput::ScriptedInput::TurnWheel(-120);
    dinput::ScriptedInput::SetButton(1, true);
    dinput::ScriptedInput::SetButton(8, true); // no ninth button: ignored
    DIMOUSESTATE2 m;
    ASSERT_EQ(d.mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.lX, 7);
    EXPECT_EQ(m.lY, -2);
    EXPECT_EQ(m.lZ, -120);
    const BYTE buttons[8] = {0, 0x80, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(m.rgbButtons, buttons, 8), 0);
    // Nothing changed since the last read, which separates movement, used up by reading, from
    // buttons, which are kept.
    ASSERT_EQ(d.mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.lX, 0) << "movement is reported once";
    EXPECT_EQ(m.lZ, 0);
    EXPECT_EQ(m.rgbButtons[1], 0x80) << "buttons stay down";
    dinput::ScriptedInput::Clear();
}

TEST(DInputTest, LostDeviceFailsOnceAndComesBackWhenAcquired)
{
    dinput::ScriptedInput::Guard scripted;
    Devices d;
    // Must come after the fixture has acquired the devices; acquiring later would take the loss as
    // already answered.
    dinput::ScriptedInput::LoseDevices();
    BYTE keys[256];
    EXPECT_EQ(d.keyboard->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    EXPECT_EQ(d.keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    // DI_OK rather than DI_NOEFFECT shows that the failed read really gave up the acquisition.
    EXPECT_EQ(d.keyboard->Acquire(), DI_OK);
    EXPECT_EQ(d.keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
}

TEST(DInputTest, KeyNamesByScanCode)
{
    Devices d;
    struct Row {
        BYTE dik;
        const char16_t* name;
    } rows[] = {{DIK_ESCAPE, u"ESCAPE"}, {DIK_W, u"W"}, {DIK_1, u"1"}, {DIK_NUMPADENTER, u"NUMPADENTER"},
                {DIK_RMENU, u"RMENU"}, {DIK_DELETE, u"DELETE"}};
    for (const Row& row : rows) {
        DIPROPSTRING prop = {};
        // GetProperty accepts only the size of the whole structure, although it is passed a
        // pointer to the header.
        prop.diph.dwSize = sizeof prop;
        prop.diph.dwHeaderSize = sizeof prop.diph;
        prop.diph.dwObj = row.dik;
        prop.diph.dwHow = DIPH_BYOFFSET;
        ASSERT_EQ(d.keyboard->GetProperty(DIPROP_KEYNAME, &prop.diph), DI_OK) << int(row.dik);
        EXPECT_EQ(std::u16string(prop.wsz), row.name);
    }
    DIPROPSTRING prop = {};
    prop.diph.dwSize = sizeof prop;
    prop.diph.dwObj = 0x54; // no key has this code
    prop.diph.dwHow = DIPH_BYOFFSET;
    EXPECT_EQ(d.keyboard->GetProperty(DIPROP_KEYNAME, &prop.diph), DIERR_OBJECTNOTFOUND);
    // Too large for a key code byte; it must be refused and not cut down to 44.
    prop.diph.dwObj = 300;
    EXPECT_EQ(d.keyboard->GetProperty(DIPROP_KEYNAME, &prop.diph), DIERR_OBJECTNOTFOUND);
    prop.diph.dwSize = sizeof(DIPROPHEADER); // a header without room for the text
    prop.diph.dwObj = DIK_W;
    EXPECT_EQ(d.keyboard->GetProperty(DIPROP_KEYNAME, &prop.diph), DIERR_INVALIDPARAM);
}

// A key pressed and let go between two reads (a tap inside one frame) reads
// as down once and up at the next read, so that a poller comparing states
// sees its press and its release; the state alone would lose it. The events
// come through the window layer's pump, as a person's keys do.
TEST(DInputTest, ATapBetweenTwoReadsReadsAsOnePress)
{
    if (!win::VideoAvailable()) GTEST_SKIP() << "no SDL2 video";
    // With the script installed the devices would not look at SDL2 at all.
    dinput::ScriptedInput::Uninstall();
    Devices d;
    BYTE keys[256];
    // Handles events already queued, and the read after it uses up any press they left, so the
    // test starts with Escape up.
    win::PumpWindowEvents();
    ASSERT_EQ(d.keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_ESCAPE], 0);
    // Both events are queued before a single pump, so no read can fall between press and release.
    // SDL_PushEvent doesn't change SDL2's keyboard state, so the 0x80 below can come only from the
    // press noted by the event watch.
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        // The watch records presses by scan code; the zeroed event also leaves repeat at 0,
        // without which the press would be skipped.
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        e.key.keysym.sym = SDLK_ESCAPE;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    win::PumpWindowEvents();
    ASSERT_EQ(d.keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_ESCAPE], 0x80) << "the tap was lost";
    EXPECT_EQ(keys[DIK_W], 0);
    // No pump in between: the read before must itself have cleared the noted press.
    ASSERT_EQ(d.keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_ESCAPE], 0) << "the tap read as held";
}

} // namespace
