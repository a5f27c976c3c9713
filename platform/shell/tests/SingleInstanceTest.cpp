#include "shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InChild.h"
#include "testsupport/TempFolder.h"

namespace {
using shelltest::InChild;

class SingleInstanceTest : public ::testing::Test {
protected:
    shelltest::RuntimeFolder private_;
    const testsupport::TempFolder& runtime = private_.folder;
};

TEST_F(SingleInstanceTest, TheFirstInstanceHearsALaterOneOfTheSameUser)
{
    shell::SingleInstance first("VantorTest");
    ASSERT_TRUE(first.Acquire());
    EXPECT_EQ(shell::SingleInstance::Folder(), runtime.path);
    struct stat st;
    ASSERT_EQ(stat((runtime.path + "/VantorTest.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string error;
    shell::SingleInstance second("VantorTest");
    EXPECT_FALSE(second.Acquire(&error)) << "the lock is held";
    EXPECT_EQ(InChild([] {
                  shell::SingleInstance again("VantorTest");
                  return again.Acquire() ? 1 : 0;
              }),
              0);

    EXPECT_EQ(InChild([] {
                  return shell::SingleInstance::HandOff("VantorTest", "\"Vantor.exe\" -f -l +sg \"Kelvra\"") ? 0 : 1;
              }),
              0);
    const auto texts = first.Receive(200);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "\"Vantor.exe\" -f -l +sg \"Kelvra\"");
}

TEST_F(SingleInstanceTest, LongOrSlowHandOffsAreDroppedWhole)
{
    shell::SingleInstance first("VantorLong");
    ASSERT_TRUE(first.Acquire());
    std::string error;
    EXPECT_FALSE(shell::SingleInstance::HandOff("VantorLong", std::string(1025, 'x'), &error));
    EXPECT_TRUE(shell::SingleInstance::HandOff("VantorLong", std::string(1024, 'y')));
    // A peer that writes past the limit on its own is not heard.
    EXPECT_EQ(InChild([&] {
                  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un a{};
                  a.sun_family = AF_UNIX;
                  std::string p = runtime.path + "/VantorLong.sock";
                  std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
                  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
                  std::string big(3000, 'z');
                  (void)!send(fd, big.data(), big.size(), MSG_NOSIGNAL);
                  close(fd);
                  return 0;
              }),
              0);
    const auto texts = first.Receive(200);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), 1024u);
    EXPECT_FALSE(shell::SingleInstance::HandOff("NobodyListens", "-f", &error));
}

TEST_F(SingleInstanceTest, AnotherUserCannotHandOver)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    shell::SingleInstance first("VantorUser");
    ASSERT_TRUE(first.Acquire());
    const std::string path = runtime.path + "/VantorUser.sock";
    EXPECT_EQ(InChild([&] {
                  if (setuid(65534) != 0) return 2;
                  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un a{};
                  a.sun_family = AF_UNIX;
                  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
                  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
                  (void)!send(fd, "+user x +pswd y", 15, MSG_NOSIGNAL);
                  close(fd);
                  return 0;
              }),
              1)
        << "the socket is the user's alone";
    EXPECT_TRUE(first.Receive(200).empty());
}

} // namespace
