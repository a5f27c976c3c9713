// What the friends plug-in's tests share: one home for the configuration
// component (it keeps the profile folder it found first), the registered
// servers, the two configuration objects and small text helpers.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Cenrick/ICoSupportedGames.h"
#include "FriendsPlugin/FriendsModule.h"
#include "Limner/Limner.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "ui/Controls.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace friendstest {

struct Bstr {
    explicit Bstr(const std::string& text) : b(com::AllocBstrFromAnsi(text.c_str())) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

inline std::string SharedHome()
{
    static testsupport::TempHome home("corvane-friends");
    return home.path;
}

inline void RegisterServer(const char* path)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << path << ": " << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK) << path;
}

inline void RegisterAll()
{
    SharedHome();
    RegisterServer(CORDELINE_CENRICK);
    RegisterServer(CORDELINE_DMPLUGIN);
}

// The two configuration objects, with the named user logged in.
struct Config {
    explicit Config(const std::string& user = "alice")
    {
        RegisterAll();
        CoInitialize(nullptr);
        EXPECT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app)),
                  S_OK);
        EXPECT_EQ(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                                   reinterpret_cast<void**>(&config)),
                  S_OK);
        if (app) {
            Bstr name(user);
            app->SetCurrentUser(name.b);
        }
    }
    ~Config()
    {
        if (app) app->Release();
        if (config) config->Release();
        CoUninitialize();
    }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    std::string ProfileFile() const
    {
        BSTR b = nullptr;
        app->GetCurrentUserConfigFile(&b);
        std::string s = b ? com::AnsiFromBstr(b) : std::string();
        SysFreeString(b);
        return s;
    }
    std::string ProfileFolder() const
    {
        BSTR b = nullptr;
        app->GetAppUserProfilePath(&b);
        std::string s = b ? com::AnsiFromBstr(b) : std::string();
        SysFreeString(b);
        return s;
    }
    // Section "Profile" of the user's file; `missing` when absent.
    LONG ReadLong(const char* key, LONG missing = -12345) const
    {
        Bstr file(ProfileFile()), section("Profile"), name(key);
        LONG v = missing;
        config->GetConfigLongEx(file.b, section.b, name.b, &v);
        return v;
    }
    void WriteLong(const char* key, LONG value) const
    {
        Bstr file(ProfileFile()), section("Profile"), name(key);
        config->SetConfigLongEx(file.b, section.b, name.b, value);
    }
    void DeleteLong(const char* key) const
    {
        Bstr file(ProfileFile()), section("Profile"), name(key);
        config->DeleteConfigKeyEx(file.b, section.b, name.b);
    }

    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
};

// The sample layout and English texts for the plug-in's windows.
inline void LoadSampleSkin()
{
    HINSTANCE self = cordeline::ResourceModule();
    LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
    LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
    GetTranslator(self)->SetLanguage("English");
    ui::RegisterControlClasses();
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the profile's games catalogue ("Core\\Games.ini" of the folder) and
// has the process's one catalogue read it again; gives back the text it
// replaced. An empty text removes the file.
inline std::string SetGamesCatalogue(const std::string& profileFolder, const std::string& text)
{
    const std::string windowsPath = profileFolder + "Core\\Games.ini";
    const std::string path = core::ToHostPath(windowsPath.c_str());
    const std::string old = ReadAll(path);
    WriteAll(path, text);
    ICoSupportedGames* catalogue = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_ICoSupportedGames,
                               reinterpret_cast<void**>(&catalogue)),
              S_OK);
    if (catalogue) {
        Bstr file(windowsPath);
        catalogue->DownloadConfigFile(file.b);
        catalogue->Release();
    }
    if (text.empty()) std::filesystem::remove(path);
    return old;
}

// alice and bob, two client processes on the test service and its chat
// server, chat with lines and an emote both ways (ChatBetweenProcessesTest).
void ChatLinesAndAnEmoteBothWays();

} // namespace friendstest
