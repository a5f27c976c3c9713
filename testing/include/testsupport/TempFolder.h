// Temporary folders for tests.
//
// TempFolder makes a fresh folder under $TMPDIR (or /tmp) and removes it, with
// everything in it, when it goes; it throws when no folder can be made, so a
// test never runs against a shared place. TempHome is a TempFolder that is
// also CORVANE_HOME (where the registry store, profiles and logs go) for its
// lifetime, restoring the previous value afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "corvane")
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder " + pattern);
        path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path;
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
