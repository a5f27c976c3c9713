// HvXMLParser: the recursive-descent parser behind HvXMLDocument. It accepts the
// small XML subset the game writes: one root element, attributes with either
// quote (or none), text, comments inside elements, and the entities &amp; &lt;
// &gt; &quot;. No declaration, document type, CDATA or numeric references; an
// end tag may carry any name; anything after the root is ignored.
//
// The input is read whole first, unless the stream is one of our memory
// streams (a mapped file): that is copied in one piece, or, with a stop name,
// scanned where it lies. Every scan is bounded by the end of the
// input: an unterminated string or element ends the parse with
// "XML Parse Error - unexpected end of file"; an unterminated comment and other
// faults with "XML Parse Error - syntax error". Only the first error is kept. Names, strings
// and text runs may be as long as a string holds (under 4 GiB; longer ones fail
// with the syntax error). Nesting deeper than kMaxDepth fails with the syntax
// error rather than exhausting the stack.
//
// The names, values and texts of one parse lie together in storage the parser
// owns, which the tags' strings borrow (HvString::Borrow), in the order the
// tree is read; no string has a heap buffer of its own. Without a stop name the
// parser works on its own writable copy of the input (the copy a plain stream
// is read into anyway; one bulk copy of a memory stream): the common strings
// are read in place, a zero written over the character that ends each once it
// has been read, and texts decoded in place. Strings of the rarer forms, and of
// a parse with a stop name (which mostly reads the head of a large file and
// should not copy the rest), are copied into the parser's string block. Both
// live as long as the parser (the document keeps it with the tree); the tags
// let go of them when they go back to the pool.
//
// The common shapes (elements, attributes  name = "value", end tags, plain text)
// are read straight from the characters; anything else goes through the token
// loop, which gives the same tree, error and offset.
#pragma once

#include "foundation/HvString.h"
#include "foundation/HvXMLTag.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HvXMLParser {
public:
    static constexpr int kMaxDepth = 1000;

    HvXMLParser(std::istream& in, const char* stopName);
    ~HvXMLParser();

    // Ready for another input, as a parser made for it: the earlier parse's
    // tree must be given back first (its strings lie in the string block,
    // which goes here). Scratch storage is kept for the next input, unless
    // it grew large.
    void Restart(std::istream& in, const char* stopName);
    // After the tree that TakeRoot handed out went back to the pool: the
    // parser drops its string block and takes the emptied tag list back for
    // its storage, as a parser kept for the next document on this thread.
    void Recycle(std::vector<HvXMLTag*>& emptiedTags);

    // Parses one element into a fresh root; false on error.
    bool Parse();

    HvXMLTag* GetRoot() const { return root_; }
    // Hands the tree to the caller (the document) with every tag this parse took
    // from the pool: single tags in the order taken, or the run of whole blocks
    // that held them. The caller gives them back before the parser goes, since
    // the tree's strings lie in the parser's string block.
    HvXMLTag* TakeRoot(std::vector<HvXMLTag*>& tags, HvMemoryPoolRun& run);
    const HvString& GetError() const { return errorText_; }
    bool HasError() const { return error_ != 0; }
    // Byte offset where parsing stopped (for messages).
    size_t GetOffset() const { return pos_; }

private:
    enum class Tok { End, EndTagOpen, Comment, Decl, TagOpen, EmptyClose, TagClose, Equals, String, Name, None, Error, ErrorEof };

    void Start(std::istream& in, const char* stopName);
    void DropStrings();
    void Next();
    void NextSlow();
    void LexComment(const char* from);
    void Fail(const char* text);
    void FailOn(Tok t);
    bool Expect(Tok t);
    void ParseElement(HvXMLTag* tag, int depth);
    void ParseOtherAttributes(HvXMLTag* tag);
    void ParseContent(HvXMLTag* tag, int depth, size_t nameAt, size_t nameLength);
    bool ParseChild(HvXMLTag* tag, int depth);
    void ParseText(HvXMLTag* tag);
    void ParseEndTag(size_t nameAt, size_t nameLength);
    // Decodes the four entities of [b, e) into out (appending).
    static void Decode(const char* b, const char* e, std::string& out);
    static char* DecodeRun(const char* b, const char* e, char* d);
    // Fails (leaving s as it was) when the text is longer than a string can hold.
    void AssignRange(HvString& s, const char* b, size_t n);
    // The n characters of the writable input at offset at, ended by a zero
    // written over the character after them (already read); same failure.
    void BorrowInPlace(HvString& s, size_t at, size_t n);
    void AssignSlot(HvString& s, const char* b, size_t n);
    void TokenText(HvString& s);
    // n bytes of the string block.
    char* TakeStrings(size_t n);
    char* TakeStringsSlow(size_t n);

    std::string copy_; // the input when it could not be scanned where it lies
    // The parser's own copy of a memory stream's input, with a zero after it.
    std::unique_ptr<char[]> input_;
    size_t inputRoom_ = 0;
    // The input as the parse may write it (read in place), or null (strings
    // are copied into the string block).
    char* own_ = nullptr;
    const char* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;

    uint8_t error_ = 0;
    uint8_t done_ = 0;
    uint8_t stop_ = 0;
    HvString errorText_;
    HvString stopName_;
    size_t stopLength_ = 0;
    bool hasStop_ = false;

    Tok tok_ = Tok::End;
    size_t tokBegin_ = 0, tokEnd_ = 0; // raw range of the token's text
    bool tokDecoded_ = false;          // tokText_ holds the decoded text
    std::string tokText_;
    std::string scratch_;
    std::vector<char> work_; // decoded text before it is assigned

    // Attributes of the tag being read, gathered before they are stored.
    struct Pending {
        const char* key;
        const char* value;
        uint32_t keyLength, valueLength;
    };
    static constexpr int kPendingBatch = 16;
    Pending pending_[kPendingBatch];

    HvXMLTag* NewTag();

    // The string block: chunks taken as the parse needs them, never moved.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::pair<size_t, size_t>> chunkSizes_; // (block, bytes) of the shared-size chunks
    void KeepLargestChunk();
    char* blockNext_ = nullptr; // the free rest of the last shared-size chunk
    char* blockEnd_ = nullptr;

    HvXMLTag* root_ = nullptr;
    bool useRun_ = false;         // tags from run_, else single ones into tags_
    HvMemoryPoolRun run_;
    std::vector<HvXMLTag*> tags_; // every single tag taken, in order: released in reverse
};
