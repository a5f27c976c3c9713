// HvString: the engine's 8-bit string. It owns one heap buffer and copies deeply.
//
// Layout rules the game's records and files rely on:
// - Only the capacity (bytes allocated, terminator included; 0 without a buffer)
//   and the buffer are kept. The length is always found by scanning for the zero.
// - The null state (no buffer) differs from the empty text (a buffer holding "").
//   A null C string gives the null state, "" a one-byte buffer. Two null-state
//   strings are equal; a null-state string never equals a string with a buffer.
// - Assign reuses a buffer that is large enough, so the capacity can stay larger
//   than the text; appending allocates exactly what it needs.
// - Null C strings are accepted everywhere and mean "no text".
// - A string may borrow its buffer (Borrow): storage owned elsewhere, such as
//   the string block of a parsed XML document, which outlives the string's use
//   of it. A borrowed string behaves as any other (it writes into the borrowed
//   bytes within its capacity) but never frees them; anything that needs more
//   room takes a buffer of its own. Copies and moves of a borrowed string own
//   their bytes, so no string made from one depends on the owner's lifetime.
//
// Stream form (binary std::istream/std::ostream, little-endian):
//   u32 capacity, then that many bytes of the buffer (text, zero and slack).
// Read checks the stored size against the bytes the stream still holds before
// allocating; a short stream sets the stream's failbit and leaves the string
// holding the empty text (or the null state when it had no buffer), and the
// buffer always ends with a zero whatever the bytes held.
//
// operator<< inserts the text into any std::ostream, nothing for the null state.
#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>

class HvString {
public:
    HvString(const char* text = nullptr);
    HvString(const HvString& other);
    HvString(HvString&& other) noexcept;
    virtual ~HvString();

    // Replaces the buffer by n fresh bytes whose first byte is zero; n = 0 gives
    // the null state and returns null.
    char* AllocBuffer(uint32_t n);
    void Assign(const char* text);
    void FreeBuffer()
    {
        if (buffer_ && !borrowed_) delete[] buffer_; // no call for the null state
        borrowed_ = false;
        buffer_ = nullptr;
        capacity_ = 0;
    }
    // Uses n bytes at storage as the buffer without owning them (any earlier
    // buffer is freed). The bytes must hold a zero within them before the text
    // is read, and stay valid and writable while the string uses them: until it
    // frees, replaces or outgrows its buffer. n = 0 or null storage gives the
    // null state.
    void Borrow(char* storage, uint32_t n)
    {
        FreeBuffer();
        if (!storage || n == 0) return;
        buffer_ = storage;
        capacity_ = n;
        borrowed_ = true;
    }
    bool IsBorrowed() const { return borrowed_; }

    HvString& operator=(const char* text);
    HvString& operator=(const HvString& other);
    HvString& operator=(HvString&& other) noexcept;
    HvString& operator+=(const char* text);
    HvString& operator+=(const HvString& other);

    // Inline, with the first bytes compared before any call: element and key
    // names are matched against long chains of candidates.
    bool operator==(const char* text) const
    {
        if (buffer_ == text) return true;
        if (!buffer_ || !text) return false;
        return buffer_[0] == text[0] && (buffer_[0] == '\0' || std::strcmp(buffer_ + 1, text + 1) == 0);
    }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator==(const HvString& other) const;
    bool operator!=(const HvString& other) const { return !(*this == other); }
    // Unsigned byte order; a null-state string is less than any string with a buffer.
    bool operator<(const HvString& other) const;
    bool operator>(const HvString& other) const;

    // Writes a zero into the first byte; the buffer and capacity are kept.
    void Clear();
    uint32_t Length() const;

    HvString Left(uint32_t n) const;
    HvString Right(uint32_t n) const;
    HvString Mid(uint32_t start, uint32_t count) const;

    bool FindChar(uint32_t start, char ch, uint32_t& index) const;
    void ReplaceChar(char from, char to);
    bool StartsWith(const char* other) const;
    bool StartsWith(const HvString& other) const { return StartsWith(other.buffer_); }
    bool EndsWith(const char* other) const;
    bool EndsWith(const HvString& other) const { return EndsWith(other.buffer_); }
    bool Contains(const char* other) const;
    bool Contains(const HvString& other) const { return Contains(other.buffer_); }
    void ToUpper();
    void ToLower();

    // (length x sum of the characters as signed bytes) mod bucketCount; 0 for
    // an empty string or a bucket count of 0.
    uint32_t Hash(uint32_t bucketCount) const;

    // The buffer, null in the null state.
    const char* GetBuffer() const { return buffer_; }
    char* GetBuffer() { return buffer_; }
    // The text, "" in the null state: for C interfaces that refuse null.
    const char* CStr() const { return buffer_ ? buffer_ : ""; }
    uint32_t Capacity() const { return capacity_; }
    bool IsNull() const { return buffer_ == nullptr; }

    // Stream form; Read returns false (with the stream's failbit set) on a short
    // or failed stream. The free functions Read/Write below are the same calls.
    static bool Read(std::istream& in, HvString& s);
    static bool Write(std::ostream& out, const HvString& s);

private:
    // Takes other's buffer (moves), or a copy of it when other borrows.
    void TakeFrom(HvString& other) noexcept;

    uint32_t capacity_ = 0;
    bool borrowed_ = false; // buffer_ is not ours to free
    char* buffer_ = nullptr;
};

inline bool Read(std::istream& in, HvString& s) { return HvString::Read(in, s); }
inline bool Write(std::ostream& out, const HvString& s) { return HvString::Write(out, s); }

HvString operator+(const HvString& a, const char* b);
HvString operator+(const char* a, const HvString& b);
HvString operator+(const HvString& a, const HvString& b);

std::ostream& operator<<(std::ostream& out, const HvString& s);
