// A game option file as a game ships it: read whole, its pages loaded
// without windows, their texts and descriptions built and read back. A page
// never holds more than its limits, a round trip gives the same text, and
// nothing reads past the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Mirrendel/OptionControls.h"
#include "Mirrendel/OptionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mirrendel::COptionFile file;
    file.OpenText(std::string(reinterpret_cast<const char*>(data), size), "de");
    if (!file.FindSection("PAGE_INFO")) return 0;
    const int count = file.NextNumber();
    file.NextNumber();
    if (count > mirrendel::kMaxOptionPages) return 0;
    std::vector<std::unique_ptr<mirrendel::COptionPage>> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<mirrendel::COptionPage>();
        if (!page->Read(file, i)) return 0;
        if (page->Controls().size() > static_cast<size_t>(mirrendel::kMaxPageControls)) __builtin_trap();
        pages.push_back(std::move(page));
    }
    std::string text;
    for (auto& p : pages) text += p->ValueText(false);
    for (auto& p : pages) p->Description(true);
    std::string again = text;
    for (auto& p : pages) p->Apply(again);
    std::string back;
    for (auto& p : pages) back += p->ValueText(false);
    if (back != text) __builtin_trap();
    return 0;
}
