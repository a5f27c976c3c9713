// The state manager's quick-save and quick-load overrides and the journal
// time the screens show.
#include <istream>

#include "data/CampaignStateFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvWString.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlStateMgr.h"

void OrlStateMgr::OnQuickSave(HvGameMessage* message)
{
    // A running campaign whose state forbids saves (its no-saves byte) takes
    // no quick save: nothing is written and nothing answers.
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const CampaignStateFile* campaign = data ? data->GetCurrentCampaignState() : nullptr;
    if (data && data->GetFlagA() && campaign && campaign->noSaves) return;
    HvGameStateMgr::OnQuickSave(message);
}

void OrlStateMgr::OnQuickLoad(HvGameMessage* message)
{
    const HvObject* p = message ? message->GetParam(0) : nullptr;
    // Counted as the engine takes requests: this peer's own, not a peer's.
    const bool counted = message && !message->IsRouted() && p && p->AsBool();
    // A loaded game may bring its own count: the count is ours.
    const uint32_t kept = quickLoadCount_;
    HvGameStateMgr::OnQuickLoad(message);
    quickLoadCount_ = kept + (counted ? 1 : 0);
}

float OrlStateMgr::ReadJournalTime(const HvFileName& fileName)
{
    SetJournalInputName(fileName);
    if (!OpenJournalInputStream()) return 0.0f;
    std::istream& in = *GetJournalInputStream();
    float time = 0.0f;
    // The header: two wide strings, three file names and 4 bytes; then two
    // strings and the time. A journal that ends early gives 0.0.
    HvWString wide;
    HvString text;
    uint32_t header = 0;
    bool ok = HvWString::Read(in, wide) && HvWString::Read(in, wide);
    for (int32_t i = 0; ok && i < 3; ++i) ok = HvString::Read(in, text);
    ok = ok && ReadLE(in, header) && HvString::Read(in, text) && HvString::Read(in, text);
    float value = 0.0f;
    if (ok && ReadLE(in, value)) time = value;
    CloseJournalInputStream();
    return time;
}
