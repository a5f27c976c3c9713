// Feeds arbitrary bytes to the loading screen as the one hint file a damaged
// or hostile data folder could hold: the screen shows at most 4 KB of it, up
// to its first NUL, in its word-wrapped hint box, and never crashes or reads
// past the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "screens/OrlScreenServices.h"
#include "screens/UILoadingScreen.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvTextBox.h"

namespace {

class OneHint : public OrlScreenServices {
public:
    int32_t GetLoadingHintCount() const override { return 1; }
    bool ReadLoadingHint(int32_t, size_t maxBytes, std::string& out) const override
    {
        out = bytes.substr(0, maxBytes);
        return true;
    }
    std::string bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OneHint services;
    services.bytes.assign(reinterpret_cast<const char*>(data), size);
    OrlScreenServices::Install(&services);
    auto* screen = new UILoadingScreen();
    screen->name = "LOADING";
    auto* box = new HvContainer();
    box->name = "RANDOMTEXTBOX";
    box->width = 400;
    box->height = 60;
    auto* text = dynamic_cast<HvTextBox*>(HvComponentFactory::Create(5));
    if (!text) __builtin_trap();
    text->name = "RANDOMTEXT";
    text->width = 400;
    text->height = 60;
    box->AddChild(text);
    screen->AddChild(box);
    screen->Activate();
    screen->ShowScreen();
    const HvWString& shown = text->GetText();
    if (shown.Length() > UILoadingScreen::kMaxHintBytes) __builtin_trap();
    const size_t nul = services.bytes.find('\0');
    const size_t expected = std::min(nul == std::string::npos ? size : nul, UILoadingScreen::kMaxHintBytes);
    if (shown.Length() != expected) __builtin_trap();
    screen->HideScreen();
    screen->Release();
    OrlScreenServices::Install(nullptr);
    return 0;
}
