// A sequence of what the room window hears, as bytes: groups announced under
// parents, updated, joined, removed, with kicks, refusals and the report
// view's comparisons. The table never loops, never walks past its depth,
// and every answer stays within what was put in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Mirrendel/GroupTable.h"
#include "Mirrendel/RoomRules.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Int() { return static_cast<int32_t>(Byte()) | static_cast<int32_t>(Byte()) << 8 |
                           static_cast<int32_t>(Byte()) << 16 | static_cast<int32_t>(Byte()) << 24; }
    // Ids fall in a small range so that messages meet the same groups.
    int32_t Id() { return static_cast<int32_t>(Byte() % 40) - 2; }
    std::string Text()
    {
        const size_t n = Byte() % 24;
        std::string s;
        for (size_t i = 0; i < n && !Done(); ++i) s += static_cast<char>(Byte());
        return s;
    }
};

int Sign(int v) { return (v > 0) - (v < 0); }

void CheckPath(const mirrendel::CGroupTable& table, int32_t id)
{
    const std::vector<int32_t> path = table.GetPath(id);
    if (path.size() > static_cast<size_t>(mirrendel::CGroupTable::kMaxDepth) + 1) __builtin_trap();
    if (std::set<int32_t>(path.begin(), path.end()).size() != path.size()) __builtin_trap();
    if (!path.empty() && table.Lookup(id) && path.back() != id) __builtin_trap();
    for (int32_t p : path)
        if (!table.Lookup(p)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    mirrendel::CGroupTable table;
    while (!in.Done()) {
        switch (in.Byte() % 9) {
        case 0: { // a new group (group info, new session)
            mirrendel::GroupEntryInit init;
            init.groupId = in.Id();
            init.parentId = in.Id();
            init.maxPlayers = static_cast<int8_t>(in.Byte());
            init.hint = in.Byte();
            init.name = in.Text();
            init.password = in.Byte() & 1 ? in.Text() : std::string();
            init.address = in.Byte() & 1 ? "10.0.0.1" : "";
            auto record = std::make_unique<mirrendel::CGroupEntry>(init);
            const bool known = table.Lookup(init.groupId) != nullptr;
            const auto result = table.Add(std::move(record));
            if (result == mirrendel::CGroupTable::AddResult::Added) {
                if (known || !table.Lookup(init.groupId)) __builtin_trap();
            } else if (result == mirrendel::CGroupTable::AddResult::Duplicate) {
                if (!known) __builtin_trap();
            } else if (result == mirrendel::CGroupTable::AddResult::BadId) {
                __builtin_trap(); // a record was given
            } else if (!known && table.Lookup(init.groupId)) {
                __builtin_trap(); // a loop is never stored
            }
            CheckPath(table, init.groupId);
            break;
        }
        case 1: { // removed
            const int32_t id = in.Id();
            table.Remove(id);
            if (table.Lookup(id)) __builtin_trap();
            break;
        }
        case 2: { // member count and state
            const int32_t id = in.Id();
            table.SetPlayerCount(id, static_cast<int8_t>(in.Byte()));
            if (auto* r = table.Lookup(id)) {
                r->SetMaster(in.Byte() & 1);
                r->SetPing(static_cast<int16_t>(in.Int()));
                const mirrendel::SessionStatus s = mirrendel::StatusOf(*r);
                if (mirrendel::OverlayOf(s) < 0 || mirrendel::OverlayOf(s) > 4) __builtin_trap();
                const int tile = mirrendel::PingTile(*r);
                if (tile < 0 || tile > 13) __builtin_trap();
            } else if (table.GetPlayerCount(id) != -1) {
                __builtin_trap();
            }
            break;
        }
        case 3: { // joined, left
            const int32_t id = in.Id();
            if (in.Byte() & 1) table.SetJoined(id);
            else table.ClearJoined(id);
            if (!table.Lookup(id) && table.IsJoined(id)) __builtin_trap();
            break;
        }
        case 4: CheckPath(table, in.Id()); break;
        case 5: { // kicked out of a session: the joined part goes
            const int32_t id = in.Id();
            table.RemoveJoinedSubtree(id);
            if (table.Lookup(id)) __builtin_trap();
            break;
        }
        case 6: { // a refusal and a kick: texts are never formats of their own
            const bool session = in.Byte() & 1;
            const mirrendel::GroupError e = mirrendel::ClassifyGroupError(session, in.Int());
            if (e.key.find('%') != std::string::npos && !e.untranslated) __builtin_trap();
            const std::string reason = in.Text();
            const mirrendel::Kick k = mirrendel::ClassifyKick(in.Byte() & 1, in.Id(), reason);
            if (!k.key.empty() && k.key.find("TqNet.") != 0 && k.key.find("Dialog") != 0) __builtin_trap();
            break;
        }
        case 7: { // the report view's comparisons are antisymmetric
            const std::string a = in.Text(), b = in.Text();
            const int sa = in.Byte() % 6, sb = in.Byte() % 6, pa = in.Byte() % 20, pb = in.Byte() % 20;
            if (Sign(mirrendel::ComparePlayers(a, b, sa, sb)) != -Sign(mirrendel::ComparePlayers(b, a, sb, sa)))
                __builtin_trap();
            if (Sign(mirrendel::CompareStatus(sa, sb, pa, pb)) != -Sign(mirrendel::CompareStatus(sb, sa, pb, pa)))
                __builtin_trap();
            if (Sign(mirrendel::ComparePingDigits(a, b, sa, sb, pa, pb)) !=
                -Sign(mirrendel::ComparePingDigits(b, a, sb, sa, pb, pa)))
                __builtin_trap();
            // The players column's own text reads back as written.
            const int n = static_cast<int8_t>(in.Byte()), m = in.Int();
            int players = 0, places = 0;
            if (!mirrendel::ParsePlayers(std::to_string(n) + "/" + std::to_string(m), players, places) ||
                players != n || places != m)
                __builtin_trap();
            mirrendel::ParsePlayers(a, players, places); // any text: no fault
            break;
        }
        default: table.RemoveAll(); break; // the view reset
        }
    }
    std::vector<mirrendel::CGroupEntry*> all;
    if (table.GetAll(all) != table.Size()) __builtin_trap();
    for (auto* r : all) CheckPath(table, r->GetGroupId());
    return 0;
}
