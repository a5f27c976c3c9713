// The friends plug-in's module: what keeps it loaded, its own module handle
// (its templates and the widget library's module entry), the start-up
// (layout, language file, resource chains, image search paths), the
// registration data, the version record and the one plug-in object's class
// object. As for the lobby, the start runs once, the first time the client
// asks for a class object (this platform runs no code of a library while it
// is being loaded); when it fails the class objects are refused.
#pragma once

#include <utility>
#include <vector>

#include <functional>
#include <memory>
#include <string>

#include "Brasswick/ModuleVersionInfo.h"
#include "com/ClassFactory.h"
#include "win/WindowClass.h"

namespace cordeline {

com::ModuleCount& Module();
// The plug-in's own module handle; its templates are registered on first use.
HINSTANCE ResourceModule();

// A tip window of `dialog` showing over each control its key's text (the
// plug-in's translation); null when it could not be made.
HWND CreateButtonTips(HWND dialog, const std::vector<std::pair<int, const char*>>& tips);
// The folder of the plug-in's library, ending in '/'.
std::string PluginFolder();

// A language name may only become part of a file name when it is plain
// ([A-Za-z0-9_-]+); any other stored value counts as no language.
bool IsPlainLanguage(const std::string& name);

// Start-up messages go through this hook (a message box by default), so
// that tests can read them.
void SetAlertHook(std::function<void(const std::string&)> hook);

// The start-up steps in the folder given (the plug-in folder, ending in a
// separator): true when the plug-in may load. Kept once by StartLibrary.
bool InitInstance(const std::string& pluginFolder);
// The end: the widget library forgets the module.
void ExitInstance();
// The chosen language ("english" when the preference was unusable).
const std::string& CurrentLanguage();

// S_OK when started (now or before); the first result is kept.
HRESULT StartLibrary();

// A new class object for the plug-in class: a singleton factory whose one
// object is built with it. GetClassObject serves one such object per process.
std::unique_ptr<com::SingletonClassFactory> MakeClassFactory();

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT CanUnloadNow();
HRESULT RegisterServer(const std::string& libraryPath);
HRESULT UnregisterServer();
HRESULT GetVersionInfo(ModuleVersionInfo** info);

} // namespace cordeline
