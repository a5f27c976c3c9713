// Writes UI resource files ("orl.res") record by record, each type's fields
// in the order the reader takes them, for the UI's tests, fuzz seeds and the
// sample content. Header only: it needs nothing but the byte writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteStream.h"

namespace uires {

// Serialises colour tables and a tree of nodes into one byte vector. Callers build nodes with the
// factory functions, which fill tail through TextTail or BoxTail where a type has its own fields,
// hang them together with Add, and hand a File to Write. Write puts out the tables, two header
// values and then the tree, through the recursive WriteRecord. The output carries no field tags,
// so the order and width of each write is the format itself; lists and strings are preceded by
// their counts.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// One component of the tree: the type's leading bytes (head: a screen's
// record), the component record, the container record when container is
// set, then the type's own bytes (tail).
struct Node {
    // Not part of the node's own record: the parent writes it just before the child's record.
    uint8_t type = 0;
    uint32_t flags = 0x13;
    uint32_t state = 0;
    uint32_t style = 0;
    std::string name;
    uint32_t frameIndex = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t colourId = 0xFFFFFFFFu;
    std::array<uint8_t, 4> neighbours{0xFF, 0xFF, 0xFF, 0xFF};
    float textureWidth = 0, textureHeight = 0;
    // 0xFFFF makes WriteRecord put text inline after it; with any other value text is not written.
    uint16_t textId = 0xFFFF;
    std::string text;
    std::vector<Rect> rects;
    std::vector<uint32_t> colourIds;
    uint8_t drawsSurface = 0;
    uint8_t blendMode = 1;

    // Decides alone, whatever the type, whether the fields from spareByte to renderAfterChildren
    // are written. Add does not set it, and children of a node without it stay out of the output.
    bool container = false;
    uint8_t spareByte = 0;
    uint8_t transition = 0;
    uint8_t passToParent = 0;
    uint8_t passToOpener = 0;
    uint32_t spareWord = 0xFFFFFFFFu;
    std::vector<Node> children;
    uint8_t renderAfterChildren = 0;

    std::vector<uint8_t> tail;
    std::vector<uint8_t> head;

    // The reference points into the children vector, so another Add on the same parent may
    // reallocate and leave it dangling. Finish filling one child before adding its sibling.
    Node& Add(Node child)
    {
        children.push_back(std::move(child));
        return children.back();
    }
};

struct File {
    std::vector<std::vector<Colour>> tables;
    uint32_t groups = 0;
    uint8_t rootByte = 0;
    Node root = Root();
    // When false, the output ends after rootByte.
    bool writeRoot = true;

    static Node Root()
    {
        Node n;
        // Kept in memory only: Write calls WriteRecord on the root directly, and no type byte goes
        // out for it.
        n.type = 2;
        n.container = true;
        return n;
    }
};

inline Node Component(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Node n;
    n.name = name;
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

inline Node Container(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Node n = Component(name, x, y, w, h);
    n.type = 1;
    n.container = true;
    return n;
}

inline void Text8(core::ByteWriter& w, const std::string& s)
{
    // The count is in bytes and no terminator follows, so "ab" takes six bytes: four of count and
    // two of text.
    w.U32(static_cast<uint32_t>(s.size()));
    w.Bytes(s.data(), s.size());
}

// The text component's fields (types 3, 27 and 29) after the component record.
struct TextFields {
    uint8_t font = 0;
    uint8_t spare = 0;
    // All ones means no id, and the string that follows is then written inline. The same rule ties
    // valueId to value and soundId to sound.
    uint32_t textId = 0xFFFFFFFFu;
    std::string text;
    uint32_t valueId = 0xFFFFFFFFu;
    std::string value;
    std::array<uint32_t, 5> stateColours{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t marginX = 1, marginY = 1;
    uint8_t linger = 0;
    uint32_t group = 0xFFFFFFFFu;
    uint8_t startSelected = 0;
    uint32_t soundId = 0xFFFFFFFFu;
    std::string sound;
};

// The text box's fields (types 5 to 8); the edit field's three flags when
// editFlags is set.
struct BoxFields {
    uint32_t font = 0;
    uint32_t stringId = 0xFFFFFFFFu;
    std::string text;
    uint8_t leftMargin = 0, topMargin = 0;
    Colour highlight{1, 1, 1, 1};
    Colour normal{1, 1, 1, 1};
    bool editFlags = false;
    uint8_t scroll = 0, password = 0, fileName = 0;
};

inline void Text8(core::ByteWriter& w, const std::string& s);

// The length varies with the ids. The defaults give 54 bytes, including three empty inline strings
// of four bytes each; setting textId to 7 drops one of those and gives 50.
inline std::vector<uint8_t> TextTail(const TextFields& t)
{
    core::ByteWriter w;
    w.U8(t.font);
    w.U8(t.spare);
    w.U32(t.textId);
    if (t.textId == 0xFFFFFFFFu) Text8(w, t.text);
    w.U32(t.valueId);
    if (t.valueId == 0xFFFFFFFFu) Text8(w, t.value);
    for (uint32_t id : t.stateColours) w.U32(id);
    w.U8(t.marginX);
    w.U8(t.marginY);
    w.U8(t.linger);
    w.U32(t.group);
    w.U8(t.startSelected);
    w.U32(t.soundId);
    if (t.soundId == 0xFFFFFFFFu) Text8(w, t.sound);
    return w.Data();
}

inline std::vector<uint8_t> BoxTail(const BoxFields& b)
{
    core::ByteWriter w;
    w.U32(b.font);
    w.U32(b.stringId);
    if (b.stringId == 0xFFFFFFFFu) Text8(w, b.text);
    w.U8(b.leftMargin);
    w.U8(b.topMargin);
    for (const Colour& c : {b.highlight, b.normal}) {
        w.F32(c.r);
        w.F32(c.g);
        w.F32(c.b);
        w.F32(c.a);
    }
    // The flags add three bytes at the very end, so default fields give 46 bytes without them and
    // 49 with them.
    if (b.editFlags) {
        w.U8(b.scroll);
        w.U8(b.password);
        w.U8(b.fileName);
    }
    return w.Data();
}

// A text component of a type (3, 27, 29) with its fields.
inline Node Text(uint8_t type, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                 const TextFields& t)
{
    Node n = Component(name, x, y, w, h);
    n.type = type;
    n.flags = 0x1B; // visible, enabled, focusable
    n.style = 0xF;  // centred both ways
    n.tail = TextTail(t);
    return n;
}

inline Node Box(uint8_t type, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, BoxFields b)
{
    Node n = Component(name, x, y, w, h);
    n.type = type;
    // Overrides whatever the caller set, on the local copy, so that the three flags go out for
    // type 6 and for no other.
    b.editFlags = type == 6;
    n.tail = BoxTail(b);
    return n;
}

inline void WriteRecord(core::ByteWriter& w, const Node& n)
{
    // Raw bytes with no length before them, as with tail below: whoever fills them must supply
    // exactly the bytes the type calls for, or every later field shifts.
    w.Bytes(n.head.data(), n.head.size());
    w.U32(n.flags);
    w.U32(n.state);
    w.U32(n.style);
    Text8(w, n.name);
    w.U32(n.frameIndex);
    w.I32(n.x);
    w.I32(n.y);
    w.I32(n.width);
    w.I32(n.height);
    w.U32(n.colourId);
    for (uint8_t b : n.neighbours) w.U8(b);
    w.F32(n.textureWidth);
    w.F32(n.textureHeight);
    w.U16(n.textId);
    if (n.textId == 0xFFFF) Text8(w, n.text);
    w.U32(static_cast<uint32_t>(n.rects.size()));
    for (const Rect& r : n.rects) {
        w.F32(r.left);
        w.F32(r.top);
        w.F32(r.right);
        w.F32(r.bottom);
    }
    w.U32(static_cast<uint32_t>(n.colourIds.size()));
    for (uint32_t id : n.colourIds) w.U32(id);
    w.U8(n.drawsSurface);
    w.U8(n.blendMode);
    // The container section sits between the common fields and tail. Children are nested whole
    // inside it, so renderAfterChildren comes only after the last descendant's bytes.
    if (n.container) {
        w.U8(n.spareByte);
        w.U8(n.transition);
        w.U8(n.passToParent);
        w.U8(n.passToOpener);
        w.U32(n.spareWord);
        w.U32(static_cast<uint32_t>(n.children.size()));
        for (const Node& c : n.children) {
            w.U8(c.type);
            WriteRecord(w, c);
        }
        w.U8(n.renderAfterChildren);
    }
    w.Bytes(n.tail.data(), n.tail.size());
}

inline std::vector<uint8_t> Write(const File& f)
{
    core::ByteWriter w;
    w.U32(static_cast<uint32_t>(f.tables.size()));
    for (const auto& t : f.tables) {
        w.U32(static_cast<uint32_t>(t.size()));
        for (const Colour& c : t) {
            w.F32(c.r);
            w.F32(c.g);
            w.F32(c.b);
            w.F32(c.a);
        }
    }
    w.U32(f.groups);
    w.U8(f.rootByte);
    if (f.writeRoot) WriteRecord(w, f.root);
    return w.Data();
}

} // namespace uires
