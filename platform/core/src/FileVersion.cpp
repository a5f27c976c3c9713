/*
 * Finds a version tree in a 64-bit little-endian ELF image and answers the Windows version calls
 * from it. FindTree copies the tree out of its section, ReadNode parses one node and Walk checks
 * those below it. BuildVersionBlock then lays out the tree's bytes followed by an equally large
 * area, where each text value stands in 8-bit form at its own tree offset. GetFileVersionInfoSizeA
 * and GetFileVersionInfoA each build that block anew from the file, while VerQueryValueA needs
 * only the block and returns pointers into it.
 */
#include "core/FileVersion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "core/ByteStream.h"
#include "core/PathMapper.h"
#include "core/Text.h"

namespace {

constexpr char kSection[] = "corvane_version"; // the name corvane_rc's output uses
constexpr char16_t kRootKey[] = u"VS_VERSION_INFO";
constexpr int kMaxDepth = 8;
constexpr size_t kMaxTree = 0xFFFF; // a node's length is 16 bits
// Also keeps the table's byte size far from overflow: 2^20 entries of at most 65535 bytes stay
// below 2^36.
constexpr uint64_t kMaxSections = 1u << 20;

// Bytes of an image at given offsets: a file (pread) or memory.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    // False (nothing read) when the range is not inside the image.
    virtual bool Read(uint64_t offset, size_t n, uint8_t* out) const = 0;
};

class MemorySource : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, size_t n, uint8_t* out) const override
    {
        // Compares n with what is left after offset; a sum of offset and n could wrap around and
        // pass.
        if (offset > size_ || n > size_ - offset) return false;
        if (n) std::memcpy(out, data_ + offset, n);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class FileSource : public Source {
public:
    explicit FileSource(const std::string& hostPath)
    {
        fd_ = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // Anything but a regular file is closed again, so IsOpen reports it like a file that could
        // not be opened.
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) Close();
        if (fd_ >= 0) size_ = static_cast<uint64_t>(st.st_size);
    }
    ~FileSource() override { Close(); }
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, size_t n, uint8_t* out) const override
    {
        if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
        size_t done = 0;
        while (done < n) {
            // pread may deliver less than asked, so the rest is asked for again; 0 means the file
            // ended early, which fails the read instead of looping forever.
            const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    uint64_t size_ = 0;
};

struct SectionHeader {
    uint32_t name = 0, type = 0, link = 0;
    uint64_t offset = 0, size = 0;
};

bool ReadSectionHeader(const Source& src, uint64_t at, SectionHeader* h)
{
    uint8_t raw[64];
    if (!src.Read(at, sizeof raw, raw)) return false;
    core::ByteReader r(raw, sizeof raw);
    h->name = r.U32();
    h->type = r.U32();
    r.Skip(16); // flags, address
    h->offset = r.U64();
    h->size = r.U64();
    h->link = r.U32();
    return r.Ok();
}

bool FindTree(const Source& src, std::vector<uint8_t>* tree)
{
    uint8_t head[64];
    if (!src.Read(0, sizeof head, head)) return false;
    if (std::memcmp(head, "\x7F" "ELF", 4) != 0 || head[4] != 2 /* 64-bit */ || head[5] != 1 /* little-endian */)
        return false;
    core::ByteReader r(head, sizeof head);
    // The table's offset is the 8 bytes at 0x28, which leaves the reader at 0x30; skipping 10 more
    // reaches the entry size at 0x3A, followed by the entry count and the index of the section
    // that holds the names.
    r.Skip(0x28);
    const uint64_t tableAt = r.U64();
    r.Skip(0x3A - 0x30);
    const uint16_t entrySize = r.U16();
    uint64_t count = r.U16();
    uint32_t namesIndex = r.U16();
    // ReadSectionHeader takes 64 bytes per entry, so smaller entries are refused; larger ones work
    // because the table is stepped through by entrySize.
    if (!r.Ok() || tableAt == 0 || entrySize < 64) return false;
    if (count == 0 || namesIndex == 0xFFFF) { // the real numbers are in section 0
        SectionHeader first;
        if (!ReadSectionHeader(src, tableAt, &first)) return false;
        if (count == 0) count = first.size;
        if (namesIndex == 0xFFFF) namesIndex = first.link;
    }
    if (count == 0 || count > kMaxSections || namesIndex >= count) return false;
    if (tableAt > src.Size() || count * entrySize > src.Size() - tableAt) return false;
    SectionHeader names;
    if (!ReadSectionHeader(src, tableAt + uint64_t{namesIndex} * entrySize, &names)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        SectionHeader s;
        if (!ReadSectionHeader(src, tableAt + i * entrySize, &s)) return false;
        if (s.type == 8 /* no bits in the file */ || s.size < 6) continue;
        char name[sizeof kSection];
        // The array's size includes the terminating zero, so the comparison below covers it too
        // and a longer name that merely begins with kSection does not match.
        if (s.name > names.size || sizeof name > names.size - s.name) continue;
        if (!src.Read(names.offset + s.name, sizeof name, reinterpret_cast<uint8_t*>(name))) continue;
        if (std::memcmp(name, kSection, sizeof name) != 0) continue;
        // The section may be longer than the tree. The first two bytes give the root's length and
        // the rest is dropped: bytes F4 02 mean 0x02F4, so 756 bytes are kept.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(s.size, kMaxTree));
        std::vector<uint8_t> bytes(take);
        if (!src.Read(s.offset, take, bytes.data())) return false;
        const size_t length = static_cast<size_t>(bytes[0]) | static_cast<size_t>(bytes[1]) << 8;
        if (length < 6 || length > take) return false;
        bytes.resize(length);
        *tree = std::move(bytes);
        return true;
    }
    return false;
}

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// One node of the tree, as read from the bytes.
struct Node {
    // Offsets count from the start of the tree, not of the node, and the 4-byte alignment is
    // measured from there as well.
    size_t at = 0, length = 0;
    uint16_t valueLength = 0, type = 0;
    std::u16string key;
    size_t valueAt = 0, valueBytes = 0;
    size_t childrenAt = 0;
};

uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads the node at `at`, which must lie inside [at, end).
bool ReadNode(const uint8_t* tree, size_t at, size_t end, Node* n)
{
    if (at > end || end - at < 6) return false;
    n->at = at;
    n->length = U16At(tree + at);
    n->valueLength = U16At(tree + at + 2);
    n->type = U16At(tree + at + 4);
    // The minimum of 6 is the node's three 16-bit fields; it also guarantees that loops stepping
    // from node to node move forward.
    if (n->length < 6 || n->length > end - at || n->type > 1) return false;
    const size_t stop = at + n->length;
    size_t p = at + 6;
    n->key.clear();
    for (;;) {
        if (stop - p < 2) return false; // the key has no terminator
        const char16_t c = U16At(tree + p);
        p += 2;
        if (c == 0) break;
        n->key += c;
    }
    // The value starts at the next multiple of 4: for the root, 6 bytes of fields and 32 of key
    // with its terminator end at 38, so the value is at 40. The cap at stop admits a last node
    // that carries no padding.
    n->valueAt = std::min(Align4(p), stop);
    // The length field counts UTF-16 units for text (type 1) and bytes for binary values.
    n->valueBytes = n->type == 1 ? size_t{n->valueLength} * 2 : n->valueLength;
    if (n->valueBytes > stop - n->valueAt) return false;
    n->childrenAt = std::min(Align4(n->valueAt + n->valueBytes), stop);
    return true;
}

// Folds only the letters A to Z; any other character must have the same number on both sides.
bool SameKey(std::u16string_view key, std::string_view name)
{
    if (key.size() != name.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        char b = name[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != static_cast<unsigned char>(b)) return false;
    }
    return true;
}

// Checks every node below `n` and writes the 8-bit form of each text value
// into `block` (the tree's own bytes followed by the text area), when given.
bool Walk(const uint8_t* tree, const Node& n, int depth, std::vector<uint8_t>* block, size_t textArea)
{
    // The root is at depth 0. A deeper node makes the whole tree invalid, which bounds the
    // recursion on nested input.
    if (depth > kMaxDepth) return false;
    if (block && n.type == 1 && n.valueBytes > 0) {
        std::u16string text;
        // Stops at the first zero unit. BuildVersionBlock zeroed the area, so whatever the narrow
        // text does not cover stays zero and terminates it.
        for (size_t i = 0; i < n.valueLength; ++i) {
            const char16_t c = U16At(tree + n.valueAt + 2 * i);
            if (c == 0) break;
            text += c;
        }
        const std::string narrow = core::Utf16ToCp1252(text);
        std::memcpy(block->data() + textArea + n.valueAt, narrow.data(), narrow.size()); // room: 2 bytes a unit
    }
    const size_t end = n.at + n.length;
    for (size_t at = n.childrenAt; at < end;) {
        if (end - at < 6 || U16At(tree + at) == 0) break; // padding
        Node child;
        if (!ReadNode(tree, at, end, &child) || !Walk(tree, child, depth + 1, block, textArea)) return false;
        // Alignment may carry the offset past end, which simply ends the loop.
        at = Align4(at + child.length);
    }
    return true;
}

bool ReadRoot(const uint8_t* tree, size_t size, Node* root)
{
    if (!tree || size > kMaxTree || !ReadNode(tree, 0, size, root)) return false;
    return root->key == kRootKey;
}

} // namespace

namespace core {

// Succeeds only when the root has the expected key and every node passes Walk; otherwise *tree
// keeps its former contents.
bool ExtractVersionTree(const uint8_t* image, size_t size, std::vector<uint8_t>* tree)
{
    std::vector<uint8_t> found;
    MemorySource src(image, size);
    if (!FindTree(src, &found)) return false;
    Node root;
    if (!ReadRoot(found.data(), found.size(), &root) || !Walk(found.data(), root, 0, nullptr, 0)) return false;
    *tree = std::move(found);
    return true;
}

bool BuildVersionBlock(const uint8_t* tree, size_t size, std::vector<uint8_t>* block)
{
    Node root;
    if (!ReadRoot(tree, size, &root)) return false;
    // Twice the root's length, so a value's offset is valid in both halves: with a root of 756
    // bytes the block has 1512, and the text at offset 100 has its 8-bit form at 856.
    std::vector<uint8_t> out(2 * root.length, 0);
    std::memcpy(out.data(), tree, root.length);
    if (!Walk(tree, root, 0, &out, root.length)) return false;
    *block = std::move(out);
    return true;
}

} // namespace core

namespace {

bool FileBlock(LPCSTR path, std::vector<uint8_t>* block)
{
    if (!path || !*path) return false;
    FileSource src(core::ToHostPath(path));
    std::vector<uint8_t> tree;
    if (!src.IsOpen() || !FindTree(src, &tree)) return false;
    return core::BuildVersionBlock(tree.data(), tree.size(), block);
}

} // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle)
{
    if (handle) *handle = 0;
    std::vector<uint8_t> block;
    return FileBlock(path, &block) ? static_cast<DWORD>(block.size()) : 0;
}

// The buffer must hold the whole block, as sized by GetFileVersionInfoSizeA; a smaller one fails
// and nothing is copied into it.
BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, void* data)
{
    std::vector<uint8_t> block;
    if (!data || !FileBlock(path, &block) || size < block.size()) return FALSE;
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(const void* block, LPCSTR subBlock, void** value, UINT* length)
{
    if (value) *value = nullptr;
    if (length) *length = 0;
    if (!block || !subBlock || !value) return FALSE;
    const auto* tree = static_cast<const uint8_t*>(block);
    const size_t size = U16At(tree); // the text area follows the tree
    Node node;
    if (!ReadRoot(tree, size, &node)) return FALSE;
    // Each round takes one name and searches the current node's children: "\A\B" finds A below the
    // root, then B below A. An empty path or "\" stays at the root and asks for its own value.
    std::string_view rest(subBlock);
    for (;;) {
        while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
        if (rest.empty()) break;
        const size_t cut = rest.find('\\');
        const std::string_view name = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut);
        const size_t end = node.at + node.length;
        bool found = false;
        // A length of zero is padding after the last child, so the search ends there as it does in
        // Walk.
        for (size_t at = node.childrenAt; at < end && end - at >= 6 && U16At(tree + at) != 0;) {
            Node child;
            if (!ReadNode(tree, at, end, &child)) return FALSE;
            if (SameKey(child.key, name)) {
                node = child;
                found = true;
                break;
            }
            at = Align4(at + child.length);
        }
        if (!found) return FALSE;
    }
    // A node that exists but carries no value, such as a pure container, is reported as a failure
    // too.
    if (node.valueBytes == 0) return FALSE;
    // Text comes from the 8-bit area with its length in characters, binary data from the tree
    // itself with its length in bytes. Both pointers are good only as long as the caller's block.
    if (node.type == 1) {
        *value = const_cast<uint8_t*>(tree + size + node.valueAt);
        if (length) *length = node.valueLength;
    } else {
        *value = const_cast<uint8_t*>(tree + node.valueAt);
        if (length) *length = node.valueLength;
    }
    return TRUE;
}
