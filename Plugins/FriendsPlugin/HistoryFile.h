// The event-history file of one (user, friend): the header text
// "ListCtrl - StoreObject", a signed 32-bit record count at offset 23, then
// the records in the order they were appended. All numbers little-endian.
//
// Record: id (signed 32), time (seconds since 1970 UTC, unsigned 32),
// direction (0 received, 1 sent), kind (the message type), friend, text.
// A text is its length, then its bytes: one byte below 255; else 0xFF and
// 16 bits below 0xFFFE; else 0xFF, 0xFFFF and 32 bits.
//
// The reader trusts nothing: every length is bounded by what is left of the
// data, and a record cut short ends the reading (the records before it
// stand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace history {

inline constexpr std::string_view kHeader = "ListCtrl - StoreObject";
inline constexpr size_t kCountOffset = 23;
inline constexpr size_t kRecordsOffset = 27;

enum Kind : uint32_t {
    FileOffered = 8,  // a friend offers a file
    FileSent = 16,    // the user sends a file
    PageReceived = 31,
    SystemPage = 35,  // kept, never shown
    PageSent = 57,
};

// A record owning its texts (Record) or pointing into the data being read
// (RecordView).
template <class Text> struct BasicRecord {
    int32_t id = 0;
    uint32_t time = 0;
    uint32_t direction = 0;
    uint32_t kind = 0;
    Text friendName;
    Text text;
    bool operator==(const BasicRecord&) const = default;
};
using Record = BasicRecord<std::string>;
using RecordView = BasicRecord<std::string_view>;

void PutText(std::string& out, std::string_view text);
void PutU32(std::string& out, uint32_t value);
void PutRecord(std::string& out, const Record& record);
// The header text and the count.
std::string HeaderBytes(int32_t count);

class Reader {
public:
    Reader(const char* data, size_t size) : data_(data), size_(size) {}
    explicit Reader(std::string_view bytes) : Reader(bytes.data(), bytes.size()) {}
    // True when the data starts with the header text.
    bool Header();
    bool Count(int32_t& count);
    // The next record; false at the end or at damage (then every later call
    // is false too).
    bool Next(Record& record);
    bool Next(RecordView& record);
    size_t Offset() const { return at_; }

private:
    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool Text(std::string_view& out);

    const char* data_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};

} // namespace history
