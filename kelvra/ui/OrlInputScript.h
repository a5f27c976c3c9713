// OrlInputScript: a file of scripted key presses, mouse moves and front-end
// steps that the input manager replays, so a headless game (the two-process
// test's client, the front-end run) is played without a person at the keys.
//
// Decisions (the one place they are made):
// - The game takes the file from the environment variable
//   KELVRA_INPUT_SCRIPT, not from its command line, whose switches are the
//   game's own; without the variable nothing changes and the host keyboard
//   and mouse are read. With a file that reads, the scripted devices replace
//   the host's for the whole run (dinput::ScriptedInput).
// - Play steps are timed in play ticks: the frames the game has spent in the
//   state of play (level 3 of the state = 6), counted from 0 at the first
//   such frame of the run, so a step means the same moment of the mission
//   however long the menus, the lobby and the load took:
//   "<tick> <key name> down|up" (names as the keyboard reports them: "W",
//   "LSHIFT", "SPACE") or "<tick> mouse <dx> <dy>".
// - Front-end steps are timed in script frames: the frames from the start of
//   the run, less those a wait step held (so a step after "wait MAIN" means
//   the same frame of the menu however long the start took):
//   "<frame> click <screen>/<child>/...": the pointer goes to the centre of
//     the named, shown component (the screen itself when only its name is
//     given) and the left button goes down for one frame, through the mouse
//     device and the menu bindings, as a person's click;
//   "<frame> type <text>": each character of the rest of the line (after one
//     blank) is posted to the game window as WM_CHAR, which the window
//     procedure hands to OrlUIMgr::HandleWindowMessage, as typing does;
//   "<frame> key <key name>": the key goes down for one frame on the
//     keyboard device, and the game window gets its WM_KEYDOWN and WM_KEYUP
//     (the virtual key), as from a keyboard;
//   "<frame> shot": the display's screenshot request (game message 111) is
//     queued with the game's queued messages instead of handled at once, so
//     it catches the first frame drawn once they have run, even one drawn
//     inside their handling (the loading screen's first frame, drawn as a
//     mission load begins, which the screenshot key's request would miss);
//   "<frame> wait <screen>": the script frames stop until that screen is
//     the top one shown and its slide-in is over (what a person sees in
//     front, standing still); "<frame> wait phase <3-7>": until the game
//     state's phase (its top byte) is that one. A wait has no time limit of its own: the runner's
//     time-out ends a run that sticks, and the log says what it waits for.
//   A click or key is held for one frame; a key may be held during a click
//   (the keyboard is read before the mouse, so a key and a click let go on
//   one frame reach the game in that order); a second click or key due while
//   one is held runs on the frame of the release, and so do the steps after
//   it. A click on a component that is missing, hidden
//   or disabled is logged ("cannot click") and skipped.
// - Blank lines and lines beginning with '#' are skipped. Steps of one time
//   apply in file order; the file need not be sorted.
// - A file with any line that does not read is refused whole, with one log
//   line naming the file and the line; nothing of it is replayed. A file
//   over 1 MiB is refused as well.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HvComponent;
class HvRootContainer;

class OrlInputScript {
public:
    static constexpr const char* kEnvironmentVariable = "KELVRA_INPUT_SCRIPT";
    // Set (to anything), the game logs the places of the front screen's
    // components whenever they change: a person test reads from them where
    // to point, rather than guessing pixels.
    static constexpr const char* kLayoutVariable = "KELVRA_LOG_LAYOUT";
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kMaxPathPart = 64;

    enum class Action : uint8_t { kKey, kMouse, kClick, kType, kPress, kShot, kWaitScreen, kWaitPhase };

    struct Step {
        int32_t tick = 0;  // play tick (kKey, kMouse) or script frame (the rest)
        Action action = Action::kKey;
        bool mouse = false;
        uint8_t key = 0;  // DIK code (kKey, kPress)
        bool down = false;
        int32_t dx = 0, dy = 0; // movement (kMouse)
        uint8_t phase = 0;      // kWaitPhase
        std::string text;       // typed text (kType), screen name (kWaitScreen)
        std::vector<std::string> path; // kClick: the screen, then its children
    };

    // What the front-end steps act on. The game's (the default) is the UI
    // manager's root, the state manager's phase, the input manager's cursor
    // and the game window; tests put their own in.
    class Target {
    public:
        virtual ~Target() = default;
        virtual HvRootContainer* Root() = 0;
        virtual uint8_t Phase() = 0;
        virtual void SetCursor(int32_t x, int32_t y) = 0;
        virtual void PostToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
        virtual void QueueScreenShot() = 0;
    };

    // Reads the steps of a script's text; false with the reason ("line N:
    // ...") when a line does not read, and then no step is kept.
    bool Parse(std::string_view text, std::string& error);
    // Reads the file and installs the scripted devices; a file that cannot be
    // read or parsed is logged ("OrlInputScript: ...") and nothing changes.
    bool LoadFile(const std::string& path);
    // LoadFile of the file the environment variable names; false, silently,
    // without the variable.
    bool LoadFromEnvironment();
    // Null puts the game's target back.
    void SetTarget(Target* target) { target_ = target; }

    // The "OrlLayout:" lines of the front screen when its shown components
    // or their places differ from the last lines logged: "PATH X,Y WxH" in
    // back-buffer pixels, one a component, the screen's name first; "in
    // play" once when the state of play begins.
    // namesOnly: only when another screen has come to the front.
    void LogLayout(bool namesOnly = false);

    // One frame: the front-end steps due at this script frame, then, in the
    // state of play, the play steps due at this tick.
    void Tick(bool playing);

    bool IsActive() const { return active_; }
    int32_t GetTick() const { return tick_; }
    int32_t GetFrame() const { return frame_; }
    bool IsWaiting() const { return waiting_; }
    const std::vector<Step>& GetSteps() const { return steps_; }
    const std::vector<Step>& GetFrontEndSteps() const { return frontEnd_; }

    // The component a click path names ("MAIN/TRAINING"), or null.
    static HvComponent* FindPath(HvRootContainer* root, const std::vector<std::string>& path);

private:
    void Apply(const Step& step) const;
    void TickFrontEnd();
    bool Reached(const Step& wait);
    void Click(const Step& step);
    Target& GetTarget();

    bool logLayout_ = false;
    bool layoutInPlay_ = false;
    std::string layout_;

    std::vector<Step> steps_;
    std::vector<Step> frontEnd_;
    size_t next_ = 0;
    size_t nextFrontEnd_ = 0;
    int32_t tick_ = 0;
    int32_t frame_ = 0;
    bool active_ = false;
    bool waiting_ = false;
    // A click or key held down this frame, let go at the next.
    bool holdingButton_ = false;
    uint8_t heldKey_ = 0;
    int32_t heldX_ = 0, heldY_ = 0;
    Target* target_ = nullptr;
};
