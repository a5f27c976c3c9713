// HvXMLTag: one element of the XML document model: name, attributes in the order
// given, text, first child and next sibling.
//
// Tags come from the "XMLTags" memory pool (blocks of 256) and are never deleted
// one by one: the document that holds a tree gives every tag of it back to the
// pool when it is destroyed or parses again (HvXMLDocument). A tag taken from the
// pool is reset: no attributes, empty text, no child, no sibling, and the given
// name (a null name keeps the earlier one until set).
//
// The pool is shared by every thread: each parser keeps its storage per
// thread, and a document may be read on one thread and dropped on another, so
// every taking and giving back goes through one lock (uncontended on the main
// thread, where nearly all of it happens).
//
// A large parse takes its tags as a run of whole pool blocks, laid out in the
// order it reads them, and gives the blocks back whole (ReleaseRun) without
// walking its tags. Such a tag belongs to its document: ReleaseTree and
// ReleaseTags leave it alone.
//
// Strings of a parsed tree borrow the parse's storage (HvXMLParser). A
// tag given back may still point into that block once it is gone, so whoever
// takes a tag again drops a borrowed string unread before filling it (names,
// texts and attribute slots alike). Slots past an array's count therefore hold
// nothing usable.
//
// The attribute list has no storage until a tag is given attributes, and then
// just as much as it holds: a parse fills tags in order,
// so storage taken while filling them lies with their strings, in the order a
// later parse of the reused tags walks them again.
//
// Texts: booleans are "TRUE"/"FALSE" (true only for the exact text "TRUE");
// vectors "%.2f;%.2f;%.2f;" in the C locale whatever the process locale; GUIDs
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower case.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvMemoryPool.h"
#include "foundation/HvPair.h"
#include "foundation/HvString.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct GUID; // com/Com.h

class HvXMLTag {
public:
    using Attribute = HvPair<HvString, HvString>;

    HvXMLTag();

    static HvXMLTag* Create(const char* name);
    // A tag with an empty name, for the parser: as Create, and a name that had a
    // buffer keeps it (emptied) for the text to come.
    // Inline: the parser takes one per element.
    static HvXMLTag* CreateCleared()
    {
        HvXMLTag* tag = nullptr;
        {
            const std::lock_guard<std::mutex> lock(TagPoolLock());
            tag = TagPool().Alloc();
        }
        if (tag) tag->ResetForParse();
        return tag;
    }
    // As CreateCleared, the next tag of the run (see above); null when the pool
    // cannot grow.
    static HvXMLTag* TakeCleared(HvMemoryPoolRun& run)
    {
        // The lock only when the run needs another block: the run is its
        // parser's own.
        HvXMLTag* tag = TagPool().TakeInBlock(run);
        if (!tag) {
            const std::lock_guard<std::mutex> lock(TagPoolLock());
            tag = TagPool().Take(run);
        }
        if (tag) tag->ResetForParse();
        return tag;
    }
    // Gives the run's blocks back whole; the run is empty afterwards.
    static void ReleaseRun(HvMemoryPoolRun& run);
    static HvXMLTag* CreateWithText(const char* name, const char* text);
    static HvXMLTag* CreateBool(const char* name, bool value);
    static HvXMLTag* CreateGuid(const char* name, const GUID& guid);
    // Gives a tag and its whole subtree (children and their siblings) back.
    static void ReleaseTree(HvXMLTag* tag);
    // Gives the tags back, last first, so that the next parse takes them (and the
    // strings they hold) in the same order, which keeps its memory walk linear.
    // Tags of a run are skipped.
    static void ReleaseTags(std::vector<HvXMLTag*>& tags);
    // Tags of the pool not handed out (for tests and statistics).
    static int32_t FreeTagCount();

    GUID ReadGuid() const;
    bool ReadBool() const { return text == "TRUE"; }
    // Writes "%.2f;%.2f;%.2f;" into buffer (at least 64 bytes for any float).
    static void FormatVector3(float x, float y, float z, char* buffer, size_t size);
    // Three numbers each ended by ';'; a missing number reads as 0 (false returned).
    static bool ParseVector3(const char* text, float& x, float& y, float& z);

    void AddAttribute(const char* name, const char* value);
    void AddAttribute(const HvString& name, const HvString& value);
    // The value of the first attribute of that name, or null.
    const HvString* FindAttribute(const char* name) const;
    void SetText(const HvString& value) { text = value; }
    void AddChild(HvXMLTag* tag);
    int32_t GetChildCount() const;

    HvString name;
    HvArray<Attribute> attributes;
    HvString text;
    HvXMLTag* nextSibling = nullptr;
    HvXMLTag* firstChild = nullptr;
    HvXMLTag* lastChild = nullptr; // end of the child list, so appends are not a walk

private:
    // The "XMLTags" pool (blocks of 256), one for the program.
    static HvMemoryPool<HvXMLTag>& TagPool();
    static std::mutex& TagPoolLock();
    // A string of a tag taken again: a borrowed one (its block may be gone) is
    // dropped unread, an owned one emptied and kept for reuse.
    static void Empty(HvString& s)
    {
        if (s.IsBorrowed()) s.FreeBuffer();
        else if (char* b = s.GetBuffer()) *b = '\0';
    }
    void ResetForUse(const char* newName);
    // The parser fills the name and text and drops borrowed attribute slots itself.
    void ResetForParse()
    {
        attributes.SetSize(0);
        Empty(name);
        Empty(text);
        nextSibling = firstChild = lastChild = nullptr;
    }
    void DropBorrowedAttributes();
};

inline HvMemoryPool<HvXMLTag>& HvXMLTag::TagPool()
{
    static HvMemoryPool<HvXMLTag> pool("XMLTags", 256);
    return pool;
}

inline std::mutex& HvXMLTag::TagPoolLock()
{
    static std::mutex lock;
    return lock;
}
