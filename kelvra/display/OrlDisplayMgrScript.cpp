// The game display's dedicated-server script operations and the merged
// batches' update switch.
#include "display/OrlDisplayMgr.h"

#include "core/PathMapper.h"
#include "display/IOrlDisplayQueries.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "render/device/HvMeshBatch.h"

namespace {

const char* const kDefaultScript = "default.ass";

// The name moved into the script folder (kept as it is without one).
HvFileName InScriptFolder(const HvFileName& fileName)
{
    // Works on a copy, so the caller's file name keeps its own folder.
    HvFileName path(fileName);
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    const HvString folder = queries ? queries->GetScriptFolder() : HvString("");
    if (folder.Length() > 0) path.SetDirectory(folder);
    return path;
}

} // namespace

// Without a script the answer is false and nothing advances.
bool OrlDisplayMgr::PostScriptSettings(bool apply) { return script_ && script_->Advance(apply); }

// Tries the named script in the script folder first, then the default script in that same folder.
// A wrong name therefore still loads the default if it is there.
bool OrlDisplayMgr::LoadDedServerScript(const HvFileName& fileName)
{
    HvFileData* finder = HvFileData::Get();
    if (!script_ || !finder) return false;
    HvFileName path = InScriptFolder(fileName);
    // The finder's answer, or the name as it stands in the folder (a game
    // without content sources finds nothing through them).
    auto exists = [finder](int32_t index) {
        // The resolved name can be null, and PathExists is then given an empty text instead.
        const HvFileName& resolved = finder->FindFileIndex(index);
        return finder->IsFound(index) || core::PathExists(resolved.CStr() ? resolved.CStr() : "");
    };
    int32_t index = finder->Open(path);
    if (!exists(index)) {
        path.SetFileName(kDefaultScript);
        index = finder->Open(path);
        exists(index);
    }
    // Called even if neither file was found, so the loader's own result is what the caller gets.
    return script_->LoadFromFile(index);
}

bool OrlDisplayMgr::SaveDedServerScript(const HvFileName& fileName)
{
    HvFileData* finder = HvFileData::Get();
    if (!script_ || !finder) return false;
    // Uses the same folder as loading, but without the fallback: the script is saved under the
    // given name only.
    return script_->SaveToFile(finder->OpenResolved(InScriptFolder(fileName)));
}

void OrlDisplayMgr::BuildScriptFromSettings(const HvArray<uint16_t>& missions, int32_t start)
{
    if (script_) script_->BuildFromCurrentGame(missions, start);
}

void OrlDisplayMgr::BuildScript(int32_t nextMapType, int32_t repeatCount, const HvArray<uint16_t>& missions,
                                int32_t start)
{
    if (script_) script_->Build(nextMapType, repeatCount, missions, start);
}

void OrlDisplayMgr::SetScriptFlag(bool loaded)
{
    if (script_) script_->SetLoadedScript(loaded);
}

bool OrlDisplayMgr::GetScriptFlag() const { return script_ && script_->IsLoadedScript(); }

// The switch is kept by HvMeshBatch and not by this object, so a change here holds for the merged
// batches as a whole.
void OrlDisplayMgr::ToggleBatchSwitch() { HvMeshBatch::SetStagger(!HvMeshBatch::IsStaggerOn()); }

void OrlDisplayMgr::SetBatchSwitch(bool on) { HvMeshBatch::SetStagger(on); }

bool OrlDisplayMgr::GetBatchSwitch() const { return HvMeshBatch::IsStaggerOn(); }
