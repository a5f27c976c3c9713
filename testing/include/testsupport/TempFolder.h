// Temporary folders for tests.
//
// TempFolder makes a fresh folder under $TMPDIR (or /tmp) and removes it, with
// everything in it, when it goes; it throws when no folder can be made, so a
// test never runs against a shared place. TempHome is a TempFolder that is
// also CORVANE_HOME (where the registry store, profiles and logs go) for its
// lifetime, restoring the previous value afterwards.
//
// A death test's child ("threadsafe" style) runs the test again from the top
// in a fresh process and leaves by exit or a signal, past every destructor:
// a folder it made would stay behind. So a living TempFolder names itself in
// CORVANE_TEST_FOLDERS, and a TempFolder made in such a child takes, tag for
// tag and in order, the folder its parent holds, which the parent removes.
// Only the process that made a folder removes it, so a forked child that
// unwinds leaves its parent's folder alone. CORVANE_KEEP_TEST_FOLDERS=1 keeps
// every folder (named on stderr) to look at after a failure.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "corvane") : tag_(tag)
    {
        std::optional<std::string> inherited;
        if (InDeathTestChild()) inherited = Published(tag, Alive()[tag]);
        if (inherited) {
            path = *inherited;
        } else {
            const char* base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + tag + "-XXXXXX";
            if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder " + pattern);
            path = pattern;
            owner_ = getpid();
            Publish(Entry());
        }
        ++Alive()[tag];
    }
    ~TempFolder()
    {
        --Alive()[tag_];
        if (owner_ != getpid()) return;
        Withdraw(Entry());
        if (const char* keep = std::getenv("CORVANE_KEEP_TEST_FOLDERS"); keep && std::string(keep) == "1") {
            std::fprintf(stderr, "kept the test folder %s\n", path.c_str());
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path;

private:
    static constexpr const char* kVariable = "CORVANE_TEST_FOLDERS";

    std::string Entry() const { return tag_ + '\t' + path + '\n'; }

    // Living folders per tag in this process: the child's count picks which
    // of its parent's folders of that tag a new one stands for.
    static std::map<std::string, int>& Alive()
    {
        static std::map<std::string, int> alive;
        return alive;
    }
    static bool InDeathTestChild()
    {
        static const bool child = [] {
            std::ifstream in("/proc/self/cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return line.find(std::string(1, '\0') + "--gtest_internal_run_death_test=") != std::string::npos;
        }();
        return child;
    }
    static std::string Listed()
    {
        const char* list = std::getenv(kVariable);
        return list ? list : "";
    }
    static std::optional<std::string> Published(const std::string& tag, int index)
    {
        const std::string list = Listed();
        const std::string key = tag + '\t';
        for (size_t at = 0; at < list.size();) {
            size_t end = list.find('\n', at);
            if (end == std::string::npos) end = list.size();
            if (list.compare(at, key.size(), key) == 0 && index-- == 0)
                return list.substr(at + key.size(), end - at - key.size());
            at = end + 1;
        }
        return std::nullopt;
    }
    static void Publish(const std::string& entry) { setenv(kVariable, (Listed() + entry).c_str(), 1); }
    static void Withdraw(const std::string& entry)
    {
        std::string list = Listed();
        const size_t at = list.find(entry);
        if (at == std::string::npos) return;
        list.erase(at, entry.size());
        if (list.empty()) unsetenv(kVariable);
        else setenv(kVariable, list.c_str(), 1);
    }

    std::string tag_;
    pid_t owner_ = 0;
};

class TempHome : public TempFolder {
public:
    explicit TempHome(const std::string& tag = "corvane-home") : TempFolder(tag)
    {
        if (const char* old = std::getenv("CORVANE_HOME")) previous_ = old;
        setenv("CORVANE_HOME", path.c_str(), 1);
    }
    ~TempHome()
    {
        if (previous_) setenv("CORVANE_HOME", previous_->c_str(), 1);
        else unsetenv("CORVANE_HOME");
    }

private:
    std::optional<std::string> previous_;
};

} // namespace testsupport
