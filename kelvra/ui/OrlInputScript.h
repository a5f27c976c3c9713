// OrlInputScript: a file of scripted key presses and mouse moves that the
// input manager replays into the keyboard and mouse, so a headless game (the
// two-process test's client, for one) drives its player's soldier without a
// person at the keys.
//
// Decisions (the one place they are made):
// - The game takes the file from the environment variable
//   KELVRA_INPUT_SCRIPT, not from its command line, whose switches are the
//   game's own; without the variable nothing changes and the host keyboard
//   and mouse are read. With a file that reads, the scripted devices replace
//   the host's for the whole run (dinput::ScriptedInput).
// - Times are play ticks: the frames the game has spent in the state of play
//   (level 3 of the state = 6), counted from 0 at the first such frame of the
//   run, so a step means the same moment of the mission however long the
//   menus, the lobby and the load took.
// - One step a line: "<tick> <key name> down|up" (names as the keyboard
//   reports them: "W", "LSHIFT", "SPACE") or "<tick> mouse <dx> <dy>";
//   blank lines and lines beginning with '#' are skipped. Steps of one tick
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

class OrlInputScript {
public:
    static constexpr const char* kEnvironmentVariable = "KELVRA_INPUT_SCRIPT";
    static constexpr size_t kMaxFileBytes = 1u << 20;

    struct Step {
        int32_t tick = 0;
        bool mouse = false;
        uint8_t key = 0;  // DIK code (keys)
        bool down = false;
        int32_t dx = 0, dy = 0; // movement (mouse)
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

    // One frame: in the state of play, applies the steps due at this tick
    // and counts it.
    void Tick(bool playing);

    bool IsActive() const { return active_; }
    int32_t GetTick() const { return tick_; }
    const std::vector<Step>& GetSteps() const { return steps_; }

private:
    void Apply(const Step& step) const;

    std::vector<Step> steps_;
    size_t next_ = 0;
    int32_t tick_ = 0;
    bool active_ = false;
};
