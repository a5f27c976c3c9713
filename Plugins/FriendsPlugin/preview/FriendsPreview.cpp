// friends-preview history|settings [PAGE] [--png OUT.png]
// friends-preview peer ... (a client of the test service: preview/FriendsPeer.cpp)
// friends-preview chat-peer ... (a chat between two of them: preview/FriendsChatPeer.cpp)
// friends-preview place LEFT TOP (the first place of the user's windows, below)
// Shows the friends plug-in's history window (on the sample history with
// bob) or its settings sheet (PAGE 0 to 3: General, Display, History,
// Network) with the sample layout and English texts, for a person to look
// at and work. Under a display the windows are shown until they are
// closed; with --png the window is drawn once and written as a PNG, which
// is also the only way headless. Everything the windows write goes to a
// home folder of the program's own, removed at its end: the user's
// settings and history are never touched.
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/DialogConfigSheet.h"
#include "FriendsPlugin/DialogHistory.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/HistoryStore.h"
#include "Limner/Limner.h"
#include "Limner/VoDialog.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "gdi/DeviceContext.h"
#include "ui/Display.h"
#include "CorvaneBuildPaths.h"

namespace friendspreview {

const char* g_png = nullptr;
HWND g_sheet = nullptr;
int g_result = 0;

std::string BstrText(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}

// A PNG of 8-bit RGBA rows, its image data in stored (uncompressed) deflate
// blocks: any PNG reader takes it, and the program needs no compressor.
uint32_t Crc32(const std::string& bytes, size_t from)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        c ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void PutBe32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBe32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out += type;
    out += data;
    PutBe32(out, Crc32(out, start));
}

std::string PngOf(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            raw.push_back(static_cast<char>(p >> 16));
            raw.push_back(static_cast<char>(p >> 8));
            raw.push_back(static_cast<char>(p));
            raw.push_back(static_cast<char>(p >> 24));
        }
    }
    std::string z("\x78\x01", 2);
    uint32_t a = 1, b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<uint8_t>(ch)) % 65521u;
        b = (b + a) % 65521u;
    }
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        const uint16_t len = static_cast<uint16_t>(n), nlen = static_cast<uint16_t>(~len);
        z.push_back(static_cast<char>(len));
        z.push_back(static_cast<char>(len >> 8));
        z.push_back(static_cast<char>(nlen));
        z.push_back(static_cast<char>(nlen >> 8));
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    PutBe32(z, b << 16 | a);

    std::string png("\x89PNG\r\n\x1A\n", 8), header;
    PutBe32(header, static_cast<uint32_t>(width));
    PutBe32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", std::string());
    return png;
}

bool WriteWindow(HWND window, const char* path)
{
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!gdi::CopyWindowPixels(window, &w, &h, &pixels) || w <= 0 || h <= 0) {
        std::fprintf(stderr, "friends-preview: the window could not be read\n");
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out << PngOf(w, h, pixels);
    if (out.flush()) return true;
    std::fprintf(stderr, "friends-preview: cannot write %s\n", path);
    return false;
}

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Inside the sheet's modal loop: draw it once and close it.
void SnapshotSheet(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!g_sheet || !IsWindow(g_sheet)) return;
    KillTimer(nullptr, timer);
    if (!WriteWindow(g_sheet, g_png)) g_result = 1;
    PostMessageA(g_sheet, WM_COMMAND, IDCANCEL, 0);
}

class PreviewSheet : public CDialogConfigSheet {
public:
    PreviewSheet() : CDialogConfigSheet("Friends list settings") {}
    BOOL OnInitDialog() override
    {
        const BOOL r = CDialogConfigSheet::OnInitDialog();
        g_sheet = GetSafeHwnd();
        if (g_png) SetTimer(nullptr, 0, 10, &SnapshotSheet);
        return r;
    }
};

int ShowHistory()
{
    CHistoryStore store;
    store.Configure();
    CDialogHistory dialog(nullptr, true);
    dialog.SetStore(&store);
    dialog.SetFriends({"bob"});
    if (!dialog.Create()) {
        std::fprintf(stderr, "friends-preview: the history window did not open\n");
        return 1;
    }
    WaitForSingleObject(dialog.DoneEvent(), 5000);
    Pump();
    ShowWindow(dialog.GetSafeHwnd(), SW_SHOW);
    if (g_png) {
        Pump();
        return WriteWindow(dialog.GetSafeHwnd(), g_png) ? 0 : 1;
    }
    MSG m;
    while (IsWindow(dialog.GetSafeHwnd()) && IsWindowVisible(dialog.GetSafeHwnd()) && GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}

int ShowSettings(ICoExtendedConfig* config, const std::string& profile, long page)
{
    BSTR file = com::AllocBstrFromAnsi(profile.c_str()), section = com::AllocBstrFromAnsi("Profile"),
         key = com::AllocBstrFromAnsi("CfgPageIndex");
    config->SetConfigLongEx(file, section, key, page);
    SysFreeString(file);
    SysFreeString(section);
    SysFreeString(key);
    PreviewSheet sheet;
    sheet.DoModal();
    g_sheet = nullptr;
    return g_result;
}

int Usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s history|settings [PAGE 0-3] [--png OUT.png]\n"
                 "       %s --page|--file|--chat FRIEND [--user NAME] [--router PORT] [--chat-port PORT]\n",
                 self, self);
    return 2;
}

int RunPeer(int argc, char** argv);
int RunChatPeer(int argc, char** argv);
int RunPerson(int argc, char** argv);

// The friends windows of the user whose data CORVANE_HOME holds open at
// (LEFT, TOP) the first time: each that has no placement saved gets that
// corner (script/run-friends puts the second client's windows beside the
// first's). Later runs restore where the person left them.
int RunPlace(int argc, char** argv)
{
    char* end = nullptr;
    const long left = argc == 4 ? std::strtol(argv[2], &end, 10) : 0;
    const bool leftRead = end && *end == '\0';
    const long top = argc == 4 ? std::strtol(argv[3], &end, 10) : 0;
    if (argc != 4 || !leftRead || *end != '\0' || left < 0 || top < 0 || left > 32767 || top > 32767) {
        std::fprintf(stderr, "usage: %s place LEFT TOP\n", argv[0]);
        return 2;
    }
    void* cenrick = dlopen(CORDELINE_CENRICK, RTLD_NOW | RTLD_LOCAL);
    auto reg = cenrick ? reinterpret_cast<HRESULT (*)()>(dlsym(cenrick, "DllRegisterServer")) : nullptr;
    ICoAppInfo* app = nullptr;
    CoInitialize(nullptr);
    int result = 1;
    if (reg && reg() == S_OK &&
        SUCCEEDED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app)))) {
        BSTR b = nullptr;
        app->GetAppUserProfilePath(&b);
        const std::string folder = BstrText(b);
        for (const char* name : {"DlgFriendsWndPlacement", "DlgSendPageWndPlacement", "DlgReceivePageWndPlacement",
                                 "DlgHistoryWndPlacement"})
            VoDialog::SeedPlace(folder.c_str(), name, POINT{static_cast<LONG>(left), static_cast<LONG>(top)});
        result = folder.empty() ? 1 : 0;
        app->Release();
    } else {
        std::fprintf(stderr, "friends-preview: the configuration component did not start\n");
    }
    CoUninitialize();
    return result;
}

int Main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "peer") == 0) return RunPeer(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "chat-peer") == 0) return RunChatPeer(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "place") == 0) return RunPlace(argc, argv);
    if (argc > 1 && (std::strcmp(argv[1], "--page") == 0 || std::strcmp(argv[1], "--file") == 0 ||
                     std::strcmp(argv[1], "--chat") == 0))
        return RunPerson(argc, argv);
    std::string what;
    long page = 0;
    bool pageGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            g_png = argv[++i];
        } else if (what.empty() && (std::strcmp(argv[i], "history") == 0 || std::strcmp(argv[i], "settings") == 0)) {
            what = argv[i];
        } else if (what == "settings" && !pageGiven && std::strlen(argv[i]) == 1 && argv[i][0] >= '0' &&
                   argv[i][0] <= '3') {
            page = argv[i][0] - '0';
            pageGiven = true;
        } else {
            return Usage(argv[0]);
        }
    }
    if (what.empty()) return Usage(argv[0]);

    // A home of the program's own.
    std::string home = (std::filesystem::temp_directory_path() / "friends-preview-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        std::perror("friends-preview: mkdtemp");
        return 1;
    }
    setenv("CORVANE_HOME", home.c_str(), 1);
    int result = 1;
    void* cenrick = dlopen(CORDELINE_CENRICK, RTLD_NOW | RTLD_LOCAL);
    auto reg = cenrick ? reinterpret_cast<HRESULT (*)()>(dlsym(cenrick, "DllRegisterServer")) : nullptr;
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    CoInitialize(nullptr);
    if (!reg || reg() != S_OK ||
        FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app))) ||
        FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&config)))) {
        std::fprintf(stderr, "friends-preview: the configuration component did not start\n");
    } else {
        BSTR user = com::AllocBstrFromAnsi("alice");
        app->SetCurrentUser(user);
        SysFreeString(user);
        BSTR b = nullptr;
        app->GetAppUserProfilePath(&b);
        const std::string folder = BstrText(b);
        b = nullptr;
        app->GetCurrentUserConfigFile(&b);
        const std::string profile = BstrText(b);
        // The sample history as alice's history with bob.
        const std::string queue = core::ToHostPath((folder + "Core\\q").c_str());
        std::error_code ec;
        std::filesystem::create_directories(queue, ec);
        std::filesystem::copy_file(CORDELINE_SAMPLE_DIR "/alice%bob.his", queue + "/alice%bob.his", ec);

        HINSTANCE self = cordeline::ResourceModule();
        LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
        LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
        GetTranslator(self)->SetLanguage("English");

        const bool shown = ui::StartDisplay();
        if (!shown && !g_png) {
            std::fprintf(stderr, "friends-preview: no display; give --png OUT.png\n");
            result = 2;
        } else {
            result = what == "history" ? ShowHistory() : ShowSettings(config, profile, page);
        }
        ui::StopDisplay();
    }
    if (config) config->Release();
    if (app) app->Release();
    CoUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return result;
}

} // namespace friendspreview

int main(int argc, char** argv) { return friendspreview::Main(argc, argv); }
