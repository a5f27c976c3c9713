/*
 * Packs friends requests into positional lists sent over m_connection under a message number, and
 * unpacks incoming messages into calls on m_callbacks. A request returns false at once when there
 * is no connection. An answer is fetched under the number of its request and checked for result
 * and reason before its fields are read; a notice has neither and goes through Notice. Item
 * positions are the wire format, so the order of the Add calls and the read indexes must not
 * shift. The handlers written out here read every field before their single callback, so false
 * from them means nothing was reported.
 */
#include "client/clFriendsService.h"

#include <vector>

namespace {
// Sizes of the local buffers the readers fill. Some serve more than one field: NameSize also holds
// the pager stamp, LongTextSize the session info and the scores, and MessageSize both a page text
// and a web game address.
constexpr uint32_t NameSize = 16, GroupSize = 36, LongTextSize = 1024, MessageSize = 1028;
} // namespace

// Expands to the whole rest of a function, so it must stand last in the body. The build argument
// sees the local named list and has to be one expression: several adds are joined by comma
// operators, which run left to right and so fix the item order, and outer parentheses keep the
// preprocessor from splitting them into arguments. The result of Send is not passed on; true means
// only that a connection was there.
#define FRIENDS_SEND(type, build)                                                                                  \
    if (!m_connection) return false;                                                                               \
    clDataList list;                                                                                               \
    build;                                                                                                         \
    Send(type, list);                                                                                              \
    return true

bool clFriendsService::Login(int32_t status, int32_t mood)
{
    FRIENDS_SEND(78, (clAddBinary32(list, status), clAddBinary32(list, mood)));
}
// With nothing to add, (void)0 fills the build argument and the message goes out with an empty
// list.
bool clFriendsService::Disconnect() { FRIENDS_SEND(92, (void)0); }
bool clFriendsService::FriendList() { FRIENDS_SEND(89, (void)0); }
bool clFriendsService::AddFriend(const char* f, const char* g, int32_t options)
{
    FRIENDS_SEND(75, (list.AddString(clOrEmpty(f)), list.AddString(clOrEmpty(g)), clAddBinary32(list, options)));
}
bool clFriendsService::ChangeFriend(const char* f, const char* g, int32_t options)
{
    // The fields and their order match AddFriend; only the number tells a change from an addition.
    FRIENDS_SEND(133, (list.AddString(clOrEmpty(f)), list.AddString(clOrEmpty(g)), clAddBinary32(list, options)));
}
bool clFriendsService::DelFriend(const char* f) { FRIENDS_SEND(76, list.AddString(clOrEmpty(f))); }
bool clFriendsService::GetSession(const char* f) { FRIENDS_SEND(87, list.AddString(clOrEmpty(f))); }
bool clFriendsService::PagePlayer(const char* f, const char* message)
{
    // The friend goes out in a list of its own, giving [[friend], message]. That list is built
    // before the macro because a declaration cannot stand inside the build expression.
    clDataList who;
    who.AddString(clOrEmpty(f));
    FRIENDS_SEND(88, (list.AddList(who), list.AddString(clOrEmpty(message))));
}
bool clFriendsService::PeerPlayer(const char* f, const void* data, uint32_t size)
{
    // The nested block is the size followed by the bytes, the same shape HandlePeerMsg takes
    // apart. Here the friend stays a plain text in front of it, unlike in PagePlayer.
    clDataList block;
    clAddBinary32(block, int32_t(size));
    block.AddBinary(data, data ? size : 0);
    FRIENDS_SEND(91, (list.AddString(clOrEmpty(f)), list.AddList(block)));
}
bool clFriendsService::StatusChange(int32_t status, int32_t mood)
{
    FRIENDS_SEND(81, (clAddBinary32(list, status), clAddBinary32(list, mood)));
}
bool clFriendsService::SearchPlayer(const char* alias, const char* last, const char* first, const char* country,
                                    const char* email, int32_t sex, const char* game)
{
    // This number travels as text: 1 gives "1", 2 gives "2", and any other value, such as 7 or -1,
    // gives "0".
    const char* sexText = sex == 1 ? "1" : sex == 2 ? "2" : "0";
    FRIENDS_SEND(8, (list.AddString(clOrEmpty(alias)), list.AddString(clOrEmpty(last)), list.AddString(clOrEmpty(first)),
                     list.AddString(clOrEmpty(country)), list.AddString(clOrEmpty(email)), list.AddString(sexText),
                     list.AddString(clOrEmpty(game))));
}
bool clFriendsService::GetPlayerScores(const char* player) { FRIENDS_SEND(152, list.AddString(clOrEmpty(player))); }

bool clFriendsService::JoinedWebBased(const char* address)
{
    // Written out instead of using the macro so that the result of Send reaches the caller.
    // LeaveWebBased does the same.
    if (!m_connection) return false;
    clDataList list;
    list.AddString(clOrEmpty(address));
    return Send(200, list);
}

bool clFriendsService::LeaveWebBased(const char* address)
{
    if (!m_connection) return false;
    clDataList list;
    list.AddString(clOrEmpty(address));
    return Send(201, list);
}

#undef FRIENDS_SEND

// ---- answers and notices ---------------------------------------------------------

bool clFriendsService::HandleFriendAnswer(uint8_t number)
{
    FetchMessage(number);
    uint8_t result = 0;
    int32_t reason = 0;
    if (!CheckReply(number, result, reason)) return false;
    char name[NameSize] = "";
    // The name is read only on success, where it is item 1 of the message itself. On a failure the
    // callback gets an empty name.
    if (result == TqSUCCESS && !clReadIdentifier(*m_current->m_data, 1, name, sizeof name)) return false;
    // Any number other than 75 ends in OnDelFriend, so a third message sent through here would
    // need its own branch.
    if (number == 75) m_callbacks->OnAddFriend(result, reason, name);
    else m_callbacks->OnDelFriend(result, reason, name);
    return true;
}

bool clFriendsService::HandleFriendOrFailList(uint8_t number)
{
    FetchMessage(number);
    uint8_t result = 0;
    int32_t reason = 0;
    if (!CheckReply(number, result, reason)) return false;
    char name[NameSize] = "";
    if (result == TqSUCCESS) {
        if (!clReadIdentifier(*m_current->m_data, 1, name, sizeof name)) return false;
    } else {
        // On a failure item 1 is a list, and the name is item 1 inside it; on success the name is
        // item 1 directly. Either way the callback learns which friend the answer is about.
        const clDataList* fail = ItemList(1);
        if (!fail || !clReadIdentifier(*fail, 1, name, sizeof name)) return false;
    }
    if (number == 88) m_callbacks->OnPagePlayer(result, reason, name);
    else m_callbacks->OnPeerPlayer(result, reason, name);
    return true;
}

const clDataList* clFriendsService::Notice(uint8_t number)
{
    FetchMessage(number);
    // The type is compared again after the fetch, so a message of another number is never read
    // with the wrong layout. The returned list still belongs to the current message, and callers
    // test it for null before the first read.
    if (!m_current || m_current->m_type != number) return nullptr;
    return m_current->m_data;
}

bool clFriendsService::HandleLoginFriends() { return HandleResultOnly(78, &clFriendsCallbacks::OnLoginFriends); }
bool clFriendsService::HandleChangeFriend() { return HandleResultOnly(133, &clFriendsCallbacks::OnChangeFriend); }
bool clFriendsService::HandleStatusChange() { return HandleResultOnly(81, &clFriendsCallbacks::OnStatusChange); }
bool clFriendsService::HandleAddFriend() { return HandleFriendAnswer(75); }
bool clFriendsService::HandleDelFriend() { return HandleFriendAnswer(76); }
bool clFriendsService::HandlePagePlayer() { return HandleFriendOrFailList(88); }
bool clFriendsService::HandlePeerPlayer() { return HandleFriendOrFailList(91); }

bool clFriendsService::HandleGetSession()
{
    FetchMessage(87);
    uint8_t result = 0;
    int32_t reason = 0;
    if (!CheckReply(87, result, reason)) return false;
    // Everything starts empty or zero because a failure skips the reading and still calls back
    // with these values.
    char player[NameSize] = "", session[GroupSize] = "", name[GroupSize] = "", info[LongTextSize] = "",
         game[GroupSize] = "";
    int32_t n[7] = {};
    if (result == TqSUCCESS) {
        const clDataList* l = ItemList(1);
        if (!l || !clReadIdentifier(*l, 0, player, sizeof player) || !clReadDisplay(*l, 1, session, sizeof session))
            return false;
        // Items 2 to 7 fill n[0] to n[5], so i = 5 reads item 7. The name at item 8 interrupts the
        // numbers, which is why n[6] is read separately from item 9.
        for (uint32_t i = 0; i < 6; ++i)
            if (!clReadBinary32(*l, 2 + i, n[i])) return false;
        if (!clReadDisplay(*l, 8, name, sizeof name) || !clReadBinary32(*l, 9, n[6]) ||
            !clReadDisplay(*l, 10, info, sizeof info) || !clReadDisplay(*l, 11, game, sizeof game))
            return false;
    }
    m_callbacks->OnGetSession(result, reason, player, session, n[0], n[1], n[2], n[3], n[4], n[5], name, n[6], info,
                              game);
    return true;
}

bool clFriendsService::HandleWebGame()
{
    const clDataList* l = Notice(200);
    // These buffers need no starting value: the callback is reached only after both have been
    // read.
    char player[NameSize], address[MessageSize];
    if (!l || !clReadIdentifier(*l, 0, player, sizeof player) || !clReadIdentifier(*l, 1, address, sizeof address))
        return false;
    m_callbacks->OnGetWebGame(player, address);
    return true;
}

bool clFriendsService::HandlePager()
{
    const clDataList* l = Notice(101);
    char from[NameSize], message[MessageSize], stamp[NameSize];
    if (!l || !clReadIdentifier(*l, 0, from, sizeof from) || !clReadDisplay(*l, 1, message, sizeof message) ||
        !clReadDisplay(*l, 2, stamp, sizeof stamp))
        return false;
    m_callbacks->OnPager(from, message, stamp);
    return true;
}

bool clFriendsService::HandlePeerMsg()
{
    const clDataList* l = Notice(90);
    char sender[NameSize];
    clDataList* block = nullptr;
    int32_t size = 0;
    clDataBin* data = nullptr;
    // The order of the tests matters: block and data are pointers that are set by the list calls,
    // so each must succeed before the next test follows it. The notice has the form [sender,
    // [size, bytes]].
    if (!l || !clReadIdentifier(*l, 0, sender, sizeof sender) || !l->GetListItemAt(block, 1) ||
        !clReadBinary32(*block, 0, size) || !block->GetBinaryItemAt(data, 1))
        return false;
    // The announced size is compared with the block before anything is allocated.
    if (size < 0 || size > MaxPeerData || data->size() != uint32_t(size)) return false;
    // The callback gets a pointer into this local copy, so it must not keep it after returning. A
    // size of 0 passes the check above and is reported with no bytes.
    std::vector<char> copy(data->begin(), data->end());
    m_callbacks->OnPeerMsg(sender, copy.data(), size);
    return true;
}

bool clFriendsService::HandleUpdateFriend()
{
    const clDataList* l = Notice(74);
    char name[NameSize], group[GroupSize];
    int32_t status, mood, options;
    // The group text sits between the two numbers on the wire: name, status, group, mood, options.
    // The callback takes them in the same order.
    if (!l || !clReadIdentifier(*l, 0, name, sizeof name) || !clReadBinary32(*l, 1, status) ||
        !clReadDisplay(*l, 2, group, sizeof group) || !clReadBinary32(*l, 3, mood) || !clReadBinary32(*l, 4, options))
        return false;
    m_callbacks->OnUpdateFriend(name, status, group, mood, options);
    return true;
}

bool clFriendsService::HandleSearchPlayer()
{
    FetchMessage(8);
    uint8_t result = 0;
    int32_t reason = 0;
    if (!CheckReply(8, result, reason)) return false;
    char player[NameSize] = "";
    int32_t status = 0;
    if (result == TqSUCCESS) {
        const clDataList* l = ItemList(1);
        // Player and status are required on success; on a failure they stay "" and 0 and the
        // callback still runs.
        if (!l || !clReadIdentifier(*l, 0, player, sizeof player) || !clReadBinary32(*l, 1, status)) return false;
    }
    m_callbacks->OnSearchPlayer(result, reason, player, status);
    return true;
}

bool clFriendsService::HandlePlayerScores()
{
    FetchMessage(152);
    uint8_t result = 0;
    int32_t reason = 0;
    if (!CheckReply(152, result, reason)) return false;
    char player[NameSize] = "", game[GroupSize] = "", score[LongTextSize] = "";
    if (result == TqSUCCESS) {
        // The three texts come from the nested list at item 1, which is looked for only on
        // success. A missing list or field drops the whole answer without a callback.
        const clDataList* l = ItemList(1);
        if (!l || !clReadIdentifier(*l, 0, player, sizeof player) || !clReadDisplay(*l, 1, game, sizeof game) ||
            !clReadDisplay(*l, 2, score, sizeof score))
            return false;
    }
    m_callbacks->OnGetPlayerScores(result, reason, player, game, score);
    return true;
}
