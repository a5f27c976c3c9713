// The test service's friends lists: each user's friends as he keeps them,
// the friend list answered from them and presence told to whoever lists a
// player (see clTestService.h).
#include "testservice/clTestService.h"
#include "testservice/clTestWire.h"

#include <algorithm>

using cltest::AddBinary32;
using cltest::Binary32;
using cltest::Text;

// Looks the alias up with find, so asking about an unknown user gives an empty list and stores
// nothing. The result is a copy, which callers can walk while m_friendLists changes.
std::vector<clTestService::FriendLink> clTestService::Friends(const std::string& alias) const
{
    auto list = m_friendLists.find(alias);
    return list == m_friendLists.end() ? std::vector<FriendLink>{} : list->second;
}

// Every sample user lists the two others: alice gets bob and carol, bob gets alice and carol. As
// the lists are mutual, a status change by one concerns both others.
void clTestService::AddSampleUsers()
{
    const char* const users[] = {"alice", "bob", "carol"};
    SetPlayerRecord("alice", {"alice", "Archer", "Alice", "UK", "alice@example.com"});
    SetPlayerRecord("bob", {"bob", "Baker", "Bob", "US", "bob@example.com"});
    SetPlayerRecord("carol", {"carol", "Carter", "Carol", "CA", "carol@example.com"});
    for (const char* user : users) {
        SetPassword(user, SamplePassword);
        std::vector<FriendLink> friends;
        for (const char* other : users)
            if (std::string(other) != user) friends.push_back({other, "Friends", 3}); // pages and files
        SetFriends(user, std::move(friends));
    }
}

// Joins two sources in one update: status and mood come from the friend's presence, group and
// options from the link as the listing user keeps it. The order of the items is the message
// layout.
void clTestService::SendUpdate(int to, const FriendLink& link)
{
    auto presence = m_presence.find(link.name);
    // A friend with no presence entry is still reported, with the values of a default Presence.
    const Presence p = presence != m_presence.end() ? presence->second : Presence{};
    clDataList update;
    update.AddString(link.name.c_str());
    AddBinary32(update, p.status);
    update.AddString(link.group.c_str());
    AddBinary32(update, p.mood);
    AddBinary32(update, link.options);
    Queue(true, to, 74, update);
}

// Searches every connected player's list for the alias, because links are stored only on the side
// of the user who made them. The update is built per link, since two listers may keep the same
// friend under different groups.
void clTestService::TellListers(const std::string& alias)
{
    for (const auto& [id, user] : m_players) {
        if (!m_presence.count(user)) continue; // not on the friends service
        auto list = m_friendLists.find(user);
        if (list == m_friendLists.end()) continue;
        for (const FriendLink& link : list->second)
            if (link.name == alias) SendUpdate(id, link);
    }
}

// Returns true for every type it handles, refused requests included; false means only that the
// type has no case here.
bool clTestService::HandleFriends(int id, const std::string& self, uint8_t type, const clDataList& p)
{
    switch (type) {
    case 78:   // LOGINFRIENDS: status, mood
    case 81: { // STATUSCHANGE: status, mood
        Presence now;
        // Both numbers are read into a local first, so a malformed request leaves the stored
        // presence as it was.
        if (!Binary32(p, 0, now.status) || !Binary32(p, 1, now.mood)) {
            Refuse(true, id, type, clTestReason::Malformed);
            return true;
        }
        // Has to be stored before TellListers runs, because SendUpdate reads the presence back
        // from m_presence.
        m_presence[self] = now;
        Answer(true, id, type, nullptr);
        TellListers(self);
        return true;
    }
    case 89: // FRIENDLIST: one update per friend, no answer
        ++m_friendListRequests;
        for (const FriendLink& link : Friends(self)) SendUpdate(id, link);
        return true;
    case 75:    // ADDFRIEND: friend, group, options
    case 133: { // CHANGEFRIEND: friend, group, options
        FriendLink link;
        if (!Text(p, 0, link.name) || !Text(p, 1, link.group) || !Binary32(p, 2, link.options) ||
            link.name.empty()) {
            Refuse(true, id, type, clTestReason::Malformed);
            return true;
        }
        std::vector<FriendLink>& list = m_friendLists[self];
        auto known = std::find_if(list.begin(), list.end(), [&](const FriendLink& f) { return f.name == link.name; });
        // Only a change needs an existing entry. Adding a friend who is already listed overwrites
        // his group and options instead of making a second entry.
        if (type == 133 && known == list.end()) {
            Refuse(true, id, type, clTestReason::UnknownPlayer);
            return true;
        }
        const bool added = known == list.end();
        if (added) list.push_back(link);
        else *known = link;
        if (type == 75) {
            clDataList reply;
            reply.AddBinary(&type, 1);
            reply.AddString(link.name.c_str());
            Queue(true, id, 38, reply);
        } else {
            Answer(true, id, type, nullptr);
        }
        SendUpdate(id, link);
        // The other player is told only when the entry is new and he is connected; FindPlayer's 0
        // counts as not connected. Adding the same friend again sends him nothing.
        if (const int other = added ? FindPlayer(link.name) : 0) {
            clDataList page;
            AddBinary32(page, 0);
            page.AddString(self.c_str());
            Queue(true, other, 181, page);
        }
        return true;
    }
    case 76: { // DELFRIEND: friend
        std::string name;
        if (!Text(p, 0, name)) {
            Refuse(true, id, type, clTestReason::Malformed);
            return true;
        }
        std::vector<FriendLink>& list = m_friendLists[self];
        auto known = std::find_if(list.begin(), list.end(), [&](const FriendLink& f) { return f.name == name; });
        if (known == list.end()) {
            RefuseUnknown(id, type, name);
            return true;
        }
        // The erase ends the life of the iterator, so the reply uses the local name. The removed
        // friend's own list is not touched.
        list.erase(known);
        clDataList reply;
        reply.AddBinary(&type, 1);
        reply.AddString(name.c_str());
        Queue(true, id, 38, reply);
        return true;
    }
    default:
        return false;
    }
}
