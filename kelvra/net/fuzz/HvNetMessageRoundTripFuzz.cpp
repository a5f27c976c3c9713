// Every message creator of the transport on arbitrary payload bytes: a message
// that reads back valid, written and read again, writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NetFuzzCommon.h"
#include "net/HvCommBuffer.h"

namespace {
bool Encode(const HvNetMessage& m, std::vector<uint8_t>& out)
{
    HvCommBuffer b;
    if (!m.Write(b)) return false;
    out.assign(b.GetData(), b.GetData() + b.GetLength());
    return true;
}

HvNetMessage* Build(const netfuzz::CreatorRow& row, const std::vector<uint8_t>& bytes, uint8_t typed)
{
    HvCommBuffer b;
    b.SetData(static_cast<uint16_t>(bytes.size()), bytes.data(), typed);
    HvAddress* source = row.sender == 253 ? new HvAddress(HvAddress::kUdp, "127.0.0.1", 5) : nullptr;
    return row.create(row.sender, source, &b);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65535) return 0;
    const netfuzz::CreatorRow& row = netfuzz::kCreators[data[0] % (sizeof netfuzz::kCreators / sizeof netfuzz::kCreators[0])];
    const uint8_t typed = (data[0] & 0x80) ? 1 : 0;
    // The id comes from the row so that the creator's own fields get the bytes.
    std::vector<uint8_t> input = {static_cast<uint8_t>(row.id), static_cast<uint8_t>(row.id >> 8)};
    input.insert(input.end(), data + 1, data + size);
    HvNetMessage* first = Build(row, input, typed);
    if (!first || !first->IsValid()) {
        delete first;
        return 0;
    }
    std::vector<uint8_t> once, twice;
    if (!Encode(*first, once)) __builtin_trap();
    HvNetMessage* second = Build(row, once, 0);
    if (!second || !second->IsValid() || !Encode(*second, twice) || once != twice) __builtin_trap();
    delete first;
    delete second;
    return 0;
}
