// The editor's test host: a level-editing program in miniature. It loads the
// library by its file name as a host would, makes its main window, loads a
// definition file and optionally a script (its compiled form, then its editor
// form), declares and binds tags of its own level, shows the Script dialog
// (with a display), keeps the tags made there in step with its level and
// saves the script back to the files it came from.
//
//   quillon_host [--library FILE] DEFINITIONS [SCRIPT [COMPILED]]
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/PathMapper.h"
#include "quillon/IQuillon.h"
#include "ui/Controls.h"
#include "ui/Display.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {

// The level's own tags: declared with the level's ids, or added for an id
// the library picks.
struct LevelTag {
    const char* type;
    const char* name;
    int32_t id; // -1: the library's choice
};
constexpr LevelTag kLevelTags[] = {
    {"Area", "Host Landing Zone", 9001},
    {"Soldier", "Host Sergeant", 9002},
    {"Area", "Host Bridge", -1},
};

void PrintWalks(quillon::IQuillon* q, const char* type)
{
    int32_t id = 0;
    for (const char* name = q->GetFirstReferencedBoundTag(type, &id); name;
         name = q->GetNextReferencedBoundTag(type, &id))
        std::printf("%s %d \"%s\": bound, used %d times\n", type, id, name, q->CountTagRefs(type, id));
    // Tags made in the dialogs join the level: bound now.
    std::vector<int32_t> unbound;
    for (const char* name = q->GetFirstUnboundTag(type, &id); name; name = q->GetNextUnboundTag(&id)) {
        std::printf("%s %d \"%s\": new in the script, bound by the level\n", type, id, name);
        unbound.push_back(id);
    }
    for (int32_t made : unbound) q->BindTag(type, made);
}

bool Save(quillon::IQuillon* q, const std::string& script, const std::string& compiled)
{
    // Whole or not at all: a save cut short leaves the level's file as it was.
    bool ok = core::WriteFileReplacing(script, [q](std::ostream& out) { return q->SaveScript(out); }) ==
              core::ReplaceResult::Written;
    if (!compiled.empty())
        ok = core::WriteFileReplacing(compiled, [q](std::ostream& out) { return q->WriteCompiled(out, true); }) ==
                 core::ReplaceResult::Written &&
             ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::string library = QUILLON_LIBRARY;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) library = argv[++i];
        else files.push_back(argv[i]);
    }
    if (files.empty() || files.size() > 3) {
        std::fprintf(stderr, "usage: quillon_host [--library FILE] DEFINITIONS [SCRIPT [COMPILED]]\n");
        return 2;
    }
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<quillon::IQuillon* (*)()>(dlsym(handle, "GetQuillon")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "quillon_host: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    quillon::IQuillon* q = entry();

    // Nobody could answer a dialog on a display nobody sees: it is not shown.
    const bool shown = ui::StartDisplay() && ui::DisplayIsSeen();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    WNDCLASSEXA wc;
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "QuillonHostMain";
    RegisterClassExA(&wc);
    HWND main = CreateWindowExA(0, "QuillonHostMain", "Quillon host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640,
                                480, nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(main);

    int status = 0;
    if (!q->LoadDefinitions(files[0].c_str())) {
        std::fprintf(stderr, "quillon_host: %s has errors (see sdfload.log)\n", files[0].c_str());
        status = 1;
    }
    const std::string script = files.size() > 1 ? files[1] : std::string();
    const std::string compiled = files.size() > 2 ? files[2] : std::string();
    if (status == 0 && !compiled.empty()) {
        std::ifstream in(compiled, std::ios::binary);
        if (in && !q->ReadCompiled(in)) std::fprintf(stderr, "quillon_host: %s does not read\n", compiled.c_str()), status = 1;
    }
    if (status == 0 && !script.empty()) {
        std::ifstream in(script, std::ios::binary);
        if (in && !q->LoadScript(in)) std::fprintf(stderr, "quillon_host: %s does not read\n", script.c_str()), status = 1;
    }
    if (status == 0) {
        for (const LevelTag& tag : kLevelTags) {
            int32_t id = tag.id;
            const bool ok = tag.id >= 0 ? q->DeclareBoundTag(tag.type, tag.name, tag.id)
                                        : q->AddBoundTag(tag.type, tag.name, &id);
            std::printf("%s %d \"%s\": %s\n", tag.type, id, tag.name,
                        ok && q->IsTagBound(tag.type, tag.name) ? "declared and bound" : "refused");
        }
        if (shown) q->ShowScriptDialog();
        else std::printf("no display: the Script dialog is not shown\n");
        for (const char* type : {"Group", "Unit", "Area"}) PrintWalks(q, type);
        if (!script.empty() && !Save(q, script, compiled)) {
            std::fprintf(stderr, "quillon_host: cannot save %s\n", script.c_str());
            status = 1;
        }
    }
    DestroyWindow(main);
    ui::StopDisplay();
    q->ResetAll();
    dlclose(handle);
    return status;
}
