/*
 * Bridges finder indexes and XML documents: loading opens, checks and parses a file into the
 * caller's document, and saving replaces the file with the document's text. Both go through the
 * shared HvFileData finder, close its streams when done, and log a failure under the caller's
 * prefix.
 */
#include "data/HvXMLDataFile.h"

#include <cerrno>

#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

// Gives an empty string for a missing finder or a bad index, so the log lines can ask for a path
// without testing first.
HvString PathOf(HvFileData* finder, int32_t index)
{
    return finder && finder->IsValidIndex(index) ? HvString(finder->GetPath(index)) : HvString();
}

// Log lines name the file where it lies on this machine: a per-user file's
// Windows-form path names the game folder, not the per-user folder it is in.
HvString ShownPathOf(HvFileData* finder, int32_t index)
{
    const HvString path = PathOf(finder, index);
    return path.Length() ? HvString(core::ToHostPath(path.CStr()).c_str()) : path;
}

} // namespace

HvString DataFilePath(int32_t fileIndex) { return PathOf(HvFileData::Get(), fileIndex); }
HvString DataFileShownPath(int32_t fileIndex) { return ShownPathOf(HvFileData::Get(), fileIndex); }

// Returns the root held by doc, so doc must outlive its use, or null after logging the reason.
HvXMLTag* LoadXMLDataFile(int32_t fileIndex, const char* prefix, const char* rootName, HvXMLDocument& doc,
                          const char* stopName, const char* openFailText, uint64_t maxBytes)
{
    HvFileData* finder = HvFileData::Get();
    const bool valid = finder && finder->IsValidIndex(fileIndex);
    std::istream* in = valid ? finder->OpenReadText(fileIndex) : nullptr;
    if (!in || !in->good()) {
        // A bad index and an open failure without a recorded error both end up as "no such file".
        const char* reason = valid ? finder->GetOpenError(fileIndex) : "";
        HvLog::Line(prefix, openFailText, ShownPathOf(finder, fileIndex), ": ", *reason ? reason : "no such file");
        if (finder && finder->IsValidIndex(fileIndex)) finder->CloseStreams(fileIndex);
        return nullptr;
    }
    // A maxBytes of 0 means no limit, and a negative size skips the test; checking the sign first
    // keeps it from turning huge in the cast. With a limit of 1048576, a file of exactly that size
    // is still read.
    if (const int64_t size = HvStreamBytesLeft(*in); maxBytes > 0 && size >= 0 && uint64_t(size) > maxBytes) {
        HvLog::Line(prefix, "file ", ShownPathOf(finder, fileIndex), " is ", size, " bytes, more than the ", maxBytes,
                    " such a file can be; it is not read");
        finder->CloseStreams(fileIndex);
        return nullptr;
    }
    const bool parsed = doc.Parse(*in, stopName);
    // Closed before the result is looked at, so a parse failure does not leave the file open.
    finder->CloseStreams(fileIndex);
    if (!parsed) {
        HvLog::Line(prefix, doc.GetError(), " in ", ShownPathOf(finder, fileIndex));
        return nullptr;
    }
    HvXMLTag* root = doc.IsRootNamed(rootName);
    if (!root) HvLog::Line(prefix, "Invalid XML root node in ", ShownPathOf(finder, fileIndex));
    return root;
}

bool SaveXMLDataFile(int32_t fileIndex, const char* prefix, const HvXMLDocument& doc)
{
    HvFileData* finder = HvFileData::Get();
    const bool valid = finder && finder->IsValidIndex(fileIndex);
    // Comes before the path is taken, so the path used below is the one the finder holds after the
    // lookup.
    if (valid && !finder->IsFound(fileIndex)) finder->FindFileIndex(fileIndex);
    const HvString path = PathOf(finder, fileIndex);
    const HvString shown = ShownPathOf(finder, fileIndex);
    // A path outside the game folder is refused before anything is written and logged as an access
    // error.
    if (!valid || path.Length() == 0 || !HvFileData::IsInsideGameFolder(path.CStr())) {
        HvLog::Line(prefix, "Could not open ", shown, " for saving: ", HvLog::SystemError(EACCES));
        if (valid) finder->CloseIndex(fileIndex);
        return false;
    }
    // The view of the old file goes first; the new file replaces it whole.
    finder->CloseStreams(fileIndex);
    int error = 0;
    const core::ReplaceResult r = core::WriteFileReplacing(
        path.CStr(),
        [&](std::ostream& out) {
            doc.Write(out);
            return out.good();
        },
        &error);
    if (r == core::ReplaceResult::CannotOpen)
        HvLog::Line(prefix, "Could not open ", shown, " for saving: ", HvLog::SystemError(error));
    else if (r != core::ReplaceResult::Written)
        HvLog::Line(prefix, "Could not write ", shown, ": ", HvLog::SystemError(error));
    return r == core::ReplaceResult::Written;
}
