// Any bytes as a host's sequence of calls through the entry interface on the
// sample definitions: each byte picks a slot, the bytes after it its
// arguments (a tag type name and an id, a name, a stream's length and bytes).
// Every text a call gives back is read whole at once, so a walk that read a
// dead cursor or a text kept past its life shows. Slot 1 (the modal Script
// dialog) is left out. The model is reset before each input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "quillon/IQuillon.h"

namespace {

struct Bytes {
    const uint8_t* at;
    const uint8_t* end;
    uint8_t Next() { return at < end ? *at++ : 0; }
    std::string Take(size_t n)
    {
        n = std::min(n, static_cast<size_t>(end - at));
        std::string s(reinterpret_cast<const char*>(at), n);
        at += n;
        return s;
    }
};

const char* const kTypes[] = {"Group", "Unit", "Soldier", "Vehicle", "Area", "Nope", nullptr};
const char* const kNames[] = {"Alpha", "Smith", "Yard", "", "Alpha'", "Truck", nullptr};

size_t Read(const char* text) { return text ? std::strlen(text) : 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quillon::IQuillon* q = GetQuillon();
    static const bool loaded = q->LoadDefinitions(QUILLON_SAMPLE_SDF);
    if (!loaded) return 0;
    q->ResetAll();
    Bytes in{data, data + size};
    size_t seen = 0;
    while (in.at < in.end) {
        const uint8_t slot = in.Next() % 28;
        const char* type = kTypes[in.Next() % std::size(kTypes)];
        const auto id = static_cast<int32_t>(static_cast<int8_t>(in.Next()));
        const char* name = kNames[in.Next() % std::size(kNames)];
        int32_t out = 0;
        std::ostringstream sink;
        switch (slot) {
        case 2: q->ResetAll(); break;
        case 3: q->ResetKeepBoundTags(); break;
        case 4:
        case 6:
        case 8: {
            std::istringstream stream(in.Take(in.Next()));
            if (slot == 4) q->ReadCompiled(stream);
            else if (slot == 6) q->LoadScript(stream);
            else q->ImportScript(stream);
            break;
        }
        case 5: q->WriteCompiled(sink, id & 1); break;
        case 7: q->SaveScript(sink); break;
        case 9: q->ExportScript(sink); break;
        case 10: q->GetLiteralCount(); break;
        case 11: seen += Read(q->GetFirstLiteral()); break;
        case 12: seen += Read(q->GetNextLiteral()); break;
        case 13: q->SetFirstLiteral(name); break;
        case 14: q->SetNextLiteral(name); break;
        case 15: seen += Read(q->GetTagName(type, id)); break;
        case 16: q->CountTagRefs(type, id); break;
        case 17: seen += Read(q->GetFirstUnboundTag(type, &out)); break;
        case 18: seen += Read(q->GetNextUnboundTag(&out)); break;
        case 19: seen += Read(q->GetFirstReferencedBoundTag(type, &out)); break;
        case 20: seen += Read(q->GetNextReferencedBoundTag(type, &out)); break;
        case 21: q->AddBoundTag(type, name, &out); break;
        case 22: q->IsTagBound(type, name); break;
        case 23: q->BindTag(type, id); break;
        case 24: q->UnbindTag(type, id); break;
        case 25: q->RenameTag(type, id, name); break;
        case 26: q->ReleaseTag(type, id); break;
        case 27: q->DeclareBoundTag(type, name, id); break;
        default: break; // 0 and 1: the definitions stay, no dialog
        }
    }
    q->ResetAll();
    return seen == static_cast<size_t>(-1) ? 1 : 0;
}
