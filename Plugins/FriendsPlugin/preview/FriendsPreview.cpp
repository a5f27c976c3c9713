// friends-preview history|settings [PAGE] [--png OUT.png]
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

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/DialogConfigSheet.h"
#include "FriendsPlugin/DialogHistory.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/HistoryStore.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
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

bool WriteWindow(HWND window, const char* path)
{
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!gdi::CopyWindowPixels(window, &w, &h, &pixels)) return false;
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (uint32_t p : pixels) {
        rgba.push_back(static_cast<uint8_t>(p >> 16));
        rgba.push_back(static_cast<uint8_t>(p >> 8));
        rgba.push_back(static_cast<uint8_t>(p));
        rgba.push_back(static_cast<uint8_t>(p >> 24));
    }
    std::string error;
    if (testsupport::WritePng(path, testsupport::Image(uint32_t(w), uint32_t(h), std::move(rgba)), &error)) return true;
    std::fprintf(stderr, "friends-preview: cannot write %s: %s\n", path, error.c_str());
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
    std::fprintf(stderr, "usage: %s history|settings [PAGE 0-3] [--png OUT.png]\n", self);
    return 2;
}

int Main(int argc, char** argv)
{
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
