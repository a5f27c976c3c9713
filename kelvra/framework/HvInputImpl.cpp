/*
 * Reads the keyboard and mouse through DirectInput by comparing snapshots: a poll fetches a
 * device's whole state, compares it with the one kept in its record, and queues events for bound
 * inputs that differ or moved. Initialize must run before Poll has devices to read; it builds the
 * scan tables first because the keyboard set-up needs them to fetch key names. After that the
 * caller alternates Poll and GetEvents, which empties the queue. While a record's previousValid is
 * false, the next successful read only stores a baseline and queues nothing.
 */
#include "framework/HvInputImpl.h"

#include "foundation/HvLog.h"
#include "foundation/LogDirectXError.h"

#include <cstring>

namespace {

// Scan-code ranges of the keyboard key codes from 63 up, in key order.
struct Range {
    int32_t first, last;
};
// Order and total both matter, because a key code is a position in this list counted from 63. The
// ranges hold 127 scan codes, which exactly fill 63 to 189. Scan 15 is the 15th entry and gives 63
// + 14 = 77, kKeyTab; scan 184 is the 116th and gives 63 + 115 = 178, kKeyRightAlt. Adding or
// removing a scan code shifts the key codes after it.
constexpr Range kScanRanges[] = {{1, 83},    {86, 88},   {100, 102}, {112, 112}, {115, 115}, {121, 121},
                                 {123, 123}, {125, 125}, {126, 126}, {144, 151}, {153, 153}, {156, 157},
                                 {160, 162}, {164, 164}, {174, 174}, {176, 176}, {178, 178}, {181, 181},
                                 {183, 184}, {197, 197}, {199, 201}, {203, 203}, {205, 205}, {207, 211}};

void LogLine(const char* text) { HvLog::Line(text); }

} // namespace

HvInputImpl* HvInputImpl::GetInstance()
{
    static HvInputImpl instance;
    return &instance;
}

// The tables are filled here as well as in Initialize, so ScanCodeOf and KeyCodeOf already answer
// before a window exists.
HvInputImpl::HvInputImpl()
{
    BuildScanTables(keyToScan_, scanToKey_);
}

HvInputImpl::~HvInputImpl()
{
    ReleaseDevices();
}

void HvInputImpl::BuildScanTables(int32_t keyToScan[kKeyCount], int32_t scanToKey[256])
{
    for (int32_t i = 0; i < kKeyCount; ++i) keyToScan[i] = 0;
    // Scan code 0 is in no range, so 0 can mean "none" in keyToScan; key code 0 is a valid index,
    // so this table uses -1 instead.
    for (int32_t i = 0; i < 256; ++i) scanToKey[i] = -1;
    int32_t key = kFirstKeyboardKey;
    for (const Range& r : kScanRanges)
        for (int32_t scan = r.first; scan <= r.last && key <= kLastKeyboardKey; ++scan, ++key) {
            keyToScan[key] = scan;
            scanToKey[scan] = key;
        }
}

// May be called again for a new window. Bindings are left alone, so those made earlier stay in
// force.
bool HvInputImpl::Initialize(HWND window)
{
    eventCount_ = 0;
    window_ = window;
    BuildScanTables(keyToScan_, scanToKey_);
    std::memset(keyNames_, 0, sizeof keyNames_);
    // Must come before the creation below: it releases the old input_ and sets deviceCount_ to 0,
    // so the set-up methods fill the records from the first one.
    ReleaseDevices();

    void* object = nullptr;
    HRESULT hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &object,
                                    nullptr);
    if (FAILED(hr) || !object) return LogDirectXError("HvInputImpl: Could not create DirectInput: ", hr);
    input_ = static_cast<IDirectInput8A*>(object);
    SetUpKeyboard();
    SetUpMouse();
    return true;
}

void HvInputImpl::SetUpKeyboard()
{
    IDirectInputDevice8A* device = nullptr;
    HRESULT hr = input_->CreateDevice(GUID_SysKeyboard, &device, nullptr);
    if (FAILED(hr) || !device) {
        LogDirectXError("HvInputImpl: Could not create Keyboard ", hr);
        return;
    }
    hr = device->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(hr)) {
        LogDirectXError("HvInputImpl: Could not set keyboard format: ", hr);
        device->Release();
        return;
    }
    // With foreground access the keyboard can be acquired only while the window is in front, and
    // is lost when it goes to the back. DISCL_NOWINKEY turns off the Windows key while the
    // keyboard is acquired.
    hr = device->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY);
    if (FAILED(hr)) LogDirectXError("HvInputImpl: Could not set keyboard coop level ", hr);
    hr = device->Acquire();
    // Not fatal: the device is still recorded, and its fresh record has previousValid false, so
    // the first Poll tries to acquire it again.
    if (FAILED(hr)) LogDirectXError("HvInputImpl: Could not acquire keyboard", hr);
    for (int32_t key = kFirstKeyboardKey; key <= kLastKeyboardKey; ++key) {
        DIPROPSTRING prop = {};
        prop.diph.dwSize = sizeof prop;
        prop.diph.dwHeaderSize = sizeof prop.diph;
        // In the c_dfDIKeyboard format each key is one byte at the offset of its scan code, so
        // with DIPH_BYOFFSET the scan code itself picks the key.
        prop.diph.dwObj = static_cast<DWORD>(keyToScan_[key]);
        prop.diph.dwHow = DIPH_BYOFFSET;
        hr = device->GetProperty(DIPROP_KEYNAME, &prop.diph);
        if (FAILED(hr)) {
            LogDirectXError("HvInputImpl: Could not find key name: ", hr);
            continue;
        }
        // To 8 bits: characters above 0xFF become '?'.
        int32_t i = 0;
        for (; i < kKeyNameSize - 1 && prop.wsz[i]; ++i)
            keyNames_[key][i] = prop.wsz[i] < 0x100 ? static_cast<char>(prop.wsz[i]) : '?';
        keyNames_[key][i] = '\0';
    }
    // The record takes over the reference from CreateDevice; ReleaseDevices gives it back.
    DeviceRecord& d = devices_[deviceCount_];
    d = DeviceRecord();
    d.kind = kKeyboard;
    d.device = device;
    d.name = "Keyboard";
    ++deviceCount_;
}

void HvInputImpl::SetUpMouse()
{
    IDirectInputDevice8A* device = nullptr;
    HRESULT hr = input_->CreateDevice(GUID_SysMouse, &device, nullptr);
    if (FAILED(hr) || !device) {
        LogDirectXError("HvInputImpl: Could not create mouse ", hr);
        return;
    }
    hr = device->SetDataFormat(&c_dfDIMouse2);
    if (FAILED(hr)) {
        LogLine("HvInputImpl: Could not set format on mouse");
        device->Release();
        return;
    }
    // Background access keeps the mouse acquired when the window is not in front, unlike the
    // keyboard.
    hr = device->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    if (FAILED(hr)) LogDirectXError("HvInputImpl: Could not set coop level on mouse ", hr);
    hr = device->Acquire();
    if (FAILED(hr)) LogDirectXError("HvInputImpl: Could not acquire mouse ", hr);
    DeviceRecord& d = devices_[deviceCount_];
    d = DeviceRecord();
    d.kind = kMouse;
    d.device = device;
    d.name = "Mouse";
    ++deviceCount_;
}

// Devices go before the DirectInput object that made them. Records, count and pointer are all
// reset, so a second call, such as the destructor's after an explicit one, finds nothing to
// release.
void HvInputImpl::ReleaseDevices()
{
    for (int32_t i = 0; i < deviceCount_; ++i) {
        DeviceRecord& d = devices_[i];
        if (d.device) {
            d.device->Unacquire();
            d.device->Release();
        }
        d = DeviceRecord();
    }
    deviceCount_ = 0;
    if (input_) input_->Release();
    input_ = nullptr;
}

// Appends one event, or answers false when the queue is full; both polls take that as the signal
// to stop scanning their device.
bool HvInputImpl::Queue(int32_t message, int32_t key, int32_t value, uint32_t flags, uint8_t raw, uint8_t alt)
{
    if (eventCount_ >= kQueueSize) return false;
    Event& e = queue_[eventCount_++];
    e.message = message;
    e.key = key;
    e.value = value;
    e.flags = flags;
    e.raw = raw;
    e.altSensitive = alt;
    return true;
}

bool HvInputImpl::Acquired(DeviceRecord& d)
{
    if (!d.device) {
        d.previousValid = false;
        return false;
    }
    // A valid previous state means the last read worked, so no new Acquire is needed. A failed
    // read clears the flag, which brings the next poll to the calls below.
    if (d.previousValid) return true;
    HRESULT hr = d.device->Acquire();
    // Retries only while the answer is DIERR_INPUTLOST, at most 16 times, so a device that stays
    // lost cannot hang the frame. Other errors wait for the next poll.
    for (int tries = 0; hr == DIERR_INPUTLOST && tries < 16; ++tries) hr = d.device->Acquire();
    return SUCCEEDED(hr);
}

void HvInputImpl::Poll()
{
    for (int32_t i = 0; i < deviceCount_; ++i) {
        DeviceRecord& d = devices_[i];
        if (d.kind == kKeyboard) PollKeyboard(d);
        else if (d.kind == kMouse) PollMouse(d);
    }
}

void HvInputImpl::PollKeyboard(DeviceRecord& d)
{
    if (!Acquired(d)) return;
    BYTE keys[256];
    if (FAILED(d.device->GetDeviceState(sizeof keys, keys))) {
        d.previousValid = false;
        return;
    }
    // Skipped on the first read after start-up or a loss: keys already held then become the
    // baseline instead of showing up as new presses.
    if (d.previousValid) {
        for (int32_t key = kFirstKeyboardKey; key <= kLastKeyboardKey; ++key) {
            const Binding& b = bindings_[key];
            const int32_t scan = keyToScan_[key];
            if (b.message == -1 || keys[scan] == d.keys[scan]) continue;
            const bool pressed = keys[scan] != 0;
            int32_t message = b.message;
            // The flags are tested in this order and the first one set decides. With
            // kFlagReleaseMessage both edges are sent, the release under releaseMessage unless
            // that is -1. With none of the three set, both edges go out under the same message and
            // the value tells them apart, 0 being a release.
            if (b.flags & kFlagReleaseMessage) {
                if (!pressed && b.releaseMessage != -1) message = b.releaseMessage;
            } else if (b.flags & kFlagReleasesOnly) {
                if (pressed) continue;
            } else if (b.flags & kFlagPressesOnly) {
                if (!pressed) continue;
            }
            if (!Queue(message, key, keys[scan], b.flags, 0, b.altSensitive)) break;
        }
    }
    // Stored even when the queue filled up, so changes dropped in this poll are not reported by
    // the next one.
    std::memcpy(d.keys, keys, sizeof keys);
    d.previousValid = true;
}

void HvInputImpl::PollMouse(DeviceRecord& d)
{
    if (!Acquired(d)) return;
    DIMOUSESTATE2 m;
    if (FAILED(d.device->GetDeviceState(sizeof m, &m))) {
        d.previousValid = false;
        return;
    }
    if (d.previousValid) {
        bool full = false;
        const Binding& bx = bindings_[kMouseX];
        const Binding& by = bindings_[kMouseY];
        // The axes are relative in this format: lX and lY hold the movement since the last read,
        // so they are tested against 0 and not against the previous state.
        if (bx.message != -1 && m.lX != 0) full = !Queue(bx.message, kMouseX, m.lX, bx.flags, 1, bx.altSensitive);
        if (!full && by.message != -1 && m.lY != 0)
            full = !Queue(by.message, kMouseY, m.lY, by.flags, 1, by.altSensitive);
        // A wheel has no held state, so one is made up from lZ. Readings of 120, 240 and 0 give a
        // press of kWheelForward, then its release and a new press, then a release. Two equal
        // readings in a row give no event.
        if (!full && m.lZ != d.mouse.lZ) {
            if (m.lZ == 0) {
                if (wheelHeld_ != 0) {
                    const Binding& b = bindings_[wheelHeld_];
                    if (b.message != -1) full = !Queue(b.message, wheelHeld_, 0, b.flags, 1, b.altSensitive);
                }
                wheelHeld_ = 0;
            } else {
                if (wheelHeld_ != 0) {
                    const Binding& b = bindings_[wheelHeld_];
                    if (b.message != -1) full = !Queue(b.message, wheelHeld_, 0, b.flags, 1, b.altSensitive);
                }
                wheelHeld_ = m.lZ > 0 ? kWheelForward : kWheelBackward;
                const Binding& b = bindings_[wheelHeld_];
                if (!full && b.message != -1) full = !Queue(b.message, wheelHeld_, 1, b.flags, 1, b.altSensitive);
            }
        }
        for (int32_t i = 0; i < 8 && !full; ++i) {
            const int32_t key = kMouseButton1 + i;
            const Binding& b = bindings_[key];
            if (b.message == -1 || m.rgbButtons[i] == d.mouse.rgbButtons[i]) continue;
            const bool pressed = m.rgbButtons[i] != 0;
            int32_t message = b.message;
            if (b.flags & kFlagReleaseMessage) {
                if (!pressed && b.releaseMessage != -1) message = b.releaseMessage;
            } else if (b.flags & kFlagReleasesOnly) {
                if (pressed) continue;
            }
            full = !Queue(message, key, m.rgbButtons[i], b.flags, 1, b.altSensitive);
        }
    }
    d.mouse = m;
    d.previousValid = true;
}

// Hands out the internal array, not a copy. The entries stay intact until the next Poll writes
// over them from the start, so they must be used before that.
void HvInputImpl::GetEvents(const Event*& events, int32_t& count)
{
    events = queue_;
    count = eventCount_;
    eventCount_ = 0;
}

void HvInputImpl::ClearBindings()
{
    // The flags and release message keep their old values; the polls test message first, and Bind
    // overwrites every field.
    for (Binding& b : bindings_) {
        b.message = -1;
        b.altSensitive = 0;
    }
}

bool HvInputImpl::Bind(int32_t key, int32_t message, uint32_t flags, int32_t releaseMessage)
{
    if (key < 0 || key >= kKeyCount) return false;
    Binding& b = bindings_[key];
    const bool wasBound = b.message != -1;
    b.message = message;
    b.releaseMessage = releaseMessage;
    b.flags = flags;
    b.altSensitive = (key == kKeyTab || key == kKeyF4) ? 1 : 0;
    return wasBound;
}

// Takes window client coordinates, while the system call wants screen coordinates; GetCursorPos
// converts the other way.
void HvInputImpl::SetCursorPos(int32_t x, int32_t y)
{
    POINT p;
    p.x = x;
    p.y = y;
    ClientToScreen(window_, &p);
    lastCursor_ = p;
    ::SetCursorPos(p.x, p.y);
}

void HvInputImpl::GetCursorPos(int32_t& x, int32_t& y)
{
    POINT p;
    ::GetCursorPos(&p);
    ScreenToClient(window_, &p);
    x = p.x;
    y = p.y;
}

// Answers from the state stored by the last poll, not from the live keyboard, and false while
// there is no valid state.
bool HvInputImpl::IsAltDown() const
{
    for (int32_t i = 0; i < deviceCount_; ++i) {
        const DeviceRecord& d = devices_[i];
        if (d.kind != kKeyboard || !d.previousValid) continue;
        return d.keys[keyToScan_[kKeyLeftAlt]] != 0 || d.keys[keyToScan_[kKeyRightAlt]] != 0;
    }
    return false;
}

// Keyboard keys win over mouse buttons, and those over the wheel. With nothing pressed the result
// is 0, the resting value of wheelHeld_. Movement is never reported.
int32_t HvInputImpl::GetFirstPressedKey() const
{
    const DeviceRecord* keyboard = nullptr;
    const DeviceRecord* mouse = nullptr;
    for (int32_t i = 0; i < deviceCount_; ++i) {
        if (devices_[i].kind == kKeyboard && devices_[i].previousValid) keyboard = &devices_[i];
        if (devices_[i].kind == kMouse && devices_[i].previousValid) mouse = &devices_[i];
    }
    if (keyboard)
        for (int32_t key = kFirstKeyboardKey; key <= kLastKeyboardKey; ++key)
            if (keyboard->keys[keyToScan_[key]]) return key;
    if (mouse)
        for (int32_t i = 0; i < 8; ++i)
            if (mouse->mouse.rgbButtons[i]) return kMouseButton1 + i;
    return wheelHeld_;
}

const char* HvInputImpl::GetKeyName(int32_t key) const
{
    if (key < 0 || key >= kKeyCount) return "";
    return keyNames_[key];
}
