// The lobby plug-in's module: what keeps it loaded, its own module handle (its
// dialog templates and the widget library's module entry), the library start
// (widget library, language file, image search paths) and the version record.
// The start runs once, the first time the client asks for a class object
// (this platform runs no code of a library while it is being loaded); when it
// fails the class objects are refused and the host cannot use the plug-in.
#pragma once

#include <string>

#include "Brasswick/ModuleVersionInfo.h"
#include "com/ClassFactory.h"
#include "win/WindowClass.h"

namespace mirrendel {

com::ModuleCount& Module();
// The plug-in's own module handle; its templates are registered on first use.
HINSTANCE ResourceModule();
// The folder of the plug-in's library, ending in '/'.
std::string PluginFolder();
// The plug-in's folder + "skins\default\".
std::string SkinFolder();

// The language chosen at start: the profile's "language" when it is a plain
// name ([A-Za-z_-]+) and its file "lobby_<language>.xml" is in the skin
// folder, else "english".
struct LanguageChoice {
    std::string language;
    std::string file; // the file name, without the folder
};
LanguageChoice ChooseLanguage(const std::string& skinFolder, const std::string& stored, bool readable);

// S_OK when started (now or before); the first failure is kept.
HRESULT StartLibrary();
// The library end: forgets the widget library's module.
void EndLibrary();
const std::string& CurrentLanguage();
// Makes the language (a file's word, "english") the translator's and the
// current one.
void SelectLanguage(const std::string& language);

// The registered messages shared with the client and the other plug-ins.
UINT HideMessage(); // "{B893F029-65BD-11d5-A47C-0001023B4289}"
UINT ShowMessage(); // "{E88F43AB-663E-11d5-A47C-0001023B4289}"

// The version record's extended text: two line breaks and the listing of the
// linked libraries.
std::string VersionExtendedText();

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT CanUnloadNow();
HRESULT RegisterServer(const std::string& libraryPath);
HRESULT UnregisterServer();
HRESULT GetVersionInfo(ModuleVersionInfo** info);

} // namespace mirrendel
