/*
 * Keeps unlocked names in memory and in step with an XML file. Loading and unlocking both bring
 * names to lower case and pass them through Contains before appending, which keeps the list free
 * of duplicates.
 */
#include "data/UnlockedNameList.h"

#include "data/HvXMLDataFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

// The pointers are stored as they are, so the texts must outlive the list; the derived classes
// pass literals.
UnlockedNameList::UnlockedNameList(const char* prefix, const char* root, const char* element, const char* fileName)
    : prefix_(prefix), root_(root), element_(element), fileName_(fileName)
{
}

UnlockedNameList::~UnlockedNameList() = default;

void UnlockedNameList::Reset() { names_.SetSize(0); }

// A forward slash ends a folder as well: "Maps/Alpha.XML" gives "alpha.xml". A name ending in a
// slash gives an empty key.
HvString UnlockedNameList::KeyOf(const HvString& name)
{
    const char* text = name.CStr();
    const char* last = text;
    for (const char* p = text; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    HvString key(last);
    key.ToLower();
    return key;
}

bool UnlockedNameList::Contains(const HvString& key) const
{
    for (const HvString& n : names_)
        if (n == key) return true;
    return false;
}

bool UnlockedNameList::LoadFromFile(int32_t fileIndex)
{
    // A failed load therefore leaves an empty list, not the earlier names.
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, prefix_, root_, doc, nullptr, "Could not open file ", kMaxPlayerListBytes);
    if (!root) return false;
    for (HvXMLTag* c = root->firstChild; c; c = c->nextSibling) {
        if (c->name != element_) continue;
        HvString name = c->text;
        name.ToLower();
        if (!Contains(name)) names_.Append(name);
    }
    return true;
}

bool UnlockedNameList::SaveToFile(int32_t fileIndex)
{
    HvXMLDocument doc(root_);
    for (const HvString& n : names_) doc.GetRoot()->AddChild(HvXMLTag::CreateWithText(element_, n.CStr()));
    return SaveXMLDataFile(fileIndex, prefix_, doc);
}

bool UnlockedNameList::IsUnlocked(const HvFileName& name) const { return Contains(KeyOf(name)); }

bool UnlockedNameList::Unlock(const HvFileName& name)
{
    const HvString key = KeyOf(name);
    if (!Contains(key)) names_.Append(key);
    HvFileData* finder = HvFileData::Get();
    // Without a finder the index passed is -1. If saving fails, the name still stays unlocked in
    // memory.
    return SaveToFile(finder ? finder->Open(HvString(fileName_)) : -1);
}
