/*
 * Turns a fault's exception record and saved CPU context into a text report, written straight to a
 * file section by section. WriteExceptionReport claims the single report slot, opens the file and
 * passes the same ReportFile to each writer in turn. The stack trace has two routes: addresses
 * collected here are resolved in an isolated child that writes to the report's descriptor, and if
 * that fails its partial text is cut off and a second walk prints what the unwinder knows. Memory
 * that may be unmapped, such as code bytes and ELF headers, is read through SafeReadMemory, so a
 * bad address costs only its own piece of the report.
 */
#include "foundation/HvExceptionReport.h"

#include "core/DebugOutput.h"
#include "crash/CrashTools.h"

#include <atomic>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Atomic because two threads can fault at the same moment: exchange lets exactly one of them see
// false and go on.
std::atomic<bool> g_reportWritten{false};

// Sizes Frames::pc and bounds both stack walks, so the array and the callbacks' stop conditions
// change together.
constexpr int kMaxFrames = 1024;
constexpr unsigned kSymbolizeSeconds = 20;

struct NamedCode {
    DWORD code;
    const char* text;
};

// Each text carries its own article because it is dropped into the sentence "<program> caused
// <text> in module ...".
constexpr NamedCode kExceptionNames[] = {
    {0x40010005, "a Control-C"},
    {0x40010008, "a Control-Break"},
    {0x80000002, "a Datatype Misalignment"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC0000006, "an In Page Error"},
    {0xC0000017, "a No Memory"},
    {0xC000001D, "an Illegal Instruction"},
    {0xC0000025, "a Noncontinuable Exception"},
    {0xC0000026, "an Invalid Disposition"},
    {0xC000008C, "a HvArray Bounds Exceeded"},
    {0xC0000142, "a DLL Initialization Failed"},
    {0xC000008D, "a Float Denormal Operand"},
    {0xC000008E, "a Float Divide by Zero"},
    {0xC000008F, "a Float Inexact Result"},
    {0xC0000090, "a Float Invalid Operation"},
    {0xC0000091, "a Float Overflow"},
    {0xC0000092, "a Float Stack Check"},
    {0xC0000093, "a Float Underflow"},
    {0xC0000094, "an Integer Divide by Zero"},
    {0xC0000095, "an Integer Overflow"},
    {0xC0000096, "a Privileged Instruction"},
    {0xC00000FD, "a Stack Overflow"},
    {0xE06D7363, "a Microsoft C++ Exception"},
};

// Truncating copy that always terminates, so size must be at least 1. Null text gives an empty
// string; "Crash" into 4 bytes gives "Cra".
void CopyText(char* out, size_t size, const char* text)
{
    size_t n = 0;
    for (; text && text[n] && n + 1 < size; ++n)
        out[n] = text[n];
    out[n] = 0;
}

// The executable's file name cut at its first '.'.
void ProgramName(char* out, size_t size)
{
    const char* path = crash::Facts().executablePath;
    if (!path[0]) {
        CopyText(out, size, "Unknown");
        return;
    }
    CopyText(out, size, crash::FileNamePart(path));
    // The cut is made in the copy, leaving the shared process facts untouched. "game.x86_64"
    // becomes "game"; a name that begins with '.' becomes empty and takes the fallback below.
    if (char* dot = std::strchr(out, '.'))
        *dot = 0;
    if (!out[0])
        CopyText(out, size, "Unknown");
}

// The format must take six integers in exactly this order: month, day, year, hour, minute, second.
void WriteTime(crash::ReportFile& file, const char* format, int64_t unixSeconds)
{
    crash::LocalTime t = crash::ToLocalTime(unixSeconds);
    file.Printf(format, t.month, t.day, t.year, t.hour, t.minute, t.second);
}

void WriteRegisters(crash::ReportFile& file, const CONTEXT& c)
{
    using U = unsigned long long;
    file.Printf("\r\nRegisters:\r\n");
#if defined(__x86_64__)
    file.Printf("RAX=%016llx CS=%04x RIP=%016llx EFLGS=%08x\r\n", U(c.Rax), c.SegCs, U(c.Rip), c.EFlags);
    file.Printf("RBX=%016llx SS=%04x RSP=%016llx RBP=%016llx\r\n", U(c.Rbx), c.SegSs, U(c.Rsp), U(c.Rbp));
    file.Printf("RCX=%016llx DS=%04x RSI=%016llx FS=%04x\r\n", U(c.Rcx), c.SegDs, U(c.Rsi), c.SegFs);
    file.Printf("RDX=%016llx ES=%04x RDI=%016llx GS=%04x\r\n", U(c.Rdx), c.SegEs, U(c.Rdi), c.SegGs);
    file.Printf("R8=%016llx R9=%016llx R10=%016llx R11=%016llx\r\n", U(c.R8), U(c.R9), U(c.R10), U(c.R11));
    file.Printf("R12=%016llx R13=%016llx R14=%016llx R15=%016llx\r\n", U(c.R12), U(c.R13), U(c.R14),
                U(c.R15));
#else
    file.Printf("PC=%016llx SP=%016llx FP=%016llx\r\n", U(c.Pc), U(c.Sp), U(c.Fp));
#endif
}

void WriteCodeBytes(crash::ReportFile& file, uintptr_t pc)
{
    file.Printf("Bytes at CS:EIP:\r\n");
    for (int i = 0; i < 16; ++i) {
        unsigned char byte = 0;
        if (crash::SafeReadMemory(reinterpret_cast<const void*>(pc + i), &byte, 1))
            file.Printf("%02x ", byte);
        else
            file.Printf("?? ");
    }
}

// ---- stack trace ----------------------------------------------------------

struct Frames {
    uintptr_t pc[kMaxFrames];
    int count;
};

// Stores first and tests afterwards, so count must be below kMaxFrames on entry. The frame that
// fills the last slot is kept and returns false.
bool CollectFrame(uintptr_t pc, const char*, uintptr_t, void* user)
{
    auto* frames = static_cast<Frames*>(user);
    frames->pc[frames->count++] = pc;
    return frames->count < kMaxFrames;
}

// "<module>! " after the last '/', at most 63 characters of name.
void ModuleText(const char* path, char* out, size_t size)
{
    if (!path || !path[0]) {
        CopyText(out, size, "<no module>");
        return;
    }
    char name[64];
    CopyText(name, sizeof name, crash::FileNamePart(path));
    crash::SafeFormat(out, size, "%s! ", name);
}

// Handed over as a plain pointer: the forked child has its own copy of the parent's memory, so
// frames stays valid there, while fd still refers to the same open report file.
struct SymbolizeJob {
    const Frames* frames;
    int fd;
};

// Runs in the forked child: the heap may be used here.
int SymbolizeFrames(void* user)
{
    auto* job = static_cast<SymbolizeJob*>(user);
    crash::Symbolizer symbolizer;
    crash::ReportFile out;
    for (int i = 0; i < job->frames->count; ++i) {
        uintptr_t pc = job->frames->pc[i];
        char line[4096];
        int n = crash::SafeFormat(line, sizeof line, "%8.8llX: ", static_cast<unsigned long long>(pc));
        crash::Symbolizer::Frame f;
        // Only frame 0 holds the faulting instruction itself. Later frames hold return addresses,
        // which point just past the call, and i > 0 tells Resolve which kind it gets.
        if (symbolizer.Resolve(pc, i > 0, f)) {
            // 80 bytes hold the longest module text: 63 characters of name, "! " and the
            // terminator make 66.
            char module[80];
            ModuleText(f.module, module, sizeof module);
            char lineText[64] = "<no line>";
            if (f.line > 0)
                crash::SafeFormat(lineText, sizeof lineText, "line %d", f.line);
            n += crash::SafeFormat(line + n, sizeof line - n, "%s%s, %s, %s", module,
                                   f.symbol[0] ? f.symbol : "<no symbol>",
                                   f.file[0] ? crash::FileNamePart(f.file) : "<no file>", lineText);
        } else {
            n += crash::SafeFormat(line + n, sizeof line - n, "symbol not found");
        }
        n += crash::SafeFormat(line + n, sizeof line - n, "\r\n");
        const char* p = line;
        size_t left = static_cast<size_t>(n);
        // write may take only part of the line, so the loop goes on from where it stopped. An
        // error or a zero-byte write returns 1, which makes WriteStackTrace discard everything the
        // child wrote.
        while (left > 0) {
            ssize_t w = write(job->fd, p, left);
            if (w <= 0)
                return 1;
            p += w;
            left -= static_cast<size_t>(w);
        }
    }
    return 0;
}

// The walk callback is not told which frame it is on, so index counts them.
struct FallbackState {
    crash::ReportFile* file;
    int index;
};

// The unwinder's own names: no heap, no lines.
bool WriteFallbackFrame(uintptr_t pc, const char* name, uintptr_t offset, void* user)
{
    auto* state = static_cast<FallbackState*>(user);
    crash::ReportFile& file = *state->file;
    file.Printf("%8.8llX: ", static_cast<unsigned long long>(pc));
    crash::ModuleInfo module;
    // A return address can lie one past the end of its module when the call was the last
    // instruction, so callers' frames are looked up at pc - 1. The printed address stays
    // unchanged.
    bool haveModule = crash::FindModule(pc - (state->index > 0 ? 1 : 0), module);
    if (!haveModule && !name) {
        file.Printf("symbol not found\r\n");
    } else {
        char moduleText[80];
        ModuleText(haveModule ? module.path : nullptr, moduleText, sizeof moduleText);
        if (name)
            file.Printf("%s%s+0x%llx, <no file>, <no line>\r\n", moduleText, name,
                        static_cast<unsigned long long>(offset));
        else
            file.Printf("%s<no symbol>, <no file>, <no line>\r\n", moduleText);
    }
    // Counts the frame just written, then stops after number kMaxFrames, the same limit as
    // CollectFrame.
    return ++state->index < kMaxFrames;
}

void WriteStackTrace(crash::ReportFile& file, const CONTEXT& context)
{
    file.Printf("\r\n\r\nStack trace:\r\n");
    static Frames frames; // one report per process: not on the (small) signal stack
    frames.count = 0;
    // The walk happens here, before the fork; the child only turns the collected addresses into
    // names.
    crash::WalkStack(context, kMaxFrames, CollectFrame, &frames);
    // Taken after the heading, so cutting back to this offset removes the child's partial lines
    // but keeps "Stack trace:".
    int64_t start = file.Offset();
    SymbolizeJob job{&frames, file.Fd()};
    if (crash::RunIsolated(SymbolizeFrames, &job, kSymbolizeSeconds) == 0)
        return;
    file.TruncateTo(start);
    FallbackState state{&file, 0};
    // Walks again from the same context because CollectFrame kept only addresses, while this route
    // needs the unwinder's names and offsets.
    crash::WalkStack(context, kMaxFrames, WriteFallbackFrame, &state);
}

// ---- module list ------------------------------------------------------------

// The first four bytes of the GNU build id of the image at base, 0 without one.
uint32_t BuildIdStamp(uintptr_t base)
{
    Elf64_Ehdr header;
    // The entry-size test allows the table to be read as an Elf64_Phdr array, and the count limit
    // keeps that read inside ph[256].
    if (!crash::SafeReadMemory(reinterpret_cast<const void*>(base), &header, sizeof header) ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_phnum > 256)
        return 0;
    Elf64_Phdr ph[256];
    size_t bytes = sizeof(Elf64_Phdr) * header.e_phnum;
    if (!crash::SafeReadMemory(reinterpret_cast<const void*>(base + header.e_phoff), ph, bytes))
        return 0;
    // p_vaddr is relative to the link address, so the load bias is needed to find a segment in
    // memory. A library whose first segment has p_vaddr 0 gets bias = base; a program linked and
    // loaded at 0x400000 gets bias 0, its addresses being absolute already.
    uintptr_t bias = base;
    for (int i = 0; i < header.e_phnum; ++i) {
        if (ph[i].p_type == PT_LOAD && ph[i].p_offset == 0) {
            bias = base - ph[i].p_vaddr;
            break;
        }
    }
    for (int i = 0; i < header.e_phnum; ++i) {
        // Note segments larger than the buffer below are passed over, not read in part.
        if (ph[i].p_type != PT_NOTE || ph[i].p_filesz > 4096)
            continue;
        unsigned char notes[4096];
        if (!crash::SafeReadMemory(reinterpret_cast<const void*>(bias + ph[i].p_vaddr), notes,
                                   ph[i].p_filesz))
            continue;
        size_t at = 0;
        while (at + sizeof(Elf64_Nhdr) <= ph[i].p_filesz) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes + at, sizeof note);
            // Name and descriptor are each padded to 4 bytes. For a first note with a 4-byte name
            // and a 20-byte id, the name is at 12, the descriptor at 16 and the next note at 36.
            size_t name = at + sizeof note;
            size_t desc = name + ((note.n_namesz + 3u) & ~3u);
            size_t next = desc + ((note.n_descsz + 3u) & ~3u);
            // A note that runs past the segment ends this segment's walk only; the outer loop goes
            // on to the next PT_NOTE.
            if (next > ph[i].p_filesz || next <= at)
                break;
            // The comparison covers four bytes, terminator included. The id's bytes are joined
            // first byte highest, so ab cd ef 01 prints as abcdef01, matching the start of the id
            // as tools show it.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(notes + name, "GNU", 4) == 0 && note.n_descsz >= 4)
                return (uint32_t{notes[desc]} << 24) | (uint32_t{notes[desc + 1]} << 16) |
                       (uint32_t{notes[desc + 2]} << 8) | notes[desc + 3];
            at = next;
        }
    }
    return 0;
}

void WriteModule(const crash::ModuleInfo& module, void* user)
{
    auto& file = *static_cast<crash::ReportFile*>(user);
    unsigned char magic[4];
    // Mappings that do not begin with a readable ELF magic get no line in the list.
    if (!crash::SafeReadMemory(reinterpret_cast<const void*>(module.base), magic, sizeof magic) ||
        std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return;
    long long size = 0;
    bool haveTime = false;
    int64_t modified = 0;
    // Size and date come from the file now at that path, while the build id comes from the loaded
    // image, so the two can disagree if the file was replaced after loading. If the open fails,
    // the line is still written, with 0 bytes and no date.
    int fd = open(module.path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0) {
            size = st.st_size;
            modified = st.st_mtime;
            haveTime = true;
        }
        close(fd);
    }
    char date[64] = "";
    if (haveTime) {
        crash::LocalTime t = crash::ToLocalTime(modified);
        crash::SafeFormat(date, sizeof date, " - file date is %d/%d/%d %02d:%02d:%02d", t.month,
                          t.day, t.year, t.hour, t.minute, t.second);
    }
    file.Printf("%s, loaded at 0x%08llx - %lld bytes - %08x%s\r\n", module.path,
                static_cast<unsigned long long>(module.base), size, BuildIdStamp(module.base), date);
}

} // namespace

// The result is a string literal in every case, so callers may keep it and must not free it.
const char* GetExceptionName(DWORD code)
{
    for (const NamedCode& n : kExceptionNames)
        if (n.code == code)
            return n.text;
    return "Unknown exception type";
}

bool ExceptionReportPath(const char* executablePath, const char* fileName, char* out, size_t size)
{
    if (!out || size == 0 || !fileName)
        return false;
    if (std::strchr(fileName, '/')) {
        // Both size tests count the terminator and come before any write, so a false return leaves
        // out untouched.
        if (std::strlen(fileName) + 1 > size)
            return false;
        CopyText(out, size, fileName);
        return true;
    }
    const char* path = executablePath ? executablePath : "";
    const char* name = crash::FileNamePart(path);
    // Length of the folder part with its '/'. For "/opt/kelvra/game" and "Crash.log" it is 12, and
    // 12 + 9 + 1 = 22 bytes are needed. A null executable path gives 0, leaving a name relative to
    // the current directory.
    size_t folder = static_cast<size_t>(name - path);
    if (folder + std::strlen(fileName) + 1 > size)
        return false;
    // Copies no terminator; the CopyText that follows supplies it.
    std::memcpy(out, path, folder);
    CopyText(out + folder, size - folder, fileName);
    return true;
}

LONG WriteExceptionReport(EXCEPTION_POINTERS* pointers, const char* threadLabel, const char* fileName)
{
    // Tested before the flag is claimed, so a call without usable pointers does not use up the one
    // report.
    if (!pointers || !pointers->ExceptionRecord || !pointers->ContextRecord)
        return EXCEPTION_CONTINUE_SEARCH;
    // Claimed before the file is created, so a failed creation also uses up the report, and a
    // second fault raised while writing returns here at once.
    if (g_reportWritten.exchange(true))
        return EXCEPTION_CONTINUE_SEARCH;
    crash::CaptureProcessFacts(); // already done by the frame; a no-op then
    const crash::ProcessFacts& facts = crash::Facts();
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const CONTEXT& context = *pointers->ContextRecord;

    char path[1400];
    crash::ReportFile file;
    if (!ExceptionReportPath(facts.executablePath, fileName ? fileName : "Crash.log", path, sizeof path) ||
        !file.Create(path)) {
        OutputDebugStringA("Error creating exception report");
        return EXCEPTION_CONTINUE_SEARCH;
    }

    char program[256];
    ProgramName(program, sizeof program);
    const uintptr_t pc = static_cast<uintptr_t>(context.Pc);
    crash::ModuleInfo module;
    // moduleName may point into module.path, so module has to stay in scope until the line is
    // printed.
    const char* moduleName = crash::FindModule(pc, module) ? crash::FileNamePart(module.path) : "Unknown";
    file.Printf("%s caused %s in module %s at %04x:%08llx.\r\n", program,
                GetExceptionName(record.ExceptionCode), moduleName, context.SegCs,
                static_cast<unsigned long long>(pc));
    file.Printf("Exception handler called in %s.\r\n", threadLabel ? threadLabel : "Unknown");
    WriteTime(file, "Error occurred at %d/%d/%d %02d:%02d:%02d.\r\n", crash::NowUnixSeconds());
    file.Printf("%s, run by %s.\r\n", facts.executablePath[0] ? facts.executablePath : "Unknown",
                facts.userName[0] ? facts.userName : "Unknown");
    file.Printf("%d processor(s), type %d.\r\n", static_cast<int>(facts.processorCount),
                static_cast<int>(facts.processorType));
    // Rounds up to whole megabytes: 1048577 bytes print as 2.
    file.Printf("%d MBytes physical memory.\r\n",
                static_cast<int>((facts.totalPhysicalBytes + (1u << 20) - 1) >> 20));
    // Both parameters must be present: the first tells a read (0) from a write, the second is the
    // address that was touched.
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        file.Printf("%s location %08llx caused an access violation.\r\n",
                    record.ExceptionInformation[0] ? "Write to" : "Read from",
                    static_cast<unsigned long long>(record.ExceptionInformation[1]));
    if (record.Description[0])
        file.Printf("Details: %.255s.\r\n", record.Description);

    WriteRegisters(file, context);
    WriteCodeBytes(file, pc);
    WriteStackTrace(file, context);

    file.Printf("\r\n\tModule list: names, addresses, sizes, time stamps and file times:\r\n");
    crash::ForEachModule(WriteModule, &file);
    file.Close();
    return EXCEPTION_CONTINUE_SEARCH;
}
