// The data manager loading a generated data folder of 1,000 record files of
// mixed kinds, as at start-up; and mission files read header-only (as the
// manager does) beside whole. Reports files per second and the process's peak
// resident memory. The peer, in the same run: read each of the same files into
// a buffer and parse it with pugixml (load_buffer_inplace, its fastest ordinary
// call), checking every root element. The paired benchmarks run both sides in
// turns and give the ratio of their medians, the figure to compare on a loaded
// machine.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "core/PathMapper.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvModsSystem.h"
#include "framework/HvClassUtils.h"
#include "framework/OrlMessageMgr.h"
#include "testsupport/PairedTiming.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGuns = 200, kProjectiles = 150, kItems = 150, kActors = 150, kVehicles = 100, kGameTypes = 100,
              kMissions = 100, kKits = 25, kOutfits = 25;
constexpr int kFiles = kGuns + kProjectiles + kItems + kActors + kVehicles + kGameTypes + kMissions + kKits + kOutfits;
static_assert(kFiles == 1000);

void Put(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string N(int i) { return std::to_string(i); }

std::string GunText(int i)
{
    return "<GunFile><VersionNumber>1.5</VersionNumber><ModelFileName>g" + N(i) +
           ".mdl</ModelFileName><NameToken>GUN_" + N(i) +
           "</NameToken><Weight>3.4</Weight><MagazineCapacity>30</MagazineCapacity><MaxRange>400</MaxRange>"
           "<Selective><SelectiveOption RateOfFire=\"0\" RoundsPerPull=\"1\" StartSound=\"s.wav\"/>"
           "<SelectiveOption RateOfFire=\"700\" IsFullAuto=\"1\" StartSound=\"a.wav\" EndSound=\"e.wav\"/></Selective>"
           "<Recoil>1.2</Recoil><RunStandAccuracy>4</RunStandAccuracy><WalkStandAccuracy>2</WalkStandAccuracy>"
           "<StationaryProneAccuracy>0.5</StationaryProneAccuracy><WeaponMotionType>1</WeaponMotionType>"
           "<ZoomSettings><Zoom>1.5</Zoom><Zoom>3</Zoom></ZoomSettings><TracerFrequency>5</TracerFrequency>"
           "<DescriptionToken>D</DescriptionToken></GunFile>";
}

const std::string kExplosion =
    "<VisualExplosionType>1</VisualExplosionType><IsDirectional>FALSE</IsDirectional><BlastRadius>8</BlastRadius>"
    "<CombatCoefficient><CombatCoefficientIndex>0</CombatCoefficientIndex><CombatCoefficientV0>1</CombatCoefficientV0>"
    "<CombatCoefficientK1>0.8</CombatCoefficientK1></CombatCoefficient>";

// A mission with a large engine section that a header read never parses.
std::string MissionText(int i)
{
    std::string s = "<MissionFile><VersionNumber>2.0</VersionNumber><Shell><Name>M" + N(i) +
                    "</Name></Shell><Lobby/><Engine>";
    for (int k = 0; k < 200; ++k)
        s += "<Actor Tag=\"a" + N(k) + "\" Id=\"" + N(k) + "\"><Position>1.00;2.00;3.00;</Position></Actor>";
    return s + "</Engine><Editor/></MissionFile>";
}

struct Folder {
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR"); // the run's own, as the tests'
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvra-data-bench-XXXXXX";
        root = mkdtemp(pattern.data());
        const fs::path d = root / "data";
        for (int i = 0; i < kGuns; ++i) Put(d / "equip" / ("g" + N(i) + ".gun"), GunText(i));
        for (int i = 0; i < kProjectiles; ++i)
            Put(d / "equip" / ("p" + N(i) + ".prj"),
                "<ProjectileFile><Type>1</Type><NameToken>P</NameToken><Weight>0.4</Weight>" + kExplosion +
                    "</ProjectileFile>");
        for (int i = 0; i < kItems; ++i)
            Put(d / "equip" / ("h" + N(i) + ".itm"),
                "<HandHeldItemFile><NameToken>H</NameToken><Type>2</Type>" + kExplosion + "</HandHeldItemFile>");
        for (int i = 0; i < kActors; ++i)
            Put(d / "actor" / "MP Actor Files" / ("Platoon " + N(1 + i % 4)) / ("mp_plt" + N(1 + i % 4) + "_" + N(i) + ".atr"),
                "<ActorFile><ActorName>A" + N(i) + "</ActorName><ModelName>a.chr</ModelName><LOD2>b.chr</LOD2>"
                "<Weapon>3</Weapon><HeadAttachment>helmet</HeadAttachment><VoiceType>2</VoiceType></ActorFile>");
        for (int i = 0; i < kVehicles; ++i)
            Put(d / "actor" / ("v" + N(i) + ".vcl"),
                "<VehicleFile><Type>6</Type><ModelName>jeep</ModelName><WeaponCount>2</WeaponCount>"
                "<Weapon WeaponType=\"1\" WeaponFilename=\"m60.gun\"/><Weapon WeaponType=\"2\" WeaponFilename=\"at4.gun\"/>"
                "<BodyMass>1200</BodyMass></VehicleFile>");
        for (int i = 0; i < kGameTypes; ++i)
            Put(d / "mission" / ("t" + N(i) + ".gtf"),
                "<GameTypeFile><Name>T</Name><Points>1</Points><DependencyList><Team Tag=\"a\" Id=\"1\"/>"
                "</DependencyList><Objectives><Objective ScriptId=\"1\" Text=\"x\"/></Objectives></GameTypeFile>");
        for (int i = 0; i < kMissions; ++i) Put(d / "mission" / ("m" + N(i) + ".mis"), MissionText(i));
        for (int i = 0; i < kKits; ++i)
            Put(d / "kits" / ("k" + N(i) + ".kil"),
                "<KitRestriction Name=\"K\"><Actor Name=\"mp_plt1_a\"><Kit Name=\"a.kit\"/></Actor></KitRestriction>");
        for (int i = 0; i < kOutfits; ++i)
            Put(d / "outfits" / ("o" + N(i) + ".off"), "<OutfitFile><KitFileName>a.kit</KitFileName></OutfitFile>");
        Put(d / "equip" / "CmbtModl.xml", "<CombatModelFile><VersionNumber>1.1</VersionNumber></CombatModelFile>");
        Put(d / "sound" / "effects.xml", "<SoundVolFile><Entry Filename=\"a.wav\"/></SoundVolFile>");
        core::SetGameFolder(root.string());
        HvLog::CreateGlobal()->SetEcho(false);
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
        HvClassUtils::GetInstance()->Initialize();
        OrlMessageMgr::GetInstance()->Initialize();
    }
    ~Folder()
    {
        OrlMessageMgr::GetInstance()->Release();
        delete HvClassUtils::Existing();
        DestroyModsSystem();
        HvLog::DestroyGlobal();
        core::SetGameFolder("");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

Folder& TheFolder()
{
    static Folder f;
    return f;
}

double PeakResidentMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// One start-up's load and the shutdown after it; the records loaded.
int32_t DataMgrCycle(benchmark::State& state)
{
    OrlDataMgr* d = OrlDataMgr::GetInstance();
    if (d->Initialize() != 0) state.SkipWithError("a file was refused");
    const int32_t loaded = d->GetGunCount() + d->GetProjectileCount() + d->GetHandHeldItemCount() + d->GetActorCount() +
                           d->GetVehicleCount() + d->GetGameTypeCount() + d->GetMissionCount() +
                           d->GetKitRestrictionCount() + d->GetOutfitCount();
    d->Release();
    return loaded;
}

void BM_DataMgrStartUpLoad(benchmark::State& state)
{
    TheFolder();
    int32_t loaded = 0;
    for (auto _ : state) loaded = DataMgrCycle(state);
    if (loaded != kFiles) state.SkipWithError("not every record file was loaded");
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_DataMgrStartUpLoad)->Unit(benchmark::kMillisecond);

// Every record file of the folder (the kinds the manager loads, found once
// outside the timing), with the root element the manager requires.
struct PeerFile {
    std::string path;
    std::string root;
};

std::vector<PeerFile> PeerFiles(const char* onlyExtension)
{
    const std::pair<const char*, const char*> roots[] = {
        {".gun", "GunFile"},         {".prj", "ProjectileFile"}, {".itm", "HandHeldItemFile"},
        {".atr", "ActorFile"},       {".vcl", "VehicleFile"},    {".gtf", "GameTypeFile"},
        {".mis", "MissionFile"},     {".kil", "KitRestriction"}, {".off", "OutfitFile"}};
    std::vector<PeerFile> files;
    for (const auto& e : fs::recursive_directory_iterator(TheFolder().root / "data")) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (onlyExtension && ext != onlyExtension) continue;
        for (const auto& [x, root] : roots)
            if (ext == x) files.push_back({e.path().string(), root});
    }
    return files;
}

// Reads the file into the reused buffer and parses it in place; true when its
// root element is the one expected.
bool PeerReadAndParse(const char* path, const char* root, std::vector<char>& buffer)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool parsed = false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        buffer.resize(size_t(st.st_size));
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        pugi::xml_document doc;
        parsed = n == st.st_size && doc.load_buffer_inplace(buffer.data(), size_t(n)) &&
                 std::strcmp(doc.document_element().name(), root) == 0;
    }
    ::close(fd);
    return parsed;
}

size_t PeerPass(const std::vector<PeerFile>& files, std::vector<char>& buffer)
{
    size_t parsed = 0;
    for (const PeerFile& f : files) parsed += PeerReadAndParse(f.path.c_str(), f.root.c_str(), buffer);
    return parsed;
}

// The peer finding its files as the manager does: each folder the manager
// searches listed once (readdir, the fastest ordinary listing), its files of
// the wanted kinds read and parsed.
size_t PeerListingPass(std::vector<char>& buffer)
{
    struct Search {
        const char* folder;
        std::vector<std::pair<const char*, const char*>> kinds; // extension, root
    };
    static const Search searches[] = {
        {"data/equip", {{".itm", "HandHeldItemFile"}, {".prj", "ProjectileFile"}, {".gun", "GunFile"}}},
        {"data/actor", {{".vcl", "VehicleFile"}, {".atr", "ActorFile"}}},
        {"data/actor/MP Actor Files/Platoon 1", {{".atr", "ActorFile"}}},
        {"data/actor/MP Actor Files/Platoon 2", {{".atr", "ActorFile"}}},
        {"data/actor/MP Actor Files/Platoon 3", {{".atr", "ActorFile"}}},
        {"data/actor/MP Actor Files/Platoon 4", {{".atr", "ActorFile"}}},
        {"data/mission", {{".gtf", "GameTypeFile"}, {".mis", "MissionFile"}}},
        {"data/kits", {{".kil", "KitRestriction"}}},
        {"data/outfits", {{".off", "OutfitFile"}}}};
    static const std::string root = TheFolder().root.string() + "/";
    std::string path;
    size_t parsed = 0;
    for (const Search& s : searches) {
        const std::string folder = root + s.folder + "/";
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_type != DT_REG) continue;
            const char* dot = std::strrchr(e->d_name, '.');
            if (!dot) continue;
            for (const auto& [extension, rootName] : s.kinds) {
                if (std::strcmp(dot, extension) != 0) continue;
                path.assign(folder).append(e->d_name);
                parsed += PeerReadAndParse(path.c_str(), rootName, buffer);
            }
        }
        ::closedir(dir);
    }
    return parsed;
}

// Reads each file into one reused buffer and parses it in place.
void PeerLoad(benchmark::State& state, const std::vector<PeerFile>& files, size_t expected)
{
    std::vector<char> buffer;
    size_t parsed = 0;
    for (auto _ : state) parsed = PeerPass(files, buffer);
    if (parsed != expected) state.SkipWithError("not every file was read and parsed");
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * double(files.size()),
                                                   benchmark::Counter::kIsRate);
}

void BM_Pugixml_ReadAndParse1000(benchmark::State& state) { PeerLoad(state, PeerFiles(nullptr), kFiles); }
BENCHMARK(BM_Pugixml_ReadAndParse1000)->Unit(benchmark::kMillisecond);

void BM_Pugixml_Missions(benchmark::State& state) { PeerLoad(state, PeerFiles(".mis"), kMissions); }
BENCHMARK(BM_Pugixml_Missions)->Unit(benchmark::kMillisecond);

// The manager and the peer in turns, in one benchmark (see PairedTiming.h):
// ours_ms / peer_ms are medians of the thread's CPU time. Both check their
// work on every run: every record filed, every file parsed with its root.
void PairedLoad(benchmark::State& state, bool peerLists)
{
    TheFolder();
    const std::vector<PeerFile> files = PeerFiles(nullptr);
    std::vector<char> buffer;
    bool complete = true;
    testsupport::TimeInTurns(
        state, [&] { complete &= DataMgrCycle(state) == kFiles; },
        [&] { complete &= (peerLists ? PeerListingPass(buffer) : PeerPass(files, buffer)) == kFiles; });
    if (!complete) state.SkipWithError("a side did not load every record file");
}
// The peer given the list of files, found outside the timing.
void BM_Paired_DataMgr_Pugixml1000(benchmark::State& state) { PairedLoad(state, false); }
BENCHMARK(BM_Paired_DataMgr_Pugixml1000)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(150));
// The peer listing the manager's folders itself, as the manager must.
void BM_Paired_DataMgr_PugixmlListing1000(benchmark::State& state) { PairedLoad(state, true); }
BENCHMARK(BM_Paired_DataMgr_PugixmlListing1000)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(150));

// Missions both ways: the header (up to "Engine") as the manager reads them,
// and the whole file.
void MissionLoad(benchmark::State& state, bool headerOnly)
{
    TheFolder();
    HvFileData* finder = HvFileData::Get();
    int32_t indices[kMissions];
    for (int i = 0; i < kMissions; ++i) indices[i] = finder->Open(HvString(("m" + N(i) + ".mis").c_str()));
    for (auto _ : state) {
        for (int i = 0; i < kMissions; ++i) {
            MissionFile m;
            const bool ok = headerOnly ? m.LoadHeader(indices[i]) : m.LoadFromFile(indices[i]);
            if (!ok) state.SkipWithError("a mission was refused");
            benchmark::DoNotOptimize(m.version);
        }
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMissions,
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = PeakResidentMiB();
}
void BM_MissionsHeaderOnly(benchmark::State& state) { MissionLoad(state, true); }
void BM_MissionsWhole(benchmark::State& state) { MissionLoad(state, false); }
BENCHMARK(BM_MissionsHeaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionsWhole)->Unit(benchmark::kMillisecond);

} // namespace
