// A save killed (SIGKILL) at any moment leaves the file old or new, never
// torn: a child process saves two versions in turn, as fast as it can, and is
// killed at a random moment, 20 times.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace killedsave {

// Runs save(i) for i = 0, 1, 2, ... in a child until it is killed at a random
// moment after its first save; gives the file's bytes after the kill.
inline std::string KilledWhileSaving(const std::function<std::string()>& contents, const std::function<void(int)>& save,
                                     std::mt19937& random)
{
    int ready[2];
    if (pipe(ready) != 0) return "pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        for (int i = 0;; ++i) {
            save(i);
            if (i == 0) {
                const char one = 1;
                (void)!write(ready[1], &one, 1);
            }
        }
    }
    close(ready[1]);
    char got = 0;
    (void)!read(ready[0], &got, 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return contents();
}

// save(v) writes version v % 2 of the file that contents() gives; the two
// versions differ. After each of 20 kills the file is one of them whole, and
// check (when given) holds for it. name only names the file in a failure.
inline void ExpectOldOrNewNeverTorn(const std::string& name, const std::function<std::string()>& contents,
                                    const std::function<bool(int)>& save, const std::function<void(int)>& check = {})
{
    ASSERT_TRUE(save(0));
    const std::string a = contents();
    ASSERT_TRUE(save(1));
    const std::string b = contents();
    ASSERT_NE(a, b);
    std::mt19937 random{std::random_device{}()};
    for (int run = 0; run < 20; ++run) {
        const std::string after = KilledWhileSaving(contents, [&](int i) { save(i % 2); }, random);
        EXPECT_TRUE(after == a || after == b) << name << " run " << run << ": " << after.size() << " bytes";
        if (check) check(run);
    }
}

} // namespace killedsave
