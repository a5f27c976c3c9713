// The shared library a host loads shows one symbol of its own: GetQuillon.
// Everything else it defines stays local, so a host's classes of the same
// names can never bind to the library's.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <type_traits>
#include <vector>
#include <string>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "quillon/IQuillon.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/ListBox.h"

namespace {

// The names the loaded library defines in its dynamic symbol table, read
// through its dynamic section (the hash table gives the symbol count).
std::set<std::string> DefinedDynamicSymbols(void* handle)
{
    link_map* map = nullptr;
    std::set<std::string> names;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return names;
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    size_t count = 0;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_SYMTAB) symbols = reinterpret_cast<const ElfW(Sym)*>(d->d_un.d_ptr);
        if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
        if (d->d_tag == DT_HASH) count = reinterpret_cast<const uint32_t*>(d->d_un.d_ptr)[1];
        if (d->d_tag == DT_GNU_HASH && count == 0) {
            // The GNU hash table: the highest symbol index in its chains, plus one.
            const auto* h = reinterpret_cast<const uint32_t*>(d->d_un.d_ptr);
            const uint32_t buckets = h[0], offset = h[1], bloom = h[2];
            const auto* bucket = reinterpret_cast<const uint32_t*>(reinterpret_cast<const ElfW(Addr)*>(h + 4) + bloom);
            const uint32_t* chain = bucket + buckets;
            uint32_t last = 0;
            for (uint32_t b = 0; b < buckets; ++b) last = std::max(last, bucket[b]);
            if (last >= offset) {
                while (!(chain[last - offset] & 1u)) ++last;
                count = last + 1;
            } else {
                count = offset;
            }
        }
    }
    for (size_t i = 0; symbols && strings && i < count; ++i) {
        const ElfW(Sym)& s = symbols[i];
        const int bind = ELF64_ST_BIND(s.st_info);
        if (s.st_shndx == SHN_UNDEF || s.st_name == 0 || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
        names.insert(strings + s.st_name);
    }
    return names;
}

TEST(QuillonExports, TheLoadedLibraryDefinesOnlyGetQuillon)
{
    void* handle = dlopen(CORVANE_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_EQ(DefinedDynamicSymbols(handle), std::set<std::string>{"GetQuillon"});

    using Entry = quillon::IQuillon* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "GetQuillon"));
    ASSERT_NE(entry, nullptr);
    quillon::IQuillon* q = entry();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q, entry());
    // The library's own state, apart from the test program's copy.
    EXPECT_EQ(q->GetLiteralCount(), 0);
    EXPECT_EQ(dlsym(handle, "_ZN7quillon15GetLiteralTableEv"), nullptr);
    dlclose(handle);
}

// The 28 operations fill the table in slot order, with no destructor among
// them: the last slot's entry sits 27 pointers after the first.
TEST(QuillonExports, TheInterfaceIsTwentyEightSlots)
{
    static_assert(sizeof(quillon::IQuillon) == sizeof(void*));
    static_assert(!std::has_virtual_destructor_v<quillon::IQuillon>);
    // The slot of a member function pointer in the Itanium ABI: offset + 1.
    auto slot = [](auto member) {
        ptrdiff_t raw;
        std::memcpy(&raw, &member, sizeof raw);
        return (raw - 1) / static_cast<ptrdiff_t>(sizeof(void*));
    };
    EXPECT_EQ(slot(&quillon::IQuillon::LoadDefinitions), 0);
    EXPECT_EQ(slot(&quillon::IQuillon::ShowScriptDialog), 1);
    EXPECT_EQ(slot(&quillon::IQuillon::GetLiteralCount), 10);
    EXPECT_EQ(slot(&quillon::IQuillon::GetNextReferencedBoundTag), 20);
    EXPECT_EQ(slot(&quillon::IQuillon::AddBoundTag), 21);
    EXPECT_EQ(slot(&quillon::IQuillon::DeclareBoundTag), 27);
}

// The host's path: the loaded library (its own tables) on the sample
// definitions and script, its Script dialog shown through slot 1, the Tags,
// Constants and Block dialogs opened from it, the statement editor from the
// Block dialog on the trigger event (a tag page without queries) and on
// both responses (a tag bound to a query, an enumerated choice, a String
// bound to a constant), all closed.
TEST(QuillonExports, TheDialogsOnTheSampleMatchTheirGoldens)
{
    void* handle = dlopen(CORVANE_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<quillon::IQuillon* (*)()>(dlsym(handle, "GetQuillon"));
    ASSERT_NE(entry, nullptr);
    quillon::IQuillon* q = entry();
    ASSERT_TRUE(q->LoadDefinitions(QUILLON_SAMPLE_SDF));
    const std::string dir = QUILLON_SAMPLE_DIR;
    std::ifstream compiled(dir + "/sample.compiled", std::ios::binary), script(dir + "/sample.script", std::ios::binary);
    ASSERT_TRUE(q->ReadCompiled(compiled));
    ASSERT_TRUE(q->LoadScript(script));

    testsupport::WindowDriver driver;
    testsupport::Image scriptImage, tagsImage, constantsImage, blockImage;
    std::vector<testsupport::Image> statementImages;
    int rows = -1;
    driver.OnModal([&](HWND dialog) {
        const std::string title = driver.ModalTitles().back();
        if (title == "Tags" || title == "Constants") { // from the Script dialog's buttons
            (title == "Tags" ? tagsImage : constantsImage) = driver.Snapshot(dialog);
            driver.Click(GetDlgItem(dialog, IDOK));
            return;
        }
        if (title == "Block") { // the second block, in edit mode: Close ends it
            blockImage = driver.Snapshot(dialog);
            driver.Click(GetDlgItem(dialog, 1007)); // the trigger event
            HWND responses = GetDlgItem(dialog, 1021);
            for (WPARAM row : {0, 1}) {
                SendMessageA(responses, LB_SETCURSEL, row, 0);
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1021, LBN_SELCHANGE), reinterpret_cast<LPARAM>(responses));
                driver.Click(GetDlgItem(dialog, 1022));
            }
            driver.Click(GetDlgItem(dialog, 8));
            return;
        }
        if (title == "Trigger Event" || title == "Response") { // edit mode: Close ends it
            statementImages.push_back(driver.Snapshot(dialog));
            if (statementImages.size() == 2) { // the first response: its second page too
                HWND tabs = GetDlgItem(dialog, 1010);
                RECT tab{};
                SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
                driver.ClickAt(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
                statementImages.push_back(driver.Snapshot(dialog));
            }
            driver.Click(GetDlgItem(dialog, 8));
            return;
        }
        rows = static_cast<int>(SendMessageA(GetDlgItem(dialog, 1000), LVM_GETITEMCOUNT, 0, 0));
        scriptImage = driver.Snapshot(dialog);
        driver.Click(GetDlgItem(dialog, 1029));
        driver.Click(GetDlgItem(dialog, 1030));
        LVITEMA state;
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(GetDlgItem(dialog, 1000), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
        driver.Click(GetDlgItem(dialog, 1002));
        driver.Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_TRUE(q->ShowScriptDialog());
    EXPECT_EQ(driver.ModalTitles(), (std::vector<std::string>{"Script", "Tags", "Constants", "Block", "Trigger Event",
                                                              "Response", "Response"}));
    EXPECT_GT(rows, 1);
    const std::string golden = QUILLON_GOLDEN_DIR;
    EXPECT_TRUE(testsupport::MatchesGolden(scriptImage, golden + "/script_dialog_sample.png", 0));
    EXPECT_TRUE(testsupport::MatchesGolden(tagsImage, golden + "/tags_dialog_sample.png", 0));
    EXPECT_TRUE(testsupport::MatchesGolden(constantsImage, golden + "/constants_dialog_sample.png", 0));
    EXPECT_TRUE(testsupport::MatchesGolden(blockImage, golden + "/block_dialog_sample.png", 0));
    const char* const statementGoldens[] = {"statement_trigger_tag", "statement_response_query",
                                            "statement_response_choice", "statement_response_literal"};
    ASSERT_EQ(statementImages.size(), std::size(statementGoldens));
    for (size_t i = 0; i < statementImages.size(); ++i)
        EXPECT_TRUE(testsupport::MatchesGolden(statementImages[i], golden + "/" + statementGoldens[i] + ".png", 0));
    q->ResetAll(); // the library may stay loaded for the next test
    dlclose(handle);
}

} // namespace
