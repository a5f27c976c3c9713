// The lobby's compound address, the application run from the registry store
// with its connection handed on a descriptor, and the system messages its
// answers and its end leave (a fake application stands in for the game).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CorvaneBuildPaths.h"
#include "dplay/DPlayLobby.h"
#include "registry/Registry.h"
#include "sync/Sync.h"
#include "testsupport/TempFolder.h"

namespace {

// {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}
constexpr GUID kApp = {0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};

class DPlayLobbyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dplay::CreateLobby(CLSID_DirectPlayLobby, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlayLobby3A,
                                     reinterpret_cast<void**>(&lobby_)),
                  S_OK);
    }
    void TearDown() override
    {
        if (lobby_) lobby_->Release();
    }
    void Register(const std::string& commandLine)
    {
        const std::filesystem::path app(DPLAY_FAKE_APP);
        const std::string key = std::string(kDirectPlayApplicationsKey) + "\\Fake";
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        auto set = [&](const char* name, const std::string& v) {
            RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
        };
        set("Guid", GuidToString(kApp));
        set("Path", app.parent_path().string() + "/");
        set("File", app.filename().string());
        set("CommandLine", commandLine);
        set("CurrentDirectory", home_.path);
        RegCloseKey(k);
    }
    std::vector<uint8_t> Address(const char* host)
    {
        const DPCOMPOUNDADDRESSELEMENT e[2] = {{DPAID_ServiceProvider, sizeof(GUID), &DPSPGUID_TCPIP},
                                               {DPAID_INet, static_cast<DWORD>(std::strlen(host) + 1), host}};
        DWORD size = 0;
        EXPECT_EQ(lobby_->CreateCompoundAddress(e, 2, nullptr, &size), DPERR_BUFFERTOOSMALL);
        std::vector<uint8_t> out(size);
        EXPECT_EQ(lobby_->CreateCompoundAddress(e, 2, out.data(), &size), DP_OK);
        return out;
    }
    // A connection of the session "Night Raid" for "erin" at the host.
    struct Connection {
        char session[16] = "Night Raid", password[1] = "", shortName[8] = "erin", longName[1] = "";
        DPSESSIONDESC2 desc;
        DPNAME name;
        std::vector<uint8_t> address;
        DPLCONNECTION c;
    };
    void Fill(Connection& k, DWORD flags, DWORD maxPlayers, const char* host)
    {
        k.desc.guidApplication = kApp;
        k.desc.dwMaxPlayers = maxPlayers;
        k.desc.lpszSessionNameA = k.session;
        k.desc.lpszPasswordA = k.password;
        k.name.lpszShortNameA = k.shortName;
        k.name.lpszLongNameA = k.longName;
        k.address = Address(host);
        k.c.dwFlags = flags;
        k.c.lpSessionDesc = &k.desc;
        k.c.lpPlayerName = &k.name;
        k.c.guidSP = DPSPGUID_TCPIP;
        k.c.lpAddress = k.address.data();
        k.c.dwAddressSize = static_cast<DWORD>(k.address.size());
    }
    // Waits on the event until the run's next message; 0 after the time-out.
    DWORD NextMessage(DWORD appId, HANDLE event)
    {
        for (int i = 0; i < 50; ++i) {
            DPLMSG_SYSTEMMESSAGE m;
            DWORD size = sizeof m, flags = 0;
            const HRESULT hr = lobby_->ReceiveLobbyMessage(0, appId, &flags, &m, &size);
            if (hr == DP_OK) {
                EXPECT_EQ(flags, DPLMSG_SYSTEM);
                return m.dwType;
            }
            EXPECT_EQ(hr, DPERR_NOMESSAGES);
            WaitForSingleObject(event, 100);
        }
        return 0;
    }

    testsupport::TempHome home_{"corvane-dplay"};
    IDirectPlayLobby3A* lobby_ = nullptr;
};

TEST_F(DPlayLobbyTest, TheCompoundAddressIsItsElementsInOurByteForm)
{
    const std::vector<uint8_t> a = Address("127.0.0.1");
    ASSERT_EQ(a.size(), 20u + 16u + 20u + 10u);
    GUID first;
    std::memcpy(&first, a.data(), 16);
    EXPECT_TRUE(first == DPAID_ServiceProvider);
    EXPECT_EQ(a[16], 16);
    EXPECT_EQ(a[17] | a[18] | a[19], 0);
    EXPECT_EQ(std::memcmp(a.data() + 20, &DPSPGUID_TCPIP, 16), 0);
    EXPECT_EQ(a[52], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data()) + 56), "127.0.0.1");
    EXPECT_EQ(dplay::AddressHost(a.data(), a.size()), "127.0.0.1");
    // Cut anywhere the address names no host and nothing is read past it.
    for (size_t n = 0; n < a.size(); ++n) EXPECT_EQ(dplay::AddressHost(a.data(), n), "") << n;
    DWORD size = 3;
    uint8_t small[3];
    const DPCOMPOUNDADDRESSELEMENT bad{DPAID_INet, 4, nullptr};
    EXPECT_EQ(lobby_->CreateCompoundAddress(&bad, 1, small, &size), DPERR_INVALIDPARAMS);
}

TEST_F(DPlayLobbyTest, TheConnectionTravelsWholeOrNotAtAll)
{
    Connection k;
    Fill(k, DPLCONNECTION_JOINSESSION, 8, "10.0.0.5");
    const std::vector<uint8_t>& address = k.address;
    const DPLCONNECTION& c = k.c;
    const std::vector<uint8_t> bytes = dplay::EncodeConnection(c);
    dplay::ConnectionData out;
    ASSERT_TRUE(dplay::DecodeConnection(bytes.data(), bytes.size(), &out));
    EXPECT_EQ(out.flags, DPLCONNECTION_JOINSESSION);
    EXPECT_TRUE(out.application == kApp);
    EXPECT_EQ(out.maxPlayers, 8u);
    EXPECT_EQ(out.sessionName, "Night Raid");
    EXPECT_EQ(out.shortName, "erin");
    EXPECT_EQ(out.address, address);
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(dplay::DecodeConnection(bytes.data(), n, &out)) << n;
}

TEST_F(DPlayLobbyTest, TheRegisteredApplicationRunsReadsItsConnectionAndEnds)
{
    const std::string report = home_.path + "/report.txt";
    ASSERT_NO_FATAL_FAILURE(Register("--report " + report + " --answer 3 --linger 100"));
    Connection k;
    Fill(k, DPLCONNECTION_CREATESESSION, 4, "127.0.0.1");
    const DPLCONNECTION& c = k.c;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD appId = 0;
    ASSERT_EQ(lobby_->RunApplication(0, &appId, &c, event), DP_OK);
    EXPECT_NE(appId, 0u);
    // A buffer too small is told the size, and the message stays.
    for (int i = 0; i < 50; ++i) {
        DWORD size = 2;
        uint8_t tiny[2];
        const HRESULT hr = lobby_->ReceiveLobbyMessage(0, appId, nullptr, tiny, &size);
        if (hr == DPERR_BUFFERTOOSMALL) {
            EXPECT_EQ(size, sizeof(DPLMSG_SYSTEMMESSAGE));
            break;
        }
        WaitForSingleObject(event, 100);
    }
    EXPECT_EQ(NextMessage(appId, event), DPLSYS_DPLAYCONNECTSUCCEEDED);
    EXPECT_EQ(NextMessage(appId, event), DPLSYS_APPTERMINATED);
    DWORD size = sizeof(DPLMSG_SYSTEMMESSAGE);
    DPLMSG_SYSTEMMESSAGE m;
    EXPECT_EQ(lobby_->ReceiveLobbyMessage(0, appId, nullptr, &m, &size), DPERR_NOMESSAGES);
    EXPECT_EQ(lobby_->ReceiveLobbyMessage(0, appId + 7, nullptr, &m, &size), DPERR_INVALIDOBJECT);
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "flags=2\nsession=Night Raid\nplayer=erin\nmax=4\napp=" + GuidToString(kApp) +
                        "\nsp=" + GuidToString(DPSPGUID_TCPIP) + "\nhost=127.0.0.1\n");
    CloseHandle(event);
}

TEST_F(DPlayLobbyTest, AnUnknownApplicationOrOneThatCannotStartIsRefused)
{
    DPSESSIONDESC2 d;
    d.guidApplication = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    DPLCONNECTION c;
    c.lpSessionDesc = &d;
    DWORD appId = 0;
    EXPECT_EQ(lobby_->RunApplication(0, &appId, &c, nullptr), DPERR_UNKNOWNAPPLICATION);
    EXPECT_EQ(lobby_->RunApplication(1, &appId, &c, nullptr), DPERR_INVALIDPARAMS);
    ASSERT_NO_FATAL_FAILURE(Register(""));
    HKEY k = nullptr;
    const std::string key = std::string(kDirectPlayApplicationsKey) + "\\Fake";
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExA(k, "File", 0, REG_SZ, reinterpret_cast<const BYTE*>("missing"), 8);
    RegCloseKey(k);
    d.guidApplication = kApp;
    EXPECT_EQ(lobby_->RunApplication(0, &appId, &c, nullptr), DPERR_CANTCREATEPROCESS);
}

} // namespace
