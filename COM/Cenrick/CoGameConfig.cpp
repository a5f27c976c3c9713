#include "Cenrick/CoGameConfig.h"

#include <cctype>
#include <charconv>

#include "Brasswick/Utilities.h"
#include "Cenrick/CenrickModule.h"
#include "Cenrick/GameFinderDialogs.h"
#include "Revisk/IFinder.h"
#include "core/PathMapper.h"
#include "ui/Controls.h"

namespace {

// Font output precision and quality, as CreateFont takes them.
constexpr DWORD kOutTrueTypePrecision = 4;
constexpr DWORD kProofQuality = 2;
// The sunken edge of the location box (kept: windows have no frames here).
constexpr DWORD kClientEdgeStyle = 0x00000200;

struct Arg {
    explicit Arg(const std::string& text) : b(com::AllocBstrFromAnsi(text.c_str())) {}
    ~Arg() { SysFreeString(b); }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    operator BSTR() const { return b; }
    BSTR b;
};

std::string Take(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

template <typename T> void ReleaseAndClear(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

HRESULT MakeFinderThroughCom(IFinder** finder)
{
    CLSID clsid;
    HRESULT hr = CLSIDFromProgIDA("Revisk.Finder", &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IFinder, reinterpret_cast<void**>(finder));
}

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

} // namespace

CoGameConfig::CoGameConfig(com::ModuleCount& module, ICoSupportedGames* games, ICoAppInfo* app, ICoGameFinder* finder)
    : refs_(module), xml_(std::make_unique<CMyXML>()), games_(games), app_(app), finder_(finder),
      makeFinder_(&MakeFinderThroughCom)
{
    HDC screen = GetDC(nullptr);
    font_ = CreateFontA(CreateFontSize(screen, 8), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 1 /* default charset */,
                        kOutTrueTypePrecision, 0, kProofQuality, 0, "MS Sans Serif");
    ReleaseDC(nullptr, screen);
    // The component's own classes, through their class objects (the same
    // objects any context would give); failures are not reported.
    if (games_) games_->AddRef();
    else cenrick::CreateOwnObject(CLSID_CoSupportedGames, IID_ICoSupportedGames, reinterpret_cast<void**>(&games_));
    if (app_) app_->AddRef();
    else cenrick::CreateOwnObject(CLSID_CoAppInfo, IID_ICoAppInfo, reinterpret_cast<void**>(&app_));
    if (finder_) finder_->AddRef();
    else cenrick::CreateOwnObject(CLSID_CoGameFinder, IID_ICoGameFinder, reinterpret_cast<void**>(&finder_));
}

CoGameConfig::~CoGameConfig()
{
    for (int i = 0; i < kControls; ++i) DestroyControl(static_cast<Control>(i));
    ReleaseAndClear(games_);
    ReleaseAndClear(app_);
    ReleaseAndClear(finder_);
    if (font_) DeleteObject(font_);
}

HRESULT CoGameConfig::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICoGameConfig) {
        *object = static_cast<ICoGameConfig*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::string CoGameConfig::Extended(const char* key)
{
    BSTR value = nullptr;
    if (!games_ || FAILED(games_->GetExtendedGameInfo(Arg(keyName_), Arg(key), &value))) return {};
    return Take(value);
}

std::string CoGameConfig::VersionsFile()
{
    BSTR profile = nullptr;
    if (!app_ || FAILED(app_->GetAppUserProfilePath(&profile))) profile = nullptr;
    return Take(profile) + "Core\\Xml\\" + keyName_ + ".xml";
}

IFinder* CoGameConfig::LoadFinder(const std::string& exePath)
{
    IFinder* finder = nullptr;
    if (!makeFinder_ || FAILED(makeFinder_(&finder)) || !finder) return nullptr;
    if (FAILED(finder->Load(Arg(keyName_), Arg(VersionsFile()), Arg(exePath)))) {
        finder->Release();
        return nullptr;
    }
    return finder;
}

HWND CoGameConfig::MakeControl(Control which, const char* className, const char* text, DWORD style, DWORD exStyle,
                               int id, RECT r)
{
    HWND h = CreateWindowExA(exStyle, className, text, WS_CHILD | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent_, reinterpret_cast<void*>(static_cast<intptr_t>(id)), nullptr,
                             nullptr);
    controls_[which] = h;
    if (h) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return h;
}

void CoGameConfig::DestroyControl(Control which)
{
    if (controls_[which] && IsWindow(controls_[which])) DestroyWindow(controls_[which]);
    controls_[which] = nullptr;
}

void CoGameConfig::MakeLocationBox()
{
    const std::string exePath = Extended("ExePath");
    for (Control c : {kLocationGroup, kDetect, kLocationCaption, kLocation}) DestroyControl(c);
    MakeControl(kLocationGroup, "Button", cenrick::Text("GameConfig.GameLocationGroupBox"), WS_VISIBLE | BS_GROUPBOX, 0,
                0, Rect(5, 5, 372, 80));
    const bool ownExecutable = record_.gameType == 2 || record_.gameType == 3;
    MakeControl(kDetect, "Button", cenrick::Text("GameConfig.DetectButton"),
                (ownExecutable ? WS_VISIBLE : 0) | WS_TABSTOP | BS_PUSHBUTTON, 0, IDC_GAMECONFIG_DETECT,
                Rect(285, 37, 365, 62));
    MakeControl(kLocationCaption, "Static", cenrick::Text("GameConfig.GameLocationCaption"), WS_VISIBLE | SS_LEFT, 0,
                0, Rect(15, 25, 280, 46));
    HWND edit = MakeControl(kLocation, "Edit", "",
                            WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (ownExecutable ? 0 : ES_READONLY),
                            kClientEdgeStyle, IDC_GAMECONFIG_LOCATION, Rect(15, 40, 280, 61));
    const std::string suffix = ownExecutable ? record_.exeName.Str() : Extended("Exec");
    if (installed_ == 0) {
        SetWindowTextA(edit, cenrick::Text("GameConfig.GameNotInstalled"));
        EnableWindow(edit, FALSE);
    } else {
        SetWindowTextA(edit, (exePath + suffix).c_str());
    }
}

void CoGameConfig::MakeVersionsBox()
{
    const std::string exePath = Extended("ExePath");
    IFinder* finder = LoadFinder(exePath);
    if (!finder) return;
    BSTR tq = nullptr, game = nullptr;
    finder->GetTessaryVersion(&tq);
    finder->GetProductVersion(&game);
    finder->Release();
    std::string tqVersion = Take(tq), gameVersion = Take(game);
    for (Control c : {kVersionsGroup, kGameCaption, kGameVersion, kTqCaption, kTqVersion}) DestroyControl(c);
    MakeControl(kVersionsGroup, "Button", cenrick::Text("GameConfig.VersionsGroupBox"), WS_VISIBLE | BS_GROUPBOX, 0,
                IDC_GAMECONFIG_VERSIONS, Rect(5, 85, 372, 160));
    MakeControl(kGameCaption, "Static", cenrick::Text("GameConfig.GameVersionCaption"), WS_VISIBLE | SS_LEFT, 0,
                IDC_GAMECONFIG_GAME_CAPTION, Rect(15, 107, 150, 128));
    HWND gameValue = MakeControl(kGameVersion, "Static", "???", WS_VISIBLE | SS_LEFT, 0, IDC_GAMECONFIG_GAME_VERSION,
                                 Rect(160, 107, 365, 128));
    MakeControl(kTqCaption, "Static", cenrick::Text("GameConfig.TqVersionCaption"), WS_VISIBLE | SS_LEFT, 0,
                IDC_GAMECONFIG_TQ_CAPTION, Rect(15, 130, 150, 151));
    HWND tqValue = MakeControl(kTqVersion, "Static", "???", WS_VISIBLE | SS_LEFT, 0, IDC_GAMECONFIG_TQ_VERSION,
                               Rect(160, 130, 365, 151));
    const std::string undetected = cenrick::Text("GameConfig.Undetected").Str();
    if (Lower(gameVersion) == "undetected") gameVersion = undetected;
    if (Lower(tqVersion) == "undetected") tqVersion = undetected;
    if (installed_ != 0) {
        if (!gameVersion.empty()) SetWindowTextA(gameValue, gameVersion.c_str());
        if (!tqVersion.empty()) SetWindowTextA(tqValue, tqVersion.c_str());
    }
}

HRESULT CoGameConfig::CreateGameConfigDlg(LONG, HWND hWnd, BSTR*)
{
    if (!loaded_) return E_FAIL;
    ui::RegisterControlClasses();
    parent_ = hWnd;
    MakeLocationBox();
    MakeVersionsBox();
    return S_OK;
}

HRESULT CoGameConfig::Initialize(BSTR strGame, BSTR strXmlFile)
{
    keyName_ = com::AnsiFromBstr(strGame);
    xml_ = std::make_unique<CMyXML>();
    const std::string file = com::AnsiFromBstr(strXmlFile);
    if (Lower(file.substr(0, 7)) == "http://") loaded_ = xml_->LoadURL(file.c_str(), 0x84000002);
    else loaded_ = xml_->LoadLocal(file.c_str());
    if (!loaded_) return E_FAIL;
    if (games_) {
        games_->GetGameInfo(Arg(keyName_), &record_);
        games_->IsGameInstalled(Arg(keyName_), &installed_);
    }
    return S_OK;
}

HRESULT CoGameConfig::GetGameConfig(BSTR strSection, LONG* lMode, BSTR* strConfig)
{
    if (!loaded_) return E_FAIL;
    if (!lMode || !strConfig) return E_POINTER;
    const std::string path = "products.game.basicinfo." + com::AnsiFromBstr(strSection);
    CXMLElement* element = xml_->GetElement(path.c_str());
    if (!element) return E_FAIL;
    CXMLAttribute* mode = element->GetAttribute("mode");
    const std::string modeText = mode ? mode->GetValue() : std::string();
    *lMode = modeText == "CMD" ? 0 : modeText == "REG" ? 1 : -1;
    // No "arg": an empty template.
    CXMLAttribute* arg = element->GetAttribute("arg");
    *strConfig = com::AllocBstrFromAnsi(ExpandTemplate(arg ? arg->GetValue() : std::string()).c_str());
    return S_OK;
}

std::string CoGameConfig::ExpandTemplate(const std::string& pattern)
{
    std::string copy = pattern;
    size_t from = 0;
    for (;;) {
        const size_t open = pattern.find('%', from);
        if (open == std::string::npos) break;
        // An opening '%' without a closing one ends the expansion; the text
        // from it on stays as it is.
        const size_t close = pattern.find('%', open + 1);
        if (close == std::string::npos) break;
        const std::string token = pattern.substr(open, close - open + 1);
        from = close + 1;
        std::string replacement;
        if (token == "%LOCALIP%") {
            BSTR ip = nullptr;
            if (app_ && SUCCEEDED(app_->GetCurrentRealIP(&ip))) replacement = Take(ip);
        } else if (token.compare(0, 10, "%LOCALPORT") == 0) {
            const std::string rest = token.substr(10);
            int n = 0;
            std::from_chars(rest.data(), rest.data() + rest.size(), n);
            const std::string number = std::to_string(n);
            replacement = Extended(("Port" + number).c_str());
            if (replacement.empty()) replacement = xml_->GetElementText(("products.game.default.port" + number).c_str());
        } else if (token == "%PLAYERNAME%" || token == "%ROOMNAME%" || token == "%MAXPLAYERS%" ||
                   token == "%ROOMPASSWORD%") {
            continue; // for the game starter
        }
        for (size_t at = copy.find(token); at != std::string::npos; at = copy.find(token, at + replacement.size()))
            copy.replace(at, token.size(), replacement);
    }
    return copy;
}

HRESULT CoGameConfig::OnCommand(LONG wParam, LONG)
{
    if (LOWORD(static_cast<uintptr_t>(wParam)) != IDC_GAMECONFIG_DETECT || HIWORD(static_cast<uintptr_t>(wParam)) != 0)
        return S_FALSE;
    if (finder_) finder_->DetectSingleGame(Arg(keyName_));
    if (!games_ || FAILED(games_->IsGameInstalled(Arg(keyName_), &installed_))) return S_OK;
    const std::string exePath = Extended("ExePath");
    if (HWND edit = controls_[kLocation]; edit && IsWindow(edit)) {
        EnableWindow(edit, TRUE);
        SetWindowTextA(edit, (exePath + record_.exeName.Str()).c_str());
    }
    IFinder* finder = LoadFinder(exePath);
    if (!finder) return S_OK;
    BSTR tq = nullptr, game = nullptr;
    const bool tqOk = SUCCEEDED(finder->GetTessaryVersion(&tq));
    const bool gameOk = tqOk && SUCCEEDED(finder->GetProductVersion(&game));
    finder->Release();
    const std::string tqVersion = Take(tq), gameVersion = Take(game);
    const bool both = tqOk && gameOk && !tqVersion.empty() && !gameVersion.empty();
    if (HWND h = controls_[kGameVersion]; h && IsWindow(h)) SetWindowTextA(h, both ? gameVersion.c_str() : "???");
    if (HWND h = controls_[kTqVersion]; h && IsWindow(h)) SetWindowTextA(h, both ? tqVersion.c_str() : "???");
    return S_OK;
}

HRESULT CoGameConfig::OnKillActive()
{
    std::string text;
    if (HWND edit = controls_[kLocation]; edit && IsWindow(edit)) {
        text.resize(static_cast<size_t>(GetWindowTextLengthA(edit)));
        if (!text.empty()) GetWindowTextA(edit, text.data(), static_cast<int>(text.size()) + 1);
    }
    const std::string exe = record_.exeName.Str();
    const bool endsWithExe = text.size() >= exe.size() && Lower(text.substr(text.size() - exe.size())) == Lower(exe);
    if (games_ && !text.empty() && core::PathExists(text) && endsWithExe) {
        games_->SaveExtendedGameInfo(Arg(keyName_), Arg("ExePath"), Arg(text.substr(0, text.size() - exe.size())));
        games_->SaveExtendedGameInfo(Arg(keyName_), Arg("Exec"), Arg(exe));
        return S_OK;
    }
    if (record_.gameType == 0 || record_.gameType == 1) return S_OK;
    if (HWND edit = controls_[kLocation]; edit && IsWindow(edit)) {
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    }
    return E_FAIL;
}
