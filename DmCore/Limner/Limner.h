// Limner: the skinned-widget library under the client's and the plug-ins'
// windows. Each module (instance) that makes windows initialises it with its
// layout file and skin folder and its language file; its windows then read
// their skins through the module's CXMLControl, their texts through the
// module's VoTranslator, and their pictures through the one PictrelBroker of
// the process. All of it is meant for the window threads; one lock guards
// the module table, and each module's translator and skin reader belong to
// the threads that use them one at a time.
#pragma once

#include <mutex>

#include "Limner/CXMLControl.h"
#include "Pictrel/PictrelBroker.h"
#include "Polyvar/VoTranslator.h"
#include "mfc/CWnd.h"
#include "win/WindowClass.h"

class VoDialog;

// Reads the layout file and adds the skin folder to the picture broker's
// search folders; non-zero when the layout was read.
int LimnerInit(const char* layoutFile, const char* skinFolder, HINSTANCE instance);
// Non-zero when the language file loaded.
int LimnerStringTableInit(const char* languageFile, HINSTANCE instance);
// Loads a new language file and layout, adds the image folder and the
// search folders (separated by ';') to the broker, keeps the language chosen
// before when the new file has it, and skins the module's open dialogs again.
// Non-zero when both files loaded.
int LimnerUpdate(const char* languageFile, const char* layoutFile, const char* imageFolder, HINSTANCE instance,
                 const char* searchFolders);
// Adds the module last given to LimnerInit to the chain of modules whose
// dialog templates every module's dialogs may use, after their own.
void LimnerAttachToResourceChain();
// Forgets the module: its translator, layout and the chain entry.
void LimnerCleanup(HINSTANCE instance);

// The module's translator and skin reader (made empty when the module has
// none yet); a null instance is the program's module.
VoTranslator* GetTranslator(HINSTANCE instance);
CXMLControl* GetXMLParser(HINSTANCE instance = nullptr);
PictrelBroker* GetImgBroker();

// The message box of the client's windows: the button pressed (IDYES is 6).
// Styles: 0x10 error, 0x24 question with Yes and No, 0x30 warning, 0x40 information.
int DoMsgBox(const char* text, const char* caption, UINT style, CWnd* owner = nullptr);

namespace limner {
// Held while a window reads the shared skin reader of its module (it keeps
// the picked section), since several UI threads of one module may skin
// windows at once. Callers of GetXMLParser from more than one thread hold it too.
std::recursive_mutex& SkinMutex();
// The modules searched for a dialog template: the owner first, then the chain.
bool FindTemplate(HINSTANCE owner, WORD id, HINSTANCE* found);
// Open dialogs of a module, so that LimnerUpdate can skin them again.
void AddDialog(HINSTANCE instance, VoDialog* dialog);
void RemoveDialog(VoDialog* dialog);
HINSTANCE ProgramInstance();
// Registers the library's resources (the status popup's template, the
// splitters' cursors) once, among the program's shared ones (the null
// module), so that every module finds them; LimnerInit calls it.
void RegisterSharedResources();
} // namespace limner
