/*
 * Implements a byte string over a std::string member, with lengths and positions as int. Positions
 * out of range are clamped or ignored, null text is accepted, and searches report -1 for no match.
 * Both variadic formatting methods go through FormatV, and direct writes into the storage are
 * bracketed by GetBuffer and ReleaseBuffer.
 */
#include "mfc/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

CString::CString(const char* text, int length)
{
    // strnlen stops at a terminator within the given length, so a length of 10 over "abc" gives
    // three characters and reads nothing behind the terminator.
    if (text && length > 0) s_.assign(text, strnlen(text, static_cast<size_t>(length)));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0) s_.assign(static_cast<size_t>(repeat), ch);
}

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength()) return 0;
    return s_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength()) s_[static_cast<size_t>(index)] = ch;
}

CString& CString::operator=(const char* text)
{
    // The text may point into this string.
    std::string copy(text ? text : "");
    s_.swap(copy);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    s_ += other.s_;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    // The temporary copy makes the append independent of s_, so text may point into this string
    // even if its storage moves.
    if (text) s_ += std::string(text);
    return *this;
}

CString& CString::operator+=(char ch)
{
    s_ += ch;
    return *this;
}

int CString::Compare(const char* text) const { return std::strcmp(s_.c_str(), text ? text : ""); }
int CString::CompareNoCase(const char* text) const { return strcasecmp(s_.c_str(), text ? text : ""); }

CString CString::Left(int count) const
{
    // Left(10) of a three-character string returns all of it, and a negative count returns
    // nothing.
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

// The full length is always enough as a count, because the other overload cuts it to what remains
// after first.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // first is clamped before count because the upper bound for count, GetLength() - first, must
    // not be negative. In "abcdef", Mid(4, 10) reduces count to 2 and gives "ef".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char ch, int start) const
{
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    auto p = s_.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const
{
    if (!sub) return -1;
    if (start < 0) start = 0;
    // Unlike in the character search, a start equal to the length is allowed, so an empty sub can
    // be found at the very end.
    if (start > GetLength()) return -1;
    auto p = s_.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    auto p = s_.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(const char* from, const char* to)
{
    // An empty search text would match at every position and the loop below would not end.
    if (!from || !*from) return 0;
    // Both texts are copied because either may point into s_, which the loop changes.
    std::string f(from), t(to ? to : "");
    int n = 0;
    // The search resumes behind the inserted text, so that text is not searched again: replacing
    // "a" with "aa" in "aba" gives "aabaa" and a count of 2.
    for (size_t p = s_.find(f); p != std::string::npos; p = s_.find(f, p + t.size())) {
        s_.replace(p, f.size(), t);
        ++n;
    }
    return n;
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (char& c : s_)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

void CString::MakeUpper()
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower()
{
    for (char& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < s_.size() && IsSpace(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!s_.empty() && IsSpace(s_.back())) s_.pop_back();
    return *this;
}

// Trimming the right end first leaves fewer bytes to move when the left end is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

// Gives writable storage for at least minLength characters. The string is not shortened here, and
// after growing, its length includes the padding until ReleaseBuffer sets the real one.
char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means that the text ends at its first terminator, or at the current size
    // if there is none.
    if (newLength < 0) newLength = static_cast<int>(strnlen(s_.c_str(), s_.size()));
    // The cap at the current size means that this call can shorten the string but not lengthen it.
    s_.resize(std::min<size_t>(static_cast<size_t>(newLength), s_.size()));
}

void CString::FormatV(const char* format, va_list args)
{
    if (!format) {
        s_.clear();
        return;
    }
    va_list copy;
    // The measuring pass uses up the argument list it is given, so it gets a copy and args stays
    // usable for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
        return;
    }
    // vsnprintf also writes a terminator, so the buffer has one byte more than the text; the
    // resize below cuts it off.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    // The result is built apart and swapped in last, so an argument may point into this string's
    // old text.
    s_.swap(out);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    // Formatting into a separate string means that a failed format appends nothing and leaves the
    // present text alone.
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    s_ += more.s_;
}

CString operator+(const CString& a, const CString& b) { return CString(a.Str() + b.Str()); }
CString operator+(const CString& a, const char* b) { return CString(a.Str() + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.Str()); }
CString operator+(const CString& a, char b) { return CString(a.Str() + b); }
