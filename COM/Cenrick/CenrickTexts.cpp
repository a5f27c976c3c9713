#include "Cenrick/CenrickTexts.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>

#include "Cenrick/CenrickModule.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "core/PathMapper.h"

namespace cenrick {
namespace {
struct Texts {
    std::mutex lock;
    std::unique_ptr<VoTranslator> translator = std::make_unique<VoTranslator>();
};
// Never destroyed: the class objects' release hooks use the texts from among
// the static destructors, in no order this file controls.
Texts& texts()
{
    static Texts& t = *new Texts;
    return t;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(core::ToHostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A language names a file in the executable folder: nothing that leads
// elsewhere.
bool SafeLanguage(const std::string& language)
{
    return !language.empty() && language.size() <= 64 && language.find_first_of("\\/:") == std::string::npos &&
           language.find("..") == std::string::npos;
}
} // namespace

bool ReadConfiguredLanguage(std::string& language)
{
    ICoExtendedConfig* config = nullptr;
    if (FAILED(CreateOwnObject(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, reinterpret_cast<void**>(&config))))
        return false;
    BSTR section = com::AllocBstrFromAnsi("Preferences");
    BSTR key = com::AllocBstrFromAnsi("language");
    BSTR value = nullptr;
    HRESULT hr = config->GetConfigString(section, key, &value);
    SysFreeString(section);
    SysFreeString(key);
    config->Release();
    if (FAILED(hr)) return false;
    language = com::AnsiFromBstr(value);
    SysFreeString(value);
    return true;
}

std::string LoadComponentTexts(const std::string& exeFolder, const LanguageReader& readLanguage)
{
    std::string language;
    if (!readLanguage || !readLanguage(language) || !SafeLanguage(language)) language = "english";
    std::string file = "Cenrick_" + language + ".xml";
    if (!Exists(exeFolder + file)) {
        language = "english";
        file = "Cenrick_english.xml";
    }
    Texts& t = texts();
    std::lock_guard lk(t.lock);
    t.translator = std::make_unique<VoTranslator>();
    t.translator->VoInit((exeFolder + file).c_str(), '.');
    t.translator->SetLanguage(CString(language));
    return language;
}

void ReleaseComponentTexts()
{
    Texts& t = texts();
    std::lock_guard lk(t.lock);
    t.translator = std::make_unique<VoTranslator>();
}

VoTranslator& ComponentTexts() { return *texts().translator; }

} // namespace cenrick
