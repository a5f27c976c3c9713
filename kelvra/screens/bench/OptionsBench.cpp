// The options screen's costs, run by hand in the release build (headless:
// the tree only, no device):
//
//     ./build/release/kelvra/screens/kelvra_screens_bench --benchmark_filter=Options
//
// - OptionsShow100Bindings40Modes: message 181 opening "OPTIONS" (working
//   copy, every control filled, the key map of 100 bindings listed, the list
//   of 40 display modes placed). Goal: at most 5 ms.
// - OptionsAcceptWithoutReloads against PugixmlSaveOptionsDocument: "ACCEPT"
//   with nothing that reloads ("options.xml" written beside and renamed, the
//   key map left alone as it has not changed, the screen closed) against
//   pugixml saving the same document the same way (save_file, its ordinary
//   save, and a rename): /0 in a loop of saves alone, /1 each after a show
//   and close of the screen as ACCEPT comes (the caches as ACCEPT finds
//   them). Goal: at most 1.5x. Both write under TMPDIR:
//   TMPDIR=/dev/shm compares them on tmpfs, without the disk's file
//   creation, which swings.
// - OptionsSaveAlone: OrlOptions::Save of the live record by itself, the
//   part of ACCEPT that the peer's save stands for, timed as the peer is.
// - OptionsDocumentText against PugixmlOptionsDocumentText: the text of that
//   document alone, made by the options' writer from the record against
//   pugixml's save of its tree into memory (format_default, its ordinary
//   save). Goal: no slower than the peer.
// Times are the steady clock around the measured part only (manual time).
// Each benchmark checks that its work was done and fails otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "CorvaneBuildPaths.h"
#include "core/PathMapper.h"
#include "data/KeyMapping.h"
#include "foundation/HvFileData.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvInputImpl.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "screens/OrlScreens.h"
#include "screens/UIOptions.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvRootContainer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Router : HvGameMessageMgr {
    Router() : HvGameMessageMgr(515)
    {
        Publish(this);
        Initialize();
    }
    void Enter() { Publish(this); }
};

class BenchServices : public OrlScreenServices {
public:
    OrlOptions* GetOptions() override { return &live; }
    void SetGamma(float) override {}
    std::vector<UIOptionsDisplayMode> GetDeviceModes() const override
    {
        std::vector<UIOptionsDisplayMode> modes;
        for (uint32_t i = 0; i < 20; ++i)
            for (uint32_t bits : {16u, 32u}) modes.push_back({640 + 32 * i, 480 + 24 * i, bits});
        return modes;
    }
    bool IsDepthSupported(const UIOptionsDisplayMode&, int32_t) const override { return true; }
    void StartVolumePreview() override {}
    void StopVolumePreview() override {}
    void SetMenuInput(bool) override {}
    void SetHudShown(bool) override {}
    KeyMapping* GetKeyMapping() override { return &keys; }
    KeyMapping* GetDefaultKeyMapping() override { return &keys; }
    std::string DefaultSaveFolder() const override { return folder + "/save"; }
    std::vector<std::string> GetLocalAddresses() const override { return {}; }
    OrlOptions live;
    HvInputImpl device;
    KeyMapping keys{&device};
    std::string folder;
};

struct Screen {
    // The per-user folders (the password file ACCEPT keeps or removes) and the
    // game folder both in temporary folders under TMPDIR (so a run on tmpfs
    // compares the two sides without the disk).
    testsupport::TempHome home{"kelvra-bench-options-home"};
    testsupport::TempFolder game{"kelvra-bench-options"};
    Router router;
    HvStrMgr strings;
    BenchServices services;
    HvRootContainer root;
    bool ok = false;

    Screen()
    {
        services.folder = game.path;
        core::SetGameFolder(services.folder);
        std::filesystem::create_directories(services.folder + "/save");
        HvFileData::CreateGlobal();
        const std::string data = CORVANE_SAMPLE_DATA_DIR;
        std::ifstream in(data + "/strings.res", std::ios::binary);
        services.device.Initialize(nullptr);
        services.keys.BuildNameTables();
        for (int32_t i = 0; i < 100; ++i)
            services.keys.AddBinding(16 + i % 60, i % 2 ? -1 : 30 + i % 40, KeyMapping::kActions[i % 69].id);
        services.live.fileName = "options.xml";
        services.live.width = 640 + 32 * 19;
        services.live.height = 480 + 24 * 19;
        services.live.bitDepth = 32;
        OrlScreenServices::Install(&services);
        OrlScreens::Register();
        ok = strings.Read(in, "strings.res") && root.LoadFromFile((data + "/orl.res").c_str(), false);
        if (ok) root.Initialize();
    }
    ~Screen()
    {
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    void Open()
    {
        HvGameMessage* m = HvGameMessage::Create(181);
        m->AddParam(HvUIStr::Create(HvWString("MAIN")));
        m->AddParam(HvUIStr::Create(HvWString("OPTIONS")));
        m->AddParam(HvBool::Create(true));
        root.HandleGameMessage(m);
        m->Release();
    }
    void CloseAll()
    {
        HvGameMessage* m = HvGameMessage::Create(183);
        root.HandleGameMessage(m);
        m->Release();
    }
    UIOptions* Options() { return dynamic_cast<UIOptions*>(root.FindComponent("OPTIONS")); }
    // The globals the other benchmarks' stages set too (benchmarks may run
    // interleaved): set again at the start of each run, so ACCEPT writes into
    // this stage's temporary folder.
    void Enter()
    {
        core::SetGameFolder(services.folder);
        setenv("CORVANE_HOME", home.path.c_str(), 1);
        router.Enter();
        OrlScreenServices::Install(&services);
    }
};

// The key-map file's identity (inode and time), empty when there is none.
std::string KeyFileIdentity(const Screen& s)
{
    struct stat st {};
    const std::string path = s.services.folder + "/save/defplayr.keys";
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

Screen& Shared()
{
    static Screen* s = new Screen();
    s->Enter();
    return *s;
}

void BM_OptionsShow100Bindings40Modes(benchmark::State& state)
{
    Screen& s = Shared();
    if (!s.ok) return state.SkipWithError("the sample UI did not load");
    for (auto _ : state) {
        s.CloseAll();
        const auto start = Clock::now();
        s.Open();
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    UIOptions* o = s.Options();
    if (!o || !o->IsVisible() || o->GetBindings().size() != 100 || o->GetDisplayModes().size() != 40)
        state.SkipWithError("OPTIONS was not filled");
    s.CloseAll();
}
BENCHMARK(BM_OptionsShow100Bindings40Modes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OptionsAcceptWithoutReloads(benchmark::State& state)
{
    Screen& s = Shared();
    if (!s.ok) return state.SkipWithError("the sample UI did not load");
    size_t saved = 0, keyRewrites = 0;
    s.Open();
    if (UIOptions* o = s.Options(); HvComponent* accept = o ? o->FindComponent("ACCEPT") : nullptr) o->SendClick(accept);
    s.CloseAll();
    const std::string keyFile = KeyFileIdentity(s);
    const core::MapperCounts before = core::CountsSoFar();
    for (auto _ : state) {
        s.Open();
        UIOptions* o = s.Options();
        HvComponent* accept = o ? o->FindComponent("ACCEPT") : nullptr;
        if (!accept) return state.SkipWithError("no ACCEPT");
        // Emptied, not removed: a name taken away behind the path mapper's
        // back would make ACCEPT list the folder again, which it never does
        // in the game (the peer's file is emptied the same way).
        const std::string path = s.services.folder + "/options.xml";
        std::ofstream(path, std::ios::trunc).close();
        const auto start = Clock::now();
        o->SendClick(accept);
        state.SetIterationTime(Seconds(start, Clock::now()));
        std::error_code ec;
        saved += std::filesystem::file_size(path, ec) > 0 && !o->IsVisible();
        // The key map had nothing new: ACCEPT leaves its file as it was.
        keyRewrites += KeyFileIdentity(s) != keyFile;
        s.CloseAll();
    }
    if (saved != size_t(state.iterations())) state.SkipWithError("options.xml was not written");
    if (keyFile.empty() || keyRewrites) state.SkipWithError("the key map was written again");
    // What the path mapper asked of the system per run (shown, not timed).
    const core::MapperCounts after = core::CountsSoFar();
    state.counters["watchReads"] = benchmark::Counter(double(after.watchReads - before.watchReads), benchmark::Counter::kAvgIterations);
    state.counters["listings"] = benchmark::Counter(double(after.listingsMade - before.listingsMade), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OptionsAcceptWithoutReloads)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The peer: the document ACCEPT writes ("options.xml"; the key map it
// leaves alone), saved by pugixml beside the file and renamed over it,
// replacing the old file, as in ACCEPT.
void BM_PugixmlSaveOptionsDocument(benchmark::State& state)
{
    Screen& s = Shared();
    if (!s.ok) return state.SkipWithError("the sample UI did not load");
    if (!s.services.live.Save()) return state.SkipWithError("options.xml was not written");
    const std::string path = s.services.folder + "/options.xml";
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return state.SkipWithError("pugixml did not read the document");
    const auto saveBeside = [](const pugi::xml_document& d, const std::string& to) {
        return d.save_file((to + ".tmp").c_str()) && std::rename((to + ".tmp").c_str(), to.c_str()) == 0;
    };
    // With a range of 1, each save follows a show of the screen and its close
    // (not timed), as ACCEPT does: the caches as ACCEPT finds them, not as a
    // loop of saves alone leaves them.
    const bool afterShow = state.range(0) == 1;
    size_t saved = 0;
    for (auto _ : state) {
        if (afterShow) {
            s.Open();
            s.CloseAll();
        }
        std::ofstream(path, std::ios::trunc).close();
        const auto start = Clock::now();
        const bool ok = saveBeside(doc, path);
        state.SetIterationTime(Seconds(start, Clock::now()));
        std::error_code ec;
        saved += ok && std::filesystem::file_size(path, ec) > 0;
    }
    if (saved != size_t(state.iterations())) state.SkipWithError("pugixml did not save");
}
BENCHMARK(BM_PugixmlSaveOptionsDocument)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

void BM_OptionsDocumentText(benchmark::State& state)
{
    Screen& s = Shared();
    std::string text;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        s.services.live.WriteDocument(text);
        state.SetIterationTime(Seconds(start, Clock::now()));
        bytes += text.size();
    }
    if (bytes == 0 || text.find("</OptionsFile>") == std::string::npos) state.SkipWithError("no document made");
}
BENCHMARK(BM_OptionsDocumentText)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct TextWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void BM_PugixmlOptionsDocumentText(benchmark::State& state)
{
    Screen& s = Shared();
    std::string ours;
    s.services.live.WriteDocument(ours);
    pugi::xml_document doc;
    if (!doc.load_buffer(ours.data(), ours.size())) return state.SkipWithError("pugixml did not read the document");
    TextWriter out;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        out.text.clear();
        doc.save(out);
        state.SetIterationTime(Seconds(start, Clock::now()));
        bytes += out.text.size();
    }
    if (bytes == 0 || out.text.find("</OptionsFile>") == std::string::npos) state.SkipWithError("pugixml made nothing");
}
BENCHMARK(BM_PugixmlOptionsDocumentText)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

void BM_OptionsSaveAlone(benchmark::State& state)
{
    Screen& s = Shared();
    const std::string path = s.services.folder + "/options.xml";
    size_t saved = 0;
    for (auto _ : state) {
        std::ofstream(path, std::ios::trunc).close();
        const auto start = Clock::now();
        const bool ok = s.services.live.Save();
        state.SetIterationTime(Seconds(start, Clock::now()));
        std::error_code ec;
        saved += ok && std::filesystem::file_size(path, ec) > 0;
    }
    if (saved != size_t(state.iterations())) state.SkipWithError("options.xml was not written");
}
BENCHMARK(BM_OptionsSaveAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
