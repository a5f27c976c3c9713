// Chat-store entries from the input (kind, name and text of any length, as
// peers may send them) rebuilt into a chat box of six lines whose width is
// taken from the input, with the sample fonts: the rebuild always ends,
// spreads an entry over at most the box's lines, keeps the scroll inside the
// store and pages without harm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "core/ByteStream.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvChatBox.h"

namespace {
// A chat source over a plain vector. An index out of range returns false and leaves the outputs
// untouched.
struct Entries : HvChatSource {
    struct One {
        std::u16string name, text;
        int8_t kind;
    };
    std::vector<One> all;
    int32_t Count() const override { return int32_t(all.size()); }
    bool Entry(int32_t i, std::u16string& n, std::u16string& t, int8_t& k) const override
    {
        if (i < 0 || i >= Count()) return false;
        n = all[size_t(i)].name;
        t = all[size_t(i)].text;
        k = all[size_t(i)].kind;
        return true;
    }
};

// Widens each byte to one character, so only 0 to 255 occur. It stops when the input runs out: a
// length of 500 with 3 bytes left gives 3 characters.
std::u16string Read(core::ByteReader& in, size_t n)
{
    std::u16string s;
    for (size_t i = 0; i < n && in.Remaining(); ++i) s += char16_t(in.U8());
    return s;
}

HvFontMgr* SampleFonts()
{
    // The initialiser of the static runs once per process, so later inputs reuse the fonts loaded
    // for the first.
    static HvFontMgr* fonts = [] {
        HvFontMgr* f = HvFontMgr::GetInstance();
        f->Initialize(1024);
        f->LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/font.res").c_str());
        return f;
    }();
    return fonts;
}

void Page(HvChatBox& box, const char* button)
{
    HvComponent* b = box.FindComponent(button);
    if (!b) return;
    HvGameMessage* m = HvGameMessage::Create(180);
    // The button stays a child of the box, so a further reference is taken before it goes into the
    // message.
    b->AddRef();
    m->AddParam(b);
    box.HandleGameMessage(m);
    m->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SampleFonts();
    core::ByteReader in(data, size);
    const int32_t width = in.I16();
    const uint8_t font = in.U8();
    Entries store;
    // The cap of 20 entries bounds the work of one input, however long it is.
    while (in.Remaining() && store.all.size() < 20) {
        Entries::One e;
        e.kind = int8_t(in.U8());
        e.name = Read(in, in.U8());
        e.text = Read(in, in.U16());
        store.all.push_back(std::move(e));
    }
    HvChatBox::SetChatSource(&store);
    {
        HvChatBox box;
        for (int i = 0; i < HvChatBox::kMaxLines; ++i) {
            auto* line = new HvTextBox();
            line->name = HvWString(("CHAT_TEXT" + std::to_string(i)).c_str());
            line->width = width;
            line->height = 16;
            line->SetFont(font % 4);
            box.AddChild(line);
        }
        for (const char* name : {"PREV", "NEXT"}) {
            auto* b = new HvComponent();
            b->name = HvWString(name);
            box.AddChild(b);
        }
        auto* edit = new HvTextBox6();
        edit->name = HvWString("EDIT");
        box.AddChild(edit);
        // Activated only after the children are added, as the check below expects all the lines to
        // be counted.
        box.Activate();
        if (box.lineCount != HvChatBox::kMaxLines) __builtin_trap();
        // The empty first step checks a rebuild before any paging.
        for (const char* step : {"", "PREV", "PREV", "NEXT", "PREV"}) {
            if (*step) Page(box, step);
            box.Rebuild();
            if (box.extraLines < 0 || box.extraLines > HvChatBox::kMaxLines - 1) __builtin_trap();
            // Scroll 0 passes even when the store holds fewer entries than the box has lines and
            // the limit is negative. With 20 entries and 6 lines, scroll may reach 14.
            if (box.scroll < 0 || (box.scroll > 0 && box.scroll > store.Count() - box.lineCount)) __builtin_trap();
        }
    }
    HvChatBox::SetChatSource(nullptr);
    return 0;
}
