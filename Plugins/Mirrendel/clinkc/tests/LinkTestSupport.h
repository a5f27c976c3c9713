// What the link's tests share: a link scope and a CORVANE_HOME of the test's
// own (so that cases running side by side, and a lobby of the user, never
// meet, and the pipe's socket and records go with the case), and the fake
// game started from its built path.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "testsupport/TempFolder.h"

#include "CorvaneBuildPaths.h"
#include "clinkc/LinkObjects.h"
#include "clinkc/Spawn.h"

namespace linktest {

class ScopedLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        scope_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++Count());
        setenv("CORVANE_LINK_SCOPE", scope_.c_str(), 1);
        home_.emplace("corvane-link-home");
    }
    void TearDown() override
    {
        clinkc::StopStartedGames();
        clinkc::UnlinkScopeObjects();
        unsetenv("CORVANE_LINK_SCOPE");
        home_.reset();
    }
    std::optional<testsupport::TempHome> home_;
    static int& Count()
    {
        static int n = 0;
        return n;
    }
    // The fake game's command: its path, '|', and its words.
    static std::string Peer(const std::string& words) { return std::string(CLINKC_LINKPEER) + "|" + words; }
    template <class F>
    static bool WaitFor(F done, int ms = 5000)
    {
        // done is asked once per pass: it may change state (take a lock).
        for (int i = 0; i < ms / 5; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string scope_;
};

} // namespace linktest
