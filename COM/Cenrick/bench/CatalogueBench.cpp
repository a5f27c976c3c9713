// Loading a catalogue of 200 games: the game list and every record, as the
// client does at start-up (about twenty keys read per game from Games.ini).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Cenrick/GameCatalogue.h"
#include "testsupport/TempFolder.h"

namespace {

std::string Catalogue(int games)
{
    std::string s = "[Games]\r\n";
    for (int i = 1; i <= games; ++i) s += "Game" + std::to_string(i) + "=Game" + std::to_string(i) + "\r\n";
    s += "\r\n";
    for (int i = 1; i <= games; ++i) {
        std::string n = std::to_string(i);
        s += "[Game-Game" + n + "]\r\nPrettyName=Game number " + n + "\r\nId=" + n +
             "\r\nParentId=0\r\nCategory=Action\r\nGameType=HybridExe\r\nExeName=game" + n +
             ".exe\r\nGameArenaMode=OPEN\r\nLinkVersion=1.0\r\nCommandLine=-client %s -password %s\r\n"
             "LargeIconFile=g" + n + ".ico\r\nLargeIconIndex=0,1\r\nSmallIconFile=s" + n +
             ".ico\r\nSmallIconIndex=0,2\r\nMinPlayers=2\r\nMaxPlayers=32\r\nGameRoomTypes=5,6,7\r\nVersion=1.0." + n +
             "\r\n\r\n";
    }
    return s;
}

void BM_CatalogueLoad(benchmark::State& state)
{
    testsupport::TempFolder temp("corvane-catalogue-bench");
    std::filesystem::create_directories(temp.path + "/Core");
    std::ofstream(temp.path + "/Core/Games.ini", std::ios::binary) << Catalogue(int(state.range(0)));
    std::string root = temp.path + "/";
    const size_t games = size_t(state.range(0));
    for (auto _ : state) {
        auto catalogue = std::make_unique<GameCatalogue>(root, GameCatalogue::Fetch());
        size_t loaded = 0;
        for (const auto& [id, key] : catalogue->Games()) {
            HRESULT hr = E_FAIL;
            const auto* record = catalogue->Record(key, hr);
            benchmark::DoNotOptimize(record);
            // A record counts when its own fields were read (its id and the
            // player bounds every game of this catalogue has).
            if (record && SUCCEEDED(hr) && record->id == id && record->maxPlayers == 32 && !record->exeName.IsEmpty())
                ++loaded;
        }
        if (catalogue->Games().size() != games || loaded != games) {
            state.PauseTiming();
            catalogue.reset();
            state.ResumeTiming();
            state.SkipWithError("not every game and record of the catalogue loaded");
            return;
        }
        state.PauseTiming(); // unloading writes the statuses: not part of the load
        catalogue.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CatalogueLoad)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
