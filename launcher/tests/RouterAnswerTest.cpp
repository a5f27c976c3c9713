// Router answers built item by item, their binary items byte by byte.
#include "launcher/CLauncher.h"
#include "launcher/CLauncherClient.h"
#include "LauncherFakes.h"

#include <gtest/gtest.h>

using namespace launcher;

namespace {
clDataList Head(uint8_t request)
{
    clDataList p;
    const uint8_t b[1] = {request};
    p.AddBinary(b, 1);
    return p;
}
clDataList Failure(uint8_t request, std::vector<uint8_t> code)
{
    clDataList p = Head(request), body;
    body.AddBinary(code.data(), uint32_t(code.size()));
    p.AddList(body);
    return p;
}
clDataList Group(const char* first, const char* id, const char* name, const char* fourth)
{
    clDataList g;
    g.AddString(first);
    g.AddString(id);
    g.AddString(name);
    g.AddString(fourth);
    return g;
}

struct CodeCase {
    std::vector<uint8_t> bytes;
    int32_t code;
};
class FailureCode : public ::testing::TestWithParam<CodeCase> {};
TEST_P(FailureCode, IsLittleEndian)
{
    RouterAnswer a;
    ASSERT_TRUE(ReadRouterAnswer(AnswerFailure, Failure(213, GetParam().bytes), a));
    EXPECT_FALSE(a.success);
    EXPECT_EQ(a.request, 213);
    EXPECT_EQ(a.error, GetParam().code);
}
INSTANTIATE_TEST_SUITE_P(Bytes, FailureCode,
                         ::testing::Values(CodeCase{{0x2D, 0, 0, 0}, 45}, CodeCase{{0xE7, 0x03, 0, 0}, 999},
                                           CodeCase{{0, 0, 0, 0x01}, 0x01000000},
                                           CodeCase{{0xFF, 0xFF, 0xFF, 0xFF}, -1}));

TEST(RouterAnswer, RegistrationFieldsAreCut)
{
    clDataList p = Head(213), body;
    body.AddString(std::string(200, 'a').c_str());
    body.AddString("70000"); // taken as 16 bits
    body.AddString("5001xyz");
    body.AddString(std::string(40, 'n').c_str());
    p.AddList(body);
    RouterAnswer a;
    ASSERT_TRUE(ReadRouterAnswer(AnswerSuccess, p, a));
    EXPECT_EQ(a.serverAddress, std::string(127, 'a'));
    EXPECT_EQ(a.gamePort, uint16_t(70000 & 0xFFFF));
    EXPECT_EQ(a.sessionId, 5001);
    EXPECT_EQ(a.sessionName, std::string(32, 'n'));
}

TEST(RouterAnswer, GroupEntriesInOrderWithNegativeIds)
{
    clDataList p = Head(217), body;
    body.AddList(Group("1", "-4", "negative", "0"));
    body.AddList(Group("2", "17", std::string(50, 'g').c_str(), "9"));
    p.AddList(body);
    RouterAnswer a;
    ASSERT_TRUE(ReadRouterAnswer(AnswerSuccess, p, a));
    ASSERT_EQ(a.groups.size(), 2u);
    EXPECT_EQ(a.groups[0].groupId, -4);
    EXPECT_EQ(a.groups[1].first, 2);
    EXPECT_EQ(a.groups[1].groupId, 17);
    EXPECT_EQ(a.groups[1].name, std::string(32, 'g'));
    EXPECT_EQ(a.groups[1].fourth, 9);
}

TEST(RouterAnswer, LoginCarriesTheCallersAddress)
{
    clDataList p = Head(102), body;
    body.AddString("203.0.113.7");
    p.AddList(body);
    RouterAnswer a;
    ASSERT_TRUE(ReadRouterAnswer(AnswerSuccess, p, a));
    EXPECT_EQ(a.address, "203.0.113.7");
}

struct BadCase {
    const char* name;
    uint8_t type;
    std::function<clDataList()> payload;
};
std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.name; }
class Malformed : public ::testing::TestWithParam<BadCase> {};
TEST_P(Malformed, IsNoAnswer)
{
    RouterAnswer a;
    EXPECT_FALSE(ReadRouterAnswer(GetParam().type, GetParam().payload(), a));
}
INSTANTIATE_TEST_SUITE_P(
    Rows, Malformed,
    ::testing::Values(
        BadCase{"OtherType", 40, [] { return Head(102); }},
        BadCase{"Empty", AnswerSuccess, [] { return clDataList(); }},
        BadCase{"HeadTwoBytes", AnswerSuccess,
                [] {
                    clDataList p;
                    const uint8_t b[2] = {102, 0};
                    p.AddBinary(b, 2);
                    return p;
                }},
        BadCase{"HeadAsText", AnswerSuccess,
                [] {
                    clDataList p;
                    p.AddString("f");
                    return p;
                }},
        BadCase{"OtherRequest", AnswerSuccess, [] { return Head(93); }},
        BadCase{"LoginWithoutAddressList", AnswerSuccess, [] { return Head(102); }},
        BadCase{"LoginWithEmptyAddressList", AnswerSuccess,
                [] {
                    clDataList p = Head(102), body;
                    p.AddList(body);
                    return p;
                }},
        BadCase{"LoginAddressAsNumber", AnswerSuccess,
                [] {
                    clDataList p = Head(102), body;
                    body.AddBinary("\1\0\0\0", 4);
                    p.AddList(body);
                    return p;
                }},
        BadCase{"FailureShortCode", AnswerFailure, [] { return Failure(102, {1, 2, 3}); }},
        BadCase{"FailureLongCode", AnswerFailure, [] { return Failure(102, {1, 2, 3, 4, 5}); }},
        BadCase{"FailureNoBody", AnswerFailure, [] { return Head(217); }},
        BadCase{"RegistrationShort", AnswerSuccess,
                [] {
                    clDataList p = Head(213), body;
                    body.AddString("127.0.0.1");
                    body.AddString("1");
                    body.AddString("2");
                    p.AddList(body);
                    return p;
                }},
        BadCase{"GroupNotAList", AnswerSuccess,
                [] {
                    clDataList p = Head(217), body;
                    body.AddString("1");
                    p.AddList(body);
                    return p;
                }},
        BadCase{"GroupShort", AnswerSuccess,
                [] {
                    clDataList p = Head(217), body, g;
                    g.AddString("1");
                    g.AddString("2");
                    body.AddList(g);
                    p.AddList(body);
                    return p;
                }}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(RouterAnswer, LeadingNumbers)
{
    EXPECT_EQ(LeadingNumber("42abc"), 42);
    EXPECT_EQ(LeadingNumber("-7"), -7);
    EXPECT_EQ(LeadingNumber("x1"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber("99999999999"), INT32_MAX);
    EXPECT_EQ(LeadingNumber("-99999999999"), INT32_MIN);
}

// The launcher's group handler: negative ids are not stored, the end marker
// completes the list.
TEST(RouterAnswer, GroupHandlerSkipsNegativeIds)
{
    FakeHost host;
    FakeServices services;
    CLauncher l(host, services);
    l.m_state = LoggedIn | AwaitingReply;
    l.OnGroup(true, 0, 1, -4, "neg", 0);
    EXPECT_EQ(l.m_state & (GroupsArriving | AwaitingReply), GroupsArriving);
    l.OnGroup(true, 0, 2, 17, "ok", 3);
    l.OnGroup(true, 0, -1, 0, "", 0);
    EXPECT_TRUE(l.m_state & GroupsComplete);
    EXPECT_FALSE(l.m_state & GroupsArriving);
    ASSERT_EQ(l.m_groups.size(), 1u);
    EXPECT_EQ(l.m_groups[1].groupId, 17);
    // A failure answer ends the launcher with the router's code.
    l.OnGroup(false, 13, -1, 0, "", 0);
    EXPECT_TRUE(l.m_state & Fatal);
    EXPECT_EQ(l.m_error.Code(), 13);
}

// A drop before the registration with nothing awaited: one new login, then 62.
TEST(RouterAnswer, DropBeforeRegistrationLogsInOnceMore)
{
    FakeHost host;
    FakeServices services;
    CLauncher l(host, services);
    l.m_state = Started | LoginSent | LoggedIn | GroupsComplete;
    l.OnDisconnection();
    EXPECT_EQ(l.m_state, Started);
    l.m_state |= LoginSent | LoggedIn;
    l.OnDisconnection();
    EXPECT_TRUE(l.m_state & Fatal);
    EXPECT_EQ(l.m_error.Code(), 62);
    // Registered: only the flag goes.
    CLauncher r(host, services);
    r.m_state = LoginSent | LoggedIn | Registered;
    r.OnDisconnection();
    EXPECT_EQ(r.m_state, LoginSent | Registered);
}
} // namespace

namespace {
// The timers count the elapsed time itself: a pass that comes late (61 s
// after the request, where the span's seconds part is 1) still times out.
TEST(LauncherTimer, ElapsedTimeNotItsSecondsPart)
{
    FakeHost host;
    FakeServices services;
    CLauncher l(host, services);
    const int64_t ref = host.now;
    const std::pair<int64_t, bool> rows[] = {{0, false}, {29999, false}, {30000, true}, {61000, true}, {125000, true}};
    for (const auto& [after, due] : rows) {
        host.now = ref + after;
        EXPECT_EQ(l.TimerTest(30, ref), due) << after;
    }
}
} // namespace
