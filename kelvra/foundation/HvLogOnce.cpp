/*
 * Links each live HvLogOnce into one list headed by g_first, so WriteSummaries can walk all kinds
 * and print then reset the counts that First builds up.
 */
#include "foundation/HvLogOnce.h"

#include "foundation/HvLog.h"

namespace {

HvLogOnce* g_first = nullptr;

} // namespace

HvLogOnce::HvLogOnce(const char* what) : what_(what ? what : ""), next_(g_first) { g_first = this; }

HvLogOnce::~HvLogOnce()
{
    for (HvLogOnce** at = &g_first; *at; at = &(*at)->next_)
        if (*at == this) {
            *at = next_;
            break;
        }
}

bool HvLogOnce::First(const char* subject)
{
    std::string key = subject ? subject : "";
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // At the cap a new name is counted but not stored, which bounds the set's memory.
    if (seen_.count(key) || seen_.size() >= kMaxSubjects) {
        ++skipped_;
        return false;
    }
    seen_.insert(std::move(key));
    return true;
}

void HvLogOnce::WriteSummaries()
{
    for (HvLogOnce* k = g_first; k; k = k->next_) {
        if (k->skipped_ == 0) continue;
        HvLog::Line(k->what_, ": ", k->skipped_, " more of ", int64_t(k->seen_.size()), " names not logged again");
        // Only the count restarts; seen_ stays, so named subjects remain quiet.
        k->skipped_ = 0;
    }
}
