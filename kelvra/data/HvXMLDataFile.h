// The loading and saving steps every XML data file shares (best times,
// unlocked lists, campaign, environment, key mapping).
//
// Loading: open the finder index for text reading, parse, close the file, check
// the root name. Each failure writes one line to the debug log, made of the
// class's prefix ("BestTimes: ") and "Could not open file <path>", the parser's
// error text or "Invalid XML root node", and gives null.
// Saving: the document goes to a temporary file beside the index's path, which
// then replaces the file (core::WriteFileReplacing), so a save cut short keeps
// the old list whole; a file that cannot be opened gives "<prefix>Could not
// open <path> for saving", one that cannot be written "<prefix>Could not write
// <path>", and false.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

// The document's root when it is named rootName, else null (logged).
// A stop name ends the parse at the first element of that name (the tree read
// so far stays).
// openFailText replaces "Could not open file " for kinds that word it otherwise.
// A file of more than maxBytes (0: no bound) is refused with its size, unread.
HvXMLTag* LoadXMLDataFile(int32_t fileIndex, const char* prefix, const char* rootName, HvXMLDocument& doc,
                          const char* stopName = nullptr, const char* openFailText = "Could not open file ",
                          uint64_t maxBytes = 0);
// The bound of the player's lists (best times, unlocked missions and
// outfits): a few hundred entries make some kilobytes, so a larger file is
// damage (bytes joined after its end) and is refused with its size.
inline constexpr uint64_t kMaxPlayerListBytes = 1024 * 1024;
// The finder's path of the index, for log lines ("" when it has none).
HvString DataFilePath(int32_t fileIndex);
// The host path of the index's file, as it lies on this machine (per-user
// places followed): the name log lines give.
HvString DataFileShownPath(int32_t fileIndex);
bool SaveXMLDataFile(int32_t fileIndex, const char* prefix, const HvXMLDocument& doc);

// The loading steps, then eachChild(child) for every child of the root in file
// order; false when the file cannot be had (logged).
template <class EachChild>
bool ReadXMLDataFile(int32_t fileIndex, const char* prefix, const char* rootName, EachChild&& eachChild,
                     const char* stopName = nullptr, uint64_t maxBytes = 0)
{
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, prefix, rootName, doc, stopName, "Could not open file ", maxBytes);
    if (!root) return false;
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) eachChild(*c);
    return true;
}

// A document with a new root of that name, filled by fill(root), then saved.
template <class Fill>
bool WriteXMLDataFile(int32_t fileIndex, const char* prefix, const char* rootName, Fill&& fill)
{
    HvXMLDocument doc(rootName);
    fill(*doc.GetRoot());
    return SaveXMLDataFile(fileIndex, prefix, doc);
}
