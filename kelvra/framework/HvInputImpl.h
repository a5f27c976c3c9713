// HvInputImpl: the input device layer over DirectInput 8.
//
// It opens the keyboard and the mouse, polls them once a frame and turns each
// change of a bound key, button, wheel or axis into an input event in a queue
// of 64 (more in one frame are dropped, and that device's scan stops). Key
// codes are one space of 190 for all devices (KeyCode constants below); the
// keyboard's codes 63 to 189 stand for DirectInput scan codes through two
// tables built by Initialize. Each key code has one binding record: the game
// message id (-1 unbound), a release message, the event flags, and the
// alt-sensitive mark for Tab and F4.
// Device set-up failures are logged and leave that device out; a lost device
// is re-acquired by the next poll. One instance (GetInstance), main thread only.
#pragma once

#include <cstdint>

#include "dinput/DInput.h"
#include "foundation/HvString.h"

class HvInputImpl {
public:
    static constexpr int32_t kKeyCount = 190;
    static constexpr int32_t kQueueSize = 64;
    static constexpr int32_t kMaxDevices = 16;
    static constexpr int32_t kKeyNameSize = 260;
    static constexpr int32_t kFirstKeyboardKey = 63;
    static constexpr int32_t kLastKeyboardKey = 189;
    static constexpr int32_t kMouseX = 50;
    static constexpr int32_t kMouseY = 51;
    static constexpr int32_t kWheelForward = 52;
    static constexpr int32_t kWheelBackward = 53;
    static constexpr int32_t kMouseButton1 = 54;
    static constexpr int32_t kKeyTab = 77;
    static constexpr int32_t kKeyF4 = 124;
    static constexpr int32_t kKeyLeftAlt = 118;
    static constexpr int32_t kKeyRightAlt = 178;

    static constexpr uint32_t kFlagRelative = 0x01;
    static constexpr uint32_t kFlagScaled = 0x02;
    static constexpr uint32_t kFlagByWidth = 0x04;
    static constexpr uint32_t kFlagReplaceValue = 0x08;
    static constexpr uint32_t kFlagReleaseMessage = 0x20;
    static constexpr uint32_t kFlagReleasesOnly = 0x40;
    static constexpr uint32_t kFlagPressesOnly = 0x80;

    enum DeviceKind : int32_t { kNone = -1, kKeyboard = 0, kMouse = 1, kJoystick = 2 };

    struct Binding {
        int32_t message = -1;
        int32_t releaseMessage = -1;
        uint32_t flags = 0;
        uint8_t altSensitive = 0;
    };

    struct Event {
        int32_t message = 0;
        int32_t key = 0;
        int32_t value = 0;
        uint32_t flags = 0;
        uint8_t raw = 0;
        uint8_t altSensitive = 0;
    };

    struct DeviceRecord {
        DeviceKind kind = kNone;
        IDirectInputDevice8A* device = nullptr;
        HvString name;
        bool previousValid = false;
        BYTE keys[256] = {};
        DIMOUSESTATE2 mouse;
    };

    static HvInputImpl* GetInstance();

    HvInputImpl();
    virtual ~HvInputImpl();
    HvInputImpl(const HvInputImpl&) = delete;
    HvInputImpl& operator=(const HvInputImpl&) = delete;

    // False when DirectInput cannot be made; a device that cannot be set up is
    // logged and left out.
    virtual bool Initialize(HWND window);
    virtual void ReleaseDevices();
    virtual void Poll();
    // Hands out the queue and empties it.
    virtual void GetEvents(const Event*& events, int32_t& count);
    virtual void ClearBindings();
    // Whether the key was bound before; false (nothing changed) for a key code
    // outside 0 to 189.
    virtual bool Bind(int32_t key, int32_t message, uint32_t flags, int32_t releaseMessage);
    virtual void SetCursorPos(int32_t x, int32_t y);
    virtual void GetCursorPos(int32_t& x, int32_t& y);
    virtual bool IsAltDown() const;
    virtual int32_t GetFirstPressedKey() const;
    // The key's name; empty for a key without one or outside 0 to 189.
    virtual const char* GetKeyName(int32_t key) const;

    const Binding& GetBinding(int32_t key) const { return bindings_[key >= 0 && key < kKeyCount ? key : 0]; }
    int32_t GetDeviceCount() const { return deviceCount_; }
    const DeviceRecord& GetDevice(int32_t i) const { return devices_[i]; }
    int32_t GetEventCount() const { return eventCount_; }
    // Scan code of a key code and back; 0 / -1 when there is none.
    int32_t ScanCodeOf(int32_t key) const { return key >= 0 && key < kKeyCount ? keyToScan_[key] : 0; }
    int32_t KeyCodeOf(int32_t scan) const { return scan >= 0 && scan < 256 ? scanToKey_[scan] : -1; }
    static void BuildScanTables(int32_t keyToScan[kKeyCount], int32_t scanToKey[256]);

private:
    bool Queue(int32_t message, int32_t key, int32_t value, uint32_t flags, uint8_t raw, uint8_t alt);
    bool Acquired(DeviceRecord& d);
    void PollKeyboard(DeviceRecord& d);
    void PollMouse(DeviceRecord& d);
    void SetUpKeyboard();
    void SetUpMouse();

    HWND window_ = nullptr;
    IDirectInput8A* input_ = nullptr;
    DeviceRecord devices_[kMaxDevices];
    int32_t deviceCount_ = 0;
    int32_t keyToScan_[kKeyCount] = {};
    int32_t scanToKey_[256] = {};
    Binding bindings_[kKeyCount];
    char keyNames_[kKeyCount][kKeyNameSize] = {};
    Event queue_[kQueueSize];
    int32_t eventCount_ = 0;
    int32_t wheelHeld_ = 0;
    POINT lastCursor_;
};
