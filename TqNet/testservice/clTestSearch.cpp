// The test service's directory search (request 8): alias, last name, first
// name, country, e-mail, sex and game; a criterion given must begin the
// player's field, without regard to case (sex and game are not kept here).
#include "testservice/clTestService.h"

#include <strings.h>

#include <set>

namespace {

bool Begins(const std::string& field, const std::string& criterion)
{
    // An empty criterion lets every player through; otherwise "al" matches "Alice", but "alice"
    // does not match "Al".
    return criterion.empty() || (field.size() >= criterion.size() &&
                                 strncasecmp(field.c_str(), criterion.c_str(), criterion.size()) == 0);
}

} // namespace

// Each hit is queued as its own type 38 answer, and a type 39 refusal closes the list even after
// hits.
void clTestService::HandleSearch(int id, const clDataList& p)
{
    ++m_searches;
    std::string criteria[5];
    for (uint32_t i = 0; i < 5; ++i) {
        clDataStr* s = nullptr;
        // All five strings must be present, even when empty; one missing item refuses the whole
        // request.
        if (!p.GetStringItem(s, i)) return Refuse(true, id, 8, clTestReason::Malformed);
        criteria[i].assign(s->data(), s->size());
    }
    const std::string& alias = criteria[0];
    if (!m_failingSearch.empty() && strcasecmp(alias.c_str(), m_failingSearch.c_str()) == 0)
        return Refuse(true, id, 8, clTestReason::UnknownPlayer);
    // The set lists a player who is both recorded and logged in once, and its sorted order decides
    // who falls within SearchAnswerLimit.
    std::set<std::string> everyone;
    for (const auto& [a, record] : m_records) everyone.insert(a);
    for (const auto& [peer, name] : m_players) everyone.insert(name);
    size_t found = 0;
    for (const std::string& player : everyone) {
        if (found == SearchAnswerLimit) break;
        auto r = m_records.find(player);
        // A logged-in player without a record has blank details, so any last name, first name,
        // country or e-mail criterion excludes him.
        const PlayerRecord record = r != m_records.end() ? r->second : PlayerRecord{player, "", "", "", ""};
        if (!Begins(player, alias) || !Begins(record.lastName, criteria[1]) || !Begins(record.firstName, criteria[2]) ||
            !Begins(record.country, criteria[3]) || !Begins(record.email, criteria[4]))
            continue;
        // 0 means logged in, 1 not.
        const uint32_t status = FindPlayer(player) ? 0 : 1;
        const uint8_t bytes[4] = {uint8_t(status), 0, 0, 0};
        clDataList answer;
        answer.AddString(player.c_str());
        answer.AddBinary(bytes, 4);
        Answer(true, id, 8, &answer);
        ++found;
    }
    if (found == 0) return Refuse(true, id, 8, clTestReason::UnknownPlayer);
    Refuse(true, id, 8, SearchEndReason);
}
