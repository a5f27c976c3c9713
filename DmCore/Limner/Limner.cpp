#include "Limner/Limner.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Limner/VoDialog.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

namespace {

struct Module {
    VoTranslator translator;
    CXMLControl parser;
    std::set<VoDialog*> dialogs;
};

struct Modules {
    std::recursive_mutex lock;
    std::map<HINSTANCE, std::unique_ptr<Module>> map;
    std::vector<HINSTANCE> chain;
    HINSTANCE lastInitialised = nullptr;
};

Modules& modules()
{
    static Modules m;
    return m;
}

HINSTANCE Key(HINSTANCE instance) { return instance ? instance : limner::ProgramInstance(); }

Module& ModuleOf(HINSTANCE instance)
{
    auto& m = modules();
    std::lock_guard lk(m.lock);
    auto& slot = m.map[Key(instance)];
    if (!slot) slot = std::make_unique<Module>();
    return *slot;
}

void AddFolders(const char* folders)
{
    if (!folders) return;
    std::string all(folders);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string one = all.substr(start, end - start);
        if (!one.empty()) GetImgBroker()->AddImagePath(one.c_str());
        start = end + 1;
    }
}

} // namespace

namespace limner {

std::recursive_mutex& SkinMutex()
{
    static std::recursive_mutex m;
    return m;
}

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

bool FindTemplate(HINSTANCE owner, WORD id, HINSTANCE* found)
{
    std::vector<HINSTANCE> order{Key(owner)};
    {
        std::lock_guard lk(modules().lock);
        order.insert(order.end(), modules().chain.begin(), modules().chain.end());
    }
    for (HINSTANCE h : order) {
        if (ui::FindDialogTemplate(h, id, nullptr)) {
            if (found) *found = h;
            return true;
        }
    }
    return false;
}

void AddDialog(HINSTANCE instance, VoDialog* dialog)
{
    std::lock_guard lk(modules().lock);
    ModuleOf(instance).dialogs.insert(dialog);
}

void RemoveDialog(VoDialog* dialog)
{
    std::lock_guard lk(modules().lock);
    for (auto& [h, m] : modules().map) m->dialogs.erase(dialog);
}

} // namespace limner

// Compiled from resources/Limner.rc as the library builds.
void RegisterResources_Limner(HINSTANCE module);

void limner::RegisterSharedResources()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterResources_Limner(nullptr); });
}

int LimnerInit(const char* layoutFile, const char* skinFolder, HINSTANCE instance)
{
    limner::RegisterSharedResources();
    Module& m = ModuleOf(instance);
    {
        std::lock_guard lk(modules().lock);
        modules().lastInitialised = Key(instance);
    }
    if (skinFolder && *skinFolder) GetImgBroker()->AddImagePath(skinFolder);
    return m.parser.LoadLayout(layoutFile) ? 1 : 0;
}

int LimnerStringTableInit(const char* languageFile, HINSTANCE instance)
{
    if (!languageFile) return 0;
    return ModuleOf(instance).translator.VoInit(languageFile, '.') ? 1 : 0;
}

int LimnerUpdate(const char* languageFile, const char* layoutFile, const char* imageFolder, HINSTANCE instance,
                 const char* searchFolders)
{
    Module& m = ModuleOf(instance);
    const CString language = m.translator.IsInitialised() ? m.translator.GetLanguage() : CString();
    const bool strings = languageFile && m.translator.VoInit(languageFile, '.');
    if (strings && !language.IsEmpty()) m.translator.SetLanguage(language);
    const bool layout = m.parser.LoadLayout(layoutFile);
    if (imageFolder && *imageFolder) GetImgBroker()->AddImagePath(imageFolder);
    AddFolders(searchFolders);
    std::vector<VoDialog*> open;
    {
        std::lock_guard lk(modules().lock);
        open.assign(m.dialogs.begin(), m.dialogs.end());
    }
    for (VoDialog* d : open) d->Reskin();
    return strings && layout ? 1 : 0;
}

void LimnerAttachToResourceChain()
{
    std::lock_guard lk(modules().lock);
    auto& m = modules();
    if (m.lastInitialised && std::find(m.chain.begin(), m.chain.end(), m.lastInitialised) == m.chain.end())
        m.chain.push_back(m.lastInitialised);
}

void LimnerCleanup(HINSTANCE instance)
{
    // A skin user on another thread (a splash screen still opening) holds the
    // skin lock while it reads the module's parser: the module goes only
    // between such reads.
    std::lock_guard skin(limner::SkinMutex());
    std::lock_guard lk(modules().lock);
    auto& m = modules();
    m.map.erase(Key(instance));
    std::erase(m.chain, Key(instance));
    if (m.lastInitialised == Key(instance)) m.lastInitialised = nullptr;
}

VoTranslator* GetTranslator(HINSTANCE instance) { return &ModuleOf(instance).translator; }

CXMLControl* GetXMLParser(HINSTANCE instance) { return &ModuleOf(instance).parser; }

PictrelBroker* GetImgBroker()
{
    static PictrelBroker broker;
    return &broker;
}

int DoMsgBox(const char* text, const char* caption, UINT style, CWnd* owner)
{
    return MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, text, caption, style);
}
