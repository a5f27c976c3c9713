// The history store's costs, run by hand from the release build:
//   BM_AppendEvent  one event recorded (lock, check, record, count), against
//   BM_PlainAppend  the same record bytes written with O_APPEND alone, and
//   BM_EventIdWrite the profile write of the last event id each append makes;
//   BM_Fill         the filler reading 10,000 events into display lines, against
//   BM_ReaderAlone  the bounded reader alone on the same file: opened, locked
//                   shared, read into a buffer made once and every record
//                   parsed, as the filler reads (the goal: the fill within 3x
//                   of it), and
//   BM_ParseAlone   the same records parsed from bytes already in memory.
// Each checks that its work was done (the file's count, the lines made).
// Run with TMPDIR=/dev/shm so that the files are on tmpfs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FriendsPlugin/HistoryFile.h"
#include "FriendsPlugin/HistoryStore.h"
#include "FriendsPlugin/tests/ConfigReady.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "com/Com.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace historybench {

// The configuration component (event ids, show flags) registered once, in a
// home of its own.
bool ConfigReady() { return friendsharness::ConfigReady(CORDELINE_CENRICK, "friends-bench-home", false); }

// The Windows form of a host folder without a game folder: "C:" and the path.
CString WindowsFolder(const std::string& host)
{
    std::string w = "C:" + host;
    std::replace(w.begin(), w.end(), '/', '\\');
    return CString((w + "\\").c_str());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int32_t RecordsIn(const std::string& bytes, int32_t* countField)
{
    history::Reader reader(bytes);
    int32_t count = 0;
    if (!reader.Header() || !reader.Count(count)) return -1;
    if (countField) *countField = count;
    history::Record r;
    int32_t n = 0;
    while (reader.Next(r)) ++n;
    return n;
}

const char* const kText = "Are you coming to the match tonight? Bring the new maps.";

void BM_AppendEvent(benchmark::State& state)
{
    if (!ConfigReady()) {
        state.SkipWithError("the configuration component did not register");
        return;
    }
    testsupport::TempFolder temp("friends-append-bench");
    CHistoryStore store;
    store.SetPaths(WindowsFolder(temp.path) + "alice%", WindowsFolder(temp.path) + "alice.cfg");
    time_t t = 1017253805;
    struct tm local {};
    localtime_r(&t, &local);
    int64_t appended = 0;
    for (auto _ : state) {
        if (!store.AppendEvent("bob", kText, history::PageReceived, 0, local)) {
            state.SkipWithError("an append failed");
            return;
        }
        ++appended;
    }
    int32_t count = 0;
    const int32_t records = RecordsIn(ReadFile(temp.path + "/alice%bob.his"), &count);
    if (count != appended || records != appended) state.SkipWithError("the file does not hold every event");
    state.SetItemsProcessed(appended);
}
BENCHMARK(BM_AppendEvent);

void BM_PlainAppend(benchmark::State& state)
{
    testsupport::TempFolder temp("friends-plain-bench");
    const std::string path = temp.path + "/alice%bob.his";
    std::string record;
    history::PutRecord(record, {1, 1017253805, 0, history::PageReceived, "bob", kText});
    int64_t appended = 0;
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        if (fd >= 0) close(fd);
        if (!ok) {
            state.SkipWithError("a write failed");
            return;
        }
        ++appended;
    }
    if (static_cast<int64_t>(ReadFile(path).size()) != appended * static_cast<int64_t>(record.size()))
        state.SkipWithError("the file does not hold every record");
    state.SetItemsProcessed(appended);
}
BENCHMARK(BM_PlainAppend);

void BM_EventIdWrite(benchmark::State& state)
{
    ICoExtendedConfig* config = nullptr;
    if (!ConfigReady() || FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                                  reinterpret_cast<void**>(&config)))) {
        state.SkipWithError("the configuration component did not register");
        return;
    }
    testsupport::TempFolder temp("friends-id-bench");
    const std::string file = std::string(WindowsFolder(temp.path).GetString()) + "alice.cfg";
    BSTR f = com::AllocBstrFromAnsi(file.c_str()), section = com::AllocBstrFromAnsi("Profile"),
         key = com::AllocBstrFromAnsi("LastEventId");
    LONG id = 0;
    for (auto _ : state) config->SetConfigLongEx(f, section, key, ++id);
    LONG back = 0;
    config->GetConfigLongEx(f, section, key, &back);
    if (back != id) state.SkipWithError("the last id was not kept");
    SysFreeString(f);
    SysFreeString(section);
    SysFreeString(key);
    config->Release();
    state.SetItemsProcessed(id);
}
BENCHMARK(BM_EventIdWrite);

constexpr int32_t kEvents = 10000;

// A history of kEvents pages and files, alternating directions.
std::string TenThousandEvents()
{
    std::string bytes = history::HeaderBytes(kEvents);
    const uint32_t kinds[] = {history::PageReceived, history::PageSent, history::FileOffered, history::FileSent};
    for (int32_t i = 1; i <= kEvents; ++i) {
        const uint32_t kind = kinds[i % 4];
        const uint32_t direction = kind == history::PageSent || kind == history::FileSent ? 1 : 0;
        history::PutRecord(bytes, {i, 1017253805u + static_cast<uint32_t>(i) * 60u, direction, kind, "bob",
                                   std::string(kText) + " #" + std::to_string(i)});
    }
    return bytes;
}

void BM_Fill(benchmark::State& state)
{
    if (!ConfigReady()) {
        state.SkipWithError("the configuration component did not register");
        return;
    }
    testsupport::TempFolder temp("friends-fill-bench");
    std::ofstream(temp.path + "/alice%bob.his", std::ios::binary) << TenThousandEvents();
    CHistoryStore store;
    store.SetPaths(WindowsFolder(temp.path) + "alice%", WindowsFolder(temp.path) + "alice.cfg");
    const std::vector<CString> friends{"bob"};
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (auto _ : state) {
        HistoryLines lines;
        lines.reserve(kEvents);
        ResetEvent(done);
        CHistoryFillerThread filler;
        filler.Setup(friends, &lines, store, stop, done, nullptr);
        filler.Run();
        if (lines.size() != static_cast<size_t>(kEvents) || lines.back().id != kEvents ||
            WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
            state.SkipWithError("the filler did not make a line per event");
            break;
        }
        benchmark::DoNotOptimize(lines.back().text.data());
    }
    CloseHandle(stop);
    CloseHandle(done);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);

// The records of bytes as views, as the filler takes them; -1 for another header.
int32_t ViewsIn(std::string_view bytes)
{
    history::Reader reader(bytes);
    int32_t count = 0;
    if (!reader.Header() || !reader.Count(count)) return -1;
    history::RecordView r;
    int32_t n = 0;
    size_t textBytes = 0;
    while (n < count && reader.Next(r)) {
        textBytes += r.text.size();
        ++n;
    }
    benchmark::DoNotOptimize(textBytes);
    return n;
}

void BM_ReaderAlone(benchmark::State& state)
{
    testsupport::TempFolder temp("friends-reader-bench");
    const std::string path = temp.path + "/alice%bob.his";
    const std::string events = TenThousandEvents();
    std::ofstream(path, std::ios::binary) << events;
    // One buffer for every read, its pages made before the clock runs.
    std::string buffer(events.size(), '\0');
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        if (fd < 0 || flock(fd, LOCK_SH | LOCK_NB) != 0 || fstat(fd, &st) != 0) {
            if (fd >= 0) close(fd);
            state.SkipWithError("the file did not open");
            break;
        }
        const size_t size = std::min(static_cast<size_t>(st.st_size), buffer.size());
        const bool read = pread(fd, buffer.data(), size, 0) == static_cast<ssize_t>(size);
        close(fd);
        if (!read || ViewsIn({buffer.data(), size}) != kEvents) {
            state.SkipWithError("the reader did not read every record");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond);

void BM_ParseAlone(benchmark::State& state)
{
    const std::string bytes = TenThousandEvents();
    for (auto _ : state) {
        if (ViewsIn(bytes) != kEvents) {
            state.SkipWithError("the reader did not read every record");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond);

} // namespace historybench
