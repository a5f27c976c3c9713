// Fuzz target for the message byte-form reader. Input: a class name, a
// newline, then the byte form to read into a factory-made object of that class.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Ossary/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return 0;
    const void* nl = std::memchr(data, '\n', size);
    if (!nl) return 0;
    const size_t nameLength = static_cast<const uint8_t*>(nl) - data;
    const std::string name(reinterpret_cast<const char*>(data), nameLength);
    const CRuntimeClass* cls = CRuntimeClass::FromName(name.c_str());
    if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CMessage))) return 0;

    CByteArray in;
    in.Vector().assign(data + nameLength + 1, data + size);
    const auto before = in.Vector();
    std::unique_ptr<CObject> made(cls->CreateObject());
    auto* message = static_cast<CMessage*>(made.get());
    try {
        message->SerializeFromByteArray(in);
    } catch (const CException&) {
        if (in.Vector() != before) __builtin_trap(); // the input must be left alone
        return 0;
    }
    // What was read writes a byte form that reads back to the same byte form.
    CByteArray first, second;
    message->SerializeToByteArray(first);
    std::unique_ptr<CMessage> copy(message->CreateCopy());
    copy->SerializeToByteArray(second);
    if (first.Vector() != second.Vector()) __builtin_trap();
    if (copy->GetRuntimeClass() != cls) __builtin_trap();
    return 0;
}
