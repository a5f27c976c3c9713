#include "foundation/HvXMLParser.h"

#include "core/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Forced inline where the build optimises. Other builds keep them calls: the
// element parse recurses, and at -O0 or with the address sanitizer every
// inlined copy's locals stay in the recursing frame (some 12 KB a level).
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
#define HV_XML_INLINE [[gnu::always_inline]] inline
#define HV_XML_LAMBDA_INLINE __attribute__((always_inline))
#else
#define HV_XML_INLINE inline
#define HV_XML_LAMBDA_INLINE
#endif

namespace {

const char* const kSyntaxError = "XML Parse Error - syntax error";
const char* const kEndOfFile = "XML Parse Error - unexpected end of file";

// Character classes: 1 whitespace, 2 may start a name, 4 may continue a name.
enum : uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4 };
struct CharClasses {
    uint8_t c[256] = {};
    constexpr CharClasses()
    {
        c[uint8_t(' ')] = c[uint8_t('\t')] = c[uint8_t('\n')] = c[uint8_t('\r')] = kSpace;
        for (int i = 0; i < 256; ++i) {
            bool alnum = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9');
            if (alnum || i == '_' || i == ':') c[i] |= kNameStart | kNameChar;
            if (i == '.' || i == '-') c[i] |= kNameChar;
        }
    }
};
constexpr CharClasses kClasses;

inline uint8_t ClassOf(char c) { return kClasses.c[uint8_t(c)]; }
bool IsSpace(char c) { return ClassOf(c) & kSpace; }
bool IsNameStart(char c) { return ClassOf(c) & kNameStart; }

// The first character of [p, end) outside the class: four characters per bound check.
HV_XML_INLINE const char* SkipClass(const char* p, const char* end, uint8_t cls)
{
    while (end - p >= 4) {
        if (!(ClassOf(p[0]) & cls)) return p;
        if (!(ClassOf(p[1]) & cls)) return p + 1;
        if (!(ClassOf(p[2]) & cls)) return p + 2;
        if (!(ClassOf(p[3]) & cls)) return p + 3;
        p += 4;
    }
    while (p < end && (ClassOf(*p) & cls)) ++p;
    return p;
}

// Skips blanks, tabs and line ends. Gaps are mostly none, one blank or a line
// end with a few tabs; longer runs go sixteen at a time.
HV_XML_INLINE const char* SkipSpace(const char* p, const char* end)
{
    if (p >= end || !IsSpace(*p)) return p;
    ++p;
    // A line end and indentation mostly fit in eight characters.
    if (end - p >= 8) {
        for (int i = 0; i < 8; ++i)
            if (!IsSpace(p[i])) return p + i;
        p += 8;
    }
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i sp = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab)),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        unsigned other = unsigned(_mm_movemask_epi8(sp)) ^ 0xFFFFu;
        if (other) return p + __builtin_ctz(other);
        p += 16;
    }
#endif
    return SkipClass(p, end, kSpace);
}

// SkipSpace where one blank is the rule (around an attribute's '=').
HV_XML_INLINE const char* SkipBlank(const char* p, const char* end)
{
    if (p < end && *p == ' ') ++p;
    return p < end && IsSpace(*p) ? SkipSpace(p, end) : p;
}

// The first a or b in [p, end), or end.
HV_XML_INLINE const char* FindEither(const char* p, const char* end, char a, char b)
{
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        if (m) return p + __builtin_ctz(m);
        p += 16;
    }
#endif
    while (p < end && *p != a && *p != b) ++p;
    return p;
}

// Whether text starting with c is read as one raw run by the token loop too:
// every character but those that begin a token which changes the text (a
// quoted string loses its quotes; a lone '/' is an error) or ends it ('<').
// A name, a '>' or '=', a '&' and any other byte (UTF-8 above all) lead into
// the run as they stand.
HV_XML_INLINE bool StartsPlainText(char c)
{
    return (ClassOf(c) & kNameStart) || (c != '<' && c != '"' && c != '\'' && c != '/');
}

// memcmp == 0 for the short runs names are, without a call.
HV_XML_INLINE bool SameRun(const char* a, const char* b, size_t n)
{
    if (n >= 8 && n <= 16) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n >= 4 && n < 8) {
        uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n < 4) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

// memcpy for the short runs names and values mostly are, without a call.
HV_XML_INLINE void CopyRun(char* d, const char* s, size_t n)
{
    if (n <= 16) {
        if (n >= 8) {
            uint64_t a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + n - 8, 8);
            std::memcpy(d, &a, 8);
            std::memcpy(d + n - 8, &b, 8);
        } else if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            std::memcpy(d, &a, 4);
            std::memcpy(d + n - 4, &b, 4);
        } else if (n) {
            d[0] = s[0];
            if (n > 1) d[1] = s[1];
            if (n > 2) d[2] = s[2];
        }
        return;
    }
#ifdef __SSE2__
    if (n <= 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), b);
        return;
    }
#endif
    std::memcpy(d, s, n);
}

} // namespace

HvXMLParser::HvXMLParser(std::istream& in, const char* stopName) { Start(in, stopName); }

namespace {

// Scratch storage a kept parser holds on to between documents: enough for the
// files a program reads one after another, not what one large file needed.
constexpr size_t kKeepScratchBytes = 64 * 1024;
constexpr size_t kKeepTagSlots = 4096;

template <class Container>
void ClearKeepingSmall(Container& c, size_t most)
{
    if (c.capacity() > most) Container().swap(c);
    else c.clear();
}

} // namespace

void HvXMLParser::DropStrings()
{
    KeepLargestChunk();
    blocks_.clear();
    blockNext_ = blockEnd_ = nullptr;
}

void HvXMLParser::Recycle(std::vector<HvXMLTag*>& emptiedTags)
{
    HvXMLTag::ReleaseTags(tags_);
    HvXMLTag::ReleaseRun(run_);
    root_ = nullptr;
    DropStrings();
    if (emptiedTags.empty() && emptiedTags.capacity() > tags_.capacity() && emptiedTags.capacity() <= kKeepTagSlots)
        tags_.swap(emptiedTags);
    ClearKeepingSmall(tags_, kKeepTagSlots);
    ClearKeepingSmall(copy_, kKeepScratchBytes);
    own_ = nullptr;
    if (inputRoom_ > kKeepScratchBytes) {
        input_.reset();
        inputRoom_ = 0;
    }
    ClearKeepingSmall(tokText_, kKeepScratchBytes);
    ClearKeepingSmall(scratch_, kKeepScratchBytes);
    ClearKeepingSmall(work_, kKeepScratchBytes);
}

void HvXMLParser::Restart(std::istream& in, const char* stopName)
{
    std::vector<HvXMLTag*> none;
    Recycle(none);
    data_ = nullptr;
    size_ = pos_ = 0;
    error_ = done_ = stop_ = 0;
    errorText_.FreeBuffer();
    stopName_.FreeBuffer();
    stopLength_ = 0;
    hasStop_ = false;
    tok_ = Tok::End;
    tokBegin_ = tokEnd_ = 0;
    tokDecoded_ = false;
    useRun_ = false;
    Start(in, stopName);
}

void HvXMLParser::Start(std::istream& in, const char* stopName)
{
    if (stopName) {
        stopName_ = stopName;
        stopLength_ = stopName_.Length();
        hasStop_ = true;
    }
    // Our memory streams (mapped files) are scanned where they lie.
    if (auto* mem = dynamic_cast<core::MemoryStreamBuf*>(in.rdbuf())) {
        std::streamoff at = in.good() ? std::streamoff(in.tellg()) : std::streamoff(-1);
        if (at >= 0 && size_t(at) <= mem->Size()) {
            data_ = mem->Data() + at;
            size_ = mem->Size() - size_t(at);
            if (hasStop_) return; // scanned where it lies
            if (inputRoom_ < size_ + 1) {
                input_.reset();
                inputRoom_ = 0;
                input_.reset(new (std::nothrow) char[size_ + 1]);
                if (!input_) return; // no room for a copy: read where it lies, strings copied
                inputRoom_ = size_ + 1;
            }
            if (size_) std::memcpy(input_.get(), data_, size_);
            input_[size_] = '\0';
            data_ = own_ = input_.get();
            return;
        }
    }
    std::streampos here = in.tellg();
    if (here >= 0 && in.seekg(0, std::ios::end)) {
        std::streampos end = in.tellg();
        in.seekg(here);
        if (end > here) copy_.reserve(size_t(end - here));
    }
    in.clear(in.rdstate() & ~std::ios::failbit);
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) copy_.append(chunk, size_t(in.gcount()));
    data_ = own_ = copy_.data(); // copy_[size_] is the string's zero
    size_ = copy_.size();
}

HvXMLParser::~HvXMLParser()
{
    HvXMLTag::ReleaseTags(tags_);
    HvXMLTag::ReleaseRun(run_);
    KeepLargestChunk(); // no string of the parse is read any more
}

HvXMLTag* HvXMLParser::TakeRoot(std::vector<HvXMLTag*>& tags, HvMemoryPoolRun& run)
{
    tags.swap(tags_);
    tags_.clear();
    run.Swap(run_);
    HvXMLTag* r = root_;
    root_ = nullptr;
    return r;
}

HV_XML_INLINE HvXMLTag* HvXMLParser::NewTag()
{
    if (useRun_) return HvXMLTag::TakeCleared(run_); // the name is set from the input
    HvXMLTag* tag = HvXMLTag::CreateCleared();
    if (tag) tags_.push_back(tag);
    return tag;
}

// The entities of [b, e) decoded into d (which has room for e - b characters,
// and may be b itself); returns the end of what was written.
char* HvXMLParser::DecodeRun(const char* b, const char* e, char* d)
{
    while (b < e) {
        const char* amp = FindEither(b, e, '&', '&');
        // d never runs ahead of b, so in-place decoding works: CopyRun loads a
        // run of up to 16 whole before storing it; a longer one may overlap itself.
        const size_t run = size_t(amp - b);
        if (run > 16) std::memmove(d, b, run);
        else if (d != b) CopyRun(d, b, run);
        d += run;
        if (amp == e) break;
        size_t left = size_t(e - amp);
        if (left >= 4 && amp[2] == 't' && amp[3] == ';' && (amp[1] == 'l' || amp[1] == 'g')) {
            *d++ = amp[1] == 'l' ? '<' : '>';
            b = amp + 4;
        } else if (left >= 5 && std::memcmp(amp + 1, "amp;", 4) == 0) {
            *d++ = '&';
            b = amp + 5;
        } else if (left >= 6 && std::memcmp(amp + 1, "quot;", 5) == 0) {
            *d++ = '"';
            b = amp + 6;
        } else { // any other '&' stays as it is
            *d++ = '&';
            b = amp + 1;
        }
    }
    return d;
}

[[gnu::cold]] void HvXMLParser::Fail(const char* text)
{
    if (error_) return;
    error_ = 1;
    errorText_ = text;
}

[[gnu::cold]] void HvXMLParser::FailOn(Tok t) { Fail(t == Tok::ErrorEof ? kEndOfFile : kSyntaxError); }

HV_XML_INLINE bool HvXMLParser::Expect(Tok t)
{
    if (tok_ == t) return true;
    FailOn(tok_);
    return false;
}

void HvXMLParser::Decode(const char* b, const char* e, std::string& out)
{
    while (b < e) {
        const char* amp = static_cast<const char*>(std::memchr(b, '&', size_t(e - b)));
        if (!amp) {
            out.append(b, size_t(e - b));
            return;
        }
        out.append(b, size_t(amp - b));
        struct Entity {
            const char* text;
            size_t len;
            char ch;
        } static const entities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}};
        bool matched = false;
        for (const Entity& en : entities) {
            if (size_t(e - amp) >= en.len && std::memcmp(amp, en.text, en.len) == 0) {
                out.push_back(en.ch);
                b = amp + en.len;
                matched = true;
                break;
            }
        }
        if (!matched) { // any other '&' stays as it is
            out.push_back('&');
            b = amp + 1;
        }
    }
}

HV_XML_INLINE char* HvXMLParser::TakeStrings(size_t n)
{
    if (n > size_t(blockEnd_ - blockNext_)) return TakeStringsSlow(n);
    char* p = blockNext_;
    blockNext_ += n;
    return p;
}

// The chunk size is the one choice here. A small document's strings mostly fit
// one chunk of its own size (each string's characters and terminator stand for
// at least as many characters of input, unless an element's text is replaced by
// a longer one), a large one's go in 64 KiB chunks, so the block wastes at most
// a chunk's tail beside what the strings hold. A string longer than half a
// chunk gets storage of its own.
namespace {

// The largest chunk of the parses of this thread that are gone, for the next
// parse: a program reads file after file, and each would otherwise allocate
// and free a chunk of its size (a large request, which makes the allocator
// consolidate its small free lists every time).
struct SpareChunk {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};
thread_local SpareChunk t_spareChunk;

} // namespace

char* HvXMLParser::TakeStringsSlow(size_t n)
{
    constexpr size_t kChunk = 64 * 1024;
    const size_t chunk = std::min(kChunk, size_ + 64);
    if (n > chunk / 2) { // alone, keeping the current chunk's room for what follows
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
        return blocks_.back().get();
    }
    size_t room = chunk;
    if (t_spareChunk.size >= chunk) {
        room = t_spareChunk.size;
        blocks_.push_back(std::move(t_spareChunk.bytes));
        t_spareChunk.size = 0;
    } else {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(chunk));
    }
    chunkSizes_.emplace_back(blocks_.size() - 1, room);
    blockNext_ = blocks_.back().get() + n;
    blockEnd_ = blocks_.back().get() + room;
    return blocks_.back().get();
}

void HvXMLParser::KeepLargestChunk()
{
    for (const auto& [at, size] : chunkSizes_) {
        if (size <= t_spareChunk.size || !blocks_[at]) continue;
        t_spareChunk.bytes = std::move(blocks_[at]);
        t_spareChunk.size = size;
    }
    chunkSizes_.clear();
}

// An attribute slot of a tag taken for this parse: a string borrowed from an
// earlier parse's block (gone) is replaced without being read; any other
// string is filled as AssignRange fills it.
HV_XML_INLINE void HvXMLParser::AssignSlot(HvString& s, const char* b, size_t n)
{
    if (s.IsBorrowed()) s.FreeBuffer();
    AssignRange(s, b, n);
}

inline void HvXMLParser::AssignRange(HvString& s, const char* b, size_t n)
{
    if (n >= std::numeric_limits<uint32_t>::max()) { // beyond what a string can hold
        Fail(kSyntaxError);
        return;
    }
    // Without a buffer the capacity is 0. A buffer that fits (a string read
    // earlier in this parse, or a pooled tag's own) is written over.
    char* buf;
    if (s.Capacity() > n) {
        buf = s.GetBuffer();
    } else {
        buf = TakeStrings(n + 1);
        s.Borrow(buf, uint32_t(n + 1));
    }
    CopyRun(buf, b, n);
    buf[n] = '\0';
}



HV_XML_INLINE void HvXMLParser::BorrowInPlace(HvString& s, size_t at, size_t n)
{
    if (n >= std::numeric_limits<uint32_t>::max()) { // beyond what a string can hold
        Fail(kSyntaxError);
        return;
    }
    own_[at + n] = '\0';
    s.Borrow(own_ + at, uint32_t(n + 1));
}

inline void HvXMLParser::TokenText(HvString& s)
{
    if (tokDecoded_) AssignRange(s, tokText_.data(), tokText_.size());
    else AssignRange(s, data_ + tokBegin_, tokEnd_ - tokBegin_);
}

// The common tokens without a call: names, '<' before a name, "</", '>', "/>",
// '=' and quoted strings without entities. The rest, and every error, in NextSlow.
HV_XML_INLINE void HvXMLParser::Next()
{
    const char* const end = data_ + size_;
    const char* p = SkipSpace(data_ + pos_, end);
    if (p < end) {
        const char c = *p;
        if (ClassOf(c) & kNameStart) {
            const char* e = SkipClass(p + 1, end, kNameChar);
            tokBegin_ = size_t(p - data_);
            pos_ = tokEnd_ = size_t(e - data_);
            tokDecoded_ = false;
            tok_ = Tok::Name;
            return;
        }
        Tok t = Tok::None;
        size_t len = 1;
        switch (c) {
        case '>': t = Tok::TagClose; break;
        case '=': t = Tok::Equals; break;
        case '<':
            if (p + 1 < end) {
                if (ClassOf(p[1]) & kNameStart) t = Tok::TagOpen; // the name stays
                else if (p[1] == '/') t = Tok::EndTagOpen, len = 2;
            }
            break;
        case '/':
            if (p + 1 < end && p[1] == '>') t = Tok::EmptyClose, len = 2;
            break;
        case '"':
        case '\'': {
            const char* q = FindEither(p + 1, end, c, '&');
            if (q < end && *q == c) {
                tokBegin_ = size_t(p + 1 - data_);
                tokEnd_ = size_t(q - data_);
                pos_ = tokEnd_ + 1;
                tokDecoded_ = false;
                tok_ = Tok::String;
                return;
            }
            break; // entities or no end: the slow path
        }
        default: break;
        }
        if (t != Tok::None) {
            tokBegin_ = size_t(p - data_);
            pos_ = tokEnd_ = tokBegin_ + len;
            tokDecoded_ = false;
            tok_ = t;
            return;
        }
    }
    pos_ = size_t(p - data_);
    NextSlow();
}

// After a "<!--" (from stands after it): the comment token, or an error token.
void HvXMLParser::LexComment(const char* from)
{
    // To "-->"; a '<', a "--" before it or the end of the input inside it is a
    // syntax error.
    const char* const end = data_ + size_;
    const char* q = from;
    for (;;) {
        q = FindEither(q, end, '<', '-');
        if (q == end) {
            pos_ = size_;
            tok_ = Tok::Error;
            break;
        }
        if (*q == '<') {
            pos_ = size_t(q - data_);
            tok_ = Tok::Error;
            break;
        }
        if (q + 1 < end && q[1] == '-') {
            if (q + 2 == end) {
                pos_ = size_;
                tok_ = Tok::Error;
            } else if (q[2] == '>') {
                pos_ = size_t(q + 3 - data_);
                tok_ = Tok::Comment;
            } else {
                pos_ = size_t(q - data_);
                tok_ = Tok::Error;
            }
            break;
        }
        ++q;
    }
}

void HvXMLParser::NextSlow()
{
    {
        // Locals, so the loop does not store the position on every character.
        pos_ = size_t(SkipSpace(data_ + pos_, data_ + size_) - data_);
    }
    tokBegin_ = pos_;
    tokDecoded_ = false;
    auto at = [&](size_t i) { return pos_ + i < size_ ? data_[pos_ + i] : '\0'; };
    auto more = [&](size_t i) { return pos_ + i < size_; };
    if (pos_ >= size_) {
        tok_ = Tok::End;
    } else {
        char c = data_[pos_];
        if (c == '<') {
            if (more(1) && at(1) == '/') {
                pos_ += 2;
                tok_ = Tok::EndTagOpen;
            } else if (more(1) && at(1) == '!') {
                if (more(2) && at(2) == '-') {
                    if (more(3) && at(3) == '-') {
                        LexComment(data_ + pos_ + 4);
                    } else {
                        pos_ = pos_ + 4 < size_ ? pos_ + 4 : size_;
                        tok_ = Tok::None;
                    }
                } else {
                    pos_ = pos_ + 3 < size_ ? pos_ + 3 : size_;
                    tok_ = Tok::Decl;
                }
            } else {
                ++pos_;
                tok_ = Tok::TagOpen;
            }
        } else if (c == '/') {
            if (more(1) && at(1) == '>') {
                pos_ += 2;
                tok_ = Tok::EmptyClose;
            } else {
                ++pos_;
                tok_ = Tok::Error;
            }
        } else if (c == '>') {
            ++pos_;
            tok_ = Tok::TagClose;
        } else if (c == '=') {
            ++pos_;
            tok_ = Tok::Equals;
        } else if (c == '"' || c == '\'') {
            size_t b = pos_ + 1;
            const void* q = b < size_ ? std::memchr(data_ + b, c, size_ - b) : nullptr;
            if (!q) {
                pos_ = size_; // an unterminated string runs into the end: no scan beyond it
                tok_ = Tok::ErrorEof;
            } else {
                size_t e = size_t(static_cast<const char*>(q) - data_);
                tokBegin_ = b;
                tokEnd_ = e;
                pos_ = e + 1;
                tok_ = Tok::String;
                if (std::memchr(data_ + b, '&', e - b)) {
                    tokText_.clear();
                    Decode(data_ + b, data_ + e, tokText_);
                    tokDecoded_ = true;
                }
                return;
            }
        } else if (IsNameStart(c)) {
            pos_ = size_t(SkipClass(data_ + pos_ + 1, data_ + size_, kNameChar) - data_);
            tok_ = Tok::Name;
        } else {
            tok_ = Tok::None; // nothing consumed
        }
    }
    tokEnd_ = pos_;
}

// The grammar works on characters where the input has its common shape and hands
// anything else to the token loop (Next), token by token. Tokens do not depend on
// where the grammar stands, so both ways see the same tokens, fail at the same
// token and leave the position after it. Between the steps below the position
// stands before the next token, which is not read yet.
bool HvXMLParser::Parse()
{
    // Where a parse takes its tags: an input of 8 KiB or more (about a pool
    // block of tags, at the 30 to 50 bytes a tag data files run to) takes whole
    // blocks, which lie in the order the tree is read and go back at once with
    // the document. A smaller one takes single tags, so that many small
    // documents open at once do not each hold a block.
    constexpr size_t kRunFrom = 8 * 1024;
    useRun_ = size_ >= kRunFrom;
    if (!useRun_) tags_.reserve(size_ / 32 + 16); // no growth copy
    Next();
    root_ = NewTag();
    if (!root_) {
        Fail(kSyntaxError);
        return false;
    }
    if (Expect(Tok::TagOpen)) ParseElement(root_, 0);
    if (!error_ && !done_) Next(); // the token after the root is read, not looked at
    if (stop_) { // the root itself had the stop name (its tag goes back with the rest)
        root_ = nullptr;
        stop_ = 0;
    }
    return !error_;
}

// Starts after the '<' of a tag open; ends after the element.
void HvXMLParser::ParseElement(HvXMLTag* tag, int depth)
{
    if (depth > kMaxDepth) {
        Fail(kSyntaxError);
        return;
    }
    size_t nameAt, nameLength;
    if (pos_ < size_ && (ClassOf(data_[pos_]) & kNameStart)) { // the name right after the '<'
        nameAt = pos_;
        pos_ = size_t(SkipClass(data_ + pos_ + 1, data_ + size_, kNameChar) - data_);
        nameLength = pos_ - nameAt;
    } else {
        Next();
        if (!Expect(Tok::Name)) return;
        nameAt = tokBegin_;
        nameLength = tokEnd_ - tokBegin_;
    }
    if (hasStop_ && nameLength == stopLength_ && std::memcmp(data_ + nameAt, stopName_.CStr(), nameLength) == 0) {
        done_ = stop_ = 1;
        return;
    }
    Tok close = Tok::None; // TagClose or EmptyClose once met
    // In place, the name's zero goes over the character after it once that is
    // read: a whitespace, or the close, which is then taken here. The end of
    // the input has the copy's zero. Anything else (a name running into a
    // quote, say) is copied, so the token loop still sees that character.
    bool named = false;
    if (own_) {
        const size_t e = nameAt + nameLength; // where the position stands
        const char after = e < size_ ? data_[e] : '\0';
        if (e == size_ || IsSpace(after)) {
            pos_ = e < size_ ? e + 1 : e;
            named = true;
        } else if (after == '>') {
            pos_ = e + 1;
            close = Tok::TagClose;
            named = true;
        } else if (after == '/' && e + 1 < size_ && data_[e + 1] == '>') {
            pos_ = e + 2;
            close = Tok::EmptyClose;
            named = true;
        }
        if (named) BorrowInPlace(tag->name, nameAt, nameLength);
    }
    if (!named) AssignRange(tag->name, data_ + nameAt, nameLength);
    // The common attributes  name = "value"  (either quote, no entities) and the
    // close straight from the characters.
    // The attribute count is set when leaving the loop: within the capacity that
    // only moves the count.
    const char* const end = data_ + size_;
    HvArray<HvXMLTag::Attribute>& attributes = tag->attributes;
    int32_t count = attributes.Count();
    // Attributes are gathered, then stored: the storage grows once to the count
    // a tag holds, so it stays as small as the tag's attributes and lies among
    // the strings the parse fills next.
    Pending* const pending = pending_; // stored before any child is parsed
    int waiting = 0;
    auto store = [&]() HV_XML_LAMBDA_INLINE {
        if (waiting == 0) return true;
        if (count + waiting > attributes.Capacity()) {
            attributes.SetSize(count); // growing copies the counted ones
            if (!attributes.SetSize(count + waiting)) {
                pos_ = size_t(pending[0].key + pending[0].keyLength - data_); // after the name, as the token loop would stand
                Fail(kSyntaxError);
                return false;
            }
        }
        HvXMLTag::Attribute* to = attributes.Data() + count;
        if (own_) { // the '=' or blank after a name and the closing quote are read
            for (int i = 0; i < waiting; ++i) {
                BorrowInPlace(to[i].key, size_t(pending[i].key - data_), pending[i].keyLength);
                BorrowInPlace(to[i].value, size_t(pending[i].value - data_), pending[i].valueLength);
            }
        } else {
            for (int i = 0; i < waiting; ++i) {
                AssignSlot(to[i].key, pending[i].key, pending[i].keyLength);
                AssignSlot(to[i].value, pending[i].value, pending[i].valueLength);
            }
        }
        count += waiting;
        waiting = 0;
        return true;
    };
    while (close == Tok::None) {
        const char* p = SkipBlank(data_ + pos_, end);
        if (p >= end) break;
        const char c = *p;
        if (c == '>') {
            pos_ = size_t(p + 1 - data_);
            close = Tok::TagClose;
            break;
        }
        if (c == '/') {
            if (p + 1 < end && p[1] == '>') {
                pos_ = size_t(p + 2 - data_);
                close = Tok::EmptyClose;
            }
            break;
        }
        if (!(ClassOf(c) & kNameStart)) break;
        const char* keyEnd = SkipClass(p + 1, end, kNameChar);
        // One blank, else any whitespace, before and after the '='.
        const char* eq = keyEnd < end && *keyEnd == ' ' ? keyEnd + 1 : keyEnd;
        if (eq >= end || *eq != '=') {
            eq = SkipSpace(eq, end);
            if (eq >= end || *eq != '=') break;
        }
        const char* quote = eq + 1 < end && eq[1] == ' ' ? eq + 2 : eq + 1;
        if (quote >= end || (*quote != '"' && *quote != '\'')) {
            quote = SkipSpace(quote, end);
            if (quote >= end || (*quote != '"' && *quote != '\'')) break;
        }
        const char* endQuote = FindEither(quote + 1, end, *quote, '&');
        if (endQuote >= end || *endQuote != *quote) break;
        const size_t keyLength = size_t(keyEnd - p), valueLength = size_t(endQuote - quote - 1);
        if (keyLength >= std::numeric_limits<uint32_t>::max() || valueLength >= std::numeric_limits<uint32_t>::max()) {
            if (!store()) return;
            pos_ = size_t(keyEnd - data_);
            Fail(kSyntaxError); // beyond what a string can hold
            return;
        }
        pending[waiting++] = {p, quote + 1, uint32_t(keyLength), uint32_t(valueLength)};
        pos_ = size_t(endQuote + 1 - data_);
        if (waiting == kPendingBatch && !store()) return;
    }
    if (!store()) return;
    attributes.SetSize(count);
    if (close == Tok::None) {
        // Any other attribute form, token by token: name (any single token),
        // equals, value (any single token).
        Next();
        ParseOtherAttributes(tag);
        if (error_) return;
        close = tok_;
    }
    if (close == Tok::TagClose) ParseContent(tag, depth, nameAt, nameLength);
}

void HvXMLParser::ParseOtherAttributes(HvXMLTag* tag)
{
    while (tok_ != Tok::TagClose && tok_ != Tok::EmptyClose) {
        if (tok_ == Tok::ErrorEof) {
            FailOn(tok_);
            return;
        }
        int32_t at = tag->attributes.Count();
        if (!tag->attributes.SetSize(at + 1)) {
            Fail(kSyntaxError);
            return;
        }
        HvXMLTag::Attribute& attr = tag->attributes[at];
        // Slots past the count may hold strings of a parse that is gone, or a
        // value the tag had in earlier use: a slot whose value is never read
        // (the parse fails before it) must not show that one.
        if (attr.key.IsBorrowed()) attr.key.FreeBuffer();
        attr.value.FreeBuffer();
        TokenText(attr.key);
        Next();
        if (!Expect(Tok::Equals)) return;
        Next();
        if (tok_ == Tok::ErrorEof) {
            FailOn(tok_);
            return;
        }
        TokenText(attr.value);
        Next();
    }
}

// Content up to and including the end tag; the element's name lies at nameAt.
HV_XML_INLINE void HvXMLParser::ParseContent(HvXMLTag* tag, int depth, size_t nameAt,
                                                              size_t nameLength)
{
    const char* const end = data_ + size_;
    for (;;) {
        const char* p = SkipSpace(data_ + pos_, end);
        if (end - p >= 2 && *p == '<') {
            if (ClassOf(p[1]) & kNameStart) { // a child
                pos_ = size_t(p + 1 - data_);
                if (!ParseChild(tag, depth)) return;
                continue;
            }
            if (p[1] == '/') {
                pos_ = size_t(p + 2 - data_);
                ParseEndTag(nameAt, nameLength);
                return;
            }
            if (end - p >= 4 && p[1] == '!' && p[2] == '-' && p[3] == '-') {
                tokBegin_ = size_t(p - data_);
                tokDecoded_ = false;
                LexComment(p + 4);
                tokEnd_ = pos_;
                if (tok_ == Tok::Comment) continue;
                FailOn(tok_);
                return;
            }
        }
        if (p < end && StartsPlainText(*p)) {
            // Text: one run up to the next '<', copied, or decoded when it
            // holds an entity.
            const char* q = *p == '&' ? p : FindEither(p + 1, end, '<', '&');
            const size_t at = size_t(p - data_);
            if (q < end && *q == '&') {
                const char* lt = static_cast<const char*>(std::memchr(q, '<', size_t(end - q)));
                if (!lt) lt = end;
                if (own_) {
                    // Decoded where it lies; when an entity shortened it, its
                    // zero fits before the '<'.
                    const char* d = DecodeRun(q, lt, own_ + (q - data_));
                    if (d < lt) {
                        BorrowInPlace(tag->text, at, size_t(d - p));
                        pos_ = size_t(lt - data_);
                        continue;
                    }
                    q = lt; // nothing decoded: as plain text
                } else {
                    if (work_.size() < size_t(lt - p)) work_.resize(size_t(lt - p));
                    char* w = work_.data();
                    CopyRun(w, p, size_t(q - p));
                    char* d = DecodeRun(q, lt, w + (q - p));
                    AssignRange(tag->text, w, size_t(d - w));
                    pos_ = size_t(lt - data_);
                    continue;
                }
            }
            if (own_) {
                if (q == end) { // the copy's zero ends it
                    BorrowInPlace(tag->text, at, size_t(q - p));
                    pos_ = size_t(q - data_);
                    continue;
                }
                if (end - q >= 2 && q[1] == '/') { // the end tag: its '<' is read here
                    BorrowInPlace(tag->text, at, size_t(q - p));
                    pos_ = size_t(q + 2 - data_);
                    ParseEndTag(nameAt, nameLength);
                    return;
                }
            }
            AssignRange(tag->text, p, size_t(q - p));
            pos_ = size_t(q - data_);
            continue;
        }
        pos_ = size_t(p - data_);
        Next();
        switch (tok_) {
        case Tok::End:
            Fail(kEndOfFile);
            return;
        case Tok::Error:
        case Tok::ErrorEof:
            FailOn(tok_);
            return;
        case Tok::EndTagOpen:
            ParseEndTag(nameAt, nameLength);
            return;
        case Tok::TagOpen:
            if (!ParseChild(tag, depth)) return;
            break;
        case Tok::Comment:
            break;
        default:
            ParseText(tag);
            break;
        }
    }
}

// After the '<' of a child's tag open; false when the content of tag ends here.
HV_XML_INLINE bool HvXMLParser::ParseChild(HvXMLTag* tag, int depth)
{
    HvXMLTag* child = NewTag();
    if (!child) {
        Fail(kSyntaxError);
        return false;
    }
    ParseElement(child, depth + 1);
    if (stop_) { // the child had the stop name: it is not part of the tree
        stop_ = 0;
        return false;
    }
    // Appended also when partial, so the tree stays reachable. The parser links
    // every list itself, so lastChild is always the end.
    if (tag->lastChild) tag->lastChild->nextSibling = child;
    else tag->firstChild = child;
    tag->lastChild = child;
    return !error_ && !done_;
}

// Text: the current token, then every raw character up to the next '<', the
// entities decoded; an empty result leaves the earlier text.
void HvXMLParser::ParseText(HvXMLTag* tag)
{
    const char* lt = static_cast<const char*>(std::memchr(data_ + pos_, '<', size_ - pos_));
    size_t end = lt ? size_t(lt - data_) : size_;
    const char* raw = data_ + pos_;
    size_t rawLen = end - pos_;
    if (!tokDecoded_ && !std::memchr(data_ + tokBegin_, '&', end - tokBegin_)) {
        if (tokEnd_ == pos_ && end > tokBegin_) AssignRange(tag->text, data_ + tokBegin_, end - tokBegin_);
        else if (tokEnd_ - tokBegin_ + rawLen > 0) {
            scratch_.assign(data_ + tokBegin_, tokEnd_ - tokBegin_);
            scratch_.append(raw, rawLen);
            AssignRange(tag->text, scratch_.data(), scratch_.size());
        }
    } else {
        scratch_.clear();
        if (tokDecoded_) scratch_ = tokText_;
        else Decode(data_ + tokBegin_, data_ + tokEnd_, scratch_);
        Decode(raw, raw + rawLen, scratch_);
        if (!scratch_.empty()) AssignRange(tag->text, scratch_.data(), scratch_.size());
    }
    pos_ = end;
}

// After the "</": a name and '>'. The name is not compared with the element's;
// it mostly is the element's, which finds its end without a scan.
HV_XML_INLINE void HvXMLParser::ParseEndTag(size_t nameAt, size_t nameLength)
{
    const char* const end = data_ + size_;
    const char* p = SkipSpace(data_ + pos_, end);
    if (p < end && (ClassOf(*p) & kNameStart)) {
        const char* nameEnd = size_t(end - p) > nameLength && SameRun(p, data_ + nameAt, nameLength) &&
                                      !(ClassOf(p[nameLength]) & kNameChar)
                                  ? p + nameLength
                                  : SkipClass(p + 1, end, kNameChar);
        const char* close = SkipSpace(nameEnd, end);
        if (close < end && *close == '>') {
            pos_ = size_t(close + 1 - data_);
            return;
        }
    }
    Next();
    if (!Expect(Tok::Name)) return;
    Next();
    Expect(Tok::TagClose);
}
