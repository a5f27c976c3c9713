#include "foundation/HvXMLParser.h"

#include "core/MemoryStream.h"

#include <cstring>

namespace {

const char* const kSyntaxError = "XML Parse Error - syntax error";
const char* const kEndOfFile = "XML Parse Error - unexpected end of file";

// Character classes: 1 whitespace, 2 may start a name, 4 may continue a name.
struct CharClasses {
    uint8_t c[256] = {};
    constexpr CharClasses()
    {
        c[uint8_t(' ')] = c[uint8_t('\t')] = c[uint8_t('\n')] = c[uint8_t('\r')] = 1;
        for (int i = 0; i < 256; ++i) {
            bool alnum = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9');
            if (alnum || i == '_' || i == ':') c[i] |= 2 | 4;
            if (i == '.' || i == '-') c[i] |= 4;
        }
    }
};
constexpr CharClasses kClasses;

bool IsSpace(char c) { return kClasses.c[uint8_t(c)] & 1; }
bool IsNameStart(char c) { return kClasses.c[uint8_t(c)] & 2; }
bool IsNameChar(char c) { return kClasses.c[uint8_t(c)] & 4; }

} // namespace

HvXMLParser::HvXMLParser(std::istream& in, const char* stopName)
{
    if (stopName) {
        stopName_ = stopName;
        hasStop_ = true;
    }
    // Our memory streams (mapped files) are scanned where they lie.
    if (auto* mem = dynamic_cast<core::MemoryStreamBuf*>(in.rdbuf())) {
        std::streamoff at = in.good() ? std::streamoff(in.tellg()) : std::streamoff(-1);
        if (at >= 0 && size_t(at) <= mem->Size()) {
            data_ = mem->Data() + at;
            size_ = mem->Size() - size_t(at);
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
    data_ = copy_.data();
    size_ = copy_.size();
}

HvXMLParser::~HvXMLParser() { HvXMLTag::ReleaseTags(tags_); }

HvXMLTag* HvXMLParser::TakeRoot(std::vector<HvXMLTag*>& tags)
{
    tags.swap(tags_);
    tags_.clear();
    HvXMLTag* r = root_;
    root_ = nullptr;
    return r;
}

HvXMLTag* HvXMLParser::NewTag()
{
    HvXMLTag* tag = HvXMLTag::Create(nullptr); // the name is set from the input
    if (tag) {
        tag->name.Clear();
        tags_.push_back(tag);
    }
    return tag;
}

void HvXMLParser::Fail(const char* text)
{
    if (error_) return;
    error_ = 1;
    errorText_ = text;
}

void HvXMLParser::FailOn(Tok t) { Fail(t == Tok::ErrorEof ? kEndOfFile : kSyntaxError); }

bool HvXMLParser::Expect(Tok t)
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

void HvXMLParser::AssignRange(HvString& s, const char* b, size_t n)
{
    char* buf = s.GetBuffer();
    if (!buf || s.Capacity() < n + 1) buf = s.AllocBuffer(uint32_t(n + 1));
    if (n) std::memcpy(buf, b, n);
    buf[n] = '\0';
}

void HvXMLParser::TokenText(HvString& s) const
{
    if (tokDecoded_) AssignRange(s, tokText_.data(), tokText_.size());
    else AssignRange(s, data_ + tokBegin_, tokEnd_ - tokBegin_);
}

// The common tokens (names, '<' before a name, '>', '=') without a call; the rest
// in NextSlow.
[[gnu::always_inline]] inline void HvXMLParser::Next()
{
    const char* p = data_ + pos_;
    const char* const end = data_ + size_;
    while (p < end && IsSpace(*p)) ++p;
    if (p < end) {
        char c = *p;
        if (IsNameStart(c)) {
            const char* b = p++;
            while (p < end && IsNameChar(*p)) ++p;
            tokBegin_ = size_t(b - data_);
            pos_ = tokEnd_ = size_t(p - data_);
            tokDecoded_ = false;
            tok_ = Tok::Name;
            return;
        }
        if (c == '>' || c == '=' || (c == '<' && p + 1 < end && IsNameStart(p[1]))) {
            tokBegin_ = size_t(p - data_);
            pos_ = tokEnd_ = tokBegin_ + 1;
            tokDecoded_ = false;
            tok_ = c == '>' ? Tok::TagClose : c == '=' ? Tok::Equals : Tok::TagOpen;
            return;
        }
    }
    pos_ = size_t(p - data_);
    NextSlow();
}

void HvXMLParser::NextSlow()
{
    {
        // Locals, so the loop does not store the position on every character.
        const char* p = data_ + pos_;
        const char* const end = data_ + size_;
        while (p < end && IsSpace(*p)) ++p;
        pos_ = size_t(p - data_);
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
                        pos_ += 4;
                        tok_ = Tok::ErrorEof;
                        while (pos_ < size_) {
                            char d = data_[pos_];
                            if (d == '<') {
                                tok_ = Tok::Error;
                                break;
                            }
                            if (d == '-' && more(1) && at(1) == '-') {
                                if (!more(2)) {
                                    pos_ = size_;
                                    break; // unexpected end
                                }
                                if (at(2) == '>') {
                                    pos_ += 3;
                                    tok_ = Tok::Comment;
                                } else {
                                    tok_ = Tok::Error;
                                }
                                break;
                            }
                            ++pos_;
                        }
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
            const char* p = data_ + pos_ + 1;
            const char* const end = data_ + size_;
            while (p < end && IsNameChar(*p)) ++p;
            pos_ = size_t(p - data_);
            tok_ = Tok::Name;
        } else {
            tok_ = Tok::None; // nothing consumed
        }
    }
    tokEnd_ = pos_;
}

bool HvXMLParser::Parse()
{
    Next();
    root_ = NewTag();
    if (!root_) {
        Fail(kSyntaxError);
        return false;
    }
    ParseElement(root_, 0);
    if (stop_) { // the root itself had the stop name (its tag goes back with the rest)
        root_ = nullptr;
        stop_ = 0;
    }
    return !error_;
}

void HvXMLParser::ParseElement(HvXMLTag* tag, int depth)
{
    if (depth > kMaxDepth) {
        Fail(kSyntaxError);
        return;
    }
    if (!Expect(Tok::TagOpen)) return;
    Next();
    if (!Expect(Tok::Name)) return;
    if (hasStop_ && tokEnd_ - tokBegin_ == stopName_.Length() &&
        std::memcmp(data_ + tokBegin_, stopName_.CStr(), tokEnd_ - tokBegin_) == 0) {
        done_ = stop_ = 1;
        return;
    }
    TokenText(tag->name);
    Next();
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
    if (tok_ == Tok::EmptyClose) {
        Next();
        return;
    }
    Next();
    ParseContent(tag, depth);
    if (error_ || done_) return;
    ParseEndTag();
}

void HvXMLParser::ParseContent(HvXMLTag* tag, int depth)
{
    for (;;) {
        switch (tok_) {
        case Tok::End:
            Fail(kEndOfFile);
            return;
        case Tok::Error:
        case Tok::ErrorEof:
            FailOn(tok_);
            return;
        case Tok::EndTagOpen:
            return;
        case Tok::TagOpen: {
            HvXMLTag* child = NewTag();
            if (!child) {
                Fail(kSyntaxError);
                return;
            }
            ParseElement(child, depth + 1);
            if (stop_) { // the child had the stop name: it is not part of the tree
                stop_ = 0;
                return;
            }
            tag->AddChild(child); // also a partial child, so the tree stays reachable
            if (error_ || done_) return;
            break;
        }
        case Tok::Comment:
            Next();
            break;
        default: {
            // Text: the token, then every raw character up to the next '<'.
            const char* lt = static_cast<const char*>(std::memchr(data_ + pos_, '<', size_ - pos_));
            size_t end = lt ? size_t(lt - data_) : size_;
            const char* raw = data_ + pos_;
            size_t rawLen = end - pos_;
            if (!tokDecoded_ && !std::memchr(data_ + tokBegin_, '&', end - tokBegin_)) {
                // The common case: one contiguous run without entities.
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
            Next();
            break;
        }
        }
    }
}

void HvXMLParser::ParseEndTag()
{
    if (!Expect(Tok::EndTagOpen)) return;
    Next();
    if (!Expect(Tok::Name)) return;
    Next();
    if (!Expect(Tok::TagClose)) return;
    Next();
}
