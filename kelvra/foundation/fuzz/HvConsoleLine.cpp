// Fuzz target for the console's line interpreter: every line of the input is
// run as a typed line against variables of the four types, a command and the
// built-in commands (aliases included). The first byte picks the restricted
// flag and the restriction mask. Each input starts from the same console: no
// alias, value or output of an earlier input is left, so a finding replays on
// its own.
//
// Work per input is bounded so that the fuzzer runs thousands of inputs a
// second: at most kLines lines, each with a budget of kLineCommands commands
// (an alias that calls itself twice would otherwise run the console's full
// 4,096 commands on every line). The budget's own rule is tested with the
// console.
//
// The console's source is compiled into this target (the library's copy of it
// is then not linked) because the console offers no way to forget an alias,
// and one input's aliases would change how the next input's lines run.
#include "foundation/HvConsole.cpp"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr int kLines = 8;
constexpr int kLineCommands = 32;

float g_float = 0.0f;
int32_t g_int = 0;
uint8_t g_bool = 0;
HvString g_string("");
volatile size_t g_seen = 0;

void FuzzCmd(void*, int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        g_seen = g_seen + std::strlen(argv[i]);
}

HvConsoleVar g_floatVar("FuzzFloat", &g_float, "float");
HvConsoleVar g_intVar("FuzzInt", &g_int, "int", 1);
HvConsoleVar g_boolVar("FuzzBool", &g_bool, "bool");
HvConsoleVar g_stringVar("FuzzString", &g_string, "HvConsoleString");
HvConsoleVar g_badVar("FuzzBad", &g_int, "nosuchtype");
HvConsoleCmd g_cmd("FuzzCmd", FuzzCmd, 2);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HvConsole* console = HvConsole::GetInstance();
    static const bool merged = (console->Merge(console), console->SetLineCommandLimit(kLineCommands), true);
    (void)merged;
    Aliases().Clear();
    g_float = 0.0f;
    g_int = 0;
    g_bool = 0;
    g_string = "";
    console->EnableScrollback();
    console->ClearScrollback();
    if (size == 0)
        return 0;
    const bool restricted = data[0] & 1;
    console->SetRestrictionMask(data[0] >> 1);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    size_t start = 0;
    for (int lines = 0; start <= length && lines < kLines; ++lines) {
        size_t end = start;
        while (end < length && text[end] != '\n')
            ++end;
        std::string line(text + start, end - start);
        // Exec would read files of the working folder: keep the run on its input.
        // Names are matched without case, and so is this test.
        std::string lower(line);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("exec") == std::string::npos)
            console->ExecuteLine(restricted, line.c_str());
        start = end + 1;
    }
    for (int i = 0; i < console->GetScrollbackCount(); ++i)
        g_seen = g_seen + std::strlen(console->GetScrollbackLine(i));
    console->ClearScrollback();
    return 0;
}
