#include "launcher/CLauncher.h"

#include "Brasswick/StringScrambler.h"
#include "core/PathMapper.h"
#include "ini/Ini.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>

using namespace launcher;

namespace {
std::string IniText(const char* section, const char* key, const std::string& file, size_t width)
{
    std::vector<char> buf(width + 1, 0);
    GetPrivateProfileStringA(section, key, "", buf.data(), DWORD(buf.size()), file.c_str());
    return std::string(buf.data());
}

bool FileExists(const std::string& windowsPath)
{
    struct stat st;
    return ::stat(core::ToHostPath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with)
{
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

bool DottedForm(const std::string& t)
{
    if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) return false;
    return std::count(t.begin(), t.end(), '.') == 3;
}

// The splitting rule of the session words and the router address: the first
// 33 characters are looked at; key before the separator, value after it.
void SplitAt(const std::string& word, char sep, std::string& key, std::string& value)
{
    const std::string w = word.substr(0, 33);
    const size_t at = w.find(sep);
    key = w.substr(0, at);
    value = at == std::string::npos ? std::string() : w.substr(at + 1);
}
} // namespace

int32_t LeadingDigits(const std::string& text)
{
    int64_t v = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), INT32_MAX);
    return int32_t(v);
}

std::string PercentEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string ConnectAddress(const std::string& templ, const std::string& user)
{
    std::string s = templ;
    ReplaceAll(s, "dp=%s", "dp=TqCLIENT1.0");
    ReplaceAll(s, "user=%s", "user=" + PercentEncode(user));
    return s;
}

std::string CLauncher::Core(const char* file) const { return m_profileRoot + "\\Core\\" + file; }

bool CLauncher::Configure(const ConfigInput& in)
{
    if (!m_consoleHandle) return Fail(65);
    m_loginVersion = in.loginVersion.substr(0, 32);
    m_game = in.game.substr(0, 32);
    m_sessionOptions = in.session.substr(0, 1024);
    const std::string section = "Game-" + m_game;
    Print("\nInitializing...\n");

    m_clientFolder = m_services.RegistryText(ClientKey, "Directory");
    m_connectUrl = ConnectAddress(m_services.RegistryText(ClientKey, "ConnectURL"), in.user);

    // APPDATA's "Obranet", else the client folder, as the client finds its
    // profile. With neither, no client is installed here: the launcher fails
    // with 10 ("No game-service client was detected.") rather than look in
    // the user's data folder, where the client's own last resort would have
    // put no catalogue either; the operator then learns the cause, not a
    // missing file further on.
    std::string appData;
    if (m_services.Environment("APPDATA", appData) && !appData.empty()) {
        appData = appData.substr(0, 259);
        m_profileRoot = appData;
        if (appData.back() != '\\' && appData.back() != '/') m_profileRoot += '\\';
        m_profileRoot += "Obranet";
    } else {
        m_profileRoot = m_clientFolder;
    }
    while (m_profileRoot.size() > 1 && (m_profileRoot.back() == '\\' || m_profileRoot.back() == '/'))
        m_profileRoot.pop_back();
    m_useLocalFiles = m_services.RegistryNumber(ClientKey, "LocalIniFile") != 0;
    if (m_profileRoot.empty()) return Fail(10);

    const std::string tqIni = Core("Tq.ini"), gamesIni = Core("Games.ini"), gamesCfg = Core("Games.cfg"),
                      dedicatedCfg = Core("Dedicated.cfg"), tqCfg = Core("Tq.cfg");
    if (!m_useLocalFiles) m_services.Download(m_connectUrl, tqIni);
    else if (!FileExists(tqIni)) return Fail(15);

    if (!m_useLocalFiles) {
        const std::string data = IniText("Games", "VantorGamesDataURL", tqIni, 127);
        if (data.empty()) return Fail(15);
        m_services.Download(data + "config/" + "1.0/" + "games.ini", gamesIni);
    } else if (!FileExists(gamesIni)) {
        return Fail(15);
    }

    if (!m_useLocalFiles) {
        if (!m_services.DownloadCatalogue()) return Fail(15);
        bool installed = false;
        if (m_services.IsGameInstalled(m_game, installed) == int32_t(0x80040800)) return Fail(71);
    }
    // Decided here: the game detection that would follow when the game is not
    // installed opens dialogs; nobody on a server can answer them and its
    // answer is not used, so only the question is asked.
    {
        bool installed = false;
        m_services.IsGameInstalled(m_game, installed);
    }

    const std::string type = IniText(section.c_str(), "GameType", gamesIni, 127);
    m_gameType = type == "Oberane" ? 2 : 1;

    if (!(m_options & OptUseIp)) {
        Print("Using external ip address.\n");
        m_addressMode = 2;
    } else {
        std::string upper;
        for (unsigned char c : in.useIp) {
            if (c > 127) break;
            upper += char(std::toupper(c));
        }
        if (upper == "LOCAL" || upper == "LAN" || upper == "INTERNAL") {
            m_localAddress = m_services.PrivateAddress();
            if (m_localAddress.empty()) return Fail(74);
            Print("Using local ip address: " + m_localAddress + "\n");
            m_addressMode = 1;
        } else if (upper == "EXTERNAL" || upper == "INTERNET") {
            Print("Using external ip address.\n");
            m_addressMode = 2;
        } else if (DottedForm(in.useIp)) {
            const auto mine = m_services.InterfaceAddresses();
            if (std::find(mine.begin(), mine.end(), in.useIp) == mine.end()) return Fail(67);
            m_specifiedAddress = in.useIp;
            Print("Using specified ip address: " + m_specifiedAddress + "\n");
            m_addressMode = 3;
        } else {
            return Fail(76);
        }
    }

    if ((m_options & OptRouterDebug) == OptRouterDebug) {
        std::string address, port;
        SplitAt(in.routerDebug, ':', address, port);
        if (address.empty() || port.empty()) return Fail(64);
        for (RouterEntry& r : m_routers) r = RouterEntry{address.substr(0, 128), uint16_t(LeadingDigits(port))};
    } else {
        if (!m_useLocalFiles) {
            // Used as a format with two empty texts: what "%s" remains goes.
            std::string url = m_connectUrl;
            for (int i = 0; i < 2; ++i)
                if (size_t at = url.find("%s"); at != std::string::npos) url.erase(at, 2);
            if (!m_services.Download(url, dedicatedCfg)) return Fail(20);
            m_services.Download(m_connectUrl, tqIni);
        }
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i);
            m_routers[i].address = IniText("Servers", ("RouterIP" + n).c_str(), dedicatedCfg, 128);
            m_routers[i].port =
                uint16_t(GetPrivateProfileIntA("Servers", ("RouterLauncherPort" + n).c_str(), 40005, dedicatedCfg.c_str()));
        }
        if (m_routers[0].address.empty() && m_routers[1].address.empty()) return Fail(68);
    }

    if (m_options & OptUser) {
        if (in.user.empty() || !IsSafeUserName(in.user)) return Fail(1);
        m_user = in.user.substr(0, 16);
        if (IniText("Preferences", "LastUserNick", tqCfg, 15).empty())
            WritePrivateProfileStringA("Preferences", "LastUserNick", m_user.c_str(), tqCfg.c_str());
    } else {
        m_user = IniText("Preferences", "LastUserNick", tqCfg, 15);
        if (m_user.empty()) m_user = GuestUser;
        // The stored nick names the profile file too.
        else if (!IsSafeUserName(m_user)) return Fail(1);
    }

    if (m_options & OptExecute) {
        if (!in.execute.empty()) {
            std::string path, args;
            SplitExecute(in.execute, path, args);
            m_serverPath = path;
            m_serverArgs = args;
            m_executeGiven = true;
            m_process.SetExecutable(path);
            m_process.SetArguments(SplitWords(args));
        }
    } else if (m_gameType & 1) {
        const std::string folder = IniText(section.c_str(), "ExePath", gamesCfg, 254);
        const std::string name = IniText(section.c_str(), "ExeName", gamesIni, 254);
        if (folder.empty() || name.empty()) return Fail(4);
        // The catalogue is downloaded: its name must be a bare file name that
        // exists in the installed folder, never a path of its own choosing.
        if (name.find_first_of("\\/:") != std::string::npos || name == "." || name == "..") return Fail(4);
        std::string path = folder;
        if (path.back() != '\\' && path.back() != '/') path += '\\';
        path += name;
        if (!FileExists(path)) return Fail(4);
        m_serverPath = path;
    } else {
        m_serverPath = m_services.RegistryText(std::string("SOFTWARE\\Oberane\\Tessary Games\\") + m_game,
                                               "dedicatedexec");
        if (m_serverPath.empty()) return Fail(4);
    }

    if (m_options & OptPassword) {
        if (in.password.empty()) return Fail(2);
        m_password = in.password.substr(0, 16);
    } else {
        const std::string stored =
            IniText("Profile", "LastUserPassword", Core(("Profiles\\" + m_user + ".cfg").c_str()), 16);
        if (!stored.empty()) m_password = std::string(DecodeString(CString(stored.c_str())).Str()).substr(0, 16);
        else if (m_user != GuestUser) return Fail(6);
    }

    VersionDetection();
    if (!CatalogueDefaults()) return false;
    if ((m_options & OptSession) && !SessionSettings(m_sessionOptions)) return Fail(60);
    return true;
}

void CLauncher::VersionDetection()
{
    std::string exePath, product = m_game;
    if (!m_services.ExtendedExePath(m_game, exePath)) {
        const std::string gamesIni = Core("Games.ini");
        if (!FileExists(gamesIni)) return;
        const std::string parent = IniText(("Game-" + m_game).c_str(), "ParentId", gamesIni, 31);
        if (parent.empty()) return;
        product = IniText("Games", ("Game" + parent).c_str(), gamesIni, 31);
        // The parent's name becomes a path too.
        if (!IsValidGameName(product)) return;
        if (!m_services.ExtendedExePath(product, exePath)) return;
    }
    const std::string versions = m_profileRoot + "\\Core\\Xml\\" + product + ".xml";
    std::string service, game;
    if (m_services.FindVersions(product, versions, exePath, service, game)) {
        m_serviceVersion = service.substr(0, 32);
        m_gameVersion = game.substr(0, 32);
    }
}

bool CLauncher::CatalogueDefaults()
{
    const std::string gamesIni = Core("Games.ini"), section = "Game-" + m_game;
    if (m_gameVersion.empty()) m_gameVersion = IniText(section.c_str(), "Version", gamesIni, 32);
    if (m_gameVersion.empty()) return Fail(7);
    if (m_sessionName.empty()) {
        if (m_user != GuestUser) {
            m_sessionName = m_user.substr(0, 22) + "'s Server";
        } else {
            m_gameDisplayName = IniText(section.c_str(), "PrettyName", gamesIni, 32);
            m_sessionName = m_gameDisplayName.substr(0, 22) + " Server";
        }
    }
    if (m_maxPlayers == 0) {
        const std::string max = IniText(section.c_str(), "MaxPlayers", gamesIni, 126);
        if (max.empty()) return Fail(8);
        m_maxPlayers = LeadingDigits(max);
    }
    return true;
}

bool CLauncher::SessionSettings(const std::string& text)
{
    if (text.empty()) return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, std::min<size_t>(end - start, 127));
        start = end + 1;
        std::string key, value;
        SplitAt(word, '=', key, value);
        if (key.empty()) continue;
        if (key == "id") {
            m_sessionIdGiven = true;
            m_groupId = LeadingDigits(value);
        } else if (key == "name") {
            m_sessionName = value.substr(0, 32);
        } else if (key == "version") {
            m_gameVersion = value.substr(0, 32);
        } else if (key == "password") {
            m_sessionPassword = value.substr(0, 16);
        } else if (key == "maxplayer" || key == "maxplayers") {
            m_maxPlayers = LeadingDigits(value);
        } else if (key == "maxvisitor" || key == "maxvisitors") {
            m_maxVisitors = LeadingDigits(value);
        } else {
            return false;
        }
    }
    return true;
}
