// HvConsole: the developer console's engine side.
//
// A registry of named commands, typed variables, variable types and aliases; a
// line interpreter; a printf-style output kept as a scroll-back of lines; and
// the execution of console script files (".cfg").
//
// Registration: HvConsoleCmd and HvConsoleVar are static registration objects
// that subsystems define next to their code. Each constructor appends itself to
// the console's pending list of its kind (creating the one console on first
// use, through a function-local pointer, so static-initialisation order does
// not matter). Merge(console) enters the pending records into the program-wide
// name maps (lower-case keys); a name is found by ExecuteLine only after a
// Merge. At most 256 records of each kind and 256 aliases exist; more are
// refused. A record that is destroyed leaves the maps and the pending list.
//
// Lines: ExecuteLine(restricted, line) interprets the text as it stands;
// ExecuteLine(restricted, format, args...) formats first. A line keeps at most
// 79 characters and 32 tokens; blanks separate tokens, double quotes group,
// a backquote stands for a double quote, ";" runs the rest as another line and
// "//" starts a comment. Lines typed, read from a file or held by an alias are
// never used as a format. Alias and Exec nesting stops at 16 levels, and one
// line runs at most 4096 commands in all (aliases and Exec files it reaches
// included): an alias that fans out ("alias a a;a") stops with a message
// instead of running for minutes.
//
// Output: Printf formats at most 2047 characters; each output line becomes a
// scroll-back entry, newest at index 0, running to the end of the text. The
// scroll-back keeps the newest 512 entries.
//
// The console lives from its first use until DestroyInstance (the game
// manager's destructor). Main thread only.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvMap.h"
#include "foundation/HvString.h"

#include <cstdarg>
#include <cstdint>

class HvConsole;
struct HvConsoleVar;

// Commands: (null, argc, tokens). Types: (the variable, argc, tokens). Token 0
// is the name itself.
using HvConsoleHandler = void (*)(void* context, int argc, char** argv);

// A command or a variable type.
struct HvConsoleCmd {
    HvConsoleCmd(const char* name, HvConsoleHandler handler, uint32_t flags = 0, bool isType = false);
    ~HvConsoleCmd();
    HvConsoleCmd(const HvConsoleCmd&) = delete;
    HvConsoleCmd& operator=(const HvConsoleCmd&) = delete;

    const char* name;
    HvConsoleHandler handler;
    uint32_t flags;
    bool isType;
};

struct HvConsoleVar {
    // value points to an f32 ("float"), an i32 ("int"), a u8 ("bool") or an
    // HvString ("HvConsoleString"), owned by the registering code.
    HvConsoleVar(const char* name, void* value, const char* typeName, uint32_t flags = 0);
    ~HvConsoleVar();
    HvConsoleVar(const HvConsoleVar&) = delete;
    HvConsoleVar& operator=(const HvConsoleVar&) = delete;

    const char* name;
    const char* typeName;
    void* value;
    uint32_t flags;
    HvConsoleCmd* type; // looked up by type name on first use
};

class HvConsole {
public:
    static constexpr int kMaxRecords = 256;
    static constexpr int kMaxAliases = 256;
    static constexpr int kMaxTokens = 32;
    static constexpr int kLineSize = 80;
    static constexpr int kFileLineSize = 512;
    static constexpr int kPrintfSize = 2048;
    static constexpr int kMaxScrollback = 512;
    static constexpr int kMaxNesting = 16;
    static constexpr int kMaxLineCommands = 4096;

    // The one console, created on first use.
    static HvConsole* GetInstance();
    // Destroys the console and clears the pointer; the name maps stay.
    static void DestroyInstance();

    // Enters source's pending variables, commands and types into the maps.
    void Merge(HvConsole* source);

    // Interprets line as it stands; false when it holds no token.
    bool ExecuteLine(bool restricted, const char* line);
    // The command budget of one line (aliases and chains included):
    // kMaxLineCommands unless set lower; a limit outside 1 to
    // kMaxLineCommands restores it. The fuzz target lowers it so that one
    // input's work stays small.
    void SetLineCommandLimit(int limit);
    int GetLineCommandLimit() const { return lineCommandLimit_; }
    // Formats (printf rules), then interprets: only with arguments after the
    // format, so a lone text is never taken as a format.
    template <class... Args>
        requires(sizeof...(Args) > 0)
    bool ExecuteLine(bool restricted, const char* format, Args... args)
    {
        return ExecuteFormatted(restricted, format, args...);
    }
    [[gnu::format(printf, 3, 4)]] bool ExecuteFormatted(bool restricted, const char* format, ...);
    bool ExecFile(const char* fileName);

    [[gnu::format(printf, 2, 3)]] void Printf(const char* format, ...);
    // Entry index (0 = newest), or null outside 0..count-1.
    const char* GetScrollbackLine(int index) const;
    int GetScrollbackCount() const { return scrollback_.Count(); }
    void ClearScrollback() { scrollback_.SetCapacity(0); }
    void EnableScrollback() { scrollbackEnabled_ = 1; }
    void DisableScrollback() { scrollbackEnabled_ = 0; }
    bool IsScrollbackEnabled() const { return scrollbackEnabled_ != 0; }

    // Restricted lines may not reach records whose flags share a bit with this.
    void SetRestrictionMask(uint32_t mask) { restrictionMask_ = mask; }
    uint32_t GetRestrictionMask() const { return restrictionMask_; }

    HvConsoleCmd* FindType(const char* typeName) const;
    HvConsoleCmd* FindCommand(const char* name) const;
    HvConsoleVar* FindVariable(const char* name) const;
    // The alias's text, or null.
    const HvString* FindAlias(const char* name) const;

    // Used by the built-in commands.
    bool CurrentLineRestricted() const { return currentRestricted_; }
    bool SetAlias(const char* name, const char* text);
    void ListVariables(const char* prefix);
    void ListCommands(const char* prefix, bool types);
    // The merged commands' names as registered, in name order (the
    // lower-case keys').
    void CollectCommandNames(HvArray<HvString>& names) const;

    // Registration (called by the record constructors and destructors).
    bool AddPending(HvConsoleCmd* cmd);
    bool AddPending(HvConsoleVar* var);
    void Forget(const void* record);

private:
    HvConsole();
    ~HvConsole() = default;

    struct PendingRecord {
        HvString name;
        void* record = nullptr;
    };

    bool Interpret(bool restricted, const char* line);
    bool InterpretCounted(bool restricted, const char* line);
    void AddScrollback(const char* text);
    static void ForgetIn(HvArray<PendingRecord>& list, const void* record);

    HvArray<PendingRecord> pendingVariables_{0};
    HvArray<PendingRecord> pendingCommands_{0};
    HvArray<PendingRecord> pendingTypes_{0};
    uint8_t scrollbackEnabled_ = 1;
    HvArray<HvString> scrollback_{1};
    uint32_t restrictionMask_ = 0;
    int nesting_ = 0;
    int interpretDepth_ = 0;  // Interpret calls under way; 0 between lines
    int lineCommands_ = 0;    // commands run by the current outermost line
    int lineCommandLimit_ = kMaxLineCommands;
    bool lineStopped_ = false; // the current line ran out of its budget
    bool currentRestricted_ = false;
};
