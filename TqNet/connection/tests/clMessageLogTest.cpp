/*
 * Checks the message log both through the lines it writes to a file and through the text it builds
 * in memory. The tests that need a file log into a temporary folder, read the file back whole and
 * search it for fragments, because a line starts with a time stamp that differs from run to run.
 * The keyword and message text tests call static functions of clMessageLog directly, so they need
 * neither a log object nor a file.
 */
#include "connection/clMessageLog.h"

#include "testsupport/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Opens a stream of its own while the log object is still alive, so the tests pass only if a line
// has reached the file by the time the logging call returns.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The folder must stay declared before the path: members are initialised in declaration order, and
// the path is built from the folder's.
struct LogFile {
    testsupport::TempFolder folder;
    std::string path = folder.path + "/trace.log";
};

} // namespace

TEST(clMessageLog, LevelsEchoAndTextLines)
{
    LogFile f;
    clMessageLog log(f.path.c_str(), 2, 1);
    EXPECT_FALSE(log.m_echo);
    // The constructor's level is the lowest one written: with 2, a text of level 1 returns false
    // and leaves no trace in the file.
    EXPECT_FALSE(log.LogText(1, "", "PROXY", "RCV", "low"));
    EXPECT_TRUE(log.LogText(2, "", "PROXY", "RCV", "detail"));
    const std::string text = ReadFile(f.path);
    EXPECT_NE(text.find("] [RCV] [PROXY] [detail]\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("low"), std::string::npos);
    EXPECT_EQ(text[0], '[');
    EXPECT_EQ(text[3], '/'); // [dd/mm/yyyy, hh:mm:ss]

    // The sign of the level carries the echo switch: -2 gives level 2 with echo on. No file is
    // named here.
    clMessageLog echo(nullptr, -2, 0);
    EXPECT_EQ(echo.m_level, 2);
    EXPECT_TRUE(echo.m_echo);
}

TEST(clMessageLog, FilterAndLobbyNumbers)
{
    LogFile f;
    clMessageLog log(f.path.c_str(), 0, 1, "3,102");
    EXPECT_EQ(log.m_filter.size(), 2u);
    clDataList empty;
    EXPECT_TRUE(log.LogMessage(0, "n", "d", "SND", clTqMessage(3, 0, 4, 1, &empty)));
    EXPECT_TRUE(log.LogMessage(0, "n", "d", "SND", clTqMessage(4, 0, 4, 1, &empty))); // filtered: true, nothing
    clDataList lobby;
    const int32_t join = 23;
    lobby.AddNumber(join);
    lobby.AddList(clDataList());
    // Type 209 is not in the filter "3,102" either, so this well-formed lobby message is also
    // accepted without being written.
    EXPECT_TRUE(log.LogMessage(0, "n", "d", "SND", clTqMessage(209, 0, 4, 12, &lobby)));
    const std::string text = ReadFile(f.path);
    EXPECT_NE(text.find("[PLAYERNEW]"), std::string::npos);
    EXPECT_EQ(text.find("DISCONNECTION"), std::string::npos);
    EXPECT_EQ(text.find("LOBBY_MSG"), std::string::npos);

    clMessageLog all(f.path.c_str(), 0, 0);
    clDataList broken;
    broken.AddString("x"); // no lobby number and no list
    // Without a filter the message reaches the lobby formatting, and a payload lacking the
    // expected parts makes the call return false.
    EXPECT_FALSE(all.LogMessage(0, "n", "d", "SND", clTqMessage(209, 0, 4, 12, &broken)));
}

TEST(clMessageLog, KeywordTables)
{
    char out[32];
    clMessageLog::ServiceName(216, out);
    EXPECT_STREQ(out, "UPDATEPLAYERGROUPPING");
    // A number without a table entry comes out as its decimal digits.
    clMessageLog::ServiceName(214, out);
    EXPECT_STREQ(out, "214");
    clMessageLog::LobbyName(251, out);
    EXPECT_STREQ(out, "251");
    clMessageLog::LobbyName(250, out);
    EXPECT_STREQ(out, "LB_GAMESTATS");
    clMessageLog::LobbyName(24, out);
    EXPECT_STREQ(out, "LB_ROOMJOIN");
}

TEST(clMessageLog, RepliesAndPasswords)
{
    ExtAlloc::string text;
    clDataList fail;
    // The first byte of a reply is the type it answers: 0x66 is 102, printed as LOGIN.
    fail.AddBinary("\x66", 1);
    clDataList detail;
    detail.AddString("bad");
    fail.AddList(detail);
    clMessageLog::MessageText(39, fail, text);
    EXPECT_EQ(text, "[TqFAIL] [ LOGIN [\"bad\" ]]\n");

    ExtAlloc::string login;
    clDataList request;
    request.AddString("alias");
    request.AddString("secret");
    request.AddString("1.0");
    clMessageLog::MessageText(102, request, login);
    // Only the second LOGIN field is masked, with one star for each character: "secret" becomes
    // six stars.
    EXPECT_EQ(login, "[LOGIN] [\"alias\" \"******\" \"1.0\" ]\n");

    ExtAlloc::string create;
    clDataList session;
    // Nine fields with the password at index 7; the two stars expected below match the length of
    // "pw".
    for (int i = 0; i < 9; ++i) session.AddString(i == 7 ? "pw" : "f");
    clMessageLog::MessageText(26, session, create);
    EXPECT_NE(create.find("\"**\""), std::string::npos);
    EXPECT_EQ(create.find("pw"), std::string::npos);

    ExtAlloc::string room;
    clDataList lobby;
    const int32_t roomJoin = 24;
    lobby.AddNumber(roomJoin);
    clDataList fields;
    fields.AddString("room");
    fields.AddString("hidden");
    lobby.AddList(fields);
    clMessageLog::MessageText(209, lobby, room);
    EXPECT_EQ(room, "[LOBBY_MSG] [ LB_ROOMJOIN [\"room\" \"******\" ]]\n");

    ExtAlloc::string account;
    clDataList user;
    user.AddString("name");
    user.AddString("pass");
    clMessageLog::MessageText(1, user, account);
    // For type 1 the whole payload is left out, the name as well as the password.
    EXPECT_EQ(account, "[NEWUSERREQUEST] \n");
}

TEST(clMessageLog, RawLinesNameThePeer)
{
    LogFile f;
    clMessageLog log(f.path.c_str(), 0, 1);
    clDataList payload;
    payload.AddString("p");
    // Unlike a LogText line, this one has a peer name between the direction and the "PROXY"
    // argument.
    EXPECT_TRUE(log.LogRaw(0, "", "PROXY", "RCV", 24, 1, 0, payload));
    EXPECT_NE(ReadFile(f.path).find(" [RCV] [ROUTER] [PROXY] [CHAT] [\"p\" ]\n"), std::string::npos);
}
