// HvWString: the engine's wide string for texts shown to the player.
//
// Text is UTF-16 in char16_t. Copies share one reference-counted representation
// (capacity, count, buffer) and every operation that changes the text first
// takes a private copy, so the other holders keep theirs; copying is one pointer
// and an increment, which is why the text tables hand texts out by value.
//
// Rules:
// - The representation is never null; the empty string has a null buffer.
// - The capacity is 16 bits: a string holds at most 65,534 characters.
// - 8-bit text is widened byte by byte (the byte value is kept); narrowing keeps
//   values up to 255 and maps others to Windows-1252 where it has them, else '?'.
// - Substring, Mid, Left and Right do not clamp: callers keep 0 <= from <= to
//   <= length (an out-of-range request asserts in debug builds and is clamped).
// - AppendInPlace writes into the representation without detaching; use it only
//   on a string you built yourself and have not copied.
// - FromInt/FromFloat format in the C locale whatever the process locale.
//
// Stream form (binary std::istream/std::ostream, little-endian):
//   i32 count n, then n bytes, each character narrowed to 8 bits; no terminator.
// Read refuses a count above 65,534 and a count larger than the bytes left: it
// sets the stream's failbit and leaves the string empty.
#pragma once

#include <cstdint>
#include <iosfwd>

class HvString;

class HvWString {
public:
    // Largest number of characters a string holds.
    static constexpr uint32_t kMaxLength = 65534;

    HvWString();
    HvWString(const char* text);
    HvWString(const char16_t* text);
    // Empty text with room for n characters and the terminator; n <= 0 gives the
    // empty string, n above kMaxLength is limited to it.
    explicit HvWString(int n);
    HvWString(const HvWString& other);
    virtual ~HvWString();

    void Clear();

    HvWString& operator=(const char* text);
    HvWString& operator=(const char16_t* text);
    HvWString& operator=(const HvWString& other);

    HvWString& operator+=(char16_t ch);
    HvWString& operator+=(const char* text);
    HvWString& operator+=(const char16_t* text);
    HvWString& operator+=(const HvWString& other);

    bool operator==(const char16_t* text) const;
    bool operator!=(const char16_t* text) const { return !(*this == text); }
    bool operator==(const HvWString& other) const;
    bool operator!=(const HvWString& other) const { return !(*this == other); }
    bool operator<(const HvWString& other) const;
    bool operator>(const HvWString& other) const;

    // Writable access; detaches a shared representation first.
    char16_t& operator[](uint32_t i);
    char16_t operator[](uint32_t i) const;

    HvWString Substring(uint32_t from, uint32_t to) const;
    HvWString Mid(uint32_t from) const;
    HvWString Mid(uint32_t from, uint32_t count) const;
    HvWString Left(uint32_t n) const;
    HvWString Right(uint32_t n) const;

    // Index of the first ch at or after from, or -1 (also when from >= length).
    int Find(char16_t ch, uint32_t from = 0) const;
    bool Find(char16_t ch, uint32_t from, int& index) const;
    bool StartsWith(const char16_t* other) const;
    bool StartsWith(const HvWString& other) const { return StartsWith(other.GetBuffer()); }

    static HvWString FromInt(int value);
    // As "%*.*f" with width, then precision, then the value.
    static HvWString FromFloat(double value, int width, int precision);
    // Decimal: leading blanks and a sign accepted, stops at the first non-digit;
    // out-of-range values are clamped to the 32-bit range.
    int32_t ToInt() const;
    void ToUpper();

    // When onlyIfFull and length + 1 < capacity, nothing; otherwise a private
    // representation of capacity length + extra + 1 with the same text.
    void Grow(uint32_t extra, bool onlyIfFull);
    void AppendInPlace(const char16_t* text);
    void AppendInPlace(char16_t ch);

    uint32_t Length() const;
    uint32_t Capacity() const;
    // The buffer, null for the empty string.
    const char16_t* GetBuffer() const;
    HvString ToHvString() const;

    static bool Read(std::istream& in, HvWString& s);
    static bool Write(std::ostream& out, const HvWString& s);

    // Holders of this string's representation (for tests and diagnostics).
    uint32_t ShareCount() const;

private:
    struct Rep;
    explicit HvWString(Rep* rep) : rep_(rep) {}
    static Rep* NewRep(uint32_t capacity);
    static Rep* EmptyRep();
    static Rep* RepFrom(const char16_t* text, uint32_t length);
    void Release();
    void Detach();
    void Take(Rep* rep);

    Rep* rep_;
};

inline bool Read(std::istream& in, HvWString& s) { return HvWString::Read(in, s); }
inline bool Write(std::ostream& out, const HvWString& s) { return HvWString::Write(out, s); }

HvWString operator+(const HvWString& a, const char* b);
HvWString operator+(const char* a, const HvWString& b);
HvWString operator+(const HvWString& a, const HvWString& b);

// Inserts the text narrowed to 8 bits; nothing for the empty string.
std::ostream& operator<<(std::ostream& out, const HvWString& s);
