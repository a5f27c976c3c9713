/*
 * Runs text lines against named variables, commands and aliases kept in program-wide maps under
 * lower-case keys. Records queue themselves on the console instance while they are constructed,
 * and Merge moves a queue into the maps, so no line finds a record before that. Interpret manages
 * the command budget of a line; InterpretCounted cuts the text into tokens and looks the first one
 * up as a variable, then a command, then an alias. A variable is served by the handler of its type
 * record, which receives the variable as context, while a command's handler receives null.
 * Handlers answer through Printf, which fills the scrollback, newest entry first.
 */
#include "foundation/HvConsole.h"

#include "core/PathMapper.h"
#include "core/Text.h"
#include "foundation/HvLog.h"

#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Program-wide maps, built on first use.
HvMap<HvString, HvConsoleVar*>& Variables()
{
    // Local to the function because records in other source files may be constructed before this
    // file's own statics.
    static HvMap<HvString, HvConsoleVar*> map;
    return map;
}
HvMap<HvString, HvConsoleCmd*>& Commands()
{
    static HvMap<HvString, HvConsoleCmd*> map;
    return map;
}
HvMap<HvString, HvConsoleCmd*>& Types()
{
    static HvMap<HvString, HvConsoleCmd*> map;
    return map;
}
HvMap<HvString, HvString>& Aliases()
{
    static HvMap<HvString, HvString> map;
    return map;
}

// Every record constructor builds the maps first, so they outlive every
// static record (statics are destroyed in the reverse order of completion).
void BuildMaps()
{
    Variables();
    Commands();
    Types();
    Aliases();
}

// Gives access to the pointer without creating a console, which GetInstance would do; the record
// destructors depend on that difference.
HvConsole*& InstancePointer()
{
    static HvConsole* console = nullptr;
    return console;
}

// Builds the key form used by all four maps; a null text becomes the empty key.
HvString Lower(const char* text)
{
    HvString s(text ? text : "");
    s.ToLower();
    return s;
}

bool EqualsNoCase(const char* a, const char* b)
{
    // Stops at the first terminator, so the final comparison is what tells "on" from "one". Only A
    // to Z are folded, independent of the locale.
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its own terminator, before anything behind it is
    // read. An empty prefix matches every text.
    for (; *prefix; ++text, ++prefix) {
        char x = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text + 32) : *text;
        char y = *prefix >= 'A' && *prefix <= 'Z' ? static_cast<char>(*prefix + 32) : *prefix;
        if (x != y)
            return false;
    }
    return true;
}

// Tokens first..argc-1 joined by single blanks, cut at size - 1 characters.
void JoinTokens(char* out, size_t size, int first, int argc, char** argv)
{
    // Needs size of at least 1; n + 1 < size keeps the last place free for the terminator. With
    // first equal to argc the result is the empty string.
    size_t n = 0;
    out[0] = 0;
    for (int i = first; i < argc; ++i) {
        if (i > first && n + 1 < size)
            out[n++] = ' ';
        for (const char* p = argv[i]; *p && n + 1 < size; ++p)
            out[n++] = *p;
    }
    out[n] = 0;
}

void LogLine(const char* text) { HvLog::Line(text); }

HvConsole* Console()
{
    return HvConsole::GetInstance();
}

// ---- the four variable types --------------------------------------------

void MissingOperand(const HvConsoleVar* var, const char* op)
{
    Console()->Printf(" %s %s: missing value\n", var->name, op);
}

// A number outside the float range becomes an infinity instead of an undefined
// conversion.
float ToFloat(double d)
{
    // Infinity and NaN skip this branch and convert directly. For example 1e39 becomes +infinity
    // and -1e39 becomes -infinity.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(d > 0 ? 1 : -1));
    return static_cast<float>(d);
}

// The context must be a variable whose value points to a float. An operator counts only as a token
// of its own: "x += 2" adds, while in "x +=2" the whole token "+=2" goes to ParseDouble.
void FloatType(void* context, int argc, char** argv)
{
    auto* var = static_cast<HvConsoleVar*>(context);
    float& value = *static_cast<float*>(var->value);
    if (argc < 2) {
        Console()->Printf(" %s = %s\n", var->name, core::FormatFixed(value, 0, 4).c_str());
        return;
    }
    const char* op = argv[1];
    bool isOp = !std::strcmp(op, "=") || !std::strcmp(op, "+=") || !std::strcmp(op, "-=") ||
                !std::strcmp(op, "*=") || !std::strcmp(op, "/=");
    if (!isOp) {
        value = ToFloat(core::ParseDouble(op));
        return;
    }
    if (argc < 3) {
        MissingOperand(var, op);
        return;
    }
    float operand = ToFloat(core::ParseDouble(argv[2]));
    // The first character is enough here, because isOp has already compared the whole token.
    switch (op[0]) {
    case '=': value = operand; break;
    case '+': value += operand; break;
    case '-': value -= operand; break;
    case '*': value *= operand; break;
    case '/':
        if (operand == 0.0f) {
            Console()->Printf(" %s /= 0: division by zero refused\n", var->name);
            return;
        }
        value /= operand;
        break;
    }
}

void IntType(void* context, int argc, char** argv)
{
    auto* var = static_cast<HvConsoleVar*>(context);
    int32_t& value = *static_cast<int32_t*>(var->value);
    if (argc < 2) {
        Console()->Printf(" %s = %d\n", var->name, value);
        return;
    }
    static const char* const kOps[] = {"=", "+=", "-=", "*=", "/=", "&=", "|=", "^=", "%="};
    const char* op = argv[1];
    const char* matched = nullptr;
    for (const char* candidate : kOps)
        if (!std::strcmp(op, candidate))
            matched = candidate;
    // Without an operator the token is itself the new value: on, off and tog in any letter case,
    // otherwise a number.
    if (!matched) {
        if (EqualsNoCase(op, "on"))
            value = 1;
        else if (EqualsNoCase(op, "off"))
            value = 0;
        else if (EqualsNoCase(op, "tog"))
            value = value == 0 ? 1 : 0;
        else
            value = core::ParseInt(op);
        return;
    }
    if (argc < 3) {
        MissingOperand(var, op);
        return;
    }
    // 64-bit arithmetic, kept to 32 bits: overflow wraps instead of being undefined.
    int64_t a = value;
    int64_t b = core::ParseInt(argv[2]);
    int64_t r = a;
    switch (matched[0]) {
    case '=': r = b; break;
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '*': r = a * b; break;
    case '&': r = a & b; break;
    case '|': r = a | b; break;
    case '^': r = a ^ b; break;
    case '/':
    case '%':
        if (b == 0) {
            Console()->Printf(" %s %s 0: division by zero refused\n", var->name, matched);
            return;
        }
        // Division truncates toward zero and the remainder takes the sign of the old value: -7 /=
        // 2 gives -3, and -7 %= 2 gives -1.
        r = matched[0] == '/' ? a / b : a % b;
        break;
    }
    // Keeps the low 32 bits: 2147483647 += 1 makes r 2147483648, which is stored as -2147483648.
    // Dividing -2147483648 by -1 ends the same way, where 32-bit division would overflow.
    value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
}

void BoolType(void* context, int argc, char** argv)
{
    auto* var = static_cast<HvConsoleVar*>(context);
    uint8_t& value = *static_cast<uint8_t*>(var->value);
    if (argc < 2) {
        Console()->Printf(value ? " %s = true\n" : " %s = false\n", var->name);
        return;
    }
    const char* op = argv[1];
    if (!std::strcmp(op, "=") || !std::strcmp(op, "^=")) {
        if (argc < 3) {
            MissingOperand(var, op);
            return;
        }
        bool operand = core::ParseInt(argv[2]) != 0;
        // For two truth values "not equal" is exclusive or: true ^= 1 gives false, true ^= 0 stays
        // true. Comparing with 0 first makes a stored byte such as 2 count as true.
        value = op[0] == '=' ? operand : ((value != 0) != operand);
    } else if (EqualsNoCase(op, "on") || EqualsNoCase(op, "true")) {
        value = 1;
    } else if (EqualsNoCase(op, "off") || EqualsNoCase(op, "false")) {
        value = 0;
    } else if (EqualsNoCase(op, "tog")) {
        value = value ? 0 : 1;
    } else {
        value = core::ParseInt(op) != 0;
    }
    value = value ? 1 : 0;
}

void StringType(void* context, int argc, char** argv)
{
    auto* var = static_cast<HvConsoleVar*>(context);
    HvString& value = *static_cast<HvString*>(var->value);
    if (argc < 2) {
        Console()->Printf(" %s = \"%s\"\n", var->name, value.CStr());
        return;
    }
    char text[256];
    // The "=" is optional: "x = a b" and "x a b" both store "a b". "x =" leaves no tokens to join
    // and so stores the empty string. Longer text is cut at 255 characters.
    JoinTokens(text, sizeof text, !std::strcmp(argv[1], "=") ? 2 : 1, argc, argv);
    value = text;
}

// ---- built-in commands --------------------------------------------------

void RemCmd(void*, int, char**) {}

void EchoCmd(void*, int argc, char** argv)
{
    char text[HvConsole::kLineSize];
    JoinTokens(text, sizeof text, 1, argc, argv);
    // The text is passed as an argument and not as the format, so percent signs in it print as
    // they are.
    Console()->Printf("%s\n", text);
}

void HelpCmd(void*, int, char**)
{
    HvConsole* console = Console();
    console->Printf("Help: Executing \"listcmds\"\n");
    // When help runs from a line, this is a nested call, so listcmds counts against that line's
    // command budget.
    console->ExecuteLine(console->CurrentLineRestricted(), "listcmds");
}

void ExecCmd(void*, int argc, char** argv)
{
    HvConsole* console = Console();
    if (argc < 2) {
        console->Printf("[?] EXEC filename.cfg\n");
        return;
    }
    if (!console->ExecFile(argv[1]))
        console->Printf("EXEC: Unable to execute %s\n", argv[1]);
}

void AliasCmd(void*, int argc, char** argv)
{
    HvConsole* console = Console();
    if (argc < 3) {
        console->Printf("[?] ALIAS <aliasname> <command string>\n");
        return;
    }
    char text[HvConsole::kLineSize];
    // An unquoted ";" would end the alias command, so a text of several commands has to be quoted.
    // Backquotes inside the quotes have become double quotes by now: alias hi "echo `a; b`" stores
    // echo "a; b", whose quotes take effect when the alias runs.
    JoinTokens(text, sizeof text, 2, argc, argv);
    console->SetAlias(argv[1], text);
}

void ListvarsCmd(void*, int argc, char** argv)
{
    Console()->ListVariables(argc > 1 ? argv[1] : "");
}

void ListcmdsCmd(void*, int argc, char** argv)
{
    Console()->ListCommands(argc > 1 ? argv[1] : "", false);
}

void ListtypesCmd(void*, int argc, char** argv)
{
    Console()->ListCommands(argc > 1 ? argv[1] : "", true);
}

// The last argument marks these four as types. They go to the Types map, where FindType matches
// them with the typeName of a variable, so the names here are the ones variables must use.
HvConsoleCmd g_floatType("float", FloatType, 0, true);
HvConsoleCmd g_intType("int", IntType, 0, true);
HvConsoleCmd g_boolType("bool", BoolType, 0, true);
HvConsoleCmd g_stringType("HvConsoleString", StringType, 0, true);
HvConsoleCmd g_rem("Rem", RemCmd);
HvConsoleCmd g_echo("Echo", EchoCmd);
HvConsoleCmd g_help("Help", HelpCmd);
HvConsoleCmd g_exec("Exec", ExecCmd);
HvConsoleCmd g_alias("Alias", AliasCmd);
HvConsoleCmd g_listvars("Listvars", ListvarsCmd);
HvConsoleCmd g_listcmds("Listcmds", ListcmdsCmd);
HvConsoleCmd g_listtypes("Listtypes", ListtypesCmd);

// A console script path must stay below the working folder: relative, no
// drive, no "..".
bool IsSafeScriptPath(const char* name)
{
    // A colon is refused at any position, which covers drive letters.
    if (!name || !*name || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':'))
        return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            // Only a component of exactly two dots is refused: "cfg/../a" fails, "cfg/..a" passes.
            // The end of the string is handled after this test, so a trailing ".." is caught as
            // well.
            if (p - component == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*p == 0)
                return true;
            component = p + 1;
        }
    }
}

} // namespace

// ---- registration records -------------------------------------------------

HvConsoleCmd::HvConsoleCmd(const char* name_, HvConsoleHandler handler_, uint32_t flags_, bool isType_)
    : name(name_ ? name_ : ""), handler(handler_), flags(flags_), isType(isType_)
{
    // Only the name pointer is kept. The text must outlive the record, because the destructor
    // reads it again to build the map key.
    BuildMaps();
    HvConsole::GetInstance()->AddPending(this);
}

HvConsoleCmd::~HvConsoleCmd()
{
    // Uses InstancePointer so that a record destroyed after DestroyInstance does not bring a new
    // console into being.
    if (HvConsole* console = InstancePointer())
        console->Forget(this);
    HvString key = Lower(name);
    HvMap<HvString, HvConsoleCmd*>& map = isType ? Types() : Commands();
    // Another record of the same name may hold the entry, so it is erased only when it points to
    // this one.
    if (HvConsoleCmd** found = map.Get(key); found && *found == this)
        map.Erase(key);
    // Variables typed by this record look their type up again.
    for (auto* n = Variables().Begin(); n; n = Variables().Next(n))
        if (n->pair.value->type == this)
            n->pair.value->type = nullptr;
}

HvConsoleVar::HvConsoleVar(const char* name_, void* value_, const char* typeName_, uint32_t flags_)
    : name(name_ ? name_ : ""), typeName(typeName_), value(value_), flags(flags_), type(nullptr)
{
    BuildMaps();
    HvConsole* console = HvConsole::GetInstance();
    // Usually null for static variables, since types reach the map only through Merge;
    // InterpretCounted repeats the lookup when the variable is used.
    type = console->FindType(typeName);
    console->AddPending(this);
}

HvConsoleVar::~HvConsoleVar()
{
    if (HvConsole* console = InstancePointer())
        console->Forget(this);
    HvString key = Lower(name);
    if (HvConsoleVar** found = Variables().Get(key); found && *found == this)
        Variables().Erase(key);
}

// ---- the console ------------------------------------------------------------

HvConsole::HvConsole() = default;

// Creates the console on the first call. Only a pointer is static, so the console stays alive
// during static destruction, when record destructors still call Forget on it.
HvConsole* HvConsole::GetInstance()
{
    HvConsole*& console = InstancePointer();
    if (!console)
        console = new HvConsole;
    return console;
}

// The maps are not part of the console: merged records and aliases stay, while records that were
// only queued are lost with it.
void HvConsole::DestroyInstance()
{
    HvConsole*& console = InstancePointer();
    delete console;
    console = nullptr;
}

bool HvConsole::AddPending(HvConsoleCmd* cmd)
{
    // Types and commands have separate queues, each with its own limit of kMaxRecords.
    HvArray<PendingRecord>& list = cmd->isType ? pendingTypes_ : pendingCommands_;
    if (list.Count() >= kMaxRecords) {
        LogLine(cmd->isType ? "HvConsole: too many types registered" : "HvConsole: too many commands registered");
        return false;
    }
    PendingRecord r;
    r.name = cmd->name;
    r.record = cmd;
    return list.Append(r) >= 0;
}

bool HvConsole::AddPending(HvConsoleVar* var)
{
    if (pendingVariables_.Count() >= kMaxRecords) {
        LogLine("HvConsole: too many variables registered");
        return false;
    }
    PendingRecord r;
    r.name = var->name;
    r.record = var;
    return pendingVariables_.Append(r) >= 0;
}

// Closes the gaps in place and keeps the order; kept is the next slot to fill. Forgetting X in A,
// X, B, X leaves A in slot 0, moves B to slot 1 and sets the size to 2. The size never rises, so
// SetSize needs no new storage and cannot fail.
void HvConsole::ForgetIn(HvArray<PendingRecord>& list, const void* record)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (list[i].record != record) {
            if (kept != i)
                list[kept] = list[i];
            ++kept;
        }
    }
    list.SetSize(kept);
}

// An address does not tell which kind of record it belongs to, so all three queues are searched.
void HvConsole::Forget(const void* record)
{
    ForgetIn(pendingVariables_, record);
    ForgetIn(pendingCommands_, record);
    ForgetIn(pendingTypes_, record);
}

// Makes the queued records of source reachable by name. The queues keep their entries, which is
// why a record's destructor cleans both the queue and the map. The casts below rely on AddPending
// putting just one kind of record in each queue.
void HvConsole::Merge(HvConsole* source)
{
    if (!source)
        return;
    for (const PendingRecord& r : source->pendingVariables_) {
        HvString key = r.name;
        key.ToLower();
        Variables().Insert(key, static_cast<HvConsoleVar*>(r.record));
    }
    for (const PendingRecord& r : source->pendingCommands_) {
        HvString key = r.name;
        key.ToLower();
        Commands().Insert(key, static_cast<HvConsoleCmd*>(r.record));
    }
    for (const PendingRecord& r : source->pendingTypes_) {
        HvString key = r.name;
        key.ToLower();
        Types().Insert(key, static_cast<HvConsoleCmd*>(r.record));
    }
}

HvConsoleCmd* HvConsole::FindType(const char* typeName) const
{
    if (!typeName)
        return nullptr;
    // Get yields the address of the stored pointer, or null when the key is absent, hence the
    // second level of indirection.
    HvConsoleCmd* const* found = Types().Get(Lower(typeName));
    return found ? *found : nullptr;
}

HvConsoleCmd* HvConsole::FindCommand(const char* name) const
{
    if (!name)
        return nullptr;
    HvConsoleCmd* const* found = Commands().Get(Lower(name));
    return found ? *found : nullptr;
}

HvConsoleVar* HvConsole::FindVariable(const char* name) const
{
    if (!name)
        return nullptr;
    HvConsoleVar* const* found = Variables().Get(Lower(name));
    return found ? *found : nullptr;
}

const HvString* HvConsole::FindAlias(const char* name) const
{
    if (!name)
        return nullptr;
    // The result points at the text inside the map, and SetAlias on the same name changes it in
    // place; copy it to keep the old text.
    return Aliases().Get(Lower(name));
}

bool HvConsole::SetAlias(const char* name, const char* text)
{
    HvString key = Lower(name);
    // Redefining an alias replaces its text even when the table is full, because the limit applies
    // to new names only.
    if (HvString* existing = Aliases().Get(key)) {
        *existing = text;
        return true;
    }
    if (Aliases().Count() >= kMaxAliases) {
        Printf("Too many aliases: %s not defined\n", name);
        return false;
    }
    return Aliases().Insert(key, HvString(text)) != nullptr;
}

// Runs each matching name as a line of its own, which makes the type handler print the value.
// Restricted variables therefore answer with the refusal message instead. Inside a line each name
// also uses up one command of that line's budget.
void HvConsole::ListVariables(const char* prefix)
{
    // Collected first: a variable's line may not change the map under the walk.
    HvArray<HvString> names(16);
    for (auto* n = Variables().Begin(); n; n = Variables().Next(n))
        if (StartsWithNoCase(n->pair.key.CStr(), prefix ? prefix : ""))
            names.Append(n->pair.key);
    bool restricted = currentRestricted_;
    for (const HvString& name : names)
        ExecuteLine(restricted, name.CStr());
    currentRestricted_ = restricted;
}

void HvConsole::ListCommands(const char* prefix, bool types)
{
    HvMap<HvString, HvConsoleCmd*>& map = types ? Types() : Commands();
    // Printing does not alter the map, so this walk needs no copied list. The filter looks at the
    // lower-case key, while the output shows the name as registered.
    for (auto* n = map.Begin(); n; n = map.Next(n))
        if (StartsWithNoCase(n->pair.key.CStr(), prefix ? prefix : ""))
            Printf("  %s\n", n->pair.value->name);
}

// Appends to names without clearing it, and covers commands only, not types, variables or aliases.
void HvConsole::CollectCommandNames(HvArray<HvString>& names) const
{
    // The map walks its keys in order.
    for (auto* n = Commands().Begin(); n; n = Commands().Next(n)) names.Append(HvString(n->pair.value->name));
}

bool HvConsole::ExecuteLine(bool restricted, const char* line)
{
    return Interpret(restricted, line);
}

void HvConsole::SetLineCommandLimit(int limit)
{
    // A limit out of range selects the maximum: 0 or a negative number does not switch commands
    // off.
    lineCommandLimit_ = limit >= 1 && limit <= kMaxLineCommands ? limit : kMaxLineCommands;
}

bool HvConsole::ExecuteFormatted(bool restricted, const char* format, ...)
{
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    // Formatting comes before tokenising, so blanks, quotes and semicolons in an argument act as
    // line syntax. The result is cut at kLineSize - 1 characters.
    std::vsnprintf(line, sizeof line, format ? format : "", args);
    va_end(args);
    return Interpret(restricted, line);
}

// The outermost call of a line resets the line's command budget.
bool HvConsole::Interpret(bool restricted, const char* text)
{
    // A depth above 0 means that a handler has called back in, as listvars does. Such calls add to
    // the running count, and once the line is stopped they do nothing.
    if (interpretDepth_ == 0) {
        lineCommands_ = 0;
        lineStopped_ = false;
    }
    ++interpretDepth_;
    bool result = InterpretCounted(restricted, text);
    --interpretDepth_;
    return result;
}

// Calls itself for alias texts and for the part after a ";", bypassing Interpret so that the
// budget carries on. False means that the part examined last held no token; unknown names, refused
// access and a stopped line all count as true.
bool HvConsole::InterpretCounted(bool restricted, const char* text)
{
    if (lineStopped_)
        return true;
    // A private copy, because tokenising writes terminators into it. The argv entries and
    // remainder point into this buffer, so it has to live until the handler and the rest of the
    // line are done.
    char line[kLineSize];
    std::snprintf(line, sizeof line, "%s", text ? text : "");

    // One place more than the token limit, for the null that ends the list.
    char* argv[kMaxTokens + 1];
    int argc = 0;
    const char* remainder = nullptr;
    bool inQuote = false;
    bool tokenMayStart = true;
    for (char* p = line; *p; ++p) {
        char c = *p;
        if (inQuote) {
            // Within quotes ";", "//" and blanks are plain text. A closing quote also ends the
            // token, so "a"b gives the two tokens a and b, and "" gives one empty token.
            if (c == '"') {
                *p = 0;
                inQuote = false;
                tokenMayStart = true;
            } else if (c == '`') {
                *p = '"';
            }
            continue;
        }
        if (c == ';') {
            *p = 0;
            remainder = p + 1;
            break;
        }
        // Drops everything behind it, later commands included: "echo a // b; echo c" runs only the
        // first echo.
        if (c == '/' && p[1] == '/') {
            *p = 0;
            break;
        }
        if (c == '`') {
            *p = '"'; // never opens a quote; not the start of a token
            continue;
        }
        // Only the blank separates tokens; a tab becomes part of one.
        if (c == ' ') {
            *p = 0;
            tokenMayStart = true;
            continue;
        }
        if (tokenMayStart) {
            // With the token list full, the rest of the text is ignored, including commands after
            // a later ";", as remainder is still null.
            if (argc == kMaxTokens) {
                *p = 0;
                break;
            }
            tokenMayStart = false;
            // Reached only where a token may start; the quote in a"b is an ordinary character.
            if (c == '"') {
                inQuote = true;
                argv[argc++] = p + 1;
            } else {
                argv[argc++] = p;
            }
        }
    }
    argv[argc] = nullptr;
    if (argc == 0)
        return false;

    // With a limit of 3, the fourth command of "echo a;echo b;echo c;echo d" stops the line. The
    // nesting limit alone would not do: an alias that calls itself twice doubles its work at each
    // level.
    if (++lineCommands_ > lineCommandLimit_) {
        lineStopped_ = true;
        Printf("Line stopped: more than %d commands\n", lineCommandLimit_);
        return true;
    }

    HvString name = Lower(argv[0]);
    bool savedRestricted = currentRestricted_;
    // Handlers that run further lines, such as exec, take the restriction from this member; the
    // previous value returns once the command is done.
    currentRestricted_ = restricted;
    if (HvConsoleVar** found = Variables().Get(name)) {
        HvConsoleVar* var = *found;
        // The type is missing if the variable was constructed before its type was merged, or if
        // the type record has been destroyed. A successful lookup is kept in the variable.
        if (!var->type)
            var->type = FindType(var->typeName);
        if (!var->type || !var->type->handler || !var->value)
            Printf("Unknown data type %s\n", var->typeName ? var->typeName : "");
        else if (restricted && (var->flags & restrictionMask_))
            Printf("Access to %s is restricted\n", var->name);
        else
            var->type->handler(var, argc, argv);
    } else if (HvConsoleCmd** cmd = Commands().Get(name)) {
        if (restricted && ((*cmd)->flags & restrictionMask_))
            Printf("Access to %s is restricted\n", (*cmd)->name);
        else if ((*cmd)->handler)
            (*cmd)->handler(nullptr, argc, argv);
    } else if (const HvString* alias = Aliases().Get(name)) {
        // ExecFile raises the same counter, so an alias and a script that call each other are
        // bounded too.
        if (nesting_ >= kMaxNesting) {
            Printf("Alias %s nested too deeply\n", name.CStr());
        } else {
            // A copy: the alias may redefine itself while it runs.
            HvString text = *alias;
            ++nesting_;
            // The alias text runs under the caller's restriction and gains no extra access. Tokens
            // after the alias name are not handed to it.
            InterpretCounted(restricted, text.CStr());
            --nesting_;
        }
    } else {
        Printf("Unknown variable/cmd: %s\n", name.CStr());
    }
    currentRestricted_ = savedRestricted;

    // Handled only now, so the next command sees the effects of this one. If this part stopped the
    // line, the call returns at once.
    if (remainder)
        return InterpretCounted(restricted, remainder);
    return true;
}

bool HvConsole::ExecFile(const char* fileName)
{
    if (!fileName)
        return false;
    if (nesting_ >= kMaxNesting) {
        Printf("Exec %s nested too deeply\n", fileName);
        return false;
    }
    std::ifstream in;
    if (IsSafeScriptPath(fileName))
        in.open(core::ToHostPath(fileName), std::ios::binary);
    // A refused path never opens the stream, so it ends here with the same message as a file that
    // does not exist.
    if (!in.is_open()) {
        Printf("Cannot open \"%s\"\n", fileName);
        return false;
    }
    Printf("Execing \"%s\"\n", fileName);
    bool restricted = currentRestricted_;
    ++nesting_;
    std::string line;
    // Inside a line the file shares that line's budget; called on its own,
    // each of its lines has its own.
    while (!(interpretDepth_ > 0 && lineStopped_) && std::getline(in, line)) {
        if (line.size() > kFileLineSize - 1)
            line.resize(kFileLineSize - 1);
        // The stream is binary, so lines of a CRLF file still end in a carriage return, which
        // would otherwise stick to the last token.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        Interpret(restricted, line.c_str());
    }
    --nesting_;
    currentRestricted_ = restricted;
    return true;
}

void HvConsole::Printf(const char* format, ...)
{
    char text[kPrintfSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    if (!scrollbackEnabled_)
        return;
    // An entry starts at the beginning of the text, unless that is a newline, and after each
    // newline with something behind it: "a\n" adds one entry, newline included, and "\n" adds
    // none.
    if (text[0] != 0 && text[0] != '\n')
        AddScrollback(text);
    for (const char* p = text; *p; ++p)
        if (*p == '\n' && p[1] != 0)
            AddScrollback(p + 1);
}

void HvConsole::AddScrollback(const char* text)
{
    // Below the limit a blank entry is appended to make room; at the limit the shift below
    // overwrites the oldest entry instead.
    if (scrollback_.Count() < kMaxScrollback && scrollback_.Append(HvString()) < 0)
        return;
    // Fetched after Append, which may have moved the storage.
    HvString* entries = scrollback_.Data();
    // Runs from the end down so that no entry is overwritten before it has moved: c, b, a and a
    // blank become a free slot, c, b, a, and the new text takes slot 0.
    for (int32_t i = scrollback_.Count() - 1; i > 0; --i)
        entries[i] = std::move(entries[i - 1]);
    entries[0] = text;
}

// Index 0 is the newest entry, and null marks the end for a caller counting up. Use the pointer
// before the next Printf, which shifts the entries.
const char* HvConsole::GetScrollbackLine(int index) const
{
    if (index < 0 || index >= scrollback_.Count())
        return nullptr;
    return scrollback_[index].CStr();
}
