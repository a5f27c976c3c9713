/*
 * Serves the DirectInput 8 calls for one system keyboard and one system mouse from either SDL2 or
 * a scripted state that replaces it while installed. A caller goes from DirectInput8Create to
 * CreateDevice, then must set the data format and acquire the device before GetDeviceState gives
 * anything. The script, the wheel total and the key presses are process-wide, each behind its own
 * mutex, so all devices of a kind draw on the same state. Event watches gather what happens
 * between two reads, and the next read uses it up.
 */
#include "dinput/DInput.h"

#include "win/EventPump.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The data size is what SetDataFormat and GetDeviceState check against: 256 is one byte for each
// key code.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256};
// 20 is three 4-byte movements followed by eight button bytes, the layout WriteMouse produces.
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), 20};

namespace {

// Ties a DirectInput key code, which is the index into the 256-byte key state, to its name and to
// the SDL2 scan code that indexes SDL2's own state. SDL_SCANCODE_UNKNOWN marks a key that has a
// name but can't be read from the host.
struct KeyRow {
    BYTE dik;
    const char* name;
    SDL_Scancode sdl;
};

// Every key the game's key codes can name, with its SDL2 scan code where the
// host has one.
constexpr KeyRow kKeys[] = {
    {DIK_ESCAPE, "ESCAPE", SDL_SCANCODE_ESCAPE}, {DIK_1, "1", SDL_SCANCODE_1}, {DIK_2, "2", SDL_SCANCODE_2},
    {DIK_3, "3", SDL_SCANCODE_3}, {DIK_4, "4", SDL_SCANCODE_4}, {DIK_5, "5", SDL_SCANCODE_5},
    {DIK_6, "6", SDL_SCANCODE_6}, {DIK_7, "7", SDL_SCANCODE_7}, {DIK_8, "8", SDL_SCANCODE_8},
    {DIK_9, "9", SDL_SCANCODE_9}, {DIK_0, "0", SDL_SCANCODE_0}, {DIK_MINUS, "MINUS", SDL_SCANCODE_MINUS},
    {DIK_EQUALS, "EQUALS", SDL_SCANCODE_EQUALS}, {DIK_BACK, "BACK", SDL_SCANCODE_BACKSPACE},
    {DIK_TAB, "TAB", SDL_SCANCODE_TAB}, {DIK_Q, "Q", SDL_SCANCODE_Q}, {DIK_W, "W", SDL_SCANCODE_W},
    {DIK_E, "E", SDL_SCANCODE_E}, {DIK_R, "R", SDL_SCANCODE_R}, {DIK_T, "T", SDL_SCANCODE_T},
    {DIK_Y, "Y", SDL_SCANCODE_Y}, {DIK_U, "U", SDL_SCANCODE_U}, {DIK_I, "I", SDL_SCANCODE_I},
    {DIK_O, "O", SDL_SCANCODE_O}, {DIK_P, "P", SDL_SCANCODE_P}, {DIK_LBRACKET, "LBRACKET", SDL_SCANCODE_LEFTBRACKET},
    {DIK_RBRACKET, "RBRACKET", SDL_SCANCODE_RIGHTBRACKET}, {DIK_RETURN, "RETURN", SDL_SCANCODE_RETURN},
    {DIK_LCONTROL, "LCONTROL", SDL_SCANCODE_LCTRL}, {DIK_A, "A", SDL_SCANCODE_A}, {DIK_S, "S", SDL_SCANCODE_S},
    {DIK_D, "D", SDL_SCANCODE_D}, {DIK_F, "F", SDL_SCANCODE_F}, {DIK_G, "G", SDL_SCANCODE_G},
    {DIK_H, "H", SDL_SCANCODE_H}, {DIK_J, "J", SDL_SCANCODE_J}, {DIK_K, "K", SDL_SCANCODE_K},
    {DIK_L, "L", SDL_SCANCODE_L}, {DIK_SEMICOLON, "SEMICOLON", SDL_SCANCODE_SEMICOLON},
    {DIK_APOSTROPHE, "APOSTROPHE", SDL_SCANCODE_APOSTROPHE}, {DIK_GRAVE, "GRAVE", SDL_SCANCODE_GRAVE},
    {DIK_LSHIFT, "LSHIFT", SDL_SCANCODE_LSHIFT}, {DIK_BACKSLASH, "BACKSLASH", SDL_SCANCODE_BACKSLASH},
    {DIK_Z, "Z", SDL_SCANCODE_Z}, {DIK_X, "X", SDL_SCANCODE_X}, {DIK_C, "C", SDL_SCANCODE_C},
    {DIK_V, "V", SDL_SCANCODE_V}, {DIK_B, "B", SDL_SCANCODE_B}, {DIK_N, "N", SDL_SCANCODE_N},
    {DIK_M, "M", SDL_SCANCODE_M}, {DIK_COMMA, "COMMA", SDL_SCANCODE_COMMA}, {DIK_PERIOD, "PERIOD", SDL_SCANCODE_PERIOD},
    {DIK_SLASH, "SLASH", SDL_SCANCODE_SLASH}, {DIK_RSHIFT, "RSHIFT", SDL_SCANCODE_RSHIFT},
    {DIK_MULTIPLY, "MULTIPLY", SDL_SCANCODE_KP_MULTIPLY}, {DIK_LMENU, "LMENU", SDL_SCANCODE_LALT},
    {DIK_SPACE, "SPACE", SDL_SCANCODE_SPACE}, {DIK_CAPITAL, "CAPITAL", SDL_SCANCODE_CAPSLOCK},
    {DIK_F1, "F1", SDL_SCANCODE_F1}, {DIK_F2, "F2", SDL_SCANCODE_F2}, {DIK_F3, "F3", SDL_SCANCODE_F3},
    {DIK_F4, "F4", SDL_SCANCODE_F4}, {DIK_F5, "F5", SDL_SCANCODE_F5}, {DIK_F6, "F6", SDL_SCANCODE_F6},
    {DIK_F7, "F7", SDL_SCANCODE_F7}, {DIK_F8, "F8", SDL_SCANCODE_F8}, {DIK_F9, "F9", SDL_SCANCODE_F9},
    {DIK_F10, "F10", SDL_SCANCODE_F10}, {DIK_NUMLOCK, "NUMLOCK", SDL_SCANCODE_NUMLOCKCLEAR},
    {DIK_SCROLL, "SCROLL", SDL_SCANCODE_SCROLLLOCK}, {DIK_NUMPAD7, "NUMPAD7", SDL_SCANCODE_KP_7},
    {DIK_NUMPAD8, "NUMPAD8", SDL_SCANCODE_KP_8}, {DIK_NUMPAD9, "NUMPAD9", SDL_SCANCODE_KP_9},
    {DIK_SUBTRACT, "SUBTRACT", SDL_SCANCODE_KP_MINUS}, {DIK_NUMPAD4, "NUMPAD4", SDL_SCANCODE_KP_4},
    {DIK_NUMPAD5, "NUMPAD5", SDL_SCANCODE_KP_5}, {DIK_NUMPAD6, "NUMPAD6", SDL_SCANCODE_KP_6},
    {DIK_ADD, "ADD", SDL_SCANCODE_KP_PLUS}, {DIK_NUMPAD1, "NUMPAD1", SDL_SCANCODE_KP_1},
    {DIK_NUMPAD2, "NUMPAD2", SDL_SCANCODE_KP_2}, {DIK_NUMPAD3, "NUMPAD3", SDL_SCANCODE_KP_3},
    {DIK_NUMPAD0, "NUMPAD0", SDL_SCANCODE_KP_0}, {DIK_DECIMAL, "DECIMAL", SDL_SCANCODE_KP_PERIOD},
    {DIK_OEM_102, "OEM_102", SDL_SCANCODE_NONUSBACKSLASH}, {DIK_F11, "F11", SDL_SCANCODE_F11},
    {DIK_F12, "F12", SDL_SCANCODE_F12}, {DIK_F13, "F13", SDL_SCANCODE_F13}, {DIK_F14, "F14", SDL_SCANCODE_F14},
    {DIK_F15, "F15", SDL_SCANCODE_F15}, {DIK_KANA, "KANA", SDL_SCANCODE_INTERNATIONAL2},
    {DIK_ABNT_C1, "ABNT_C1", SDL_SCANCODE_INTERNATIONAL1}, {DIK_CONVERT, "CONVERT", SDL_SCANCODE_INTERNATIONAL4},
    {DIK_NOCONVERT, "NOCONVERT", SDL_SCANCODE_INTERNATIONAL5}, {DIK_YEN, "YEN", SDL_SCANCODE_INTERNATIONAL3},
    {DIK_ABNT_C2, "ABNT_C2", SDL_SCANCODE_KP_COMMA}, {DIK_NUMPADEQUALS, "NUMPADEQUALS", SDL_SCANCODE_KP_EQUALS},
    {DIK_PREVTRACK, "PREVTRACK", SDL_SCANCODE_AUDIOPREV}, {DIK_AT, "AT", SDL_SCANCODE_UNKNOWN},
    {DIK_COLON, "COLON", SDL_SCANCODE_UNKNOWN}, {DIK_UNDERLINE, "UNDERLINE", SDL_SCANCODE_UNKNOWN},
    {DIK_KANJI, "KANJI", SDL_SCANCODE_LANG2}, {DIK_STOP, "STOP", SDL_SCANCODE_STOP},
    {DIK_AX, "AX", SDL_SCANCODE_UNKNOWN}, {DIK_UNLABELED, "UNLABELED", SDL_SCANCODE_UNKNOWN},
    {DIK_NEXTTRACK, "NEXTTRACK", SDL_SCANCODE_AUDIONEXT}, {DIK_NUMPADENTER, "NUMPADENTER", SDL_SCANCODE_KP_ENTER},
    {DIK_RCONTROL, "RCONTROL", SDL_SCANCODE_RCTRL}, {DIK_MUTE, "MUTE", SDL_SCANCODE_AUDIOMUTE},
    {DIK_CALCULATOR, "CALCULATOR", SDL_SCANCODE_CALCULATOR}, {DIK_PLAYPAUSE, "PLAYPAUSE", SDL_SCANCODE_AUDIOPLAY},
    {DIK_MEDIASTOP, "MEDIASTOP", SDL_SCANCODE_AUDIOSTOP}, {DIK_VOLUMEDOWN, "VOLUMEDOWN", SDL_SCANCODE_VOLUMEDOWN},
    {DIK_VOLUMEUP, "VOLUMEUP", SDL_SCANCODE_VOLUMEUP}, {DIK_WEBHOME, "WEBHOME", SDL_SCANCODE_AC_HOME},
    {DIK_NUMPADCOMMA, "NUMPADCOMMA", SDL_SCANCODE_UNKNOWN}, {DIK_DIVIDE, "DIVIDE", SDL_SCANCODE_KP_DIVIDE},
    {DIK_SYSRQ, "SYSRQ", SDL_SCANCODE_PRINTSCREEN}, {DIK_RMENU, "RMENU", SDL_SCANCODE_RALT},
    {DIK_PAUSE, "PAUSE", SDL_SCANCODE_PAUSE}, {DIK_HOME, "HOME", SDL_SCANCODE_HOME}, {DIK_UP, "UP", SDL_SCANCODE_UP},
    {DIK_PRIOR, "PRIOR", SDL_SCANCODE_PAGEUP}, {DIK_LEFT, "LEFT", SDL_SCANCODE_LEFT},
    {DIK_RIGHT, "RIGHT", SDL_SCANCODE_RIGHT}, {DIK_END, "END", SDL_SCANCODE_END}, {DIK_DOWN, "DOWN", SDL_SCANCODE_DOWN},
    {DIK_NEXT, "NEXT", SDL_SCANCODE_PAGEDOWN}, {DIK_INSERT, "INSERT", SDL_SCANCODE_INSERT},
    {DIK_DELETE, "DELETE", SDL_SCANCODE_DELETE}, {DIK_LWIN, "LWIN", SDL_SCANCODE_LGUI},
    {DIK_RWIN, "RWIN", SDL_SCANCODE_RGUI}, {DIK_APPS, "APPS", SDL_SCANCODE_APPLICATION},
};

// ---- the scripted source --------------------------------------------------------

struct Script {
    // Guards every field below; tests may write the script while another thread reads a device.
    std::mutex lock;
    bool installed = false;
    BYTE keys[256] = {};
    // Sums of movement since the last mouse read, which sets them back to zero.
    LONG dx = 0, dy = 0, dz = 0;
    // Levels, not events: 0x80 stays until the button is set up again or the script is cleared.
    BYTE buttons[8] = {};
    // Counts losses instead of holding a flag, so that each device can compare it with its own
    // lostSeen_ and report the same loss once, whichever device is read first.
    uint32_t lostGeneration = 0;
};

// The one script shared by the devices and ScriptedInput. As a local static it is built at first
// use, so callers don't depend on the order in which globals are initialised.
Script& script()
{
    static Script s;
    return s;
}

// ---- the SDL2 source ------------------------------------------------------------

struct HostMouse {
    std::mutex lock;
    // Wheel travel since the last mouse read, 120 for one notch.
    LONG wheel = 0;
    // Set with the first mouse device. A second registration of WatchWheel would count every notch
    // twice.
    bool watching = false;
};

HostMouse& hostMouse()
{
    static HostMouse m;
    return m;
}

// Collects wheel events as they pass, because SDL2 keeps no wheel position that a later read could
// ask for.
void WatchWheel(const SDL_Event& e, void*)
{
    if (e.type != SDL_MOUSEWHEEL) return;
    HostMouse& m = hostMouse();
    std::lock_guard lk(m.lock);
    // SDL2 negates the amounts when the direction is flipped, so they are negated back to keep one
    // sign for one physical direction.
    LONG y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
    // DirectInput counts 120 to a notch and SDL2 counts 1: two notches towards the user, y = -2,
    // add -240.
    m.wheel += y * 120;
}

// The keys that went down since the keyboard was last read: a key pressed
// and let go between two reads (a tap inside one frame) reads as down once,
// so the poller that compares states sees its press and, a read later, its
// release. The state alone would lose it.
struct HostKeys {
    std::mutex lock;
    // Indexed by SDL2 scan code, not by DirectInput key code.
    bool pressed[SDL_NUM_SCANCODES] = {};
    bool watching = false;
};

HostKeys& hostKeys()
{
    static HostKeys k;
    return k;
}

void WatchKeys(const SDL_Event& e, void*)
{
    // Repeats are left out because the state already shows a held key. A repeat noted after one
    // read would make the key read as down once more at the next, even if it had been let go by
    // then.
    if (e.type != SDL_KEYDOWN || e.key.repeat) return;
    const int code = e.key.keysym.scancode;
    // The code becomes an array index below, so anything outside the table is dropped first.
    if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) return;
    HostKeys& k = hostKeys();
    std::lock_guard lk(k.lock);
    k.pressed[code] = true;
}

// ---- devices --------------------------------------------------------------------

class Device final : public IDirectInputDevice8A {
public:
    // The first device of each kind registers the event watch for it, provided there is video. The
    // watch serves all later devices too and is not removed when this one is released.
    explicit Device(bool keyboard) : keyboard_(keyboard)
    {
        if (!keyboard_ && win::VideoAvailable()) {
            HostMouse& m = hostMouse();
            std::lock_guard lk(m.lock);
            if (!m.watching) {
                m.watching = true;
                win::AddEventWatch(WatchWheel, nullptr);
            }
        }
        if (keyboard_ && win::VideoAvailable()) {
            HostKeys& k = hostKeys();
            std::lock_guard lk(k.lock);
            if (!k.watching) {
                k.watching = true;
                win::AddEventWatch(WatchKeys, nullptr);
            }
        }
        // The host locks above are already released here, so no two of the three locks are held
        // together.
        std::lock_guard lk(script().lock);
        // Starting from the present count keeps a loss from before this device existed from being
        // reported to it.
        lostSeen_ = script().lostGeneration;
    }

    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (!object) return E_POINTER;
        *object = this;
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // Only the data size of the format is compared, 256 for a keyboard and 20 for a mouse. A
    // refused format leaves an earlier accepted one in force.
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override
    {
        if (!format) return DIERR_INVALIDPARAM;
        const DIDATAFORMAT& want = keyboard_ ? c_dfDIKeyboard : c_dfDIMouse2;
        if (format->dwDataSize != want.dwDataSize) return DIERR_INVALIDPARAM;
        formatSet_ = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        const bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
        const bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair must be given; both or neither makes the two sides equal.
        // Other flags, such as DISCL_NOWINKEY, pass through unchecked.
        if (exclusive == shared || fore == back) return DIERR_INVALIDPARAM;
        coop_ = flags;
        return DI_OK;
    }

    // Needs an accepted data format first. On a device already acquired it changes nothing, not
    // even lostSeen_, so a loss not yet reported still comes out at the next read.
    HRESULT Acquire() override
    {
        if (!formatSet_) return DIERR_INVALIDPARAM;
        if (acquired_) return DI_NOEFFECT;
        acquired_ = true;
        std::lock_guard lk(script().lock);
        // Acquiring answers every loss so far; without this the first read after it would fail
        // again with DIERR_INPUTLOST.
        lostSeen_ = script().lostGeneration;
        return DI_OK;
    }

    HRESULT Unacquire() override
    {
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

    // Checks come in a fixed order: buffer and size, acquisition, loss, and then the source. The
    // loss check stands before the choice of source, so LoseDevices also works on devices reading
    // the host.
    HRESULT GetDeviceState(DWORD size, void* data) override
    {
        // The size must match exactly, since the code below writes 256 or 20 bytes without looking
        // at it again.
        if (!data || size != (keyboard_ ? c_dfDIKeyboard : c_dfDIMouse2).dwDataSize) return DIERR_INVALIDPARAM;
        if (!acquired_) return DIERR_NOTACQUIRED;
        Script& s = script();
        // A unique_lock, because the host path lets go of it early.
        std::unique_lock lk(s.lock);
        // With a count of 1 against a lostSeen_ of 0, this read returns DIERR_INPUTLOST and gives
        // up the acquisition; the next returns DIERR_NOTACQUIRED until the caller acquires again.
        if (s.lostGeneration != lostSeen_) {
            lostSeen_ = s.lostGeneration;
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        if (s.installed) {
            if (keyboard_) {
                std::memcpy(data, s.keys, 256);
            } else {
                DIMOUSESTATE2 m;
                m.lX = s.dx;
                m.lY = s.dy;
                m.lZ = s.dz;
                // Movement is relative, so it is handed out once; a second read without new
                // movement gives zeros. The buttons are levels and are kept.
                s.dx = s.dy = s.dz = 0;
                std::memcpy(m.rgbButtons, s.buttons, 8);
                WriteMouse(m, data);
            }
            return DI_OK;
        }
        // The host readers take their own locks and call into SDL2, so the script's lock is
        // dropped first and script writers don't wait on them.
        lk.unlock();
        if (keyboard_) ReadHostKeyboard(static_cast<BYTE*>(data));
        else ReadHostMouse(data);
        return DI_OK;
    }

    // Answers only the name of a key, looked up by its key code in dwObj.
    HRESULT GetProperty(DWORD property, DIPROPHEADER* header) override
    {
        if (!header || property != DIPROP_KEYNAME || !keyboard_) return DIERR_INVALIDPARAM;
        // The full structure size is required because the header is about to be treated as the
        // start of a DIPROPSTRING and written beyond its own end.
        if (header->dwSize != sizeof(DIPROPSTRING) || header->dwHow != DIPH_BYOFFSET) return DIERR_INVALIDPARAM;
        // The range is tested before the cast: 300 would otherwise narrow to 44 and be looked up
        // as a different key.
        const char* name = header->dwObj < 256 ? dinput::KeyName(static_cast<BYTE>(header->dwObj)) : nullptr;
        if (!name) return DIERR_OBJECTNOTFOUND;
        auto* out = reinterpret_cast<DIPROPSTRING*>(header);
        size_t i = 0;
        // Stops at 259 characters so that the terminator still fits as the 260th. Going through
        // unsigned char keeps a byte above 127 from being sign-extended.
        for (; name[i] && i < 259; ++i) out->wsz[i] = static_cast<WCHAR>(static_cast<unsigned char>(name[i]));
        out->wsz[i] = 0;
        return DI_OK;
    }

private:
    // Private, so that an object can end only through Release and never as a local or by a
    // caller's delete.
    ~Device() = default;

    static void WriteMouse(const DIMOUSESTATE2& m, void* data)
    {
        // Field by field: three LONGs, then the eight button bytes.
        auto* out = static_cast<BYTE*>(data);
        const LONG v[3] = {m.lX, m.lY, m.lZ};
        // Shifting the value out makes the bytes little-endian on any host and asks no alignment
        // of the caller's buffer: -2 is written as FE FF FF FF.
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<BYTE>(static_cast<uint32_t>(v[i]) >> (8 * b));
        std::memcpy(out + 12, m.rgbButtons, 8);
    }

    // A key reads as down when SDL2 holds it down now or when WatchKeys noted a press since the
    // last read. It doesn't pump events itself, so both are only as fresh as the last pump.
    static void ReadHostKeyboard(BYTE* keys)
    {
        // Codes without a row, or without a host scan code, are not touched below and must read as
        // up.
        std::memset(keys, 0, 256);
        if (!win::VideoAvailable()) return;
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        if (!state) return;
        HostKeys& k = hostKeys();
        std::lock_guard lk(k.lock);
        for (const KeyRow& row : kKeys)
            if (row.sdl != SDL_SCANCODE_UNKNOWN && row.sdl < count && (state[row.sdl] || k.pressed[row.sdl]))
                keys[row.dik] = 0x80;
        // Uses up the noted presses for every keyboard device at once. A key still held goes on
        // reading as down through SDL2's state.
        std::memset(k.pressed, 0, sizeof k.pressed);
    }

    // The movement is the pointer's own: its place now less its place at the
    // last read, or less where the last warp put it when the program warped it
    // since. (SDL2's relative state counts a warp as motion whenever moves
    // were still queued when it was made, so a pointer warped back every
    // frame swung back and forth.)
    void ReadHostMouse(void* data)
    {
        DIMOUSESTATE2 m;
        if (win::VideoAvailable()) {
            POINT at{};
            GetCursorPos(&at);
            const win::PointerWarp warp = win::LastPointerWarp();
            // Chooses the place to measure from. The first read measures from the present place
            // and so reports no movement. After a warp it is the warp's target: last read at x =
            // 400, warped to 320, now at 325 gives 5 rather than -75.
            if (!pointerKnown_ || warp.count != warpsSeen_) {
                if (pointerKnown_) pointerAt_ = warp.at;
                else pointerAt_ = at;
                // Remembered so that one warp moves the starting place once; later reads measure
                // from pointerAt_ again.
                warpsSeen_ = warp.count;
                pointerKnown_ = true;
            }
            m.lX = at.x - pointerAt_.x;
            m.lY = at.y - pointerAt_.y;
            pointerAt_ = at;
            const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
            // SDL2's buttons 1 left, 2 middle, 3 right; DirectInput's 0 left, 1 right, 2 middle.
            const int order[5] = {1, 3, 2, 4, 5};
            // SDL_BUTTON makes a mask from a button number counted from 1. For i = 1 the order
            // gives 3, so DirectInput's second button follows SDL2's right one.
            for (int i = 0; i < 5; ++i) m.rgbButtons[i] = (buttons & SDL_BUTTON(order[i])) ? 0x80 : 0;
            HostMouse& hm = hostMouse();
            std::lock_guard lk(hm.lock);
            m.lZ = hm.wheel;
            // Cleared under the same lock as the read, so a notch arriving in between is neither
            // lost nor counted twice.
            hm.wheel = 0;
        }
        WriteMouse(m, data);
    }

    // Starts at 1, the reference that belongs to whoever created the object.
    std::atomic<ULONG> refs_{1};
    bool keyboard_;
    bool formatSet_ = false;
    bool acquired_ = false;
    DWORD coop_ = 0;
    // The script's loss count this device has already answered for.
    uint32_t lostSeen_ = 0;
    bool pointerKnown_ = false;
    // Where the next movement is measured from; it means nothing until pointerKnown_ is set.
    POINT pointerAt_{};
    uint32_t warpsSeen_ = 0;
};

// Makes the devices and keeps no hold on them: a device has its own count and may outlive this
// object.
class DirectInput final : public IDirectInput8A {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IDirectInput8A || iid == IID_IUnknown)) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // The result is set to null before the other checks, so a refused call never leaves an old
    // pointer behind. The new device starts with one reference, owned by the caller.
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** out, IUnknown* outer) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation into an outer object is not supported.
        if (outer) return DIERR_INVALIDPARAM;
        if (device == GUID_SysKeyboard) *out = new Device(true);
        else if (device == GUID_SysMouse) *out = new Device(false);
        else return DIERR_DEVICENOTREG;
        return DI_OK;
    }

private:
    ~DirectInput() = default;
    std::atomic<ULONG> refs_{1};
};

} // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, void** out, IUnknown* outer)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return DIERR_INVALIDPARAM;
    // Only versions below the one built against are refused; an equal or higher one is accepted.
    if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    // Stricter than QueryInterface on the object itself, which also answers to IID_IUnknown.
    if (!(iid == IID_IDirectInput8A)) return E_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new DirectInput());
    return DI_OK;
}

namespace dinput {

// Searches the table from the start and returns null for a code without a row. The text is a
// literal, so the pointer stays valid and must not be freed.
const char* KeyName(BYTE dik)
{
    for (const KeyRow& row : kKeys)
        if (row.dik == dik) return row.name;
    return nullptr;
}

// Goes from key code to SDL2 scan code, then through SDL2's layout to a key symbol and on to the
// window layer's virtual key. The answer for a letter can therefore change with the keyboard
// layout. A code without a row gives 0.
UINT VirtualKey(BYTE dik)
{
    for (const KeyRow& row : kKeys)
        if (row.dik == dik) return win::VirtualKeyOfSdl(int32_t(SDL_GetKeyFromScancode(row.sdl)));
    return 0;
}

// Switches every device to the script from its next read. The script's contents are kept as they
// were, so keys set earlier count at once; call Clear for an empty start.
void ScriptedInput::Install()
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    s.installed = true;
}

// Returns the devices to the host. Keys, buttons and movement stay in the script for a later
// Install.
void ScriptedInput::Uninstall()
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    s.installed = false;
}

bool ScriptedInput::IsInstalled()
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    return s.installed;
}

void ScriptedInput::SetKey(BYTE dik, bool down)
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    // The key code is a byte and the array has 256 entries, so no range check is needed.
    s.keys[dik] = down ? 0x80 : 0;
}

// Adds to what is waiting: moves of 5 and 2 before a read are reported as 7.
void ScriptedInput::MoveMouse(LONG dx, LONG dy)
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    s.dx += dx;
    s.dy += dy;
}

// Takes DirectInput units as they are, without the factor WatchWheel applies, so one notch is 120
// here.
void ScriptedInput::TurnWheel(LONG dz)
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    s.dz += dz;
}

void ScriptedInput::SetButton(int button, bool down)
{
    if (button < 0 || button > 7) return;
    Script& s = script();
    std::lock_guard lk(s.lock);
    s.buttons[button] = down ? 0x80 : 0;
}

// Empties keys, buttons and movement but leaves the script installed and the loss count alone, so
// it neither changes the source nor hides a loss from a device.
void ScriptedInput::Clear()
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    std::memset(s.keys, 0, sizeof s.keys);
    std::memset(s.buttons, 0, sizeof s.buttons);
    s.dx = s.dy = s.dz = 0;
}

// Makes the next read of each acquired device fail once. A device that is not acquired never
// reports it, because Acquire takes over the new count.
void ScriptedInput::LoseDevices()
{
    Script& s = script();
    std::lock_guard lk(s.lock);
    ++s.lostGeneration;
}

} // namespace dinput
