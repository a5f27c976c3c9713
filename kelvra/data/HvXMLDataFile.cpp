#include "data/HvXMLDataFile.h"

#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

void Log(const char* prefix, const char* a, const HvString& b = HvString(), const char* c = "")
{
    HvLog::Line(prefix, a, b, c);
}

HvString PathOf(HvFileData* finder, int32_t index)
{
    return finder && finder->IsValidIndex(index) ? HvString(finder->GetPath(index)) : HvString();
}

} // namespace

HvString DataFilePath(int32_t fileIndex) { return PathOf(HvFileData::Get(), fileIndex); }

HvXMLTag* LoadXMLDataFile(int32_t fileIndex, const char* prefix, const char* rootName, HvXMLDocument& doc,
                          const char* stopName, const char* openFailText)
{
    HvFileData* finder = HvFileData::Get();
    std::istream* in = finder && finder->IsValidIndex(fileIndex) ? finder->OpenReadText(fileIndex) : nullptr;
    if (!in || !in->good()) {
        Log(prefix, openFailText, PathOf(finder, fileIndex));
        if (finder && finder->IsValidIndex(fileIndex)) finder->CloseStreams(fileIndex);
        return nullptr;
    }
    const bool parsed = doc.Parse(*in, stopName);
    finder->CloseStreams(fileIndex);
    if (!parsed) {
        Log(prefix, "", doc.GetError());
        return nullptr;
    }
    HvXMLTag* root = doc.IsRootNamed(rootName);
    if (!root) Log(prefix, "Invalid XML root node");
    return root;
}

bool SaveXMLDataFile(int32_t fileIndex, const char* prefix, const HvXMLDocument& doc)
{
    HvFileData* finder = HvFileData::Get();
    std::ostream* out = finder && finder->IsValidIndex(fileIndex) ? finder->OpenWriteText(fileIndex) : nullptr;
    if (!out || !out->good()) {
        Log(prefix, "Could not open ", PathOf(finder, fileIndex), " for saving");
        if (finder && finder->IsValidIndex(fileIndex)) finder->CloseIndex(fileIndex);
        return false;
    }
    doc.Write(*out);
    out->flush();
    const bool written = out->good();
    finder->CloseStreams(fileIndex);
    if (!written) Log(prefix, "Could not open ", PathOf(finder, fileIndex), " for saving");
    return written;
}
