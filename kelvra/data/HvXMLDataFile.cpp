#include "data/HvXMLDataFile.h"

#include <cerrno>

#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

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
    errno = 0;
    std::istream* in = finder && finder->IsValidIndex(fileIndex) ? finder->OpenReadText(fileIndex) : nullptr;
    if (!in || !in->good()) {
        HvLog::Line(prefix, openFailText, PathOf(finder, fileIndex), ": ", HvLog::SystemError(errno));
        if (finder && finder->IsValidIndex(fileIndex)) finder->CloseStreams(fileIndex);
        return nullptr;
    }
    const bool parsed = doc.Parse(*in, stopName);
    finder->CloseStreams(fileIndex);
    if (!parsed) {
        HvLog::Line(prefix, doc.GetError(), " in ", PathOf(finder, fileIndex));
        return nullptr;
    }
    HvXMLTag* root = doc.IsRootNamed(rootName);
    if (!root) HvLog::Line(prefix, "Invalid XML root node in ", PathOf(finder, fileIndex));
    return root;
}

bool SaveXMLDataFile(int32_t fileIndex, const char* prefix, const HvXMLDocument& doc)
{
    HvFileData* finder = HvFileData::Get();
    errno = 0;
    std::ostream* out = finder && finder->IsValidIndex(fileIndex) ? finder->OpenWriteText(fileIndex) : nullptr;
    if (!out || !out->good()) {
        HvLog::Line(prefix, "Could not open ", PathOf(finder, fileIndex), " for saving: ", HvLog::SystemError(errno));
        if (finder && finder->IsValidIndex(fileIndex)) finder->CloseIndex(fileIndex);
        return false;
    }
    doc.Write(*out);
    out->flush();
    const bool written = out->good();
    const int writeError = errno;
    finder->CloseStreams(fileIndex);
    if (!written) HvLog::Line(prefix, "Could not write ", PathOf(finder, fileIndex), ": ", HvLog::SystemError(writeError));
    return written;
}
