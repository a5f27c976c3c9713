#include "launcher/CLauncher.h"

#include "core/PathMapper.h"
#include "ini/Ini.h"

#include <sys/stat.h>

#include <cstring>

using namespace launcher;

namespace {
bool FileExists(const std::string& windowsPath)
{
    struct stat st;
    return ::stat(core::ToHostPath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
std::string JoinWords(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words) s += " " + w;
    return s;
}
} // namespace

bool CLauncher::PrepareGameData()
{
    if (!m_services.ConfigComponents()) return Fail(69);
    m_services.SetRealIP(m_addressMode == 1 ? m_localAddress : m_addressMode == 3 ? m_specifiedAddress
                                                                                   : m_externalAddress);
    std::vector<char> buf(128, 0);
    GetPrivateProfileStringA("Games", "VantorGamesDataURL", "", buf.data(), DWORD(buf.size()),
                             (m_profileRoot + "\\Core\\Tq.ini").c_str());
    m_gamesDataUrl = buf.data();
    const std::string localXml = m_profileRoot + "\\core\\xml\\" + m_game + ".xml";
    const std::string remoteXml = m_gamesDataUrl + "xml/" + "1.0/" + m_game + ".xml";
    if (m_gamesDataUrl.empty() && !m_useLocalFiles) return Fail(9);
    std::vector<std::string> args;
    if (m_gameType & 1) {
        // With local files nothing is downloaded: the game's XML is read from
        // where the client left it.
        if (!m_useLocalFiles && !m_services.DownloadWebFile(remoteXml, localXml)) return Fail(15);
        if (!FileExists(localXml)) return Fail(16);
        GameConfigAnswer answer;
        if (!m_services.GameConfig(m_game, localXml, answer)) return Fail(17);
        // The block: a 32-bit number (least significant byte first), then the
        // text from byte 4 with its zero; the array keeps its first 255 bytes.
        uint8_t block[260] = {};
        const uint32_t mode = uint32_t(answer.clientMode);
        for (int i = 0; i < 4; ++i) block[i] = uint8_t(mode >> (8 * i));
        const size_t n = std::min<size_t>(answer.client.size(), 255);
        std::memcpy(block + 4, answer.client.data(), n);
        m_clientBlock.assign(260, 0);
        std::memcpy(m_clientBlock.data(), block, 255);
        args = ServerArguments(answer.dedicated, Tokens());
    }
    if (!m_executeGiven) {
        m_process.SetExecutable(m_serverPath);
        m_process.SetArguments(args);
        m_serverArgs = JoinWords(args);
    }
    m_state |= CommandLineReady;
    return true;
}

bool CLauncher::BuildServerCommandLine()
{
    if (!m_services.ConfigComponents()) return Fail(69);
    const std::string local = m_profileRoot + "\\dedicated\\" + m_game + ".ini";
    const std::string remote = m_gamesDataUrl + "dedicated/" + m_game + ".ini";
    if (m_useLocalFiles) {
        if (!FileExists(local)) return Fail(73);
    } else if (!m_services.DownloadWebFile(remote, local)) {
        return Fail(15);
    }
    std::vector<char> buf(128, 0);
    GetPrivateProfileStringA(("Dedicated-" + m_game).c_str(), "cmdline", "", buf.data(), DWORD(buf.size()),
                             local.c_str());
    // Decided here: a file without "cmdline" reports 73 rather than whatever
    // code was stored before.
    if (!buf[0]) return Fail(73);
    const std::vector<std::string> args = ServerArguments(buf.data(), Tokens());
    m_process.SetExecutable(m_serverPath);
    m_process.SetArguments(args);
    m_serverArgs = JoinWords(args);
    return true;
}
