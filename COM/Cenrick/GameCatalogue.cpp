#include "Cenrick/GameCatalogue.h"

#include <sys/stat.h>

#include <cstdio>

#include "Cenrick/CenrickModule.h"
#include "Cenrick/ProfileFiles.h"
#include "core/PathMapper.h"
#include "core/Text.h"

namespace {

constexpr size_t kMaxCatalogueBytes = size_t(16) << 20;

struct TypeKeyword {
    LONG type;
    const char* keyword;
};
constexpr TypeKeyword kGameTypes[] = {
    {0, "DirectPlay"}, {1, "Oberane"}, {2, "3rdPartyExe"}, {3, "HybridExe"}, {4, "WebBased"},
};

bool FileExists(const std::string& windowsPath)
{
    struct stat st {};
    return stat(core::ToHostPath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "a,b": the number after the first comma is the second value; without a comma the whole text.
void ReadPair(const std::string& text, LONG pair[2])
{
    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        pair[0] = 0;
        pair[1] = core::ParseInt(text);
    } else {
        pair[0] = core::ParseInt(text.substr(0, comma));
        pair[1] = core::ParseInt(text.substr(comma + 1));
    }
}

} // namespace

GameCatalogue::GameCatalogue(std::string profileRoot, Fetch fetch)
    : profileRoot_(std::move(profileRoot)), fetch_(std::move(fetch))
{
    if (profileRoot_.empty()) return;
    catalogueFile_ = profileRoot_ + "Core\\" + "Games.ini";
    machineFile_ = profileRoot_ + "Core\\" + "Games.cfg";
    LoadGameList();
}

GameCatalogue::~GameCatalogue()
{
    for (auto& [key, record] : records_)
        if (record) SaveRecord(record.get(), false);
}

const char* GameCatalogue::GameTypeKeyword(LONG gameType)
{
    for (const auto& t : kGameTypes)
        if (t.type == gameType) return t.keyword;
    return "";
}

std::string GameCatalogue::KeyOf(LONG id) const
{
    auto it = games_.find(id);
    return it == games_.end() ? std::string() : it->second;
}

void GameCatalogue::LoadGameList()
{
    games_.clear();
    records_.clear();
    if (catalogueFile_.empty()) return;
    FILE* f = std::fopen(core::ToHostPath(catalogueFile_).c_str(), "rb");
    if (!f) return;
    std::string text;
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0 && text.size() < kMaxCatalogueBytes)
        text.append(block, std::min(n, kMaxCatalogueBytes - text.size()));
    std::fclose(f); // a read error keeps what was read so far
    ReadGameList(text);
}

void GameCatalogue::ReadGameList(const std::string& text)
{
    size_t pos = 0;
    bool inList = false;
    while (pos < text.size() && games_.size() < kMaxGames) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The file comes from the service, often with CR LF line ends.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inList) {
            inList = core::AsciiLower(line) == "[games]";
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) break;
        std::string key = line.substr(eq + 1);
        // The id from the fifth character up to the '=', whatever the first four are.
        LONG id = eq > 4 ? core::ParseInt(std::string_view(line).substr(4, eq - 4)) : 0;
        if (records_.count(key) || games_.count(id)) continue;
        records_.emplace(key, nullptr);
        games_[id] = key;
    }
}

HRESULT GameCatalogue::ReadSection(const std::string& file, const std::string& key, GameInfo& r)
{
    std::string section = "Game-" + key;
    const char* s = section.c_str();
    std::string v;
    if (cenrick::ProfileReadString(file, s, "Nothing", v) && v == "1") return CENRICK_E_GAME_NOT_SUPPORTED;
    if (!cenrick::ProfileReadString(file, s, "PrettyName", v)) return CENRICK_E_GAME_SECTION_MISSING;
    r.prettyName = v;
    r.keyName = key;
    r.id = cenrick::ProfileReadInt(file, s, "Id");
    r.parentId = cenrick::ProfileReadInt(file, s, "ParentId");
    if (cenrick::ProfileReadString(file, s, "LargeIconFile", v)) r.largeIconFile = v;
    if (cenrick::ProfileReadString(file, s, "LargeIconIndex", v)) ReadPair(v, r.largeIcon);
    if (cenrick::ProfileReadString(file, s, "SmallIconFile", v)) r.smallIconFile = v;
    if (cenrick::ProfileReadString(file, s, "SmallIconIndex", v)) ReadPair(v, r.smallIcon);
    r.minPlayers = cenrick::ProfileReadInt(file, s, "MinPlayers");
    r.maxPlayers = cenrick::ProfileReadInt(file, s, "MaxPlayers");
    if (cenrick::ProfileReadString(file, s, "GameType", v))
        for (const auto& t : kGameTypes)
            if (core::AsciiLower(v) == core::AsciiLower(t.keyword)) r.gameType = t.type;
    if (cenrick::ProfileReadString(file, s, "GameArenaMode", v)) {
        std::string mode = core::AsciiLower(v);
        if (mode == "open") r.arenaMode = 1;
        else if (mode == "close") r.arenaMode = 0;
    }
    if (cenrick::ProfileReadString(file, s, "Category", v)) r.category = v;
    if (cenrick::ProfileReadString(file, s, "LinkVersion", v)) r.linkVersion = v;
    if (cenrick::ProfileReadString(file, s, "CommandLine", v)) r.commandLine = v;
    if (cenrick::ProfileReadString(file, s, "GameRoomTypes", v)) {
        r.roomTypes.RemoveAll();
        size_t start = 0;
        while (start <= v.size()) {
            size_t comma = v.find(',', start);
            if (comma == std::string::npos) comma = v.size();
            LONG type = core::ParseInt(Trim(v.substr(start, comma - start)));
            if (type >= 5 && type <= 9) r.roomTypes.Add(static_cast<DWORD>(type));
            start = comma + 1;
        }
    }
    if (cenrick::ProfileReadString(file, s, "Version", v)) r.version = v;
    if ((r.gameType == 2 || r.gameType == 3) && cenrick::ProfileReadString(file, s, "ExeName", v)) r.exeName = v;
    if (r.gameType == 0) {
        r.directPlayGuid = GUID{};
        if (cenrick::ProfileReadString(file, s, "DPGUID", v) && !GuidFromString(v.c_str(), &r.directPlayGuid))
            r.directPlayGuid = GUID{};
    }
    return S_OK;
}

GameInfo* GameCatalogue::Record(const std::string& key, HRESULT& hr)
{
    auto it = records_.find(key);
    if (it == records_.end()) {
        hr = CENRICK_E_GAME_NOT_SUPPORTED;
        return nullptr;
    }
    if (it->second) {
        hr = S_OK;
        return it->second.get();
    }
    auto record = std::make_unique<GameInfo>();
    hr = ReadSection(catalogueFile_, key, *record);
    if (hr == CENRICK_E_GAME_NOT_SUPPORTED) return nullptr;
    if (FAILED(hr)) {
        *record = GameInfo();
        hr = ReadSection(machineFile_, key, *record);
        if (FAILED(hr)) return nullptr;
    }
    record->keyName = key;
    if (record->status == 0)
        record->status = static_cast<DWORD>(cenrick::ProfileReadInt(machineFile_, ("Game-" + key).c_str(), "Status"));
    it->second = std::move(record);
    return it->second.get();
}

HRESULT GameCatalogue::ExtendedValue(const std::string& key, const std::string& name, std::string& value)
{
    value.clear();
    if (!IsSupported(key)) return S_OK;
    cenrick::ProfileReadString(machineFile_, ("Game-" + key).c_str(), name.c_str(), value);
    return S_OK;
}

HRESULT GameCatalogue::SaveExtendedValue(const std::string& key, const std::string& name, const std::string& value)
{
    if (!IsSupported(key)) return CENRICK_E_GAME_NOT_SUPPORTED;
    return cenrick::ProfileWriteString(machineFile_, ("Game-" + key).c_str(), name.c_str(), value.c_str())
               ? S_OK
               : CENRICK_E_WRITE_FAILED;
}

HRESULT GameCatalogue::SaveRecord(const GameInfo* record, bool replace)
{
    if (!record) return E_POINTER;
    std::string key = record->keyName.Str();
    auto it = records_.find(key);
    if (it == records_.end()) return CENRICK_E_GAME_NOT_SUPPORTED;
    bool written = false;
    if (it->second) {
        written = cenrick::ProfileWriteString(machineFile_, ("Game-" + key).c_str(), "Status",
                                              core::FormatUInt(record->status).c_str());
        it->second->status = record->status;
    }
    if (replace) it->second = std::make_unique<GameInfo>(*record);
    return written ? S_OK : CENRICK_E_STATUS_NOT_SAVED;
}

HRESULT GameCatalogue::IsInstalled(const std::string& key, LONG& installed)
{
    installed = 0;
    HRESULT hr;
    GameInfo* record = Record(key, hr);
    if (!record) return hr;
    if (!(record->status & 2)) return E_FAIL;
    std::string path, exe;
    if (FAILED(hr = ExtendedValue(key, "ExePath", path))) return hr;
    if (FAILED(hr = ExtendedValue(key, "Exec", exe))) return hr;
    if (!exe.empty() && FileExists(path + exe)) {
        installed = 1;
        return S_OK;
    }
    // The installation has gone: looked for and not found.
    record->status = 1;
    SaveExtendedValue(key, "Status", "1");
    SaveExtendedValue(key, "ExePath", "");
    SaveExtendedValue(key, "Exec", "");
    return S_OK;
}

HRESULT GameCatalogue::DownloadConfigFile(const std::string& location)
{
    std::string url;
    if (location.empty()) {
        std::string base;
        cenrick::ProfileReadString(profileRoot_ + "Core\\" + "Tq.ini", "Games", "VantorGamesDataURL", base);
        if (base.empty()) return CENRICK_E_NO_GAMES_DATA_ADDRESS;
        url = base + "config/" + "1.0/" + "Games.ini";
    } else {
        for (const char* scheme : {"http://", "https://", "ftp://", "ftps://"})
            if (location.rfind(scheme, 0) == 0) url = location;
        if (url.empty()) {
            if (!FileExists(location)) return CENRICK_E_DOWNLOAD;
            catalogueFile_ = location;
        }
    }
    HRESULT hr = S_OK;
    if (!url.empty()) {
        if (!fetch_) return CENRICK_E_DOWNLOAD;
        hr = fetch_(url, profileRoot_ + "Core\\" + "Games.ini");
    }
    // Loaded records are dropped without saving their status.
    if (SUCCEEDED(hr)) LoadGameList();
    return hr;
}

HRESULT GameCatalogue::SessionGuid(LONG gameType, GUID& guid)
{
    std::string value;
    const char* keyword = GameTypeKeyword(gameType);
    if (!*keyword || !cenrick::ProfileReadString(catalogueFile_, "GameTypeGUID", keyword, value))
        return CENRICK_E_NO_SESSION_CLASS;
    GUID parsed;
    if (!GuidFromString(value.c_str(), &parsed)) return CO_E_CLASSSTRING;
    guid = parsed;
    return S_OK;
}
