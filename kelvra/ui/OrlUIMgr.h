// OrlUIMgr: the game's user-interface manager (manager id 32, "UI") over the
// engine's HvUIMgr. Created by the game manager with the game managers and
// initialised after the data manager.
//
// Initialize, in order: the program's string manager (made here when the
// game has none) is initialised (a failure stops start-up); "strings.res"
// through the data-file search, then every "strings.txt" of the shell folder
// (data folder, then the active mods) on top; the engine base (display,
// effects, font, sound, UI data managers; a failure stops start-up); "font.res";
// the root container is made and initialised (a failure stops start-up);
// "orl.res" (only the colour tables and settings for the tool "Vask",
// compared exactly); the surfaces' drawer is installed with the folder of
// "orl.res" as texture folder; the front end opens on "MAIN". A missing file
// is one "ERROR: could not load <name>" log line and no failure.
//
// Update is the game's drawing step, once a frame (the game manager runs it
// after the simulation's tick): the display begins the frame (which begins
// the device's scene and clears it), the UI manager's children are updated
// (display, effects, sound, UI data), then the scene: the simulation draws
// its view while a mission is being played with its map loaded, or at its
// end; otherwise the interface camera is applied. The display ends the frame
// (and presents it). Between the scene and the end: the UI tree, the text
// queued this frame and the mouse cursor (while the options' UseMouseInput
// and the cursor-shown flag are on; never under state flag 0x20, nor while
// the mouse looks around in a mission being played). Nothing
// at all while drawing is off (message 170); 191 draws an extra frame.
// Headless it draws on whatever device the display made
// (the recording device, or the offscreen OpenGL one). Without a device it
// only updates the children.
//
// Mouse look: the game bindings post the mouse's movement as 196 (x) and
// 197 (y) naming the controlled object; the UI manager turns them into the
// soldier's turn (7) and look up and down (8), and the analog movement 209
// and 210 into the forward (9) and sideways (10) moves, while mouse input is
// on (message 172; on after construction). Each message it posts goes to the
// local player at once.
#pragma once

#include <cstdint>
#include <memory>

#include "data/IOrlUIMgr.h"
#include "ui/HvUIMgr.h"
#include "ui/components/HvUISurface.h"

class HvCamera;
class HvGameMessage;
class HvMediaPlayer;
class HvStrMgr;
class OrlRootContainer;

class OrlUIMgr : public HvUIMgr, public IOrlUIMgr {
public:
    static constexpr uint16_t kTypeId = 32;
    static constexpr uint16_t kMsgTurn = 7;
    static constexpr uint16_t kMsgPitch = 8;
    static constexpr uint16_t kMsgMoveForward = 9;
    static constexpr uint16_t kMsgMoveSide = 10;
    static constexpr uint16_t kMsgMouseX = 196;
    static constexpr uint16_t kMsgMouseY = 197;
    static constexpr uint16_t kMsgAnalogForward = 209;
    static constexpr uint16_t kMsgAnalogSide = 210;
    static constexpr uint16_t kMsgMouseInput = 172;
    static constexpr uint16_t kMsgDrawing = 170;
    static constexpr uint16_t kMsgDrawNow = 191;
    // An HvUIStr console line, run unless the state's kind is 2 or 3.
    static constexpr uint16_t kMsgConsoleLine = 175;
    static constexpr uint32_t kStateNoCursor = 0x20;
    static constexpr float kCursorPixels = 32.0f;

    static OrlUIMgr* GetInstance();
    static OrlUIMgr* Existing() { return s_instance; }

    ~OrlUIMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "UI"; }

    using HvUIMgr::Initialize;
    int32_t Initialize(const char* title, HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                       bool tool) override;
    // Drops the texts taken from text files and loads every "strings.txt"
    // of the shell folder in the search's order.
    void LoadModStrings();
    // The data manager's requests after a reload (published from Initialize
    // until the manager goes): the keyed texts read again, and the screens'
    // surfaces made again, so that they show the new texts.
    void ReloadKeyTexts() override { LoadModStrings(); }
    void ReloadUIData() override;
    // Makes the cursor quad (texture "arrow.hvb").
    void CreateCursor();
    // Places the 32 x 32 pixel cursor with its top-left corner at the mouse
    // position and draws it; nothing under state flag 0x20 or without a
    // device.
    void DrawCursor(HvCamera* camera);
    // Sets the quad's corners, in screen fractions of a device of width x
    // height pixels, for the mouse at pixel (x, y).
    // Whether the mouse turns the soldier rather than moving the cursor: a
    // mission being played while the input manager recentres the mouse.
    static bool MouseLooksAround();
    static void PlaceCursor(HvUISurface& quad, int32_t x, int32_t y, int32_t width, int32_t height);
    bool IsCursorShown() const { return cursorShown_ != 0; }
    bool SetCursorShown(bool on)
    {
        cursorShown_ = on ? 1 : 0;
        return on;
    }
    bool IsDrawingOn() const { return drawing_ != 0; }
    // A new, closed video player for a screen (none when memory runs out);
    // the screen gives it back to DestroyMediaPlayer, which deletes it
    // (nothing for none).
    HvMediaPlayer* CreateMediaPlayer();
    void DestroyMediaPlayer(HvMediaPlayer* player);
    OrlRootContainer* GetRootContainer() const { return root_.get(); }
    const HvUISurface* GetCursorMesh() const { return cursor_.get(); }
    HvWString GetTextByKey(const HvString& key) override;
    HvWString GetText(uint32_t textId) override;

    bool HandleWindowMessage(uintptr_t a, uintptr_t b, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) override;
    int32_t RegisterHandlers() override;
    void Shutdown() override;
    void Update() override;

    // Messages 196, 197, 209, 210 and 172.
    void HandleGameMessage(HvGameMessage* message) override;

    // The turn in radians for a mouse movement of delta pixels while the
    // object with that id looks through its field of view: a zoomed view
    // turns more slowly.
    static float MouseDeltaToAngle(int32_t delta, int32_t objectId);
    // The speed class of an analog movement: 2 fast, 1 normal, 3 shuffle,
    // 0 none, by the options' thresholds (each test strict).
    static int32_t ClassifyMouseDelta(int32_t delta);

    bool IsMouseInputOn() const { return mouseInput_ != 0; }

private:
    OrlUIMgr();
    void UnregisterOwnHandlers();

    static inline OrlUIMgr* s_instance = nullptr;
    HvColor colours_[3];
    uint8_t cursorShown_ = 1;
    uint8_t drawing_ = 1;
    uint8_t mouseInput_ = 1;
    std::unique_ptr<OrlRootContainer> root_;
    HvStrMgr* strings_ = nullptr;
    bool ownsStrings_ = false;
    std::unique_ptr<HvUISurface> cursor_;
    bool drawerInstalled_ = false;
};
